// How each entity class of the database draws itself through the vectorizer.
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "kit/db/Db2dPolyline.h"
#include "kit/db/Db3dPolyline.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbArcAlignedText.h"
#include "kit/db/DbAttribute.h"
#include "kit/db/DbAttributeDefinition.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbEllipse.h"
#include "kit/db/DbFace.h"
#include "kit/db/DbFcf.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbHostAppServices.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbMInsertBlock.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbOcs.h"
#include "kit/db/DbOle2Frame.h"
#include "kit/db/DbPoint.h"
#include "kit/db/DbPolyFaceMesh.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbRText.h"
#include "kit/db/DbRasterImage.h"
#include "kit/db/DbRasterImageDef.h"
#include "kit/db/DbRay.h"
#include "kit/db/DbSequenceEnd.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbSpline.h"
#include "kit/db/DbText.h"
#include "kit/db/DbVertex.h"
#include "kit/db/DbViewport.h"
#include "kit/ge/GeNurbCurve3d.h"
#include "kit/gi/GiFcf.h"
#include "kit/gi/GiHatchPatterns.h"
#include "kit/gi/GiKeptEntities.h"
#include "kit/gi/GiOlePicture.h"
#include "kit/gi/GiMText.h"
#include "kit/gi/GiVectorizer.h"
#include "platform/gdi/ImageCodec.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Points of an arc given by a bulge between a and b (plane coordinates), without a.
void bulgePoints(const OdGePoint2d& a, const OdGePoint2d& b, double bulge, double deviation,
                 std::vector<OdGePoint2d>& out) {
    double chord = a.distanceTo(b);
    if (chord < 1e-12 || std::abs(bulge) < 1e-12) {
        // A chord of no length or a zero bulge has no arc centre and would divide by zero below,
        // so the piece is a straight step to b. Something is appended on every call, so a caller
        // that starts with a holds at least two points afterwards.
        out.push_back(b);
        return;
    }
    // A bulge is the tangent of a quarter of the arc's turn, positive for counterclockwise. Bulge
    // 1 gives 4 * atan(1) = pi, a half circle; with a chord of 2 the radius is then 2 / (2 *
    // sin(pi / 2)) = 1.
    double sweep = 4 * std::atan(bulge);
    double radius = chord / (2 * std::sin(std::abs(sweep) / 2));
    double dx = b.x - a.x, dy = b.y - a.y;
    double h = radius * std::cos(std::abs(sweep) / 2) * (std::abs(bulge) > 1 ? -1 : 1);
    double side = bulge > 0 ? 1 : -1;
    // The centre lies off the chord's midpoint along the chord's perpendicular. From (0, 0) to (2,
    // 0) with bulge 1 the offset vanishes, the centre is (1, 0), and the arc runs from angle pi
    // through (1, -1) to b.
    OdGePoint2d c(a.x + dx / 2 - side * h * dy / chord, a.y + dy / 2 + side * h * dx / chord);
    double a0 = std::atan2(a.y - c.y, a.x - c.x);
    // Without a deviation the chords may stray 1/500 of the radius from the arc. That makes the
    // step 2 * acos(0.998), about 0.1265 radians, so a half circle takes 25 chords. A deviation of
    // the radius or more would push acos out of use, hence the fixed angle.
    double dev = deviation > 0 ? deviation : radius / 500;
    double step = dev < radius ? 2 * std::acos(1 - dev / radius) : kPi / 4;
    step = std::clamp(step, 2 * kPi / 2048, kPi / 8);
    // At least two chords, so even a shallow arc keeps one point off its chord.
    int n = std::clamp(int(std::ceil(std::abs(sweep) / step)), 2, 2048);
    for (int i = 1; i < n; ++i) {
        double t = a0 + sweep * i / n;
        out.emplace_back(c.x + radius * std::cos(t), c.y + radius * std::sin(t));
    }
    // The end is appended as given, not computed, so that the next segment starts at exactly the
    // same coordinates.
    out.push_back(b);
}

// The bulge and both widths belong to the segment that starts at this vertex and runs to the next
// one. On the last vertex of an open polyline they shape no segment.
struct PlineVertex {
    OdGePoint2d p;
    double bulge = 0, w0 = 0, w1 = 0;
};

