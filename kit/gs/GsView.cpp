/*
 * Holds one view's camera and its list of drawables, and answers zooming, picking, extents and
 * repaint questions from retained pictures. The camera setters end in cameraChanged, whose stamp
 * tells the per-view pictures apart from those still good. Pictures come by two roads: a block
 * with a model goes through blockCache, other drawables through displayList, and both
 * drawingExtents and pick ask them in that order. Picking maps the device rectangle back to
 * drawing units to leave out what is far away, then judges the remaining primitives in device
 * pixels. Changes to models, highlights or frozen layers go to the device as invalidations of
 * differing reach, so that it repaints no more than it must.
 */
#include "kit/gs/GsView.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <unordered_map>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbViewport.h"
#include "kit/gi/GiVectorizer.h"
#include "kit/gs/GsDevice.h"

OdGsView::OdGsView(OdGsDevice* device) : m_device(device) {}

// The items still hold their models here, so each model can be told to forget the drawable before
// the view takes itself off that model. The model gets a bare pointer to this view and must not
// keep it past this point.
OdGsView::~OdGsView() {
    for (auto& item : m_drawables)
        if (item.model) {
            item.model->forgetUnlessShown(item.drawable.get(), this);
            item.model->removeView(this);
        }
}

// The stamp dates everything made for one camera: displayList compares it before reusing a
// view-dependent list, endInteractivity to learn whether the view moved, and blockCache reads
// stamp 1 as a view not placed yet. Any new code that alters the camera fields must end here, or
// old pictures would pass as current.
void OdGsView::cameraChanged() {
    ++m_cameraStamp;
    m_valid = false;
    if (m_device)
        m_device->invalidateCamera(this);
}

// The corners are fractions of the device, y up, and may come in any order. Sorting them here lets
// screenRect count on low being below and left of high.
void OdGsView::setViewport(const OdGePoint2d& lowerLeft, const OdGePoint2d& upperRight) {
    m_vpLow = OdGePoint2d(std::min(lowerLeft.x, upperRight.x), std::min(lowerLeft.y, upperRight.y));
    m_vpHigh = OdGePoint2d(std::max(lowerLeft.x, upperRight.x), std::max(lowerLeft.y, upperRight.y));
    cameraChanged();
}

void OdGsView::getViewport(OdGePoint2d& lowerLeft, OdGePoint2d& upperRight) const {
    lowerLeft = m_vpLow;
    upperRight = m_vpHigh;
}

// Turns the fractions into pixels and flips y, since device rows run down. On a device of 800 by
// 600 the viewport (0, 0)-(0.5, 0.5) gives x 0 to 400 and y 300 to 600, the lower left quarter.
// Without a device the rectangle has no size.
OdGsDCRect OdGsView::screenRect() const {
    double w = m_device ? double(m_device->width()) : 0, h = m_device ? double(m_device->height()) : 0;
    return OdGsDCRect(long(std::lround(m_vpLow.x * w)), long(std::lround(m_vpHigh.x * w)),
                      long(std::lround((1 - m_vpHigh.y) * h)), long(std::lround((1 - m_vpLow.y) * h)));
}

void OdGsView::setView(const OdGePoint3d& position, const OdGePoint3d& target, const OdGeVector3d& upVector,
                       double fieldWidth, double fieldHeight, Projection projection) {
    m_position = position;
    m_target = target;
    // An eye on its target has no direction to look along, so it is put one unit above the target
    // in z before the direction is normalised.
    if (m_position.isEqualTo(m_target))
        m_position = m_target + OdGeVector3d(0, 0, 1);
    // The direction runs from the target to the eye. The up vector loses its part along it, so
    // that the two stay perpendicular, as viewingMatrix and dolly expect. Looking straight down
    // with up (0, 0, 1) leaves nothing of the up vector, and any perpendicular is taken instead.
    OdGeVector3d dir = (m_position - m_target).normal();
    OdGeVector3d up = upVector - dir * upVector.dotProduct(dir);
    m_up = up.length() > 1e-12 ? up.normal() : dir.perpVector().normal();
    // A zero, negative, infinite or NaN size becomes 1, because pixelsPerUnit divides by both
    // sizes.
    m_fieldWidth = fieldWidth > 0 && std::isfinite(fieldWidth) ? fieldWidth : 1;
    m_fieldHeight = fieldHeight > 0 && std::isfinite(fieldHeight) ? fieldHeight : 1;
    m_projection = projection;
    cameraChanged();
}

void OdGsView::zoom(double factor) {
    // Written as a negated test so that NaN is turned away along with zero and negative factors.
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    // A factor of 2 halves the field, so the drawing appears twice as large. The target stays in
    // the middle.
    m_fieldWidth /= factor;
    m_fieldHeight /= factor;
    cameraChanged();
}

// The vector is in the eye's own axes: x to the right, y up, z towards the eye. Position and
// target move together, so direction, distance and up vector stay as they were.
void OdGsView::dolly(const OdGeVector3d& v) {
    OdGeVector3d dir = (m_position - m_target).normal();
    OdGeVector3d x = m_up.crossProduct(dir).normal();
    OdGeVector3d move = x * v.x + m_up * v.y + dir * v.z;
    m_position += move;
    m_target += move;
    cameraChanged();
}

// Only the up vector turns, about the line of sight. It was perpendicular to that line and remains
// so, which means it needs no new correction.
void OdGsView::roll(double angle) {
    OdGeVector3d dir = (m_position - m_target).normal();
    OdGeMatrix3d rot;
    rot.setToRotation(angle, dir);
    m_up.transformBy(rot);
    cameraChanged();
}

// The rows are the eye's axes and the last column brings the target to the origin, so eye
// coordinates are measured from the target. Looking straight down at (10, 5, 0) with up along y,
// the point (12, 5, 0) becomes (2, 0, 0). zoomExtents relies on that origin.
OdGeMatrix3d OdGsView::viewingMatrix() const {
    OdGeVector3d dir = (m_position - m_target).normal();
    OdGeVector3d x = m_up.crossProduct(dir).normal();
    OdGeVector3d y = dir.crossProduct(x);
    OdGeMatrix3d m;
    const OdGeVector3d rows[3] = {x, y, dir};
    for (unsigned r = 0; r < 3; ++r) {
        m(r, 0) = rows[r].x;
        m(r, 1) = rows[r].y;
        m(r, 2) = rows[r].z;
        m(r, 3) = -(rows[r].x * m_target.x + rows[r].y * m_target.y + rows[r].z * m_target.z);
    }
    return m;
}

