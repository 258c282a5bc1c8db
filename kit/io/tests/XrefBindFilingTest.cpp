// External references through real files: a relative saved path is found from the host's folder, a
// nested reference arrives under the outer one's name, binding turns "site|x" records into "site$0$x"
// ones (nested references first) and leaves an ordinary block with the entities, and our DWG and DXF
// files keep a bound block and a reference that is still one apart.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbXref.h"
#include "kit/io/KitStartup.h"
#include "kit/testdata/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// Goes through wide characters so that a folder name with letters outside the narrow code page is
// kept.
OdString Str(const fs::path& p) {
    return OdString(p.wstring().c_str());
}

OdDbObjectId AddLayer(OdDbDatabase* db, const wchar_t* name) {
    OdDbSymbolTablePtr layers = OdDbSymbolTable::cast(db->getLayerTableId().openObject(OdDb::kForWrite));
    OdDbLayerTableRecordPtr layer = OdDbLayerTableRecord::createObject();
    layer->setName(name);
    return layers->add(layer);
}

// The entity joins model space before it gets its layer, so the layer id is set on an entity that
// already belongs to the database. A null id leaves the layer as it is.
void Append(OdDbDatabase* db, OdDbEntity* entity, const OdDbObjectId& layer) {
    OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite))->appendOdDbEntity(entity);
    if (!layer.isNull())
        entity->setLayer(layer);
}

// Passes a null layer to Append, so the reference stays on whatever layer it has by default.
OdDbObjectId Insert(OdDbDatabase* db, const OdDbObjectId& block) {
    OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
    ref->setBlockTableRecord(block);
    Append(db, ref, OdDbObjectId());
    return ref->objectId();
}

OdDbBlockTableRecordPtr Block(OdDbDatabase* db, const wchar_t* name) {
    return OdDbBlockTableRecord::cast(db->symbolIdByName(OdDbField::kBlockTable, name).openObject());
}

bool HasLayer(OdDbDatabase* db, const wchar_t* name) {
    return !db->symbolIdByName(OdDbField::kLayerTable, name).isNull();
}

// The id list can still hold erased entities, so they are skipped: three ids with one erased count
// as 2.
int LiveEntities(const OdDbBlockTableRecord* block) {
    int n = 0;
    for (const auto& id : block->entityIds())
        n += id.isErased() ? 0 : 1;
    return n;
}

// inner.dwg: a line on "Pipes"; site.dwg: a circle on "Walls" and the reference ".\inner.dwg" inserted
// once; the host (not written) sits in the same folder and references ".\site.dwg".
class XrefBindFiling : public ::testing::Test {
protected:
    // The files are written from the innermost outwards, and the host comes last. A failed
    // assertion here keeps the test body from running.
    void SetUp() override {
        odKitInitialize();
        m_dir = np::test::ScratchFolder("np_xref_bind_");
        OdDbDatabasePtr inner = odDbCreateDatabase();
        OdDbLinePtr line = OdDbLine::createObject();
        line->setEndPoint(OdGePoint3d(10, 0, 0));
        Append(inner, line, AddLayer(inner, L"Pipes"));
        ASSERT_EQ(inner->writeFile(Str(m_dir / "inner.dwg"), OdDb::kDwg, OdDb::vAC32), eOk);

        OdDbDatabasePtr site = odDbCreateDatabase();
        OdDbCirclePtr circle = OdDbCircle::createObject();
        circle->setRadius(4);
        Append(site, circle, AddLayer(site, L"Walls"));
        Insert(site, odDbAttachXref(site, L"inner", L".\\inner.dwg"));
        ASSERT_EQ(site->writeFile(Str(m_dir / "site.dwg"), OdDb::kDwg, OdDb::vAC32), eOk);

        m_host = odDbCreateDatabase();
        // A relative path needs a folder to start from, and the host's file name supplies it even
        // though no such file is on disk.
        m_host->setFilename(Str(m_dir / "host.dwg"));
        // Attaching only makes the block. Its contents come with odDbResolveXref, which each test
        // calls for itself.
        m_site = odDbAttachXref(m_host, L"site", L".\\site.dwg");
        Insert(m_host, m_site);
    }