// A lightweight or 2-D polyline in its plane: thin stretches as polylines, wide ones as filled bands.
void drawPlanePolyline(OdGiDbVectorizer* v, const std::vector<PlineVertex>& verts, bool closed,
                       double constWidth, const OdGeMatrix3d& planeToWorld) {
    if (verts.empty())
        return;
    // A closed polyline has one more segment, from the last vertex back to the first; the modulo
    // in the loops below picks that first vertex.
    std::size_t nseg = closed ? verts.size() : verts.size() - 1;
    // One width above zero anywhere sends the whole polyline down the band path, where its thin
    // segments are still drawn as lines.
    bool wide = constWidth > 0;
    for (const auto& vx : verts)
        wide = wide || vx.w0 > 0 || vx.w1 > 0;
    auto toWorld = [&](const OdGePoint2d& p) {
        OdGePoint3d q(p.x, p.y, 0);
        q.transformBy(planeToWorld);
        return q;
    };
    double dev = v->deviation();
    if (!wide) {
        std::vector<OdGePoint2d> pts{verts[0].p};
        for (std::size_t i = 0; i < nseg; ++i)
            bulgePoints(verts[i].p, verts[(i + 1) % verts.size()].p, verts[i].bulge, dev, pts);
        // The closing segment ended on the first vertex again, and polygon() joins its last point
        // to its first by itself. A square collects five points here and keeps four.
        if (closed && pts.size() > 1)
            pts.pop_back();
        std::vector<OdGePoint3d> w;
        w.reserve(pts.size());
        for (const auto& p : pts)
            w.push_back(toWorld(p));
        // A lone vertex becomes two equal points, a line of no length.
        if (verts.size() == 1)
            w.push_back(w[0]);
        if (closed) {
            v->polygon(std::int32_t(w.size()), w.data());
        } else {
            v->polyline(std::int32_t(w.size()), w.data());
        }
        return;
    }
    // Filling is a state of the vectorizer, set once for all bands and put back at the end; a
    // return added inside the loop would leave it on for later entities.
    v->setFillType(kOdGiFillAlways);
    for (std::size_t i = 0; i < nseg; ++i) {
        const PlineVertex& a = verts[i];
        const PlineVertex& b = verts[(i + 1) % verts.size()];
        // A constant width overrides the widths stored at the vertices, at both ends of the
        // segment.
        double w0 = constWidth > 0 ? constWidth : a.w0;
        double w1 = constWidth > 0 ? constWidth : a.w1;
        std::vector<OdGePoint2d> pts{a.p};
        bulgePoints(a.p, b.p, a.bulge, dev, pts);
        if (pts.size() < 2 || (w0 <= 0 && w1 <= 0)) {
            std::vector<OdGePoint3d> w;
            for (const auto& p : pts)
                w.push_back(toWorld(p));
            v->polyline(std::int32_t(w.size()), w.data());
            continue;
        }
        // Offset both sides along the local normal, width interpolated by arc length.
        std::vector<double> len{0};
        // Running length from the segment's start to each point, so that the taper follows the
        // distance travelled along an arc.
        for (std::size_t k = 1; k < pts.size(); ++k)
            len.push_back(len.back() + pts[k].distanceTo(pts[k - 1]));
        // A segment of no length would divide by zero in the width interpolation; 1 stands in as
        // the divisor.
        double total = len.back() > 0 ? len.back() : 1;
        std::vector<OdGePoint3d> left, right;
        for (std::size_t k = 0; k < pts.size(); ++k) {
            // The direction at a point is taken between its two neighbours, and at either end
            // between the end and its only neighbour. Coinciding points have no direction and are
            // left out.
            OdGePoint2d prev = pts[k == 0 ? 0 : k - 1], next = pts[k + 1 < pts.size() ? k + 1 : k];
            double dx = next.x - prev.x, dy = next.y - prev.y;
            double l = std::hypot(dx, dy);
            if (l < 1e-15)
                continue;
            // Half the width goes to each side. With widths 2 and 4 the middle of the segment is 3
            // wide, so the offset there is 1.5.
            double half = (w0 + (w1 - w0) * len[k] / total) / 2;
            double nx = -dy / l * half, ny = dx / l * half;
            left.push_back(toWorld(OdGePoint2d(pts[k].x + nx, pts[k].y + ny)));
            right.push_back(toWorld(OdGePoint2d(pts[k].x - nx, pts[k].y - ny)));
        }
        // The outline goes up the left side and back down the right one, which needs the right
        // side reversed; in forward order the outline would cross itself. Each segment is a band
        // of its own, with no mitre towards its neighbour.
        std::vector<OdGePoint3d> band(left.begin(), left.end());
        band.insert(band.end(), right.rbegin(), right.rend());
        if (band.size() >= 3)
            v->polygon(std::int32_t(band.size()), band.data());
    }
    v->setFillType(kOdGiFillNever);
}

