/*
 * Turns drawing entities into display lists: 2D points, primitives that index them, and side
 * tables (entities, clips, texts, paths, instances) that primitives reach through links. Shapes
 * pass through resolve, which settles colour, lineweight, fade and linetype from the current
 * traits, the layer and the innermost block context, and end in emitRaw, which appends them to the
 * list in m_out. A block reference draws its content in place or reuses a picture recorded for its
 * look. Indices count within one list, so whatever merges, flattens or places lists must rebase
 * them. drawEntity and drawDrawable set m_out for the call, and nothing is emitted while it is
 * null.
 */
#include "kit/gi/GiVectorizer.h"

#include <algorithm>
#include <cmath>

#include "kit/db/DbAttributeDefinition.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbLinetypeTableRecord.h"
#include "kit/db/DbOcs.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kit/db/DbViewport.h"
#include "kit/gi/GiDrawOrder.h"
#include "kit/runtime/OdThreads.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
// Compared with m_depth by draw and drawBlockContent, which both raise it while they work: a call
// entered at depth 16 still draws, one entered at 17 is refused.
constexpr int kMaxDepth = 16;
// More dashes than this on one polyline and the pattern is drawn as a continuous line, like the
// drawing program does for patterns too fine to see.
constexpr std::size_t kMaxDashes = 20000;
// Points all block pictures of one vectorizer may hold; past it references are drawn one by one.
constexpr std::size_t kMaxPicturePoints = std::size_t(1) << 21;

// The runs of a layout, each shared by the lists that place it.
std::vector<std::shared_ptr<const OdTextGlyphRun>> sharedRuns(const OdTextLayout& layout) {
    std::vector<std::shared_ptr<const OdTextGlyphRun>> runs;
    runs.reserve(layout.runs.size());
    // Order and count must match layout.runs, because emitTextLayout pairs run k of the layout
    // with entry k of this result.
    for (const OdTextGlyphRun& run : layout.runs)
        runs.push_back(std::make_shared<const OdTextGlyphRun>(run));
    return runs;
}

// The points' convex hull (collinear points on its edges kept): what bounds them under any affine map.
std::vector<OdGePoint2d> convexHull(std::vector<OdGePoint2d> pts) {
    // Sorting by x, then y, is what lets the two passes below build the hull chains left to right
    // and back; it also brings duplicates together for unique.
    std::sort(pts.begin(), pts.end(), [](const OdGePoint2d& a, const OdGePoint2d& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    pts.erase(std::unique(pts.begin(), pts.end(),
                          [](const OdGePoint2d& a, const OdGePoint2d& b) { return a.x == b.x && a.y == b.y; }),
              pts.end());
    // Two points or fewer are their own hull, and an empty input gives an empty hull, which
    // placeInstance tests before it adds extents.
    if (pts.size() < 3)
        return pts;
    auto cross = [](const OdGePoint2d& o, const OdGePoint2d& a, const OdGePoint2d& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    // The lower chain holds at most every point and the upper one adds at most all but the last,
    // so twice the input is room enough. Points all on one line use nearly all of it, being walked
    // out and back.
    std::vector<OdGePoint2d> hull(2 * pts.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        // Strictly below zero pops right turns only, so points on a straight edge stay. For (0,0),
        // (1,1), (2,0) the cross product is -2: (1,1) leaves the lower chain and the second pass
        // brings it back on the upper one.
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) < 0)
            --k;
        hull[k++] = pts[i];
    }
    // Runs from the last point but one back to the first. The bound lower keeps the finished lower
    // chain, its last point included, from being popped.
    for (std::size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], pts[i]) < 0)
            --k;
        hull[k++] = pts[i];
    }
    // The second pass ends by adding the first point again, so the last entry is dropped.
    hull.resize(k - 1);
    return hull;
}

// Maps are stored by columns: m[0], m[1] is where the x axis goes, m[2], m[3] the y axis, m[4],
// m[5] the shift. With {0, 1, -1, 0, 5, 0} the point (2, 3) goes to (-3 + 5, 2) = (2, 2).
OdGePoint2d mapPoint(const double m[6], const OdGePoint2d& q) {
    return OdGePoint2d(m[0] * q.x + m[2] * q.y + m[4], m[1] * q.x + m[3] * q.y + m[5]);
}

// The box of the points under m (xmin, ymin, xmax, ymax); false when one lands beyond the finite.
bool mappedBox(const double m[6], const std::vector<OdGePoint2d>& pts, double box[4]) {
    // Starts inverted so that the first point sets all four sides. Without points it stays
    // inverted and the result is still true, so callers must check for emptiness before using the
    // box as extents.
    box[0] = box[1] = 1e300;
    box[2] = box[3] = -1e300;
    bool finite = true;
    for (const OdGePoint2d& q : pts) {
        OdGePoint2d t = mapPoint(m, q);
        finite = finite && std::isfinite(t.x) && std::isfinite(t.y);
        box[0] = std::min(box[0], t.x);
        box[1] = std::min(box[1], t.y);
        box[2] = std::max(box[2], t.x);
        box[3] = std::max(box[3], t.y);
    }
    return finite;
}

}  // namespace

// Replaces inner by the map that applies inner first and outer second. A scale by 2 around a shift
// of (3, 0) gives a shift of (6, 0). The result is built in r because inner's old values are still
// being read while the new ones are worked out.
void odGiComposeAffine(const double outer[6], double inner[6]) {
    double r[6] = {outer[0] * inner[0] + outer[2] * inner[1],
                   outer[1] * inner[0] + outer[3] * inner[1],
                   outer[0] * inner[2] + outer[2] * inner[3],
                   outer[1] * inner[2] + outer[3] * inner[3],
                   outer[0] * inner[4] + outer[2] * inner[5] + outer[4],
                   outer[1] * inner[4] + outer[3] * inner[5] + outer[5]};
    std::copy(r, r + 6, inner);
}

// The last level pushed is the innermost picture, so the levels are walked from the back and each
// map takes the point one list further out. The points must not lie in out, which is resized
// before they are read.
void OdGiPlacement::mapPoints(const OdGePoint2d* points, std::size_t n, std::vector<OdGePoint2d>& out) const {
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        OdGePoint2d p = points[i];
        for (auto level = m_levels.rbegin(); level != m_levels.rend(); ++level)
            p = mapPoint(level->instance->m, p);
        out[i] = p;
    }
}

// Takes a map given in the innermost picture's coordinates out to the outermost list, in the same
// order as mapPoints. m is changed in place.
void OdGiPlacement::mapAffine(double m[6]) const {
    for (auto level = m_levels.rbegin(); level != m_levels.rend(); ++level)
        odGiComposeAffine(level->instance->m, m);
}

// Adds up the direction of each level's x axis. The sum is not brought back into one full turn.
double OdGiPlacement::turn() const {
    double angle = 0;
    for (auto level = m_levels.rbegin(); level != m_levels.rend(); ++level)
        angle += std::atan2(level->instance->m[1], level->instance->m[0]);
    return angle;
}

// Rebuilds the chain of entities from the top entity down to one primitive of inner, and the map
// of its innermost path. A path below zero means that the primitive has none of its own. The
// result is true only when the chain goes deeper than the top entity.
bool OdGiPlacement::chain(const OdGiDisplayList& inner, std::int32_t path, std::vector<OdDbObjectId>& ids,
                          double m[6]) const {
    ids.clear();
    // Each list's chains begin at the entity the picture was drawn for: the holder's chain stands for it.
    for (const Level& level : m_levels) {
        if (level.instance->path < 0)
            continue;
        const OdGiPath& prefix = level.list->paths[std::size_t(level.instance->path)];
        const OdDbObjectId* c = level.list->chainOf(prefix);
        // Only the first chain added keeps its first id. A holder chain {T, R} followed by the
        // picture's own chain {T, E} thus gives {T, R, E}, with T named once.
        ids.insert(ids.end(), c + (ids.empty() ? 0 : 1), c + prefix.idCount);
    }
    static const double identity[6] = {1, 0, 0, 1, 0, 0};
    const double* own = identity;
    if (path >= 0) {
        const OdGiPath& p = inner.paths[std::size_t(path)];
        if (p.idCount > 1)
            ids.insert(ids.end(), inner.chainOf(p) + 1, inner.chainOf(p) + p.idCount);
        own = p.m;
    }
    // Starts from the primitive's own map, or the identity without one, and carries it out through
    // the levels, so m ends in the outermost list's coordinates.
    std::copy(own, own + 6, m);
    mapAffine(m);
    return ids.size() > 1;
}

// Adds other behind what this list holds and shifts its indices by the old table sizes: with 10
// points here, a primitive whose first was 4 gets 14. An index of -1 means no link and stays.
// other must be a different list, since its tables are read while these grow.
void OdGiDisplayList::append(const OdGiDisplayList& other) {
    // All bases are taken before their tables grow. Taken later, they would already count other's
    // entries and point past the right ones.
    std::uint32_t pointBase = std::uint32_t(points.size());
    std::int32_t entityBase = std::int32_t(entities.size());
    std::int32_t clipBase = std::int32_t(clips.size());
    std::int32_t textBase = std::int32_t(texts.size());
    std::int32_t ringBase = std::int32_t(ringSizes.size());
    std::int32_t gradientBase = std::int32_t(gradients.size());
    std::int32_t imageBase = std::int32_t(images.size());
    std::int32_t pathBase = std::int32_t(paths.size());
    std::uint32_t pathIdBase = std::uint32_t(pathIds.size());
    std::int32_t instanceBase = std::int32_t(instances.size());
    // Instances carry a path index of their own beside the one in the links, so it has to be
    // shifted here as well.
    for (OdGiInstance instance : other.instances) {
        if (instance.path >= 0)
            instance.path += pathBase;
        instances.push_back(std::move(instance));
    }
    pathIds.insert(pathIds.end(), other.pathIds.begin(), other.pathIds.end());
    for (OdGiPath path : other.paths) {
        path.firstId += pathIdBase;
        paths.push_back(path);
    }
    images.insert(images.end(), other.images.begin(), other.images.end());
    gradients.insert(gradients.end(), other.gradients.begin(), other.gradients.end());
    ringSizes.insert(ringSizes.end(), other.ringSizes.begin(), other.ringSizes.end());
    points.insert(points.end(), other.points.begin(), other.points.end());
    entities.append(other.entities.begin(), other.entities.end());
    clips.insert(clips.end(), other.clips.begin(), other.clips.end());
    texts.insert(texts.end(), other.texts.begin(), other.texts.end());
    // The links are the last table before the primitives: each record is shifted into this list's
    // tables first, then the primitives are pointed at the records by linkBase.
    std::int32_t linkBase = std::int32_t(links.size());
    for (OdGiPrimitiveLinks l : other.links) {
        if (l.clip >= 0)
            l.clip += clipBase;
        if (l.text >= 0)
            l.text += textBase;
        if (l.rings >= 0)
            l.rings += ringBase;
        if (l.gradient >= 0)
            l.gradient += gradientBase;
        if (l.image >= 0)
            l.image += imageBase;
        if (l.path >= 0)
            l.path += pathBase;
        if (l.instance >= 0)
            l.instance += instanceBase;
        links.push_back(l);
    }
    for (OdGiPrimitive p : other.prims) {
        p.first += pointBase;
        if (p.entity >= 0)
            p.entity += entityBase;
        if (p.links >= 0)
            p.links += linkBase;
        prims.push_back(p);
    }
    // A list that has no extents yet would bring in a meaningless box, so its corners are added
    // only when they were set. The hulls and viewDependent of other are not merged.
    if (other.hasExtents()) {
        addExtents(OdGePoint2d(other.xmin, other.ymin));
        addExtents(OdGePoint2d(other.xmax, other.ymax));
    }
}

namespace {

// With 80 elements the limit is 80 / 8 + 4 = 14 spare places: a capacity of 94 is kept, one of 95
// is shrunk. The constant 4 spares very small vectors a reallocation.
template <class T>
void shrinkVector(std::vector<T>& v) {
    // An eighth spare is cheaper to keep than to copy away.
    if (v.capacity() - v.size() > v.size() / 8 + 4)
        v.shrink_to_fit();
}

}  // namespace