// The smaller of the two scales is taken so that the whole field fits the rectangle. A field of
// 100 by 100 in 800 by 600 pixels gives 8 and 6, hence 6. The tiny lower bound keeps the result
// above zero when the rectangle is empty, since deviation divides by it.
double OdGsView::pixelsPerUnit() const {
    OdGsDCRect r = screenRect();
    double sx = double(r.width()) / m_fieldWidth, sy = double(r.height()) / m_fieldHeight;
    return std::max(1e-300, std::min(sx, sy));
}

// The target lands in the middle of the rectangle and y is negated because pixels count downwards.
// With a rectangle of 800 by 600 and 6 pixels per unit, the eye point (10, 10) falls on pixel
// (460, 240).
OdGeMatrix3d OdGsView::worldToDeviceMatrix() const {
    OdGsDCRect r = screenRect();
    double s = pixelsPerUnit();
    double cx = (r.m_min.x + r.m_max.x) / 2.0, cy = (r.m_min.y + r.m_max.y) / 2.0;
    OdGeMatrix3d screen;
    screen(0, 0) = s;
    screen(1, 1) = -s;
    screen(2, 2) = s;
    screen(0, 3) = cx;
    screen(1, 3) = cy;
    return screen * viewingMatrix();
}

// A quarter of a pixel in drawing units, the error allowed to curves made into segments. At 6
// pixels per unit this is about 0.042.
double OdGsView::deviation() const {
    return 0.25 / pixelsPerUnit();
}

void OdGsView::zoomExtents(const OdGePoint3d& minPt, const OdGePoint3d& maxPt) {
    OdGeMatrix3d vm = viewingMatrix();
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    // The three low bits of i choose low or high for x, y and z, which runs through the eight
    // corners. All are needed, since in a turned view any of them may be the outermost.
    for (int i = 0; i < 8; ++i) {
        OdGePoint3d p((i & 1) ? maxPt.x : minPt.x, (i & 2) ? maxPt.y : minPt.y, (i & 4) ? maxPt.z : minPt.z);
        p.transformBy(vm);
        lo[0] = std::min(lo[0], p.x);
        lo[1] = std::min(lo[1], p.y);
        hi[0] = std::max(hi[0], p.x);
        hi[1] = std::max(hi[1], p.y);
    }
    OdGeVector3d dir = (m_position - m_target).normal();
    OdGeVector3d x = m_up.crossProduct(dir).normal();
    OdGeVector3d y = dir.crossProduct(x);
    double cx = (lo[0] + hi[0]) / 2, cy = (lo[1] + hi[1]) / 2;
    // Eye coordinates start at the target, so the centre of the box is an offset from the old
    // target along the eye's x and y. Depth is left alone.
    OdGePoint3d newTarget = m_target + x * cx + y * cy;
    double dist = m_position.distanceTo(m_target);
    double w = hi[0] - lo[0], h = hi[1] - lo[1];
    // A point or a line along one axis still gets a visible field.
    double span = std::max(w, h);
    if (!(span > 0))
        span = 1;
    w = std::max(w, span * 1e-6);
    h = std::max(h, span * 1e-6);
    m_target = newTarget;
    // The eye keeps its direction and its distance from the target; only the place looked at and
    // the field change.
    m_position = newTarget + dir * (dist > 0 ? dist : 1);
    m_fieldWidth = w;
    m_fieldHeight = h;
    cameraChanged();
}

// A drawable is in a view at most once: null or one already present is refused and nothing is
// changed. The pointer to the model may be null, and such a drawable is kept out of the model's
// caches.
bool OdGsView::add(OdGiDrawable* drawable, OdGsModel* model) {
    if (!drawable)
        return false;
    for (const auto& item : m_drawables)
        if (item.drawable.get() == drawable)
            return false;
    Item item{OdGiDrawablePtr(drawable), OdGsModelPtr(model), OdDbObjectId()};
    // Only a block table record gets its id noted here. That id is what sends the drawable through
    // blockCache; with a null one blockCache answers null and displayList makes the picture
    // itself.
    if (!drawable->id().isNull())
        if (OdDbBlockTableRecord::cast(drawable->id().openObject()))
            item.block = drawable->id();
    m_drawables.push_back(item);
    if (model)
        model->addView(this);
    onModelChanged(model, true);
    return true;
}

bool OdGsView::erase(OdGiDrawable* drawable) {
    auto it = std::find_if(m_drawables.begin(), m_drawables.end(),
                           [&](const Item& item) { return item.drawable.get() == drawable; });
    if (it == m_drawables.end())
        return false;
    // Held until the view's own bookkeeping is done: erasing may drop the last reference.
    Item gone = *it;
    m_drawables.erase(it);
    m_viewLists.erase(drawable);
    if (gone.model) {
        gone.model->forgetUnlessShown(drawable, this);
        // Several drawables of the view may share one model, so the view leaves the model, and
        // drops its note of changes seen, only when the last of them goes.
        bool stillUsed = std::any_of(m_drawables.begin(), m_drawables.end(),
                                     [&](const Item& i) { return i.model == gone.model; });
        if (!stillUsed) {
            gone.model->removeView(this);
            m_seen.erase(gone.model.get());
        }
    }
    // The model may be null here. onModelChanged then matches the drawables without a model, drops
    // their per-view lists and has the whole device painted again.
    onModelChanged(gone.model.get(), true);
    return true;
}

void OdGsView::eraseAll() {
    // The list is emptied by the swap before the models are told, so whatever looks at the view's
    // drawables meanwhile finds none, while the local copy keeps them alive until the end.
    std::vector<Item> gone;
    gone.swap(m_drawables);
    for (auto& item : gone)
        if (item.model) {
            item.model->forgetUnlessShown(item.drawable.get(), this);
            item.model->removeView(this);
        }
    m_viewLists.clear();
    m_seen.clear();
    invalidate();
}

void OdGsView::invalidate() {
    m_valid = false;
    if (m_device)
        m_device->invalidate();
}

