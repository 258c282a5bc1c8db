// Blocks drawn once and placed per reference: the primitives equal, point for point, what each reference
// makes when it draws its block itself, for references turned, scaled, mirrored, stretched, arrayed,
// nested, on other layers and with other by-block properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "kit/db/DbArc.h"
#include "kit/db/DbAttribute.h"
#include "kit/db/DbAttributeDefinition.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbLinetypeTableRecord.h"
#include "kit/db/DbMInsertBlock.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbText.h"
#include "kit/gi/GiVectorizer.h"
#include "kit/gi/tests/GiTestDb.h"

namespace {

// Builds one small drawing and draws its model space in several ways, with block instancing on,
// with it off and with instance records kept, then compares the resulting display lists primitive
// by primitive. Drawing makes the database, the blocks and the references, and its drawModel sets
// the switches afresh for a run. The function differences returns the first mismatch as text, so a
// test expects an empty string and a failure prints what differs. The list drawn without
// instancing serves as the reference result. Blocks and layers must exist before anything refers
// to them, because references and layers are given by id.
constexpr double kPi = 3.14159265358979323846;

// The returned pointer keeps the block open for writing as long as it lives; add uses it as a
// temporary, so it is let go at the end of that statement.
OdDbBlockTableRecordPtr openForWrite(const OdDbObjectId& id) {
    return OdDbBlockTableRecord::cast(id.openObject(OdDb::kForWrite));
}

// The database under test: CELL holds one of several kinds of entity that a picture has to carry
// over, and INNER sits inside it to test nesting. The tests add their own references to model
// space, since the constructor leaves it empty.
struct Drawing : GiTestDb {
    OdDbObjectId cell, inner, dashed, yellow, frozen;