// Storage may move here, so pointers and references into the tables must not be kept across this
// call. Indices stay good.
void OdGiDisplayList::shrinkToFit() {
    shrinkVector(points);
    shrinkVector(prims);
    entities.shrinkToFit();
    shrinkVector(texts);
    shrinkVector(clips);
    shrinkVector(ringSizes);
    shrinkVector(gradients);
    shrinkVector(images);
    shrinkVector(paths);
    shrinkVector(pathIds);
    shrinkVector(instances);
    shrinkVector(links);
}


// Copies the primitives from begin up to but not including end, with just the table entries they
// refer to. Extents are left alone: flattened sets them itself. An end past the list is cut to its
// size.
void OdGiDisplayList::appendPrims(const OdGiDisplayList& other, std::size_t begin, std::size_t end) {
    end = std::min(end, other.prims.size());
    // Entities and clips are shared by many primitives: each is copied once.
    std::int32_t lastEntityIn = -1, lastEntityOut = -1, lastClipIn = -1, lastClipOut = -1;
    // These pairs remember only the last index met. A run of primitives sharing an entity, clip or
    // path shares one copy, while an index that returns after another is copied again.
    std::int32_t lastPathIn = -1, lastPathOut = -1;
    for (std::size_t i = begin; i < end; ++i) {
        OdGiPrimitive p = other.prims[i];
        p.first = std::uint32_t(points.size());
        // The source range is read from other.prims[i], because p.first already points into this
        // list.
        points.insert(points.end(), other.points.begin() + other.prims[i].first,
                      other.points.begin() + other.prims[i].first + other.prims[i].count);
        if (p.entity >= 0) {
            if (p.entity != lastEntityIn) {
                lastEntityIn = p.entity;
                lastEntityOut = std::int32_t(entities.size());
                entities.push_back(other.entities[std::size_t(p.entity)]);
            }
            p.entity = lastEntityOut;
        }
        // p still carries other's link index at this point. The record is changed in the local
        // copy, and setLinks below stores it in this list and points p at it.
        OdGiPrimitiveLinks l = other.linksOf(p);
        if (l.clip >= 0) {
            if (l.clip != lastClipIn) {
                lastClipIn = l.clip;
                lastClipOut = std::int32_t(clips.size());
                clips.push_back(other.clips[std::size_t(l.clip)]);
            }
            l.clip = lastClipOut;
        }
        if (l.path >= 0) {
            if (l.path != lastPathIn) {
                lastPathIn = l.path;
                const OdGiPath& path = other.paths[std::size_t(l.path)];
                lastPathOut = addPath(other.chainOf(path), path.idCount, path.m);
            }
            l.path = lastPathOut;
        }
        if (l.text >= 0) {
            texts.push_back(other.texts[std::size_t(l.text)]);
            l.text = std::int32_t(texts.size() - 1);
        }
        if (l.rings >= 0) {
            // A ring record is a count followed by that many sizes, so n + 1 values are copied.
            // For {2, 4, 3} that is two rings, of 4 and 3 points.
            std::size_t at = std::size_t(l.rings), n = other.ringSizes[at];
            l.rings = std::int32_t(ringSizes.size());
            ringSizes.insert(ringSizes.end(), other.ringSizes.begin() + std::ptrdiff_t(at),
                             other.ringSizes.begin() + std::ptrdiff_t(at + 1 + n));
        }
        if (l.gradient >= 0) {
            gradients.push_back(other.gradients[std::size_t(l.gradient)]);
            l.gradient = std::int32_t(gradients.size() - 1);
        }
        if (l.image >= 0) {
            images.push_back(other.images[std::size_t(l.image)]);
            l.image = std::int32_t(images.size() - 1);
        }
        // The holder's path belongs to the instance and not to the links, so it is copied
        // separately and the instance gets its new index.
        if (l.instance >= 0) {
            OdGiInstance instance = other.instances[std::size_t(l.instance)];
            if (instance.path >= 0) {
                const OdGiPath& path = other.paths[std::size_t(instance.path)];
                instance.path = addPath(other.chainOf(path), path.idCount, path.m);
            }
            l.instance = std::int32_t(instances.size());
            instances.push_back(std::move(instance));
        }
        setLinks(p, l);
        prims.push_back(p);
    }
}

namespace {

// What a primitive placed from in into out refers to besides its points: its text and image placements
// mapped by map, its ring sizes, its gradient turned by turn. l holds the primitive's links in `in`
// (its clip and path already out's).
template <class Map>
void copyPlaced(const OdGiDisplayList& in, OdGiPrimitiveLinks& l, OdGiDisplayList& out, const Map& map, double turn) {
    // Each link found is replaced by the index of the copy in out, so l can be stored there as it
    // is afterwards. Links below zero are left as they are. map changes a six-number map in place.
    if (l.text >= 0) {
        OdGiTextPlacement place = in.texts[std::size_t(l.text)];
        map(place.m);
        l.text = std::int32_t(out.texts.size());
        out.texts.push_back(std::move(place));
    }
    if (l.rings >= 0) {
        std::size_t at = std::size_t(l.rings), n = in.ringSizes[at];
        l.rings = std::int32_t(out.ringSizes.size());
        out.ringSizes.insert(out.ringSizes.end(), in.ringSizes.begin() + std::ptrdiff_t(at),
                             in.ringSizes.begin() + std::ptrdiff_t(at + 1 + n));
    }
    if (l.gradient >= 0) {
        OdGiGradient g = in.gradients[std::size_t(l.gradient)];
        // Gradients keep an angle instead of a map, which is why the turn is handed in beside map.
        g.angle += turn;
        l.gradient = std::int32_t(out.gradients.size());
        out.gradients.push_back(g);
    }
    if (l.image >= 0) {
        OdGiImagePlacement place = in.images[std::size_t(l.image)];
        map(place.m);
        l.image = std::int32_t(out.images.size());
        out.images.push_back(std::move(place));
    }
}

// The primitives of list, placed through the instances at (none: list is out's source), into out;
// those of an instance take its entity and clip in out.
void flattenInto(const OdGiDisplayList& list, OdGiPlacement& at, std::int32_t entity, std::int32_t clip,
                 OdGiDisplayList& out) {
    std::vector<OdGePoint2d> pts;
    std::vector<OdDbObjectId> ids;
    std::size_t run = 0;  // outside instances, runs of primitives are copied as they stand
    // Goes one step past the last primitive so that the final run is copied too. For two lines, an
    // instance and a line: at i = 2 the run 0 to 2 is copied and the instance expanded, at i = 4
    // the run 3 to 4 is copied. Draw order is kept.
    for (std::size_t i = 0; i <= list.prims.size(); ++i) {
        bool instance = i < list.prims.size() && list.prims[i].kind == OdGiPrimitive::kInstance;
        bool copied = i < list.prims.size() && !instance && at.empty();
        if (copied)
            continue;
        if (at.empty() && run < i)
            out.appendPrims(list, run, i);
        run = i + 1;
        if (i == list.prims.size())
            break;
        OdGiPrimitive p = list.prims[i];
        OdGiPrimitiveLinks l = list.linksOf(p);
        if (instance) {
            if (l.instance < 0 || !list.instances[std::size_t(l.instance)].picture)
                continue;
            const OdGiInstance& inst = list.instances[std::size_t(l.instance)];
            // An instance in the source list itself enters its entity and clip into out once, and
            // all its content shares them. Pictures nested deeper pass the same two indices on.
            std::int32_t e = entity, c = clip;
            if (at.empty()) {
                e = -1;
                if (p.entity >= 0) {
                    e = std::int32_t(out.entities.size());
                    out.entities.push_back(list.entities[std::size_t(p.entity)]);
                }
                c = -1;
                if (l.clip >= 0) {
                    c = std::int32_t(out.clips.size());
                    out.clips.push_back(list.clips[std::size_t(l.clip)]);
                }
            }
            // The level refers to list and inst while the recursion reads them, so both must stay
            // in place until pop. Each push needs its pop, or later primitives would be mapped
            // through a picture they are not in.
            at.push(list, inst);
            flattenInto(*inst.picture, at, e, c, out);
            at.pop();
            continue;
        }
        // Only content of an instance gets here, as the source list's own primitives were copied
        // by runs. The points are mapped into pts first, then added to out.
        at.mapPoints(list.points.data() + p.first, p.count, pts);
        p.first = std::uint32_t(out.points.size());
        out.points.insert(out.points.end(), pts.begin(), pts.end());
        p.entity = entity;
        l.clip = clip;
        double m[6];
        // The path is rebuilt from all levels, since the picture knows only its own part of the
        // chain. A chain of one id says no more than the entity does and is left out.
        l.path = at.chain(list, l.path, ids, m) ? out.addPath(ids.data(), ids.size(), m) : -1;
        copyPlaced(list, l, out, [&](double m[6]) { at.mapAffine(m); }, at.empty() ? 0 : at.turn());
        out.setLinks(p, l);
        out.prims.push_back(p);
    }
}

}  // namespace

// Gives a list without instances, with the content of their pictures written out. The extents are
// taken over and not measured again, because some primitives, such as what a viewport shows, were
// kept out of them on purpose.
OdGiDisplayList OdGiDisplayList::flattened() const {
    OdGiDisplayList out;
    OdGiPlacement at;
    flattenInto(*this, at, -1, -1, out);
    out.xmin = xmin;
    out.ymin = ymin;
    out.xmax = xmax;
    out.ymax = ymax;
    out.viewDependent = viewDependent;
    return out;
}

// Stores a chain and its map and returns the path's index. ids must not point into this list's own
// pathIds, which may move while the ids are added.
std::int32_t OdGiDisplayList::addPath(const OdDbObjectId* ids, std::size_t count, const double m[6]) {
    OdGiPath path;
    path.firstId = std::uint32_t(pathIds.size());
    path.idCount = std::uint32_t(count);
    std::copy(m, m + 6, path.m);
    pathIds.insert(pathIds.end(), ids, ids + count);
    paths.push_back(path);
    return std::int32_t(paths.size() - 1);
}

// The transform and block stacks start with one entry each, so that back() is valid from the first
// call on. Without a context or database the linetype and layer ids stay unset and instancing is
// on when ctx is null.
OdGiDbVectorizer::OdGiDbVectorizer(OdGiContextForDbDatabase* ctx) : m_ctx(ctx) {
    m_db = ctx ? ctx->getDatabase() : nullptr;
    m_instancing = !ctx || ctx->blockInstancing();
    m_xforms.push_back(OdGeMatrix3d());
    m_blocks.push_back(BlockContext());
    if (m_db) {
        m_layerZero = m_db->getLayerZeroId();
        m_ltByLayer = m_db->getLinetypeByLayerId();
        m_ltByBlock = m_db->getLinetypeByBlockId();
        m_ltContinuous = m_db->getLinetypeContinuousId();
        m_styleStandard = m_db->getTextStyleStandardId();
        // Written as a negated comparison so that a NaN is replaced too. A scale of zero would
        // shrink every pattern's period to nothing.
        m_ltScale = m_db->getLTSCALE();
        if (!(m_ltScale > 0))
            m_ltScale = 1;
    }
}

OdGiDbVectorizer::~OdGiDbVectorizer() = default;

double OdGiDbVectorizer::deviation() const {
    return m_deviation;
}

// Looks a layer up once and keeps the answer, the last one also by pointer. An id that opens no
// layer record is kept as well, with colour 7 and the defaults of LayerInfo.
const OdGiDbVectorizer::LayerInfo& OdGiDbVectorizer::layerInfo(const OdDbObjectId& layer) {
    // Neighbouring entities mostly share a layer.
    if (m_lastLayerInfo && layer == m_lastLayer)
        return *m_lastLayerInfo;
    auto it = m_layerCache.find(layer);
    if (it != m_layerCache.end()) {
        m_lastLayer = layer;
        m_lastLayerInfo = &it->second;
        return it->second;
    }
    LayerInfo info;
    info.color = OdCmEntityColor(OdCmColor::fromACI(7));
    if (OdDbLayerTableRecordPtr rec = OdDbLayerTableRecord::cast(layer.openObject())) {
        info.hidden = rec->isOff() || rec->isFrozen();
        info.locked = rec->isLocked();
        info.color = rec->color();
        // A layer is where ByLayer ends, so its own colour may not refer further. Such a value
        // falls back to colour 7, and resolve can use li.color without another test.
        if (info.color.isByLayer() || info.color.isByBlock() || info.color.isNone())
            info.color = OdCmEntityColor(OdCmColor::fromACI(7));
        info.linetype = rec->linetypeObjectId();
        info.lineWeight = rec->lineWeight();
        info.alpha = rec->transparency().alpha();
    }
    return m_layerCache.emplace(layer, info).first->second;
}