void OdGsView::onModelChanged(OdGsModel* model, bool whole) {
    m_valid = false;
    // What this view drew per view for the model's drawables is out of date as well.
    for (const auto& item : m_drawables)
        if (item.model.get() == model)
            m_viewLists.erase(item.drawable.get());
    if (!m_device)
        return;
    // The reach of the repaint follows the model. An overlay with a negative paint order lies
    // under the drawing and touches the background, another overlay only the overlays. For the
    // rest, whole asks for a full repaint, and otherwise the device is told of model changes only,
    // whose places takeChangedRects supplies.
    if (model && model->isOverlay() && OdGsModel::paintOrder(model->renderType()) < 0)
        m_device->invalidateBackground();
    else if (model && model->isOverlay())
        m_device->invalidateOverlays();
    else if (whole)
        m_device->invalidate();
    else
        m_device->invalidateModelChanges();
}

// Collects the device rectangles of what changed in the models since the last call, overlays left
// out. False means that some model could not name its changes box by box, so the rectangles do not
// cover everything and the whole view has to be painted.
bool OdGsView::takeChangedRects(std::vector<OdGsDCRect>& rects) {
    bool whole = false;
    OdGeMatrix3d m = worldToDeviceMatrix();
    OdGsDCRect screen = screenRect();
    // Thick lines reach past their boxes: the widest lineweight's half plus a pixel for rounding.
    double pad = 2 + (m_device ? m_device->lineWeightPixelsPerMm() * 2.11 / 2 : 0);
    for (const auto& item : m_drawables) {
        if (!item.model || item.model->isOverlay())
            continue;
        // A model not asked before starts from 0. The count moves forward on each call, so a
        // change is reported to this view once: a caller that takes the rectangles must paint
        // them. Two drawables of one model do not report it twice either.
        unsigned long& seen = m_seen[item.model.get()];
        std::vector<OdGsBox> boxes;
        bool all = false;
        seen = item.model->changesSince(seen, boxes, all);
        whole = whole || all;
        for (const OdGsBox& b : boxes)
            if (OdGsDCRect r = odGsDeviceRectOf(b, m, screen, pad); !r.isNull())
                rects.push_back(r);
    }
    return !whole;
}

void OdGsView::beginInteractivity(double frameRateInHz) {
    // The stamp is noted only on the way in. A repeated begin must not move it, or a camera change
    // between the two calls would go unseen by endInteractivity.
    if (!m_interactive)
        m_interactiveStamp = m_cameraStamp;
    m_interactive = true;
    m_frameRate = frameRateInHz;
}

void OdGsView::endInteractivity() {
    bool was = m_interactive;
    m_interactive = false;
    m_frameRate = 0;
    // A picture shown quickly while the hand moved the view is completed now. One that held the view
    // still (a tool dragging an entity) keeps its picture: the next update paints only what changed.
    if (was && (m_cameraStamp != m_interactiveStamp || (m_device && m_device->lastFrameWasDraft())))
        invalidate();
}

void OdGsView::highlight(const OdDbObjectId& entity, bool on) {
    // Both insert and erase tell whether the set really changed, so switching on what is already
    // on causes no repaint.
    bool changed = on ? m_highlighted.insert(entity).second : m_highlighted.erase(entity) != 0;
    // The highlight is drawn over the retained picture: nothing of the drawing is painted again.
    if (changed && m_device) {
        m_valid = false;
        m_device->invalidateOverlays();
    }
}

void OdGsView::highlight(const std::vector<OdDbObjectId>& entities, bool on) {
    bool changed = false;
    if (on) {
        m_highlighted.reserve(m_highlighted.size() + entities.size());
        // The insert stands before the || on purpose: the other way round, the first success would
        // short-circuit the rest and later ids would not be inserted. The erase loop below follows
        // the same rule.
        for (const OdDbObjectId& id : entities)
            changed = m_highlighted.insert(id).second || changed;
    } else {
        for (const OdDbObjectId& id : entities)
            changed = m_highlighted.erase(id) != 0 || changed;
        // A large set let go gives its buckets back (walking an emptied table costs its old size).
        if (m_highlighted.empty())
            std::unordered_set<OdDbObjectId>().swap(m_highlighted);
    }
    if (changed && m_device) {
        m_valid = false;
        m_device->invalidateOverlays();
    }
}

// Pictures are made with the frozen layers already left out, so the ones the models keep cannot
// simply be filtered. The set is stored first, and whatever is drawn next is made with it.
void OdGsView::setFrozenLayers(const std::set<OdDbObjectId>& layers) {
    m_frozen = layers;
    for (auto& item : m_drawables)
        if (item.model)
            item.model->forgetUnlessShown(item.drawable.get(), this);
    invalidate();
}

namespace {

// The view as per-view drawings see it.
class ViewAsViewport : public OdGiViewport {
public:
    explicit ViewAsViewport(const OdGsView& view) : m_view(view) {}
    OdGeMatrix3d getWorldToEyeTransform() const override { return m_view.viewingMatrix(); }
    OdGeMatrix3d getEyeToWorldTransform() const override { return m_view.viewingMatrix().inverse(); }
    // One scale holds for the whole view, so the point asked about makes no difference and both
    // directions get the same number.
    void getNumPixelsInUnitSquare(const OdGePoint3d&, OdGePoint2d& pixels) const override {
        pixels = OdGePoint2d(m_view.pixelsPerUnit(), m_view.pixelsPerUnit());
    }
    void getViewportDcCorners(OdGePoint2d& lowerLeft, OdGePoint2d& upperRight) const override {
        OdGsDCRect r = m_view.screenRect();
        // Device y grows downwards, so the lower corner takes the larger y and the upper corner
        // the smaller.
        lowerLeft = OdGePoint2d(double(r.m_min.x), double(r.m_max.y));
        upperRight = OdGePoint2d(double(r.m_max.x), double(r.m_min.y));
    }

private:
    // A plain reference: the object must not outlive the view. displayList makes it on the stack
    // for a single drawing call.
    const OdGsView& m_view;
};

// The pointer returned is borrowed. When the device has no context, the new one is owned by
// `local`, so the caller must keep that variable for as long as it uses the pointer.
OdGiContextForDbDatabase* contextOf(OdGsDevice* device, OdGiContextForDbDatabasePtr& local) {
    OdGiContextForDbDatabase* ctx = device ? device->userGiContext() : nullptr;
    if (!ctx) {
        local = OdGiContextForDbDatabase::createObject();
        ctx = local.get();
    }
    return ctx;
}

}  // namespace

