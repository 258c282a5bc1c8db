#pragma once

#include <memory>

#include "kit/db/DbObjectId.h"
#include "kit/ge/GePoint3d.h"
#include "kit/runtime/OdArray.h"
#include "kit/runtime/RxObject.h"

class OdDbGripData;

namespace OdDbGripOperations {
// What an editor tells an entity about a grip edit (gripStatus) and its drag (dragStatus).
enum GripStatus { kGripStart = 0, kGripEnd, kGripAbort, kStretch, kMove, kRotate, kScale, kMirror };
enum DragStat { kDragStart = 0, kDragEnd = 1, kDragAbort = 2 };
// How a grip is being drawn: at rest, under the cursor, picked, or on the dragged image.
enum DrawType { kWarmGrip = 0, kHoverGrip, kHotGrip, kDragImageGrip };
}  // namespace OdDbGripOperations

// The entity's own answers for one grip: the cursor resting on it, a status notice, and drawing it
// (drawContext is the drawing layer's viewport drawing; false leaves the standard square).
using OdDbGripHoverFunc = OdResult (*)(OdDbGripData* grip, const OdDbObjectId& entity, int flags);
using OdDbGripStatusFunc = void (*)(OdDbGripData* grip, const OdDbObjectId& entity,
                                    OdDbGripOperations::GripStatus status);
using OdDbGripDrawFunc = bool (*)(OdDbGripData* grip, void* drawContext, const OdDbObjectId& entity,
                                  OdDbGripOperations::DrawType type, const OdGePoint3d* imageGripPoint,
                                  int gripSize);

// One grip of an entity as editors show it: its point and the entity's own data for it.
class OdDbGripData {
public:
    OdDbGripData() = default;
    explicit OdDbGripData(const OdGePoint3d& p, void* appData = nullptr) : m_point(p), m_appData(appData) {}

    const OdGePoint3d& gripPoint() const { return m_point; }
    void setGripPoint(const OdGePoint3d& p) { m_point = p; }
    void* appData() const { return m_appData; }
    void setAppData(void* data) { m_appData = data; }
    // Index of the grip among the entity's grip points (for moveGripPointsAt).
    int index() const { return m_index; }
    void setIndex(int i) { m_index = i; }
    bool skipWhenShared() const { return m_skipWhenShared; }
    void setSkipWhenShared(bool v) { m_skipWhenShared = v; }
    // Grips drawn in each viewport on their own (their point depends on the view).
    bool isPerViewport() const { return m_perViewport; }
    void setIsPerViewport(bool v) { m_perViewport = v; }

    OdDbGripHoverFunc hoverFunc() const { return m_hover; }
    void setHoverFunc(OdDbGripHoverFunc f) { m_hover = f; }
    OdDbGripStatusFunc gripOpStatFunc() const { return m_status; }
    void setGripOpStatFunc(OdDbGripStatusFunc f) { m_status = f; }
    OdDbGripDrawFunc viewportDraw() const { return m_draw; }
    void setViewportDraw(OdDbGripDrawFunc f) { m_draw = f; }

private:
    OdGePoint3d m_point;
    void* m_appData = nullptr;
    int m_index = 0;
    bool m_skipWhenShared = false;
    bool m_perViewport = false;
    OdDbGripHoverFunc m_hover = nullptr;
    OdDbGripStatusFunc m_status = nullptr;
    OdDbGripDrawFunc m_draw = nullptr;
};
using OdDbGripDataPtr = std::shared_ptr<OdDbGripData>;
using OdDbGripDataPtrArray = OdArray<OdDbGripDataPtr>;
