/*
 * Turns a measured path into numbers, texts and drawing entities, and stores the finished entities
 * as one marked block with a reference to it. Lengths and areas come from the path in drawing
 * units; TMeasureUnits first applies the scale ratio and then writes the text, two separate steps
 * that callers must do in this order. The Make functions build entities that belong to no block
 * yet, so CMeasureFigure can show them as a preview and CommitMeasureBlock can append them to the
 * drawing. The commit keeps the block, its mark and the reference in a single recorded change.
 */
#include "measure/MeasureFigure.h"

#include <cmath>
#include <cwchar>

#include "app/PVConfigMgr.h"
#include "app/PathHelpers.h"
#include "edit/ops/EntityTransform.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/runtime/OdError.h"
#include "measure/CustomEntityType.h"
#include "measure/MeasureDimensions.h"
#include "view/CadViewWndBase.h"
#include "view/MeasureNormalParamMge.h"
#include "view/tools/QZDraggerBase.h"

namespace {

// The opening angle and radius of an arc segment of chord c and bulge b.
void ArcOf(double chord, double bulge, double& angle, double& radius) {
    // A bulge is the tangent of a quarter of the arc's opening. For chord 10 and bulge 1 the angle
    // is 4 * atan(1) = pi and the radius 10 / (2 * 1) = 5, a half circle. The sign is dropped, so
    // callers handle the side themselves. They must also keep a zero bulge away, since it would
    // divide by zero.
    angle = 4.0 * std::atan(std::fabs(bulge));
    radius = chord / (2.0 * std::sin(angle / 2.0));
}

// How see-through a measured region's fill is (alpha of 255).
constexpr std::uint8_t kFillAlpha = 90;

}  // namespace

// --- path ---

std::vector<double> TMeasurePath::SegmentLengths() const {
    std::vector<double> out;
    const size_t n = points.size();
    // An open path of n vertices has n - 1 segments and a closed one n; fewer than two vertices
    // have none. The modulo below leads the last segment of a closed path back to vertex 0.
    const size_t segments = n < 2 ? 0 : (closed ? n : n - 1);
    for (size_t i = 0; i < segments; ++i) {
        const OdGePoint3d& a = points[i];
        const OdGePoint3d& b = points[(i + 1) % n];
        const double chord = a.distanceTo(b);
        // The bulge list may be shorter than the vertex list; segments without an entry are
        // straight.
        const double bulge = i < bulges.size() ? bulges[i] : 0.0;
        if (std::fabs(bulge) < 1e-12 || chord < 1e-12) {
            out.push_back(chord);
            continue;
        }
        double angle = 0, radius = 0;
        ArcOf(chord, bulge, angle, radius);
        // Arc length is opening times radius: chord 10 with bulge 1 gives pi * 5 = 15.708.
        out.push_back(angle * radius);
    }
    return out;
}

double TMeasurePath::Length() const {
    double sum = 0.0;
    for (double l : SegmentLengths()) {
        sum += l;
    }
    return sum;
}

// Works in the XY plane and ignores z. Parts of a path that crosses itself and runs round in
// opposite directions cancel out, as the shoelace sum is signed.
double TMeasurePath::Area() const {
    const size_t n = points.size();
    if (n < 2) {
        return 0.0;
    }
    // The shoelace sum of the chords, plus the circle segment between each arc and its chord: a
    // positive bulge turns left, so its segment lies to the right of the chord's direction.
    double twice = 0.0;
    // Kept with its sign until the end. A counter-clockwise 10 by 10 square with bulge 1 on one
    // edge gives 100 + 39.27 = 139.27, with bulge -1 it gives 60.73. Run clockwise, both sums
    // change sign together and the absolute value is the same.
    double segments = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const OdGePoint3d& a = points[i];
        const OdGePoint3d& b = points[(i + 1) % n];
        twice += a.x * b.y - b.x * a.y;
        const double bulge = i < bulges.size() ? bulges[i] : 0.0;
        const double chord = a.distanceTo(b);
        // The edge that closes an open path is only assumed, so it counts as straight even if a
        // bulge is stored for it.
        if (std::fabs(bulge) < 1e-12 || chord < 1e-12 || (!closed && i == n - 1)) {
            continue;
        }
        double angle = 0, radius = 0;
        ArcOf(chord, bulge, angle, radius);
        // The sector of the circle less the triangle under the chord. For radius 5 and angle pi:
        // 12.5 * (pi - 0) = 39.27.
        const double segment = 0.5 * radius * radius * (angle - std::sin(angle));
        segments += bulge > 0 ? segment : -segment;
    }
    return std::fabs(0.5 * twice + segments);
}

