#pragma once
// What the vectorizer produces and the devices draw: flat primitives in the coordinates of the layout
// (model space, or paper space with the viewports' contents mapped in), with colours still as ACI or
// true colour so a palette or background change needs no regeneration.
#include <cstdint>
#include <memory>
#include <vector>

#include "kit/db/CmColor.h"
#include "kit/db/DbObjectId.h"
#include "kit/fonts/FontLibrary.h"
#include "kit/ge/GePoint2d.h"

struct OdGiClipRect {
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    // A closed outline inside the rectangle that clips instead of it (a viewport clipped by an
    // entity of the paper); null for the rectangle itself.
    std::shared_ptr<const std::vector<OdGePoint2d>> outline;
};

// What a primitive refers to besides its points; most primitives (a line's) refer to nothing of it,
// so it is kept beside them in the list's links.
struct OdGiPrimitiveLinks {
    std::int32_t clip = -1;      // into clips
    std::int32_t text = -1;      // into texts, for kText
    std::int32_t rings = -1;     // into ringSizes for a polygon of several rings (filled even-odd)
    std::int32_t gradient = -1;  // into gradients for an area filled with a colour gradient
    std::int32_t image = -1;     // into images, for kImage (its points are the clip boundary)
    std::int32_t path = -1;      // into paths when drawn inside another entity (block reference, viewport)
    std::int32_t instance = -1;  // into instances, for kInstance
    bool none() const {
        return clip < 0 && text < 0 && rings < 0 && gradient < 0 && image < 0 && path < 0 && instance < 0;
    }
};

struct OdGiPrimitive {
    // kInstance: a block picture placed by a reference (into instances); it holds no points of its own.
    enum Kind : std::uint8_t { kPolyline, kPolygon, kText, kImage, kInstance };
    // A drawing holds millions of primitives: they are kept small (24 bytes).
    Kind kind : 7 = kPolyline;
    bool closed : 1 = false;
    std::uint8_t alpha = 255;     // opacity from the entity's or its layer's transparency
    std::int16_t lineWeight = 0;  // hundredths of a millimetre, never ByLayer/ByBlock/Default
    OdCmEntityColor color;        // an ACI (7 is the foreground) or a true colour
    std::uint32_t first = 0;      // into points; texts keep their box (4 points) there
    std::uint32_t count = 0;
    std::int32_t entity = -1;  // into entities: the top-level entity the primitive belongs to
    std::int32_t links = -1;   // into links, -1 when it refers to nothing else
};

// Where a primitive drawn inside another entity comes from: the chain of entities from the top-level
// one (a block reference, a viewport) to the innermost entity, and the map from that entity's
// coordinates to the layout's (x' = m0 x + m2 y + m4, y' = m1 x + m3 y + m5). The chains of a list are
// kept one after another in its pathIds (a drawing of many references has millions of short ones).
struct OdGiPath {
    std::uint32_t firstId = 0;  // into pathIds
    std::uint32_t idCount = 0;
    double m[6] = {1, 0, 0, 1, 0, 0};
};

// Pixels of a raster image, premultiplied 0xAARRGGBB, rows top-down.
struct OdGiImageData {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// An image placed by an affine map from pixel coordinates (x right, y down from the top-left corner)
// to layout units.
struct OdGiImagePlacement {
    std::shared_ptr<const OdGiImageData> data;
    double m[6] = {1, 0, 0, 1, 0, 0};
};

// A linear gradient across an area: from the first colour to the second along the angle.
struct OdGiGradient {
    OdCmEntityColor from;
    OdCmEntityColor to;
    double angle = 0;  // radians, in layout coordinates
};

// A run of TrueType glyphs placed by an affine map from text units (x right, y up) to layout units.
// Placements of the same text laid out in the same fonts share their run (never null).
struct OdGiTextPlacement {
    std::shared_ptr<const OdTextGlyphRun> run;
    double m[6] = {1, 0, 0, 1, 0, 0};  // x' = m0 x + m2 y + m4, y' = m1 x + m3 y + m5
};

struct OdGiDisplayList;

// A block picture drawn once and placed for a reference: the picture's primitives, in its own
// coordinates, mapped by m into the list's. Its primitives belong to the entity and clip of the
// kInstance primitive; their chains are the chain of path (the entities that hold the reference,
// outermost first) followed by their own chains in the picture less its first entry.
// The top-level entities of a list's primitives. The list of a cached chunk of a block most often
// names just the chunk's own entities in the chunk's order: it then refers to the chunk's ids rather
// than holding a copy (a million entities' ids are megabytes). The owner of the ids it refers to
// calls own() before changing them; a change through the list, and a copy of it, holds its own ids.
class OdGiEntityIds {
public:
    OdGiEntityIds() = default;
    OdGiEntityIds(const OdGiEntityIds& other) : m_own(other.begin(), other.end()) {}
    OdGiEntityIds(OdGiEntityIds&& other) noexcept
        : m_own(std::move(other.m_own)), m_ref(other.m_ref), m_refCount(other.m_refCount) {
        other.m_ref = nullptr;
        other.m_refCount = 0;
    }
    OdGiEntityIds& operator=(const OdGiEntityIds& other) {
        if (this != &other) {
            std::vector<OdDbObjectId> copy(other.begin(), other.end());
            m_own = std::move(copy);
            m_ref = nullptr;
            m_refCount = 0;
        }
        return *this;
    }
    OdGiEntityIds& operator=(OdGiEntityIds&& other) noexcept {
        if (this != &other) {
            m_own = std::move(other.m_own);
            m_ref = other.m_ref;
            m_refCount = other.m_refCount;
            other.m_ref = nullptr;
            other.m_refCount = 0;
        }
        return *this;
    }

