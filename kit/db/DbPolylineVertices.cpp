/*
 * Holds polyline vertices as parallel arrays: every vertex has a point, while bulges, widths and
 * ids each stay an empty vector until a non-zero value arrives. An empty array reads as all zeros,
 * and a non-empty one must match m_points in length, so insert, erase and resize change the points
 * and the kept arrays together. The setters size a new array from the point count, so a vertex's
 * point must be in place before they run for its index. Indexes are passed to the vectors
 * unchecked.
 */
#include "kit/db/DbPolylineVertices.h"

#include <algorithm>

namespace {

template <class T>
void insertIfKept(std::vector<T>& values, std::size_t at, const T& value) {
    if (!values.empty())
        values.insert(values.begin() + static_cast<std::ptrdiff_t>(at), value);
}

template <class T>
void eraseIfKept(std::vector<T>& values, std::size_t at) {
    if (!values.empty())
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(at));
}

template <class T>
void resizeIfKept(std::vector<T>& values, std::size_t n) {
    if (!values.empty())
        values.resize(n);
}

// An array of one entry a vertex for `size` vertices; made with room for all the vertices reserved.
template <class T>
void keepFor(std::vector<T>& values, std::size_t size, std::size_t room) {
    // Taking the points' capacity lets later appends fill this array without reallocating before
    // the points do. With 3 vertices and room for 8 it reserves 8, then resizes to 3 zeroed
    // entries; on an array already at full length the resize changes nothing.
    if (values.empty())
        values.reserve(std::max(size, room));
    values.resize(size);
}

template <class T>
bool anyNonZero(const std::vector<T>& values) {
    // The negated equality makes a NaN count as non-zero; an empty array gives false.
    return std::any_of(values.begin(), values.end(), [](const T& v) { return !(v == T{}); });
}

template <class T>
void shrinkIfKept(std::vector<T>& values) {
    if (values.capacity() != values.size())
        values.shrink_to_fit();
}

}  // namespace

OdDbPolylineVertices::OdDbPolylineVertices(const OdDbPolylineVertices& other)
    : m_points(other.m_points), m_extras(other.m_extras ? std::make_unique<Extras>(*other.m_extras) : nullptr) {}

OdDbPolylineVertices& OdDbPolylineVertices::operator=(const OdDbPolylineVertices& other) {
    if (this != &other) {
        m_points = other.m_points;
        m_extras = other.m_extras ? std::make_unique<Extras>(*other.m_extras) : nullptr;
    }
    return *this;
}

OdDbPolylineVertices::~OdDbPolylineVertices() = default;

OdDbPolylineVertices::Extras& OdDbPolylineVertices::extras() {
    if (!m_extras)
        m_extras = std::make_unique<Extras>();
    return *m_extras;
}

void OdDbPolylineVertices::appendZeroExtras() {
    if (!m_extras->bulges.empty())
        m_extras->bulges.push_back(0.0);
    if (!m_extras->widths.empty())
        m_extras->widths.push_back(Widths{});
    if (!m_extras->ids.empty())
        m_extras->ids.push_back(0);
}

const OdDbPolylineVertex OdDbPolylineVertices::operator[](std::size_t i) const {
    Vertex v;
    v.point = m_points[i];
    if (m_extras) {
        if (!m_extras->bulges.empty())
            v.bulge = m_extras->bulges[i];
        if (!m_extras->widths.empty()) {
            v.startWidth = m_extras->widths[i].start;
            v.endWidth = m_extras->widths[i].end;
        }
        if (!m_extras->ids.empty())
            v.id = m_extras->ids[i];
    }
    return v;
}

// Compares vertices as they read, so a kept array of zeros equals one that was not made.
bool OdDbPolylineVertices::operator==(const OdDbPolylineVertices& other) const {
    if (size() != other.size())
        return false;
    for (std::size_t i = 0; i < size(); ++i) {
        if (!((*this)[i] == other[i]))
            return false;
    }
    return true;
}

double OdDbPolylineVertices::bulge(std::size_t i) const {
    return m_extras && !m_extras->bulges.empty() ? m_extras->bulges[i] : 0.0;
}

