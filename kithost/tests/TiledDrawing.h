// Test drawings with tiled viewports, shared by the render device's and the drawing view's tests.
#pragma once

#include "kit/db/DbDatabase.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbViewportTableRecord.h"

// Splits the model layout of db into two tiles side by side (the current "*Active" record the left
// half, a second one the right half), both looking at (50, 50) with a view height of 200.
inline void SplitIntoTwoTiles(OdDbDatabase* db) {
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getViewportTableId().openObject(OdDb::kForWrite));
    OdDbViewportTableRecordPtr left =
        OdDbViewportTableRecord::cast(table->getAt(L"*Active").openObject(OdDb::kForWrite));
    OdDbViewportTableRecordPtr right = OdDbViewportTableRecord::createObject();
    right->setName(L"*Active");
    table->addLoadedRecord(db->addOdDbObject(right.get(), table->objectId()));
    const std::pair<OdDbViewportTableRecord*, double> tiles[] = {{left.get(), 0.0}, {right.get(), 0.5}};
    for (auto [rec, lo] : tiles) {
        rec->setFieldPoint(OdDbViewportTableRecord::kLowerLeft, OdGePoint3d(lo, 0, 0));
        rec->setFieldPoint(OdDbViewportTableRecord::kUpperRight, OdGePoint3d(lo + 0.5, 1, 0));
        rec->setCenterPoint(OdGePoint2d(50, 50));
        rec->setHeight(200);
        rec->setWidth(1);
    }
}
