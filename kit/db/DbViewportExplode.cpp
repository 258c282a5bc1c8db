// Exploding a paper-space viewport: what it shows of model space, as paper entities.
#include <algorithm>
#include <cmath>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDimStyleOverride.h"
#include "kit/db/DbDimStyleTableRecord.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbViewport.h"
#include "kit/ge/GeCurveCurveInt3d.h"
#include "kit/ge/GeLineSeg3d.h"

namespace {

struct Rect {
    double x0, y0, x1, y1;
    bool inside(const OdGePoint3d& p, double tol = 1e-9) const {
        return p.x >= x0 - tol && p.x <= x1 + tol && p.y >= y0 - tol && p.y <= y1 + tol;
    }
};

// Where a curve crosses the rectangle's edges, as the curve's parameters.
std::vector<double> edgeCrossings(const OdDbCurve* c, const Rect& r) {
    std::vector<double> params;
    std::unique_ptr<OdGeCurve3d> g;
    if (c->getOdGeCurve(g) != eOk)
        return params;
    const OdGePoint3d corners[4] = {{r.x0, r.y0, 0}, {r.x1, r.y0, 0}, {r.x1, r.y1, 0}, {r.x0, r.y1, 0}};
    for (int i = 0; i < 4; ++i) {
        OdGePoint3d a = corners[i], b = corners[(i + 1) % 4];
        // The edge at the curve's height, so that a flat curve above the paper still meets it.
        OdGePoint3d onCurve = g->evalPoint(g->getInterval().lowerBound());
        a.z = b.z = onCurve.z;
        OdGeLineSeg3d edge(a, b);
        OdGeCurveCurveInt3d cci(*g, edge);
        for (int k = 0; k < cci.numIntPoints(); ++k) {
            double t = 0;
            if (c->getParamAtPoint(cci.intPoint(k), t) == eOk)
                params.push_back(t);
        }
    }
    return params;
}

// The parts of a curve inside the rectangle.
void clipCurve(const OdDbCurvePtr& c, const Rect& r, OdRxObjectPtrArray& out) {
    std::vector<double> cuts = edgeCrossings(c.get(), r);
    OdRxObjectPtrArray pieces;
    if (cuts.empty() || c->getSplitCurves(cuts, pieces) != eOk) {
        pieces.clear();
        pieces.push_back(c);
    }
    for (auto& piece : pieces) {
        OdDbCurvePtr pc = OdDbCurve::cast(piece);
        double s = 0, e = 0;
        OdGePoint3d mid;
        if (!pc || pc->getStartParam(s) != eOk || pc->getEndParam(e) != eOk ||
            pc->getPointAtParam((s + e) / 2, mid) != eOk)
            continue;
        if (r.inside(mid))
            out.push_back(piece);
    }
}

// A dimension the viewport shows at its scale reads the model's figure with the model's sizes scaled:
// as paper geometry it keeps both through its style, lengths counting 1/scale times and sizes scaled,
// so that a picture made again from its points is the one it had.
void keepDimensionReading(OdDbDimension* dim, double scale) {
    OdDbDimStyleTableRecordPtr style = dim->effectiveStyle();
    if (!style || !(scale > 0) || std::fabs(scale - 1) < 1e-12)
        return;
    constexpr std::int16_t kDimlfac = 144, kDimscale = 40;
    odDbSetDimStyleOverride(dim, kDimlfac, OdResBuf::newRb(OdResBuf::kDxfXdReal, style->dimlfac() / scale));
    // DIMSCALE 0 takes the scale from the viewport the dimension is seen through: left as it is.
    if (style->dimscale() > 0)
        odDbSetDimStyleOverride(dim, kDimscale, OdResBuf::newRb(OdResBuf::kDxfXdReal, style->dimscale() * scale));
}

}  // namespace

OdResult OdDbViewport::explode(OdRxObjectPtrArray& entitySet) const {
    OdDbDatabase* db = database();
    if (!db)
        return eNoDatabase;
    if (!isOn())
        return eOk;
    const OdGePoint3d c = centerPoint();
    const Rect rect{c.x - width() / 2, c.y - height() / 2, c.x + width() / 2, c.y + height() / 2};
    if (!(rect.x1 > rect.x0) || !(rect.y1 > rect.y0))
        return eOk;
    const OdGeMatrix3d toPaper = modelToPaper();
    OdDbBlockTableRecordPtr model = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject());
    if (!model)
        return eOk;
    for (const OdDbObjectId& id : model->entityIds()) {
        OdDbEntityPtr ent = OdDbEntity::cast(id.openObject());
        if (!ent || isLayerFrozenInViewport(ent->layerId()))
            continue;
        OdDbEntityPtr copy;
        if (ent->getTransformedCopy(toPaper, copy) != eOk || !copy)
            continue;
        if (OdDbDimension* dim = dynamic_cast<OdDbDimension*>(copy.get()))
            keepDimensionReading(dim, toPaper.getCsXAxis().length());
        if (OdDbCurvePtr curve = OdDbCurve::cast(copy)) {
            clipCurve(curve, rect, entitySet);
            continue;
        }
        // Entities that cannot be cut stay when any of them is inside the rectangle.
        OdGeExtents3d ext;
        if (copy->getGeomExtents(ext) != eOk || !ext.isValidExtents())
            continue;
        const bool apart = ext.maxPoint().x < rect.x0 || ext.minPoint().x > rect.x1 ||
                           ext.maxPoint().y < rect.y0 || ext.minPoint().y > rect.y1;
        if (!apart)
            entitySet.push_back(copy);
    }
    return eOk;
}
