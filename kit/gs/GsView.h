#pragma once
// A view of a device: a camera (position, target, up vector, field size; parallel projection) looking
// at drawables, shown in a part of the device (normalised viewport rectangle). Views keep the display
// lists of their drawables in the drawables' models, draw overlays above them, highlight entities and
// answer picks.
#include <map>
#include <memory>
#include <set>
#include <unordered_set>
#include <vector>

#include "kit/db/DbObjectId.h"
#include "kit/ge/GeMatrix3d.h"
#include "kit/ge/GePoint2d.h"
#include "kit/ge/GePoint3d.h"
#include "kit/ge/GeVector3d.h"
#include "kit/gs/GsDefs.h"
#include "kit/gs/GsModel.h"

class OdGsDevice;

// What a pick found: the entity with the chain of entities that hold it. ids runs from the top-level
// entity of the layout (a block reference) through nested references to the innermost entity; a model
// entity seen through a paper-space viewport has that viewport in viewport and its model chain in ids.
struct OdGsPickPath {
    OdDbObjectIdArray ids;
    OdDbObjectId viewport;
    // The innermost entity's coordinates to the layout's (block transforms composed, and the viewport's
    // model-to-paper map).
    OdGeMatrix3d transform;
    // The sub-entity: for a pick by point on a polyline-like shape, the 1-based segment nearest the
    // point; 0 when none.
    std::int32_t marker = 0;
    // Where the top entity is drawn among what the view draws, as the pick met it in the view's cache
    // (drawn later, larger): comparable between paths of one pick of one view. 0 when not known.
    std::uint64_t drawn = 0;
    OdDbObjectId entity() const { return ids.empty() ? OdDbObjectId() : ids.back(); }
    OdDbObjectId topEntity() const { return viewport.isNull() ? (ids.empty() ? OdDbObjectId() : ids.front()) : viewport; }
    bool operator==(const OdGsPickPath& o) const { return ids == o.ids && viewport == o.viewport && marker == o.marker; }
};

// What a view stands for in the database: the viewport record (a tiled viewport of model space) or the
// viewport entity (a layout's paper) its camera is saved in.
struct OdGsClientViewInfo {
    OdDbObjectId viewportObjectId;
};

class OdGsView : public OdRxObject {
public:
    enum Projection { kParallel = 0, kPerspective = 1 };
    enum RenderMode { k2DOptimized = 0, kWireframe, kHiddenLine, kFlatShaded, kGouraudShaded };
    enum SelectionMode { kPoint = 0, kWindow, kCrossing, kFence, kWPoly, kCPoly };

    explicit OdGsView(OdGsDevice* device);
    ~OdGsView() override;
    OdGsDevice* device() const { return m_device; }
    // Kit-internal: the device is going away.
    void detachDevice() { m_device = nullptr; }

    void setClientViewInfo(const OdGsClientViewInfo& info) { m_client = info; }
    void clientViewInfo(OdGsClientViewInfo& info) const { info = m_client; }

    // Part of the device, 0..1 each way (y up).
    void setViewport(const OdGePoint2d& lowerLeft, const OdGePoint2d& upperRight);
    void getViewport(OdGePoint2d& lowerLeft, OdGePoint2d& upperRight) const;
    // The viewport in device pixels (y down, top-left origin).
    OdGsDCRect screenRect() const;

    void setView(const OdGePoint3d& position, const OdGePoint3d& target, const OdGeVector3d& upVector,
                 double fieldWidth, double fieldHeight, Projection projection = kParallel);
    OdGePoint3d position() const { return m_position; }
    OdGePoint3d target() const { return m_target; }
    OdGeVector3d upVector() const { return m_up; }
    double fieldWidth() const { return m_fieldWidth; }
    double fieldHeight() const { return m_fieldHeight; }
    bool isPerspective() const { return m_projection == kPerspective; }

    // factor > 1 zooms in (the field shrinks by it).
    void zoom(double factor);
    // Moves camera and target together, in view coordinates (x right, y up, z toward the viewer).
    void dolly(const OdGeVector3d& v);
    void dolly(double x, double y, double z) { dolly(OdGeVector3d(x, y, z)); }
    // Turns the view about its direction, counter-clockwise.
    void roll(double angle);
    // Shows the box (world) whole, keeping the device's aspect ratio.
    void zoomExtents(const OdGePoint3d& minPt, const OdGePoint3d& maxPt);