    std::size_t size() const { return m_ref ? m_refCount : m_own.size(); }
    bool empty() const { return size() == 0; }
    const OdDbObjectId& operator[](std::size_t i) const { return m_ref ? m_ref[i] : m_own[i]; }
    const OdDbObjectId* begin() const { return m_ref ? m_ref : m_own.data(); }
    const OdDbObjectId* end() const { return begin() + size(); }
    bool refers() const { return m_ref != nullptr; }

    void push_back(const OdDbObjectId& id) {
        own();
        m_own.push_back(id);
    }
    void append(const OdDbObjectId* from, const OdDbObjectId* to) {
        own();
        m_own.insert(m_own.end(), from, to);
    }
    // Refers to ids (which must hold what this list holds) instead of a copy of them.
    void referTo(const std::vector<OdDbObjectId>& ids) {
        m_ref = ids.data();
        m_refCount = ids.size();
        m_own = std::vector<OdDbObjectId>();
    }
    // Holds its own copy again, of the ids it referred to.
    void own() {
        if (!m_ref)
            return;
        m_own.assign(m_ref, m_ref + m_refCount);
        m_ref = nullptr;
        m_refCount = 0;
    }
    void shrinkToFit() {
        if (!m_ref && m_own.capacity() - m_own.size() > m_own.size() / 8 + 4)
            m_own.shrink_to_fit();
    }

private:
    std::vector<OdDbObjectId> m_own;
    const OdDbObjectId* m_ref = nullptr;
    std::size_t m_refCount = 0;
};

struct OdGiInstance {
    std::shared_ptr<const OdGiDisplayList> picture;
    double m[6] = {1, 0, 0, 1, 0, 0};
    std::int32_t path = -1;  // into paths
    // The placed picture's box in the list's units (xmin, ymin, xmax, ymax); the whole plane when
    // not known.
    double box[4] = {-1e300, -1e300, 1e300, 1e300};
};

struct OdGiDisplayList {
    std::vector<OdGePoint2d> points;
    std::vector<OdGiPrimitive> prims;
    std::vector<OdGiPrimitiveLinks> links;
    OdGiEntityIds entities;
    std::vector<OdGiTextPlacement> texts;
    std::vector<OdGiClipRect> clips;
    // For polygons with holes: at the primitive's index, the number of rings, then each ring's size.
    std::vector<std::uint32_t> ringSizes;
    std::vector<OdGiGradient> gradients;
    std::vector<OdGiImagePlacement> images;
    std::vector<OdGiPath> paths;
    std::vector<OdDbObjectId> pathIds;
    std::vector<OdGiInstance> instances;
    // Of a block picture: the convex hulls of its points and of those that count in the extents (a
    // placed picture's box is its hull's box under the map).
    std::vector<OdGePoint2d> hull, countedHull;
    double xmin = 1e300, ymin = 1e300, xmax = -1e300, ymax = -1e300;
    // Made by a per-view drawing: good for the view (and its camera) it was made for only.
    bool viewDependent = false;

