#pragma once

#include <memory>

#include "kit/ge/GePoint3d.h"
#include "kit/runtime/OdArray.h"
#include "kit/runtime/RxObject.h"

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

private:
    OdGePoint3d m_point;
    void* m_appData = nullptr;
    int m_index = 0;
    bool m_skipWhenShared = false;
};
using OdDbGripDataPtr = std::shared_ptr<OdDbGripData>;
using OdDbGripDataPtrArray = OdArray<OdDbGripDataPtr>;