// Returns null for a drawable that is no block or has no model; callers then fall back on
// displayList. The cache belongs to the model, which is given this view's deviation and frozen
// layers on every request.
OdGsBlockCache* OdGsView::blockCache(const Item& item) {
    if (item.block.isNull() || !item.model)
        return nullptr;
    OdGiContextForDbDatabasePtr local;
    OdGiContextForDbDatabase* ctx = contextOf(m_device, local);
    double coef = m_device ? odGsGetDoubleProperty(m_device, L"RegenCoef", 0) : 0;
    // The negated test also catches the 0 of a device without the property, and NaN.
    if (!(coef >= 1))
        coef = 4;  // the device decides: curves are remade once zoomed in four times past them
    unsigned threads = m_device ? m_device->regenThreads() : 1;
    double dev = deviation();
    // A view never placed yet (asked for the extents it is to be zoomed to) says nothing of the
    // drawing's scale: the first picture is made for the saved extents seen across a large screen,
    // not for a camera one unit wide.
    if (m_cameraStamp == 1) {
        const OdGsBlockCache* built = item.model->peekBlockCache(item.drawable.get());
        OdDbDatabase* db = ctx->getDatabase();
        if ((!built || !built->built) && db) {
            // A quarter pixel on a screen 2000 pixels wide is span / 8000, so a drawing 16000
            // units wide is first made with a deviation of 2. Extents that are inverted give a
            // negative span, and huge ones fail the upper limit; both leave the camera's own
            // deviation in place. A cache already built is not overruled.
            OdGePoint3d lo = db->getEXTMIN(), hi = db->getEXTMAX();
            double span = std::max(hi.x - lo.x, hi.y - lo.y);
            if (span > 0 && span < 1e99)
                dev = span / 8000;
        }
    }
    return item.model->blockCache(item.drawable.get(), item.block, ctx, dev, m_frozen, coef, threads);
}

// Looks for a picture from cheapest to dearest: the block cache, the model's shared list good for
// this deviation, this view's own list for the present camera, and at last a fresh drawing.
std::shared_ptr<OdGiDisplayList> OdGsView::displayList(const Item& item) {
    if (OdGsBlockCache* cache = blockCache(item)) {
        // The chunks are joined into a new list on each call and the result is not kept, which is
        // costly for a large block. drawingExtents and pick therefore ask blockCache first and
        // work on the chunks.
        auto list = std::make_shared<OdGiDisplayList>();
        for (const auto& c : cache->chunks)
            list->append(c->list);
        return list;
    }
    double dev = deviation();
    if (item.model)
        if (auto list = item.model->cached(item.drawable.get(), dev))
            return list;
    auto vit = m_viewLists.find(item.drawable.get());
    if (vit != m_viewLists.end() && vit->second.first == m_cameraStamp)
        return vit->second.second;
    auto list = std::make_shared<OdGiDisplayList>();
    OdGiContextForDbDatabasePtr local;
    OdGiContextForDbDatabase* ctx = contextOf(m_device, local);
    OdGiDbVectorizer v(ctx);
    v.setDeviation(dev);
    v.setHiddenLayers(m_frozen);
    v.setInstanceRecords(true);
    OdDbObjectId id = item.drawable->id();
    // What gets drawn depends on the id: a block record as a block, an entity as an entity. Only a
    // drawable with no id at all draws itself, and it is the one that sees this view as its
    // viewport. An id that opens as something else leaves the list empty.
    OdDbObjectPtr obj = id.isNull() ? OdDbObjectPtr() : id.openObject();
    if (obj && OdDbBlockTableRecord::cast(obj.get())) {
        v.drawBlock(id, *list);
    } else if (OdDbEntityPtr ent = OdDbEntity::cast(obj.get())) {
        v.drawEntity(ent.get(), *list);
    } else if (id.isNull()) {
        ViewAsViewport viewport(*this);
        v.drawDrawable(item.drawable.get(), *list, &viewport);
    }
    // A list that depends on the view may not go to the model, where other views would find it, so
    // it stays here with the stamp of its camera. Other lists are stored with their deviation for
    // sharing.
    if (list->viewDependent)
        m_viewLists[item.drawable.get()] = {m_cameraStamp, list};
    else if (item.model)
        item.model->store(item.drawable.get(), list, dev);
    return list;
}

// Joins the boxes of the main drawing; models of another render type, such as overlays, do not
// count. Asking may build pictures that do not exist yet. If nothing has a usable box the result
// is false and both points are left untouched; otherwise their z is 0.
bool OdGsView::drawingExtents(OdGePoint3d& minPt, OdGePoint3d& maxPt) {
    bool any = false;
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (const auto& item : m_drawables) {
        if (item.model && item.model->renderType() != OdGsModel::kMain)
            continue;
        OdGsBox b;
        if (OdGsBlockCache* cache = blockCache(item)) {
            b = cache->extents();
        } else {
            auto list = displayList(item);
            if (list && list->hasExtents())
                b = OdGsBox{list->xmin, list->ymin, list->xmax, list->ymax};
        }
        if (b.isEmpty() || !b.isSane())
            continue;
        any = true;
        lo[0] = std::min(lo[0], b.xmin);
        lo[1] = std::min(lo[1], b.ymin);
        hi[0] = std::max(hi[0], b.xmax);
        hi[1] = std::max(hi[1], b.ymax);
    }
    if (any) {
        minPt = OdGePoint3d(lo[0], lo[1], 0);
        maxPt = OdGePoint3d(hi[0], hi[1], 0);
    }
    return any;
}

