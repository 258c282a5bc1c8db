// T3 detection through proxies of "TDb..." classes (in memory and after a round trip through DWG and
// DXF files of our own), and the entity preview that leaves the drawing as it found it.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <fstream>
#include <functional>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbProxyObject.h"
#include "kit/db/DbSymbolTable.h"
#include "kithost/T3Drawing.h"
#include "platform/core/Process.h"

namespace fs = std::filesystem;

namespace {

// Callers use the result without a null check, so the id has to belong to a block table record.
OdDbBlockTableRecordPtr OpenBlock(const OdDbObjectId& id) {
    return OdDbBlockTableRecord::cast(id.openObject(OdDb::kForWrite).get());
}

// Builds a proxy that carries the names of an add-on class. The DXF and application names are
// fixed while the class name varies, so the "AcDbSomething" case, which expects 0, shows that
// those two names do not decide the answer.
OdDbObjectId AddT3Entity(const OdDbObjectId& blockId, const wchar_t* className = L"TDbWall") {
    OdDbProxyEntityPtr proxy = OdDbProxyEntity::createObject();
    proxy->proxyData().originalClassName = className;
    proxy->proxyData().originalDxfName = L"TCH_WALL";
    proxy->proxyData().applicationName = L"T3 add-on";
    proxy->proxyData().wasEntity = true;
    return OpenBlock(blockId)->appendOdDbEntity(proxy.get());
}

OdDbObjectId AddLine(const OdDbObjectId& blockId, double x0, double y0, double x1, double y1) {
    OdDbLinePtr line = OdDbLine::createObject();
    line->setStartPoint(OdGePoint3d(x0, y0, 0));
    line->setEndPoint(OdGePoint3d(x1, y1, 0));
    return OpenBlock(blockId)->appendOdDbEntity(line.get());
}

// Files a proxy object in the named objects dictionary. The key stays the same while the class
// name can change, so a case can have the entry present but of the wrong class.
void AddConfigEntry(OdDbDatabase* db, const wchar_t* className = L"TDbConfig") {
    OdDbProxyObjectPtr config = OdDbProxyObject::createObject();
    config->proxyData().originalClassName = className;
    config->proxyData().originalDxfName = L"TCH_DBCONFIG";
    OdDbDictionaryPtr nod = OdDbDictionary::cast(db->getNamedObjectsDictionaryId().openObject(OdDb::kForWrite).get());
    nod->setAt(L"TCH_DBCONFIG", config.get());
}

// The record gets its name before it goes into the table, and no drawing space shows the block
// until Reference inserts it.
OdDbObjectId NewBlock(OdDbDatabase* db, const wchar_t* name) {
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
    block->setName(name);
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite).get());
    return table->add(block.get());
}

void Reference(const OdDbObjectId& ownerBlock, const OdDbObjectId& block) {
    OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
    ref->setBlockTableRecord(block);
    OpenBlock(ownerBlock)->appendOdDbEntity(ref.get());
}

// One drawing with its two expected answers. They differ where an entity is shown but there is no
// entry of class TDbConfig: the quick answer is then 0 and the full one 1.
struct TT3Case {
    const char* name;
    std::function<void(OdDbDatabase*)> build;
    int quick;  // answer with flag 0
    int full;   // answer with flag 1
};