// Content on layer "0" or on none takes the layer of the reference that shows it: a line on "0" in
// a block inserted on Walls counts as on Walls. b.layer was itself found this way, so one step is
// enough at any nesting depth.
OdDbObjectId OdGiDbVectorizer::effectiveLayer(const OdDbObjectId& layer) const {
    const BlockContext& b = m_blocks.back();
    if (b.nested && m_db && (layer.isNull() || layer == m_layerZero))
        return b.layer;
    return layer;
}

bool OdGiDbVectorizer::isVisible(const OdDbEntity* entity) const {
    if (!entity || entity->visibility() != OdDb::kVisible)
        return false;
    OdDbObjectId layer = effectiveLayer(entity->layerId());
    // Layers frozen in the current viewport are tested first, so a block reference on one is
    // hidden with all its content and never reaches the exception below.
    if (m_hiddenLayers.count(layer))
        return false;
    // The question is a const one, but layerInfo fills its cache while answering it.
    auto* self = const_cast<OdGiDbVectorizer*>(this);
    if (!self->layerInfo(layer).hidden)
        return true;
    // A block reference on a layer that is off still shows its content on other layers; a frozen one
    // shows nothing.
    if (OdDbBlockReference::cast(entity)) {
        // The record is opened again because LayerInfo.hidden joins off and frozen in one flag,
        // and only off lets a reference through.
        OdDbLayerTableRecordPtr rec = OdDbLayerTableRecord::cast(layer.openObject());
        return rec && !rec->isFrozen();
    }
    return false;
}

// Begins with fresh traits so that nothing set while drawing an earlier entity carries over.
// Filling is off until the entity's own drawing turns it on, and a linetype scale of zero or less
// counts as 1.
void OdGiDbVectorizer::setEntityTraits(const OdDbEntity* entity) {
    m_traits = Traits();
    m_traits.color = entity->color();
    m_traits.layer = entity->layerId();
    m_traits.linetype = entity->linetypeId();
    m_traits.lineWeight = entity->lineWeight();
    m_traits.ltScale = entity->linetypeScale() > 0 ? entity->linetypeScale() : 1;
    m_traits.fill = kOdGiFillNever;
    m_traits.transparency = entity->transparency();
}

void OdGiDbVectorizer::setColor(std::uint16_t aci) {
    m_traits.color = OdCmEntityColor(OdCmColor::fromACI(std::int16_t(aci)));
}

// The geometric mean of how far the transform stretches the x and y axes in the plane: stretches
// of 2 and 8 give 4. A flattened axis would give 0, and 1 is returned so that dash lengths and
// chord sizes stay usable.
double OdGiDbVectorizer::scaleOfTransform() const {
    const OdGeMatrix3d& m = m_xforms.back();
    double sx = std::hypot(m(0, 0), m(1, 0));
    double sy = std::hypot(m(0, 1), m(1, 1));
    double s = std::sqrt(std::abs(sx * sy));
    return s > 0 ? s : 1;
}

// Returns the dashes of a linetype with their shapes and texts prepared, or null for a line to be
// drawn continuous. Linetypes that cannot be opened are remembered as empty, so they are not tried
// again.
const OdGiDbVectorizer::LinePattern* OdGiDbVectorizer::patternOf(const OdDbObjectId& linetype) {
    auto it = m_patternCache.find(linetype);
    if (it == m_patternCache.end()) {
        LinePattern pattern;
        if (OdDbLinetypeTableRecordPtr rec = OdDbLinetypeTableRecord::cast(linetype.openObject())) {
            double total = 0;
            for (const auto& d : rec->dashes()) {
                std::size_t index = pattern.dashes.size();
                pattern.dashes.push_back(d.length);
                total += std::abs(d.length);
                OdDbTextStyleTableRecordPtr style = OdDbTextStyleTableRecord::cast(d.shapeStyle.openObject());
                // The dash length is already stored, so leaving the loop turn here drops only the
                // shape or text and the pattern keeps its rhythm.
                if (!style || !std::isfinite(d.scale) || !std::isfinite(d.rotation))
                    continue;
                LinePattern::Element e;
                // Ties the shape or text to the entry it follows, which is how emitPolyline's walk
                // finds it when that dash ends.
                e.dash = index;
                e.scale = d.scale;
                e.rotation = d.rotation;
                e.absolute = d.rotationAbsolute;
                e.offset = OdGeVector2d(std::isfinite(d.offset.x) ? d.offset.x : 0,
                                        std::isfinite(d.offset.y) ? d.offset.y : 0);
                if (d.isShape && d.shapeNumber > 0) {
                    // The style names the shape file; a missing file leaves the dashes alone.
                    const OdTextFonts& fonts = fontsOf(d.shapeStyle);
                    if (!fonts.shx || !fonts.shx->hasShape(unsigned(d.shapeNumber)))
                        continue;
                    e.shapes = fonts.shx;
                    e.shapeNumber = unsigned(d.shapeNumber);
                } else if (!d.isShape && !d.text.isEmpty() && d.text.str() != L" ") {
                    e.text = odLayoutText(fontsOf(d.shapeStyle), odTextDecodeSpecials(d.text.str()));
                    e.runs = sharedRuns(e.text);
                    // A fixed height in the style is what the scale multiplies.
                    if (style->textSize() > 0)
                        e.scale *= style->textSize();
                    e.widthFactor = style->xScale() > 0 ? style->xScale() : 1;
                    e.oblique = style->obliquingAngle();
                } else {
                    continue;
                }
                pattern.elements.push_back(std::move(e));
            }
            // A pattern without any length would leave the walk in emitPolyline at one point, so
            // it is kept as empty and drawn continuous.
            if (total <= 0)
                pattern = LinePattern();
        }
        it = m_patternCache.emplace(linetype, std::move(pattern)).first;
    }
    return it->second.dashes.empty() ? nullptr : &it->second;
}

void OdGiDbVectorizer::drawPatternElement(const LinePattern::Element& e, const OdGePoint2d& p,
                                          const OdGeVector2d& dir, double scale, const Resolved& r) {
    // Draws one shape or text of a linetype at p. dir must have length 1, and scale is the factor
    // already applied to the dashes, so the element grows with them.
    double along = std::atan2(dir.y, dir.x);
    // Absolute angles are measured from the drawing's x axis, which the transform may have turned.
    const OdGeMatrix3d& xf = m_xforms.back();
    double angle = e.absolute ? e.rotation + std::atan2(xf(1, 0), xf(0, 0)) : along + e.rotation;
    // The offsets run along the line and across it, whatever the element's own rotation.
    OdGePoint2d o(p.x + (dir.x * e.offset.x - dir.y * e.offset.y) * scale,
                  p.y + (dir.y * e.offset.x + dir.x * e.offset.y) * scale);
    double c = std::cos(angle), s = std::sin(angle);
    // Letters and shapes come out wrong when only mirrored with the picture, so blockPicture
    // refuses this picture to mirrored references.
    if (m_recording)
        m_recording->turnSensitive = true;
    Resolved plain = r;
    plain.pattern = nullptr;
    if (e.shapes) {
        OdShxGlyph g;
        if (!e.shapes->glyph(e.shapeNumber, g))
            return;
        // With font info the shape is scaled so that the font's above value becomes 1 and e.scale
        // acts as a height. Without it the shape's own units are used.
        double k = e.scale * scale / (e.shapes->hasFontInfo() ? e.shapes->above() : 1);
        for (const auto& stroke : g.strokes) {
            std::vector<OdGePoint2d> pts;
            pts.reserve(stroke.size() + 1);
            for (const auto& q : stroke)
                pts.emplace_back(o.x + (q.x * c - q.y * s) * k, o.y + (q.x * s + q.y * c) * k);
            // A single point becomes a line of no length, so the stroke still reaches the list as
            // a polyline of two points.
            if (pts.size() == 1)
                pts.push_back(pts[0]);
            emitRaw(OdGiPrimitive::kPolyline, pts, false, plain);
        }
        return;
    }
    if (e.text.runs.empty() && e.text.strokes.empty())
        return;
    double h = e.scale * scale;
    OdGeMatrix3d m;
    double sh = std::tan(e.oblique);
    // The columns are the text's axes: x along the angle, stretched by the width factor, and y at
    // right angles to it, leaning by tan(oblique). At angle 0 with h = 2 and an oblique of 45
    // degrees the y column is (2, 2).
    m(0, 0) = c * h * e.widthFactor;
    m(1, 0) = s * h * e.widthFactor;
    m(0, 1) = -s * h + c * h * sh;
    m(1, 1) = c * h + s * h * sh;
    m(0, 3) = o.x;
    m(1, 3) = o.y;
    emitTextLayout(m, e.text, e.runs, plain);
}

// Settles the traits of the next primitive: a value of the entity's own counts first, ByBlock
// takes the innermost block context, ByLayer the layer. It has to run after the traits are set,
// and the pattern it returns belongs to the pattern cache.
OdGiDbVectorizer::Resolved OdGiDbVectorizer::resolve() {
    Resolved r;
    const BlockContext& b = m_blocks.back();
    OdDbObjectId layer = effectiveLayer(m_traits.layer);
    const LayerInfo& li = layerInfo(layer);
    OdCmEntityColor c = m_traits.color;
    if (c.isByBlock())
        c = b.color;
    else if (c.isByLayer())
        c = li.color;
    else if (c.isNone())
        c = OdCmEntityColor(OdCmColor::fromACI(7));
    if (c.isForeground() && !c.isByACI())
        c = OdCmEntityColor(OdCmColor::fromACI(7));
    r.color = c;
    OdDb::LineWeight lw = m_traits.lineWeight;
    if (lw == OdDb::kLnWtByBlock)
        lw = b.lineWeight;
    else if (lw == OdDb::kLnWtByLayer)
        lw = li.lineWeight;
    // Lineweights count hundredths of a millimetre, and negative values are codes. One still left
    // after ByBlock and ByLayer becomes 25, that is 0.25 mm.
    r.lineWeight = lw < 0 ? 25 : std::int16_t(lw);
    const OdCmTransparency& t = m_traits.transparency;
    r.alpha = t.isByAlpha() ? t.alpha() : t.isByBlock() ? b.alpha : li.alpha;
    // Locked layers fade by LAYLOCKFADECTL percent (at most 90), so what stays editable stands out.
    if (li.locked && m_db) {
        // A fade of 50 takes alpha 255 to 127.5, rounded to 128. The clamp leaves at least a tenth
        // of the alpha.
        const int fade = std::clamp(m_db->getLAYLOCKFADECTL(), 0, 90);
        if (fade > 0)
            r.alpha = std::uint8_t(std::lround(r.alpha * (100 - fade) / 100.0));
    }
    OdDbObjectId lt = m_traits.linetype;
    // Without a database ByLayer and ByBlock linetypes cannot be told from others, so the line
    // stays continuous.
    if (m_db) {
        if (lt.isNull() || lt == m_ltByLayer)
            lt = li.linetype;
        else if (lt == m_ltByBlock)
            lt = b.linetype;
        if (!lt.isNull() && lt != m_ltContinuous)
            r.pattern = patternOf(lt);
    }
    return r;
}

// Enters the top entity when its first primitive arrives and returns the same index until
// drawEntity or drawDrawable resets it. Nested content thus counts as the top entity's, and
// pathIndex tells which part it is.
std::int32_t OdGiDbVectorizer::entityIndex() {
    if (m_topIndex < 0) {
        m_topIndex = std::int32_t(m_out->entities.size());
        m_out->entities.push_back(m_topEntity);
    }
    return m_topIndex;
}

// Enters the chain from the top entity down to the one being drawn when its first primitive needs
// it, then returns the same index. Primitives of the top entity itself have no path and get -1.
std::int32_t OdGiDbVectorizer::pathIndex() {
    if (m_nest.empty())
        return -1;
    if (m_pathIndex < 0) {
        OdGiPath path;
        path.firstId = std::uint32_t(m_out->pathIds.size());
        path.idCount = std::uint32_t(1 + m_nest.size());
        m_out->pathIds.push_back(m_topEntity);
        for (const auto& [id, xform] : m_nest)
            m_out->pathIds.push_back(id);
        // The transform noted on entering the innermost entity, that is the one from its block to
        // the list. Six numbers are kept, in the column order mapPoint uses.
        const OdGeMatrix3d& m = m_nest.back().second;
        path.m[0] = m(0, 0);
        path.m[1] = m(1, 0);
        path.m[2] = m(0, 1);
        path.m[3] = m(1, 1);
        path.m[4] = m(0, 3);
        path.m[5] = m(1, 3);
        m_pathIndex = std::int32_t(m_out->paths.size());
        m_out->paths.push_back(path);
    }
    return m_pathIndex;
}

