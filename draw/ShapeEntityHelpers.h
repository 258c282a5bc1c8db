// The entity helpers of the shape tools: a run of line segments, a lightweight polyline, a circle, an
// arc, an ellipse, a spline and a solid hatch. Each makes its entity with the drawing's defaults and the
// current layer (or the layer it is given while that is still a live record); lines, polylines and
// hatches take the current UCS normal when made, the ellipse when it is set.
#pragma once

#include <memory>
#include <vector>

#include "draw/EntityHelperBase.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbEllipse.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSpline.h"
#include "kit/ge/GeCircArc3d.h"
#include "view/tools/QZDraggerBase.h"

// Hides a preview helper (when there is one) and lets it go.
template <class THelper>
void DropHelper(std::shared_ptr<THelper>& helper) {
    if (helper) {
        helper->HideFromView();
        helper.reset();
    }
}

// The layer a helper puts its entity on: the given one while it is still a live record, else the
// drawing's current layer.
OdDbObjectId LayerOrCurrent(OdDbDatabase* db, const OdDbObjectId& layer);

// The Z axis of the drawing's current UCS; (0, 0, 1) when the drawing keeps none.
OdGeVector3d GetCurrentUcsNormal(OdDbDatabase* database);

// The preview of the straight and perpendicular lines: line segments, the last following the cursor.
class CLineEntityHelper : public CEntityHelperBase {
public:
    CLineEntityHelper(std::shared_ptr<TQZDraggerDrawParam> param, const OdGePoint3d& firstPoint,
                      int viewCheck, int snapSource);

    OdDbLinePtr MakeLine(const OdGePoint3d& start, const OdGePoint3d& end) const;
    void AddSegment(const OdGePoint3d& start, const OdGePoint3d& end);
    void SetLastEndPoint(const OdGePoint3d& point);
    // Drops the last segment when at least two are left.
    void RemoveLastSegment();
    OdGePoint3d GetLastEndPoint() const;
    OdGePoint3d GetLastStartPoint() const;
    size_t SegmentCount() const { return m_segments.size(); }

protected:
    std::vector<OdDbEntityPtr> BuildEntities() override;
    void OnCommitted() override { m_segments.clear(); }
    void OnEntityReplaced(const OdDbEntityPtr& before, const OdDbEntityPtr& after) override;
    void CollectSnapGeometry(std::vector<OdGePoint3d>& points, std::vector<OdDbEntityPtr>& entities) override;

private:
    std::shared_ptr<TQZDraggerDrawParam> m_param;
    OdGePoint3d m_firstPoint;
    std::vector<OdDbLinePtr> m_segments;
};

// One lightweight polyline the tool shapes vertex by vertex; with the snap-source flag it offers a copy
// without the moving last vertex to object snap.
class CPolylineEntityHelper : public CEntityHelperBase {
public:
    CPolylineEntityHelper(std::shared_ptr<TQZDraggerDrawParam> param, const OdDbObjectId& layer,
                          int viewCheck, int snapSource);

    OdDbPolylinePtr m_polyline;
    OdDbPolylinePtr m_snapCopy;

protected:
    std::vector<OdDbEntityPtr> BuildEntities() override;
    void OnCommitted() override;
    void OnEntityReplaced(const OdDbEntityPtr& before, const OdDbEntityPtr& after) override;
    void CollectSnapGeometry(std::vector<OdGePoint3d>& points, std::vector<OdDbEntityPtr>& entities) override;

private:
    std::shared_ptr<TQZDraggerDrawParam> m_param;
    OdDbObjectId m_layer;
};

// The helpers that hold one entity of one kind, built on the drawing's current layer or a given one.
template <class TEntity>
class CSingleEntityHelper : public CEntityHelperBase {
public:
    using EntityPtr = OdSmartPtr<TEntity>;
    EntityPtr m_entity;

protected:
    CSingleEntityHelper(const std::shared_ptr<TQZDraggerDrawParam>& param, const OdDbObjectId& layer,
                        int viewCheck, int snapSource);
    std::vector<OdDbEntityPtr> BuildEntities() override;
    void OnCommitted() override { m_entity.release(); }
    void OnEntityReplaced(const OdDbEntityPtr& before, const OdDbEntityPtr& after) override;
    // The kind's own settings of a new entity.
    virtual void SetUpEntity() {}

    std::shared_ptr<TQZDraggerDrawParam> m_param;
    OdDbObjectId m_layer;
};

// A kit error of a geometry setter is logged with the step's text and answers 0.
class CCircleEntityHelper : public CSingleEntityHelper<OdDbCircle> {
public:
    CCircleEntityHelper(std::shared_ptr<TQZDraggerDrawParam> param, int viewCheck, int snapSource);
    // 0 before the circle exists; the tool refreshes the view itself.
    int SetCircle(const OdGePoint3d& centre, double radius);
};

class CArcEntityHelper : public CSingleEntityHelper<OdDbArc> {
public:
    CArcEntityHelper(std::shared_ptr<TQZDraggerDrawParam> param, int viewCheck, int snapSource);
    int SetArc(const OdGePoint3d& centre, double radius, double startAngle, double endAngle);
    int SetFromGeCurve(const OdGeCircArc3d& arc);
};

class CEllipseEntityHelper : public CSingleEntityHelper<OdDbEllipse> {
public:
    CEllipseEntityHelper(std::shared_ptr<TQZDraggerDrawParam> param, const OdDbObjectId& layer, int viewCheck,
                         int snapSource);
    // The full ellipse on the current UCS normal; the view is refreshed whatever the result.
    int SetEllipse(const OdGePoint3d& centre, const OdGeVector3d& majorAxis, double radiusRatio);
};

// A spline the tool shapes by fit points (fitMode non-zero) or control points; in fit mode its fit points
// are offered to object snap.
class CSplineEntityHelper : public CSingleEntityHelper<OdDbSpline> {
public:
    CSplineEntityHelper(std::shared_ptr<TQZDraggerDrawParam> param, int fitMode, int viewCheck,
                        int snapSource);
    int IsFitMode() const { return m_fitMode; }

protected:
    void CollectSnapGeometry(std::vector<OdGePoint3d>& points, std::vector<OdDbEntityPtr>& entities) override;

private:
    int m_fitMode;
};

// A solid hatch without loops: the fill tool adds the boundary.
class CHatchEntityHelper : public CSingleEntityHelper<OdDbHatch> {
public:
    CHatchEntityHelper(std::shared_ptr<TQZDraggerDrawParam> param, const OdDbObjectId& layer, int viewCheck,
                       int snapSource);

protected:
    void SetUpEntity() override;
};