const TT3Case kT3Cases[] = {
    {"plain drawing", [](OdDbDatabase* db) { AddLine(db->getModelSpaceId(), 0, 0, 1, 1); }, 0, 0},
    {"entity in model space with the entry",
     [](OdDbDatabase* db) {
         AddConfigEntry(db);
         AddT3Entity(db->getModelSpaceId());
     },
     1, 1},
    {"entity without the entry", [](OdDbDatabase* db) { AddT3Entity(db->getModelSpaceId()); }, 0, 1},
    {"entry of another class",
     [](OdDbDatabase* db) {
         AddConfigEntry(db, L"TDbOther");
         AddT3Entity(db->getModelSpaceId());
     },
     0, 1},
    {"class name in other letter case", [](OdDbDatabase* db) { AddT3Entity(db->getModelSpaceId(), L"tdBWindow"); }, 0, 1},
    {"other proxy class", [](OdDbDatabase* db) { AddT3Entity(db->getModelSpaceId(), L"AcDbSomething"); }, 0, 0},
    {"entity inside a referenced block",
     [](OdDbDatabase* db) {
         AddConfigEntry(db);
         const OdDbObjectId outer = NewBlock(db, L"OUTER");
         const OdDbObjectId inner = NewBlock(db, L"INNER");
         // The wall sits two levels down: model space shows OUTER, OUTER shows INNER. Looking at
         // the direct contents of model space would miss it.
         AddT3Entity(inner);
         Reference(outer, inner);
         Reference(db->getModelSpaceId(), outer);
     },
     1, 1},
    {"entity inside an unreferenced block",
     [](OdDbDatabase* db) {
         AddConfigEntry(db);
         // The block holds a wall, but no reference leads to it, so both answers are 0 even with
         // the entry present.
         AddT3Entity(NewBlock(db, L"LONELY"));
     },
     0, 0},
    {"entity only on a paper layout",
     [](OdDbDatabase* db) {
         AddConfigEntry(db);
         // Model space holds just an ordinary line, so the answer 1 has to come from the wall on
         // the paper layout.
         AddLine(db->getModelSpaceId(), 0, 0, 1, 1);
         AddT3Entity(db->getPaperSpaceId());
     },
     1, 1},
    {"erased entity", [](OdDbDatabase* db) {
         AddConfigEntry(db);
         // The erase leaves the dictionary entry in place: an entry without a live entity is not
         // enough for either answer.
         OdDbObjectPtr(AddT3Entity(db->getModelSpaceId()).openObject(OdDb::kForWrite))->erase();
     },
     0, 0},
};

TEST(T3Detection, FindsAddOnEntitiesWhereTheDrawingShowsThem) {
    for (const auto& t : kT3Cases) {
        SCOPED_TRACE(t.name);
        OdDbDatabasePtr db = odDbCreateDatabase(true);
        t.build(db.get());
        EXPECT_EQ(IsTangentT3Drawing(db, 0), t.quick);
        EXPECT_EQ(IsTangentT3Drawing(db, 1), t.full);
    }
}

class T3FileTest : public ::testing::TestWithParam<OdDb::SaveType> {
protected:
    // The process id keeps concurrent runs apart and the extension follows the tested format, as
    // in t3_case_1234.dwg. The table rows share one name, so a row removes its file when it is
    // done.
    fs::path Path(const char* stem) const {
        return fs::temp_directory_path() /
               (std::string("t3_") + stem + "_" + std::to_string(GetCurrentProcessId()) + (GetParam() == OdDb::kDwg ? ".dwg" : ".dxf"));
    }
};

// Our own T3 drawings written as files and read back: the proxies' class names survive.
TEST_P(T3FileTest, RoundTripKeepsTheAnswer) {
    for (const auto& t : kT3Cases) {
        SCOPED_TRACE(t.name);
        OdDbDatabasePtr db = odDbCreateDatabase(true);
        t.build(db.get());
        const fs::path path = Path("case");
        ASSERT_EQ(db->writeFile(OdString(path.wstring()), GetParam(), OdDb::vAC32), eOk);
        // This check takes the path alone and gives the full answer: "entity without the entry"
        // expects 1 here and 0 from the quick check below.
        EXPECT_EQ(CheckT3DrawingFile(path.wstring()), t.full);
        OdDbDatabasePtr back = OdDbDatabase::createObject();
        ASSERT_EQ(back->readFile(OdString(path.wstring())), eOk);
        EXPECT_EQ(IsTangentT3Drawing(back, 0), t.quick);
        fs::remove(path);
    }
}

TEST_P(T3FileTest, UnreadableFileIs255) {
    // 255 stands apart from the answers 0 and 1, so a failed read cannot pass for a drawing
    // without T3 entities.
    EXPECT_EQ(CheckT3DrawingFile(Path("missing").wstring()), 255);
    const fs::path garbage = Path("garbage");
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before it is checked. They begin with a DWG version tag, which alone must not pass for a
    // drawing.
    std::ofstream(garbage, std::ios::binary) << "AC1032 this is no drawing at all";
    EXPECT_EQ(CheckT3DrawingFile(garbage.wstring()), 255);
    fs::remove(garbage);
}

INSTANTIATE_TEST_SUITE_P(Formats, T3FileTest, ::testing::Values(OdDb::kDwg, OdDb::kDxf),
                         [](const auto& info) { return info.param == OdDb::kDwg ? "Dwg" : "Dxf"; });