// z takes part in the transform and is dropped afterwards, so tilted content appears as seen from
// above.
OdGePoint2d OdGiDbVectorizer::xf(const OdGePoint3d& p) const {
    OdGePoint3d q = p;
    q.transformBy(m_xforms.back());
    return OdGePoint2d(q.x, q.y);
}

// Every primitive with points that is drawn directly, and not placed from a picture, enters the
// list here. One with a point that is not finite is dropped whole, so callers that attach a text,
// image, ring or gradient link first compare the primitive count before and after.
void OdGiDbVectorizer::emitRaw(OdGiPrimitive::Kind kind, const std::vector<OdGePoint2d>& pts, bool closed,
                               const Resolved& r) {
    if (!m_out || pts.empty())
        return;
    OdGiPrimitive prim;
    prim.kind = kind;
    prim.closed = closed;
    prim.color = r.color;
    prim.alpha = r.alpha;
    prim.lineWeight = r.lineWeight;
    prim.first = std::uint32_t(m_out->points.size());
    prim.count = std::uint32_t(pts.size());
    prim.entity = entityIndex();
    // Checked before any point is added, so a dropped primitive leaves no stray points behind it.
    for (const auto& p : pts) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return;
    }
    OdGiPrimitiveLinks links;
    links.clip = m_clip;
    links.path = pathIndex();
    m_out->setLinks(prim, links);
    m_out->points.insert(m_out->points.end(), pts.begin(), pts.end());
    if (m_countExtents)
        for (const auto& p : pts)
            m_out->addExtents(p);
    m_out->prims.push_back(prim);
    // While a picture is recorded, counted grows together with its primitives: entry i belongs to
    // primitive i. finishPicture and placePicture rely on that.
    if (m_recording)
        m_recording->counted.push_back(m_countExtents);
}

// Cuts a path into the dashes of its linetype, each emitted as a polyline of its own, or emits it
// whole when there is no pattern.
void OdGiDbVectorizer::emitPolyline(const std::vector<OdGePoint2d>& pts, bool closed) {
    if (pts.empty())
        return;
    Resolved r = resolve();
    if (!r.pattern) {
        emitRaw(OdGiPrimitive::kPolyline, pts, closed, r);
        return;
    }
    std::vector<OdGePoint2d> path = pts;
    // The walk needs the closing side as a real segment. pts stays as it was for the cases that
    // are drawn whole.
    if (closed)
        path.push_back(pts.front());
    double scale = m_ltScale * m_traits.ltScale * scaleOfTransform();
    std::vector<double> pattern;
    double period = 0;
    for (double d : r.pattern->dashes) {
        pattern.push_back(d * scale);
        period += std::abs(d) * scale;
    }
    double length = 0;
    for (std::size_t i = 1; i < path.size(); ++i)
        length += path[i].distanceTo(path[i - 1]);
    // The number of dashes is estimated before the walk: a length of 1000 with a period of 0.05
    // and two entries gives 40000, over the limit, so the line is drawn continuous.
    if (period <= 0 || length / period * double(pattern.size()) > double(kMaxDashes)) {
        emitRaw(OdGiPrimitive::kPolyline, pts, closed, r);
        return;
    }
    // Walk the path, switching the pen at each dash boundary.
    std::size_t k = 0;
    // left is what remains of entry k, and down tells whether it is drawn. With {3, -1} on a
    // segment of 10 the pen changes at 3, 4, 7 and 8, which draws 0 to 3, 4 to 7 and 8 to 10, and
    // the next segment begins with 1 left of the dash.
    double left = std::abs(pattern[0]);
    bool down = pattern[0] >= 0;
    std::vector<OdGePoint2d> cur;
    // Ends the current dash. A single collected point makes no line and is discarded.
    auto flush = [&]() {
        if (cur.size() >= 2)
            emitRaw(OdGiPrimitive::kPolyline, cur, false, r);
        cur.clear();
    };
    // An entry of length zero is a dot, emitted as two equal points.
    auto dot = [&](const OdGePoint2d& p) { emitRaw(OdGiPrimitive::kPolyline, {p, p}, false, r); };
    // Shapes and texts of the pattern sit where their dash ends, turned with the path there.
    const auto& elements = r.pattern->elements;
    auto decorate = [&](std::size_t dash, const OdGePoint2d& p, const OdGePoint2d& a, const OdGePoint2d& b) {
        for (const auto& e : elements) {
            if (e.dash != dash)
                continue;
            OdGeVector2d dir(b.x - a.x, b.y - a.y);
            double len = std::hypot(dir.x, dir.y);
            drawPatternElement(e, p, len > 0 ? OdGeVector2d(dir.x / len, dir.y / len) : OdGeVector2d(1, 0),
                               scale, r);
        }
    };
    if (down) {
        cur.push_back(path[0]);
        if (pattern[0] == 0)
            dot(path[0]);
    }
    for (std::size_t i = 1; i < path.size(); ++i) {
        OdGePoint2d a = path[i - 1], b = path[i];
        double seg = a.distanceTo(b);
        double pos = 0;
        // A segment of no length never enters this loop, since left is not negative, so the
        // division by seg is sound. Entries of length zero are used up in place, and as the period
        // is above zero the walk always gets on.
        while (seg - pos > left) {
            pos += left;
            OdGePoint2d p(a.x + (b.x - a.x) * pos / seg, a.y + (b.y - a.y) * pos / seg);
            if (down) {
                cur.push_back(p);
                flush();
            }
            // Must come before k moves on, because the element belongs to the dash that ends at p.
            if (!elements.empty())
                decorate(k, p, a, b);
            k = (k + 1) % pattern.size();
            left = std::abs(pattern[k]);
            down = pattern[k] >= 0;
            if (pattern[k] == 0)
                dot(p);
            if (down)
                cur.push_back(p);
        }
        // The unused part of the entry goes over to the next segment, and a drawn dash takes the
        // corner b along, so dashes bend around vertices and do not start anew there.
        left -= seg - pos;
        if (down)
            cur.push_back(b);
    }
    flush();
}

void OdGiDbVectorizer::polyline(std::int32_t n, const OdGePoint3d* points, const OdGeVector3d*) {
    if (n <= 0 || !points)
        return;
    std::vector<OdGePoint2d> pts;
    pts.swap(m_scratch);  // reused between calls: most polylines are short and many
    pts.clear();
    pts.reserve(std::size_t(n) + 1);
    for (std::int32_t i = 0; i < n; ++i)
        pts.push_back(xf(points[i]));
    // One point becomes a line of no length, so it is not lost as a path without segments.
    if (n == 1)
        pts.push_back(pts[0]);
    emitPolyline(pts, false);
    // Hands the buffer back with the room it has gained. A return placed between the two swaps
    // would lose it.
    pts.swap(m_scratch);
}

void OdGiDbVectorizer::polygon(std::int32_t n, const OdGePoint3d* points) {
    // A closing vertex repeating the first adds nothing to a closed shape.
    while (n > 2 && points && points[n - 1].isEqualTo(points[0]))
        --n;
    if (n <= 0 || !points)
        return;
    std::vector<OdGePoint2d> pts;
    for (std::int32_t i = 0; i < n; ++i)
        pts.push_back(xf(points[i]));
    // Filling needs both the trait and the context's fill mode, where no context counts as on. A
    // filled polygon is emitted without its linetype, an unfilled one as a closed outline that may
    // be dashed.
    bool fill = m_traits.fill == kOdGiFillAlways && (!m_ctx || m_ctx->fillMode());
    if (fill)
        emitRaw(OdGiPrimitive::kPolygon, pts, true, resolve());
    else
        emitPolyline(pts, true);
}

// Draws an area with holes or islands. Filled, all rings go into one polygon so that they can be
// filled together; unfilled, each ring is an outline of its own.
void OdGiDbVectorizer::polygonSet(const std::vector<std::vector<OdGePoint3d>>& rings) {
    bool fill = m_traits.fill == kOdGiFillAlways && (!m_ctx || m_ctx->fillMode());
    std::vector<OdGePoint2d> pts;
    std::vector<std::uint32_t> sizes;
    for (const auto& ring : rings) {
        // A ring of fewer than two points has no side to draw and gets no size entry either.
        if (ring.size() < 2)
            continue;
        std::vector<OdGePoint2d> r;
        r.reserve(ring.size());
        for (const auto& p : ring)
            r.push_back(xf(p));
        if (!fill) {
            emitPolyline(r, true);
            continue;
        }
        pts.insert(pts.end(), r.begin(), r.end());
        sizes.push_back(std::uint32_t(r.size()));
    }
    if (!fill || pts.empty() || !m_out)
        return;
    std::size_t before = m_out->prims.size();
    emitRaw(OdGiPrimitive::kPolygon, pts, true, resolve());
    // emitRaw may have dropped the polygon, and the last primitive would then be someone else's.
    // Rings of 4 and 3 points add 2, 4, 3 to ringSizes, and the link names the place of the 2. A
    // single ring gets no record, as the point count tells all.
    if (m_out->prims.size() > before && sizes.size() > 1) {
        m_out->linksFor(m_out->prims.back()).rings = std::int32_t(m_out->ringSizes.size());
        m_out->ringSizes.push_back(std::uint32_t(sizes.size()));
        m_out->ringSizes.insert(m_out->ringSizes.end(), sizes.begin(), sizes.end());
    }
    if (m_out->prims.size() > before && m_gradient) {
        OdGiGradient g = *m_gradient;
        // The angle turns with the transform (a rotated block turns its hatch).
        const OdGeMatrix3d& m = m_xforms.back();
        g.angle += std::atan2(m(1, 0), m(0, 0));
        // A mirrored placement cannot be told by adding an angle, so mirrored references must draw
        // this hatch themselves.
        if (m_recording)
            m_recording->turnSensitive = true;
        m_out->linksFor(m_out->prims.back()).gradient = std::int32_t(m_out->gradients.size());
        m_out->gradients.push_back(g);
    }
}

// Emits the visible boundary as the primitive's points and links the picture data to it with the
// map from pixels to the list. u and v are the steps of one pixel across and up.
void OdGiDbVectorizer::image(const OdGePoint3d& origin, const OdGeVector3d& u, const OdGeVector3d& v,
                             std::shared_ptr<const OdGiImageData> data, const OdGePoint3d* boundary,
                             std::int32_t n) {
    if (!data || data->width <= 0 || data->height <= 0 || n < 3 || !m_out)
        return;
    std::vector<OdGePoint2d> pts;
    for (std::int32_t i = 0; i < n; ++i)
        pts.push_back(xf(boundary[i]));
    // Pixel (px, py) from the top-left lies at origin + u px + v (height - py).
    OdGePoint2d o = xf(origin + v * double(data->height));
    // Each axis is the difference of two transformed points, so the shift cancels out. With height
    // 100 and v = (0, 1) from the origin, o is (0, 100) and each row down lowers y by 1, so row
    // 100 ends at y = 0.
    OdGePoint2d ex = xf(origin + v * double(data->height) + u);
    OdGePoint2d ey = xf(origin + v * double(data->height) - v);
    OdGiImagePlacement place;
    place.data = std::move(data);
    place.m[0] = ex.x - o.x;
    place.m[1] = ex.y - o.y;
    place.m[2] = ey.x - o.x;
    place.m[3] = ey.y - o.y;
    place.m[4] = o.x;
    place.m[5] = o.y;
    std::size_t before = m_out->prims.size();
    emitRaw(OdGiPrimitive::kImage, pts, true, resolve());
    if (m_out->prims.size() > before) {
        m_out->linksFor(m_out->prims.back()).image = std::int32_t(m_out->images.size());
        m_out->images.push_back(std::move(place));
    }
}

