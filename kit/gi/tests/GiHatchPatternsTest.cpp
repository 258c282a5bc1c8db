// Hatch pattern clipping: each edge is tried only against the lines it can meet, and the segments must
// be exactly those of trying every line against every edge (kept here as the reference), whatever the
// boundary: holes, concave turns, vertices right on a pattern line, many edges, far coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kit/gi/GiHatchPatterns.h"

namespace {

using Loops = std::vector<std::vector<OdGePoint2d>>;
using Families = std::vector<OdDbHatch::PatternLine>;

// One clipped piece of a pattern line, kept as raw end coordinates. Equality is exact, with no
// tolerance, and direction counts: the same piece with its ends swapped is a different segment.
// The reference therefore has to do its arithmetic in the same order as the clipper it judges.
struct TSegment {
    double x0, y0, x1, y1;
    bool operator==(const TSegment& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
};

// Every line of every family against every edge of every loop.
std::vector<TSegment> BruteForceClip(const Families& families, const Loops& loops, double maxLines) {
    std::vector<TSegment> out;
    double xmin = 1e300, ymin = 1e300, xmax = -1e300, ymax = -1e300;
    for (const auto& l : loops)
        for (const auto& p : l) {
            xmin = std::min(xmin, p.x);
            ymin = std::min(ymin, p.y);
            xmax = std::max(xmax, p.x);
            ymax = std::max(ymax, p.y);
        }
    // A boundary without any points also leaves here, because the starting extremes are still
    // inverted.
    if (!(xmax > xmin) || !(ymax > ymin))
        return out;
    double budget = maxLines;
    for (const auto& pl : families) {
        OdGeVector2d dir(std::cos(pl.angle), std::sin(pl.angle));
        // The normal is the direction turned a quarter left. Splitting the offset along the two
        // gives the distance between neighbouring lines and the slide along them.
        OdGeVector2d nrm(-dir.y, dir.x);
        double spacing = pl.offset.x * nrm.x + pl.offset.y * nrm.y;
        double shift = pl.offset.x * dir.x + pl.offset.y * dir.y;
        // Lines that would all lie on top of each other are skipped; the distance is a divisor
        // below.
        if (std::abs(spacing) < 1e-12)
            continue;
        // Corner distances measured in line spacings give the range of line numbers that can reach
        // the box. The spacing may be negative, so both extremes are tested at every corner.
        double lo = 1e300, hi = -1e300;
        for (const OdGePoint2d& c : {OdGePoint2d(xmin, ymin), OdGePoint2d(xmax, ymin), OdGePoint2d(xmax, ymax),
                                     OdGePoint2d(xmin, ymax)}) {
            double d = ((c.x - pl.base.x) * nrm.x + (c.y - pl.base.y) * nrm.y) / spacing;
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
        double count = std::floor(hi) - std::ceil(lo) + 1;
        // A family is drawn whole or not at all, and the first one over the budget ends the work
        // while earlier output stays. With 81 lines in the first family and a budget of 100, 19
        // remain, too few for a second family of that size.
        if (count > budget)
            return out;
        budget -= count;
        double period = 0;
        for (double d : pl.dashes)
            period += std::abs(d);
        for (long k = long(std::ceil(lo)); k <= long(std::floor(hi)); ++k) {
            OdGePoint2d o(pl.base.x + pl.offset.x * double(k), pl.base.y + pl.offset.y * double(k));
            std::vector<double> ts;
            for (const auto& loop : loops) {
                for (std::size_t i = 0; i < loop.size(); ++i) {
                    const OdGePoint2d& a = loop[i];
                    const OdGePoint2d& b = loop[(i + 1) % loop.size()];
                    double da = (a.x - o.x) * nrm.x + (a.y - o.y) * nrm.y;
                    double db = (b.x - o.x) * nrm.x + (b.y - o.y) * nrm.y;
                    // A point exactly on the line counts as not above it. A vertex the line passes
                    // through is thus counted once, a vertex it merely touches gives none or two
                    // crossings, and an edge lying along the line gives none.
                    if ((da > 0) == (db > 0))
                        continue;
                    // The signs differ here, so the divisor cannot be zero. Distances 3 and -1
                    // give 0.75, three quarters of the way from a to b.
                    double t = da / (da - db);
                    OdGePoint2d p(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
                    ts.push_back((p.x - o.x) * dir.x + (p.y - o.y) * dir.y);
                }
            }
            std::sort(ts.begin(), ts.end());
            auto emit = [&](double s0, double s1) {
                out.push_back({o.x + dir.x * s0, o.y + dir.y * s0, o.x + dir.x * s1, o.y + dir.y * s1});
            };
            // Sorted crossings pair up as entry and exit, the even-odd rule: a line through a
            // square with a hole has four and yields two spans, leaving the hole empty.
            for (std::size_t i = 0; i + 1 < ts.size(); i += 2) {
                double t0 = ts[i], t1 = ts[i + 1];
                if (pl.dashes.empty() || period <= 0) {
                    emit(t0, t1);
                    continue;
                }
                double phase = std::fmod(t0 - shift * double(k), period);
                // fmod keeps the sign of its first argument: -1 with period 4 stays -1 and is
                // raised to 3, so the walk starts at or before t0.
                if (phase < 0)
                    phase += period;
                double t = t0 - phase;
                std::size_t guard = 0;
                while (t < t1 && guard++ < 100000) {
                    for (double d : pl.dashes) {
                        double len = std::abs(d);
                        double s0 = std::max(t, t0), s1 = std::min(t + len, t1);
                        // Negative lengths are gaps and only advance t. A zero length is a dot,
                        // emitted as a segment with equal ends; one lying before t0 fails s1 >=
                        // s0.
                        if (d >= 0 && s1 >= s0 && s0 < t1)
                            emit(s0, d == 0 ? s0 : s1);
                        t += len;
                        if (t >= t1)
                            break;
                    }
                }
            }
        }
    }
    return out;
}

// Gathers the callback's segments in the order they arrive, which the comparison with the
// reference depends on.
std::vector<TSegment> Clip(const Families& families, const Loops& loops, double maxLines) {
    std::vector<TSegment> out;
    odGiClipHatchPattern(families, loops, maxLines, [&](const OdGePoint2d& a, const OdGePoint2d& b) {
        out.push_back({a.x, a.y, b.x, b.y});
    });
    return out;
}

Families Standard(const wchar_t* name, double angle, double scale) {
    Families lines;
    // EXPECT rather than ASSERT, since ASSERT can only be used in functions returning void.
    EXPECT_TRUE(odGiStandardHatchPattern(name, false, angle, scale, lines)) << "pattern known";
    return lines;
}

// Corners run counter-clockwise and the first is not repeated; the reference closes each loop by
// joining the last point to the first.
std::vector<OdGePoint2d> Rectangle(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

std::vector<OdGePoint2d> Circle(double cx, double cy, double r, int edges) {
    std::vector<OdGePoint2d> out;
    for (int i = 0; i < edges; ++i) {
        const double a = 2 * 3.14159265358979323846 * i / edges;
        out.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return out;
}

struct TClipCase {
    const char* name;
    Families families;
    Loops loops;
    // Cases that name no limit get this one; only the budget case sets its own.
    double maxLines = 20000;
};

TEST(GiHatchPatterns, ClippingEqualsEveryLineAgainstEveryEdge) {
    // The checks after the loop pick cases 1 and 7 by position, so add new cases at the end or
    // adjust those indices.
    const std::vector<TClipCase> cases = {
        {"square, one family", Standard(L"ANSI31", 0, 1), {Rectangle(0, 0, 10, 10)}},
        {"square with a round hole", Standard(L"NET", 0, 0.5), {Rectangle(0, 0, 10, 10), Circle(5, 5, 3, 64)}},
        {"concave L with dashes", Standard(L"ANSI33", 0.3, 2),
         {{{0, 0}, {8, 0}, {8, 2}, {2, 2}, {2, 9}, {0, 9}}}},
        // Lines 0.125 apart meet the vertices of this diamond exactly.
        {"vertices on pattern lines", Standard(L"LINE", 0, 1), {{{0, 0}, {1, 0.5}, {0, 1}, {-1, 0.5}}}},
        {"many edges and dots", Standard(L"DOTS", 0.7, 0.2), {Circle(0, 0, 4, 2000)}},
        {"brick, turned", Standard(L"BRICK", 1.1, 0.3), {Circle(3, -2, 5, 360), Rectangle(1, -3, 4, -1)}},
        {"far from the origin", Standard(L"CROSS", 0.2, 0.01),
         {Rectangle(1e6, 2e6, 1e6 + 1, 2e6 + 0.7)}},
        // The second family would pass the budget: only the first is drawn.
        {"budget spent in the second family", Standard(L"NET", 0, 1), {Rectangle(0, 0, 10, 10)}, 100},
        {"flat boundary draws nothing", Standard(L"ANSI31", 0, 1), {{{0, 0}, {5, 0}}}},
    };
    for (const TClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto expected = BruteForceClip(c.families, c.loops, c.maxLines);
        const auto got = Clip(c.families, c.loops, c.maxLines);
        // The sizes are compared separately because the failure of the exact comparison would only
        // say false.
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
    }
    // The cases do draw: a test of nothing against nothing would prove nothing.
    EXPECT_GT(Clip(cases[1].families, cases[1].loops, cases[1].maxLines).size(), 50u);
    // 81 horizontal lines cross the box; the one along its top edge only touches the boundary.
    EXPECT_EQ(Clip(cases[7].families, cases[7].loops, 100).size(), 80u);
}

TEST(GiHatchPatterns, StandardPatternsAreTheSameAtEveryAsking) {
    Families first, again;
    // The two askings differ in letter case, so this also holds the name lookup to ignoring case.
    ASSERT_TRUE(odGiStandardHatchPattern(L"ansi37", true, 0.5, 2, first));
    ASSERT_TRUE(odGiStandardHatchPattern(L"ANSI37", true, 0.5, 2, again));
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(again.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].angle, again[i].angle);
        EXPECT_EQ(first[i].offset.x, again[i].offset.x);
        EXPECT_EQ(first[i].offset.y, again[i].offset.y);
    }
    // Metric lines are 25.4 times the imperial ones, at the pattern's scale.
    Families imperial;
    ASSERT_TRUE(odGiStandardHatchPattern(L"ANSI37", false, 0.5, 2, imperial));
    // The length of the offset does not change with the pattern's angle, so the ratio can be
    // checked without undoing the rotation.
    EXPECT_NEAR(std::hypot(first[0].offset.x, first[0].offset.y),
                25.4 * std::hypot(imperial[0].offset.x, imperial[0].offset.y), 1e-9);
    // A name the table does not know leaves the caller's lines alone, also when asked again.
    Families kept = first;
    EXPECT_FALSE(odGiStandardHatchPattern(L"NO_SUCH", false, 0, 1, kept));
    EXPECT_FALSE(odGiStandardHatchPattern(L"NO_SUCH", false, 0, 1, kept));
    EXPECT_EQ(kept.size(), first.size());
}

}  // namespace