// Builds one matrix that takes text of height 1, starting at the origin, to its place in the
// world. Alignment, width factor, mirroring and slant all end up in that matrix, and the
// vectorizer gets only the string and its style.
void drawText(OdGiDbVectorizer* v, const OdDbText* t) {
    const OdString& msg = t->textString();
    if (msg.isEmpty())
        return;
    double h = t->height();
    double wf = t->widthFactor() > 0 ? t->widthFactor() : 1;
    double rot = t->rotation();
    OdGeVector3d normal = odDbSafeNormal(t->normal());
    OdGeMatrix3d ocs = odDbOcsToWcs(normal);
    OdGeMatrix3d wcsToOcs = odDbWcsToOcs(normal);
    OdGePoint3d p1 = t->position(), p2 = t->alignmentPoint();
    // Both points go into the text's own plane, because rotation and alignment are worked out
    // there in two dimensions; the matrix at the end leads back to the world.
    p1.transformBy(wcsToOcs);
    p2.transformBy(wcsToOcs);
    // The width is for a text height of 1, so it has to be multiplied by the height and the width
    // factor to become a length in the drawing.
    double w = v->textWidth(t->textStyle(), msg);
    int hm = t->horizontalMode(), vm = t->verticalMode();
    OdGePoint3d base = p1;
    double dx = 0, dy = 0;
    if (hm == OdDb::kTextAlign || hm == OdDb::kTextFit) {
        double len = std::hypot(p2.x - p1.x, p2.y - p1.y);
        // Aligned and fitted text runs from the first point to the second. For a width of 5,
        // factor 1 and points 20 apart, aligned text becomes 20 / 5 = 4 high, while fitted text of
        // height 2 keeps it and gets factor 20 / (5 * 2) = 2. If the points coincide, the text
        // keeps its own height, factor and rotation.
        if (len > 1e-12 && w > 0) {
            rot = std::atan2(p2.y - p1.y, p2.x - p1.x);
            if (hm == OdDb::kTextAlign)
                h = len / (w * wf);
            else
                wf = len / (w * h);
        }
    } else if (!t->isDefaultAlignment()) {
        // Every other non-default alignment hangs from the alignment point. The shifts are in text
        // units: dx in widths at height 1, dy as a part of the height, so -1 puts the top on the
        // point and 0.3 lifts the baseline to leave room for descenders.
        base = p2;
        if (hm == OdDb::kTextCenter || hm == OdDb::kTextMid)
            dx = -w / 2;
        else if (hm == OdDb::kTextRight)
            dx = -w;
        if (hm == OdDb::kTextMid)
            dy = -0.5;
        else if (vm == OdDb::kTextBottom)
            dy = 0.3;
        else if (vm == OdDb::kTextVertMid)
            dy = -0.5;
        else if (vm == OdDb::kTextTop)
            dy = -1;
    }
    // Written as a negation so that a height that is not a number is dropped too.
    if (!(h > 0))
        return;
    double sx = h * wf * (t->isMirroredInX() ? -1 : 1);
    double sy = h * (t->isMirroredInY() ? -1 : 1);
    double sh = std::tan(t->oblique());
    OdGeVector3d xa(std::cos(rot), std::sin(rot), 0), ya(-std::sin(rot), std::cos(rot), 0);
    // text units -> OCS: x' = R (sx (x+dx) + sh sy (y+dy), sy (y+dy)) + base
    OdGeVector3d cx = xa * sx;
    // The slant leans the upward axis along the text direction by the tangent of the oblique
    // angle, leaving the baseline direction alone.
    OdGeVector3d cy = xa * (sh * sy) + ya * sy;
    // The shifts go through the finished axes, so they follow rotation, scaling, mirroring and
    // slant.
    OdGePoint3d origin = base + cx * dx + cy * dy;
    v->styledText(ocs * OdGeMatrix3d().setCoordSystem(origin, cx, cy, OdGeVector3d(0, 0, 1)), t->textStyle(),
                  msg);
}

// A point as the drawing's point style shows it: a dot, nothing, a plus, a cross or a tick, with a circle
// and/or a square around it; the size in drawing units, or relative to the drawing's height.
void drawPoint(OdGiDbVectorizer* v, const OdDbPoint* pt) {
    OdGePoint3d p = pt->position();
    OdDbDatabase* db = pt->database();
    const int mode = db ? db->getPDMODE() : 0;
    // The mode is a figure in its low three bits plus flags: 34 is 32 + 2, a plus inside a circle.
    // Figure 1, like the unused values 5 to 7, draws no strokes.
    const int figure = mode & 7;
    const bool circle = mode & 32, square = mode & 64;
    if (figure == 0 && !circle && !square) {
        v->polyline(1, &p);
        return;
    }
    double size = db ? db->getPDSIZE() : 0;
    // Zero means 5 percent and a negative size is a percentage: -10 in a drawing 200 high gives
    // 20. Extents that are infinite, inverted or absurdly large give no usable height, and the
    // size falls back to 1.
    if (!(size > 0)) {
        // Relative sizes follow the drawing's height (5 % when none is given).
        double percent = size < 0 ? -size : 5;
        double height = db ? db->getEXTMAX().y - db->getEXTMIN().y : 0;
        size = std::isfinite(height) && height > 0 && height < 1e12 ? height * percent / 100 : 1;
    }
    const double h = size / 2;
    // Read from the right: turn the figure in its plane, bring that plane into the world, then
    // move it to the point. All strokes are therefore written around (0, 0).
    OdGeMatrix3d m = OdGeMatrix3d::translation(p.asVector()) * odDbOcsToWcs(odDbSafeNormal(pt->normal())) *
                     OdGeMatrix3d().setToRotation(pt->ecsRotation(), OdGeVector3d(0, 0, 1));
    auto seg = [&](double x0, double y0, double x1, double y1) {
        OdGePoint3d s[2] = {OdGePoint3d(x0, y0, 0).transformBy(m), OdGePoint3d(x1, y1, 0).transformBy(m)};
        v->polyline(2, s);
    };
    switch (figure) {
        // A plain dot has already returned above, so this one has a circle or a square around it.
        case 0:
            v->polyline(1, &p);
            break;
        case 2:
            seg(-h, 0, h, 0);
            seg(0, -h, 0, h);
            break;
        case 3:
            seg(-h, -h, h, h);
            seg(-h, h, h, -h);
            break;
        case 4:
            seg(0, 0, 0, h);
            break;
        default:
            break;
    }
    if (circle)
        v->circle(p, h, odDbSafeNormal(pt->normal()));
    if (square) {
        OdGePoint3d box[4] = {OdGePoint3d(-h, -h, 0).transformBy(m), OdGePoint3d(h, -h, 0).transformBy(m),
                              OdGePoint3d(h, h, 0).transformBy(m), OdGePoint3d(-h, h, 0).transformBy(m)};
        v->polygon(4, box);
    }
}