    Drawing() {
        OdDbSymbolTablePtr lts = OdDbSymbolTable::cast(db->getLinetypeTableId().openObject(OdDb::kForWrite));
        OdDbLinetypeTableRecordPtr lt = OdDbLinetypeTableRecord::createObject();
        lt->setName(L"DASH2");
        lt->setNumDashes(2);
        // One Dash is reused for both entries: a positive length is drawn and a negative one is a
        // gap. Here 0.7 + 0.3 makes the pattern length of 1 set below.
        OdDbLinetypeTableRecord::Dash d;
        d.length = 0.7;
        lt->setDash(0, d);
        d.length = -0.3;
        lt->setDash(1, d);
        lt->setPatternLength(1);
        dashed = lts->add(lt.get());
        // Both layers are made before CELL is filled, as its lines take these ids. The last
        // argument decides whether the layer is frozen.
        yellow = layer(L"YELLOW", 2, false);
        frozen = layer(L"FROZEN", 3, true);

        // INNER is filled first, so that the reference at the end of CELL finds its content in
        // place.
        inner = block(L"INNER");
        add(inner, line(0, 0, 2, 0));
        OdDbCirclePtr c = OdDbCircle::createObject();
        c->setCenter(OdGePoint3d(1, 1, 0));
        c->setRadius(0.5);
        add(inner, c.get());

        cell = block(L"CELL");
        // By-block colour and linetype: the reference decides both. (Its length is no whole number of
        // dashes: where a dash would end right at the end, rounding decides whether a dot follows.)
        OdDbLinePtr l = line(0, 0, 8.15, 0);
        add(cell, l.get());
        // Set after add, because add applies the database defaults and would replace a colour or
        // linetype chosen earlier. The same order holds for the entities below.
        l->setColorIndex(0);
        l->setLinetype(db->getLinetypeByBlockId());
        OdDbArcPtr a = OdDbArc::createObject();
        a->setCenter(OdGePoint3d(4, 4, 0));
        a->setRadius(3);
        a->setStartAngle(0.2);
        a->setEndAngle(2.9);
        add(cell, a.get());
        // A fixed colour, which must stay the same whatever colour the reference has; the line
        // above it takes the reference's colour instead.
        a->setColorIndex(3);
        OdDbLinePtr onLayer = line(0, 8, 8, 8);
        add(cell, onLayer.get());
        // This line takes its look from a layer of its own, so a picture may not give it the layer
        // of the reference.
        onLayer->setLayer(yellow);
        OdDbLinePtr hidden = line(0, 9, 8, 9);
        add(cell, hidden.get());
        // An entity on a frozen layer gives no primitives, and both ways of drawing have to leave
        // it out alike.
        hidden->setLayer(frozen);
        OdDbTextPtr t = OdDbText::createObject();
        // The %%u code switches underlining on before the C, so the text brings more than plain
        // characters into the comparison.
        t->setTextString(L"AB %%uC");
        t->setHeight(1);
        t->setPosition(OdGePoint3d(1, 5, 0));
        add(cell, t.get());
        OdDbHatchPtr solid = OdDbHatch::createObject();
        solid->setPattern(OdDbHatch::kPreDefined, L"SOLID");
        solid->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline,
                          {OdGePoint2d(9, 0), OdGePoint2d(12, 0), OdGePoint2d(12, 3), OdGePoint2d(9, 3)}, {});
        // A second loop, one unit square, inside the three unit square: the fill has two rings,
        // which exercises the ring comparison in differences.
        solid->appendLoop(OdDbHatch::kPolyline,
                          {OdGePoint2d(10, 1), OdGePoint2d(11, 1), OdGePoint2d(11, 2), OdGePoint2d(10, 2)}, {});
        add(cell, solid.get());
        OdDbHatchPtr lines = OdDbHatch::createObject();
        // A pattern fill makes many line primitives from one entity, all of which have to land in
        // the same order in both lists.
        lines->setPattern(OdDbHatch::kPreDefined, L"ANSI31");
        lines->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline,
                          {OdGePoint2d(9, 4), OdGePoint2d(14, 4), OdGePoint2d(14, 9), OdGePoint2d(9, 9)}, {});
        add(cell, lines.get());
        OdDbHatchPtr gradient = OdDbHatch::createObject();
        OdDbHatch::GradientColor from, to;
        from.color = OdCmEntityColor(OdCmColor::fromACI(1));
        to.color = OdCmEntityColor(OdCmColor::fromACI(5));
        // The angle of 0.4 has to turn with the reference, which is why differences compares
        // gradient angles and not just points.
        gradient->setGradient(L"LINEAR", {from, to}, 0.4);
        gradient->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline,
                             {OdGePoint2d(15, 0), OdGePoint2d(18, 0), OdGePoint2d(18, 3)}, {});
        add(cell, gradient.get());
        OdDbAttributeDefinitionPtr def = OdDbAttributeDefinition::createObject();
        def->setTag(L"NO");
        def->setTextString(L"never drawn from the block");
        add(cell, def.get());
        // Half size and turned by 30 degrees, so the map of a nested primitive combines two scales
        // and two rotations with the outer reference's.
        reference(cell, inner, OdGePoint3d(2, 2, 0), 0.5, kPi / 6);
    }

    OdDbObjectId layer(const wchar_t* name, std::int16_t aci, bool isFrozen) {
        OdDbSymbolTablePtr t = OdDbSymbolTable::cast(db->getLayerTableId().openObject(OdDb::kForWrite));
        OdDbLayerTableRecordPtr rec = OdDbLayerTableRecord::createObject();
        rec->setName(name);
        rec->setColor(OdCmColor::fromACI(aci));
        rec->setIsFrozen(isFrozen);
        return t->add(rec.get());
    }
    // The new block is empty; its id is enough for add and reference, which lets two blocks refer
    // to each other.
    OdDbObjectId block(const wchar_t* name) {
        OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite));
        OdDbBlockTableRecordPtr b = OdDbBlockTableRecord::createObject();
        b->setName(name);
        return blocks->add(b.get());
    }
    // Appended with the drawing's defaults; properties of its own are set afterwards.
    OdDbObjectId add(const OdDbObjectId& into, OdDbEntity* e) {
        e->setDatabaseDefaults(db.get());
        return openForWrite(into)->appendOdDbEntity(e);
    }
    static OdDbLinePtr line(double x0, double y0, double x1, double y1) {
        OdDbLinePtr l = OdDbLine::createObject();
        l->setStartPoint(OdGePoint3d(x0, y0, 0));
        l->setEndPoint(OdGePoint3d(x1, y1, 0));
        return l;
    }
    // Places a uniformly scaled reference, with xStretch multiplying the X factor only. A scale of
    // 1.5 with xStretch -1 gives factors (-1.5, 1.5, 1.5), a mirror; scale 1 with 3 gives (3, 1,
    // 1), a stretch. The returned pointer lets the caller set colour, layer or normal after the
    // defaults.
    OdDbBlockReferencePtr reference(const OdDbObjectId& into, const OdDbObjectId& of, const OdGePoint3d& at,
                                    double scale, double rotation, double xStretch = 1) {
        OdDbBlockReferencePtr r = OdDbBlockReference::createObject();
        r->setBlockTableRecord(of);
        add(into, r.get());
        r->setPosition(at);
        r->setScaleFactors(OdGeScale3d(scale * xStretch, scale, scale));
        r->setRotation(rotation);
        return r;
    }
    OdGiDisplayList drawModel(bool instancing, double deviation, std::size_t* pictures = nullptr,
                              bool records = false) {
        // The switch lives in the context shared by all runs of this Drawing, so it is set on each
        // call and never inherited from the run before.
        ctx->setBlockInstancing(instancing);
        // A new vectorizer for each run: pictures made in one run can't be reused in the next, and
        // the count read below belongs to this run alone.
        OdGiDbVectorizer v(ctx.get());
        v.setDeviation(deviation);
        v.setInstanceRecords(records);
        OdGiDisplayList list;
        v.drawBlock(db->getModelSpaceId(), list);
        // Read after drawBlock, since the pictures are made while drawing. Callers that don't need
        // the count pass null.
        if (pictures)
            *pictures = v.blockPictures();
        return list;
    }
};