    // world -> view plane (target at 0, x right, y up), and world -> device pixels.
    OdGeMatrix3d viewingMatrix() const;
    OdGeMatrix3d worldToDeviceMatrix() const;
    // Device pixels per drawing unit.
    double pixelsPerUnit() const;

    // Drawables, in drawing order. A database block or entity goes in as OdGiDbObjectDrawable. The
    // model's render type decides the layer: background beneath, main, overlays above (see OdGsModel).
    // A drawable whose worldDraw draws nothing gets viewportDraw calls for this view instead, again
    // whenever the view's camera or size changes (fixed pixel sizes: grips, markers, grid cells).
    bool add(OdGiDrawable* drawable, OdGsModel* model);
    bool erase(OdGiDrawable* drawable);
    void eraseAll();
    unsigned numDrawables() const { return unsigned(m_drawables.size()); }

    void setMode(RenderMode mode) { m_mode = mode; }
    RenderMode mode() const { return m_mode; }
    void invalidate();
    bool isValid() const { return m_valid; }
    void setValid(bool v) { m_valid = v; }

    // Interactivity: while on, a device may draw faster and coarser (the frame rate is a hint).
    void beginInteractivity(double frameRateInHz);
    void endInteractivity();
    bool isInInteractivity() const { return m_interactive; }
    double interactivityFrameRate() const { return m_frameRate; }

    // Highlighting of entities (top-level ids), drawn as a dashed trace above the drawing. The set is
    // hashed by id (no order): a selection of hundreds of thousands is looked up on every primitive.
    void highlight(const OdDbObjectId& entity, bool on = true);
    // Many entities in one go: the overlays are invalidated once.
    void highlight(const std::vector<OdDbObjectId>& entities, bool on = true);
    bool isHighlighted(const OdDbObjectId& entity) const { return m_highlighted.count(entity) != 0; }
    const std::unordered_set<OdDbObjectId>& highlighted() const { return m_highlighted; }

    // Hit test in device pixels. kPoint: entities within aperture pixels of points[0]; kWindow: entities
    // wholly inside the rectangle points[0]..points[1]; kCrossing: entities inside or crossing it.
    // The result follows drawing order (a point pick's the other way: the topmost first); each entity once.
    OdDbObjectIdArray select(const OdGsDCPoint* points, int numPoints, SelectionMode mode, int aperture = 3);
    // The same pick answering full paths: each entity inside a block reference or seen through a
    // viewport on its own, with its chain, transform and (by point) sub-entity marker. Window: paths
    // whose shapes lie wholly inside; crossing: inside or crossing; point: within aperture pixels.
    std::vector<OdGsPickPath> selectPaths(const OdGsDCPoint* points, int numPoints, SelectionMode mode,
                                          int aperture = 3);
    // Highlighting of one path: only what that entity draws inside its references (a path of just a
    // top-level entity highlights all of it).
    void highlight(const OdGsPickPath& path, bool on = true);
    const std::set<std::vector<OdDbObjectId>>& highlightedPaths() const { return m_highlightedPaths; }

    void setViewportBorderVisibility(bool visible) { m_borderVisible = visible; }
    bool isViewportBorderVisible() const { return m_borderVisible; }
    void setViewportBorderProperties(ODCOLORREF color, int width) {
        m_borderColor = color;
        m_borderWidth = width;
    }
    void getViewportBorderProperties(ODCOLORREF& color, int& width) const {
        color = m_borderColor;
        width = m_borderWidth;
    }
    bool isVisible() const { return m_visible; }
    void hide() { m_visible = false; }
    void show() { m_visible = true; }

    // Layers hidden in this view in addition to the frozen ones (a viewport's frozen layers).
    void setFrozenLayers(const std::set<OdDbObjectId>& layers);
    const std::set<OdDbObjectId>& frozenLayers() const { return m_frozen; }