void drawReference(OdGiDbVectorizer* v, const OdDbBlockReference* ref) {
    // Null for an ordinary reference, which is then drawn as an array of one row and one column.
    const OdDbMInsertBlock* minsert = OdDbMInsertBlock::cast(ref).get();
    int rows = minsert ? std::max(1, minsert->rows()) : 1;
    int cols = minsert ? std::max(1, minsert->columns()) : 1;
    // The product is taken in double because two large counts, such as 60000 by 60000, would
    // overflow an int and could slip under the limit.
    if (double(rows) * cols > 100000)
        rows = cols = 1;  // a damaged array count must not stall drawing
    OdGeMatrix3d base = ref->blockTransform();
    OdGeMatrix3d ocsRot = odDbOcsToWcs(ref->normal());
    OdGeMatrix3d rot;
    rot.setToRotation(ref->rotation(), OdGeVector3d(0, 0, 1));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            // Row and column steps are laid out unrotated, then turned by the reference's rotation
            // and its plane.
            OdGeVector3d off(minsert ? c * minsert->columnSpacing() : 0,
                             minsert ? r * minsert->rowSpacing() : 0, 0);
            off.transformBy(ocsRot * rot);
            // The step is applied after the block's own transform, so the reference's scale does
            // not stretch the spacing between the copies. Each push needs its pop before the next
            // copy.
            v->pushModelTransform(OdGeMatrix3d::translation(off) * base);
            v->drawBlockContent(ref->blockTableRecord(), ref);
            v->popModelTransform();
        }
    }
    // Attributes are drawn once, not once per array cell, and after the last pop, so the block's
    // transform does not act on them.
    ref->forEachAttribute([&](OdDbEntity* ent) {
        auto* att = dynamic_cast<OdDbAttribute*>(ent);
        if (att && !att->isInvisible())
            v->drawNested(att);
    });
}

// Pattern lines of a hatch clipped to its loops (even-odd), in the hatch plane.
void drawHatchPattern(OdGiDbVectorizer* v, const OdDbHatch* h,
                      const std::vector<std::vector<OdGePoint2d>>& loops, const OdGeMatrix3d& ocsToWorld) {
    // A pattern too dense to show becomes its loops' outline rather than millions of lines.
    constexpr double kMaxLines = 20000;
    // A predefined pattern named without its lines takes them from the standard table.
    std::vector<OdDbHatch::PatternLine> standard;
    // Points either to the hatch's own lines or to the local table above, which therefore has to
    // live until the clipping is done.
    const std::vector<OdDbHatch::PatternLine>* families = &h->patternLines();
    if (families->empty() && h->patternType() == OdDbHatch::kPreDefined && h->database() &&
        odGiStandardHatchPattern(h->patternName().str(), h->database()->getMEASUREMENT() == OdDb::kMetric,
                                 h->patternAngle(), h->patternScale(), standard))
        families = &standard;
    // The clipper works in the flat hatch plane and hands back one visible piece at a time; each
    // is lifted into the world just before it is drawn.
    odGiClipHatchPattern(*families, loops, kMaxLines, [&](const OdGePoint2d& from, const OdGePoint2d& to) {
        OdGePoint3d seg[2] = {OdGePoint3d(from.x, from.y, 0), OdGePoint3d(to.x, to.y, 0)};
        seg[0].transformBy(ocsToWorld);
        seg[1].transformBy(ocsToWorld);
        v->polyline(2, seg);
    });
}

void drawHatch(OdGiDbVectorizer* v, const OdDbHatch* h) {
    OdGeVector3d normal = odDbSafeNormal(h->normal());
    OdGeMatrix3d toOcs = odDbWcsToOcs(normal);
    double dev = v->deviation() > 0 ? v->deviation() : 0.01;
    // The loops are kept twice: in world coordinates for solid and gradient fills, and flattened
    // into the hatch plane for pattern clipping.
    std::vector<std::vector<OdGePoint3d>> rings;
    std::vector<std::vector<OdGePoint2d>> planar;
    double elevation = 0;
    for (int i = 0; i < h->numLoops(); ++i) {
        OdGePoint3dArray pts;
        h->getLoopPoints(i, pts, dev);
        if (pts.size() < 2)
            continue;
        rings.emplace_back(pts.begin(), pts.end());
        std::vector<OdGePoint2d> flat;
        for (OdGePoint3d p : pts) {
            p.transformBy(toOcs);
            // The last point read decides the height, so the pattern lies at one elevation for all
            // loops.
            elevation = p.z;
            flat.emplace_back(p.x, p.y);
        }
        planar.push_back(std::move(flat));
    }
    if (rings.empty())
        return;
    if (h->isSolidFill() || h->isGradient()) {
        OdGiGradient gradient;
        const auto& colors = h->gradientColors();
        // A gradient without colours is filled like a solid hatch, in the colour already set.
        bool useGradient = h->isGradient() && !colors.empty();
        if (useGradient) {
            gradient.from = colors.front().color;
            // Only the first and the last colour count; with a single one both ends are the same.
            gradient.to = colors.size() > 1 ? colors.back().color : colors.front().color;
            // The angle is given in the hatch plane, so its direction is turned into the world and
            // measured again in the world's XY plane. A hatch facing the other way would otherwise
            // run its colours in the wrong direction.
            OdGeVector3d x = OdGeVector3d(std::cos(h->gradientAngle()), std::sin(h->gradientAngle()), 0)
                                 .transformBy(odDbOcsToWcs(normal));
            gradient.angle = std::atan2(x.y, x.x);
            v->setTrueColor(gradient.from);
            v->setGradient(&gradient);
        }
        v->setFillType(kOdGiFillAlways);
        // All loops go out in one call; sent one by one, an inner loop could only add filling and
        // never cut a hole.
        v->polygonSet(rings);
        v->setFillType(kOdGiFillNever);
        // The gradient is a local of this block, so the vectorizer must let go of its address
        // before the block ends.
        v->setGradient(nullptr);
        return;
    }
    drawHatchPattern(v, h, planar,
                     odDbOcsToWcs(normal) * OdGeMatrix3d::translation(OdGeVector3d(0, 0, elevation)));
}