    bool hasExtents() const { return xmin <= xmax && ymin <= ymax; }
    // What the primitive refers to besides its points (all -1 when nothing).
    const OdGiPrimitiveLinks& linksOf(const OdGiPrimitive& p) const {
        static const OdGiPrimitiveLinks kNone;
        return p.links < 0 ? kNone : links[std::size_t(p.links)];
    }
    // The primitive's links to change, made when it has none yet.
    OdGiPrimitiveLinks& linksFor(OdGiPrimitive& p) {
        if (p.links < 0) {
            p.links = std::int32_t(links.size());
            links.emplace_back();
        }
        return links[std::size_t(p.links)];
    }
    // Gives the primitive (to be appended to this list) the links l.
    void setLinks(OdGiPrimitive& p, const OdGiPrimitiveLinks& l) {
        if (l.none()) {
            p.links = -1;
            return;
        }
        p.links = std::int32_t(links.size());
        links.push_back(l);
    }
    // The primitive's box in layout units (xmin, ymin, xmax, ymax), so painters can skip what lies
    // outside their part of the device without transforming points: its points' box, a placed
    // picture's box under its map. False when it has no points.
    bool primBox(std::size_t index, double b[4]) const {
        const OdGiPrimitive& p = prims[index];
        if (p.kind == OdGiPrimitive::kInstance) {
            const std::int32_t at = linksOf(p).instance;
            if (at < 0)
                return false;
            const double* box = instances[std::size_t(at)].box;
            b[0] = box[0];
            b[1] = box[1];
            b[2] = box[2];
            b[3] = box[3];
            return true;
        }
        if (p.count == 0)
            return false;
        const OdGePoint2d* q = points.data() + p.first;
        b[0] = b[2] = q[0].x;
        b[1] = b[3] = q[0].y;
        for (std::uint32_t k = 1; k < p.count; ++k) {
            b[0] = q[k].x < b[0] ? q[k].x : b[0];
            b[1] = q[k].y < b[1] ? q[k].y : b[1];
            b[2] = q[k].x > b[2] ? q[k].x : b[2];
            b[3] = q[k].y > b[3] ? q[k].y : b[3];
        }
        return true;
    }
    // The chain of entities of a path, outermost first.
    const OdDbObjectId* chainOf(const OdGiPath& path) const { return pathIds.data() + path.firstId; }
    std::vector<OdDbObjectId> chainIds(const OdGiPath& path) const {
        return std::vector<OdDbObjectId>(chainOf(path), chainOf(path) + path.idCount);
    }
    // A new path of the chain ids into this list; its index.
    std::int32_t addPath(const OdDbObjectId* ids, std::size_t count, const double m[6]);
    void clear() { *this = OdGiDisplayList(); }
    void addExtents(const OdGePoint2d& p) {
        if (p.x < xmin)
            xmin = p.x;
        if (p.x > xmax)
            xmax = p.x;
        if (p.y < ymin)
            ymin = p.y;
        if (p.y > ymax)
            ymax = p.y;
    }
    // Appends another list (its entity, clip and text indices shifted to this one's).
    void append(const OdGiDisplayList& other);
    // Appends the primitives [begin, end) of other with what they refer to (points, boxes, texts,
    // rings, gradients, images, clips, entities); the extents are left to the caller.
    void appendPrims(const OdGiDisplayList& other, std::size_t begin, std::size_t end);
    // Gives back what the vectors hold beyond their contents where that is worth a copy (a list kept
    // long, such as a cached chunk, made by appending one primitive at a time).
    void shrinkToFit();
    // The list with every instance replaced by the primitives it places (as a list made without
    // instance records holds them).
    OdGiDisplayList flattened() const;
};

// Where the primitives of a picture placed through nested instances land: the instances from the
// outermost (in a list of the layout) inward. Points map through each instance's map in turn, from the
// innermost out, as the primitives of a copied picture were mapped when it was placed.
class OdGiPlacement {
public:
    bool empty() const { return m_levels.empty(); }
    void push(const OdGiDisplayList& list, const OdGiInstance& instance) { m_levels.push_back({&list, &instance}); }
    void pop() { m_levels.pop_back(); }
    // The primitive's points in the outermost list's coordinates, into out.
    void mapPoints(const OdGePoint2d* points, std::size_t n, std::vector<OdGePoint2d>& out) const;
    // An affine map of the innermost picture's (text, image) made one into the outermost list's.
    void mapAffine(double m[6]) const;
    // The angle the maps turn by (gradients turn with them).
    double turn() const;
    // The chain of a primitive of the innermost picture (path into it, or -1) from the outermost
    // list's top-level entity, and the map of its innermost entity's coordinates. False when it
    // belongs to the top-level entity as a whole.
    bool chain(const OdGiDisplayList& inner, std::int32_t path, std::vector<OdDbObjectId>& ids, double m[6]) const;

private:
    struct Level {
        const OdGiDisplayList* list;
        const OdGiInstance* instance;
    };
    std::vector<Level> m_levels;
};

// x' = m0 x + m2 y + m4, y' = m1 x + m3 y + m5: outer after inner, into inner.
void odGiComposeAffine(const double outer[6], double inner[6]);