namespace {

struct Seg {
    double x0, y0, x1, y1;
};

// The foot of the perpendicular is held between the ends. For the segment (0, 0)-(10, 0) and the
// point (13, 4), t would be 1.3, becomes 1, and the distance is 5. A segment without length is
// measured as a point.
double distToSeg(double px, double py, const Seg& s) {
    double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? std::clamp(((px - s.x0) * dx + (py - s.y0) * dy) / l2, 0.0, 1.0) : 0;
    return std::hypot(px - (s.x0 + t * dx), py - (s.y0 + t * dy));
}

// Counts the edges crossed by a ray towards larger x; an odd count is inside. The strict test on
// one side only makes a shared corner count once and skips level edges, which also keeps the
// division from meeting zero. In a square from 0 to 10 the point (5, 5) crosses just the edge at x
// = 10.
bool pointInPolygon(double px, double py, const std::vector<OdGePoint2d>& poly) {
    bool inside = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        if ((poly[i].y > py) != (poly[j].y > py) &&
            px < (poly[j].x - poly[i].x) * (py - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
            inside = !inside;
    }
    return inside;
}

bool segCrossesRect(const Seg& s, double x0, double y0, double x1, double y1) {
    // Liang-Barsky clipping: any part of the segment inside the rectangle.
    double t0 = 0, t1 = 1, dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {s.x0 - x0, x1 - s.x0, s.y0 - y0, y1 - s.y0};
    // Each side either raises t0, where the segment enters, or lowers t1, where it leaves. From
    // (-5, 5) to (15, 5) against a rectangle from 0 to 10 they become 0.25 and 0.75, so a part
    // lies inside. A segment parallel to a side is decided by q alone, and merely touching the
    // border counts.
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        double r = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1)
            return false;
    }
    return true;
}

}  // namespace

OdDbObjectIdArray OdGsView::select(const OdGsDCPoint* points, int numPoints, SelectionMode mode,
                                   int aperture) {
    OdDbObjectIdArray ids;
    // With a place for the ids given, pick fills that and its returned paths stay empty.
    pick(points, numPoints, mode, aperture, true, &ids);
    return ids;
}

std::vector<OdGsPickPath> OdGsView::selectPaths(const OdGsDCPoint* points, int numPoints, SelectionMode mode,
                                                int aperture) {
    return pick(points, numPoints, mode, aperture, false, nullptr);
}