// A circle is a full sweep that begins at the x axis of the coordinate system belonging to its
// normal, so the same normal gives the same start point.
void OdGiDbVectorizer::circle(const OdGePoint3d& center, double radius, const OdGeVector3d& normal) {
    OdGeMatrix3d ocs = odDbOcsToWcs(normal);
    OdGeVector3d x = OdGeVector3d(1, 0, 0).transformBy(ocs);
    circularArc(center, radius, normal, x, 2 * kPi);
}

// Approximates an arc by chords. They are counted from the allowed deviation, laid out in the
// plane of the normal and transformed one point at a time, so a tilted arc comes out as an
// ellipse.
void OdGiDbVectorizer::circularArc(const OdGePoint3d& center, double radius, const OdGeVector3d& normal,
                                   const OdGeVector3d& startVector, double sweepAngle, OdGiArcType arcType) {
    if (!(radius > 0) || !std::isfinite(radius) || !std::isfinite(sweepAngle))
        return;
    OdGeVector3d n = odDbSafeNormal(normal);
    OdGeVector3d x = startVector;
    // Removes the part of the start vector along the normal, so the arc stays in its plane. If
    // nothing is left the vector gave no direction, and the plane's own x axis is used.
    x = x - n * x.dotProduct(n);
    if (x.length() < 1e-12)
        x = OdGeVector3d(1, 0, 0).transformBy(odDbOcsToWcs(n));
    x.normalize();
    OdGeVector3d y = n.crossProduct(x);
    double r = radius * scaleOfTransform();
    // A chord of angle step lies at most r(1 - cos(step / 2)) from the arc, which is solved for
    // step here. With r = 100 and the default deviation r / 500 = 0.2 the step is about 0.1265
    // radians, and a full circle takes 50 chords.
    double dev = m_deviation > 0 ? m_deviation : r / 500;
    double step = dev < r ? 2 * std::acos(1 - dev / r) : kPi / 4;
    // Keeps at least 16 chords in a full turn, however coarse the deviation, and at most 2048.
    // Short arcs still get 4.
    step = std::clamp(step, 2 * kPi / 2048, kPi / 8);
    int segs = std::clamp(int(std::ceil(std::abs(sweepAngle) / step)), 4, 2048);
    std::vector<OdGePoint2d> pts;
    pts.reserve(std::size_t(segs) + 3);
    for (int i = 0; i <= segs; ++i) {
        double a = sweepAngle * i / segs;
        pts.push_back(xf(center + x * (radius * std::cos(a)) + y * (radius * std::sin(a))));
    }
    bool full = std::abs(std::abs(sweepAngle) - 2 * kPi) < 1e-9;
    // The centre comes last, so that closing the shape draws the two straight sides of the sector.
    if (arcType == kOdGiArcSector)
        pts.push_back(xf(center));
    bool closedShape = arcType != kOdGiArcSimple;
    if ((closedShape || full) && m_traits.fill == kOdGiFillAlways && (!m_ctx || m_ctx->fillMode())) {
        emitRaw(OdGiPrimitive::kPolygon, pts, true, resolve());
        return;
    }
    // The last point of a plain full circle repeats the first, and the closed flag draws that
    // side.
    if (full)
        pts.pop_back();
    emitPolyline(pts, full || closedShape);
}

// Builds the matrix that takes layout units to the entity's coordinates: x along the direction
// times height and width factor, y leaning by tan(oblique), then the normal and the position. The
// text is set in the standard style.
void OdGiDbVectorizer::text(const OdGePoint3d& position, const OdGeVector3d& normal,
                            const OdGeVector3d& direction, double height, double widthFactor, double oblique,
                            const OdString& msg) {
    OdGeVector3d n = odDbSafeNormal(normal);
    OdGeVector3d x = direction.length() > 1e-12 ? direction.normal() : OdGeVector3d(1, 0, 0);
    OdGeVector3d y = n.crossProduct(x).normal();
    OdGeMatrix3d m;
    for (int i = 0; i < 3; ++i) {
        double xi = i == 0 ? x.x : i == 1 ? x.y : x.z;
        double yi = i == 0 ? y.x : i == 1 ? y.y : y.z;
        double pi = i == 0 ? position.x : i == 1 ? position.y : position.z;
        m(unsigned(i), 0) = xi * height * widthFactor;
        m(unsigned(i), 1) = yi * height + xi * height * std::tan(oblique);
        m(unsigned(i), 2) = i == 0 ? n.x : i == 1 ? n.y : n.z;
        m(unsigned(i), 3) = pi;
    }
    styledText(m, m_styleStandard, msg);
}

// Finds the fonts of a text style once and returns the cache's own object. charAdvance tells fonts
// apart by the address of that object.
const OdTextFonts& OdGiDbVectorizer::fontsOf(const OdDbObjectId& id) {
    // Text that names no style is in the drawing's standard style.
    const OdDbObjectId& styleId = id.isNull() ? m_styleStandard : id;
    auto it = m_fontCache.find(styleId);
    if (it != m_fontCache.end())
        return it->second;
    OdDbTextStyleTableRecordPtr style = OdDbTextStyleTableRecord::cast(styleId.openObject());
    return m_fontCache.emplace(styleId, OdFontLibrary::instance().resolveStyle(style.get(), m_db))
        .first->second;
}

// Returns the message's own characters when there is no %% in it, without a copy. Otherwise the
// view looks into m_decoded, which the next such call overwrites. Either way it is good only as
// long as msg lives.
std::wstring_view OdGiDbVectorizer::decodedText(const OdString& msg) {
    const std::wstring& text = msg.str();
    if (text.find(L"%%") == std::wstring::npos)
        return text;
    m_decoded = odTextDecodeSpecials(text);
    return m_decoded;
}

double OdGiDbVectorizer::textWidth(const OdDbObjectId& styleId, const OdString& msg) {
    return sharedLayout(fontsOf(styleId), decodedText(msg)).layout.width;
}

OdTextLayout OdGiDbVectorizer::layoutText(const OdTextFonts& fonts, std::wstring_view text) {
    return sharedLayout(fonts, text).layout;
}

// Lays a text out once for each set of fonts and returns the kept entry. The lookup takes a view,
// so a hit builds no string.
const OdGiDbVectorizer::SharedLayout& OdGiDbVectorizer::sharedLayout(const OdTextFonts& fonts,
                                                                      std::wstring_view text) {
    auto it = m_layouts.find(LayoutKeyView{fonts.shx.get(), fonts.bigFont.get(), fonts.ttf.get(), text});
    if (it != m_layouts.end())
        return it->second;
    // Clearing ends every entry handed out before, so a SharedLayout reference must not be kept
    // across another call. Lists already drawn are not touched, since they share the glyph runs.
    if (m_layouts.size() > 20000)
        m_layouts.clear();
    SharedLayout made{fonts, odLayoutText(fonts, text), {}};
    made.runs = sharedRuns(made.layout);
    LayoutKey key{fonts.shx.get(), fonts.bigFont.get(), fonts.ttf.get(), std::wstring(text)};
    return m_layouts.emplace(std::move(key), std::move(made)).first->second;
}

const OdTextFonts& OdGiDbVectorizer::fontsOfFace(const std::wstring& typeface, bool bold, bool italic) {
    // The prefixes f| and F| keep faces and files apart in one cache. A bold italic face called
    // Name has the key f|Name|bi, a plain one f|Name|.
    std::wstring key = L"f|" + typeface + (bold ? L"|b" : L"|") + (italic ? L"i" : L"");
    auto it = m_namedFontCache.find(key);
    if (it != m_namedFontCache.end())
        return it->second;
    return m_namedFontCache.emplace(key, OdFontLibrary::instance().resolveFace(typeface, bold, italic))
        .first->second;
}

const OdTextFonts& OdGiDbVectorizer::fontsOfFiles(const std::wstring& fileName,
                                                  const std::wstring& bigFontFileName) {
    std::wstring key = L"F|" + fileName + L"|" + bigFontFileName;
    auto it = m_namedFontCache.find(key);
    if (it != m_namedFontCache.end())
        return it->second;
    return m_namedFontCache
        .emplace(key, OdFontLibrary::instance().resolveFiles(fileName, bigFontFileName, L"", m_db))
        .first->second;
}

double OdGiDbVectorizer::charAdvance(const OdTextFonts& fonts, wchar_t c) {
    // Neighbouring texts mostly share their fonts.
    if (m_lastAdvanceFonts != &fonts) {
        // The widths are kept per fonts object, known by its address, so fonts has to stay where
        // it is, as the entries of the font caches do.
        m_lastAdvanceFonts = &fonts;
        m_lastAdvances = &m_advances[&fonts];
    }
    auto it = m_lastAdvances->find(c);
    if (it != m_lastAdvances->end())
        return it->second;
    // The character is laid out alone, so the width knows nothing of its neighbours.
    double w = odLayoutText(fonts, std::wstring_view(&c, 1)).width;
    m_lastAdvances->emplace(c, w);
    return w;
}

// Draws a text in a style, with the matrix given in layout units, where letters are about 1 high.
// layoutWidth may be null; if given, it gets the width before any transform.
void OdGiDbVectorizer::styledText(const OdGeMatrix3d& textToWorld, const OdDbObjectId& styleId,
                                  const OdString& msg, double* layoutWidth) {
    const OdTextFonts& fonts = fontsOf(styleId);
    const std::wstring_view decoded = decodedText(msg);
    const SharedLayout& laid = sharedLayout(fonts, decoded);
    if (layoutWidth)
        *layoutWidth = laid.layout.width;
    Resolved r = resolve();
    r.pattern = nullptr;  // text never takes the entity's linetype
    OdGeMatrix3d m = m_xforms.back() * textToWorld;
    emitTextLayout(m, laid.layout, laid.runs, r);
    // %%u, %%o and %%k lines under, over and through the stretches they enclose.
    for (const OdTextDecoration& d : odTextDecorations(msg.str())) {
        // from and to count characters of the decoded text, so the width of the text before each
        // gives where the line starts and ends. decoded may look into m_decoded, so decodedText
        // must not be called again before this loop is done.
        double x0 = odLayoutText(fonts, decoded.substr(0, d.from)).width;
        double x1 = odLayoutText(fonts, decoded.substr(0, d.to)).width;
        double y = d.kind == OdTextDecoration::kUnderline  ? -0.2
                   : d.kind == OdTextDecoration::kOverline ? 1.2
                                                           : 0.5;
        // Mapped with the text's own matrix, so the lines turn and lean with the letters.
        OdGePoint3d a(x0, y, 0), b(x1, y, 0);
        a.transformBy(m);
        b.transformBy(m);
        emitRaw(OdGiPrimitive::kPolyline, {OdGePoint2d(a.x, a.y), OdGePoint2d(b.x, b.y)}, false, r);
    }
}

void OdGiDbVectorizer::fontText(const OdGeMatrix3d& textToWorld, const OdTextFonts& fonts,
                                std::wstring_view text) {
    // The characters are taken as they are: %% codes are not decoded here, unlike in styledText.
    const SharedLayout& laid = sharedLayout(fonts, text);
    Resolved r = resolve();
    r.pattern = nullptr;
    emitTextLayout(m_xforms.back() * textToWorld, laid.layout, laid.runs, r);
}

void OdGiDbVectorizer::textLine(const OdGePoint3d& from, const OdGePoint3d& to) {
    // Goes straight to emitRaw, so a line that belongs to a text is continuous whatever linetype
    // the entity has.
    Resolved r = resolve();
    r.pattern = nullptr;
    emitRaw(OdGiPrimitive::kPolyline, {xf(from), xf(to)}, false, r);
}

void OdGiDbVectorizer::maskArea(std::int32_t n, const OdGePoint3d* points) {
    if (n < 3 || !points)
        return;
    std::vector<OdGePoint2d> pts;
    for (std::int32_t i = 0; i < n; ++i)
        pts.push_back(xf(points[i]));
    // resolve turns a colour of None into colour 7, so the original is put back below. The area is
    // filled whatever the fill trait and fill mode say.
    Resolved r = resolve();
    // No colour here means the device's background, which hides what lies below.
    if (m_traits.color.isNone())
        r.color = m_traits.color;
    emitRaw(OdGiPrimitive::kPolygon, pts, true, r);
}

