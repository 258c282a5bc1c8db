#include "kit/gi/GiHatchPatterns.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <map>
#include <mutex>
#include <tuple>

namespace {

// One line family as the pattern files write it: angle in degrees, origin, offset, dashes (inches).
struct Family {
    double angle, x, y, dx, dy;
    std::vector<double> dashes;
};

struct Pattern {
    const wchar_t* name;
    std::vector<Family> families;
};

const std::vector<Pattern>& patterns() {
    static const std::vector<Pattern> table = {
        {L"ANSI31", {{45, 0, 0, 0, .125, {}}}},
        {L"ANSI32", {{45, 0, 0, 0, .375, {}}, {45, .176776695, 0, 0, .375, {}}}},
        {L"ANSI33", {{45, 0, 0, 0, .25, {}}, {45, .176776695, 0, 0, .25, {.125, -.0625}}}},
        {L"ANSI37", {{45, 0, 0, 0, .125, {}}, {135, 0, 0, 0, .125, {}}}},
        {L"LINE", {{0, 0, 0, 0, .125, {}}}},
        {L"NET", {{0, 0, 0, 0, .125, {}}, {90, 0, 0, 0, .125, {}}}},
        {L"DOTS", {{0, 0, 0, .03125, .0625, {0, -.0625}}}},
        {L"SQUARE", {{0, 0, 0, 0, .125, {.125, -.125}}, {90, 0, 0, 0, .125, {.125, -.125}}}},
        {L"BRICK", {{0, 0, 0, 0, .25, {}}, {90, 0, 0, 0, .5, {.25, -.25}}, {90, .25, 0, 0, .5, {-.25, .25}}}},
        {L"ANGLE", {{0, 0, 0, 0, .275, {.2, -.075}}, {90, 0, 0, 0, .275, {.2, -.075}}}},
        {L"CROSS", {{0, 0, 0, .25, .25, {.125, -.375}}, {90, .0625, -.0625, .25, .25, {.125, -.375}}}},
    };
    return table;
}

// The pattern's lines as the table gives them, turned and scaled; false for an unknown name.
bool makeStandardPattern(const std::wstring& upper, bool metric, double angle, double scale,
                         std::vector<OdDbHatch::PatternLine>& lines) {
    // The metric file has the same patterns in millimetres.
    double unit = (metric ? 25.4 : 1.0) * (scale > 0 ? scale : 1.0);
    for (const Pattern& p : patterns()) {
        if (upper != p.name)
            continue;
        lines.clear();
        double ca = std::cos(angle), sa = std::sin(angle);
        for (const Family& f : p.families) {
            OdDbHatch::PatternLine line;
            double a = f.angle * 3.14159265358979323846 / 180;
            line.angle = a + angle;
            line.base = OdGePoint2d((f.x * ca - f.y * sa) * unit, (f.x * sa + f.y * ca) * unit);
            // The offset is given in the family's own direction; turn it by the line angle.
            double ox = f.dx * std::cos(a) - f.dy * std::sin(a), oy = f.dx * std::sin(a) + f.dy * std::cos(a);
            line.offset = OdGeVector2d((ox * ca - oy * sa) * unit, (ox * sa + oy * ca) * unit);
            for (double d : f.dashes)
                line.dashes.push_back(d * unit);
            lines.push_back(std::move(line));
        }
        return true;
    }
    return false;
}

// Hatches of one pattern come by the thousand (a block of hatches inserted everywhere): each pattern,
// scale and angle is made once. Names the table does not know are kept too, as an empty entry.
struct PatternKey {
    std::wstring name;
    bool metric;
    double angle, scale;
    bool operator<(const PatternKey& o) const {
        return std::tie(name, metric, angle, scale) < std::tie(o.name, o.metric, o.angle, o.scale);
    }
};

struct PreparedPattern {
    bool known = false;
    std::vector<OdDbHatch::PatternLine> lines;
};

// Bounded: a drawing of generated hatches at every angle must not grow the table without end.
constexpr std::size_t kMaxPreparedPatterns = 4096;

// One family ready to clip: its direction, its normal, and the spacing and shift between lines.
struct PreparedFamily {
    OdGeVector2d dir, nrm;
    double spacing = 0, shift = 0, period = 0;
};

}  // namespace

bool odGiStandardHatchPattern(const std::wstring& name, bool metric, double angle, double scale,
                              std::vector<OdDbHatch::PatternLine>& lines) {
    std::wstring upper = name;
    for (wchar_t& c : upper)
        c = wchar_t(std::towupper(c));
    static std::mutex mutex;
    static std::map<PatternKey, PreparedPattern> prepared;
    PatternKey key{upper, metric, angle, scale};
    {
        std::lock_guard lock(mutex);
        const auto it = prepared.find(key);
        if (it != prepared.end()) {
            if (it->second.known)
                lines = it->second.lines;
            return it->second.known;
        }
    }
    PreparedPattern made;
    made.known = makeStandardPattern(upper, metric, angle, scale, made.lines);
    const bool known = made.known;
    if (known)
        lines = made.lines;
    std::lock_guard lock(mutex);
    if (prepared.size() >= kMaxPreparedPatterns)
        prepared.clear();
    prepared.emplace(std::move(key), std::move(made));
    return known;
}

