// The field tables of every registered database class against the classes' field enums, at run time
// as the build checks them at compile time: a value set by row reads back the same by row, by the
// enumerator the row stands for, and by the row's name, and no two rows share a value.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/db/DbClasses.h"
#include "kit/db/DbField.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbObject.h"

namespace {

using namespace OdDbField;

// A value of the row's type that no other row of the object gets; monostate for rows that hold no
// plain value (custom rows, references to other objects).
OdDbFieldValue distinctValue(const OdDbFieldDef& def, unsigned row) {
    const double d = row + 1;
    switch (def.type) {
        case kBool:
            return OdDbFieldValue(row % 2 == 0);
        case kInt8:
        case kInt16:
        case kInt32:
        case kInt64:
            return OdDbFieldValue(std::int64_t(row + 1));
        case kDouble:
        case kAngle:
            return OdDbFieldValue(d + 0.25);
        case kString:
            return OdDbFieldValue(OdString(L"row " + std::to_wstring(row)));
        case kPoint2d:
            return OdDbFieldValue(OdGePoint3d(d, d + 0.5, 0));
        case kPoint3d:
        case kVector3d:
            return OdDbFieldValue(OdGePoint3d(d, d + 0.5, d + 0.75));
        case kObjectId:
        case kSymbolRef:
        case kCustom:
            return OdDbFieldValue();
    }
    return OdDbFieldValue();
}

TEST(DbFieldTables, EveryClassReadsEachFieldTheSameByRowByEnumAndByName) {
    odDbInitializeClasses();
    bool sawLine = false;
    for (OdRxClass* cls : odDbClasses()) {
        if (!cls->constructor())
            continue;  // abstract: its rows are checked through the classes made from it
        OdDbObjectPtr obj = OdDbObject::cast(cls->create().get());
        if (obj.isNull() || !obj->fieldTable())
            continue;
        sawLine = sawLine || cls == OdDbLine::desc();
        const std::string where = cls->name().toUtf8();
        std::vector<OdDbFieldValue> written(obj->numFields());
        for (unsigned row = 0; row < obj->numFields(); ++row) {
            const OdDbFieldDef& def = obj->fieldDef(row);
            ASSERT_EQ(def.id, int(row)) << where << " row " << def.name;
            EXPECT_EQ(obj->findField(def.name), int(row)) << where << " row " << def.name;
            written[row] = distinctValue(def, row);
            if (std::holds_alternative<std::monostate>(written[row]))
                written[row] = obj->getField(row);
            else
                EXPECT_EQ(obj->setField(row, written[row]), eOk) << where << " row " << def.name;
        }
        for (unsigned row = 0; row < obj->numFields(); ++row) {
            const OdDbFieldDef& def = obj->fieldDef(row);
            EXPECT_EQ(obj->getField(row), written[row]) << where << " row " << def.name;
            EXPECT_EQ(obj->getField(unsigned(def.id)), written[row]) << where << " row " << def.name;
            EXPECT_EQ(obj->getField(unsigned(obj->findField(def.name))), written[row])
                << where << " row " << def.name;
        }
    }
    EXPECT_TRUE(sawLine) << "the registered classes were not walked";
}

// The typed accessors of a class name its rows by its enum; they read what the rows hold.
TEST(DbFieldTables, TypedAccessorsReadTheRowsTheirEnumeratorsName) {
    OdDbLinePtr line = OdDbLine::createObject();
    const int start = line->findField("startPoint"), end = line->findField("endPoint");
    const int thickness = line->findField("thickness"), normal = line->findField("normal");
    ASSERT_EQ(line->setField(unsigned(start), OdGePoint3d(1, 2, 3)), eOk);
    ASSERT_EQ(line->setField(unsigned(end), OdGePoint3d(4, 5, 6)), eOk);
    ASSERT_EQ(line->setField(unsigned(thickness), 7.5), eOk);
    ASSERT_EQ(line->setField(unsigned(normal), OdGePoint3d(0, 1, 0)), eOk);
    EXPECT_EQ(line->startPoint(), OdGePoint3d(1, 2, 3));
    EXPECT_EQ(line->endPoint(), OdGePoint3d(4, 5, 6));
    EXPECT_EQ(line->thickness(), 7.5);
    EXPECT_EQ(line->normal(), OdGeVector3d(0, 1, 0));
}

}  // namespace