// Strokes of a layout become polylines. Runs of glyphs become text primitives whose points are a
// box around the run and whose link leads to the run and its map. runs must come from sharedRuns
// for the same layout.
void OdGiDbVectorizer::emitTextLayout(const OdGeMatrix3d& m, const OdTextLayout& layout,
                                      const std::vector<std::shared_ptr<const OdTextGlyphRun>>& runs,
                                      const Resolved& r) {
    auto map = [&](double x, double y) {
        OdGePoint3d p(x, y, 0);
        p.transformBy(m);
        return OdGePoint2d(p.x, p.y);
    };
    for (const auto& s : layout.strokes) {
        std::vector<OdGePoint2d> pts;
        pts.reserve(s.size());
        for (const auto& p : s)
            pts.push_back(map(p.x, p.y));
        if (pts.size() == 1)
            pts.push_back(pts[0]);
        emitRaw(OdGiPrimitive::kPolyline, pts, false, r);
    }
    // Three mapped points give the map from layout units to the list. It is the same for every
    // run, as glyph positions are already inside the run.
    OdGePoint2d o = map(0, 0), ex = map(1, 0), ey = map(0, 1);
    for (std::size_t k = 0; k < layout.runs.size() && k < runs.size(); ++k) {
        const OdTextGlyphRun& run = layout.runs[k];
        if (run.glyphs.empty() || !m_out)
            continue;
        OdGiTextPlacement place;
        place.m[0] = ex.x - o.x;
        place.m[1] = ex.y - o.y;
        place.m[2] = ey.x - o.x;
        place.m[3] = ey.y - o.y;
        place.m[4] = o.x;
        place.m[5] = o.y;
        // The run ends where its last glyph's advance takes the pen: a box short of it leaves the
        // last character out of the extents and of picking.
        double x0 = run.x.front();
        double x1 = run.face ? run.x.back() + run.face->advance(run.glyphs.back()) * run.emScale : layout.width;
        place.run = runs[k];
        // Descenders and accents reach past the capital height; the box covers them.
        std::vector<OdGePoint2d> box = {map(x0, -0.4), map(x1, -0.4), map(x1, 1.3), map(x0, 1.3)};
        std::size_t before = m_out->prims.size();
        emitRaw(OdGiPrimitive::kText, box, true, r);
        if (m_out->prims.size() > before) {
            m_out->linksFor(m_out->prims.back()).text = std::int32_t(m_out->texts.size());
            m_out->texts.push_back(std::move(place));
        }
    }
}

// Multiplied on the right, so the new transform acts first and the ones around it after. Each push
// needs a matching pop.
void OdGiDbVectorizer::pushModelTransform(const OdGeMatrix3d& xfm) {
    m_xforms.push_back(m_xforms.back() * xfm);
}

void OdGiDbVectorizer::popModelTransform() {
    // The bottom matrix stays even when there is a pop too many, because m_xforms.back() is read
    // without a test.
    if (m_xforms.size() > 1)
        m_xforms.pop_back();
}

void OdGiDbVectorizer::draw(const OdGiDrawable* drawable) {
    // Something is left out because of where the drawing stands, so a picture being recorded would
    // be wrong for other places and is marked.
    if (drawable && m_depth > kMaxDepth)
        m_recordSpoilt = true;
    if (!drawable || m_depth > kMaxDepth)
        return;
    ++m_depth;
    // Whatever the drawable does to the traits ends with it, so the caller goes on with its own
    // colour, layer and linetype.
    Traits saved = m_traits;
    if (const OdDbEntity* ent = OdDbEntity::cast(drawable).get())
        drawNested(ent);
    else
        drawable->worldDraw(this);
    m_traits = saved;
    --m_depth;
}

void OdGiDbVectorizer::drawNested(const OdDbEntity* entity) {
    if (!isVisible(entity))
        return;
    // Draws one entity inside another with its own traits, and gives the outer ones back
    // afterwards.
    Traits saved = m_traits;
    setEntityTraits(entity);
    // Primitives drawn from here on carry the chain down to this entity.
    m_nest.emplace_back(entity->objectId(), m_xforms.back());
    // Reset before and after the entity: before, so that its first primitive makes a path of its
    // own, and after, so that the entity around it does not go on using that path.
    m_pathIndex = -1;
    odGiDrawDbEntity(entity, this);
    m_nest.pop_back();
    m_pathIndex = -1;
    m_traits = saved;
}

void OdGiDbVectorizer::drawBlockContent(const OdDbObjectId& blockId, const OdDbEntity* reference) {
    // A block that holds a reference to itself (directly or through others) is drawn once: the
    // reference inside is skipped, as the audit reports the cycle.
    if (m_depth > kMaxDepth || std::find(m_blockChain.begin(), m_blockChain.end(), blockId) != m_blockChain.end()) {
        // What was skipped depends on the blocks around this one, so a picture holding this gap
        // must not serve other references.
        m_recordSpoilt = true;
        return;
    }
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject());
    if (!block)
        return;
    m_blockChain.push_back(blockId);
    // The reference's own properties become what ByBlock and layer "0" mean inside.
    Resolved r = resolve();
    // resolve has just read the current traits, so these must still be the reference's own when
    // this method is called. The context holds finished values only, which is why nested blocks
    // need to look just one level up.
    BlockContext ctx;
    ctx.nested = true;
    ctx.color = r.color;
    ctx.layer = effectiveLayer(reference->layerId());
    ctx.lineWeight = OdDb::LineWeight(r.lineWeight);
    ctx.alpha = r.alpha;
    // Settled apart from resolve, which gives a ready pattern or null but no linetype id, while
    // content that is ByBlock needs the id.
    OdDbObjectId lt = reference->linetypeId();
    if (m_db && (lt.isNull() || lt == m_ltByLayer))
        lt = layerInfo(ctx.layer).linetype;
    else if (m_db && lt == m_ltByBlock)
        lt = m_blocks.back().linetype;
    ctx.linetype = lt;
    m_blocks.push_back(ctx);
    ++m_depth;
    std::unique_ptr<BlockPicture> once;
    // No picture means that the entities are drawn here one by one. A picture held by once serves
    // this reference alone and is copied into the list; a kept one becomes an instance when
    // m_instanceRecords is set and is copied otherwise.
    if (const BlockPicture* picture = blockPicture(block.get(), once)) {
        if (m_instanceRecords && !once)
            placeInstance(*picture);
        else
            placePicture(*picture);
    }
    else
        drawBlockEntities(block.get());
    --m_depth;
    m_blocks.pop_back();
    m_blockChain.pop_back();
}

void OdGiDbVectorizer::drawBlockEntities(const OdDbBlockTableRecord* block) {
    OdDbObjectIdArray sorted;
    for (const OdDbObjectId& id : odGiDrawOrder(block, sorted)) {
        OdDbEntityPtr ent = OdDbEntity::cast(id.openObject());
        if (!ent)
            continue;
        // A reference shows its attributes, not their definitions; a constant one has no attribute
        // and shows its definition's text.
        if (const OdDbAttributeDefinition* def = OdDbAttributeDefinition::cast(ent.get()).get();
            def && (!def->isConstant() || def->isInvisible()))
            continue;
        drawNested(ent.get());
    }
}

// Returns the picture of a block for the current transform and context, or null when the block has
// to be drawn in place. A picture that was recorded but may not be kept is handed over in once,
// which then owns it.
const OdGiDbVectorizer::BlockPicture* OdGiDbVectorizer::blockPicture(const OdDbBlockTableRecord* block,
                                                                   std::unique_ptr<BlockPicture>& once) {
    if (!m_instancing || !m_out)
        return nullptr;
    // Placed by a map of the drawing plane that keeps shapes (turned, scaled alike in x and y, perhaps
    // mirrored): dashes, chords and text then come out as the reference would draw them itself.
    const OdGeMatrix3d& m = m_xforms.back();
    // z would shift points in the plane, by an amount that differs within the block, so one plane
    // map could not place the picture.
    if (m(0, 2) != 0 || m(1, 2) != 0)
        return nullptr;
    double a = m(0, 0), b = m(1, 0), c = m(0, 1), d = m(1, 1);
    double s = std::hypot(a, b);
    if (!(s > 0) || !std::isfinite(s) || !std::isfinite(m(0, 3)) || !std::isfinite(m(1, 3)))
        return nullptr;
    // Turned references of one scale differ in its last bits: to 12 digits they share a picture.
    const double unit = std::pow(10.0, std::floor(std::log10(s)) - 11);
    // The unit is the twelfth significant digit: 1e-11 for a scale of 2.5, 1e-9 for 250. From here
    // on s is the rounded scale, and it goes into the key.
    s = std::round(s / unit) * unit;
    double tol = 1e-9 * s;
    // A turn has equal diagonal entries and opposite others, a mirror the reverse: -1, 0, 0, 1 is
    // a mirror. Scales of 2 and 3 fit neither, so such a reference is drawn in place.
    bool turn = std::abs(a - d) <= tol && std::abs(b + c) <= tol;
    bool mirror = !turn && std::abs(a + d) <= tol && std::abs(b - c) <= tol;
    if (!turn && !mirror)
        return nullptr;
    const BlockContext& bc = m_blocks.back();
    // Everything that changes how the content comes out has to be in this key. A new setting that
    // drawing depends on must be added too, or references would show each other's pictures.
    BlockLook look;
    look.block = block->objectId();
    look.layer = bc.layer;
    look.linetype = bc.linetype;
    look.color = bc.color.color();
    look.lineWeight = std::int16_t(bc.lineWeight);
    look.alpha = bc.alpha;
    look.countExtents = m_countExtents;
    // Depth counts because nested content is cut off at kMaxDepth, so the same block can come out
    // differently further in.
    look.depth = m_depth;
    look.deviation = m_deviation;
    look.scale = s;
    look.hiddenSerial = m_hiddenSerial;
    auto it = m_pictures.find(look);
    // Asked before the point limit below, so pictures already made go on being used once the limit
    // is reached.
    if (it != m_pictures.end())
        return mirror && it->second->turnSensitive ? nullptr : it->second.get();
    // A look met once (a dimension's own block, most anonymous blocks) is drawn in place: a picture
    // pays from its second reference on.
    if (m_picturePoints > kMaxPicturePoints || m_looksMet.insert(look).second)
        return nullptr;
    auto picture = std::make_unique<BlockPicture>();
    {
        // Drawn in the block's coordinates scaled as the reference scales them (so chords, dashes and
        // hatch boundaries are the ones the reference itself would draw), outside any viewport's clip,
        // as if the block were the top-level entity; what the vectorizer was doing comes back however
        // the drawing ends.
        struct Restore {
            // Holds the vectorizer's state during the recording and gives it back in the
            // destructor, on a normal end and on an exception alike.
            OdGiDbVectorizer& v;
            OdGiDisplayList* out;
            std::int32_t topIndex, pathIndex, clip;
            std::vector<std::pair<OdDbObjectId, OdGeMatrix3d>> nest;
            BlockPicture* recording;
            bool spoilt;
            ~Restore() {
                v.m_xforms.pop_back();
                v.m_out = out;
                v.m_topIndex = topIndex;
                v.m_pathIndex = pathIndex;
                v.m_clip = clip;
                v.m_nest = std::move(nest);
                v.m_recording = recording;
                v.m_recordSpoilt = v.m_recordSpoilt || spoilt;  // an enclosing picture is spoilt too
            }
        } restore{*this, m_out, m_topIndex, m_pathIndex, m_clip, std::move(m_nest), m_recording, m_recordSpoilt};
        // A vector that was moved from may hold anything, so it is cleared before use.
        m_nest.clear();
        // The scale alone is pushed, not multiplied with the outer transform, so the picture does
        // not contain where the reference stands or how it is turned. pictureMap adds that later.
        m_xforms.push_back(OdGeMatrix3d::scaling(s));
        m_out = picture->list.get();
        m_topIndex = m_pathIndex = m_clip = -1;
        m_recording = picture.get();
        m_recordSpoilt = false;
        picture->scale = s;
        drawBlockEntities(block);
        finishPicture(*picture);
        // Read while restore is still alive: its destructor mixes in the flag of the enclosing
        // recording, which says nothing about this picture.
        if (m_recordSpoilt)
            once = std::move(picture);
    }
    BlockPicture* made = once ? once.get() : picture.get();
    if (!once) {
        m_picturePoints += made->list->points.size();
        m_pictures.emplace(look, std::move(picture));
    }
    return mirror && made->turnSensitive ? nullptr : made;
}