    fs::path m_dir;
    OdDbDatabasePtr m_host;
    OdDbObjectId m_site;
};

TEST_F(XrefBindFiling, RelativePathIsFoundBesideTheHostAndNestedReferencesComeAlong) {
    ASSERT_EQ(odDbResolveXref(m_host, m_site), eOk);
    OdDbBlockTableRecordPtr site = OdDbBlockTableRecord::cast(m_site.openObject());
    EXPECT_EQ(site->xrefStatus(), OdDb::kXrfResolved);
    EXPECT_EQ(site->pathName(), OdString(L".\\site.dwg"));  // the saved path stays as saved
    // The "." of the saved path must be gone from the found path, so it is compared with a
    // normalised one.
    EXPECT_EQ(fs::path(site->xrefFoundPath().str()), (m_dir / "site.dwg").lexically_normal());
    EXPECT_EQ(LiveEntities(site), 2);  // the circle and the nested reference
    EXPECT_TRUE(HasLayer(m_host, L"site|Walls"));
    OdDbBlockTableRecordPtr nested = Block(m_host, L"site|inner");
    ASSERT_FALSE(nested.isNull());
    EXPECT_TRUE(nested->isFromExternalReference());
    EXPECT_EQ(nested->xrefStatus(), OdDb::kXrfResolved);
    EXPECT_EQ(LiveEntities(nested), 1);
    // Each level of nesting puts its name and a bar in front, so the layer "Pipes" two files down
    // has two bars.
    EXPECT_TRUE(HasLayer(m_host, L"site|inner|Pipes"));
}

TEST_F(XrefBindFiling, BindRenamesDependentRecordsNestedFirstAndLeavesAnOrdinaryBlock) {
    // A host record with the first bound name already: the next number is taken.
    AddLayer(m_host, L"site$0$Walls");
    ASSERT_EQ(odDbResolveXref(m_host, m_site), eOk);
    ASSERT_EQ(odDbBindXref(m_host, m_site), eOk);

    // The id from attaching still names the block after the bind: the record is changed in place
    // and keeps the name "site".
    OdDbBlockTableRecordPtr site = OdDbBlockTableRecord::cast(m_site.openObject());
    EXPECT_FALSE(site->isFromExternalReference());
    EXPECT_EQ(site->xrefStatus(), OdDb::kXrfNotAnXref);
    EXPECT_TRUE(site->pathName().isEmpty());
    EXPECT_EQ(site->getName(), OdString(L"site"));
    EXPECT_EQ(LiveEntities(site), 2);
    // The number is chosen for each name by itself. "site$0$Walls" is taken by the host's own
    // layer, so "Walls" gets 1, while the nested block and its layer below still get 0.
    EXPECT_TRUE(HasLayer(m_host, L"site$1$Walls"));
    OdDbBlockTableRecordPtr nested = Block(m_host, L"site$0$inner");
    ASSERT_FALSE(nested.isNull());
    EXPECT_FALSE(nested->isFromExternalReference());
    EXPECT_FALSE(nested->isDependent());
    EXPECT_EQ(LiveEntities(nested), 1);
    // Each bar is replaced with its own number: "site|inner|Pipes" ends as "site$0$inner$0$Pipes",
    // one number for each reference it came through.
    EXPECT_TRUE(HasLayer(m_host, L"site$0$inner$0$Pipes"));
    OdDbLayerTableRecordPtr pipes = OdDbLayerTableRecord::cast(
        m_host->symbolIdByName(OdDbField::kLayerTable, L"site$0$inner$0$Pipes").openObject());
    EXPECT_FALSE(pipes->isDependent());
    // No dependent record is left anywhere.
    for (OdDbField::Table kind : {OdDbField::kBlockTable, OdDbField::kLayerTable, OdDbField::kLinetypeTable,
                                  OdDbField::kTextStyleTable}) {
        // The bar marks a dependent name, so a search for it in these four tables finds a record
        // the bind passed over. A result of -1 means no bar.
        OdDbSymbolTablePtr table = OdDbSymbolTable::cast(m_host->getSymbolTableId(kind).openObject());
        for (const auto& id : table->recordIds()) {
            OdDbSymbolTableRecordPtr rec = OdDbSymbolTableRecord::cast(id.openObject());
            EXPECT_EQ(rec->getName().find(L'|'), -1) << rec->getName().str().c_str();
        }
    }
}