// topLevel: each top-level entity is judged whole (a window takes it when all it draws is inside);
// else each nested path on its own.
std::vector<OdGsPickPath> OdGsView::pick(const OdGsDCPoint* points, int numPoints, SelectionMode mode,
                                         int aperture, bool topLevel, OdDbObjectIdArray* topIds) {
    std::vector<OdGsPickPath> result;
    // A window or crossing needs two corners, a point pick just one.
    if (!points || numPoints < 1 || (mode != kPoint && numPoints < 2))
        return result;
    OdGeMatrix3d m = worldToDeviceMatrix();
    double rx0 = std::min(points[0].x, numPoints > 1 ? points[1].x : points[0].x);
    double ry0 = std::min(points[0].y, numPoints > 1 ? points[1].y : points[0].y);
    double rx1 = std::max(points[0].x, numPoints > 1 ? points[1].x : points[0].x);
    double ry1 = std::max(points[0].y, numPoints > 1 ? points[1].y : points[0].y);
    // A point pick becomes a square reaching the aperture to each side. It serves to find
    // candidates; the hit itself is decided by distance in pixels.
    if (mode == kPoint) {
        rx0 = double(points[0].x) - aperture;
        rx1 = double(points[0].x) + aperture;
        ry0 = double(points[0].y) - aperture;
        ry1 = double(points[0].y) + aperture;
    }
    // The pick's corners go back to drawing units to be compared with the boxes stored there. In a
    // view rolled about its axis this upright box is larger than the pick, so it can only leave
    // things out, while hits are judged on device points.
    OdGeMatrix3d inv = m.inverse();
    double lx0 = 1e300, ly0 = 1e300, lx1 = -1e300, ly1 = -1e300;
    for (int i = 0; i < 4; ++i) {
        OdGePoint3d p((i & 1) ? rx1 : rx0, (i & 2) ? ry1 : ry0, 0);
        p.transformBy(inv);
        lx0 = std::min(lx0, p.x);
        ly0 = std::min(ly0, p.y);
        lx1 = std::max(lx1, p.x);
        ly1 = std::max(ly1, p.y);
    }
    double slack = (lx1 - lx0) * 1e-9 + 1e-12;
    // True when the view's x and y axes run along the drawing's. Only then does a box in drawing
    // units stay a box on the device, and only then can an entity be taken from its boxes alone.
    bool upright = std::abs(m(0, 1)) < 1e-12 * std::abs(m(0, 0)) && std::abs(m(1, 0)) < 1e-12 * std::abs(m(1, 1));
    struct State {
        int flags = 0;  // 1 hit, 2 some part outside
        std::int32_t marker = 0;
        double best = 1e300;
        OdDbObjectId top;
        bool chained = false;           // false for a whole entity
        std::vector<OdDbObjectId> ids;  // the chain's entities
        // Stored column by column: x becomes m[0]*x + m[2]*y + m[4], and y becomes m[1]*x + m[3]*y
        // + m[5]. The start value is the identity.
        double m[6] = {1, 0, 0, 1, 0, 0};  // the innermost entity's coordinates to the layout's
        std::uint64_t drawn = 0;           // see OdGsPickPath::drawn
    };
    // States in the order their entities were met; whole entities found by id, chains by chain.
    std::vector<State> states;
    // The maps hold indexes, not pointers, because the vector of states moves its elements as it
    // grows.
    std::unordered_map<OdDbObjectId, std::size_t> byEntity;
    std::map<std::vector<OdDbObjectId>, std::size_t> byChain;
    // Packed so that comparing two numbers compares drawing order: item from bit 52, chunk from
    // bit 20, entity below. The first item, chunk 2, entity 4 gives (1 << 52) | (2 << 20) | 5. The
    // ones added keep it above 0, which stands for a place not known, as with items drawn without
    // a block cache.
    std::uint64_t drawnNow = 0;  // where the entity whose primitives are tested is drawn
    // ids and map: the primitive's chain, null for a whole entity.
    auto stateOf = [&](const OdDbObjectId& top, const std::vector<OdDbObjectId>* ids, const double* map) -> State& {
        std::size_t index = states.size();
        // emplace returns the existing entry or makes one with the next free index, so an answer
        // equal to that index means the state is new. The reference handed out holds only until
        // the next call, which may grow the vector.
        std::size_t found = ids ? byChain.emplace(*ids, index).first->second : byEntity.emplace(top, index).first->second;
        if (found == index) {
            states.emplace_back();
            states.back().top = top;
            states.back().drawn = drawnNow;
            if (ids) {
                states.back().chained = true;
                states.back().ids = *ids;
                std::copy(map, map + 6, states.back().m);
            }
        }
        return states[found];
    };
    std::vector<OdGePoint2d> dev, placed;
    std::vector<OdDbObjectId> chainIds;
    double chainMap[6];
    // The instances the primitives tested lie in, outermost first (their points placed through them).
    OdGiPlacement at;
    // top: the top-level entity the primitives of an instance belong to.
    std::function<void(const OdGiDisplayList&, std::size_t, std::size_t, const OdDbObjectId*)> testPrims =
        [&](const OdGiDisplayList& list, std::size_t begin, std::size_t end, const OdDbObjectId* top) {
        for (std::size_t pi = begin; pi < end; ++pi) {
            const OdGiPrimitive& prim = list.prims[pi];
            // At the outer level a primitive names its own entity, and one without an entity
            // cannot be picked. Inside an instance `top` is set, and everything found counts for
            // the entity that placed it.
            if (!top && (prim.entity < 0 || list.entities[std::size_t(prim.entity)].isNull()))
                continue;
            const OdDbObjectId& entity = top ? *top : list.entities[std::size_t(prim.entity)];
            const OdGiPrimitiveLinks& links = list.linksOf(prim);
            if (prim.kind == OdGiPrimitive::kInstance) {
                if (links.instance < 0)
                    continue;
                const OdGiInstance& inst = list.instances[std::size_t(links.instance)];
                if (!inst.picture)
                    continue;
                if (!top) {
                    const double* b = inst.box;
                    // Wholly outside the pick (a window still learns the entity reaches outside).
                    if (!OdGsBox{b[0], b[1], b[2], b[3]}.intersects(lx0 - slack, ly0 - slack, lx1 + slack, ly1 + slack)) {
                        if (mode == kWindow && topLevel)
                            stateOf(entity, nullptr, nullptr).flags |= 2;
                        continue;
                    }
                }
                // Push and pop must pair around the recursion. Further down, an empty `at` means
                // that points and chain are taken from the list directly, so a placement left
                // behind would shift all that follows.
                at.push(list, inst);
                testPrims(*inst.picture, 0, inst.picture->prims.size(), &entity);
                at.pop();
                continue;
            }
            // Null stays for whole entities, and also for a primitive without a chain, which is
            // then judged under its top-level entity even when nested paths are asked for.
            const std::vector<OdDbObjectId>* ids = nullptr;
            if (!topLevel) {
                if (at.empty() && links.path >= 0) {
                    const OdGiPath& path = list.paths[std::size_t(links.path)];
                    chainIds.assign(list.chainOf(path), list.chainOf(path) + path.idCount);
                    std::copy(path.m, path.m + 6, chainMap);
                    ids = &chainIds;
                } else if (!at.empty() && at.chain(list, links.path, chainIds, chainMap)) {
                    ids = &chainIds;
                }
            }
            const OdGePoint2d* pts = list.points.data() + prim.first;
            // `placed` is one buffer used again for each primitive, so `pts` is good only until
            // the next mapPoints.
            if (!at.empty()) {
                at.mapPoints(pts, prim.count, placed);
                pts = placed.data();
            }
            dev.clear();
            for (std::uint32_t i = 0; i < prim.count; ++i) {
                OdGePoint3d q(pts[i].x, pts[i].y, 0);
                q.transformBy(m);
                dev.emplace_back(q.x, q.y);
            }
            bool area = prim.kind != OdGiPrimitive::kPolyline || prim.closed;
            // Four points make three segments, or four when closed or filled, the last one
            // wrapping round to the first point. Two points make one segment in either case, and a
            // single point makes one without length, so that dots can be picked too.
            std::size_t nseg = dev.size() > 1 ? dev.size() - 1 + (area && dev.size() > 2 ? 1 : 0) : 1;
            auto seg = [&](std::size_t k) {
                const OdGePoint2d& a = dev[std::min(k, dev.size() - 1)];
                const OdGePoint2d& b = dev.size() > 1 ? dev[(k + 1) % dev.size()] : a;
                return Seg{a.x, a.y, b.x, b.y};
            };
            bool hit = false, outside = false;
            double nearest = 1e300;
            std::int32_t marker = 0;
            if (mode == kPoint) {
                double px = double(points[0].x), py = double(points[0].y);
                for (std::size_t k = 0; k < nseg; ++k) {
                    double d = distToSeg(px, py, seg(k));
                    // The marker is the number of the nearest segment counted from 1, and 0 for
                    // anything but a polyline.
                    if (d < nearest) {
                        nearest = d;
                        marker = prim.kind == OdGiPrimitive::kPolyline ? std::int32_t(k + 1) : 0;
                    }
                }
                hit = nearest <= aperture;
                // Deep inside a filled area no edge is near, yet it is a hit. Its distance is set
                // to the aperture, so within the same entity an edge that is really closer still
                // supplies the marker.
                if (!hit && prim.kind != OdGiPrimitive::kPolyline && dev.size() > 2 && pointInPolygon(px, py, dev)) {
                    hit = true;
                    nearest = aperture;
                }
            } else {
                for (const auto& p : dev) {
                    bool in = p.x >= rx0 && p.x <= rx1 && p.y >= ry0 && p.y <= ry1;
                    hit = hit || in;
                    outside = outside || !in;
                }
                if (mode == kCrossing && !hit) {
                    // Reached when no point lies in the rectangle: a long segment may still pass
                    // right through it.
                    for (std::size_t k = 0; k < nseg && !hit; ++k)
                        hit = segCrossesRect(seg(k), rx0, ry0, rx1, ry1);
                    // A window inside a filled area crosses it; inside a mere outline it does not.
                    hit = hit || (prim.kind != OdGiPrimitive::kPolyline && dev.size() > 2 && pointInPolygon(rx0, ry0, dev));
                }
            }
            State& st = stateOf(entity, ids, chainMap);
            // The flags add up over an entity's primitives. One part inside and another outside
            // make 3, and the final test for a window accepts 1 alone, so a single part outside is
            // enough to refuse the entity.
            if (mode == kWindow)
                st.flags |= outside ? 2 : 1;
            else if (hit)
                st.flags |= 1;
            if (hit && mode == kPoint && nearest < st.best) {
                st.best = nearest;
                st.marker = marker;
            }
        }
    };
    // Works on a copy, whose smart pointers keep drawables and models alive while pictures are
    // made, whatever happens to the member list meanwhile.
    std::vector<Item> items = m_drawables;
    for (std::size_t itemIndex = 0; itemIndex < items.size(); ++itemIndex) {
        const Item& item = items[itemIndex];
        if (item.model && item.model->renderType() != OdGsModel::kMain)
            continue;
        drawnNow = 0;
        if (OdGsBlockCache* cache = blockCache(item)) {
            std::vector<std::uint32_t> near;
            // The block's grid names the chunks with primitives about the pick: each chunk's entities
            // may lie anywhere, and asking all of a large drawing's chunks is most of a small pick.
            std::vector<std::uint32_t> nearChunks;
            // False means the grid gave no selection, and then every chunk is looked at. The
            // chunk's own index is kept in both cases, because the drawing order is built from it.
            const bool someChunks = cache->chunksIn(lx0 - slack, ly0 - slack, lx1 + slack, ly1 + slack, nearChunks);
            const std::size_t chunkCount = someChunks ? nearChunks.size() : cache->chunks.size();
            for (std::size_t ck = 0; ck < chunkCount; ++ck) {
                const std::size_t chunkIndex = someChunks ? nearChunks[ck] : ck;
                const auto& c = cache->chunks[chunkIndex];
                if (!c->primBox.isEmpty() && !c->primBox.intersects(lx0 - slack, ly0 - slack, lx1 + slack, ly1 + slack))
                    continue;
                // An entity none of whose primitives meets the pick is neither hit nor wholly inside it:
                // the chunk's grid names those that may, when the pick is small beside the chunk.
                const bool gridded = c->query(lx0 - slack, ly0 - slack, lx1 + slack, ly1 + slack, near);
                // Walks entities and named primitives side by side, which needs both in ascending
                // order. Entity s owns the primitives from firstPrim[s] up to, not including,
                // firstPrim[s + 1]. With firstPrim {0, 3, 3, 8, 10} and primitive 6 named, the
                // search from entity 0 finds the 8 at index 3 and steps back to entity 2, passing
                // entity 1, which draws nothing.
                std::size_t nextNear = 0;
                for (std::size_t sIdx = 0; sIdx < c->ids.size(); ++sIdx) {
                    const OdGsBox* own = nullptr;
                    if (gridded) {
                        if (nextNear == near.size())
                            break;
                        // On to the entity of the next primitive named (a chunk holds hundreds).
                        if (near[nextNear] >= c->firstPrim[sIdx + 1])
                            sIdx = std::size_t(std::upper_bound(c->firstPrim.begin() + std::ptrdiff_t(sIdx),
                                                                c->firstPrim.end(), near[nextNear]) -
                                               c->firstPrim.begin()) - 1;
                        if (sIdx >= c->ids.size())
                            break;
                        // Names belonging to entities already passed are dropped, so the next one
                        // is either in this entity's range or beyond it.
                        while (nextNear < near.size() && near[nextNear] < c->firstPrim[sIdx])
                            ++nextNear;
                        if (nextNear == near.size() || near[nextNear] >= c->firstPrim[sIdx + 1])
                            continue;
                        // An entity whose box is its primitives' meets the pick only if one of its
                        // primitives the grid names does (the others lie in cells the pick misses):
                        // their boxes alone are looked at, not all of a text's strokes.
                        own = c->ownBoxOf(sIdx);
                        if (!own) {
                            bool meets = false;
                            for (std::size_t k = nextNear; !meets && k < near.size() && near[k] < c->firstPrim[sIdx + 1]; ++k) {
                                double pb[4];
                                // A primitive that has no box cannot be ruled out and counts as
                                // meeting the pick.
                                meets = !c->list.primBox(near[k], pb) ||
                                        OdGsBox{pb[0], pb[1], pb[2], pb[3]}.intersects(lx0 - slack, ly0 - slack,
                                                                                      lx1 + slack, ly1 + slack);
                            }
                            if (!meets)
                                continue;
                        }
                    } else {
                        own = c->ownBoxOf(sIdx);
                    }
                    const OdGsBox b = own ? *own : c->extentsOf(sIdx);
                    // A cache's chunks and their entities are in the order they are drawn.
                    drawnNow = (std::uint64_t(itemIndex + 1) << 52) | (std::uint64_t(chunkIndex) << 20) |
                               std::uint64_t(sIdx + 1);
                    // An entity without primitives has nothing to pick. One whose box is known and
                    // lies apart from the pick is neither hit nor inside; one with an empty box
                    // goes on to the full test.
                    if (c->firstPrim[sIdx] == c->firstPrim[sIdx + 1] ||
                        (!b.isEmpty() && !b.intersects(lx0 - slack, ly0 - slack, lx1 + slack, ly1 + slack)))
                        continue;
                    // A whole entity wholly inside a window or crossing in a view that is not turned:
                    // taken from its primitives' boxes alone.
                    if (topLevel && mode != kPoint && upright) {
                        // Without a box of its own, the entity's box is its primitives'.
                        double bx0 = b.xmin, by0 = b.ymin, bx1 = b.xmax, by1 = b.ymax;
                        bool boxed = !b.isEmpty();
                        // The entity's own box need not be that of what it draws, so here the box
                        // is gathered afresh from its primitives. If one of them has no box, the
                        // shortcut is given up and the points are tested.
                        if (own) {
                            bx0 = by0 = 1e300;
                            bx1 = by1 = -1e300;
                            boxed = true;
                        }
                        for (std::uint32_t pi = c->firstPrim[sIdx]; own && pi < c->firstPrim[sIdx + 1]; ++pi) {
                            double pb[4];
                            if (!c->list.primBox(pi, pb)) {
                                boxed = false;
                                break;
                            }
                            bx0 = std::min(bx0, pb[0]);
                            by0 = std::min(by0, pb[1]);
                            bx1 = std::max(bx1, pb[2]);
                            by1 = std::max(by1, pb[3]);
                        }
                        // Inside by more than the slack on all four sides. Anything closer to the
                        // border goes to the test of each point, so rounding does not decide.
                        if (boxed && bx0 > lx0 + slack &&
                            bx1 < lx1 - slack && by0 > ly0 + slack && by1 < ly1 - slack) {
                            stateOf(c->ids[sIdx], nullptr, nullptr).flags |= 1;
                            continue;
                        }
                    }
                    testPrims(c->list, c->firstPrim[sIdx], c->firstPrim[sIdx + 1], nullptr);
                }
            }
            continue;
        }
        auto list = displayList(item);
        testPrims(*list, 0, list->prims.size(), nullptr);
    }
    // A point pick answers the topmost first: what is drawn last.
    if (mode == kPoint)
        std::reverse(states.begin(), states.end());
    static const double identity[6] = {1, 0, 0, 1, 0, 0};
    for (const State& st : states) {
        // A window wants a hit with no part outside, exactly 1. The other modes need only the hit.
        if (!(st.flags == 1 || (mode != kWindow && (st.flags & 1))))
            continue;
        if (topIds) {
            topIds->push_back(st.top);  // whole entities: their ids are all that is asked
            continue;
        }
        OdGsPickPath pick;
        if (!st.chained) {
            pick.ids.push_back(st.top);
        } else {
            const std::vector<OdDbObjectId>& key = st.ids;
            std::size_t first = 0;
            // A model entity seen through a viewport: the viewport apart, the model chain in ids.
            if (key.size() > 1)
                if (OdDbViewportPtr vp = OdDbViewport::cast(key.front().openObject())) {
                    pick.viewport = key.front();
                    first = 1;
                }
            for (std::size_t k = first; k < key.size(); ++k)
                pick.ids.push_back(key[k]);
        }
        // The six numbers go back into a matrix column by column, a[4] and a[5] being the shift.
        const double* a = st.chained ? st.m : identity;
        pick.transform(0, 0) = a[0];
        pick.transform(1, 0) = a[1];
        pick.transform(0, 1) = a[2];
        pick.transform(1, 1) = a[3];
        pick.transform(0, 3) = a[4];
        pick.transform(1, 3) = a[5];
        pick.marker = st.marker;
        // Through a viewport the top entity drawn is the viewport, not the model entity of the path.
        pick.drawn = pick.viewport.isNull() ? st.drawn : 0;
        result.push_back(pick);
    }
    return result;
}