// Works out the hulls from which placements get their boxes without visiting each point. hull
// covers all content, countedHull only what counts for the extents.
void OdGiDbVectorizer::finishPicture(BlockPicture& picture) {
    OdGiDisplayList& list = *picture.list;
    std::vector<OdGePoint2d> all, counted;
    for (std::size_t i = 0; i < list.prims.size(); ++i) {
        const OdGiPrimitive& p = list.prims[i];
        const bool counts = i < picture.counted.size() && picture.counted[i];
        if (p.kind == OdGiPrimitive::kInstance) {
            // A nested instance has no points of its own; its picture's hull, taken through its
            // map, stands for it. That picture was finished before it was placed here.
            const OdGiInstance& inst = list.instances[std::size_t(list.linksOf(p).instance)];
            for (const OdGePoint2d& q : inst.picture->hull)
                all.push_back(mapPoint(inst.m, q));
            if (counts)
                for (const OdGePoint2d& q : inst.picture->countedHull)
                    counted.push_back(mapPoint(inst.m, q));
            continue;
        }
        all.insert(all.end(), list.points.begin() + p.first, list.points.begin() + p.first + p.count);
        if (counts)
            counted.insert(counted.end(), list.points.begin() + p.first, list.points.begin() + p.first + p.count);
    }
    list.hull = convexHull(std::move(all));
    list.countedHull = convexHull(std::move(counted));
}

// Makes the path of a block reference that holds a picture. Unlike pathIndex it does so on each
// call and also when the top entity itself is the reference, since OdGiPlacement::chain starts
// from this chain.
std::int32_t OdGiDbVectorizer::holderPath() {
    OdGiDisplayList& out = *m_out;
    OdGiPath path;
    path.firstId = std::uint32_t(out.pathIds.size());
    out.pathIds.push_back(m_topEntity);
    for (const auto& nested : m_nest)
        out.pathIds.push_back(nested.first);
    path.idCount = std::uint32_t(out.pathIds.size() - path.firstId);
    if (!m_nest.empty()) {
        const OdGeMatrix3d& m = m_nest.back().second;
        const double a[6] = {m(0, 0), m(1, 0), m(0, 1), m(1, 1), m(0, 3), m(1, 3)};
        std::copy(a, a + 6, path.m);
    }
    out.paths.push_back(path);
    return std::int32_t(out.paths.size() - 1);
}

void OdGiDbVectorizer::pictureMap(const BlockPicture& picture, double xf[6]) const {
    // The picture is already scaled as the reference scales: what is left is a turn (or mirror) and
    // a shift.
    const OdGeMatrix3d& m = m_xforms.back();
    // A reference of scale 2 turned by 90 degrees has the columns (0, 2) and (-2, 0). The picture
    // was drawn at scale 2, so k = 0.5 leaves (0, 1) and (-1, 0). The shift is already in the
    // list's units and is not scaled.
    const double k = 1 / picture.scale;
    const double a[6] = {m(0, 0) * k, m(1, 0) * k, m(0, 1) * k, m(1, 1) * k, m(0, 3), m(1, 3)};
    std::copy(a, a + 6, xf);
}

// Places a picture as one primitive that refers to it. The list shares the picture's content, so
// the cost does not depend on how much the block holds.
void OdGiDbVectorizer::placeInstance(const BlockPicture& picture) {
    OdGiDisplayList& out = *m_out;
    OdGiInstance inst;
    inst.picture = picture.list;
    pictureMap(picture, inst.m);
    double box[4], counted[4];
    // If a corner of either hull leaves the finite numbers the reference is skipped, before
    // anything has been added to the list.
    if (!mappedBox(inst.m, picture.list->hull, box) || !mappedBox(inst.m, picture.list->countedHull, counted))
        return;
    if (m_recording && picture.turnSensitive)
        m_recording->turnSensitive = true;
    if (picture.list->prims.empty())
        return;
    OdGiPrimitive p;
    p.kind = OdGiPrimitive::kInstance;
    // An instance owns no points; first only marks where the list stands.
    p.first = std::uint32_t(out.points.size());
    p.entity = entityIndex();
    OdGiPrimitiveLinks links;
    links.clip = m_clip;
    inst.path = holderPath();
    links.instance = std::int32_t(out.instances.size());
    std::copy(box, box + 4, inst.box);
    out.instances.push_back(std::move(inst));
    out.setLinks(p, links);
    // Without counted content the box is still inverted and must not reach the extents. Otherwise
    // it is the exact box of the counted points, since the outermost ones lie on the hull.
    if (!picture.list->countedHull.empty()) {
        out.addExtents(OdGePoint2d(counted[0], counted[1]));
        out.addExtents(OdGePoint2d(counted[2], counted[3]));
    }
    out.prims.push_back(p);
    // Counted as a whole; which part of it really counts is told by the nested picture's
    // countedHull.
    if (m_recording)
        m_recording->counted.push_back(1);
}

// Copies a picture into the list as if its entities had been drawn here: points, texts, images and
// path maps go through the picture's map, and entity and clip become the current ones.
void OdGiDbVectorizer::placePicture(const BlockPicture& picture) {
    OdGiDisplayList& out = *m_out;
    const OdGiDisplayList& in = *picture.list;
    double xf[6];
    pictureMap(picture, xf);
    const double turn = std::atan2(xf[1], xf[0]);
    if (m_recording && picture.turnSensitive)
        m_recording->turnSensitive = true;
    // Each entity of the block gets its own path once, as drawing it here would have made it.
    std::vector<std::int32_t> paths(in.paths.size(), -1);
    for (std::size_t i = 0; i < in.prims.size(); ++i) {
        OdGiPrimitive p = in.prims[i];
        OdGiPrimitiveLinks links = in.linksOf(p);
        if (p.kind == OdGiPrimitive::kInstance) {
            // A picture placed inside this one: placed here through both maps.
            OdGiInstance inst = in.instances[std::size_t(links.instance)];
            double box[4];
            // The nested picture goes first through its own map into this picture and then through
            // xf into the list. The path's map below is joined in the same way.
            odGiComposeAffine(xf, inst.m);
            if (!mappedBox(inst.m, inst.picture->hull, box))
                continue;
            // The path is used without a test, since placeInstance gives one to every instance it
            // records.
            const OdGiPath& src = in.paths[std::size_t(inst.path)];
            std::vector<OdDbObjectId> ids;
            ids.push_back(m_topEntity);
            for (const auto& nested : m_nest)
                ids.push_back(nested.first);
            ids.insert(ids.end(), in.chainOf(src) + 1, in.chainOf(src) + src.idCount);
            double pm[6];
            std::copy(src.m, src.m + 6, pm);
            odGiComposeAffine(xf, pm);
            inst.path = out.addPath(ids.data(), ids.size(), pm);
            p.first = std::uint32_t(out.points.size());
            p.entity = entityIndex();
            OdGiPrimitiveLinks placed;
            placed.clip = m_clip;
            placed.instance = std::int32_t(out.instances.size());
            out.setLinks(p, placed);
            std::copy(box, box + 4, inst.box);
            // box is used again for the counted part, so inst.box has to be filled before this
            // line.
            if (picture.counted[i] && !inst.picture->countedHull.empty() &&
                mappedBox(inst.m, inst.picture->countedHull, box)) {
                out.addExtents(OdGePoint2d(box[0], box[1]));
                out.addExtents(OdGePoint2d(box[2], box[3]));
            }
            out.instances.push_back(std::move(inst));
            out.prims.push_back(p);
            if (m_recording)
                m_recording->counted.push_back(picture.counted[i]);
            continue;
        }
        // The points are added while they are measured, and first remembers where to cut back if
        // one of them is not finite.
        const std::size_t first = out.points.size();
        double box[4] = {1e300, 1e300, -1e300, -1e300};
        bool finite = true;
        for (std::uint32_t k = 0; k < p.count; ++k) {
            const OdGePoint2d& q = in.points[p.first + k];
            OdGePoint2d t(xf[0] * q.x + xf[2] * q.y + xf[4], xf[1] * q.x + xf[3] * q.y + xf[5]);
            finite = finite && std::isfinite(t.x) && std::isfinite(t.y);
            box[0] = std::min(box[0], t.x);
            box[1] = std::min(box[1], t.y);
            box[2] = std::max(box[2], t.x);
            box[3] = std::max(box[3], t.y);
            out.points.push_back(t);
        }
        if (!finite || p.count == 0) {
            out.points.resize(first);
            continue;
        }
        p.first = std::uint32_t(first);
        p.entity = entityIndex();
        links.clip = m_clip;
        if (links.path >= 0) {
            // slot holds the new index of the picture's path, or -1 until its first use, so
            // primitives that shared a path in the picture share one here.
            std::int32_t& slot = paths[std::size_t(links.path)];
            if (slot < 0) {
                const OdGiPath& src = in.paths[std::size_t(links.path)];
                OdGiPath path;
                path.firstId = std::uint32_t(out.pathIds.size());
                out.pathIds.push_back(m_topEntity);
                for (const auto& nested : m_nest)
                    out.pathIds.push_back(nested.first);
                // The picture's paths start at the top-level entity it was drawn for: left out.
                if (src.idCount > 1)
                    out.pathIds.insert(out.pathIds.end(), in.chainOf(src) + 1, in.chainOf(src) + src.idCount);
                path.idCount = std::uint32_t(out.pathIds.size() - path.firstId);
                std::copy(src.m, src.m + 6, path.m);
                odGiComposeAffine(xf, path.m);
                slot = std::int32_t(out.paths.size());
                out.paths.push_back(path);
            }
            links.path = slot;
        } else {
            links.path = pathIndex();
        }
        copyPlaced(in, links, out, [&](double m[6]) { odGiComposeAffine(xf, m); }, turn);
        out.setLinks(p, links);
        // The flag from the recording decides, so content that was kept out of the extents then is
        // kept out here as well.
        if (picture.counted[i]) {
            out.addExtents(OdGePoint2d(box[0], box[1]));
            out.addExtents(OdGePoint2d(box[2], box[3]));
        }
        out.prims.push_back(p);
        if (m_recording)
            m_recording->counted.push_back(picture.counted[i]);
    }
}

// Draws one entity of the top level into out, adding to what is there. Starts nesting, path and
// entity index afresh, so nothing of the entity before gets into this one's chains.
void OdGiDbVectorizer::drawEntity(const OdDbEntity* entity, OdGiDisplayList& out) {
    // A cancelled print stops before the next entity; what was drawn stays as it is.
    if (!entity || (m_ctx && m_ctx->regenAbort()))
        return;
    m_out = &out;
    m_topEntity = entity->objectId();
    m_topIndex = -1;
    m_pathIndex = -1;
    m_nest.clear();
    m_depth = 0;
    if (isVisible(entity)) {
        setEntityTraits(entity);
        // Viewports are drawn here only, which keeps a window on the model from opening inside
        // another one or inside a block.
        if (OdDbViewport::cast(entity))
            drawViewport(entity);
        else
            odGiDrawDbEntity(entity, this);
    }
    // From here on drawing calls emit nothing, so no pointer to the caller's list is left in use.
    m_out = nullptr;
}

namespace {

// Per-view drawing through the vectorizer: eye and device-pixel shapes are mapped back to the layout
// coordinates the display list keeps, for the one view they were drawn for.
class ViewportDrawAdapter : public OdGiViewportDraw, public OdGiViewportGeometry {
public:
    ViewportDrawAdapter(OdGiDbVectorizer& v, const OdGiViewport& vp) : m_v(v), m_vp(vp) {
        m_eyeToWorld = vp.getEyeToWorldTransform();
        // Device pixels -> eye: the view's pixel scale about its centre, rows counted downward.
        OdGePoint2d lo, hi, ppu;
        vp.getViewportDcCorners(lo, hi);
        vp.getNumPixelsInUnitSquare(OdGePoint3d(), ppu);
        // With 2 pixels to the unit and the centre at pixel (100, 50), pixel (102, 48) is 1 unit
        // right of the centre and 1 above it. A density that is not above zero counts as 1, which
        // avoids dividing by it.
        double sx = ppu.x > 0 ? 1 / ppu.x : 1, sy = ppu.y > 0 ? 1 / ppu.y : 1;
        double cx = (lo.x + hi.x) / 2, cy = (lo.y + hi.y) / 2;
        OdGeMatrix3d dcToEye;
        dcToEye(0, 0) = sx;
        dcToEye(0, 3) = -cx * sx;
        dcToEye(1, 1) = -sy;
        dcToEye(1, 3) = cy * sy;
        m_dcToWorld = m_eyeToWorld * dcToEye;
    }
    // The adapter is both the drawing interface and its geometry, so it hands out itself; the call
    // is const and the geometry is not.
    OdGiViewportGeometry& geometry() const override { return const_cast<ViewportDrawAdapter&>(*this); }
    OdGiSubEntityTraits& subEntityTraits() const override { return m_v.subEntityTraits(); }
    const OdGiViewport& viewport() const override { return m_vp; }
    OdGiContext* context() const override { return m_v.context(); }
    double deviation() const override { return m_v.deviation(); }