// Differences between two display lists, as text (empty when they are the same within tol).
std::string differences(const OdGiDisplayList& a, const OdGiDisplayList& b, double tol) {
    // Checked first, because the loop below uses one index for both lists and would read past the
    // end of the shorter one.
    if (a.prims.size() != b.prims.size())
        return "primitives " + std::to_string(a.prims.size()) + " / " + std::to_string(b.prims.size());
    // Compares the six numbers of a 2D map, each within tol; used for path maps and for text
    // placements.
    auto near6 = [&](const double* p, const double* q) {
        for (int i = 0; i < 6; ++i)
            if (std::abs(p[i] - q[i]) > tol)
                return false;
        return true;
    };
    for (std::size_t i = 0; i < a.prims.size(); ++i) {
        const OdGiPrimitive& p = a.prims[i];
        const OdGiPrimitive& q = b.prims[i];
        // Links hold indices into tables of their own list, where a negative path, text, rings or
        // gradient means there is none.
        const OdGiPrimitiveLinks& pl = a.linksOf(p);
        const OdGiPrimitiveLinks& ql = b.linksOf(q);
        std::string at = "primitive " + std::to_string(i) + ": ";
        if (p.kind != q.kind || p.closed != q.closed || p.count != q.count)
            return at + "kind or size";
        if (!(p.color == q.color) || p.alpha != q.alpha || p.lineWeight != q.lineWeight)
            return at + "colour, opacity or lineweight";
        // Entity numbers are looked up in each list's table, so the entities themselves are
        // compared even if the two lists number them differently.
        if (a.entities[std::size_t(p.entity)] != b.entities[std::size_t(q.entity)] || pl.clip != ql.clip)
            return at + "entity or clip";
        // Both must have a path or neither; only then is it right to index the path tables below.
        if ((pl.path < 0) != (ql.path < 0))
            return at + "path";
        if (pl.path >= 0) {
            const OdGiPath& pa = a.paths[std::size_t(pl.path)];
            const OdGiPath& pb = b.paths[std::size_t(ql.path)];
            // The chain of ids tells through which references the primitive was reached, so a copy
            // under the wrong reference is found even where its points agree.
            if (a.chainIds(pa) != b.chainIds(pb) || !near6(pa.m, pb.m))
                return at + "path chain or map";
        }
        // Points are compared by their place within the primitive, as the two lists may store them
        // at different starts. The counts were found equal above.
        for (std::uint32_t k = 0; k < p.count; ++k)
            if (a.points[p.first + k].distanceTo(b.points[q.first + k]) > tol)
                return at + "point " + std::to_string(k);
        double pb[4], qb[4];
        // Whether there is a box at all has to agree before its four numbers mean anything.
        if (a.primBox(i, pb) != b.primBox(i, qb))
            return at + "box";
        for (int k = 0; k < 4; ++k)
            if (std::abs(pb[k] - qb[k]) > tol)
                return at + "box";
        // The sign test comes first, so the text tables are indexed only when both primitives have
        // a text.
        if ((pl.text < 0) != (ql.text < 0) ||
            (pl.text >= 0 && !near6(a.texts[std::size_t(pl.text)].m, b.texts[std::size_t(ql.text)].m)))
            return at + "text placement";
        if ((pl.rings < 0) != (ql.rings < 0) || (pl.gradient < 0) != (ql.gradient < 0))
            return at + "rings or gradient";
        if (pl.rings >= 0) {
            // The entry at rings is the number of rings and their sizes follow it. The loop starts
            // at the count itself, so two lists with different counts stop at k = 0, before any
            // size is read; with 2 rings it compares three entries.
            std::size_t n = a.ringSizes[std::size_t(pl.rings)];
            for (std::size_t k = 0; k <= n; ++k)
                if (a.ringSizes[std::size_t(pl.rings) + k] != b.ringSizes[std::size_t(ql.rings) + k])
                    return at + "rings";
        }
        if (pl.gradient >= 0) {
            // The remainder takes out whole turns: angles of 0.1 and 0.1 + 2 pi differ by 0 here,
            // as they look the same.
            double d = std::remainder(a.gradients[std::size_t(pl.gradient)].angle -
                                          b.gradients[std::size_t(ql.gradient)].angle,
                                      2 * kPi);
            if (std::abs(d) > 1e-9)
                return at + "gradient angle";
        }
    }
    // The overall extents are kept apart from the primitives, so they can be wrong even when all
    // primitives match.
    if (std::abs(a.xmin - b.xmin) > tol || std::abs(a.ymin - b.ymin) > tol || std::abs(a.xmax - b.xmax) > tol ||
        std::abs(a.ymax - b.ymax) > tol)
        return "extents";
    return {};
}

}  // namespace