void OdGsView::highlight(const OdGsPickPath& path, bool on) {
    std::vector<OdDbObjectId> key;
    if (!path.viewport.isNull())
        key.push_back(path.viewport);
    // The key is built just as pick takes a chain apart, viewport first and then the ids, so a
    // picked path finds its own chain again. A path with neither is ignored.
    key.insert(key.end(), path.ids.begin(), path.ids.end());
    if (key.empty())
        return;
    bool changed = on ? m_highlightedPaths.insert(key).second : m_highlightedPaths.erase(key) != 0;
    if (changed && m_device) {
        m_valid = false;
        m_device->invalidateOverlays();
    }
}

OdSmartPtr<OdGsSelectionSet> OdGsSelectionSet::createObject() {
    return OdSmartPtr<OdGsSelectionSet>(new OdGsSelectionSet);
}

// A path is held once and the order of picking is kept. The search runs through the whole list, so
// adding many paths costs the square of their number.
bool OdGsSelectionSet::append(const OdGsPickPath& path) {
    if (contains(path))
        return false;
    m_paths.push_back(path);
    return true;
}

void OdGsSelectionSet::append(const std::vector<OdGsPickPath>& paths) {
    for (const auto& p : paths)
        append(p);
}

bool OdGsSelectionSet::remove(const OdGsPickPath& path) {
    auto it = std::find(m_paths.begin(), m_paths.end(), path);
    if (it == m_paths.end())
        return false;
    m_paths.erase(it);
    return true;
}