    void polyline(std::int32_t n, const OdGePoint3d* p, const OdGeVector3d* normal) override {
        m_v.polyline(n, p, normal);
    }
    void polygon(std::int32_t n, const OdGePoint3d* p) override { m_v.polygon(n, p); }
    void circle(const OdGePoint3d& c, double r, const OdGeVector3d& n) override { m_v.circle(c, r, n); }
    void circularArc(const OdGePoint3d& c, double r, const OdGeVector3d& n, const OdGeVector3d& start,
                     double sweep, OdGiArcType type) override {
        m_v.circularArc(c, r, n, start, sweep, type);
    }
    void text(const OdGePoint3d& pos, const OdGeVector3d& n, const OdGeVector3d& dir, double h, double wf,
              double oblique, const OdString& msg) override {
        m_v.text(pos, n, dir, h, wf, oblique, msg);
    }
    void pushModelTransform(const OdGeMatrix3d& m) override { m_v.pushModelTransform(m); }
    void popModelTransform() override { m_v.popModelTransform(); }
    void draw(const OdGiDrawable* d) override { m_v.draw(d); }

    void polylineEye(std::int32_t n, const OdGePoint3d* p) override { mapped(n, p, m_eyeToWorld, false); }
    void polygonEye(std::int32_t n, const OdGePoint3d* p) override { mapped(n, p, m_eyeToWorld, true); }
    void polylineDc(std::int32_t n, const OdGePoint3d* p) override { mapped(n, p, m_dcToWorld, false); }
    void polygonDc(std::int32_t n, const OdGePoint3d* p) override { mapped(n, p, m_dcToWorld, true); }

private:
    void mapped(std::int32_t n, const OdGePoint3d* p, const OdGeMatrix3d& m, bool area) {
        if (n <= 0 || !p)
            return;
        // The caller's points stay as they are; a copy is mapped. The vectorizer then applies its
        // current model transform on top, as for any other shape.
        std::vector<OdGePoint3d> pts(p, p + n);
        for (auto& q : pts)
            q.transformBy(m);
        if (area)
            m_v.polygon(n, pts.data());
        else
            m_v.polyline(n, pts.data());
    }
    OdGiDbVectorizer& m_v;
    // Both are held by reference, so the adapter must not outlive the drawing call it was made
    // for.
    const OdGiViewport& m_vp;
    OdGeMatrix3d m_eyeToWorld, m_dcToWorld;
};

}  // namespace

void OdGiDbVectorizer::drawDrawable(const OdGiDrawable* drawable, OdGiDisplayList& out,
                                    const OdGiViewport* viewport) {
    if (!drawable)
        return;
    // Database entities take the usual way with layer and traits. Other drawables have neither and
    // begin with colour 7.
    if (const OdDbEntity* ent = OdDbEntity::cast(drawable).get()) {
        drawEntity(ent, out);
        return;
    }
    m_out = &out;
    m_topEntity = drawable->id();
    m_topIndex = -1;
    m_pathIndex = -1;
    m_nest.clear();
    m_traits = Traits();
    m_traits.color = OdCmEntityColor(OdCmColor::fromACI(7));
    // A drawable whose worldDraw returns false asks to be drawn per view. That is done only when a
    // viewport is given, and the list is then marked as good for that view alone.
    if (!drawable->worldDraw(this) && viewport) {
        ViewportDrawAdapter adapter(*this, *viewport);
        drawable->viewportDraw(&adapter);
        out.viewDependent = true;
    }
    m_out = nullptr;
}

// Gives the ids of a block's entities in draw order, without those that cannot be opened and
// without a layout's overall viewport. An unknown block gives an empty list.
std::vector<OdDbObjectId> OdGiDbVectorizer::drawnEntities(const OdDbObjectId& blockId, unsigned threads) {
    std::vector<OdDbObjectId> ids;
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject());
    if (!block)
        return ids;
    // The first viewport of a layout is the layout's own view of the paper, not a window on the model.
    OdDbObjectId overall;
    if (OdDbLayoutPtr layout = OdDbLayout::cast(block->getLayoutId().openObject()))
        if (!layout->getViewportArray().empty())
            overall = layout->getViewportArray().front();
    // Stays false only for a paper space whose layout names no viewport. The first viewport met in
    // draw order is then taken as the overall one.
    bool overallSeen = !block->isPaperSpace() || !overall.isNull();
    OdDbObjectIdArray sorted;
    const OdDbObjectIdArray& all = odGiDrawOrder(block.get(), sorted);
    ids.reserve(all.size());
    // What each entity is, found side by side (opening a million entities one after another is
    // mostly waiting for memory): 0 none to draw, 1 drawn, 2 a viewport. Each opened by one thread.
    enum : std::uint8_t { kNone, kDrawn, kViewport };
    std::vector<std::uint8_t> kind(all.size(), kDrawn);
    // One part for each 4096 entities begun, up to the threads allowed: 10000 entities and 8
    // threads make 3 parts. It is never below 1, so the divisions in sort are sound.
    const unsigned parts = unsigned(std::min<std::size_t>(std::max(1u, threads), all.size() / 4096 + 1));
    auto sort = [&](unsigned p) {
        // The bounds of neighbouring parts are the same number, so each entity belongs to one
        // part: 10000 in 3 parts gives 0, 3333, 6666, 10000. The threads write different elements
        // of kind and need no lock.
        for (std::size_t i = all.size() * p / parts, end = all.size() * (p + 1) / parts; i < end; ++i) {
            OdDbObjectPtr obj = all[i].openObject();
            kind[i] = !obj ? kNone : obj->isKindOf(OdDbViewport::desc()) ? kViewport : kDrawn;
        }
    };
    if (parts > 1)
        odRunOnThreads(parts, sort);
    else
        sort(0);
    // Done in one thread and in draw order, because the choice of the overall viewport depends on
    // which viewport came first.
    for (std::size_t i = 0; i < all.size(); ++i) {
        const OdDbObjectId& id = all[i];
        if (kind[i] == kNone)
            continue;
        if (kind[i] == kDrawn) {
            ids.push_back(id);
            continue;
        }
        OdDbObjectPtr obj = id.openObject();
        if (OdDbViewport* vp = OdDbViewport::cast(obj.get()).get()) {
            bool isOverall = id == overall || !overallSeen || vp->number() == 1;
            overallSeen = true;
            if (isOverall)
                continue;
        }
        ids.push_back(id);
    }
    return ids;
}

void OdGiDbVectorizer::drawBlock(const OdDbObjectId& blockId, OdGiDisplayList& out) {
    // drawEntity asks for an abort each time, so a cancelled run passes over the remaining
    // entities without drawing them.
    for (const OdDbObjectId& id : drawnEntities(blockId))
        if (OdDbEntityPtr ent = OdDbEntity::cast(id.openObject()))
            drawEntity(ent.get(), out);
}

std::shared_ptr<const std::vector<OdGePoint2d>> OdGiDbVectorizer::clipOutline(const OdDbObjectId& id) {
    OdDbEntityPtr shape = OdDbEntity::cast(id.isNull() ? OdDbObjectPtr() : id.openObject());
    if (!shape)
        return nullptr;
    // The entity as it is drawn (its arcs and curves in short lines), on its own.
    OdGiDbVectorizer v(m_ctx.get());
    v.setDeviation(m_deviation);
    OdGiDisplayList drawn;
    v.drawEntity(shape.get(), drawn);
    auto outline = std::make_shared<std::vector<OdGePoint2d>>();
    for (const OdGiPrimitive& p : drawn.prims) {
        if (p.kind != OdGiPrimitive::kPolyline && p.kind != OdGiPrimitive::kPolygon)
            continue;
        for (std::uint32_t k = 0; k < p.count; ++k) {
            const OdGePoint2d& q = drawn.points[p.first + k];
            // The other vectorizer drew without a transform, so the points are taken through the
            // current one here, to lie in the same coordinates as the clip rectangle.
            outline->push_back(xf(OdGePoint3d(q.x, q.y, 0)));
        }
    }
    // Fewer than three points enclose nothing. Null makes drawViewport show its frame and clip to
    // the rectangle.
    if (outline->size() < 3)
        return nullptr;
    return outline;
}

// Draws the frame, then the model through the viewport's transform with the clip, the frozen
// layers and the deviation that belong to it. All of these are set back by hand at the end, so no
// return may be added in between.
void OdGiDbVectorizer::drawViewport(const OdDbEntity* entity) {
    const OdDbViewport* vp = OdDbViewport::cast(entity).get();
    // Viewports that are off, and those met below the top level, show nothing, not even a frame.
    if (!vp || !m_db || m_depth > 0 || (vp->status() & OdDbViewport::kViewportOff) != 0)
        return;
    double w = vp->width(), h = vp->height();
    if (!(w > 0) || !(h > 0) || !(vp->viewHeight() > 0))
        return;
    OdGePoint3d c = vp->centerPoint();
    // The frame, as the paper shows it; a viewport clipped by an entity shows that entity instead
    // (the paper draws it itself).
    OdGePoint3d frame[4] = {c + OdGeVector3d(-w / 2, -h / 2, 0), c + OdGeVector3d(w / 2, -h / 2, 0),
                            c + OdGeVector3d(w / 2, h / 2, 0), c + OdGeVector3d(-w / 2, h / 2, 0)};
    OdGiClipRect clip;
    if (vp->isNonRectClipOn())
        clip.outline = clipOutline(vp->nonRectClipEntityId());
    if (!clip.outline)
        polygon(4, frame);
    OdGePoint2d lo = xf(frame[0]), hi = xf(frame[2]);
    // The transform may turn the frame's corners round, so lower and upper sides are sorted out
    // again.
    clip.xmin = std::min(lo.x, hi.x);
    clip.ymin = std::min(lo.y, hi.y);
    clip.xmax = std::max(lo.x, hi.x);
    clip.ymax = std::max(lo.y, hi.y);
    std::int32_t savedClip = m_clip;
    // Set only after the frame is drawn, so the frame is not cut by its own clip. emitRaw and the
    // picture placements give this index to all that follows.
    m_clip = std::int32_t(m_out->clips.size());
    m_out->clips.push_back(clip);
    std::set<OdDbObjectId> savedHidden = m_hiddenLayers;
    for (const OdDbObjectId& id : vp->frozenLayers())
        m_hiddenLayers.insert(id);
    // Pictures recorded under other frozen layers no longer match the key in blockPicture. The
    // number is raised again on the way out and not set back, so two viewports never share one.
    ++m_hiddenSerial;
    double savedDev = m_deviation;
    double scale = vp->customScale();
    if (scale > 0 && m_deviation > 0)
        m_deviation /= scale;
    // Extents only grow, so the model's part could not be taken out afterwards; the four values
    // are kept and put back as they were.
    double savedX[4] = {m_out->xmin, m_out->ymin, m_out->xmax, m_out->ymax};
    pushModelTransform(vp->modelToPaper());
    if (OdDbBlockTableRecordPtr ms = OdDbBlockTableRecord::cast(m_db->getModelSpaceId().openObject())) {
        ++m_depth;
        OdDbObjectIdArray sorted;
        for (const OdDbObjectId& id : odGiDrawOrder(ms.get(), sorted))
            if (OdDbEntityPtr ent = OdDbEntity::cast(id.openObject()))
                drawNested(ent.get());
        --m_depth;
    }
    popModelTransform();
    // What the viewport shows stays inside its frame, so the paper's extents are the frame's.
    m_out->xmin = savedX[0];
    m_out->ymin = savedX[1];
    m_out->xmax = savedX[2];
    m_out->ymax = savedX[3];
    m_out->addExtents(lo);
    m_out->addExtents(hi);
    m_deviation = savedDev;
    m_hiddenLayers = savedHidden;
    ++m_hiddenSerial;
    m_clip = savedClip;
}