// References of CELL turned, scaled, mirrored, stretched, dashed, on other layers, in an array and out of
// the drawing plane.
void addReferenceCases(Drawing& d) {
    const OdDbObjectId ms = d.db->getModelSpaceId();
    struct Case {
        const char* name;
        double scale, rotation, xStretch;
        std::int16_t aci;
        bool byBlockDashes, onYellow;
    };
    // The second case repeats the first except for its place, so a picture can be reused. The
    // others change scale, mirroring, stretch, colour, linetype or layer, which tests when a
    // picture may be shared and when it may not.
    const Case cases[] = {
        {"plain", 1, 0, 1, 1, false, false},
        {"the same look again", 1, 0, 1, 1, false, false},
        {"turned and scaled, dashed by block", 2.5, kPi / 4, 1, 5, true, false},
        {"mirrored", 1, 0.3, -1, 2, false, false},
        {"mirrored and dashed", 1.5, 1.1, -1, 6, true, true},
        {"stretched", 1, 0.2, 3, 4, false, false},
        {"tiny", 1e-3, 2, 1, 7, true, false},
        {"on a layer of its own", 1, 0, 1, 256, false, true},
    };
    double x = 0;
    for (const Case& c : cases) {
        OdDbBlockReferencePtr r = d.reference(ms, d.cell, OdGePoint3d(x, 50, 0), c.scale, c.rotation, c.xStretch);
        r->setColorIndex(c.aci);
        if (c.byBlockDashes)
            r->setLinetype(d.dashed);
        if (c.onYellow)
            r->setLayer(d.yellow);
        // Steps of 60 give each case a different offset, so a picture placed with another
        // reference's map shows up in the points.
        x += 60;
    }
    // An array of references, with an attribute of its own.
    OdDbMInsertBlockPtr array = OdDbMInsertBlock::createObject();
    array->setBlockTableRecord(d.cell);
    // Added before position and rotation are set, as reference does it, so the defaults come
    // first.
    d.add(ms, array.get());
    array->setPosition(OdGePoint3d(0, -100, 0));
    array->setRotation(0.1);
    // 3 columns by 2 rows draw the block six times from a single entity. With the eight cases
    // above and the tilted reference below that makes 15.
    array->setColumns(3);
    array->setRows(2);
    array->setColumnSpacing(25);
    array->setRowSpacing(20);
    OdDbAttributePtr att = OdDbAttribute::createObject();
    att->setTag(L"NO");
    att->setTextString(L"12");
    att->setHeight(2);
    att->setPosition(OdGePoint3d(0, -105, 0));
    // The attribute belongs to the array and not to a block, so it gets its defaults here and
    // doesn't go through add.
    att->setDatabaseDefaults(d.db.get());
    array->appendAttribute(att.get());
    // Turned out of the drawing plane: drawn by itself, whatever the switch says.
    OdDbBlockReferencePtr tilted = d.reference(ms, d.cell, OdGePoint3d(0, 200, 0), 1, 0);
    // The normal leans 45 degrees away from Z, so a flat picture turned and scaled in the plane
    // could not stand for this reference.
    tilted->setNormal(OdGeVector3d(0, 1, 1).normal());
}

