// Row look-up of the field tables by DXF group code: the answer for every code and subclass marker is
// the row a scan of the table in order gives, for hand-made tables with the awkward cases and for every
// modelled class; the index is built safely when many threads ask at once.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kit/db/DbClasses.h"
#include "kit/db/DbField.h"
#include "kit/db/DbObject.h"

namespace {

using namespace OdDbField;

// Gives a custom row a reader that is not null. The scan asks whether a reader is set and does not
// call it.
OdResult noDxfIn(OdDbObject*, OdDbDxfFiler*) {
    return eOk;
}

// Codes the custom row takes besides its own 92. The 70 clashes with the row "flags", which comes
// earlier under the same subclass and therefore wins.
constexpr short kListCodes[] = {90, 91, 70};
constexpr OdDbFieldIo kListIo{nullptr, nullptr, &noDxfIn, nullptr, kListCodes};
// Has no DXF reader, so a row that uses it takes no code at all, not even its own.
constexpr OdDbFieldIo kWriteOnlyIo{};

// A row that names no subclass belongs to the last one named above it, so all four rows are under
// "AcDbA".
constexpr OdDbFieldDef kParentRows[] = {
    {.name = "flags", .type = kInt16, .dxf = 70, .subclass = "AcDbA"},
    {.name = "where", .type = kPoint3d, .dxf = 10},
    {.name = "corner", .type = kPoint2d, .dxf = 11},
    {.name = "list", .type = kCustom, .dxf = 92, .io = &kListIo},
};
// These rows are numbered from 4, after the parent's. The code 70 appears under two more
// subclasses, so the marker decides between them. The marker with UTF-8 bytes must match the wide
// string used in the look-up cases.
constexpr OdDbFieldDef kChildRows[] = {
    {.name = "childFlags", .type = kInt16, .dxf = 70, .subclass = "AcDbB"},
    {.name = "text", .type = kString, .dxf = 1, .defText = L"STANDARD"},
    {.name = "noReader", .type = kCustom, .dxf = 2, .io = &kWriteOnlyIo},
    {.name = "dwgOnly", .type = kDouble, .def = {2.5, 0, 0}},
    {.name = "unicodeFlags", .type = kInt16, .dxf = 70, .subclass = "AcDb\xe5\x9b\xbe"},
    {.name = "normal", .type = kVector3d, .dxf = 210, .def = {0, 0, 1}},
};

// Static like every table of the kit: a table's index lives as long as the table.
const OdDbFieldTable& parentTable() {
    static const OdDbFieldTable table(nullptr, kParentRows);
    return table;
}
const OdDbFieldTable& childTable() {
    // Calling parentTable() here makes sure the parent exists before the child, which continues
    // its row numbers.
    static const OdDbFieldTable table(&parentTable(), kChildRows);
    return table;
}

// The look-up as a plain scan in row order: the first row under the current marker that takes the
// code, else the first row that takes it.
bool scanTakes(const OdDbFieldDef& row, int code) {
    if (row.type == kCustom) {
        // Without a reader the row is passed over even when its own code matches: code 2 finds
        // nothing in the child table.
        if (!row.io || !row.io->dxfIn)
            return false;
        if (row.dxf == code)
            return true;
        for (short c : row.io->dxfCodes) {
            if (c == code)
                return true;
        }
        return false;
    }
    // A negative code marks a row that has no place in DXF, such as "dwgOnly".
    if (row.dxf < 0)
        return false;
    // Coordinates arrive as separate groups 10 apart: x under the row's code, y under code + 10, z
    // under code + 20. The row "corner" is two-dimensional, so it takes 11 and 21 but not 31.
    bool point = row.type == kPoint2d || row.type == kPoint3d || row.type == kVector3d;
    bool withZ = row.type == kPoint3d || row.type == kVector3d;
    return code == row.dxf || (point && code == row.dxf + 10) || (withZ && code == row.dxf + 20);
}

// Serves as the reference answer for findDxf: slow, but simple enough to check by reading.
int scanFind(const OdDbFieldTable& table, int code, const OdString& subclass) {
    int first = -1;
    OdString rowSubclass;
    for (unsigned i = 0; i < table.size(); ++i) {
        // The subclass carries on to the rows that follow until another one is named, also across
        // the border between parent and child rows.
        if (table[i].subclass)
            rowSubclass = OdString(table[i].subclass);
        if (!scanTakes(table[i], code))
            continue;
        // With an empty marker the first row that takes the code is the answer.
        if (subclass.isEmpty() || rowSubclass == subclass)
            return int(i);
        // Remembered as the fallback while the scan goes on, since a later row may be under the
        // wanted marker. Code 70 under "AcDbB" passes row 0 and ends at row 4; under "AcDbC" no
        // row matches and 0 is returned.
        if (first < 0)
            first = int(i);
    }
    return first;
}

struct TLookupCase {
    int code;
    const wchar_t* subclass;
    int row;
};

TEST(DbFieldIndex, FindsTheRowOfEachCodeUnderTheCurrentSubclass) {
    // Each entry is a code, the current marker and the expected row, with -1 for none. Code 1
    // under "AcDbA" shows the fallback, since its one row, 5, is in another subclass. The codes
    // from 4095 up lie far beyond those of the rows and must simply find nothing.
    const TLookupCase cases[] = {
        {70, L"", 0},  {70, L"AcDbA", 0}, {70, L"AcDbB", 4}, {70, L"AcDbC", 0}, {70, L"AcDb\u56fe", 8},
        {10, L"", 1},  {20, L"AcDbB", 1}, {30, L"", 1},      {11, L"", 2},      {21, L"AcDbA", 2},
        {31, L"", -1}, {92, L"", 3},      {90, L"AcDbB", 3}, {91, L"", 3},      {1, L"AcDbA", 5},
        {1, L"", 5},   {2, L"AcDbB", -1}, {40, L"", -1},     {210, L"", 9},     {230, L"AcDbB", 9},
        {0, L"", -1},  {4095, L"", -1},   {4096, L"", -1},   {100000, L"", -1},
    };
    const OdDbFieldTable& table = childTable();
    for (const auto& c : cases) {
        EXPECT_EQ(table.findDxf(c.code, OdString(c.subclass)), c.row)
            << "code " << c.code << " under " << OdString(c.subclass).toUtf8();
    }
    // The parent table alone knows only its own rows.
    EXPECT_EQ(parentTable().findDxf(70, OdString(L"AcDbB")), 0);
    // The row for code 1 belongs to the child, and a parent does not look into tables built on it.
    EXPECT_EQ(parentTable().findDxf(1, OdString()), -1);
}

TEST(DbFieldIndex, RowsCountOnFromTheParentTable) {
    const OdDbFieldTable& table = childTable();
    ASSERT_EQ(parentTable().size(), 4u);
    // The base is the number of rows that come before the table's own, so a child row's number is
    // the base plus its place: "text" is 4 + 1 = 5.
    ASSERT_EQ(table.base(), 4u);
    ASSERT_EQ(table.size(), 10u);
    EXPECT_STREQ(table[3].name, "list");
    EXPECT_STREQ(table[4].name, "childFlags");
    EXPECT_STREQ(table[9].name, "normal");
    EXPECT_EQ(table.find("text"), 5);
    EXPECT_EQ(table.find("missing"), -1);
}

TEST(DbFieldIndex, DefaultValuesAreEachRowsDefault) {
    const OdDbFieldTable& table = childTable();
    const auto& defaults = table.defaultValues();
    // One default is kept for each row, the parent's included, so a row number indexes this list
    // directly.
    ASSERT_EQ(defaults.size(), table.size());
    for (unsigned i = 0; i < table.size(); ++i)
        EXPECT_EQ(defaults[i], table[i].defaultValue()) << table[i].name;
    // Text defaults come from defText and numeric ones from def. The vector row's default compares
    // equal to a point value.
    EXPECT_EQ(defaults[5], OdDbFieldValue(OdString(L"STANDARD")));
    EXPECT_EQ(defaults[7], OdDbFieldValue(2.5));
    EXPECT_EQ(defaults[9], OdDbFieldValue(OdGePoint3d(0, 0, 1)));
}

// Every modelled class's table answers as the scan does, for every code a file may hold, with no
// marker, each marker of the table, and one it does not name.
TEST(DbFieldIndex, EveryClassTableAnswersAsAScanInRowOrder) {
    odDbInitializeClasses();
    // The names are written out instead of taken from the class registry, so a class that is no
    // longer registered fails here by name.
    const char* const names[] = {"AcDb2LineAngularDimension",
                                 "AcDb2dPolyline",
                                 "AcDb2dVertex",
                                 "AcDb3PointAngularDimension",
                                 "AcDb3dPolyline",
                                 "AcDb3dPolylineVertex",
                                 "AcDbAlignedDimension",
                                 "AcDbArc",
                                 "AcDbArcDimension",
                                 "AcDbAttribute",
                                 "AcDbAttributeDefinition",
                                 "AcDbBlockReference",
                                 "AcDbBlockTableRecord",
                                 "AcDbCircle",
                                 "AcDbDiametricDimension",
                                 "AcDbDictionary",
                                 "AcDbDictionaryVar",
                                 "AcDbDimStyleTableRecord",
                                 "AcDbEllipse",
                                 "AcDbFace",
                                 "AcDbFcf",
                                 "AcDbGroup",
                                 "AcDbHatch",
                                 "AcDbLayerTableRecord",
                                 "AcDbLayout",
                                 "AcDbLeader",
                                 "AcDbLine",
                                 "AcDbLinetypeTableRecord",
                                 "AcDbMInsertBlock",
                                 "AcDbMText",
                                 "AcDbMline",
                                 "AcDbMlineStyle",
                                 "AcDbOle2Frame",
                                 "AcDbOrdinateDimension",
                                 "AcDbPlotSettings",
                                 "AcDbPoint",
                                 "AcDbPolyline",
                                 "AcDbRadialDimension",
                                 "AcDbRasterImage",
                                 "AcDbRasterImageDef",
                                 "AcDbRasterImageDefReactor",
                                 "AcDbRasterVariables",
                                 "AcDbRay",
                                 "AcDbRegAppTableRecord",
                                 "AcDbRotatedDimension",
                                 "AcDbScale",
                                 "AcDbSolid",
                                 "AcDbSpline",
                                 "AcDbText",
                                 "AcDbTextStyleTableRecord",
                                 "AcDbTrace",
                                 "AcDbUCSTableRecord",
                                 "AcDbViewTableRecord",
                                 "AcDbViewport",
                                 "AcDbViewportTableRecord",
                                 "AcDbWipeout",
                                 "AcDbWipeoutVariables",
                                 "AcDbXline",
                                 "AcDbXrecord"};
    int tables = 0;
    for (const char* name : names) {
        OdRxClass* cls = odrxGetClass(OdString(name));
        ASSERT_NE(cls, nullptr) << name;
        OdDbObjectPtr obj = OdDbObject::cast(cls->create().get());
        ASSERT_FALSE(obj.isNull()) << name;
        const OdDbFieldTable* table = obj->fieldTable();
        // An object may have no field table; it is skipped and left out of the count.
        if (!table)
            continue;
        ++tables;
        std::vector<OdString> subclasses{OdString(), OdString(L"AcDbNotAMarker")};
        for (unsigned i = 0; i < table->size(); ++i) {
            // Markers are collected from the whole table, inherited rows included, so each one the
            // scan can meet is tried.
            if ((*table)[i].subclass)
                subclasses.emplace_back((*table)[i].subclass);
        }
        for (const OdString& subclass : subclasses) {
            for (int code = 0; code <= 1100; ++code) {
                // Stops at the first mismatch, since one wrong row could otherwise report a
                // failure for many of the 1101 codes under every marker.
                ASSERT_EQ(table->findDxf(code, subclass), scanFind(*table, code, subclass))
                    << name << " code " << code << " under " << subclass.toUtf8();
            }
        }
    }
    // Keeps the test from passing with little or nothing compared, should most classes come
    // without a table.
    EXPECT_GE(tables, 40);
}

// The first look-ups of a table come from many threads at once (objects read side by side): each gets
// the right row, and the index they race to build is one.
TEST(DbFieldIndex, FirstLookUpsFromManyThreadsAgree) {
    constexpr OdDbFieldDef kRows[] = {
        {.name = "a", .type = kInt16, .dxf = 70, .subclass = "AcDbOne"},
        {.name = "b", .type = kPoint3d, .dxf = 10},
        {.name = "c", .type = kInt16, .dxf = 70, .subclass = "AcDbTwo"},
        {.name = "d", .type = kString, .dxf = 3, .defText = L"Some default text"},
    };
    // The table is local to this test, so no other test has looked anything up in it before the
    // threads start.
    static const OdDbFieldTable table(nullptr, kRows);
    constexpr int kThreads = 8;
    // Counts down as the threads arrive; each one spins until the count is 0 and all eight are
    // running.
    std::atomic<int> waiting{kThreads};
    // The threads just count wrong answers, and the check is made on the main thread after they
    // have ended.
    std::atomic<int> wrong{0};
    std::array<const std::vector<OdDbFieldValue>*, kThreads> defaults{};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Start together, so that the first look-ups overlap.
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
            }
            const OdString two(L"AcDbTwo");
            for (int k = 0; k < 200; ++k) {
                // Code 70 must skip row 0 for row 2 because of the marker, 20 is the y of the
                // point in row 1, 3 is the text row, and 71 belongs to no row.
                if (table.findDxf(70, two) != 2 || table.findDxf(20, OdString()) != 1 ||
                    table.findDxf(3, two) != 3 || table.findDxf(71, two) != -1)
                    wrong.fetch_add(1);
            }
            // Each thread writes its own slot, so the array needs no lock; it is read after the
            // joins.
            defaults[std::size_t(t)] = &table.defaultValues();
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
    // Equal addresses show that the threads share one list of defaults and that none got a copy of
    // its own.
    for (const auto* d : defaults)
        EXPECT_EQ(d, defaults[0]);
    ASSERT_EQ(defaults[0]->size(), 4u);
    EXPECT_EQ((*defaults[0])[3], OdDbFieldValue(OdString(L"Some default text")));
}

}  // namespace