void odGiClipHatchPattern(const std::vector<OdDbHatch::PatternLine>& families,
                          const std::vector<std::vector<OdGePoint2d>>& loops, double maxLines,
                          const std::function<void(const OdGePoint2d&, const OdGePoint2d&)>& emit) {
    double xmin = 1e300, ymin = 1e300, xmax = -1e300, ymax = -1e300;
    for (const auto& l : loops)
        for (const auto& p : l) {
            xmin = std::min(xmin, p.x);
            ymin = std::min(ymin, p.y);
            xmax = std::max(xmax, p.x);
            ymax = std::max(ymax, p.y);
        }
    if (!(xmax > xmin) || !(ymax > ymin))
        return;
    double budget = maxLines;
    std::vector<std::vector<double>> crossings;
    for (const auto& pl : families) {
        PreparedFamily f;
        f.dir = OdGeVector2d(std::cos(pl.angle), std::sin(pl.angle));
        f.nrm = OdGeVector2d(-f.dir.y, f.dir.x);
        f.spacing = pl.offset.x * f.nrm.x + pl.offset.y * f.nrm.y;
        f.shift = pl.offset.x * f.dir.x + pl.offset.y * f.dir.y;
        if (std::abs(f.spacing) < 1e-12)
            continue;
        // Range of line indices whose lines cross the box.
        double lo = 1e300, hi = -1e300;
        for (const OdGePoint2d& c : {OdGePoint2d(xmin, ymin), OdGePoint2d(xmax, ymin),
                                     OdGePoint2d(xmax, ymax), OdGePoint2d(xmin, ymax)}) {
            double d = ((c.x - pl.base.x) * f.nrm.x + (c.y - pl.base.y) * f.nrm.y) / f.spacing;
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
        double count = std::floor(hi) - std::ceil(lo) + 1;
        if (count > budget)
            return;
        budget -= count;
        for (double d : pl.dashes)
            f.period += std::abs(d);
        const long first = long(std::ceil(lo)), last = long(std::floor(hi));
        if (last < first)
            continue;
        auto origin = [&](long k) {
            return OdGePoint2d(pl.base.x + pl.offset.x * double(k), pl.base.y + pl.offset.y * double(k));
        };
        // Each edge meets only the lines between its two ends: it is tried against those (one more on
        // either side for rounding), with the very test and crossing a line would make against every
        // edge, so a boundary of many edges costs its edges, not edges times lines.
        crossings.assign(std::size_t(last - first + 1), {});
        for (const auto& loop : loops) {
            for (std::size_t i = 0; i < loop.size(); ++i) {
                const OdGePoint2d& a = loop[i];
                const OdGePoint2d& b = loop[(i + 1) % loop.size()];
                const double ea = ((a.x - pl.base.x) * f.nrm.x + (a.y - pl.base.y) * f.nrm.y) / f.spacing;
                const double eb = ((b.x - pl.base.x) * f.nrm.x + (b.y - pl.base.y) * f.nrm.y) / f.spacing;
                if (!std::isfinite(ea) || !std::isfinite(eb))
                    continue;
                const double from = std::max(double(first), std::floor(std::min(ea, eb)) - 1);
                const double to = std::min(double(last), std::ceil(std::max(ea, eb)) + 1);
                if (to < from)
                    continue;
                for (long k = long(from); double(k) <= to; ++k) {
                    const OdGePoint2d o = origin(k);
                    double da = (a.x - o.x) * f.nrm.x + (a.y - o.y) * f.nrm.y;
                    double db = (b.x - o.x) * f.nrm.x + (b.y - o.y) * f.nrm.y;
                    if ((da > 0) == (db > 0))
                        continue;
                    double t = da / (da - db);
                    OdGePoint2d p(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
                    crossings[std::size_t(k - first)].push_back((p.x - o.x) * f.dir.x + (p.y - o.y) * f.dir.y);
                }
            }
        }
        for (long k = first; k <= last; ++k) {
            const OdGePoint2d o = origin(k);
            std::vector<double>& ts = crossings[std::size_t(k - first)];
            std::sort(ts.begin(), ts.end());
            auto segment = [&](double s0, double s1) {
                emit(OdGePoint2d(o.x + f.dir.x * s0, o.y + f.dir.y * s0),
                     OdGePoint2d(o.x + f.dir.x * s1, o.y + f.dir.y * s1));
            };
            for (std::size_t i = 0; i + 1 < ts.size(); i += 2) {
                double t0 = ts[i], t1 = ts[i + 1];
                if (pl.dashes.empty() || f.period <= 0) {
                    segment(t0, t1);
                    continue;
                }
                // Dashes start at the line's origin, shifted along by the family offset.
                double phase = std::fmod(t0 - f.shift * double(k), f.period);
                if (phase < 0)
                    phase += f.period;
                double t = t0 - phase;
                std::size_t guard = 0;
                while (t < t1 && guard++ < 100000) {
                    for (double d : pl.dashes) {
                        double len = std::abs(d);
                        double s0 = std::max(t, t0), s1 = std::min(t + len, t1);
                        if (d >= 0 && s1 >= s0 && s0 < t1)
                            segment(s0, d == 0 ? s0 : s1);
                        t += len;
                        if (t >= t1)
                            break;
                    }
                }
            }
        }
    }
}