TEST(BlockInstancing, PlacedPicturesEqualEachReferenceDrawingItsBlock) {
    Drawing d;
    addReferenceCases(d);
    // The deviation is how far curves may stray from their true shape, so these values change the
    // number of points on arcs and circles and both ways have to agree on it.
    for (double deviation : {0.0, 0.01, 0.5}) {
        SCOPED_TRACE("deviation " + std::to_string(deviation));
        std::size_t pictures = 0, none = 0;
        OdGiDisplayList placed = d.drawModel(true, deviation, &pictures);
        OdGiDisplayList drawn = d.drawModel(false, deviation, &none);
        EXPECT_EQ(0u, none) << "the switch turns instancing off";
        // One picture per look (scale, by-block properties, layer) of CELL, and INNER's within them:
        // far fewer than the 15 references drawn.
        EXPECT_GE(pictures, 2u);
        EXPECT_LE(pictures, 14u);
        EXPECT_GT(drawn.prims.size(), 200u);
        // A small tolerance is needed, as placing a finished picture rounds differently from
        // computing each point directly.
        EXPECT_EQ("", differences(placed, drawn, 1e-7));
    }
}

// Kept as instance records, the pictures (CELL's with INNER's nested inside) place the same primitives
// the copies held, with the same extents; the list holds each reference's record, not its copy.
TEST(BlockInstancing, InstanceRecordsPlaceWhatTheCopiesHeld) {
    Drawing d;
    addReferenceCases(d);
    for (double deviation : {0.0, 0.01, 0.5}) {
        SCOPED_TRACE("deviation " + std::to_string(deviation));
        OdGiDisplayList records = d.drawModel(true, deviation, nullptr, true);
        OdGiDisplayList copies = d.drawModel(true, deviation);
        OdGiDisplayList drawn = d.drawModel(false, deviation);
        EXPECT_GE(records.instances.size(), 5u);
        EXPECT_LT(records.prims.size(), copies.prims.size());
        // Tolerance 0: flattening the records must give exactly the numbers the copies have. Only
        // the comparison with direct drawing allows for rounding.
        EXPECT_EQ("", differences(records.flattened(), copies, 0));
        EXPECT_EQ("", differences(records.flattened(), drawn, 1e-7));
    }
}

// A drawing of 3,000 references of a 50-entity block holds the block's primitives once (the first
// reference draws it in place) and one record for each further reference, not 3,000 copies.
TEST(BlockInstancing, ADrawingOfManyReferencesHoldsOnePictureAndARecordEach) {
    Drawing d;
    const OdDbObjectId part = d.block(L"PART");
    for (int i = 0; i < 50; ++i) {
        // Odd entities are lines and even ones arcs, 25 of each, so the picture holds both
        // straight and curved primitives.
        if (i % 2) {
            d.add(part, Drawing::line(i * 0.2, 0, i * 0.2 + 1, 1).get());
            continue;
        }
        OdDbArcPtr a = OdDbArc::createObject();
        a->setCenter(OdGePoint3d(i * 0.2, 2, 0));
        a->setRadius(0.5);
        a->setStartAngle(0.1 * i);
        a->setEndAngle(0.1 * i + 2);
        d.add(part, a.get());
    }
    const OdDbObjectId ms = d.db->getModelSpaceId();
    const int references = 3000;
    // A grid of 60 columns by 50 rows, with eight rotations in steps of 45 degrees. Scale and
    // properties stay the same, so one picture has to serve all rotations.
    for (int i = 0; i < references; ++i)
        d.reference(ms, part, OdGePoint3d((i % 60) * 15.0, (i / 60) * 15.0, 0), 1, (i % 8) * kPi / 4);
    std::size_t pictures = 0;
    OdGiDisplayList records = d.drawModel(true, 0.01, &pictures, true);
    OdGiDisplayList drawn = d.drawModel(false, 0.01);
    EXPECT_EQ(1u, pictures);
    ASSERT_EQ(references * 50u, drawn.prims.size());
    // The first reference's 50 primitives in place, then one record a reference.
    EXPECT_EQ(50u + references - 1, records.prims.size());
    // 2,999 instances and, with the 50 primitives drawn in place, 3,049 primitives in the list,
    // against 150,000 when drawn directly.
    EXPECT_EQ(references - 1u, records.instances.size());
    // Counts the instances sharing the first one's picture by pointer; equal contents in a second
    // picture would not pass.
    ASSERT_EQ(records.instances.size(), std::size_t(std::count_if(records.instances.begin(), records.instances.end(),
                                                                   [&](const OdGiInstance& i) {
                                                                       return i.picture == records.instances[0].picture;
                                                                   })));
    const OdGiDisplayList& picture = *records.instances[0].picture;
    EXPECT_EQ(50u, picture.prims.size());
    // Each reference has the same number of points, as rotation doesn't change how a curve is
    // divided, so the division gives one reference's share.
    EXPECT_EQ(drawn.points.size() / references, picture.points.size());
    EXPECT_EQ(picture.points.size(), records.points.size()) << "only the first reference's points are in the list";
    EXPECT_EQ("", differences(records.flattened(), drawn, 1e-7));
}

