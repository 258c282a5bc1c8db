/*
 * Takes compound entities apart and measures them: polylines split into arcs and lines, block
 * references and dimensions are followed into the blocks they show, and arcs are built from
 * bulges. Tests that need blocks create a fresh database, add records with makeBlock, fill them
 * and insert references, so a result has passed through each transform on the way down. The pieces
 * are either loose objects from explode or database entities from explodeToBlock, and the latter
 * can be undone. One more test walks the field tables of the registered classes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/db/DbAlignedDimension.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbAttribute.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbEllipse.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbText.h"
#include "kit/ge/Ge.h"
#include "kit/ge/GeScale3d.h"

namespace {

// Absolute tolerance for values that pass through trigonometry or square roots and so are not
// exact.
constexpr double kTol = 1e-9;

TEST(DbPolyline, ExplodesBulgesIntoArcsAndStraightSegmentsIntoLines) {
    // A 2 x 2 square whose bottom edge bulges outward as a half circle (bulge 1) and whose right edge
    // bows inward by a quarter circle (bulge -tan(pi/8)).
    OdDbPolylinePtr pl = OdDbPolyline::createObject();
    // A bulge is the tangent of a quarter of the arc's angle, positive for counter-clockwise, and
    // belongs to the segment that starts at its vertex. Here 4 * atan(1) = pi, a half circle from
    // (0, 0) to (2, 0).
    pl->addVertexAt(0, OdGePoint2d(0, 0), 1.0);
    pl->addVertexAt(1, OdGePoint2d(2, 0), -std::tan(OdaPI / 8));
    pl->addVertexAt(2, OdGePoint2d(2, 2));
    pl->addVertexAt(3, OdGePoint2d(0, 2));
    // Closing adds the fourth segment, from (0, 2) back to (0, 0).
    pl->setClosed(true);
    pl->setElevation(3.0);

    OdRxObjectPtrArray pieces;
    ASSERT_EQ(pl->explode(pieces), eOk);
    ASSERT_EQ(pieces.size(), 4u);
    // Pieces follow segment order, so this is the bottom edge, whose chord of 2 is the arc's
    // diameter.
    OdDbArcPtr half = OdDbArc::cast(pieces[0]);
    ASSERT_TRUE(half);
    EXPECT_NEAR(half->radius(), 1.0, kTol);
    EXPECT_TRUE(half->center().isEqualTo(OdGePoint3d(1, 0, 3)));
    OdGePoint3d mid;
    // Centre and radius would be the same for the upper half circle; the point halfway along the
    // sweep shows that the arc passes below the chord.
    half->getPointAtParam(half->startAngle() + half->sweep() / 2, mid);
    EXPECT_TRUE(mid.isEqualTo(OdGePoint3d(1, -1, 3))) << mid.x << "," << mid.y;

    OdDbArcPtr quarter = OdDbArc::cast(pieces[1]);
    ASSERT_TRUE(quarter);
    EXPECT_NEAR(quarter->sweep(), OdaPI / 2, kTol);
    // A chord of 2 under a right angle gives the radius 1 / sin(pi/4) = sqrt(2).
    EXPECT_NEAR(quarter->radius(), std::sqrt(2.0), kTol);
    OdGePoint3d s, e;
    quarter->getStartPoint(s);
    quarter->getEndPoint(e);
    // A clockwise segment becomes a counter-clockwise arc with its ends swapped.
    EXPECT_TRUE(s.isEqualTo(OdGePoint3d(2, 2, 3)));
    EXPECT_TRUE(e.isEqualTo(OdGePoint3d(2, 0, 3)));
    for (int i : {2, 3}) {
        OdDbLinePtr line = OdDbLine::cast(pieces[std::size_t(i)]);
        ASSERT_TRUE(line) << i;
        EXPECT_DOUBLE_EQ(line->startPoint().z, 3.0);
    }

    // Length: pi (half circle) + sqrt(2)*pi/2 (quarter) + 2 + 2.
    double len = 0;
    ASSERT_EQ(pl->getLength(len), eOk);
    EXPECT_NEAR(len, OdaPI + std::sqrt(2.0) * OdaPI / 2 + 4, 1e-9);
    // Area: the square plus the half disc minus the quarter circle's segment.
    double area = 0;
    pl->getArea(area);
    // Circular segment area is r * r * (angle - sin(angle)) / 2, with r * r = 2 and a right angle.
    // The pi/2 terms cancel in the total, which comes to 5.
    double segment = 0.5 * 2.0 * (OdaPI / 2 - 1.0);
    EXPECT_NEAR(area, 4 + OdaPI / 2 - segment, 1e-9);
    OdGeExtents3d ext;
    pl->getGeomExtents(ext);
    // The y of -1 comes from the lowest point of the half circle, not from a vertex. The right
    // edge bows inward and leaves the largest x at 2.
    EXPECT_TRUE(ext.minPoint().isEqualTo(OdGePoint3d(0, -1, 3)));
    EXPECT_TRUE(ext.maxPoint().isEqualTo(OdGePoint3d(2, 2, 3)));
}

TEST(DbPolyline, ParametersDistancesAndDegenerateSegments) {
    OdDbPolylinePtr pl = OdDbPolyline::createObject();
    pl->addVertexAt(0, OdGePoint2d(0, 0));
    pl->addVertexAt(1, OdGePoint2d(0, 0));  // zero-length segment
    pl->addVertexAt(2, OdGePoint2d(3, 4));
    EXPECT_EQ(pl->segType(0), OdDbPolyline::kCoincident);
    EXPECT_EQ(pl->segType(1), OdDbPolyline::kLine);
    OdRxObjectPtrArray pieces;
    pl->explode(pieces);
    // The zero-length segment yields no piece, so two segments give a single line.
    EXPECT_EQ(pieces.size(), 1u);
    double param = 0;
    // The distance becomes a parameter and the parameter a point, so both conversions must count
    // segments alike. The empty segment adds no length: 2.5 is half of the 5 units from (0, 0) to
    // (3, 4).
    ASSERT_EQ(pl->getParamAtDist(2.5, param), eOk);
    OdGePoint3d p;
    pl->getPointAtParam(param, p);
    EXPECT_TRUE(p.isEqualTo(OdGePoint3d(1.5, 2, 0)));
    EXPECT_EQ(pl->getParamAtDist(6, param), eInvalidInput);
    // A bad vertex index throws, whereas a distance past the end is reported by the returned code.
    EXPECT_THROW(pl->getBulgeAt(7), OdError);
}

// Adds an empty block record with the given name and origin to the block table and returns its id.
// The pointers are dropped on return, so callers open the record again by that id to fill it.
OdDbObjectId makeBlock(OdDbDatabase* db, const OdString& name, const OdGePoint3d& origin) {
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite));
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
    block->setName(name);
    block->setOrigin(origin);
    return blocks->add(block);
}

TEST(DbBlockReference, ExtentsUnderRotationAndNonUniformScale) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbObjectId blockId = makeBlock(db, L"B", OdGePoint3d(1, 1, 0));
    {
        // The braces drop the pointers to the record and its entities before the reference reads
        // the block.
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject(OdDb::kForWrite));
        OdDbLinePtr line = OdDbLine::createObject();
        line->setStartPoint(OdGePoint3d(1, 1, 0));
        line->setEndPoint(OdGePoint3d(3, 1, 0));
        block->appendOdDbEntity(line);
        OdDbCirclePtr circle = OdDbCircle::createObject();
        circle->setCenter(OdGePoint3d(1, 1, 0));
        circle->setRadius(1);
        block->appendOdDbEntity(circle);
    }
    OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
    ref->setBlockTableRecord(blockId);
    ref->setPosition(OdGePoint3d(10, 0, 0));
    ref->setScaleFactors(OdGeScale3d(2, 1, 1));
    ref->setRotation(OdaPI / 2);
    OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite))->appendOdDbEntity(ref);

    // Block origin (1,1) goes to (10,0). Scaled by 2 in x then rotated 90 degrees: the line runs from
    // (10,0) to (10,4); the circle becomes an ellipse with semi-axes 2 (now along y) and 1 (along x).
    OdGeExtents3d ext;
    ASSERT_EQ(ref->getGeomExtents(ext), eOk);
    // The circle sits on the block origin and so lands on (10, 0), giving x from 9 to 11 and y
    // down to -2. The top at y 4 comes from the line.
    EXPECT_NEAR(ext.minPoint().x, 9.0, kTol);
    EXPECT_NEAR(ext.maxPoint().x, 11.0, kTol);
    EXPECT_NEAR(ext.minPoint().y, -2.0, kTol);
    EXPECT_NEAR(ext.maxPoint().y, 4.0, kTol);

    // Exploding gives the transformed line and an ellipse in place of the circle.
    OdRxObjectPtrArray pieces;
    ASSERT_EQ(ref->explode(pieces), eOk);
    ASSERT_EQ(pieces.size(), 2u);
    OdDbLinePtr line = OdDbLine::cast(pieces[0]);
    ASSERT_TRUE(line);
    // The line's end lies 2 to the right of the block origin; the scale makes that 4 and the
    // rotation turns it upward from (10, 0).
    EXPECT_TRUE(line->endPoint().isEqualTo(OdGePoint3d(10, 4, 0)));
    OdDbEllipsePtr ellipse = OdDbEllipse::cast(pieces[1]);
    ASSERT_TRUE(ellipse);
    EXPECT_NEAR(ellipse->majorAxis().length(), 2.0, kTol);
    // The ratio is minor over major axis, here 1 / 2.
    EXPECT_NEAR(ellipse->radiusRatio(), 0.5, kTol);

    // The matrix round-trips through setBlockTransform.
    OdGeMatrix3d m = ref->blockTransform();
    OdDbBlockReferencePtr other = OdDbBlockReference::createObject();
    other->setBlockTableRecord(blockId);
    // The matrix has to be split back into position, scales and rotation, which is why the x scale
    // is also read on its own below.
    ASSERT_EQ(other->setBlockTransform(m), eOk);
    EXPECT_TRUE(other->blockTransform().isEqualTo(m));
    EXPECT_NEAR(other->scaleFactors().sx, 2.0, kTol);
}

TEST(DbBlockReference, NestedBlocksAndSelfReferenceAreSafe) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbObjectId inner = makeBlock(db, L"Inner", OdGePoint3d());
    OdDbObjectId outer = makeBlock(db, L"Outer", OdGePoint3d());
    {
        OdDbBlockTableRecordPtr b = OdDbBlockTableRecord::cast(inner.openObject(OdDb::kForWrite));
        OdDbLinePtr l = OdDbLine::createObject();
        // The start point is left at its default, the origin, so the line covers x from 0 to 1.
        l->setEndPoint(OdGePoint3d(1, 0, 0));
        b->appendOdDbEntity(l);
        // A block that inserts itself must not hang the extents walk.
        OdDbBlockReferencePtr self = OdDbBlockReference::createObject();
        self->setBlockTableRecord(inner);
        b->appendOdDbEntity(self);
    }
    {
        OdDbBlockTableRecordPtr b = OdDbBlockTableRecord::cast(outer.openObject(OdDb::kForWrite));
        OdDbBlockReferencePtr r = OdDbBlockReference::createObject();
        r->setBlockTableRecord(inner);
        r->setPosition(OdGePoint3d(5, 0, 0));
        b->appendOdDbEntity(r);
    }
    OdDbBlockReferencePtr top = OdDbBlockReference::createObject();
    top->setBlockTableRecord(outer);
    top->setScaleFactors(OdGeScale3d(3, 3, 3));
    OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite))->appendOdDbEntity(top);
    OdGeExtents3d ext;
    ASSERT_EQ(top->getGeomExtents(ext), eOk);
    // The line passes through both references: 0 to 1 is shifted by 5 to 5 to 6, then scaled by 3
    // to 15 to 18.
    EXPECT_NEAR(ext.minPoint().x, 15.0, kTol);
    EXPECT_NEAR(ext.maxPoint().x, 18.0, kTol);
}

// A damaged drawing's dimension whose block holds the dimension itself: its extents are those of the
// block's other entities, and the walk ends (it ran until the stack overflowed).
TEST(DbDimension, BlockHoldingTheDimensionItselfIsMeasuredOnce) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbObjectId blockId = makeBlock(db, L"*D1", OdGePoint3d());
    OdDbAlignedDimensionPtr dim = OdDbAlignedDimension::createObject();
    // The dimension points at the block and is appended to that same block below, which closes the
    // loop.
    dim->setDimBlockId(blockId);
    {
        OdDbBlockTableRecordPtr b = OdDbBlockTableRecord::cast(blockId.openObject(OdDb::kForWrite));
        OdDbLinePtr l = OdDbLine::createObject();
        l->setEndPoint(OdGePoint3d(2, 0, 0));
        b->appendOdDbEntity(l);
        b->appendOdDbEntity(dim);
    }
    OdGeExtents3d ext;
    // The walk reaches the dimension a second time through its own block. That visit has to be cut
    // short without failing the whole call, so the line's extents still come back with eOk.
    ASSERT_EQ(dim->getGeomExtents(ext), eOk);
    EXPECT_NEAR(ext.minPoint().x, 0.0, kTol);
    EXPECT_NEAR(ext.maxPoint().x, 2.0, kTol);
}

// A reference with an attribute, inside a block: copies made for extents, explodes or a viewport's
// content take the attribute along without moving the one the reference owns.
TEST(DbBlockReference, TransformedCopiesTakeTheirOwnAttributes) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbObjectId tag = makeBlock(db, L"Tag", OdGePoint3d());
    {
        OdDbBlockTableRecordPtr b = OdDbBlockTableRecord::cast(tag.openObject(OdDb::kForWrite));
        OdDbLinePtr l = OdDbLine::createObject();
        l->setEndPoint(OdGePoint3d(4, 0, 0));
        b->appendOdDbEntity(l);
    }
    OdDbObjectId holder = makeBlock(db, L"Holder", OdGePoint3d());
    OdDbBlockReferencePtr inner = OdDbBlockReference::createObject();
    inner->setBlockTableRecord(tag);
    inner->setPosition(OdGePoint3d(10, 0, 0));
    // The reference joins the database before it takes an attribute, so that the attribute can be
    // given an id there.
    OdDbBlockTableRecord::cast(holder.openObject(OdDb::kForWrite))->appendOdDbEntity(inner);
    OdDbAttributePtr name = OdDbAttribute::createObject();
    // An attribute is placed in the space that holds the reference, not in the inserted block:
    // (11, 1) is a point of Holder, next to the insertion point (10, 0).
    name->setPosition(OdGePoint3d(11, 1, 0));
    name->setHeight(1);
    name->setTag(L"N");
    name->setTextString(L"plan");
    const OdDbObjectId nameId = inner->appendAttribute(name);
    // Later checks open the attribute again by id and so look at what the database holds.
    name.release();

    OdDbBlockReferencePtr top = OdDbBlockReference::createObject();
    top->setBlockTableRecord(holder);
    top->setScaleFactors(OdGeScale3d(2, 2, 2));
    OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
    ms->appendOdDbEntity(top);
    OdGeExtents3d ext;
    // Measured twice, because a first walk that scaled the owned attribute in place would make the
    // second answer larger. The text reaches y 1 + 1 = 2 in Holder, and 4 after the scale of 2.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(top->getGeomExtents(ext), eOk);
        EXPECT_NEAR(ext.maxPoint().y, 4.0, kTol) << "the attribute, twice as high, from y 2";
    }
    EXPECT_TRUE(OdDbAttribute::cast(nameId.openObject())->position().isEqualTo(OdGePoint3d(11, 1, 0)));

    // Exploding the top reference puts a copy of the inner one in model space with an attribute of its own.
    OdDbObjectIdArray pieces;
    ASSERT_EQ(top->explodeToBlock(ms, &pieces), eOk);
    // One level is taken apart: the single piece is the reference to Tag, not the line inside it.
    ASSERT_EQ(pieces.size(), 1u);
    OdDbBlockReferencePtr copy = OdDbBlockReference::cast(pieces[0].openObject());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->attributeIds().size(), 1u);
    EXPECT_NE(copy->attributeIds()[0], nameId);
    OdDbAttributePtr moved = OdDbAttribute::cast(copy->attributeIds()[0].openObject());
    ASSERT_TRUE(moved);
    // The copied attribute must belong to the copied reference; one still owned by inner would tie
    // the two references together.
    EXPECT_EQ(moved->ownerId(), copy->objectId());
    EXPECT_EQ(moved->textString(), OdString(L"plan"));
    // Position and height both take the scale of 2: (11, 1) becomes (22, 2) and the height 1
    // becomes 2.
    EXPECT_TRUE(moved->position().isEqualTo(OdGePoint3d(22, 2, 0)));
    EXPECT_NEAR(moved->height(), 2.0, kTol);
    // An attribute list is closed by a SEQEND entity, so the copy needs one along with its
    // attribute.
    EXPECT_FALSE(copy->seqendId().isNull());
    EXPECT_TRUE(OdDbAttribute::cast(nameId.openObject())->position().isEqualTo(OdGePoint3d(11, 1, 0)));
    EXPECT_EQ(inner->attributeIds().size(), 1u);
}

TEST(DbArc, BulgeArcsAndNonUniformCopies) {
    // Pairs a bulge with the sweep it must give, 4 * atan(|bulge|), which is positive for either
    // sign.
    struct Case {
        double bulge;
        double sweep;
    };
    // The bulge -3 gives a sweep of about 4.996, more than a half circle, so arcs on both sides of
    // pi are covered.
    for (Case c : {Case{1.0, OdaPI}, Case{-1.0, OdaPI}, Case{0.5, 4 * std::atan(0.5)},
                   Case{-3.0, 4 * std::atan(3.0)}}) {
        OdDbArcPtr arc = OdDbArc::createObject();
        arc->setFromBulge(OdGePoint3d(0, 0, 0), OdGePoint3d(4, 0, 0), c.bulge);
        EXPECT_NEAR(arc->sweep(), c.sweep, 1e-12) << c.bulge;
        OdGePoint3d s, e;
        arc->getStartPoint(s);
        arc->getEndPoint(e);
        // The ends are the two given points, in order for positive bulges and swapped for negative.
        EXPECT_TRUE((c.bulge > 0 ? s : e).isEqualTo(OdGePoint3d(0, 0, 0)));
        EXPECT_TRUE((c.bulge > 0 ? e : s).isEqualTo(OdGePoint3d(4, 0, 0)));
    }
    OdDbArcPtr arc = OdDbArc::createObject();
    arc->setRadius(1);
    arc->setStartAngle(0);
    arc->setEndAngle(OdaPI / 2);
    // The copy is held as a plain entity because its type can differ from the source: stretching x
    // by 3 turns the arc into an ellipse. Its start (1, 0) moves to (3, 0) and its end (0, 1)
    // stays.
    OdDbEntityPtr copy;
    ASSERT_EQ(arc->getTransformedCopy(OdGeMatrix3d::scaling(OdGeScale3d(3, 1, 1)), copy), eOk);
    OdDbEllipsePtr e = OdDbEllipse::cast(copy);
    ASSERT_TRUE(e);
    OdGePoint3d s, t;
    e->getStartPoint(s);
    e->getEndPoint(t);
    EXPECT_TRUE(s.isEqualTo(OdGePoint3d(3, 0, 0)));
    EXPECT_TRUE(t.isEqualTo(OdGePoint3d(0, 1, 0)));
}

TEST(DbClasses, FieldTablesMatchTheirRowNumbers) {
    // Every modelled class: the row count its accessors assume is the table's size, and every row has
    // a name and is reachable by it.
    odDbInitializeClasses();
    for (OdRxClass* cls : odDbClasses()) {
        // A class without a constructor cannot be instantiated, and one outside the database
        // object tree has no field rows to check.
        if (!cls->constructor() || !cls->isDerivedFrom(OdDbObject::desc()))
            continue;
        OdDbObjectPtr obj = OdDbObject::cast(cls->create());
        for (unsigned i = 0; i < obj->numFields(); ++i) {
            const OdDbFieldDef& def = obj->fieldDef(i);
            ASSERT_NE(def.name, nullptr);
            // The name has to lead to some row, not necessarily to row i, so a name that occurs
            // twice in a table still passes.
            EXPECT_GE(obj->findField(def.name), 0) << cls->name().toUtf8() << " " << def.name;
            // A custom row has no built-in value type to be read and written by, so it must bring
            // its own io functions.
            if (def.type == OdDbField::kCustom) {
                EXPECT_NE(def.io, nullptr) << cls->name().toUtf8() << " " << def.name;
            }
        }
    }
    // The count constants are separate from the tables, so a row added to one but not to the other
    // is caught here.
    EXPECT_EQ(OdDbText::createObject()->numFields(), unsigned(OdDbText::kFieldCount));
    EXPECT_EQ(OdDbPolyline::createObject()->numFields(), unsigned(OdDbPolyline::kFieldCount));
    EXPECT_EQ(OdDbBlockReference::createObject()->numFields(), unsigned(OdDbBlockReference::kFieldCount));
    // DXF names are found regardless of case, and an unknown name gives null instead of an error.
    EXPECT_EQ(odDbClassByDxfName(L"lwpolyline"), OdDbPolyline::desc());
    EXPECT_EQ(odDbClassByDxfName(L"NOT_A_THING"), nullptr);
}

}  // namespace

namespace {

TEST(DbPolyline, ExplodeToBlockReplacesItAndUndoBringsItBack) {
    OdDbDatabasePtr db = odDbCreateDatabase();
    OdDbPolylinePtr pl = OdDbPolyline::createObject();
    pl->addVertexAt(0, OdGePoint2d(0, 0), 1.0);
    pl->addVertexAt(1, OdGePoint2d(2, 0));
    pl->addVertexAt(2, OdGePoint2d(2, 2));
    OdDbBlockTableRecordPtr ms =
        OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
    OdDbObjectId plId = ms->appendOdDbEntity(pl);
    // The pieces are expected to inherit this colour, so it is set before the explode.
    pl->setColorIndex(3);
    pl.release();
    // The polyline is already in model space when the record starts, so the undo below takes back
    // the explode and not the polyline's creation.
    db->startUndoRecord();
    OdDbObjectIdArray pieces;
    OdDbPolylinePtr open = OdDbPolyline::cast(plId.openObject(OdDb::kForWrite));
    ASSERT_EQ(open->explodeToBlock(ms, &pieces), eOk);
    open.release();
    // The polyline is open, so three vertices make two segments: the arc from the bulge and one
    // line.
    ASSERT_EQ(pieces.size(), 2u);
    // Unlike explode, which hands out loose pieces, explodeToBlock also erases the entity it
    // replaces.
    EXPECT_TRUE(plId.isErased());
    for (const auto& id : pieces) {
        OdDbEntityPtr piece = OdDbEntity::cast(id.openObject());
        ASSERT_TRUE(piece);
        EXPECT_EQ(piece->colorIndex(), 3);
        EXPECT_EQ(piece->ownerId(), db->getModelSpaceId());
    }
    EXPECT_TRUE(OdDbArc::cast(pieces[0].openObject()));
    // One undo has to reverse both halves of the explode: the polyline comes back and the pieces
    // are erased. The ids stay usable for asking about either state.
    db->undo();
    EXPECT_FALSE(plId.isErased());
    for (const auto& id : pieces)
        EXPECT_TRUE(id.isErased());
}

}  // namespace