// Preview.

class FixedLayout : public CQZPreviewSource {
public:
    explicit FixedLayout(OdDbObjectId block) : m_block(block) {}
    OdDbObjectId PreviewLayoutBlockId() const override { return m_block; }
    // Counted rather than flagged, so that a test can tell one closing call from two.
    void ClosePreview() override { ++closed; }
    int closed = 0;

private:
    OdDbObjectId m_block;
};

// Counts the pixels in which one of the first three bytes is not zero. In the four-byte kind the
// last byte is left out, so 0, 0, 0, 255 counts as dark.
int LitPixels(const CQZImageData& image) {
    int lit = 0;
    const int bytes = image.Kind() == CQZImageData::kBgr24 ? 3 : 4;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const std::uint8_t* p = image.Row(y) + x * bytes;
            lit += (p[0] | p[1] | p[2]) != 0 ? 1 : 0;
        }
    }
    return lit;
}

struct TPreviewFixture {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbObjectId red, far;
    TPreviewFixture() {
        red = AddLine(db->getModelSpaceId(), 0, 0, 10, 10);
        OdDbEntityPtr(OdDbEntity::cast(red.openObject(OdDb::kForWrite).get()))->setColorIndex(1);
        // Far enough away to expose a wrong zoom: a view of both lines is 1000 units high, so in a
        // picture of 48 rows the 10 units of the red line would shrink to about half a pixel.
        far = AddLine(db->getModelSpaceId(), 1000, 1000, 1010, 1000);
    }
    bool Visible(const OdDbObjectId& id) const {
        return OdDbEntity::cast(id.openObject(OdDb::kForRead).get())->visibility() == OdDb::kVisible;
    }
};

TEST(EntitiesPreview, EmptyListGivesNothingAndLeavesTheDrawing) {
    for (int disabledCount : {0, 1, 2}) {
        SCOPED_TRACE(disabledCount);
        TPreviewFixture f;
        for (int i = 0; i < disabledCount; ++i) {
            // Disabling is counted, so each call here needs its own enabling call later.
            f.db->disableUndoRecording(true);
        }
        const bool hadUndo = f.db->hasUndo();
        OdSmartPtr<FixedLayout> source(new FixedLayout(f.db->getModelSpaceId()));
        // Not null on the way in, so the null checked below shows that the call cleared the
        // pointer.
        std::shared_ptr<CQZImageData> image = std::make_shared<CQZImageData>();
        // The last argument packs the height into the upper 32 bits and the width into the lower:
        // 40 high, 60 wide.
        MakeEntitiesPreview(image, f.db, source, {}, (std::uint64_t(40) << 32) | 60);
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(source->closed, 1) << "the closing call comes in every case";
        EXPECT_EQ(f.db->hasUndo(), hadUndo);
        EXPECT_TRUE(f.Visible(f.red));
        // The recording state is exactly as it was: as many enables as disables were made.
        for (int i = 0; i < disabledCount; ++i) {
            EXPECT_TRUE(f.db->isUndoRecordingDisabled());
            f.db->disableUndoRecording(false);
        }
        // After two disables the loop sees the disabled state twice. A disable left over by the
        // preview would show here, and a lost one would fail inside the loop.
        EXPECT_FALSE(f.db->isUndoRecordingDisabled());
    }
}

TEST(EntitiesPreview, DrawsOnlyTheChosenEntitiesAndTakesEverythingBack) {
    TPreviewFixture f;
    f.db->disableUndoRecording(true);
    std::shared_ptr<CQZImageData> image;
    // A null source is accepted. Just the red line is listed, so the far one has to be hidden
    // while the picture is drawn.
    MakeEntitiesPreview(image, f.db, OdRxObjectPtr(), {f.red}, (std::uint64_t(48) << 32) | 64);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 64);
    EXPECT_EQ(image->Height(), 48);
    // Zoomed to the red line alone: it crosses the picture, so far more than a speck is lit.
    EXPECT_GT(LitPixels(*image), 40);
    EXPECT_TRUE(f.Visible(f.far)) << "the hidden entities are shown again";
    EXPECT_TRUE(f.db->isUndoRecordingDisabled());
    EXPECT_FALSE(f.db->hasRedo()) << "the view's redo does not replay the preview";
}

}  // namespace