// setBulge comes here while no bulge array exists. A zero needs no storage then; with 4 vertices,
// a bulge of 0.5 at index 1 makes {0, 0.5, 0, 0}.
void OdDbPolylineVertices::setFirstBulge(std::size_t i, double bulge) {
    if (bulge == 0.0)
        return;
    std::vector<double>& bulges = extras().bulges;
    keepFor(bulges, size(), m_points.capacity());
    bulges[i] = bulge;
}

void OdDbPolylineVertices::setWidths(std::size_t i, double startWidth, double endWidth) {
    // Zeros are skipped only while there is no width array; once there is one, they must be
    // written to replace older widths.
    if (startWidth == 0.0 && endWidth == 0.0 && (!m_extras || m_extras->widths.empty()))
        return;
    std::vector<Widths>& widths = extras().widths;
    keepFor(widths, size(), m_points.capacity());
    widths[i] = Widths{startWidth, endWidth};
}

void OdDbPolylineVertices::setId(std::size_t i, std::int32_t id) {
    if (id == 0 && (!m_extras || m_extras->ids.empty()))
        return;
    std::vector<std::int32_t>& ids = extras().ids;
    keepFor(ids, size(), m_points.capacity());
    ids[i] = id;
}

void OdDbPolylineVertices::set(std::size_t i, const Vertex& v) {
    m_points[i] = v.point;
    setBulge(i, v.bulge);
    setWidths(i, v.startWidth, v.endWidth);
    setId(i, v.id);
}

bool OdDbPolylineVertices::anyBulge() const {
    return m_extras && anyNonZero(m_extras->bulges);
}

bool OdDbPolylineVertices::anyWidth() const {
    return m_extras && anyNonZero(m_extras->widths);
}

bool OdDbPolylineVertices::anyId() const {
    return m_extras && anyNonZero(m_extras->ids);
}

// Swapping with a temporary releases the memory, which clear() on the vector would keep.
void OdDbPolylineVertices::clearWidths() {
    if (m_extras)
        std::vector<Widths>().swap(m_extras->widths);
}

// The kept arrays take a zero entry first, so they match the points again and the setters can
// write at this index. An index equal to size() appends.
void OdDbPolylineVertices::insert(std::size_t at, const Vertex& v) {
    m_points.insert(m_points.begin() + static_cast<std::ptrdiff_t>(at), v.point);
    if (m_extras) {
        insertIfKept(m_extras->bulges, at, 0.0);
        insertIfKept(m_extras->widths, at, Widths{});
        insertIfKept(m_extras->ids, at, std::int32_t{0});
    }
    setBulge(at, v.bulge);
    setWidths(at, v.startWidth, v.endWidth);
    setId(at, v.id);
}

// Erasing the last remaining vertex empties the kept arrays too, which puts them back to the unset
// state.
void OdDbPolylineVertices::erase(std::size_t at) {
    m_points.erase(m_points.begin() + static_cast<std::ptrdiff_t>(at));
    if (m_extras) {
        eraseIfKept(m_extras->bulges, at);
        eraseIfKept(m_extras->widths, at);
        eraseIfKept(m_extras->ids, at);
    }
}

void OdDbPolylineVertices::clear() {
    m_points.clear();
    m_extras.reset();
}

void OdDbPolylineVertices::resize(std::size_t n) {
    if (n == 0) {
        clear();
        return;
    }
    m_points.resize(n);
    if (m_extras) {
        resizeIfKept(m_extras->bulges, n);
        resizeIfKept(m_extras->widths, n);
        resizeIfKept(m_extras->ids, n);
    }
}

void OdDbPolylineVertices::shrinkToFit() {
    shrinkIfKept(m_points);
    if (m_extras) {
        shrinkIfKept(m_extras->bulges);
        shrinkIfKept(m_extras->widths);
        shrinkIfKept(m_extras->ids);
    }
}

// Counts capacity rather than size, so reserved but unused room is included.
std::size_t OdDbPolylineVertices::heapBytes() const {
    std::size_t bytes = m_points.capacity() * sizeof(OdGePoint2d);
    if (m_extras) {
        bytes += sizeof(Extras) + m_extras->bulges.capacity() * sizeof(double) +
                 m_extras->widths.capacity() * sizeof(Widths) + m_extras->ids.capacity() * sizeof(std::int32_t);
    }
    return bytes;
}
