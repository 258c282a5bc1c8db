/*
 * Fills the model space of a new database with as many lines, texts, polylines, block references
 * and hatches as the options ask for. Positions come from one seeded number sequence used by all
 * the loops in turn, so changing the count of one kind also moves everything generated after it.
 * The referenced block is built once, and only when there are references to place.
 */
#include "kit/testdata/LargeDrawing.h"

#include "kit/db/DbArc.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbText.h"

namespace {

// A small linear congruential generator: the same numbers on every machine and library.
struct Numbers {
    unsigned seed;
    double next() {
        // Unsigned overflow wraps by definition, and the generator relies on it.
        seed = seed * 1103515245u + 12345u;
        // Skips the low 8 bits, which repeat soonest in such a generator, and scales the next 16
        // to the range 0 to 1, both ends included.
        return double((seed >> 8) & 0xFFFF) / 65535.0;
    }
};

OdDbObjectId makeCellBlock(OdDbDatabase* db, int entities) {
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
    block->setName(L"CELL");
    OdDbObjectId id = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite))->add(block.get());
    for (int i = 0; i < 4; ++i) {
        OdDbLinePtr l = OdDbLine::createObject();
        l->setStartPoint(OdGePoint3d(i * 2.0, 0, 0));
        l->setEndPoint(OdGePoint3d(i * 2.0, 8, 0));
        block->appendOdDbEntity(l.get());
    }
    // Spans x 0 to 6 and y 1 to 7, so it lies within the four vertical lines at x = 0, 2, 4 and 6.
    OdDbCirclePtr c = OdDbCircle::createObject();
    c->setCenter(OdGePoint3d(3, 4, 0));
    c->setRadius(3);
    block->appendOdDbEntity(c.get());
    // Starts at 5 because four lines and a circle exist already; a smaller request still yields
    // those five.
    for (int i = 5; i < entities; ++i) {
        // Ten to a row above the first shapes, by integer division: i = 17 gives x = 10.5 and y =
        // 11.5.
        const double x = (i % 10) * 1.5, y = 10 + (i / 10) * 1.5;
        if (i % 2 == 0) {
            OdDbArcPtr a = OdDbArc::createObject();
            a->setCenter(OdGePoint3d(x, y, 0));
            a->setRadius(0.6);
            a->setStartAngle(0.3 * (i % 7));
            // Every arc sweeps 3.5 radians, a little over half a turn, from a start that varies
            // with i.
            a->setEndAngle(0.3 * (i % 7) + 3.5);
            block->appendOdDbEntity(a.get());
        } else {
            OdDbLinePtr l = OdDbLine::createObject();
            l->setStartPoint(OdGePoint3d(x, y, 0));
            l->setEndPoint(OdGePoint3d(x + 1.2, y + 1.0, 0));
            block->appendOdDbEntity(l.get());
        }
    }
    return id;
}

}  // namespace

OdDbDatabasePtr odGenerateLargeDrawing(const OdLargeDrawingOptions& o) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
    Numbers rnd{o.seed};
    for (int i = 0; i < o.lines; ++i) {
        double x = rnd.next() * o.width, y = rnd.next() * o.height;
        OdDbLinePtr l = OdDbLine::createObject();
        l->setStartPoint(OdGePoint3d(x, y, 0));
        // Each end lies at most 20 units from its start in x and in y, so a line near the border
        // may reach outside the rectangle.
        l->setEndPoint(OdGePoint3d(x + rnd.next() * 40 - 20, y + rnd.next() * 40 - 20, 0));
        // Cycles through the colour indexes 1 to 7, never reaching 0.
        l->setColorIndex(std::int16_t(1 + i % 7));
        ms->appendOdDbEntity(l.get());
    }
    for (int i = 0; i < o.texts; ++i) {
        OdDbTextPtr t = OdDbText::createObject();
        t->setPosition(OdGePoint3d(rnd.next() * o.width, rnd.next() * o.height, 0));
        t->setHeight(2.5);
        t->setTextString(L"Text 123");
        ms->appendOdDbEntity(t.get());
    }
    for (int i = 0; i < o.polylines; ++i) {
        double x = rnd.next() * o.width, y = rnd.next() * o.height;
        OdDbPolylinePtr p = OdDbPolyline::createObject();
        for (int v = 0; v < o.polylineVertices; ++v) {
            // The vertex is added before the step, so the walk begins exactly at the random start
            // point.
            p->addVertexAt(unsigned(v), OdGePoint2d(x, y));
            x += rnd.next() * 20 - 10;
            y += rnd.next() * 20 - 10;
        }
        p->setColorIndex(std::int16_t(1 + i % 7));
        ms->appendOdDbEntity(p.get());
    }
    if (o.blockReferences > 0) {
        OdDbObjectId cell = makeCellBlock(db.get(), o.blockEntities);
        for (int i = 0; i < o.blockReferences; ++i) {
            OdDbBlockReferencePtr r = OdDbBlockReference::createObject();
            r->setBlockTableRecord(cell);
            r->setPosition(OdGePoint3d(rnd.next() * o.width, rnd.next() * o.height, 0));
            r->setColorIndex(std::int16_t(1 + i % 7));
            ms->appendOdDbEntity(r.get());
        }
    }
    for (int i = 0; i < o.hatches; ++i) {
        // The side s runs from 5 to 25 units.
        double x = rnd.next() * o.width, y = rnd.next() * o.height, s = 5 + rnd.next() * 20;
        OdDbHatchPtr h = OdDbHatch::createObject();
        h->setDatabaseDefaults(db.get());
        h->setPattern(OdDbHatch::kPreDefined, o.hatchPattern);
        h->setColorIndex(std::int16_t(1 + i % 7));
        // Four corners suffice: the loop's closing side from the last to the first is implied.
        h->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline,
                      {OdGePoint2d(x, y), OdGePoint2d(x + s, y), OdGePoint2d(x + s, y + s), OdGePoint2d(x, y + s)}, {});
        ms->appendOdDbEntity(h.get());
    }
    return db;
}
