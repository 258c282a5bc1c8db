// Grips of the selected entities: the squares drawn per view, the sets the kernel keeps per entity,
// the hover and pick of grips under the cursor, and the drag that moves the hot grips of real entities
// in one recorded change.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "edit/grips/GripOpResult.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbGripData.h"
#include "kit/gi/GiDrawable.h"
#include "kit/gs/GsDevice.h"
#include "view/tools/QZDraggerBase.h"
#include "view/tools/RubberBand.h"

class CQZGripMgekernel;

// One grip: a square of the kernel's grip size in its status colour, or what the entity's own draw
// function draws for it.
class CQZGripData : public OdGiDrawable {
public:
    ODRX_DECLARE_MEMBERS(CQZGripData);
    CQZGripData() = default;

    bool worldDraw(OdGiWorldDraw*) const override { return false; }
    void viewportDraw(OdGiViewportDraw* vd) const override;

    // Where the grip is drawn while its entity is dragged: the point moved by the drag so far.
    bool ComputeDragPoint(OdGePoint3d& point) const;
    OdDbObjectId EntityId() const { return entity; }

    int status = OdDbGripOperations::kWarmGrip;
    int invisible = 0;
    int shared = 0;
    OdGePoint3d point;
    OdDbGripDataPtr gripData;
    OdDbObjectId entity;
    CQZGripMgekernel* owner = nullptr;
};
using CQZGripDataPtr = OdSmartPtr<CQZGripData>;

// The drag image of one entity: a fresh clone with the dragged grips moved, at every drag step.
class CQZGripDrag : public OdGiDrawable {
public:
    ODRX_DECLARE_MEMBERS(CQZGripDrag);
    CQZGripDrag() = default;

    bool worldDraw(OdGiWorldDraw* wd) const override;

    void DragTo(const OdGePoint3d& from, const OdGePoint3d& to);
    // Moves the real entity's grips; raises what the entity raises.
    void CommitTo(const OdGePoint3d& from, const OdGePoint3d& to);
    void AbortDrag();
    const OdDbEntityPtr& Clone() const { return clone; }

    OdDbObjectId entity;
    OdDbEntityPtr clone;
    CQZGripMgekernel* owner = nullptr;

private:
    OdGiDrawablePtr m_image;
};
using CQZGripDragPtr = OdSmartPtr<CQZGripDrag>;

// Base and last point of the drag in progress.
struct CQZGripDragVector {
    OdGePoint3d base;
    OdGePoint3d last;
};

// Owner of the grip drawables while they are in the helper view.
class CQZGripDataMge {
public:
    CQZGripDataMge(std::shared_ptr<TQZDraggerDrawParam> param, CQZGripMgekernel* kernel);
    ~CQZGripDataMge();

    CQZGripDataPtr AddGrip(const OdDbObjectId& entity, const OdDbGripDataPtr& data, const OdGePoint3d& point);
    void RemoveGrip(CQZGripData* grip);
    void RemoveAll();
    void SetGripStatus(CQZGripData* grip, int status);
    void SetGripInvisible(CQZGripData* grip, int value);
    void SetGripShared(CQZGripData* grip, int value);
    std::size_t Count() const { return m_grips.size(); }

private:
    void Changed(CQZGripData* grip);
    std::shared_ptr<TQZDraggerDrawParam> m_param;
    CQZGripMgekernel* m_kernel;
    std::map<CQZGripData*, CQZGripDataPtr> m_grips;
};

class CQZGripDragMge;

class CQZGripMgekernel {
public:
    struct TEntityData {
        OdDbObjectId id;
    };
    struct TEntityGripSet {
        std::vector<CQZGripDataPtr> grips;
    };

    CQZGripMgekernel(std::shared_ptr<TQZDraggerDrawParam> param, OdGsDevicePtr device);
    ~CQZGripMgekernel();
    CQZGripMgekernel(const CQZGripMgekernel&) = delete;
    CQZGripMgekernel& operator=(const CQZGripMgekernel&) = delete;

    void AddEntity(const OdDbObjectId& id);
    void RemoveEntity(const OdDbObjectId& id);
    void RefreshEntity(const OdDbObjectId& id);
    void ClearAll();
    void RebuildAll();
    void UpdateGripDisplay();
    bool HasEntities() const { return !m_entities.empty(); }