    // The display lists of the drawables, generated when missing (through the device's context).
    struct Item {
        OdGiDrawablePtr drawable;
        OdGsModelPtr model;
        OdDbObjectId block;  // set when the drawable stands for a database block (cached in chunks)
    };
    const std::vector<Item>& items() const { return m_drawables; }
    // A whole list for a drawable; for a database block the chunks joined (a copy: painting and picking
    // use blockCache instead).
    std::shared_ptr<OdGiDisplayList> displayList(const Item& item);
    // The up-to-date chunked cache of a database block item; null for other items.
    OdGsBlockCache* blockCache(const Item& item);
    // Kit-internal: a model this view shows changed (whole: everything it draws).
    void onModelChanged(OdGsModel* model, bool whole);
    // Kit-internal: device rectangles where the main drawing changed since the last call; false when
    // the whole view is to be painted again.
    bool takeChangedRects(std::vector<OdGsDCRect>& rects);
    // Changes whenever what the view shows moves: camera, viewport rectangle, device size.
    unsigned long cameraStamp() const { return m_cameraStamp; }
    // Extents of the main (non-overlay) drawables; false when they draw nothing.
    bool drawingExtents(OdGePoint3d& minPt, OdGePoint3d& maxPt);
    // Chord deviation for the current scale: a quarter pixel.
    double deviation() const;

private:
    void cameraChanged();
    // topIds: where whole entities' ids go instead of paths.
    std::vector<OdGsPickPath> pick(const OdGsDCPoint* points, int numPoints, SelectionMode mode, int aperture,
                                   bool topLevel, OdDbObjectIdArray* topIds);
    OdGsClientViewInfo m_client;
    OdGsDevice* m_device;
    unsigned long m_cameraStamp = 1;
    // Lists made by per-view drawing, good for the camera stamp they were made at.
    std::map<const OdGiDrawable*, std::pair<unsigned long, std::shared_ptr<OdGiDisplayList>>> m_viewLists;
    // The change serial of each main model seen by the last paint.
    std::map<const OdGsModel*, unsigned long> m_seen;
    OdGePoint2d m_vpLow{0, 0}, m_vpHigh{1, 1};
    OdGePoint3d m_position{0, 0, 1};
    OdGePoint3d m_target{0, 0, 0};
    OdGeVector3d m_up{0, 1, 0};
    double m_fieldWidth = 1;
    double m_fieldHeight = 1;
    Projection m_projection = kParallel;
    RenderMode m_mode = k2DOptimized;
    bool m_valid = false;
    bool m_interactive = false;
    double m_frameRate = 0;
    unsigned long m_interactiveStamp = 0;  // the camera's stamp when interactivity began
    bool m_borderVisible = false;
    ODCOLORREF m_borderColor = 0;
    int m_borderWidth = 1;
    bool m_visible = true;
    std::vector<Item> m_drawables;
    std::unordered_set<OdDbObjectId> m_highlighted;
    std::set<std::vector<OdDbObjectId>> m_highlightedPaths;  // viewport (when any) first
    std::set<OdDbObjectId> m_frozen;
};
using OdGsViewPtr = OdSmartPtr<OdGsView>;

// A selection that keeps what was picked as full paths (nested entities with their chains).
class OdGsSelectionSet : public OdRxObject {
public:
    static OdSmartPtr<OdGsSelectionSet> createObject();
    // False when the path is in the set already.
    bool append(const OdGsPickPath& path);
    void append(const std::vector<OdGsPickPath>& paths);
    bool remove(const OdGsPickPath& path);
    void clear() { m_paths.clear(); }
    bool contains(const OdGsPickPath& path) const;
    int numEntities() const { return int(m_paths.size()); }
    const OdGsPickPath& pathAt(int i) const { return m_paths.at(std::size_t(i)); }
    const std::vector<OdGsPickPath>& paths() const { return m_paths; }
    // The top-level entities of the paths, each once, in order.
    OdDbObjectIdArray objectIds() const;
    // Highlights (or stops highlighting) every path in the view.
    void highlight(OdGsView* view, bool on = true) const;

private:
    std::vector<OdGsPickPath> m_paths;
};
using OdGsSelectionSetPtr = OdSmartPtr<OdGsSelectionSet>;

// Zooms the view to the extents of its drawing with the kit's margin factor (1.02: the drawing fills
// the view but for a thin border). False when the view draws nothing.
bool odGsZoomExtents(OdGsView* view, double factor = 1.02);

// The device pixels a layout box covers under the world-to-device matrix m, padded by pad on each side
// and cut to screen (null when nothing of it is on the screen).
OdGsDCRect odGsDeviceRectOf(const OdGsBox& box, const OdGeMatrix3d& m, const OdGsDCRect& screen, double pad);