// Three refusals are told apart: a reference not resolved yet, a block that is no reference at
// all, and a reference whose file was not found.
TEST_F(XrefBindFiling, ABlockThatIsNoResolvedReferenceIsNotBound) {
    EXPECT_EQ(odDbBindXref(m_host, m_site), eNotApplicable);  // not read yet
    EXPECT_TRUE(OdDbBlockTableRecord::cast(m_site.openObject())->isFromExternalReference());
    EXPECT_EQ(odDbBindXref(m_host, m_host->getModelSpaceId()), eInvalidInput);
    // Moving the file away makes the resolve fail on a path that was good in SetUp. The status
    // must then say so, and a bind must still be refused.
    fs::rename(m_dir / "site.dwg", m_dir / "site-moved.dwg");
    EXPECT_NE(odDbResolveXref(m_host, m_site), eOk);
    EXPECT_EQ(OdDbBlockTableRecord::cast(m_site.openObject())->xrefStatus(), OdDb::kXrfFileNotFound);
    EXPECT_EQ(odDbBindXref(m_host, m_site), eNotApplicable);
    fs::rename(m_dir / "site-moved.dwg", m_dir / "site.dwg");
}

// The name goes into both the file name and the test's name, so it may hold only letters, digits
// and underscores, as GoogleTest requires. The extension carries its own dot.
struct TSave {
    const char* name;
    OdDb::SaveType type;
    const char* extension;
};

class XrefBindRoundTrip : public XrefBindFiling, public ::testing::WithParamInterface<TSave> {};

TEST_P(XrefBindRoundTrip, KeepsABoundBlockAndAnUnboundReferenceApart) {
    // This reference is never resolved, so its file need not exist. The last argument makes it an
    // overlay, which is checked again after reading back.
    const OdDbObjectId gone = odDbAttachXref(m_host, L"gone", L"C:\\plans\\gone.dwg", true);
    Insert(m_host, gone);
    ASSERT_EQ(odDbResolveXref(m_host, m_site), eOk);
    ASSERT_EQ(odDbBindXref(m_host, m_site), eOk);
    // The parameter's name is part of the file name, as in "round-dwg2018.dwg", so the two formats
    // write different files.
    const fs::path file = m_dir / (std::string("round-") + GetParam().name + GetParam().extension);
    ASSERT_EQ(m_host->writeFile(Str(file), GetParam().type, OdDb::vAC32), eOk);

    OdDbDatabasePtr back = odDbCreateDatabase(false);
    ASSERT_EQ(back->readFile(Str(file)), eOk);
    OdDbBlockTableRecordPtr site = Block(back, L"site");
    ASSERT_FALSE(site.isNull());
    EXPECT_FALSE(site->isFromExternalReference());
    EXPECT_EQ(LiveEntities(site), 2);
    // No host layer takes the first name in this test, so the number stays 0, unlike in the bind
    // test above.
    EXPECT_TRUE(HasLayer(back, L"site$0$Walls"));
    EXPECT_FALSE(Block(back, L"site$0$inner").isNull());
    OdDbBlockTableRecordPtr kept = Block(back, L"gone");
    ASSERT_FALSE(kept.isNull());
    EXPECT_TRUE(kept->isFromExternalReference());
    EXPECT_TRUE(kept->isFromOverlayReference());
    EXPECT_EQ(kept->pathName(), OdString(L"C:\\plans\\gone.dwg"));
}

// The lambda names each case after its parameter, so a failure shows "dwg2018" or "dxf2018"
// instead of an index.
INSTANTIATE_TEST_SUITE_P(DwgAndDxf, XrefBindRoundTrip,
                         ::testing::Values(TSave{"dwg2018", OdDb::kDwg, ".dwg"}, TSave{"dxf2018", OdDb::kDxf, ".dxf"}),
                         [](const ::testing::TestParamInfo<TSave>& info) { return std::string(info.param.name); });

}  // namespace
