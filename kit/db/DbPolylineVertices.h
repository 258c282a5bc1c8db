#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kit/ge/GePoint2d.h"

// One vertex of a lightweight polyline as callers see it.
struct OdDbPolylineVertex {
    OdGePoint2d point;
    double bulge = 0;
    double startWidth = 0;
    double endWidth = 0;
    std::int32_t id = 0;
    bool operator==(const OdDbPolylineVertex&) const = default;
};

// The vertices of a lightweight polyline, kept compactly: most polylines have only straight, thin
// segments, so each vertex is its two coordinates; bulges, widths and vertex ids get arrays of their
// own once one of them is set. Vertices read as values; they change through the setters only.
class OdDbPolylineVertices {
public:
    using Vertex = OdDbPolylineVertex;

    class const_iterator {
    public:
        using value_type = Vertex;
        using difference_type = std::ptrdiff_t;
        const_iterator() = default;
        const_iterator(const OdDbPolylineVertices* owner, std::size_t at) : m_owner(owner), m_at(at) {}
        const Vertex operator*() const { return (*m_owner)[m_at]; }
        const_iterator& operator++() {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++m_at;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }

    private:
        const OdDbPolylineVertices* m_owner = nullptr;
        std::size_t m_at = 0;
    };

    OdDbPolylineVertices() = default;
    OdDbPolylineVertices(const OdDbPolylineVertices& other);
    OdDbPolylineVertices& operator=(const OdDbPolylineVertices& other);
    OdDbPolylineVertices(OdDbPolylineVertices&&) noexcept = default;
    OdDbPolylineVertices& operator=(OdDbPolylineVertices&&) noexcept = default;
    ~OdDbPolylineVertices();

    std::size_t size() const { return m_points.size(); }
    bool empty() const { return m_points.empty(); }
    const Vertex operator[](std::size_t i) const;
    const Vertex front() const { return (*this)[0]; }
    const Vertex back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }
    bool operator==(const OdDbPolylineVertices& other) const;

    const OdGePoint2d& point(std::size_t i) const { return m_points[i]; }
    double bulge(std::size_t i) const;
    void setPoint(std::size_t i, const OdGePoint2d& p) { m_points[i] = p; }
    void setBulge(std::size_t i, double bulge) {
        // Readers set a bulge on vertex after vertex once the first has one.
        if (m_extras && !m_extras->bulges.empty())
            m_extras->bulges[i] = bulge;
        else
            setFirstBulge(i, bulge);
    }
    void setWidths(std::size_t i, double startWidth, double endWidth);
    void setId(std::size_t i, std::int32_t id);
    void set(std::size_t i, const Vertex& v);
    // Whether any vertex has a bulge, a width or an id other than zero.
    bool anyBulge() const;
    bool anyWidth() const;
    bool anyId() const;
    void clearWidths();

    void reserve(std::size_t n) { m_points.reserve(n); }
    void push_back(const Vertex& v) { insert(size(), v); }
    // A vertex at the end with its point only (no bulge, width or id), as push_back would add it.
    void appendPoint(const OdGePoint2d& p) {
        m_points.push_back(p);
        if (m_extras)
            appendZeroExtras();
    }
    void insert(std::size_t at, const Vertex& v);
    void erase(std::size_t at);
    void clear();
    void resize(std::size_t n);
    // Gives back what growing left over once a read has put in every vertex.
    void shrinkToFit();

    // Bytes held outside the object itself.
    std::size_t heapBytes() const;

private:
    struct Widths {
        double start = 0;
        double end = 0;
        bool operator==(const Widths&) const = default;
    };
    // Each array is empty, or holds one entry a vertex.
    struct Extras {
        std::vector<double> bulges;
        std::vector<Widths> widths;
        std::vector<std::int32_t> ids;
    };
    Extras& extras();
    void setFirstBulge(std::size_t i, double bulge);
    // The zero bulge, widths and id of a vertex just added at the end, in the arrays that are kept.
    void appendZeroExtras();

    std::vector<OdGePoint2d> m_points;
    std::unique_ptr<Extras> m_extras;
};