bool OdGsSelectionSet::contains(const OdGsPickPath& path) const {
    return std::find(m_paths.begin(), m_paths.end(), path) != m_paths.end();
}

OdDbObjectIdArray OdGsSelectionSet::objectIds() const {
    OdDbObjectIdArray ids;
    std::set<OdDbObjectId> seen;
    // Several paths within one top-level entity give its id once, at the place where it was first
    // met. Paths with no top entity give none.
    for (const auto& p : m_paths)
        if (OdDbObjectId top = p.topEntity(); !top.isNull() && seen.insert(top).second)
            ids.push_back(top);
    return ids;
}

void OdGsSelectionSet::highlight(OdGsView* view, bool on) const {
    if (view)
        for (const auto& p : m_paths)
            view->highlight(p, on);
}

bool odGsZoomExtents(OdGsView* view, double factor) {
    if (!view)
        return false;
    OdGePoint3d lo, hi;
    if (!view->drawingExtents(lo, hi))
        return false;
    view->zoomExtents(lo, hi);
    // The factor widens the field around the extents: 1.1 leaves a margin by making it 1.1 times
    // as large. zoom works the other way, hence the reciprocal. Zero, negative and NaN leave the
    // plain extents.
    if (factor > 0 && factor != 1)
        view->zoom(1 / factor);
    return true;
}

OdGsDCRect odGsDeviceRectOf(const OdGsBox& b, const OdGeMatrix3d& m, const OdGsDCRect& screen, double pad) {
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    // All four corners are mapped, because the device's y runs the other way and a turned view may
    // make any corner the outermost.
    for (int i = 0; i < 4; ++i) {
        OdGePoint3d p((i & 1) ? b.xmax : b.xmin, (i & 2) ? b.ymax : b.ymin, 0);
        p.transformBy(m);
        lo[0] = std::min(lo[0], p.x);
        lo[1] = std::min(lo[1], p.y);
        hi[0] = std::max(hi[0], p.x);
        hi[1] = std::max(hi[1], p.y);
    }
    double x0 = std::max(lo[0] - pad, double(screen.m_min.x)), x1 = std::min(hi[0] + pad, double(screen.m_max.x));
    double y0 = std::max(lo[1] - pad, double(screen.m_min.y)), y1 = std::min(hi[1] + pad, double(screen.m_max.y));
    // Nothing is left after clipping to the screen, so a default rectangle goes back;
    // takeChangedRects drops it by its isNull test.
    if (x0 >= x1 || y0 >= y1)
        return OdGsDCRect();
    // Rounds outwards so that pixels covered in part are included: 8.4 to 22.2 becomes 8 to 23.
    return OdGsDCRect(long(std::floor(x0)), long(std::ceil(x1)), long(std::floor(y0)), long(std::ceil(y1)));
}
