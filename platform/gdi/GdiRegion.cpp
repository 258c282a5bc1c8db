/*
 * Set operations and queries on areas held as bands of spans. Combine cuts both operands at all
 * their y edges, has CombineSpans do the same along x within each strip, and hands the strips from
 * top to bottom to Append, as FromRows does with its scan lines. Append drops empty strips and
 * joins equal neighbours, and that keeps the representation unique. The queries lean on this form:
 * SpansAt searches the bands by bisection, while Bounds and Kind read the first and last entries
 * without further checks.
 */
#include "platform/gdi/GdiRegion.h"

#include <algorithm>
#include <climits>

#include "platform/gdi/GdiTypes.h"

namespace np::gdi {
namespace {

// Finds the first band ending below y, then checks that it has started; a y in a gap between bands
// gives null. The pointer refers into bands and lasts until that vector changes.
const std::vector<Region::Span>* SpansAt(const std::vector<Region::Band>& bands, int y) {
    auto it = std::upper_bound(bands.begin(), bands.end(), y,
                               [](int v, const Region::Band& b) { return v < b.y1; });
    if (it != bands.end() && it->y0 <= y) {
        return &it->spans;
    }
    return nullptr;
}

bool Apply(bool a, bool b, int mode) {
    switch (mode) {
        case RGN_AND:
            return a && b;
        case RGN_OR:
            return a || b;
        case RGN_XOR:
            return a != b;
        case RGN_DIFF:
            return a && !b;
        // Any other mode yields the first operand unchanged.
        default:
            return a;
    }
}

// Between two neighbouring edges membership cannot change, so testing the left edge decides the
// whole interval. XOR of {0,10} and {5,15} has edges 0, 5, 10, 15 and gives {0,5} and {10,15}.
std::vector<Region::Span> CombineSpans(const std::vector<Region::Span>* a, const std::vector<Region::Span>* b,
                                       int mode) {
    static const std::vector<Region::Span> kNone;
    const auto& sa = a ? *a : kNone;
    const auto& sb = b ? *b : kNone;
    std::vector<int> xs;
    xs.reserve(2 * (sa.size() + sb.size()));
    for (const auto& s : sa) {
        xs.push_back(s.x0);
        xs.push_back(s.x1);
    }
    for (const auto& s : sb) {
        xs.push_back(s.x0);
        xs.push_back(s.x1);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::vector<Region::Span> out;
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        const int x = xs[i];
        // Spans and edges both ascend, so the indexes never move back.
        while (ia < sa.size() && sa[ia].x1 <= x) {
            ++ia;
        }
        while (ib < sb.size() && sb[ib].x1 <= x) {
            ++ib;
        }
        const bool inA = ia < sa.size() && sa[ia].x0 <= x;
        const bool inB = ib < sb.size() && sb[ib].x0 <= x;
        if (Apply(inA, inB, mode)) {
            // Touching pieces must be joined, or equal areas would compare unequal.
            if (!out.empty() && out.back().x1 == x) {
                out.back().x1 = xs[i + 1];
            } else {
                out.push_back({x, xs[i + 1]});
            }
        }
    }
    return out;
}

}  // namespace

// Swapped or equal edges give the empty region; they are not reordered.
Region Region::FromRect(int left, int top, int right, int bottom) {
    Region r;
    if (left < right && top < bottom) {
        r.m_bands.push_back({top, bottom, {{left, right}}});
    }
    return r;
}

Region Region::FromRows(int top, const std::vector<std::vector<Span>>& rows) {
    Region r;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Normalise each row: sorted, merged, no empty spans.
        std::vector<Span> row;
        for (const auto& s : rows[i]) {
            if (s.x0 < s.x1) {
                row.push_back(s);
            }
        }
        std::sort(row.begin(), row.end(), [](const Span& a, const Span& b) { return a.x0 < b.x0; });
        std::vector<Span> merged;
        for (const auto& s : row) {
            // Touching spans merge as well as overlapping ones: {0,5} and {5,8} become {0,8}.
            if (!merged.empty() && s.x0 <= merged.back().x1) {
                merged.back().x1 = std::max(merged.back().x1, s.x1);
            } else {
                merged.push_back(s);
            }
        }
        const int y = top + static_cast<int>(i);
        r.Append(y, y + 1, std::move(merged));
    }
    return r;
}

// Neither operand changes between neighbouring y edges, so the spans at the upper edge hold for
// the whole strip.
Region Region::Combine(const Region& a, const Region& b, int mode) {
    std::vector<int> ys;
    for (const auto& band : a.m_bands) {
        ys.push_back(band.y0);
        ys.push_back(band.y1);
    }
    for (const auto& band : b.m_bands) {
        ys.push_back(band.y0);
        ys.push_back(band.y1);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    Region out;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        out.Append(ys[i], ys[i + 1],
                   CombineSpans(SpansAt(a.m_bands, ys[i]), SpansAt(b.m_bands, ys[i]), mode));
    }
    return out;
}

// Needs calls in ascending y with spans already sorted and merged, since it compares with the last
// band alone.
void Region::Append(int y0, int y1, std::vector<Span> spans) {
    if (spans.empty() || y0 >= y1) {
        return;
    }
    if (!m_bands.empty() && m_bands.back().y1 == y0 && m_bands.back().spans == spans) {
        m_bands.back().y1 = y1;
        return;
    }
    m_bands.push_back({y0, y1, std::move(spans)});
}

RECT Region::Bounds() const {
    if (m_bands.empty()) {
        return RECT{};
    }
    RECT r{INT_MAX, m_bands.front().y0, INT_MIN, m_bands.back().y1};
    for (const auto& band : m_bands) {
        r.left = std::min<LONG>(r.left, band.spans.front().x0);
        r.right = std::max<LONG>(r.right, band.spans.back().x1);
    }
    return r;
}

// One rectangle is always one band with one span, so counting is enough.
int Region::Kind() const {
    if (m_bands.empty()) {
        return NULLREGION;
    }
    return m_bands.size() == 1 && m_bands.front().spans.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

void Region::Offset(int dx, int dy) {
    for (auto& band : m_bands) {
        band.y0 += dy;
        band.y1 += dy;
        for (auto& s : band.spans) {
            s.x0 += dx;
            s.x1 += dx;
        }
    }
}

bool Region::Contains(int x, int y) const {
    const auto* spans = SpansAt(m_bands, y);
    if (!spans) {
        return false;
    }
    return std::any_of(spans->begin(), spans->end(), [x](const Span& s) { return s.x0 <= x && x < s.x1; });
}

// An empty rectangle intersects nothing.
bool Region::Intersects(const RECT& r) const {
    return !Combine(*this, FromRect(r), RGN_AND).Empty();
}

std::vector<RECT> Region::Rects() const {
    std::vector<RECT> out;
    for (const auto& band : m_bands) {
        for (const auto& s : band.spans) {
            out.push_back(RECT{s.x0, band.y0, s.x1, band.y1});
        }
    }
    return out;
}

}  // namespace np::gdi