// Needs i below the number of vertices. On an open path the last index answers the middle of the
// edge that would close it.
OdGePoint3d TMeasurePath::SegmentMiddle(size_t i) const {
    const OdGePoint3d& a = points[i];
    const OdGePoint3d& b = points[(i + 1) % points.size()];
    OdGePoint3d mid((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
    const double bulge = i < bulges.size() ? bulges[i] : 0.0;
    const double chord = a.distanceTo(b);
    if (std::fabs(bulge) < 1e-12 || chord < 1e-12) {
        return mid;
    }
    // The arc's middle lies off the chord by the sagitta, to the right of the direction for a
    // positive bulge.
    const OdGeVector3d dir = (b - a) / chord;
    const OdGeVector3d right(dir.y, -dir.x, 0);
    // Bulge times half the chord is the signed sagitta, so a negative bulge moves to the left by
    // itself. From (0,0) to (10,0) with bulge 1 the middle is (5,-5).
    return mid + right * (bulge * chord / 2);
}

// Bulges have no influence, and the point can lie outside a concave outline. Without vertices the
// origin is answered, which avoids a division by zero.
OdGePoint3d TMeasurePath::Centre() const {
    OdGePoint3d c(0, 0, 0);
    if (points.empty()) {
        return c;
    }
    for (const OdGePoint3d& p : points) {
        c.x += p.x, c.y += p.y, c.z += p.z;
    }
    const double n = double(points.size());
    return OdGePoint3d(c.x / n, c.y / n, c.z / n);
}

// --- units and texts ---

TMeasureUnits TMeasureUnits::FromSettings(const CMeasureNormalParamMge* hub) {
    // Without a hub the defaults stand: ratio 1 and two decimals. The unit comes from the program
    // settings and is read with or without a hub.
    TMeasureUnits u;
    if (hub) {
        u.ratio = hub->GetScaleRatio();
        u.precision = std::max(0, std::min(8, hub->GetPrecision()));
    }
    if (CPVConfigMgr* cfg = CPVConfigMgr::GetInstance()) {
        u.millimetres = cfg->ismeasureregiondefaultunit != 0;
    }
    return u;
}

// Limits the decimals to 0 to 8 again, because callers may pass a precision that did not come
// through FromSettings.
std::wstring FormatMeasureNumber(double value, int precision) {
    wchar_t buf[64];
    std::swprintf(buf, 64, L"%.*f", std::max(0, std::min(8, precision)), value);
    return buf;
}

// Expects a value that has already been through Length(); the ratio is not applied here. With two
// decimals 2500 reads "2.50m", or "2500.00mm" in millimetres.
std::wstring TMeasureUnits::LengthText(double measured) const {
    return millimetres ? FormatMeasureNumber(measured, precision) + L"mm"
                       : FormatMeasureNumber(measured / 1000.0, precision) + L"m";
}

// Square metres need the factor 1000 twice, hence 1e6: 3200000 reads "3.20m²".
std::wstring TMeasureUnits::AreaText(double measured) const {
    return millimetres ? FormatMeasureNumber(measured, precision) + L"mm²"
                       : FormatMeasureNumber(measured / 1e6, precision) + L"m²";
}

// A text size of zero or less in the hub means none is set. The size then follows the view unit,
// and 2.5 is the last resort without a usable hub value.
double ResultTextHeight(const CMeasureNormalParamMge* hub) {
    if (hub && hub->GetMeasureTextSize() > 0) {
        return hub->GetMeasureTextSize();
    }
    if (hub && hub->GetViewUnit() > 0) {
        return 3.5 * hub->GetViewUnit();
    }
    return 2.5;
}

bool IsRegionFillOn() {
    CPVConfigMgr* cfg = CPVConfigMgr::GetInstance();
    return !cfg || cfg->ismeasureregionfill != 0;
}

// --- parts ---

OdDbEntityPtr MakeResultText(OdDbDatabase* db, const OdGePoint3d& at, const std::wstring& text,
                             double height) {
    OdDbMTextPtr mtext = OdDbMText::createObject();
    // The database defaults come first in each of these builders, because they would overwrite a
    // colour set before them.
    if (db) {
        mtext->setDatabaseDefaults(db);
    }
    mtext->setColor(MakeMeasureTextColor());
    mtext->setTextHeight(height > 0 ? height : 2.5);
    // Makes the given point the centre of the text, so a segment's middle or a region's centre can
    // be passed as it is.
    mtext->setAttachment(OdDbMText::kMiddleCenter);
    mtext->setLocation(at);
    mtext->setContents(text.c_str());
    return OdDbEntityPtr(mtext.get());
}

OdDbEntityPtr MakeOutline(OdDbDatabase* db, const TMeasurePath& path) {
    OdDbPolylinePtr pl = OdDbPolyline::createObject();
    if (db) {
        pl->setDatabaseDefaults(db);
    }
    pl->setColor(MakeMeasureLineColor());
    for (size_t i = 0; i < path.points.size(); ++i) {
        const double bulge = i < path.bulges.size() ? path.bulges[i] : 0.0;
        // The outline is flat: z is dropped. The bulge at a vertex shapes the edge leaving it, so
        // the last one matters only when the path is closed.
        pl->addVertexAt(unsigned(i), OdGePoint2d(path.points[i].x, path.points[i].y), bulge);
    }
    pl->setClosed(path.closed);
    return OdDbEntityPtr(pl.get());
}

OdDbEntityPtr MakeRegionFill(OdDbDatabase* db, const TMeasurePath& path) {
    // Two vertices bound no region. A null result is a normal answer, also when the hatch refuses
    // the loop, and callers leave the fill out.
    if (path.points.size() < 3) {
        return OdDbEntityPtr();
    }
    OdDbHatchPtr hatch = OdDbHatch::createObject();
    if (db) {
        hatch->setDatabaseDefaults(db);
    }
    hatch->setPattern(OdDbHatch::kPreDefined, L"SOLID");
    hatch->setColor(MakeMeasureLineColor());
    hatch->setTransparency(OdCmTransparency(kFillAlpha));
    std::vector<OdGePoint2d> vertices;
    std::vector<double> bulges;
    for (size_t i = 0; i < path.points.size(); ++i) {
        vertices.emplace_back(path.points[i].x, path.points[i].y);
        bulges.push_back(i < path.bulges.size() ? path.bulges[i] : 0.0);
    }
    if (hatch->appendLoop(OdDbHatch::kDefault, vertices, bulges) != eOk) {
        return OdDbEntityPtr();
    }
    return OdDbEntityPtr(hatch.get());
}

OdDbEntityPtr MakeLine(OdDbDatabase* db, const OdGePoint3d& from, const OdGePoint3d& to) {
    OdDbLinePtr line = OdDbLine::createObject();
    if (db) {
        line->setDatabaseDefaults(db);
    }
    line->setColor(MakeMeasureLineColor());
    line->setStartPoint(from);
    line->setEndPoint(to);
    return OdDbEntityPtr(line.get());
}

// --- preview ---

CMeasureFigure::CMeasureFigure(const std::shared_ptr<TQZDraggerDrawParam>& param,
                               std::function<std::vector<OdDbEntityPtr>()> build)
    : CEntityHelperBase(param ? param->database : OdDbDatabasePtr(),
                        param ? param->helperView : OdGsViewPtr(), param ? param->model : OdGsModelPtr(),
                        param ? param->snapManager : IQZSnapManagerPtr(), 1, 0),
      m_build(std::move(build)) {}

// Takes the figure off the view while its entities still exist.
CMeasureFigure::~CMeasureFigure() {
    Hide();
}

// The old entities must leave the view before Rebuild replaces them, otherwise the view would go
// on showing entities the figure no longer holds.
void CMeasureFigure::Update() {
    HideFromView();
    Rebuild();
    ShowInView();
    RefreshView(GetEntities());
}

void CMeasureFigure::Hide() {
    HideFromView();
}

// --- commit ---

OdDbObjectId CommitMeasureBlock(OdDbDatabase* db, const std::wstring& className,
                                const CCustomEntityTypeBase& record, const std::vector<OdDbEntityPtr>& parts,
                                const OdDbObjectId& layer, ICadViewWndBase* view) {
    if (!db || parts.empty()) {
        return OdDbObjectId();
    }
    // XData can only be attached under a registered application name, so this precedes setXData.
    EnsureMarkApp(db);
    OdDbObjectId refId;
    OdDbEntityPtr reference;
    const bool ok = RunRecordedChange(
        db,
        [&] {
            OdDbSymbolTablePtr blocks =
                OdDbSymbolTable::cast(db->getBlockTableId().safeOpenObject(OdDb::kForWrite).get());
            if (!blocks) {
                throw OdError(eNotThatKindOfClass);
            }
            OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
            // The GUID keeps the block names of several measures of one class apart.
            block->setName((className + L"_" + CreateGuidString()).c_str());
            // The block joins the table before it is filled, which gives the id the reference
            // needs further down.
            const OdDbObjectId blockId = blocks->add(block.get());
            for (const OdDbEntityPtr& part : parts) {
                if (!part) {
                    continue;
                }
                // The parts keep their own colours; their layer is the block's "0" so that they follow
                // the reference's layer.
                part->setLayer(db->getLayerZeroId());
                block->appendOdDbEntity(part.get());
            }
            // MarkText expects exactly this order: application item first, then the record's
            // string.
            OdResBufPtr head = OdResBuf::newRb(OdResBuf::kDxfRegAppName, OdString(L"QZPLANORA"));
            head->setNext(OdResBuf::newRb(OdResBuf::kDxfXdAsciiString, OdString(record.ToJsonText())));
            odThrowIfFailed(block->setXData(head.get()));

            OdDbBlockTableRecordPtr space =
                OdDbBlockTableRecord::cast(CurrentSpaceId(db).safeOpenObject(OdDb::kForWrite).get());
            if (!space) {
                throw OdError(eNotThatKindOfClass);
            }
            OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
            ref->setDatabaseDefaults(db);
            ref->setBlockTableRecord(blockId);
            // The parts were built in drawing coordinates, so inserting the block at the origin
            // leaves them where they were measured.
            ref->setPosition(OdGePoint3d(0, 0, 0));
            // With a null layer the reference stays on the one the database defaults gave it.
            if (!layer.isNull()) {
                ref->setLayer(layer);
            }
            refId = space->appendOdDbEntity(ref.get());
            reference = OdDbEntityPtr(ref.get());
        },
        L"Add measure object error:%s", L"Add measure object error: Unknown exception is caught...");
    if (!ok) {
        return OdDbObjectId();
    }
    // Reached only after the change has succeeded, so the view never gets a reference that was
    // rolled back.
    if (view) {
        std::vector<OdDbEntityPtr> changed{reference};
        view->OnEntitiesChanged(changed);
    }
    return refId;
}
