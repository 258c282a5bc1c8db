// The DWG reader on top of the drawing database: every real drawing loads, and what it holds equals
// its DXF twin (tables, blocks, entity counts per block, geometry by handle).
#ifdef NP_KIT_DWG_WITH_DB

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "kit/db/DbAuditInfo.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbFileFormat.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbProxyObject.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/ResBuf.h"
#include "kit/io/dwg/DwgChecksum.h"
#include "kit/io/dwg/DwgFile.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwg/tests/DwgTestData.h"
#include "kit/io/dwg/tests/DxfTwin.h"

namespace kit::dwg {
namespace {

class DbClassesEnvironment : public ::testing::Environment {
public:
    // Runs once before the first test. The database classes have to be registered by then, because
    // the tests create databases and cast objects to those classes.
    void SetUp() override { odDbInitializeClasses(); }
};
// The variable exists for its initializer, which registers the environment during static
// initialization, before the tests are run. GoogleTest takes ownership of the object, so it is not
// deleted here.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DbClassesEnvironment);

// Works byte by byte. The cast to unsigned char is required because toupper is undefined for
// negative values, which the bytes of non-ASCII UTF-8 text would be where char is signed.
std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

struct Loaded {
    OdDbDatabasePtr db;
    DwgReadReport report;
    OdResult result = eOk;
};

// Loads without an audit object or a message string, and the report gathers what was skipped or
// decoded inexactly. The result is passed on unchecked, so a caller has to assert eOk before it
// uses the database.
Loaded load(const std::vector<uint8_t>& bytes) {
    Loaded l;
    l.db = OdDbDatabase::createObject();
    l.result = odDwgReadDatabase(l.db.get(), bytes.data(), bytes.size(), nullptr, nullptr, &l.report);
    return l;
}

// The DXF type name an entity of the database is written under.
std::string dxfTypeOf(const OdDbEntity* ent) {
    // Proxies come first because their own class says nothing about the entity they stand for; the
    // recorded DXF name does. A name with a suffix after DIMENSION_, POLYLINE_ or VERTEX_ is cut
    // back to the plain record name, as the DXF twin has no such suffixes.
    if (auto proxy = OdDbProxyEntity::cast(ent); !proxy.isNull()) {
        std::string name = proxy->originalDxfName().toUtf8();
        if (name.rfind("DIMENSION_", 0) == 0)
            return "DIMENSION";
        if (name.rfind("POLYLINE_", 0) == 0)
            return "POLYLINE";
        if (name.rfind("VERTEX_", 0) == 0)
            return "VERTEX";
        if (name == "OLE2FRAME")
            return "OLE2FRAME";
        return name;
    }
    // Classes that share a DXF record name with others.
    static const std::map<std::string, std::string> kShared = {{"AcDbRotatedDimension", "DIMENSION"},
                                                               {"AcDbAlignedDimension", "DIMENSION"},
                                                               {"AcDb3PointAngularDimension", "DIMENSION"},
                                                               {"AcDb2LineAngularDimension", "DIMENSION"},
                                                               {"AcDbRadialDimension", "DIMENSION"},
                                                               {"AcDbDiametricDimension", "DIMENSION"},
                                                               {"AcDbOrdinateDimension", "DIMENSION"},
                                                               {"AcDb2dPolyline", "POLYLINE"},
                                                               {"AcDb3dPolyline", "POLYLINE"},
                                                               {"AcDbPolyFaceMesh", "POLYLINE"},
                                                               {"AcDbPolygonMesh", "POLYLINE"},
                                                               {"AcDbMInsertBlock", "INSERT"}};
    // The lookup uses the entity's exact class and must come before the walk up the parents below,
    // so that a class listed here gets the shared record name whatever name it is registered
    // under.
    auto it = kShared.find(ent->isA()->name().toUtf8());
    if (it != kShared.end())
        return it->second;
    // Kinds filed under their parent's record name (the dimension classes under DIMENSION).
    for (const OdRxClass* c = ent->isA(); c; c = c->myParent()) {
        if (!c->dxfName().isEmpty())
            return c->dxfName().toUtf8();
    }
    return std::string();
}

// The twins plus drawings of single entity kinds. The added ones are only loaded and decoded,
// since the comparisons with DXF run over the twins alone.
std::vector<std::string> allDrawings() {
    std::vector<std::string> names = test::twinDrawings();
    for (const char* n : {"Arc", "ConstructionLine", "Donut", "Ellipse", "Leader", "Line", "Multiline",
                          "Point", "PolyLine2D", "Polyline", "RAY", "Spline", "Text", "circle"}) {
        names.push_back(std::string("entities-2000/") + n);
    }
    return names;
}

// The parameter is a drawing's path below the drawings folder, without its extension.
class DwgDatabaseOnDrawings : public ::testing::TestWithParam<std::string> {};

// Every object loads (a class that cannot take its data leaves a proxy, never a gap), and every
// object of a class the kit models decodes exactly to the end of its data: a wrong, missing or extra
// field in a class's DWG rows shows up here.
TEST_P(DwgDatabaseOnDrawings, EveryObjectLoadsAndDecodesExactly) {
    std::vector<uint8_t> bytes;
    if (!test::loadFile(test::drawingsDir() + "/" + GetParam() + ".dwg", bytes)) {
        GTEST_SKIP() << "shared drawings not found under " << test::drawingsDir();
    }
    Loaded l = load(bytes);
    // A fatal check, because everything after it uses the loaded database.
    ASSERT_EQ(eOk, l.result);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(l.report.skipped.empty()) << l.report.skipped.front();
    for (const std::string& s : l.report.inexact)
        ADD_FAILURE() << "decoded inexactly: " << s;
    // The same bytes are opened a second time at the lower level, which gives a count that does
    // not depend on the database reader. An object kept as a proxy still counts, while a dropped
    // one makes the two numbers differ.
    DwgFile file;
    ASSERT_TRUE(file.read(bytes.data(), bytes.size()).ok());
    EXPECT_EQ(file.objectMap().size(), l.db->numObjects());
    EXPECT_EQ(l.report.objects, l.db->numObjects());
    EXPECT_FALSE(l.db->getModelSpaceId().isNull());
    EXPECT_FALSE(l.db->getLayerZeroId().isNull());
    EXPECT_GT(l.db->handseed().value(), 0u);
    // The named-objects dictionary and its standard entries; the plot style dictionary's default
    // entry is "Normal".
    auto nod = OdDbDictionary::cast(l.db->getNamedObjectsDictionaryId().openObject().get());
    ASSERT_FALSE(nod.isNull());
    EXPECT_TRUE(nod->has(OdString(L"ACAD_GROUP")));
    EXPECT_FALSE(l.db->getGroupDictionaryId().isNull());
    // The plot style dictionary is checked only for drawings from vAC15 on; older ones end the
    // test here.
    if (l.db->originalFileVersion() >= OdDb::vAC15) {
        auto styles =
            OdDbDictionaryWithDefault::cast(l.db->getPlotStyleNameDictionaryId().openObject().get());
        ASSERT_FALSE(styles.isNull());
        EXPECT_FALSE(styles->defaultId().isNull());
        EXPECT_EQ(styles->getAt(OdString(L"Normal")), styles->defaultId());
    }
}

INSTANTIATE_TEST_SUITE_P(RealFiles, DwgDatabaseOnDrawings, ::testing::ValuesIn(allDrawings()),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "entities-2000/Arc" becomes "entities_2000_Arc". Names
                             // must also be unique, so two drawings must not differ only in the
                             // replaced characters.
                             std::string n = info.param;
                             for (char& c : n) {
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return n;
                         });

class DwgDatabaseTwins : public ::testing::TestWithParam<std::string> {
protected:
    // Loads the DWG and the DXF pairs afresh for each test. A skip or a fatal failure here keeps
    // the test body from running, so the bodies can use the database without checking it again.
    void SetUp() override {
        base = test::drawingsDir() + "/" + GetParam();
        std::vector<uint8_t> bytes;
        if (!test::loadFile(base + ".dwg", bytes))
            GTEST_SKIP() << "shared drawings not found under " << test::drawingsDir();
        loaded = load(bytes);
        ASSERT_EQ(eOk, loaded.result);
        pairs = test::readDxfPairs(base + ".dxf");
    }
    // Collects the names of a table's records as UTF-8. A table that cannot be opened gives an
    // empty set, which then shows as a difference from the twin's names.
    std::set<std::string> tableNames(OdDbField::Table table) const {
        std::set<std::string> names;
        auto t = OdDbSymbolTable::cast(loaded.db->getSymbolTableId(table).openObject().get());
        if (t.isNull())
            return names;
        for (const OdDbObjectId& id : t->recordIds())
            names.insert(loaded.db->symbolName(id).toUtf8());
        return names;
    }
    std::string base;
    Loaded loaded;
    std::vector<test::DxfPair> pairs;
};

std::set<std::string> upperAll(const std::set<std::string>& in) {
    std::set<std::string> out;
    for (const auto& s : in)
        out.insert(upper(s));
    return out;
}

// Anonymous block numbers are given on loading (the twin's come from the saving session), so only
// the kind letter is compared: "*D12" -> "*D".
std::string blockKey(const std::string& name) {
    // The digit test on the third character is what separates the two kinds: "*D12" is cut to
    // "*D", while "*Model_Space" has a letter there and stays whole. The size check comes first,
    // so a two-character name is not read past its end.
    std::string n = upper(name);
    if (n.size() > 2 && n[0] == '*' && std::isdigit(static_cast<unsigned char>(n[2])) &&
        n.rfind("*PAPER_SPACE", 0) != 0) {
        return n.substr(0, 2);
    }
    return n;
}

// R13/R14 DXF writes names in upper case, so names compare without case everywhere. The twin was saved
// in a later session with another set of registered applications, so only ACAD is checked there.
TEST_P(DwgDatabaseTwins, TablesAndHeaderMatch) {
    std::map<std::string, std::set<std::string>> dxfNames;
    std::map<std::string, std::vector<test::DxfPair>> dxfLayers;
    for (const auto& rec : test::dxfSectionRecords(pairs, "TABLES")) {
        // The first pair of a record is its group 0, whose value is the record type. TABLE and
        // ENDTAB only frame the records and carry no entry of their own.
        const std::string& type = rec.front().value;
        if (type == "TABLE" || type == "ENDTAB")
            continue;
        dxfNames[type].insert(upper(test::dxfValue(rec, 2)));
        if (type == "LAYER")
            dxfLayers[upper(test::dxfValue(rec, 2))] = rec;
    }
    EXPECT_EQ(dxfNames["LAYER"], upperAll(tableNames(OdDbField::kLayerTable)));
    EXPECT_EQ(dxfNames["LTYPE"], upperAll(tableNames(OdDbField::kLinetypeTable)));
    EXPECT_EQ(dxfNames["STYLE"], upperAll(tableNames(OdDbField::kTextStyleTable)));
    EXPECT_TRUE(upperAll(tableNames(OdDbField::kRegAppTable)).count("ACAD"));
    // Multisets, because shortened anonymous names repeat: three dimension blocks become three
    // times "*D", and a plain set would hide a missing one.
    std::multiset<std::string> blocks, ours;
    for (const auto& rec : test::dxfSectionRecords(pairs, "BLOCKS")) {
        if (rec.front().value == "BLOCK")
            blocks.insert(blockKey(test::dxfValue(rec, 2)));
    }
    std::set<std::string> unique;
    for (const std::string& n : tableNames(OdDbField::kBlockTable)) {
        ours.insert(blockKey(n));
        EXPECT_TRUE(unique.insert(upper(n)).second) << "two blocks named " << n;
    }
    // For the R13 and R14 drawings the block names are not compared with the twin's; their layers,
    // linetypes and text styles still are.
    if (GetParam() != "example_r13" && GetParam() != "example_r14") {
        EXPECT_EQ(blocks, ours);
    }

    // Layer properties: colour (negative when off), linetype, frozen and locked flags.
    auto layers = OdDbSymbolTable::cast(loaded.db->getLayerTableId().openObject().get());
    ASSERT_FALSE(layers.isNull());
    for (const OdDbObjectId& id : layers->recordIds()) {
        auto layer = OdDbLayerTableRecord::cast(id.openObject().get());
        ASSERT_FALSE(layer.isNull());
        const std::string name = layer->getName().toUtf8();
        // Indexing the map adds an empty record for an unknown layer. The assertion after it turns
        // that into a named failure before any number is parsed from the missing values.
        const auto& rec = dxfLayers[upper(name)];
        ASSERT_FALSE(rec.empty()) << name;
        // One DXF number holds two properties: 62 with -7 means colour index 7 on a layer that is
        // off, hence the absolute value and the sign test.
        int color = std::stoi(test::dxfValue(rec, 62));
        EXPECT_EQ(std::abs(color), layer->color().colorIndex()) << name;
        EXPECT_EQ(color < 0, layer->isOff()) << name;
        EXPECT_EQ(upper(test::dxfValue(rec, 6)),
                  upper(loaded.db->symbolName(layer->linetypeObjectId()).toUtf8()))
            << name;
        // Bit 1 is frozen and bit 4 is locked, so a value of 5 means both. Other bits of the group
        // are not compared.
        int flags = std::stoi(test::dxfValue(rec, 70));
        EXPECT_EQ((flags & 1) != 0, layer->isFrozen()) << name;
        EXPECT_EQ((flags & 4) != 0, layer->isLocked()) << name;
    }

    auto header = test::dxfHeader(pairs);
    // A variable missing from the twin's header makes at(0) throw, which GoogleTest reports as a
    // failure of this test.
    EXPECT_EQ(upper(header["$CLAYER"].at(0).value),
              upper(loaded.db->symbolName(loaded.db->getCLAYER()).toUtf8()));
    EXPECT_EQ(upper(header["$CELTYPE"].at(0).value),
              upper(loaded.db->symbolName(loaded.db->getCELTYPE()).toUtf8()));
    EXPECT_EQ(upper(header["$TEXTSTYLE"].at(0).value),
              upper(loaded.db->symbolName(loaded.db->getTEXTSTYLE()).toUtf8()));
    EXPECT_NEAR(std::stod(header["$LTSCALE"].at(0).value), loaded.db->getLTSCALE(), 1e-12);
    // Root-object locators are structure, not variables.
    EXPECT_FALSE(loaded.db->sysVars().count(OdString(L"LAYER_CONTROL")));
    EXPECT_FALSE(loaded.db->sysVars().count(OdString(L"DICTIONARY_NAMED_OBJECTS")));
}

// Per block (model space, paper space, each other block, matched by the block record's handle) the
// same count of each entity type.
TEST_P(DwgDatabaseTwins, EntityCountsPerBlockMatch) {
    if (GetParam() == "example_r13" || GetParam() == "example_r14") {
        GTEST_SKIP()
            << "R13/R14 DXF cannot hold tables, arc dimensions, lights or multileaders; its writer turned "
               "them into other entities, so the counts of these twins differ by design";
    }
    std::map<std::string, std::map<std::string, int>> expected;  // block record handle -> type -> count
    std::string modelSpace, paperSpace;
    for (const auto& rec : test::dxfSectionRecords(pairs, "TABLES")) {
        if (rec.front().value != "BLOCK_RECORD")
            continue;
        std::string name = upper(test::dxfValue(rec, 2));
        if (name == "*MODEL_SPACE")
            modelSpace = upper(test::dxfValue(rec, 5));
        if (name == "*PAPER_SPACE")
            paperSpace = upper(test::dxfValue(rec, 5));
        // Looks like a statement without effect, but indexing creates the entry. A block without
        // entities then still has an empty count to be compared with; otherwise the lookup by
        // handle further down would fail for it.
        expected[upper(test::dxfValue(rec, 5))];
    }
    std::string current;
    for (const auto& rec : test::dxfSectionRecords(pairs, "BLOCKS")) {
        const std::string& type = rec.front().value;
        if (type == "BLOCK") {
            // Group 330 of a BLOCK names its owner, the block record, so the entities that follow
            // are counted under the same handle the database uses for that block.
            current = upper(test::dxfValue(rec, 330));
        } else if (type == "ENDBLK") {
            // Closes the block, so that a record before the next BLOCK is not added to the
            // previous one.
            current.clear();
        } else if (!current.empty() && type != "VERTEX" && type != "ATTRIB" && type != "SEQEND") {
            ++expected[current][type];
        }
    }
    for (const auto& rec : test::dxfSectionRecords(pairs, "ENTITIES")) {
        const std::string& type = rec.front().value;
        // These records are parts of a POLYLINE or an INSERT. The block's own entity list is
        // expected to hold just the owner, so counting the parts would make the sides differ.
        if (type == "VERTEX" || type == "ATTRIB" || type == "SEQEND")
            continue;
        // The ENTITIES section mixes both layouts: group 67 with the value 1 puts an entity in
        // paper space, and an absent or different value in model space.
        ++expected[test::dxfValue(rec, 67) == "1" ? paperSpace : modelSpace][type];
    }
    auto blocks = OdDbSymbolTable::cast(loaded.db->getBlockTableId().openObject().get());
    ASSERT_FALSE(blocks.isNull());
    int compared = 0;
    for (const OdDbObjectId& id : blocks->recordIds()) {
        auto block = OdDbBlockTableRecord::cast(id.openObject().get());
        ASSERT_FALSE(block.isNull());
        // Blocks are matched by the hexadecimal text of their handle, in upper case on both sides.
        // Names would not do, as the numbers of anonymous blocks differ between the two files.
        auto it = expected.find(upper(id.getHandle().ascii().toUtf8()));
        ASSERT_NE(it, expected.end()) << block->getName().toUtf8();
        std::map<std::string, int> counts;
        for (const OdDbObjectId& e : block->entityIds()) {
            auto ent = OdDbEntity::cast(e.openObject().get());
            ASSERT_FALSE(ent.isNull());
            ++counts[dxfTypeOf(ent.get())];
        }
        // Comparing whole maps catches a type that is missing, one that is extra and a wrong count
        // in a single check.
        EXPECT_EQ(it->second, counts) << block->getName().toUtf8();
        ++compared;
    }
    // At least two blocks must have been compared, so an empty block table cannot pass the test
    // unnoticed.
    EXPECT_GE(compared, 2);
}

// The geometry of every entity of a modelled class equals the DXF twin's, by handle, within 1e-9:
// each row of the class's field table that has a DXF group is compared with that group.
TEST_P(DwgDatabaseTwins, GeometryMatchesByHandle) {
    auto dxf = test::dxfRecordsByHandle(pairs);
    int compared = 0;
    // Each return inside the callback leaves out one object, like a continue. Left out are
    // non-entities, proxies, classes without a field table and handles the twin does not have.
    loaded.db->forEachObject([&](const OdDbObjectId& id) {
        auto ent = OdDbEntity::cast(id.openObject().get());
        if (ent.isNull() || !OdDbProxyEntity::cast(ent.get()).isNull())
            return;
        const OdDbFieldTable* table = ent->fieldTable();
        auto it = dxf.find(id.getHandle().value());
        if (!table || it == dxf.end())
            return;
        const auto& rec = it->second;
        // R13/R14 DXF writes entities newer than the format as something else.
        if (rec.front().value != dxfTypeOf(ent.get()))
            return;
        // Holds the subclass marker whose part of the DXF record is being searched. The same group
        // code can mean different things under different markers, so a search over the whole
        // record could pick the wrong value.
        std::string subclass;
        auto valueOf = [&](int code, std::string& out) {
            return test::dxfValueInSubclass(rec, subclass, code, out);
        };
        for (unsigned row = 0; row < ent->numFields(); ++row) {
            const OdDbFieldDef& def = ent->fieldDef(row);
            // A row that names a subclass starts a new part, and the rows after it stay in that
            // part. This has to happen before rows without a DXF group are skipped, or a marker
            // carried by such a row would be lost.
            if (def.subclass)
                subclass = def.subclass;
            if (def.dxf < 0)
                continue;
            // DXF stores angles in degrees and the database in radians: a field of pi/2 is scaled
            // to 90 before the comparison.
            const double scale = def.type == OdDbField::kAngle ? 180.0 / M_PI : 1.0;
            // Groups the DXF writer left out (defaults, values it writes only in some states) are not
            // compared.
            auto expectNear = [&](int code, double ours, double) {
                std::string text;
                if (!valueOf(code, text))
                    return;
                double theirs = std::stod(text);
                // The tolerance grows with the value, as the text holds a limited number of
                // digits: about 1e-9 near zero and about 1e-6 for a coordinate of 1000.
                EXPECT_NEAR(theirs, ours * scale, 1e-9 * (1 + std::fabs(theirs)))
                    << def.name << " of " << id.getHandle().ascii().toUtf8() << " (" << GetParam() << ")";
            };
            if (def.type == OdDbField::kPoint3d || def.type == OdDbField::kVector3d ||
                def.type == OdDbField::kPoint2d) {
                // A point is spread over three groups ten apart: with base group 10, x is in 10, y
                // in 20 and z in 30. A 2D point has no z to compare.
                OdGePoint3d p = ent->fieldPoint(row);
                expectNear(def.dxf, p.x, def.def[0]);
                expectNear(def.dxf + 10, p.y, def.def[1]);
                if (def.type != OdDbField::kPoint2d)
                    expectNear(def.dxf + 20, p.z, def.def[2]);
            } else if (def.type == OdDbField::kDouble || def.type == OdDbField::kAngle) {
                expectNear(def.dxf, ent->fieldDouble(row), def.def[0]);
            }
        }
        ++compared;
    });
    // Guards against an empty pass: if no entity reached the field comparison, the test fails.
    EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(RealFiles, DwgDatabaseTwins, ::testing::ValuesIn(test::twinDrawings()));

TEST(DwgDatabaseReader, DamagedObjectIsSkippedAndAudited) {
    std::vector<uint8_t> bytes;
    if (!test::loadFile(test::drawingsDir() + "/sample_2000.dwg", bytes))
        GTEST_SKIP() << "shared drawings not found";
    // The undamaged load is the baseline for the object count below and shows that the drawing
    // itself is readable.
    Loaded clean = load(bytes);
    ASSERT_EQ(eOk, clean.result);
    // The offset belongs to this very drawing, so replacing sample_2000.dwg means finding a new
    // one. One flipped bit is enough to make the object's checksum disagree.
    bytes[18907 + 20] ^= 0x10;  // inside the LINE 0x90
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    OdDbAuditInfo audit;
    OdString message;
    DwgReadReport report;
    // The load as a whole must still succeed; the damage is to appear in the report, the audit and
    // the message instead.
    EXPECT_EQ(eOk, odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), &audit, &message, &report));
    ASSERT_EQ(1u, report.skipped.size());
    EXPECT_NE(std::string::npos, report.skipped[0].find("90")) << report.skipped[0];
    EXPECT_EQ(1, audit.numErrors());
    EXPECT_NE(std::string::npos, message.toUtf8().find("checksum")) << message.toUtf8();
    // Exactly one object is lost: handle 0x90 is unknown to the new database, while its neighbour
    // 0x91 is still there.
    EXPECT_EQ(clean.db->numObjects() - 1, db->numObjects());
    EXPECT_FALSE(db->getOdDbObjectId(OdDbHandle(0x90)).isValid());
    EXPECT_TRUE(db->getOdDbObjectId(OdDbHandle(0x91)).isValid());
}

// A damaged page of the object map loses the objects it lists, not the drawing.
TEST(DwgDatabaseReader, DamagedObjectMapPageIsSteppedOver) {
    std::vector<uint8_t> bytes;
    if (!test::loadFile(test::drawingsDir() + "/example_2000.dwg", bytes))
        GTEST_SKIP() << "shared drawings not found";
    Loaded clean = load(bytes);
    ASSERT_EQ(eOk, clean.result);
    // Locator record 2 gives the map's file offset; the second page follows the first one and its CRC.
    const uint8_t* rec = bytes.data() + 0x19 + 9 * 2;
    ASSERT_EQ(2, rec[0]);
    size_t map = rec[1] | (rec[2] << 8) | (rec[3] << 16) | (size_t(rec[4]) << 24);
    // Unlike the offset above, the page size is stored high byte first. It counts its own two
    // bytes but not the CRC, so the next page lies size + 2 bytes further on.
    size_t second = map + ((size_t(bytes[map]) << 8) | bytes[map + 1]) + 2;
    // Changes a byte after the second page's size field, so the size still leads to the next page
    // and only the page's content disagrees with its CRC.
    bytes[second + 6] ^= 0x01;
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    OdDbAuditInfo audit;
    DwgReadReport report;
    EXPECT_EQ(eOk, odDwgReadDatabase(db.get(), bytes.data(), bytes.size(), &audit, nullptr, &report));
    ASSERT_FALSE(report.skipped.empty());
    EXPECT_NE(std::string::npos, report.skipped[0].find("object map page")) << report.skipped[0];
    EXPECT_GE(audit.numErrors(), 1);
    // Some objects must be missing but not all, and the layer table has to be among those still
    // found.
    EXPECT_LT(db->numObjects(), clean.db->numObjects());
    EXPECT_GT(db->numObjects(), 0u);
    EXPECT_FALSE(db->getLayerTableId().isNull());
}

TEST(DwgDatabaseReader, UnreadableFilesGiveTheKitsErrorCodes) {
    std::vector<uint8_t> r2000, r2004, r2018;
    if (!test::loadFile(test::drawingsDir() + "/sample_2000.dwg", r2000) ||
        !test::loadFile(test::drawingsDir() + "/example_2004.dwg", r2004) ||
        !test::loadFile(test::drawingsDir() + "/sample_2018.dwg", r2018)) {
        GTEST_SKIP() << "shared drawings not found";
    }
    std::vector<uint8_t> encrypted = r2004;
    // Only the flag is set and the data stays as it was, so the error must come from reading the
    // flag and not from a failed attempt to decode the content.
    encrypted[0x18] |= 0x01;  // the "data encrypted" security flag of a password-protected drawing
    std::vector<uint8_t> badHeader = r2000;
    badHeader[0x1A] ^= 0xFF;  // inside the locator records, under the header checksum
    // The first 0x180 bytes keep the version mark at the start, so the file is recognised as a
    // drawing and then found to be too short.
    std::vector<uint8_t> cut(r2018.begin(), r2018.begin() + 0x180);
    std::vector<uint8_t> r12 = {'A', 'C', '1', '0', '0', '9', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::string text = "0\nSECTION\n2\nHEADER\n";
    std::vector<uint8_t> dxf(text.begin(), text.end());
    struct Case {
        const char* name;
        const std::vector<uint8_t>* bytes;
        OdResult expected;
    } cases[] = {
        {"not a drawing", &dxf, eNotADrawingFile},
        {"R12", &r12, eInvalidDwgVersion},
        {"truncated", &cut, eEndOfFile},
        {"password", &encrypted, eDecryptionError},
        {"damaged header", &badHeader, eDwgNeedsRecovery},
    };
    for (const auto& c : cases) {
        // Every case gets a new database, so nothing that a failed read leaves behind can affect
        // the next one.
        OdDbDatabasePtr db = OdDbDatabase::createObject();
        OdString message;
        EXPECT_EQ(c.expected,
                  odDwgReadDatabase(db.get(), c.bytes->data(), c.bytes->size(), nullptr, &message))
            << c.name;
        EXPECT_FALSE(message.isEmpty()) << c.name;
    }
}

}  // namespace

// A class that cannot take its DWG data, standing for a modelled class with a faulty field table.
class FailingDetailViewStyle : public OdDbObject {
    // Registered below under the class and DXF names of the real object type, so that the reader
    // picks this class for the drawing's detail view style.
    ODRX_DECLARE_MEMBERS(FailingDetailViewStyle);
    OdResult dwgInFields(OdDbDwgFiler*) override { return eDwgObjectImproperlyRead; }
};
ODRX_DEFINE_MEMBERS2(FailingDetailViewStyle, OdDbObject, L"AcDbDetailViewStyle", L"ACDBDETAILVIEWSTYLE", L"")

namespace {

TEST(DwgDatabaseReader, ObjectItsClassCannotTakeIsKeptAsAProxy) {
    std::vector<uint8_t> bytes;
    if (!test::loadFile(test::drawingsDir() + "/example_2018.dwg", bytes))
        GTEST_SKIP() << "shared drawings not found";
    // The class is registered just for this load. It is removed again before the first assertion,
    // because a fatal failure returns at once and would otherwise leave the failing class in place
    // for later tests.
    FailingDetailViewStyle::rxInit();
    Loaded l = load(bytes);
    FailingDetailViewStyle::rxUninit();
    ASSERT_EQ(eOk, l.result);
    EXPECT_TRUE(l.report.skipped.empty());
    int kept = 0;
    // Adds 1 for each entry that starts with the DXF name and also mentions a proxy; the drawing
    // has one such object, so the sum must be 1.
    for (const std::string& s : l.report.inexact)
        kept += s.find("ACDBDETAILVIEWSTYLE") == 0 && s.find("proxy") != std::string::npos;
    EXPECT_EQ(1, kept);
    int proxies = 0;
    l.db->forEachObject([&](const OdDbObjectId& id) {
        auto proxy = OdDbProxyObject::cast(id.openObject().get());
        if (proxy.isNull() || proxy->originalDxfName() != OdString(L"ACDBDETAILVIEWSTYLE"))
            return;
        ++proxies;
        EXPECT_EQ(OdString(L"AcDbDetailViewStyle"), proxy->originalClassName());
        // The proxy must hold the object's undecoded bits and its strings, so a class that refuses
        // its data does not cost the drawing that data.
        EXPECT_GT(proxy->proxyData().dwgDataBits, 0u);
        EXPECT_FALSE(proxy->proxyData().dwgStrings.empty());
    });
    EXPECT_EQ(1, proxies);
}

// The extended data of an object reaches the database under its application's name: LWPOLYLINE 8F of
// example_2000 carries ACAD_MATERIAL_MAPPER (1070 2, 0, 0 and four 1011 points) in its DXF twin.
TEST(DwgDatabaseReader, ExtendedDataIsKeptByApplication) {
    std::vector<uint8_t> bytes;
    if (!test::loadFile(test::drawingsDir() + "/example_2000.dwg", bytes))
        GTEST_SKIP() << "shared drawings not found";
    Loaded l = load(bytes);
    ASSERT_EQ(eOk, l.result);
    OdDbObjectPtr obj = l.db->getOdDbObjectId(OdDbHandle(0x8F)).openObject();
    ASSERT_FALSE(obj.isNull());
    OdResBufPtr rb = obj->xData(OdString(L"ACAD_MATERIAL_MAPPER"));
    ASSERT_FALSE(rb.isNull());
    EXPECT_EQ(OdResBuf::kDxfRegAppName, rb->restype());
    EXPECT_EQ(OdString(L"ACAD_MATERIAL_MAPPER"), rb->getString());
    std::vector<int> codes;
    std::vector<OdGePoint3d> points;
    // The list begins with the application name, so reading starts at the next item. It stops at
    // the end or at another application's name, which would begin data that is not under test.
    for (rb = rb->next(); !rb.isNull() && rb->restype() != OdResBuf::kDxfRegAppName; rb = rb->next()) {
        codes.push_back(rb->restype());
        if (rb->restype() == OdResBuf::kDxfXdWorldXCoord)
            points.push_back(rb->getPoint3d());
    }
    EXPECT_EQ((std::vector<int>{1070, 1070, 1070, 1011, 1011, 1011, 1011}), codes);
    // Fatal, because the next two checks index the vector.
    ASSERT_EQ(4u, points.size());
    EXPECT_EQ(OdGePoint3d(1, 0, 0), points[1]);
    EXPECT_EQ(OdGePoint3d(0, 0, 1), points[3]);
}

// A drawing saved with the Chinese (GBK) code page: sample_2000 with its code page set to ANSI_936 and
// its layer "Tavolo 1" renamed to the GBK bytes of "中文图层" (the same length, so only the bytes and
// the checksums change).
TEST(DwgDatabaseReader, TextOfAGbkDrawingIsDecoded) {
    std::vector<uint8_t> bytes;
    if (!test::loadFile(test::drawingsDir() + "/sample_2000.dwg", bytes))
        GTEST_SKIP() << "shared drawings not found";
    DwgFile file;
    ASSERT_TRUE(file.read(bytes.data(), bytes.size()).ok());
    const DwgObjectLocation* layer = nullptr;
    size_t nameBit = 0;
    for (const auto& loc : file.objectMap()) {
        DwgObjectRecord r;
        ASSERT_TRUE(file.openRecord(loc, r).ok());
        if (r.type() != DwgType::kLayer)
            continue;
        // The position is noted before the name is read, since reading moves the reader. Going
        // back to it and taking just the length leaves the reader on the first bit of the text.
        const size_t at = r.data().position();
        if (r.data().readTV() != L"Tavolo 1")
            continue;
        layer = &loc;
        r.data().setPosition(at);
        ASSERT_EQ(8, r.data().readBS());  // this writer stores record names without a NUL
        // Used below as a bit offset from the start of the whole file, not from the start of the
        // record.
        nameBit = r.data().position();
    }
    ASSERT_NE(nullptr, layer);
    const uint8_t gbk[8] = {0xD6, 0xD0, 0xCE, 0xC4, 0xCD, 0xBC, 0xB2, 0xE3};
    // The text need not begin on a byte boundary, so its 64 bits are replaced one at a time,
    // highest bit first. For i = 9 the source is bit 6 of gbk[1], and the neighbouring bits of the
    // target byte are kept.
    for (size_t i = 0; i < 64; ++i) {
        size_t bit = nameBit + i;
        uint8_t mask = static_cast<uint8_t>(0x80 >> (bit % 8));
        if ((gbk[i / 8] >> (7 - i % 8)) & 1) {
            bytes[bit / 8] |= mask;
        } else {
            bytes[bit / 8] &= static_cast<uint8_t>(~mask);
        }
    }
    DwgBitReader prefix(bytes.data(), bytes.size());
    prefix.setPosition(layer->offset * 8);
    // The record opens with its size as an MS. The body starts where the reader then stands, so
    // its end is that byte plus the size.
    const uint32_t size = prefix.readMS();
    const size_t bodyEnd = prefix.position() / 8 + size;
    // The CRC covers the size field and the body and is stored right after them, low byte first.
    // It must be computed after the name is replaced, or the layer would be rejected as damaged.
    uint16_t crc = dwgCrc16(bytes.data() + layer->offset, bodyEnd - layer->offset);
    bytes[bodyEnd] = static_cast<uint8_t>(crc);
    bytes[bodyEnd + 1] = static_cast<uint8_t>(crc >> 8);
    bytes[0x13] = 39;  // ANSI_936
    bytes[0x14] = 0;
    // The byte at 0x15 is the number of locator records, and the header's CRC follows the last of
    // them: with six records it is at 0x19 + 54 = 0x4F. The code page bytes lie in the covered
    // range, so they are set first.
    const size_t headerCrcAt = 0x19 + 9 * size_t(bytes[0x15]);
    uint16_t headerCrc = dwgCrc16(bytes.data(), headerCrcAt);
    bytes[headerCrcAt] = static_cast<uint8_t>(headerCrc);
    bytes[headerCrcAt + 1] = static_cast<uint8_t>(headerCrc >> 8);

    Loaded l = load(bytes);
    ASSERT_EQ(eOk, l.result);
    // An empty list shows that the recomputed record checksum was accepted; a mismatch would have
    // put the layer among the skipped objects.
    EXPECT_TRUE(l.report.skipped.empty());
    EXPECT_EQ(OdString(L"ANSI_936"), l.db->getDWGCODEPAGE());
    auto layers = OdDbSymbolTable::cast(l.db->getLayerTableId().openObject().get());
    ASSERT_FALSE(layers.isNull());
    EXPECT_FALSE(layers->getAt(OdString(L"\u4E2D\u6587\u56FE\u5C42")).isNull());
    // The old name must be gone as well, which shows that the layer was renamed and not joined by
    // a second one.
    EXPECT_TRUE(layers->getAt(OdString(L"Tavolo 1")).isNull());
}

TEST(DwgDatabaseReader, ReadsThroughTheFormatRegistry) {
    std::vector<uint8_t> bytes;
    if (!test::loadFile(test::drawingsDir() + "/sample_2018.dwg", bytes))
        GTEST_SKIP() << "shared drawings not found";
    // Makes the DWG reader known to the general drawing reader. The call below names no DWG
    // function, so the buffer can reach the reader only through this registration.
    odRegisterDwgFormat();
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    OdBinaryData data(bytes.begin(), bytes.end());
    EXPECT_EQ(eOk, odDbReadDrawingBuffer(db.get(), data, OdString(L"sample_2018.dwg")));
    EXPECT_EQ(OdDb::vAC32, db->originalFileVersion());
    EXPECT_GT(db->numObjects(), 100u);
}

}  // namespace
}  // namespace kit::dwg

#endif  // NP_KIT_DWG_WITH_DB
