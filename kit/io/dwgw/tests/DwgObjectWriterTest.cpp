// Object records written for R2000 open with our reader and give back the objects they came from.
#include "kit/io/dwgw/DwgObjectWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "kit/db/CmColor.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbProxyObject.h"
#include "kit/io/dwg/DwgFile.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwg/db/DwgInFiler.h"

namespace kit::dwg {
namespace {

class DbClassesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { odDbInitializeClasses(); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DbClassesEnvironment);

bool loadFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

bool isKept(const OdDbObject* obj) {
    return !OdDbProxyEntity::cast(obj).isNull() || !OdDbProxyObject::cast(obj).isNull() ||
           !OdDbKeptDataEntity::cast(obj).isNull() || !OdDbKeptDataObject::cast(obj).isNull();
}

uint64_t handleOf(const OdDbObjectId& id) {
    return id.isNull() ? 0 : static_cast<uint64_t>(id.getHandle());
}

struct Counts {
    int written = 0, refused = 0, kept = 0;
};

// Writes every object of one R2000 drawing as a record and reads it back field by field.
void roundTripObjects(const std::string& path, Counts& counts) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(loadFile(path, bytes)) << path;
    DwgFile file;
    ASSERT_TRUE(file.read(bytes.data(), bytes.size()).ok()) << path;
    ASSERT_EQ(file.version(), DwgVersion::R2000);
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    ASSERT_EQ(odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), nullptr), eOk) << path;

    DwgObjectWriter writer(DwgVersion::R2000, file.sections().codePage);
    for (const DwgObjectLocation& loc : file.objectMap()) {
        DwgObjectRecord source;
        if (!file.openRecord(loc, source).ok())
            continue;
        OdDbObjectPtr obj = db->getOdDbObjectId(OdDbHandle(loc.handle)).openObject();
        if (obj.isNull())
            continue;
        const std::string where = path + " " + source.typeName() + " " + std::to_string(loc.handle);

        // A few bytes ahead of the record, so its offset is not zero as in a real file.
        std::vector<uint8_t> image(5, 0xEE);
        std::string error;
        // Every other entity names its chain neighbours; the rest say they have none.
        const bool withLinks = (loc.handle & 1) != 0;
        const DwgEntityLinks links{loc.handle + 7, loc.handle + 9};
        if (!writer.write(obj.get(), source.type(), image, error, withLinks ? &links : nullptr)) {
            ++counts.refused;
            continue;
        }
        ++counts.written;
        image.resize(image.size() + 4, 0);
        DwgFileSections sections;
        sections.version = DwgVersion::R2000;
        sections.codePage = file.sections().codePage;
        sections.objects.data = image.data();
        sections.objects.size = image.size();
        DwgObjectRecord back;
        DwgError e = back.open(sections, file.classes(), DwgObjectLocation{loc.handle, 5});
        ASSERT_TRUE(e.ok()) << where << ": " << e.message;
        EXPECT_EQ(back.type(), source.type()) << where;
        EXPECT_EQ(back.xdictionary(), handleOf(obj->extensionDictionary())) << where;
        EXPECT_EQ(back.reactors().size(), obj->getPersistentReactors().size()) << where;

        if (auto ent = OdDbEntity::cast(obj.get()); !ent.isNull()) {
            const DwgEntityCommon& c = back.entity();
            uint64_t owner = c.mode == 0   ? c.owner
                             : c.mode == 1 ? handleOf(db->getPaperSpaceId())
                                           : handleOf(db->getModelSpaceId());
            EXPECT_EQ(owner, handleOf(obj->ownerId())) << where;
            EXPECT_EQ(c.layer, handleOf(ent->layerId())) << where;
            EXPECT_EQ(c.noLinks, !withLinks) << where;
            EXPECT_EQ(c.prevEntity, withLinks ? links.prev : 0) << where;
            EXPECT_EQ(c.nextEntity, withLinks ? links.next : 0) << where;
            EXPECT_EQ(dwgToCmColor(c.color).colorIndex(), ent->color().colorIndex()) << where;
            EXPECT_EQ(c.lineweight, static_cast<int>(ent->lineWeight())) << where;
            EXPECT_EQ(c.linetypeScale, ent->linetypeScale()) << where;
            EXPECT_EQ((c.invisibility & 1) != 0, ent->visibility() == OdDb::kInvisible) << where;
        } else {
            EXPECT_EQ(back.owner(), handleOf(obj->ownerId())) << where;
        }

        if (isKept(obj.get())) {
            // Data kept as read goes back bit for bit.
            ++counts.kept;
            EXPECT_EQ(back.copyBits(back.data().position(), back.dataEnd()),
                      source.copyBits(source.data().position(), source.dataEnd()))
                << where;
            continue;
        }
        // Table controls and block records are checked through whole files (DwgFileWriterTest).
        if (back.type() == DwgType::kBlockHeader || isTableControlType(back.type()))
            continue;
        // The class's own rows, read into a fresh object of the same class, equal the original's.
        OdDbObjectPtr fresh = OdDbObject::cast(obj->isA()->create().get());
        ASSERT_FALSE(fresh.isNull()) << where;
        DwgBitReader& d = back.data();
        if (isTableRecordType(back.type())) {
            EXPECT_EQ(d.readT(), std::wstring(obj->fieldString(0).c_str())) << where;
            d.readB();
            d.readBS();
            d.readB();
            back.readHandle();
            if (back.type() == DwgType::kAppid)
                d.readRC();
        } else if (back.type() == DwgType::kBlock) {
            d.readT();
        }
        DwgInFiler filer(back, db.get());
        ASSERT_EQ(fresh->dwgInFields(&filer), eOk) << where;
        EXPECT_FALSE(filer.isError()) << where;
        EXPECT_TRUE(back.dataConsumedExactly()) << where;
        for (unsigned row = 0; row < obj->numFields(); ++row) {
            const OdDbFieldDef& def = obj->fieldDef(row);
            if (!def.inDwg(OdDb::vAC15))
                continue;
            EXPECT_TRUE(fresh->getField(row) == obj->getField(row)) << where << " row " << def.name;
        }
    }
}

TEST(DwgObjectWriter, RecordsOfRealDrawingsReadBackEqual) {
    const std::string dir = std::string(NP_TEST_DATA_DIR) + "/drawings";
    if (!std::filesystem::exists(dir))
        GTEST_SKIP() << "the shared drawings are missing at " << dir;
    std::vector<std::string> paths = {dir + "/example_2000.dwg", dir + "/sample_2000.dwg"};
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/entities-2000"))
        if (entry.path().extension() == ".dwg")
            paths.push_back(entry.path().string());
    Counts counts;
    for (const std::string& p : paths) {
        SCOPED_TRACE(p);
        roundTripObjects(p, counts);
    }
    // The drawings hold entities, table records and dictionaries; most of them must be written.
    EXPECT_GT(counts.written, 3 * counts.refused);
}

TEST(DwgObjectWriter, LineweightIndexes) {
    struct Case {
        int lineweight;
        uint8_t index;
    };
    const Case cases[] = {{0, 0}, {25, 7}, {211, 23}, {-1, 29}, {-2, 30}, {-3, 31}, {12, 31}};
    for (const Case& c : cases)
        EXPECT_EQ(dwgLineweightIndex(c.lineweight), c.index) << c.lineweight;
}

}  // namespace
}  // namespace kit::dwg
