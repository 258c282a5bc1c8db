// The entity helpers of the line tools: a run of line segments, and one lightweight polyline. Each
// makes its entities with the drawing's defaults, the current UCS normal and the current layer.
#pragma once

#include <memory>
#include <vector>

#include "draw/EntityHelperBase.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbPolyline.h"
#include "view/tools/QZDraggerBase.h"

// The Z axis of the drawing's current UCS; (0, 0, 1) when the drawing keeps none.
OdGeVector3d GetCurrentUcsNormal(OdDbDatabase* database);

// The preview of the straight and perpendicular lines: line segments, the last following the cursor.
class CLineEntityHelper : public CEntityHelperBase {
public:
    CLineEntityHelper(std::shared_ptr<TQZDraggerDrawParam> param, const OdGePoint3d& firstPoint, int viewCheck,
                      int snapSource);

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
    CPolylineEntityHelper(std::shared_ptr<TQZDraggerDrawParam> param, const OdDbObjectId& layer, int viewCheck,
                          int snapSource);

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