// Decoded image files, shared between drawings and kept for the session.
std::shared_ptr<const OdGiImageData> imageFile(const OdDbRasterImage* img) {
    OdDbRasterImageDefPtr def = OdDbRasterImageDef::cast(img->imageDefId().openObject());
    OdDbDatabase* db = img->database();
    if (!def || !db)
        return nullptr;
    OdDbHostAppServices fallback;
    OdDbHostAppServices* services = db->appServices() ? db->appServices() : &fallback;
    OdString path = services->findFile(def->sourceFileName(), db, OdDbHostAppServices::kDefault);
    if (path.isEmpty())
        return nullptr;
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const OdGiImageData>> cache;
    // Held through reading and decoding as well, so two threads wanting the same picture decode it
    // once; the price is that a large file makes the others wait.
    std::lock_guard lock(mutex);
    std::string key = path.toUtf8();
    // A null entry is a hit too: a file that was found but could not be read or decoded is not
    // tried again. A path that was not found never gets this far and is looked up anew each time.
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    std::shared_ptr<const OdGiImageData> result;
    std::ifstream f(key, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    np::gdi::DecodedImage decoded;
    if (!bytes.empty() &&
        np::gdi::DecodeImage(bytes.data(), bytes.size(), decoded) == np::gdi::ImageStatus::Ok) {
        auto data = std::make_shared<OdGiImageData>();
        data->width = decoded.width;
        data->height = decoded.height;
        data->pixels.resize(decoded.pixels.size());
        for (std::size_t i = 0; i < decoded.pixels.size(); ++i) {
            std::uint32_t p = decoded.pixels[i], a = p >> 24;
            // Colours are stored multiplied by their alpha, rounded by the 127. Value 200 at alpha
            // 128 becomes (25600 + 127) / 255 = 100; alpha 255 leaves a value as it is and alpha 0
            // makes it 0.
            auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            data->pixels[i] =
                (a << 24) | (pre((p >> 16) & 0xFF) << 16) | (pre((p >> 8) & 0xFF) << 8) | pre(p & 0xFF);
        }
        result = data;
    }
    cache[key] = result;
    return result;
}

// The name of an image's missing file, inside the lower left of its frame along the image's x axis.
void drawMissingImageName(OdGiDbVectorizer* v, const OdDbRasterImage* img) {
    OdDbRasterImageDefPtr def = OdDbRasterImageDef::cast(img->imageDefId().openObject());
    if (!def)
        return;
    std::wstring name = def->sourceFileName().str();
    // Both separators are searched for, since the stored path may come from another system.
    std::size_t slash = name.find_last_of(L"/\\");
    if (slash != std::wstring::npos)
        name = name.substr(slash + 1);
    // The vectors span one pixel each, so the frame's size is their length times the pixel count,
    // taken as at least 1.
    OdGeVector3d u = img->uVector(), w = img->vVector();
    const double width = u.length(), height = w.length();
    if (name.empty() || !(width > 0) || !(height > 0))
        return;
    const OdGePoint2d pixels = def->size();
    const double frameW = width * std::max(1.0, pixels.x), frameH = height * std::max(1.0, pixels.y);
    // A tenth of the frame's height, narrowed so that the whole name fits its width.
    double textHeight = frameH / 10;
    const double advance = v->textWidth(OdDbObjectId(), OdString(name));
    // For a frame of 100 by 50 and a name 30 wide at height 1, the height is the smaller of 5 and
    // 100 * 0.9 / 30 = 3. The text starts 5 percent in, which leaves the same margin at the right.
    if (advance > 0)
        textHeight = std::min(textHeight, frameW * 0.9 / advance);
    OdGeVector3d x = u / width, y = w / height;
    OdGePoint3d at = img->origin() + x * (frameW * 0.05) + y * (frameH * 0.05);
    v->text(at, x.crossProduct(y), x, textHeight, 1, 0, OdString(name));
}

// The fallback for entities without drawing code of their own: their exploded parts are drawn
// instead. An entity that refuses or throws shows nothing. Parts of the entity's own class are
// skipped, as they could explode into themselves without end.
void drawExploded(OdGiDbVectorizer* v, const OdDbEntity* e) {
    OdRxObjectPtrArray parts;
    try {
        if (e->explode(parts) != eOk)
            return;
    } catch (const OdError&) {
        return;
    }
    for (const auto& part : parts)
        if (OdDbEntity* pe = OdDbEntity::cast(part.get()).get(); pe && pe->isA() != e->isA())
            v->drawNested(pe);
}

}  // namespace

