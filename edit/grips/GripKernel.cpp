/*
 * Shows the grips of the entities given to the kernel, and lets the mouse hover, pick and drag
 * them to reshape those entities. A grip's status ties the parts together: it decides the colour,
 * what a click does and which grips a move takes. A click, or a long enough hover, turns grips
 * hot; CreateDragMge then marks them as drag images and hands back a drag object, which runs
 * through Start, Drag and then Commit or Cancel. While dragging, clones are moved and shown;
 * Commit moves the database entities in one transaction and rebuilds their grips. The drag vector
 * held by the kernel exists from Start to EndImages and is the sign that a drag is running.
 */
#include "edit/grips/GripKernel.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/DebugLog.h"
#include "edit/input/TransientEntity.h"
#include "kit/db/DbHostAppServices.h"
#include "kit/runtime/RxDictionary.h"
#include "kit/runtime/RxVariantValue.h"
#include "view/CadViewWndBase.h"
#include "view/SnapManager.h"
#include "view/tools/PointAlign.h"

ODRX_CONS_DEFINE_MEMBERS(CQZGripData, OdRxObject)
ODRX_CONS_DEFINE_MEMBERS(CQZGripDrag, OdRxObject)

namespace {

// UpdateHover subtracts two of these readings. A steady clock never runs backwards, so a change of
// the system time can't upset the hover delay.
std::uint64_t SteadyMilliseconds() {
    return std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

// Gives null for a null id and for an object that is not an entity, so callers test the result
// before they use it.
OdDbEntityPtr OpenEntity(const OdDbObjectId& id, OdDb::OpenMode mode) {
    if (id.isNull()) {
        return OdDbEntityPtr();
    }
    return OdDbEntity::cast(id.openObject(mode).get());
}

// Like the two helpers below, this does nothing without a parameter block or view, so the kernel
// also runs with nothing to draw on.
void AddToHelperView(const std::shared_ptr<TQZDraggerDrawParam>& param, OdGiDrawable* drawable) {
    if (param && param->helperView) {
        param->helperView->add(drawable, param->model.get());
    }
}

void EraseFromHelperView(const std::shared_ptr<TQZDraggerDrawParam>& param, OdGiDrawable* drawable) {
    if (param && param->helperView) {
        param->helperView->erase(drawable);
    }
}

// The drawable stays in the view while its fields change, so the model has to be told before the
// change shows in the picture.
void NotifyModel(const std::shared_ptr<TQZDraggerDrawParam>& param, OdGiDrawable* drawable) {
    if (param && param->model) {
        param->model->onModified(drawable, nullptr);
    }
}

// The entity's grip list answered as grip data when it can, else as points (grip data without index
// information then stays null on the grip).
bool QueryGrips(const OdDbEntity* ent, const CQZGripMgekernel& kernel, OdDbGripDataPtrArray& data,
                OdGePoint3dArray& points) {
    // Grip data comes first because it carries a grip's own functions for drawing, hovering and
    // status. Plain points are the fallback.
    if (ent->getGripPoints(data, kernel.GetViewUnitSize(), kernel.GripSize(), kernel.ViewDirection(), 0) == eOk) {
        return true;
    }
    // BuildEntityGrips takes an empty data array as the sign to use the points, so whatever a
    // failed query left behind must go.
    data.clear();
    return ent->getGripPoints(points) == eOk;
}

// Moves the grips of an entity by their data (when every grip carries data) or by their indices.
void MoveGrips(OdDbEntity* ent, const CQZGripMgekernel& kernel, const OdDbObjectId& id, const OdGeVector3d& offset,
               bool notify) {
    std::vector<int> indices;
    // One grip without data is enough to send the whole move down the index path, because the data
    // list could not name that grip. An entity without grips goes there too, with an empty list.
    const bool allData = kernel.GetHotGripIndices(id, indices);
    if (allData) {
        OdDbGripDataPtrArray fresh;
        OdGePoint3dArray unusedPoints;
        if (notify) {
            // The clone gives its own grips, so its own status functions hear about the move.
            QueryGrips(ent, kernel, fresh, unusedPoints);
        } else {
            // On commit the entity itself moves, so the grip data stored when its grips were built
            // is used instead of a new query.
            for (const auto& g : kernel.GetEntityGrips(id)) {
                fresh.push_back(g->gripData);
            }
        }
        OdDbGripDataPtrArray list;
        for (int i : indices) {
            // The indices count in the kernel's stored grips, while a clone answers afresh and may
            // give fewer. With 4 fresh grips, index 4 is left out instead of being read past the
            // end.
            if (i < int(fresh.size())) {
                list.push_back(fresh[std::size_t(i)]);
            }
        }
        if (notify) {
            // The start call goes to the clone's whole grip list, moved or not, and the matching
            // end call follows the move. The id is null because the clone has no place in the
            // database.
            for (const auto& g : fresh) {
                if (g && g->gripOpStatFunc()) {
                    g->gripOpStatFunc()(g.get(), OdDbObjectId(), OdDbGripOperations::kGripStart);
                }
            }
        }
        ent->moveGripPointsAt(list, offset, 0);
        if (notify) {
            ent->gripStatus(OdDbGripOperations::kGripEnd);
            for (const auto& g : fresh) {
                if (g && g->gripOpStatFunc()) {
                    g->gripOpStatFunc()(g.get(), OdDbObjectId(), OdDbGripOperations::kGripEnd);
                }
            }
        }
        return;
    }
    // Without grip data a grip is known to the entity by its position in the list that
    // getGripPoints answered.
    OdIntArray list;
    for (int i : indices) {
        list.push_back(i);
    }
    ent->moveGripPointsAt(list, offset);
    if (notify) {
        ent->gripStatus(OdDbGripOperations::kGripEnd);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Grip drawables

bool CQZGripData::ComputeDragPoint(OdGePoint3d& out) const {
    // Gives a position only for a grip that is being dragged, and leaves the output alone
    // otherwise. The grip keeps its distance from the base: a grip at (10, 0) dragged from base
    // (2, 2) to (5, 6) is shown at (13, 4).
    if (status != OdDbGripOperations::kDragImageGrip || !gripData || !owner || !owner->DragVector()) {
        return false;
    }
    const auto& v = owner->DragVector();
    out = point + (v->last - v->base);
    return true;
}

void CQZGripData::viewportDraw(OdGiViewportDraw* vd) const {
    if (invisible || !owner) {
        return;
    }
    const int size = owner->GripSize();
    // A grip with its own draw function goes first. If that function returns false, the standard
    // square below is drawn after all. The drag point is passed as null unless the grip is being
    // dragged.
    if (gripData && gripData->viewportDraw()) {
        OdGePoint3d dragPoint;
        const bool moved = ComputeDragPoint(dragPoint);
        if (gripData->viewportDraw()(gripData.get(), vd, entity, OdDbGripOperations::DrawType(status),
                                     moved ? &dragPoint : nullptr, size)) {
            return;
        }
    }
    OdGePoint2d pixels;
    vd->viewport().getNumPixelsInUnitSquare(point, pixels);
    // The scale turns eye coordinates into pixels below, so without a positive value in both
    // directions there is no place to draw the square.
    if (pixels.x <= 0.0 || pixels.y <= 0.0) {
        return;
    }
    // The square lies on whole device pixels: 2 x grip size of them across, the pixel of the grip's
    // point among them, so it keeps its size at any zoom and matches the pick aperture.
    OdGePoint2d lowerLeft, upperRight;
    vd->viewport().getViewportDcCorners(lowerLeft, upperRight);
    const OdGePoint3d eye = vd->viewport().getWorldToEyeTransform() * point;
    // The middle of the viewport plus the scaled eye offset gives the device position, rounded
    // down to a whole pixel. Device y grows downwards, hence the minus in the next line. With a
    // grip size of 5, a point at x = 100.7 falls on pixel 100 and the square runs from 95 to 105,
    // its corners at 95.5 and 104.5.
    const double dcX = std::floor((lowerLeft.x + upperRight.x) / 2.0 + eye.x * pixels.x);
    const double dcY = std::floor((lowerLeft.y + upperRight.y) / 2.0 - eye.y * pixels.y);
    const double left = dcX - size, right = dcX + size, top = dcY - size, bottom = dcY + size;
    // Areas get their edge drawn too: half a pixel in, the edge's pen ends at the square's border.
    const OdGePoint3d corners[4] = {OdGePoint3d(left + 0.5, bottom - 0.5, 0), OdGePoint3d(right - 0.5, bottom - 0.5, 0),
                                    OdGePoint3d(right - 0.5, top + 0.5, 0), OdGePoint3d(left + 0.5, top + 0.5, 0)};
    OdGiSubEntityTraits& traits = vd->subEntityTraits();
    traits.setColor(owner->ColorFor(status));
    // The corners are inset by just half a pixel, so a wider pen would draw beyond the square.
    traits.setLineWeight(OdDb::kLnWt000);
    traits.setFillType(kOdGiFillAlways);
    vd->geometry().polygonDc(4, corners);
    if (status == OdDbGripOperations::kWarmGrip) {
        // The outline's pen runs along the outermost pixels, inside the square.
        traits.setFillType(kOdGiFillNever);
        traits.setColor(owner->ContourColor());
        // A polyline does not close itself, so the first corner is repeated at the end.
        const OdGePoint3d outline[5] = {corners[0], corners[1], corners[2], corners[3], corners[0]};
        vd->geometry().polylineDc(5, outline);
    }
}

bool CQZGripDrag::worldDraw(OdGiWorldDraw* wd) const {
    // There is no image before the first DragTo, or when the entity can't be cloned. True then
    // says that drawing is finished.
    if (!m_image) {
        return true;
    }
    // Filled entities are dragged as outlines.
    wd->subEntityTraits().setFillType(kOdGiFillNever);
    return m_image->worldDraw(wd);
}

// Starts from the untouched entity at each step instead of the last clone, so the offset is always
// the full way from the base. Moving to 3 and then to 5 shows offsets of 3 and 5, not 8. The old
// image is dropped first, so an early return leaves nothing outdated on the screen.
void CQZGripDrag::DragTo(const OdGePoint3d& from, const OdGePoint3d& to) {
    clone.release();
    m_image.release();
    OdDbEntityPtr ent = OpenEntity(entity, OdDb::kForRead);
    if (!ent || !owner || !ent->cloneMeForDragging()) {
        return;
    }
    OdDbEntityPtr copy = OdDbEntity::cast(ent->clone().get());
    if (!copy) {
        return;
    }
    copy->setPropertiesFrom(ent.get());
    MoveGrips(copy.get(), *owner, entity, to - from, true);
    clone = copy;
    m_image = CTransientEntity::Make(copy);
}

// Runs inside Commit's transaction. It throws on failure instead of returning, because the
// exception is what makes Commit roll back the entities already moved.
void CQZGripDrag::CommitTo(const OdGePoint3d& from, const OdGePoint3d& to) {
    OdDbEntityPtr ent = OdDbEntity::cast(entity.safeOpenObject(OdDb::kForWrite).get());
    if (!ent) {
        throw OdError(eNotThatKindOfClass);
    }
    MoveGrips(ent.get(), *owner, entity, to - from, false);
}

// Just tells the entity that the drag is over. There is no geometry to put back: dragging moves a
// clone, and a failed commit has already been rolled back.
void CQZGripDrag::AbortDrag() {
    if (OdDbEntityPtr ent = OpenEntity(entity, OdDb::kForRead)) {
        ent->dragStatus(OdDbGripOperations::kDragAbort);
    }
}

// ---------------------------------------------------------------------------------------------------
// Grip data manager

CQZGripDataMge::CQZGripDataMge(std::shared_ptr<TQZDraggerDrawParam> param, CQZGripMgekernel* kernel)
    : m_param(std::move(param)), m_kernel(kernel) {}

CQZGripDataMge::~CQZGripDataMge() { RemoveAll(); }

CQZGripDataPtr CQZGripDataMge::AddGrip(const OdDbObjectId& entity, const OdDbGripDataPtr& data,
                                       const OdGePoint3d& point) {
    OdSmartPtr<CQZGripData> grip = OdSmartPtr<CQZGripData>(CQZGripData::desc()->create());
    grip->entity = entity;
    grip->gripData = data;
    grip->point = point;
    grip->owner = m_kernel;
    AddToHelperView(m_param, grip.get());
    // The map owns the grip and is keyed by its raw address, so RemoveGrip and Changed can look it
    // up from a plain pointer.
    m_grips[grip.get()] = grip;
    return grip;
}

void CQZGripDataMge::RemoveGrip(CQZGripData* grip) {
    auto it = m_grips.find(grip);
    if (it == m_grips.end()) {
        return;
    }
    // Holds a reference so the grip outlives its removal from both the view and the map. Without
    // it the raw pointer could dangle halfway through.
    CQZGripDataPtr keep = it->second;
    EraseFromHelperView(m_param, grip);
    m_grips.erase(it);
}

void CQZGripDataMge::RemoveAll() {
    // The map is emptied before the view is touched, so a call that comes back here during the
    // loop finds no grips. The local map keeps them alive until the loop is done.
    auto grips = std::move(m_grips);
    m_grips.clear();
    for (auto& [ptr, keep] : grips) {
        EraseFromHelperView(m_param, ptr);
    }
}

void CQZGripDataMge::Changed(CQZGripData* grip) {
    // A drag can still hold grips that have been removed here. Their fields may still be set, but
    // the model hears nothing about a drawable that has left the view.
    if (m_grips.count(grip)) {
        NotifyModel(m_param, grip);
    }
}

// Status changes go through here so that the field and the picture stay in step. Setting the field
// directly would leave the old colour on the screen.
void CQZGripDataMge::SetGripStatus(CQZGripData* grip, int status) {
    grip->status = status;
    Changed(grip);
}

void CQZGripDataMge::SetGripInvisible(CQZGripData* grip, int value) {
    grip->invisible = value;
    Changed(grip);
}

void CQZGripDataMge::SetGripShared(CQZGripData* grip, int value) {
    grip->shared = value;
    Changed(grip);
}

// ---------------------------------------------------------------------------------------------------
// Kernel: settings, grip sets, display

std::uint64_t (*CQZGripMgekernel::s_clock)() = &SteadyMilliseconds;

CQZGripMgekernel::CQZGripMgekernel(std::shared_ptr<TQZDraggerDrawParam> param, OdGsDevicePtr device)
    : m_device(std::move(device)), m_param(std::move(param)) {
    // Used when there is no database or no application services to read the setting from.
    int gripSize = 5;
    if (m_param && m_param->database && m_param->database->appServices()) {
        const OdDbHostAppServices* services = m_param->database->appServices();
        gripSize = services->getGRIPSIZE();
        m_objectLimit = services->getGRIPOBJLIMIT();
        m_warmColor = std::uint16_t(services->getGRIPCOLOR());
        m_hoverColor = std::uint16_t(services->getGRIPHOVER());
        m_hotColor = std::uint16_t(services->getGRIPHOT());
    }
    m_gripSize = gripSize;
    ICadViewWndBase* wnd =
        m_param && m_param->snapManager ? m_param->snapManager->GetViewWnd() : nullptr;
    const double dpi = wnd ? wnd->GetSystemDpi() : 96.0;
    // The size is scaled for screens that differ from 96 dpi, and the fraction is cut off: 5 at
    // 144 dpi gives 7.5, so 7. A dpi of zero or less leaves the setting as it is.
    if (dpi > 0.0 && std::fabs(dpi - 96.0) > 1e-10) {
        m_gripSize = int(double(gripSize) * dpi / 96.0);
    }
    m_gripDataMge = std::make_shared<CQZGripDataMge>(m_param, this);
}

// The grips point back to this kernel, so they have to leave the view while it still exists.
CQZGripMgekernel::~CQZGripMgekernel() {
    ClearAll();
    m_gripDataMge.reset();
}

// Any status other than warm and hover takes the hot colour, which includes grips that are being
// dragged.
std::uint16_t CQZGripMgekernel::ColorFor(int status) const {
    switch (status) {
        case OdDbGripOperations::kWarmGrip:
            return m_warmColor;
        case OdDbGripOperations::kHoverGrip:
            return m_hoverColor;
        default:
            return m_hotColor;
    }
}

// A unit vector from the target towards the viewer. Without a view, or when position and target
// coincide, it is the Z axis, so callers get a usable direction.
OdGeVector3d CQZGripMgekernel::ViewDirection() const {
    if (!m_param || !m_param->view) {
        return OdGeVector3d::kZAxis;
    }
    OdGeVector3d dir = m_param->view->position() - m_param->view->target();
    return dir.isZeroLength() ? OdGeVector3d::kZAxis : dir.normal();
}

// World units per device pixel: if one unit along X covers 20 pixels, the answer is 0.05. The
// fallback of 1.0 keeps the result positive and avoids a division by zero.
double CQZGripMgekernel::GetViewUnitSize() const {
    if (!m_param || !m_param->view) {
        return 1.0;
    }
    const double perUnit = (m_param->view->worldToDeviceMatrix() * OdGeVector3d::kXAxis).length();
    return perUnit > 0.0 ? 1.0 / perUnit : 1.0;
}

void CQZGripMgekernel::AddEntity(const OdDbObjectId& id) {
    // Adding a known entity again starts it over, with the same status calls as a removal.
    if (m_entities.count(id)) {
        RemoveEntity(id);
    }
    // The entry stays even if the entity yields no grips, so a later RefreshEntity or RebuildAll
    // asks it again.
    m_entities[id] = std::make_shared<TEntityData>(TEntityData{id});
    BuildEntityGrips(id);
}

void CQZGripMgekernel::RemoveEntity(const OdDbObjectId& id) {
    if (!m_entities.count(id)) {
        return;
    }
    RemoveEntityGrips(id, true);
    m_entities.erase(id);
}

void CQZGripMgekernel::RefreshEntity(const OdDbObjectId& id) {
    if (!m_entities.count(id)) {
        return;
    }
    // False leaves out the last status call to the entity, which RemoveEntity does make, because
    // the entity stays in the kernel.
    RemoveEntityGrips(id, false);
    BuildEntityGrips(id);
}

// Drops everything at once, without the status calls to entities and grips that RemoveEntityGrips
// makes. The hover start goes back to zero so that the next hover waits its full time.
void CQZGripMgekernel::ClearAll() {
    if (m_entities.empty()) {
        return;
    }
    m_hovered.clear();
    m_gripSets.clear();
    m_gripDataMge->RemoveAll();
    m_hoverStart = 0;
    m_entities.clear();
}

void CQZGripMgekernel::RebuildAll() {
    m_hovered.clear();
    m_gripSets.clear();
    m_gripDataMge->RemoveAll();
    m_hoverStart = 0;
    // BuildEntityGrips writes to the grip sets and leaves m_entities alone, so this loop over it
    // stays valid.
    for (const auto& [id, data] : m_entities) {
        BuildEntityGrips(id);
    }
}

// An entity that can't be opened or gives no answer gets no grip set, and GetEntityGrips then
// returns an empty list for it. New grips are not yet checked for sharing a point;
// UpdateGripDisplay must run afterwards for that.
void CQZGripMgekernel::BuildEntityGrips(const OdDbObjectId& id) {
    OdDbEntityPtr ent = OpenEntity(id, OdDb::kForRead);
    if (!ent) {
        return;
    }
    OdDbGripDataPtrArray data;
    OdGePoint3dArray points;
    if (!QueryGrips(ent.get(), *this, data, points)) {
        return;
    }
    // Grips are kept in the order the entity answered, because MoveGrips uses positions in this
    // list as indices.
    TEntityGripSet set;
    for (const auto& g : data) {
        if (g) {
            set.grips.push_back(m_gripDataMge->AddGrip(id, g, g->gripPoint()));
        }
    }
    // These grips get null grip data, which later makes GetHotGripIndices choose the move by
    // indices.
    if (data.empty()) {
        for (const auto& p : points) {
            set.grips.push_back(m_gripDataMge->AddGrip(id, OdDbGripDataPtr(), p));
        }
    }
    m_gripSets[id] = std::move(set);
}

void CQZGripMgekernel::RemoveEntityGrips(const OdDbObjectId& id, bool fireDone) {
    // The grips are removed even if the entity no longer opens; just the calls to the entity are
    // skipped.
    OdDbEntityPtr ent = OpenEntity(id, OdDb::kForRead);
    if (ent) {
        ent->gripStatus(OdDbGripOperations::kGripEnd);
    }
    auto it = m_gripSets.find(id);
    if (it != m_gripSets.end()) {
        for (const auto& grip : it->second.grips) {
            if (grip->gripData && grip->gripData->gripOpStatFunc()) {
                grip->gripData->gripOpStatFunc()(grip->gripData.get(), id, OdDbGripOperations::kGripEnd);
            }
            // The grip must leave the hover list as well, or EndHover would later change the
            // status of a grip that is gone.
            m_hovered.erase(std::remove(m_hovered.begin(), m_hovered.end(), grip), m_hovered.end());
            m_gripDataMge->RemoveGrip(grip.get());
        }
    }
    if (fireDone && ent) {
        ent->gripStatus(OdDbGripOperations::kGripStart);
    }
    // The set goes last because the loop above walks through it.
    if (it != m_gripSets.end()) {
        m_gripSets.erase(it);
    }
}

std::vector<CQZGripDataPtr> CQZGripMgekernel::AllGrips() const {
    std::vector<CQZGripDataPtr> all;
    for (const auto& [id, set] : m_gripSets) {
        all.insert(all.end(), set.grips.begin(), set.grips.end());
    }
    return all;
}

// Where grips of one or several entities share a point, one is drawn and the rest are hidden. It
// works on the whole set of grips, so it has to run again after grips are added, rebuilt or
// removed.
void CQZGripMgekernel::UpdateGripDisplay() {
    std::vector<CQZGripDataPtr> all = AllGrips();
    // Flags from an earlier run may describe groups that no longer exist, so grouping starts from
    // a clean state.
    for (auto& g : all) {
        m_gripDataMge->SetGripInvisible(g.get(), 0);
        m_gripDataMge->SetGripShared(g.get(), 0);
    }
    // Sorting by x lets the inner loop stop at the first grip whose x differs. With x values 10,
    // 10 and 4, the first grip is compared with the second and the search ends at the third. A
    // stable sort keeps grips with equal x in their earlier order, so the choice of the visible
    // one doesn't vary.
    std::stable_sort(all.begin(), all.end(),
                     [](const CQZGripDataPtr& a, const CQZGripDataPtr& b) { return a->point.x > b->point.x; });
    const OdGeTol tol(1e-6, 1e-6);
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Already placed in the group of an earlier grip.
        if (all[i]->shared) {
            continue;
        }
        std::vector<CQZGripData*> group{all[i].get()};
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            if (std::fabs(all[j]->point.x - all[i]->point.x) > 1e-6) {
                break;
            }
            if (all[j]->point.isEqualTo(all[i]->point, tol)) {
                group.push_back(all[j].get());
            }
        }
        if (group.size() < 2) {
            continue;
        }
        // The first grip is shown unless another in the group has grip data that doesn't ask to be
        // skipped when shared; the first such grip wins.
        CQZGripData* visible = group.front();
        for (CQZGripData* g : group) {
            if (g->gripData && !g->gripData->skipWhenShared()) {
                visible = g;
                break;
            }
        }
        for (CQZGripData* g : group) {
            m_gripDataMge->SetGripShared(g, 1);
            if (g != visible) {
                m_gripDataMge->SetGripInvisible(g, 1);
            }
        }
    }
}

const std::vector<CQZGripDataPtr>& CQZGripMgekernel::GetEntityGrips(const OdDbObjectId& id) const {
    // The result is a reference, so an unknown id needs an empty list that outlives the call.
    static const std::vector<CQZGripDataPtr> kNone;
    auto it = m_gripSets.find(id);
    return it == m_gripSets.end() ? kNone : it->second.grips;
}

// Collects the grips in drag-image status, not those in hot status, so it finds something only
// after CreateDragMge has marked them. Indices are appended to what the caller passes in. With the
// third of four grips dragged, it adds 2. The result covers the undragged grips too: true means
// that there are grips and that none lacks data.
bool CQZGripMgekernel::GetHotGripIndices(const OdDbObjectId& id, std::vector<int>& indices) const {
    const auto& grips = GetEntityGrips(id);
    bool allData = !grips.empty();
    for (std::size_t i = 0; i < grips.size(); ++i) {
        if (grips[i]->status == OdDbGripOperations::kDragImageGrip) {
            indices.push_back(int(i));
        }
        allData = allData && grips[i]->gripData;
    }
    return allData;
}

// ---------------------------------------------------------------------------------------------------
// Kernel: hover and pick

std::vector<CQZGripDataPtr> CQZGripMgekernel::LocateGripsAt(int x, int y) const {
    std::vector<CQZGripDataPtr> hits;
    if (!m_param || !m_param->view) {
        return hits;
    }
    const OdGeMatrix3d toDevice = m_param->view->worldToDeviceMatrix();
    const OdGeTol tol(1e-4, 1e-4);
    for (const auto& grip : AllGrips()) {
        // The first grip under the cursor sets the place. After that, grips count by their world
        // position, so one that merely looks close on the screen is not picked along. Hidden grips
        // are included, which is how grips sharing a point move together.
        if (hits.empty()) {
            // With a grip size of 5, a grip at device x = 100.7 lies on pixel 100 and is hit from
            // 95 to 105, both ends included.
            const OdGePoint3d s = toDevice * grip->point;
            // Pixel centres: the grip's device point rounds to the pixel it is drawn on.
            if (double(m_gripSize) >= std::fabs(double(x) - std::floor(s.x)) &&
                double(m_gripSize) >= std::fabs(double(y) - std::floor(s.y))) {
                hits.push_back(grip);
            }
        } else if (grip->point.isEqualTo(hits.front()->point, tol)) {
            hits.push_back(grip);
        }
    }
    return hits;
}

// Returns whether a hover was in progress, which UpdateHover needs to know. Grips that have turned
// hot meanwhile keep their status.
bool CQZGripMgekernel::EndHover() {
    if (m_hovered.empty()) {
        return false;
    }
    for (auto& g : m_hovered) {
        if (g->status == OdDbGripOperations::kHoverGrip) {
            m_gripDataMge->SetGripStatus(g.get(), OdDbGripOperations::kWarmGrip);
        }
    }
    m_hovered.clear();
    return true;
}

GripOpResult CQZGripMgekernel::UpdateHover(int x, int y, bool shift, OdGePoint3d* base) {
    GripOpResult code = GripOpResult::eGripOpOk;
    // The old hover is taken back on each move and set again below if the cursor is still on a
    // grip. The hover start is cleared only if nothing was hovered before, so the waiting time
    // adds up over several moves.
    if (!EndHover()) {
        code = GripOpResult::eGripOpFailure;
        m_hoverStart = 0;
    }
    std::vector<CQZGripDataPtr> hits = LocateGripsAt(x, y);
    if (hits.empty()) {
        return code;
    }
    m_hovered = hits;
    for (auto& grip : hits) {
        if (grip->status != OdDbGripOperations::kWarmGrip) {
            continue;
        }
        m_gripDataMge->SetGripStatus(grip.get(), OdDbGripOperations::kHoverGrip);
        // With shift held, or without a hover function, the grip just changes colour.
        if (!grip->gripData || !grip->gripData->hoverFunc() || shift) {
            continue;
        }
        const std::uint64_t now = s_clock();
        if (m_hoverStart == 0) {
            m_hoverStart = now;
        }
        // The function runs once more than 300 ms have passed: with a start at 1000 it is not
        // called at 1300 but is at 1301. The time is checked when the mouse moves, not by a timer.
        if (now - m_hoverStart <= 300) {
            continue;
        }
        const OdResult r = grip->gripData->hoverFunc()(grip->gripData.get(), grip->entity, grip->shared ? 1 : 0);
        code = GripOpResult(int(r));
        // The hover function asked for a drag, so the grip turns hot as if clicked and its point
        // becomes the base. The start is cleared so that the next hover waits again.
        if (code == GripOpResult::eGripOpGetNewGripPoints) {
            m_hoverStart = 0;
            m_gripDataMge->SetGripStatus(grip.get(), OdDbGripOperations::kHotGrip);
            if (base) {
                *base = hits.front()->point;
            }
        }
    }
    return code;
}

int CQZGripMgekernel::OnMouseMove(int x, int y, bool shift, std::shared_ptr<CQZGripDragMge>& drag) {
    OdGePoint3d base;
    bool haveBase = false;
    {
        // A value no real point has. If it is still there after the call, UpdateHover has set no
        // base and no drag can start.
        OdGePoint3d b(1e100, 1e100, 1e100);
        const GripOpResult code = UpdateHover(x, y, shift, &b);
        if (code == GripOpResult::eGripOpFailure) {
            return 0;
        }
        if (code != GripOpResult::eGripOpGetNewGripPoints || b.x == 1e100) {
            return 1;
        }
        base = b;
        haveBase = true;
    }
    std::vector<CQZGripDataPtr> hot = CollectHotGrips();
    if (hot.empty() || !haveBase) {
        return 0;
    }
    auto made = CreateDragMge(hot);
    if (!made->Empty()) {
        made->Start(base, hot);
        drag = made;
    }
    return 1;
}

// Looks through the grips of all entities, so grips picked earlier with shift on other entities
// join the same drag.
std::vector<CQZGripDataPtr> CQZGripMgekernel::CollectHotGrips() const {
    std::vector<CQZGripDataPtr> hot;
    for (const auto& g : AllGrips()) {
        if (g->status == OdDbGripOperations::kHotGrip) {
            hot.push_back(g);
        }
    }
    return hot;
}

bool CQZGripMgekernel::PickGripsAt(int x, int y, bool shift) {
    // Hovered grips go back to warm first, so the tests below meet warm or hot and not the passing
    // hover status.
    EndHover();
    std::vector<CQZGripDataPtr> hits = LocateGripsAt(x, y);
    if (hits.empty()) {
        return false;
    }
    if (shift) {
        // Shift switches the grips at this point as a group: if one of them is hot they all turn
        // warm, otherwise they all turn hot.
        const bool anyHot = std::any_of(hits.begin(), hits.end(), [](const CQZGripDataPtr& g) {
            return g->status == OdDbGripOperations::kHotGrip;
        });
        const int status = anyHot ? OdDbGripOperations::kWarmGrip : OdDbGripOperations::kHotGrip;
        for (auto& g : hits) {
            m_gripDataMge->SetGripStatus(g.get(), status);
        }
        return true;
    }
    // With hot grips already chosen, a plain click leaves the choice alone. The clicked grip then
    // only gives the base point of the drag that OnLButtonDown starts.
    if (!CollectHotGrips().empty()) {
        return true;
    }
    // Our entities offer no hot-grip function of their own, so every grip under the cursor turns hot.
    for (auto& g : hits) {
        m_gripDataMge->SetGripStatus(g.get(), OdDbGripOperations::kHotGrip);
    }
    return true;
}

int CQZGripMgekernel::OnLButtonDown(int x, int y, bool shift, std::shared_ptr<CQZGripDragMge>& drag) {
    const bool picked = PickGripsAt(x, y, shift);
    // Shift gathers grips for a later drag and does not start one.
    if (!picked || shift) {
        return picked ? 1 : 0;
    }
    std::vector<CQZGripDataPtr> hits = LocateGripsAt(x, y);
    if (hits.empty()) {
        return 1;
    }
    std::vector<CQZGripDataPtr> hot = CollectHotGrips();
    if (hot.empty()) {
        return 0;
    }
    auto made = CreateDragMge(hot);
    if (!made->Empty()) {
        // The base is the clicked grip's point, not the cursor position, so a click slightly off
        // the grip doesn't shift the entity.
        made->Start(hits.front()->point, hot);
        drag = made;
    }
    return 1;
}

// The grips must be marked before the sets are searched, since the search goes by that status. An
// entity gets one drag object however many of its grips are dragged, because MoveGrips moves them
// together.
std::shared_ptr<CQZGripDragMge> CQZGripMgekernel::CreateDragMge(const std::vector<CQZGripDataPtr>& hot) {
    auto drag = std::make_shared<CQZGripDragMge>(m_param, this);
    for (const auto& g : hot) {
        m_gripDataMge->SetGripStatus(g.get(), OdDbGripOperations::kDragImageGrip);
    }
    for (const auto& [id, set] : m_gripSets) {
        const bool dragged = std::any_of(set.grips.begin(), set.grips.end(), [](const CQZGripDataPtr& g) {
            return g->status == OdDbGripOperations::kDragImageGrip;
        });
        if (dragged) {
            drag->AddDrag(id);
        }
    }
    return drag;
}

// Puts the point on the plane through the base that is perpendicular to the UCS normal. With the
// base at the origin, the normal along Z and a view direction of (0, 0, 10), the point (3, 4, 7)
// gives t = -0.7 and lands on (3, 4, 0).
OdGePoint3d CQZGripMgekernel::ProjectToGripPlane(const OdGePoint3d& point, const OdGePoint3d& base) const {
    if (!m_param || !m_param->view) {
        return base;
    }
    const OdGeVector3d normal = CurrentUcsNormal(m_param->database.get());
    const OdGeVector3d viewDir = m_param->view->position() - m_param->view->target();
    // The view direction comes first because it keeps the point under the cursor. When the view
    // looks along the plane that line never meets it, so the normal is used instead.
    for (const OdGeVector3d& along : {viewDir, normal}) {
        const double denom = along.dotProduct(normal);
        if (along.isZeroLength() || std::fabs(denom) < 1e-12) {
            continue;
        }
        const double t = (base - point).dotProduct(normal) / denom;
        return point + along * t;
    }
    return base;
}

void CQZGripMgekernel::SetDrawDragging(bool on) {
    OdRxDictionary* props = m_device ? m_device->properties() : nullptr;
    if (!props || !props->has(L"DrawDragging")) {
        return;
    }
    // The device's own setting comes back after the drag.
    if (on) {
        // The saved value is what the off call writes back, so the calls must come in pairs, as in
        // Start and EndImages.
        m_drawDraggingBefore = odGsGetBoolProperty(m_device.get(), L"DrawDragging", true);
        props->putAt(L"DrawDragging", OdRxVariantValue(true));
    } else {
        props->putAt(L"DrawDragging", OdRxVariantValue(m_drawDraggingBefore));
    }
}

// ---------------------------------------------------------------------------------------------------
// Drag

CQZGripDragMge::CQZGripDragMge(std::shared_ptr<TQZDraggerDrawParam> param, CQZGripMgekernel* kernel)
    : m_param(std::move(param)), m_kernel(kernel) {}

CQZGripDragMge::~CQZGripDragMge() {
    // A drag object dropped in the middle of a drag still cleans up the view and the grips. After
    // Commit or Cancel the vector is gone and nothing happens here.
    if (m_kernel && m_kernel->DragVector()) {
        Cancel();
    }
}

void CQZGripDragMge::AddDrag(const OdDbObjectId& entity) {
    CQZGripDragPtr drag = OdSmartPtr<CQZGripDrag>(CQZGripDrag::desc()->create());
    drag->entity = entity;
    drag->owner = m_kernel;
    m_drags.push_back(drag);
}

void CQZGripDragMge::Start(const OdGePoint3d& base, std::vector<CQZGripDataPtr> hot) {
    m_hotGrips = std::move(hot);
    // Base and last point start out equal, so a dragged grip is first shown where it stands.
    m_kernel->DragVectorRef() = std::make_shared<CQZGripDragVector>(CQZGripDragVector{base, base});
    m_rubberBand = CRubberBand::createObject();
    auto where = std::make_shared<TEntityAddToViewParam>();
    if (m_param) {
        where->view = m_param->helperView;
        where->model = m_param->model;
        where->snapManager = m_param->snapManager;
    }
    m_rubberBand->Init(m_param ? m_param->database : OdDbDatabasePtr(), where, base, 1.0, 2, 1.0, 0, 1, 0);
    for (const auto& d : m_drags) {
        if (OdDbEntityPtr ent = OpenEntity(d->entity, OdDb::kForRead)) {
            ent->dragStatus(OdDbGripOperations::kDragStart);
        }
    }
    m_kernel->SetDrawDragging(true);
    // The drag objects have no image yet and draw nothing until the first Drag.
    for (const auto& d : m_drags) {
        AddToHelperView(m_param, d.get());
    }
}

void CQZGripDragMge::Drag(const OdGePoint3d& point) {
    const auto& vector = m_kernel->DragVector();
    if (!vector) {
        return;
    }
    const OdGePoint3d base = vector->base;
    OdGePoint3d aligned = point;
    bool alignedApplied = false;
    // At the base itself there is no direction to align, so the point is used as it is.
    if (!point.isEqualTo(base) && m_param && m_param->view) {
        const OdGeMatrix3d toDevice = m_param->view->worldToDeviceMatrix();
        // Alignment to the axes goes first; the angle snap is tried only if that did not apply.
        alignedApplied = AlignPointOrtho(toDevice, base, aligned, 5.0) || SnapPointToAngle(toDevice, base, aligned, 5.0);
    }
    if (m_rubberBand) {
        m_rubberBand->SetEndPoint(aligned);
        m_rubberBand->SetExtension(alignedApplied ? 1 : 0, 0);
        m_rubberBand->Refresh();
    }
    vector->last = aligned;
    // The rubber band and the drag vector follow the aligned point, while the entities move to its
    // projection on the grip plane.
    const OdGePoint3d p = m_kernel->ProjectToGripPlane(aligned, base);
    for (const auto& d : m_drags) {
        d->DragTo(base, p);
        // DragTo has replaced the image inside the same drawable, which the view can't notice by
        // itself.
        NotifyModel(m_param, d.get());
    }
}

void CQZGripDragMge::EndImages() {
    for (const auto& d : m_drags) {
        EraseFromHelperView(m_param, d.get());
    }
    // From here on the drag counts as over: another Commit or Cancel returns at once, and so does
    // the destructor.
    m_kernel->DragVectorRef().reset();
    m_kernel->SetDrawDragging(false);
    if (m_rubberBand) {
        m_rubberBand->EraseFromView();
        m_rubberBand.release();
    }
}

// Must come after the entities have moved, because MoveGrips finds the grips to move by their drag
// status.
void CQZGripDragMge::HotBackToWarm() {
    for (auto& g : m_hotGrips) {
        m_kernel->DataMge()->SetGripStatus(g.get(), OdDbGripOperations::kWarmGrip);
    }
    m_hotGrips.clear();
}

void CQZGripDragMge::Commit(const OdGePoint3d& point) {
    if (!m_kernel->DragVector()) {
        return;
    }
    // Copied now, because EndImages resets the vector that holds it.
    const OdGePoint3d base = m_kernel->DragVector()->base;
    EndImages();
    // The point is projected but not aligned here, so the alignment that Drag shows counts only if
    // the caller passes an aligned point.
    const OdGePoint3d p = m_kernel->ProjectToGripPlane(point, base);
    OdDbDatabase* db = m_param ? m_param->database.get() : nullptr;
    bool ok = false;
    if (db) {
        db->disableUndoRecording(false);
        try {
            // One undo record and one transaction cover all dragged entities, so a single undo
            // takes back the whole drag and an error in one entity leaves none of them moved.
            db->startUndoRecord();
            db->startTransaction();
            for (const auto& d : m_drags) {
                d->CommitTo(base, p);
            }
            db->endTransaction();
            // Set after the transaction has ended, so an error there also counts as a failed
            // commit. Without a database it stays false and the drag is treated as aborted.
            ok = true;
        } catch (const OdError& e) {
            LogDebugLine(L"Drag entity grip error:[%ls]", e.description().c_str());
            db->abortTransaction();
        } catch (...) {
            LogDebugLine(L"Drag entity grip error: Unknown exception is caught...");
            db->abortTransaction();
        }
        // Both handlers catch without throwing on, so recording is switched off again after
        // success and failure alike.
        db->disableUndoRecording(true);
    }
    // The drag still holds the old grips, and RefreshEntity below replaces them.
    HotBackToWarm();
    if (ok) {
        std::vector<OdDbEntityPtr> changed;
        std::vector<OdDbObjectId> seen;
        // A pass of its own, so the dragged entities have all been told of the end before the
        // first of them has its grips rebuilt.
        for (const auto& d : m_drags) {
            if (OdDbEntityPtr ent = OpenEntity(d->entity, OdDb::kForRead)) {
                ent->dragStatus(OdDbGripOperations::kDragEnd);
            }
        }
        for (const auto& d : m_drags) {
            if (std::find(seen.begin(), seen.end(), d->entity) != seen.end()) {
                continue;
            }
            seen.push_back(d->entity);
            if (OdDbEntityPtr ent = OpenEntity(d->entity, OdDb::kForRead)) {
                changed.push_back(ent);
            }
            // The stored grips still have their old points, so they are built again from the moved
            // entity.
            m_kernel->RefreshEntity(d->entity);
        }
        ICadViewWndBase* wnd = m_param && m_param->snapManager ? m_param->snapManager->GetViewWnd() : nullptr;
        // The view is told once, with the complete list, instead of once per entity.
        if (wnd && !changed.empty()) {
            wnd->OnEntitiesChanged(changed);
        }
    } else {
        for (const auto& d : m_drags) {
            d->AbortDrag();
        }
    }
    // Rebuilt grips have lost their shared and hidden flags, and moved ones may now meet other
    // grips.
    m_kernel->UpdateGripDisplay();
}

// No transaction is needed, since until Commit only clones have been moved.
void CQZGripDragMge::Cancel() {
    if (!m_kernel->DragVector()) {
        return;
    }
    EndImages();
    for (const auto& d : m_drags) {
        d->AbortDrag();
    }
    HotBackToWarm();
}
