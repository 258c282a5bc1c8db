// Internal: the area behind an HRGN and a DC's clip, as y-sorted bands of x-sorted disjoint spans with
// half-open integer bounds. Equal areas have equal representations, so comparing is plain equality.
#pragma once

#include <vector>

#include "platform/core/WinTypes.h"

namespace np::gdi {

class Region {
public:
    struct Span {
        int x0;
        int x1;
        bool operator==(const Span&) const = default;
    };
    struct Band {
        int y0;
        int y1;
        std::vector<Span> spans;
        bool operator==(const Band&) const = default;
    };

    Region() = default;
    static Region FromRect(int left, int top, int right, int bottom);
    static Region FromRect(const RECT& r) { return FromRect(r.left, r.top, r.right, r.bottom); }
    // One row of spans per scan line starting at top.
    static Region FromRows(int top, const std::vector<std::vector<Span>>& rows);
    // Combination mode as CombineRgn: RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF.
    static Region Combine(const Region& a, const Region& b, int mode);

    bool Empty() const { return m_bands.empty(); }
    RECT Bounds() const;
    int Kind() const;  // NULLREGION, SIMPLEREGION or COMPLEXREGION
    void Offset(int dx, int dy);
    bool Contains(int x, int y) const;
    bool Intersects(const RECT& r) const;
    const std::vector<Band>& Bands() const { return m_bands; }
    std::vector<RECT> Rects() const;
    bool operator==(const Region&) const = default;

private:
    void Append(int y0, int y1, std::vector<Span> spans);
    std::vector<Band> m_bands;
};

}  // namespace np::gdi