// Picks the drawing code by the first cast that succeeds, so the order of the branches matters. A
// cast also accepts derived classes: attributes and attribute definitions are texts as well and
// must be tested before OdDbText, or they would be drawn as plain text. A class that is added goes
// before its base, and whatever matches nothing is exploded at the end.
void odGiDrawDbEntity(const OdDbEntity* e, OdGiDbVectorizer* v) {
    if (const OdDbLine* l = OdDbLine::cast(e).get()) {
        OdGePoint3d pts[2] = {l->startPoint(), l->endPoint()};
        v->polyline(2, pts);
    } else if (const OdDbArc* a = OdDbArc::cast(e).get()) {
        OdGeVector3d n = odDbSafeNormal(a->normal());
        OdGeVector3d x = OdGeVector3d(std::cos(a->startAngle()), std::sin(a->startAngle()), 0)
                             .transformBy(odDbOcsToWcs(n));
        // The sweep is brought above 0 and up to a full turn. From 350 to 10 degrees the
        // difference is -340, which becomes 20; equal angles give a whole circle.
        double sweep = a->endAngle() - a->startAngle();
        while (sweep <= 0)
            sweep += 2 * kPi;
        while (sweep > 2 * kPi)
            sweep -= 2 * kPi;
        // A negative radius is drawn as its absolute value, as other readers draw it.
        v->circularArc(a->center(), std::fabs(a->radius()), n, x, sweep);
    } else if (const OdDbCircle* c = OdDbCircle::cast(e).get()) {
        v->circle(c->center(), std::fabs(c->radius()), c->normal());
    } else if (const OdDbEllipse* el = OdDbEllipse::cast(e).get()) {
        OdGeVector3d maj = el->majorAxis(), mn = el->minorAxis();
        double t0 = el->startParam(), t1 = el->endParam();
        // As with arcs, an end at or before the start is moved on by whole turns, so equal
        // parameters give the full ellipse.
        while (t1 <= t0)
            t1 += 2 * kPi;
        double r = maj.length();
        double dev = v->deviation() > 0 ? v->deviation() : r / 500;
        // The major axis serves as the radius for the step. Without a deviation a full ellipse
        // takes 50 chords.
        double step = dev < r ? 2 * std::acos(1 - dev / r) : kPi / 4;
        step = std::clamp(step, 2 * kPi / 2048, kPi / 8);
        int n = std::clamp(int(std::ceil((t1 - t0) / step)), 8, 2048);
        std::vector<OdGePoint3d> pts;
        for (int i = 0; i <= n; ++i) {
            double t = t0 + (t1 - t0) * i / n;
            pts.push_back(el->center() + maj * std::cos(t) + mn * std::sin(t));
        }
        v->polyline(std::int32_t(pts.size()), pts.data());
    } else if (const OdDbPolyline* pl = OdDbPolyline::cast(e).get()) {
        std::vector<PlineVertex> verts;
        for (const auto& vx : pl->vertices())
            verts.push_back({vx.point, vx.bulge, vx.startWidth, vx.endWidth});
        OdGeMatrix3d m =
            odDbOcsToWcs(pl->normal()) * OdGeMatrix3d::translation(OdGeVector3d(0, 0, pl->elevation()));
        drawPlanePolyline(v, verts, pl->isClosed(), pl->getConstantWidth(), m);
    } else if (const OdDb2dPolyline* p2 = OdDb2dPolyline::cast(e).get()) {
        // Converted into a temporary lightweight polyline so that both kinds share one drawing
        // path. Normal, elevation, widths and closing are all read from the temporary, not from
        // the source.
        OdDbPolylinePtr tmp = OdDbPolyline::createObject();
        p2->toPolyline(tmp.get());
        std::vector<PlineVertex> verts;
        for (const auto& vx : tmp->vertices())
            verts.push_back({vx.point, vx.bulge, vx.startWidth, vx.endWidth});
        OdGeMatrix3d m =
            odDbOcsToWcs(tmp->normal()) * OdGeMatrix3d::translation(OdGeVector3d(0, 0, tmp->elevation()));
        drawPlanePolyline(v, verts, tmp->isClosed(), tmp->getConstantWidth(), m);
    } else if (const OdDb3dPolyline* p3 = OdDb3dPolyline::cast(e).get()) {
        std::vector<OdGePoint3d> pts;
        for (const OdDbObjectPtr& obj : p3->vertexList().open())
            if (OdDb3dPolylineVertexPtr vx = OdDb3dPolylineVertex::cast(obj))
                pts.push_back(vx->position());
        // polyline() does not close, so the first point is repeated. Two points are left alone,
        // since the way back would only retrace the line.
        if (p3->isClosed() && pts.size() > 2)
            pts.push_back(pts.front());
        v->polyline(std::int32_t(pts.size()), pts.data());
    } else if (const OdDbPoint* pt = OdDbPoint::cast(e).get()) {
        drawPoint(v, pt);
    } else if (const OdDbSolid* s = OdDbSolid::cast(e).get()) {
        OdGePoint3d q[4];
        for (int i = 0; i < 4; ++i)
            s->getPointAt(i, q[i]);
        OdGeMatrix3d ocs = odDbOcsToWcs(s->normal());
        // The corners are stored in zigzag order, first edge then opposite edge in the same
        // direction, so the last two change places; in stored order the outline would be a bow
        // tie.
        OdGePoint3d poly[4] = {q[0], q[1], q[3], q[2]};
        for (auto& p : poly)
            p.transformBy(ocs);
        v->setFillType(kOdGiFillAlways);
        // Equal third and fourth corners make a triangle, and the repeated corner is left out.
        v->polygon(poly[2].isEqualTo(poly[3]) ? 3 : 4, poly);
        v->setFillType(kOdGiFillNever);
    } else if (const OdDbFace* f = OdDbFace::cast(e).get()) {
        OdGePoint3d q[4];
        for (int i = 0; i < 4; ++i)
            f->getVertexAt(i, q[i]);
        for (int i = 0; i < 4; ++i) {
            if (!f->isEdgeVisibleAt(i))
                continue;
            // Edge i runs from corner i to the next, the last one back to corner 0. A triangular
            // face repeats a corner, and the edge of no length this makes is skipped.
            OdGePoint3d seg[2] = {q[i], q[(i + 1) % 4]};
            if (!seg[0].isEqualTo(seg[1]))
                v->polyline(2, seg);
        }
    } else if (const OdDbAttribute* att = OdDbAttribute::cast(e).get()) {
        // A multi-line attribute shows all its lines, as a multi-line text would.
        if (att->isInvisible())
            return;
        if (const OdDbMText* lines = att->mtextAttribute())
            odGiDrawMText(v, lines);
        else
            drawText(v, att);
    } else if (const OdDbAttributeDefinition* def = OdDbAttributeDefinition::cast(e).get()) {
        // In a reference's content only constant ones come here: they show their text.
        if (v->insideBlock()) {
            if (const OdDbMText* lines = def->mtextAttributeDefinition())
                odGiDrawMText(v, lines);
            else
                drawText(v, def);
            return;
        }
        // Outside a block definition an attribute definition shows its tag.
        OdDbTextPtr tag = OdDbText::createObject();
        // The tag is set on a temporary text that takes over the definition's formatting, so the
        // definition itself is not changed.
        tag->copyTextFrom(def);
        tag->setTextString(def->tag());
        drawText(v, tag.get());
    } else if (const OdDbText* t = OdDbText::cast(e).get()) {
        drawText(v, t);
    } else if (const OdDbMText* mt = OdDbMText::cast(e).get()) {
        odGiDrawMText(v, mt);
    } else if (const OdDbArcAlignedText* arc = OdDbArcAlignedText::cast(e).get()) {
        // Spaced by the glyphs of the style's fonts, which the kit's estimate of a text box is not.
        const double size = arc->textSize(), wf = arc->widthFactor() > 0 ? arc->widthFactor() : 1.0;
        OdRxObjectPtrArray chars;
        arc->characterTexts(
            [&](wchar_t c) {
                return v->textWidth(arc->textStyle(), OdString(std::wstring(1, c))) * size * wf;
            },
            chars);
        for (const OdRxObjectPtr& c : chars)
            drawText(v, OdDbText::cast(c.get()).get());
    } else if (const RText* remote = RText::cast(e).get()) {
        // One line of the contents as stored: neither the file they may name nor the expression they
        // may hold is looked at.
        OdRxObjectPtrArray line;
        remote->explode(line);
        for (const OdRxObjectPtr& t : line)
            drawText(v, OdDbText::cast(t.get()).get());
    } else if (const OdDbBlockReference* ref = OdDbBlockReference::cast(e).get()) {
        drawReference(v, ref);
    } else if (const OdDbRay* ray = OdDbRay::cast(e).get()) {
        // Infinite lines are drawn far longer than any drawing; the device cuts them to the view.
        double reach = std::max(1e7, 10 * ray->basePoint().asVector().length());
        OdGeVector3d d = ray->unitDir();
        OdGePoint3d pts[2] = {OdDbXline::cast(e) ? ray->basePoint() - d * reach : ray->basePoint(),
                              ray->basePoint() + d * reach};
        // Lines this long would swamp the drawing's extents, so counting is off for just this one
        // call.
        v->setExtentsCounting(false);
        v->polyline(2, pts);
        v->setExtentsCounting(true);
    } else if (const OdDbPolyFaceMesh* mesh = OdDbPolyFaceMesh::cast(e).get()) {
        // Vertices first, then face records naming them (1-based; negative: the edge from it is hidden).
        std::vector<OdGePoint3d> verts;
        for (const OdDbObjectPtr& obj : mesh->vertexList().open()) {
            if (OdDbFaceRecord* face = OdDbFaceRecord::cast(obj.get()).get()) {
                int idx[4];
                int n = 0;
                // Unused corners are 0. With indices 1, 2, 3, 0 the count is 3, and the modulo
                // below closes the face from 3 back to 1.
                for (int i = 0; i < 4; ++i)
                    if ((idx[i] = face->getVertexAt(i)) != 0)
                        ++n;
                for (int i = 0; i < n; ++i) {
                    int a = idx[i], b = idx[(i + 1) % n];
                    // An index of 0 wraps round to the largest size_t and fails the range test, as
                    // does a vertex that has not been read yet. Only the sign of the edge's first
                    // corner hides it; the second one's sign belongs to the next edge.
                    std::size_t ia = std::size_t(std::abs(a)) - 1, ib = std::size_t(std::abs(b)) - 1;
                    if (a < 0 || ia >= verts.size() || ib >= verts.size())
                        continue;
                    OdGePoint3d seg[2] = {verts[ia], verts[ib]};
                    v->polyline(2, seg);
                }
            } else if (OdDbPolyFaceMeshVertex* vx = OdDbPolyFaceMeshVertex::cast(obj.get()).get()) {
                verts.push_back(vx->position());
            }
        }
    } else if (const OdDbHatch* h = OdDbHatch::cast(e).get()) {
        drawHatch(v, h);
    } else if (const OdDbSpline* sp = OdDbSpline::cast(e).get()) {
        std::unique_ptr<OdGeNurbCurve3d> curve = sp->toGeCurve();
        OdGePoint3dArray pts;
        if (curve) {
            // Evenly in the parameter, with a count from the control points only, so a spline reads
            // the same from either file format even when its numbers differ in the last digits.
            int ctrl = sp->numControlPoints() > 0 ? sp->numControlPoints() : sp->numFitPoints() + 2;
            // Ten control points of degree 3 give 120 samples.
            int n = std::clamp(ctrl * 4 * std::max(1, sp->degree()), 16, 4096);
            curve->getSamplePoints(n, pts);
        } else {
            pts.assign(sp->fitPoints().begin(), sp->fitPoints().end());
        }
        if (!pts.empty())
            v->polyline(std::int32_t(pts.size()), pts.data());
    } else if (const OdDbDimension* dim = OdDbDimension::cast(e).get()) {
        if (OdDbBlockTableRecord::cast(dim->dimBlockId().openObject())) {
            // A copy outside the drawing (a drag preview, a copy on its way in) carries its moves in
            // its insertion transform until it is appended; a dimension of the drawing holds its
            // picture in place.
            const bool outside = !dim->database() || dim->objectId().isNull();
            const OdGeMatrix3d carried = outside ? dim->dimBlockTransform() : OdGeMatrix3d();
            // The identity needs no push; the same flag guards the pop, which keeps the two
            // paired.
            const bool moved = !carried.isEqualTo(OdGeMatrix3d());
            if (moved)
                v->pushModelTransform(carried);
            v->drawBlockContent(dim->dimBlockId(), dim);
            if (moved)
                v->popModelTransform();
        } else
            drawExploded(v, e);
    } else if (const OdDbRasterImage* img = OdDbRasterImage::cast(e).get()) {
        OdGePoint3dArray pts;
        img->getVertices(pts);
        if (pts.size() >= 3) {
            // Tested first because a wipeout is a raster image too and would otherwise go looking
            // for an image file.
            if (OdDbWipeout::cast(e)) {
                // A wipeout hides what lies below it with the background.
                v->setTrueColor(OdCmEntityColor(OdCmEntityColor::kNone));
                v->maskArea(std::int32_t(pts.size()), pts.data());
            } else if (auto data = imageFile(img)) {
                v->image(img->origin(), img->uVector(), img->vVector(), data, pts.data(),
                         std::int32_t(pts.size()));
            } else {
                // A missing image file still shows where the image belongs, and which file it wants.
                v->polygon(std::int32_t(pts.size()), pts.data());
                drawMissingImageName(v, img);
            }
        }
    } else if (const OdDbOle2Frame* ole = OdDbOle2Frame::cast(e).get()) {
        OdGePoint3d ul, lr;
        if (ole->getPosition(ul, lr)) {
            OdGePoint3d frame[4] = {ul, OdGePoint3d(lr.x, ul.y, ul.z), lr, OdGePoint3d(ul.x, lr.y, ul.z)};
            // The picture the object carries fills its frame; without one the frame shows where it is.
            auto picture = odGiOlePicture(ole->data().data(), ole->data().size());
            if (picture && picture->width > 0 && picture->height > 0) {
                // As with raster images, the vectors span one pixel, here from the frame's lower
                // left corner: a frame 100 wide with 400 pixels across gives 0.25.
                OdGeVector3d u((lr.x - ul.x) / picture->width, 0, 0), w(0, (ul.y - lr.y) / picture->height, 0);
                v->image(OdGePoint3d(ul.x, lr.y, ul.z), u, w, picture, frame, 4);
            } else {
                v->polygon(4, frame);
            }
        }
    } else if (const OdDbFcf* fcf = OdDbFcf::cast(e).get()) {
        odGiDrawFcf(v, fcf);
    } else if (odGiDrawKeptEntity(v, e)) {
        // Drawn from the data kept as read, or from the graphics the file carries for it.
    } else if (OdDbProxyEntity::cast(e) || OdDbViewport::cast(e) || OdDbBlockBegin::cast(e) ||
               OdDbBlockEnd::cast(e) || OdDbSequenceEnd::cast(e) || OdDbVertex::cast(e)) {
        // A proxy without graphics shows nothing; the others have nothing to show by themselves.
    } else {
        drawExploded(v, e);
    }
}