    const std::vector<CQZGripDataPtr>& GetEntityGrips(const OdDbObjectId& id) const;
    // Indices of the entity's drag-image grips; true only when every grip carries grip data.
    bool GetHotGripIndices(const OdDbObjectId& id, std::vector<int>& indices) const;
    // One screen pixel in drawing units.
    double GetViewUnitSize() const;
    OdGeVector3d ViewDirection() const;

    // Hover, pick and the start of a drag; a drag handed back is already started.
    int OnMouseMove(int x, int y, bool shift, std::shared_ptr<CQZGripDragMge>& drag);
    int OnLButtonDown(int x, int y, bool shift, std::shared_ptr<CQZGripDragMge>& drag);
    std::vector<CQZGripDataPtr> LocateGripsAt(int x, int y) const;
    bool EndHover();
    GripOpResult UpdateHover(int x, int y, bool shift, OdGePoint3d* base);
    bool PickGripsAt(int x, int y, bool shift);
    std::vector<CQZGripDataPtr> CollectHotGrips() const;
    std::shared_ptr<CQZGripDragMge> CreateDragMge(const std::vector<CQZGripDataPtr>& hot);

    OdGePoint3d ProjectToGripPlane(const OdGePoint3d& point, const OdGePoint3d& base) const;
    void SetDrawDragging(bool on);

    int GripSize() const { return m_gripSize; }
    int ObjectLimit() const { return m_objectLimit; }
    std::uint16_t ColorFor(int status) const;
    std::uint16_t ContourColor() const { return m_contourColor; }
    const std::shared_ptr<CQZGripDragVector>& DragVector() const { return m_dragVector; }
    std::shared_ptr<CQZGripDragVector>& DragVectorRef() { return m_dragVector; }
    const std::shared_ptr<TQZDraggerDrawParam>& Param() const { return m_param; }
    const std::shared_ptr<CQZGripDataMge>& DataMge() const { return m_gripDataMge; }
    // Every grip, in map order.
    std::vector<CQZGripDataPtr> AllGrips() const;

    // The hover delay's clock in milliseconds; tests set their own.
    static std::uint64_t (*s_clock)();

private:
    void BuildEntityGrips(const OdDbObjectId& id);
    void RemoveEntityGrips(const OdDbObjectId& id, bool fireDone);

    int m_gripSize = 5;
    int m_objectLimit = 100;
    std::uint16_t m_warmColor = 150, m_hoverColor = 11, m_hotColor = 12;
    std::uint16_t m_contourColor = 251;
    OdGsDevicePtr m_device;
    std::shared_ptr<TQZDraggerDrawParam> m_param;
    std::map<OdDbObjectId, std::shared_ptr<TEntityData>> m_entities;
    std::map<OdDbObjectId, TEntityGripSet> m_gripSets;
    std::shared_ptr<CQZGripDataMge> m_gripDataMge;
    std::vector<CQZGripDataPtr> m_hovered;
    std::uint64_t m_hoverStart = 0;
    std::shared_ptr<CQZGripDragVector> m_dragVector;
    bool m_drawDraggingBefore = true;
};

// One drag of the hot grips, from its start to its commit or cancel.
class CQZGripDragMge {
public:
    CQZGripDragMge(std::shared_ptr<TQZDraggerDrawParam> param, CQZGripMgekernel* kernel);
    ~CQZGripDragMge();
    CQZGripDragMge(const CQZGripDragMge&) = delete;
    CQZGripDragMge& operator=(const CQZGripDragMge&) = delete;

    void AddDrag(const OdDbObjectId& entity);
    bool Empty() const { return m_drags.empty(); }
    void Start(const OdGePoint3d& base, std::vector<CQZGripDataPtr> hot);
    void Drag(const OdGePoint3d& point);
    void Commit(const OdGePoint3d& point);
    void Cancel();
    const std::vector<CQZGripDragPtr>& Drags() const { return m_drags; }
    CRubberBand* RubberBand() const { return m_rubberBand.get(); }

private:
    void EndImages();
    void HotBackToWarm();

    std::shared_ptr<TQZDraggerDrawParam> m_param;
    CQZGripMgekernel* m_kernel;
    std::vector<CQZGripDragPtr> m_drags;
    CRubberBandPtr m_rubberBand;
    std::vector<CQZGripDataPtr> m_hotGrips;
};