// A reference drawn inside a block that holds itself sees the cycle cut where it was met; the picture
// made there is not used for a reference met elsewhere, which cuts it elsewhere.
TEST(BlockInstancing, BlocksInACycleDrawAsTheyDidAlone) {
    Drawing d;
    // Both blocks are made before either is filled, because each needs the other's id.
    const OdDbObjectId a = d.block(L"A"), b = d.block(L"B");
    d.add(a, Drawing::line(0, 0, 5, 0).get());
    d.reference(a, b, OdGePoint3d(0, 2, 0), 1, 0);
    d.add(b, Drawing::line(0, 0, 0, 5).get());
    d.reference(b, a, OdGePoint3d(3, 0, 0), 1, 0);
    const OdDbObjectId ms = d.db->getModelSpaceId();
    for (int i = 0; i < 3; ++i) {
        // A gives its own line and B's line, then stops at the inner reference to A; B does the
        // same the other way round. That is 2 primitives a reference and 12 for the six.
        d.reference(ms, a, OdGePoint3d(20 * i, 0, 0), 1, 0);
        d.reference(ms, b, OdGePoint3d(20 * i, 30, 0), 1, 0);
    }
    OdGiDisplayList placed = d.drawModel(true, 0.01);
    OdGiDisplayList drawn = d.drawModel(false, 0.01);
    EXPECT_EQ(12u, drawn.prims.size()) << "each reference draws its block and the other once";
    EXPECT_EQ("", differences(placed, drawn, 1e-9));
    EXPECT_EQ("", differences(d.drawModel(true, 0.01, nullptr, true).flattened(), drawn, 1e-9));

    // Kept as instance records: a picture cut by the cycle is copied for each reference, with the
    // instances of another block it holds.
    Drawing e;
    // C lies outside the cycle, so its picture stays valid wherever it is met, while A and B hold
    // each other.
    const OdDbObjectId c = e.block(L"C"), ea = e.block(L"A"), eb = e.block(L"B");
    e.add(c, Drawing::line(0, 0, 1, 1).get());
    for (int i = 0; i < 3; ++i)
        e.reference(ea, c, OdGePoint3d(2 * i, 1, 0), 1, 0.5 * i);
    e.reference(ea, eb, OdGePoint3d(0, 2, 0), 1, 0);
    e.add(eb, Drawing::line(0, 0, 0, 5).get());
    e.reference(eb, ea, OdGePoint3d(3, 0, 0), 1, 0);
    for (int i = 0; i < 3; ++i)
        e.reference(e.db->getModelSpaceId(), ea, OdGePoint3d(20 * i, 0, 0), 1, 0);
    OdGiDisplayList records = e.drawModel(true, 0.01, nullptr, true);
    // Only C can give instances that are shared freely here; flattening then has to resolve them
    // inside the copied content of A.
    EXPECT_GE(records.instances.size(), 3u);
    EXPECT_EQ("", differences(records.flattened(), e.drawModel(false, 0.01), 1e-9));
}
