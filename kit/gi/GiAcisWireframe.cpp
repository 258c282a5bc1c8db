#include "kit/gi/GiAcisWireframe.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "kit/db/ResBuf.h"
#include "kit/gi/GiVectorizer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// More records than any drawing's solid has: the rest is not read.
constexpr std::size_t kMaxRecords = 2000000;

struct Record {
    std::string_view type;
    std::vector<std::string_view> tokens;  // after the type
};

std::vector<std::string_view> split(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t'))
            ++i;
        std::size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\n' && s[j] != '\r' && s[j] != '\t')
            ++j;
        if (j > i)
            out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

bool number(std::string_view t, double& out) {
    std::string s(t);
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == 0 && !s.empty() && std::isfinite(out);
}

// A pointer token ($n) as a record index; -1 for none or anything else.
long pointer(std::string_view t) {
    if (t.size() < 2 || t[0] != '$')
        return -1;
    double d = 0;
    if (!number(t.substr(1), d) || d < 0 || d >= double(kMaxRecords))
        return -1;
    return long(d);
}

class Sat {
public:
    explicit Sat(const std::string& text) {
        // Header lines (version and counts; from the second release on also product and units), then
        // records each ended by '#'. A header line starts with a count or a number of units; a record
        // with its name or its own (negative) index.
        std::string_view all(text);
        std::size_t at = 0;
        for (int line = 0; line < 3 && at != std::string_view::npos; ++line) {
            std::size_t nl = all.find('\n', at);
            double v = 0;
            auto first = split(all.substr(at, nl == std::string_view::npos ? all.size() - at : nl - at));
            const bool numbered = !first.empty() && number(first[0], v);
            if (line == 0) {
                // Releases number themselves from 100 to the tens of thousands; anything else is not
                // modeler text (and would not fit the version number).
                m_ok = numbered && v >= 100 && v < 1e6;
                m_version = m_ok ? int(v) : 0;
            } else if (!numbered || v < 0) {
                break;
            }
            at = nl == std::string_view::npos ? nl : nl + 1;
        }
        if (!m_ok || at == std::string_view::npos)
            return;
        std::string_view rest = all.substr(at);
        while (!rest.empty() && m_records.size() < kMaxRecords) {
            std::size_t end = rest.find('#');
            std::string_view body = rest.substr(0, end);
            auto tokens = split(body);
            if (!tokens.empty()) {
                // Records may carry their own index first ("-12 edge ...").
                if (tokens[0].size() > 1 && tokens[0][0] == '-' && std::isdigit(static_cast<unsigned char>(tokens[0][1])))
                    tokens.erase(tokens.begin());
                if (!tokens.empty()) {
                    Record r;
                    r.type = tokens[0];
                    r.tokens.assign(tokens.begin() + 1, tokens.end());
                    m_records.push_back(std::move(r));
                }
            }
            if (end == std::string_view::npos)
                break;
            rest = rest.substr(end + 1);
        }
    }
    bool ok() const { return m_ok; }
    const std::vector<Record>& records() const { return m_records; }
    const Record* at(long i) const { return i >= 0 && std::size_t(i) < m_records.size() ? &m_records[std::size_t(i)] : nullptr; }

    // The numbers of a geometric record after its common fields (attribute, history id and the
    // newer releases' extra reference).
    std::vector<double> numbers(const Record& r, std::size_t count) const {
        std::size_t i = 0;
        if (i < r.tokens.size() && r.tokens[i][0] == '$')
            ++i;
        if (m_version >= 700 && i < r.tokens.size() && r.tokens[i][0] != '$')
            ++i;
        if (i < r.tokens.size() && r.tokens[i][0] == '$')
            ++i;
        std::vector<double> out;
        for (; i < r.tokens.size() && out.size() < count; ++i) {
            double d = 0;
            if (!number(r.tokens[i], d))
                return {};
            out.push_back(d);
        }
        if (out.size() != count)
            out.clear();
        return out;
    }
    // The pointers of a record, in order.
    static std::vector<long> pointers(const Record& r) {
        std::vector<long> out;
        for (auto t : r.tokens)
            if (!t.empty() && t[0] == '$')
                out.push_back(pointer(t));
        return out;
    }

private:
    bool m_ok = false;
    int m_version = 0;
    std::vector<Record> m_records;
};

bool pointOfVertex(const Sat& sat, long vertex, OdGePoint3d& out) {
    const Record* v = sat.at(vertex);
    if (!v || v->type != "vertex")
        return false;
    auto ptrs = Sat::pointers(*v);
    if (ptrs.empty())
        return false;
    const Record* p = sat.at(ptrs.back());
    if (!p || p->type != "point")
        return false;
    auto n = sat.numbers(*p, 3);
    if (n.empty())
        return false;
    out = OdGePoint3d(n[0], n[1], n[2]);
    return true;
}

// The body's placement (rotation rows, translation, scale), when it names a transform.
OdGeMatrix3d bodyTransform(const Sat& sat) {
    for (const Record& r : sat.records()) {
        if (r.type != "body")
            continue;
        auto ptrs = Sat::pointers(r);
        if (ptrs.empty())
            break;
        const Record* t = sat.at(ptrs.back());
        if (!t || t->type != "transform")
            break;
        auto n = sat.numbers(*t, 13);
        if (n.empty())
            break;
        // Row vectors times the matrix, then scaled, then moved.
        OdGeMatrix3d m;
        for (unsigned row = 0; row < 3; ++row)
            for (unsigned col = 0; col < 3; ++col)
                m(col, row) = n[row * 3 + col] * n[12];
        for (unsigned k = 0; k < 3; ++k)
            m(k, 3) = n[9 + k];
        return m;
    }
    return OdGeMatrix3d();
}

// The B-spline an "exactcur" curve carries: (nubs|nurbs) degree (open|closed) knot count, the distinct
// knots each with its multiplicity (the ends one short of the full vector), then the control points
// (x y z, with a weight for nurbs). Empty when the record holds another form or does not add up.
struct Spline {
    int degree = 0;
    std::vector<double> knots;  // full vector
    std::vector<OdGePoint3d> points;
    std::vector<double> weights;

    OdGePoint3d at(double t) const {
        // De Boor's algorithm on the weighted points.
        const std::size_t n = points.size(), p = std::size_t(degree);
        std::size_t k = p;
        while (k + 1 < n && t >= knots[k + 1])
            ++k;
        std::vector<double> x(p + 1), y(p + 1), z(p + 1), w(p + 1);
        for (std::size_t j = 0; j <= p; ++j) {
            const std::size_t i = k - p + j;
            w[j] = weights[i];
            x[j] = points[i].x * w[j];
            y[j] = points[i].y * w[j];
            z[j] = points[i].z * w[j];
        }
        for (std::size_t r = 1; r <= p; ++r)
            for (std::size_t j = p; j >= r; --j) {
                const std::size_t i = k - p + j;
                const double span = knots[i + p - r + 1] - knots[i];
                const double f = span > 0 ? (t - knots[i]) / span : 0;
                x[j] = (1 - f) * x[j - 1] + f * x[j];
                y[j] = (1 - f) * y[j - 1] + f * y[j];
                z[j] = (1 - f) * z[j - 1] + f * z[j];
                w[j] = (1 - f) * w[j - 1] + f * w[j];
            }
        return w[p] != 0 ? OdGePoint3d(x[p] / w[p], y[p] / w[p], z[p] / w[p]) : points[k];
    }
};

bool readSpline(const Record& r, Spline& out) {
    std::size_t i = 0;
    while (i < r.tokens.size() && r.tokens[i] != "exactcur")
        ++i;
    // An optional word ("full") before the kind.
    if (++i < r.tokens.size() && r.tokens[i] != "nubs" && r.tokens[i] != "nurbs")
        ++i;
    if (i + 4 >= r.tokens.size() || (r.tokens[i] != "nubs" && r.tokens[i] != "nurbs"))
        return false;
    const bool rational = r.tokens[i] == "nurbs";
    double degree = 0, count = 0;
    if (!number(r.tokens[i + 1], degree) || degree < 1 || degree > 25 || degree != std::floor(degree) ||
        (r.tokens[i + 2] != "open" && r.tokens[i + 2] != "closed") || !number(r.tokens[i + 3], count) ||
        count < 2 || count > double(r.tokens.size()))
        return false;
    i += 4;
    out.degree = int(degree);
    std::vector<double> knots;
    for (int k = 0; k < int(count); ++k) {
        double value = 0, multiplicity = 0;
        if (i + 1 >= r.tokens.size() || !number(r.tokens[i], value) || !number(r.tokens[i + 1], multiplicity) ||
            multiplicity < 1 || multiplicity > degree + 1 || (!knots.empty() && value <= knots.back()))
            return false;
        i += 2;
        knots.insert(knots.end(), std::size_t(multiplicity), value);
    }
    // The full vector repeats each end once more.
    knots.insert(knots.begin(), knots.front());
    knots.push_back(knots.back());
    if (knots.size() < std::size_t(2 * degree + 2))
        return false;
    const std::size_t points = knots.size() - std::size_t(degree) - 1, each = rational ? 4 : 3;
    if (points > (r.tokens.size() - i) / each)
        return false;
    for (std::size_t k = 0; k < points; ++k, i += each) {
        double c[4] = {0, 0, 0, 1};
        for (std::size_t j = 0; j < each; ++j)
            if (!number(r.tokens[i + j], c[j]))
                return false;
        if (!(c[3] > 0))
            return false;
        out.points.emplace_back(c[0], c[1], c[2]);
        out.weights.push_back(c[3]);
    }
    out.knots = std::move(knots);
    return true;
}

// The part of the record's spline from a to b, when both lie on it: the spline's own parameters need
// not be the edge's, so the ends are found on the curve. Empty when they are not on it.
std::vector<OdGePoint3d> splineBetween(const Record& curve, const OdGePoint3d& a, const OdGePoint3d& b) {
    Spline sp;
    if (!readSpline(curve, sp))
        return {};
    constexpr int kSamples = 256;
    const double t0 = sp.knots[std::size_t(sp.degree)], t1 = sp.knots[sp.knots.size() - 1 - std::size_t(sp.degree)];
    std::vector<OdGePoint3d> samples;
    OdGeExtents3d box;
    for (int k = 0; k <= kSamples; ++k) {
        samples.push_back(sp.at(t0 + (t1 - t0) * k / kSamples));
        box.addPoint(samples.back());
    }
    auto nearest = [&](const OdGePoint3d& p, double& distance) {
        std::size_t best = 0;
        distance = samples[0].distanceTo(p);
        for (std::size_t k = 1; k < samples.size(); ++k)
            if (double d = samples[k].distanceTo(p); d < distance) {
                distance = d;
                best = k;
            }
        return best;
    };
    double da = 0, db = 0;
    std::size_t ia = nearest(a, da), ib = nearest(b, db);
    // Samples lie a step apart: a vertex on the curve is within about a step of one.
    const double step = (box.maxPoint() - box.minPoint()).length() / kSamples * 4 + 1e-9;
    if (da > step || db > step)
        return {};
    std::vector<OdGePoint3d> out;
    if (a.isEqualTo(b)) {
        out = samples;  // a closed edge runs the whole curve
        out.front() = out.back() = a;
        return out;
    }
    const bool backwards = ia > ib;
    if (backwards)
        std::swap(ia, ib);
    out.assign(samples.begin() + long(ia), samples.begin() + long(ib) + 1);
    if (backwards)
        std::reverse(out.begin(), out.end());
    if (out.size() < 2)
        out.resize(2);
    out.front() = a;
    out.back() = b;
    return out;
}

}  // namespace

bool odGiDrawAcisWireframe(OdGiDbVectorizer* v, const std::string& text) {
    Sat sat(text);
    if (!sat.ok())
        return false;
    const OdGeMatrix3d place = bodyTransform(sat);
    v->pushModelTransform(place);
    bool drew = false;
    for (const Record& edge : sat.records()) {
        if (edge.type != "edge")
            continue;
        auto ptrs = Sat::pointers(edge);
        if (ptrs.size() < 4)
            continue;
        // The last four references: start vertex, end vertex, a co-edge, the curve.
        const long start = ptrs[ptrs.size() - 4], end = ptrs[ptrs.size() - 3], curve = ptrs.back();
        OdGePoint3d a, b;
        if (!pointOfVertex(sat, start, a) || !pointOfVertex(sat, end, b))
            continue;
        bool reversed = false;
        for (auto t : edge.tokens)
            reversed = reversed || t == "reversed";
        const Record* c = sat.at(curve);
        if (!c)
            continue;
        if (c->type == "straight-curve") {
            OdGePoint3d seg[2] = {a, b};
            v->polyline(2, seg);
            drew = true;
        } else if (c->type == "ellipse-curve") {
            auto n = sat.numbers(*c, 10);
            if (n.empty())
                continue;
            OdGePoint3d centre(n[0], n[1], n[2]);
            OdGeVector3d normal(n[3], n[4], n[5]), major(n[6], n[7], n[8]);
            const double ratio = n[9];
            if (normal.length() < 1e-12 || major.length() < 1e-12 || !(ratio > 0))
                continue;
            normal.normalize();
            OdGeVector3d minor = normal.crossProduct(major) * ratio;
            // Parameters of the vertices on the ellipse; the edge runs along the curve unless reversed.
            auto param = [&](const OdGePoint3d& p) {
                OdGeVector3d d = p - centre;
                return std::atan2(d.dotProduct(minor) / minor.dotProduct(minor),
                                  d.dotProduct(major) / major.dotProduct(major));
            };
            double t0 = param(a), t1 = param(b);
            // A normal along the major axis leaves no plane for the ellipse.
            if (!std::isfinite(t0) || !std::isfinite(t1))
                continue;
            if (reversed)
                std::swap(t0, t1);
            double sweep = t1 - t0;
            while (sweep <= 1e-12)
                sweep += 2 * kPi;
            if (a.isEqualTo(b))
                sweep = 2 * kPi;
            const int steps = std::clamp(int(sweep / (2 * kPi) * 128), 8, 128);
            std::vector<OdGePoint3d> pts;
            for (int i = 0; i <= steps; ++i) {
                double t = t0 + sweep * i / steps;
                pts.push_back(centre + major * std::cos(t) + minor * std::sin(t));
            }
            v->polyline(std::int32_t(pts.size()), pts.data());
            drew = true;
        } else if (c->type == "intcurve-curve") {
            std::vector<OdGePoint3d> pts = splineBetween(*c, a, b);
            if (pts.size() >= 2) {
                v->polyline(std::int32_t(pts.size()), pts.data());
                drew = true;
            }
        }
        // Other curves (procedural ones without their spline) need the modeler; they are left out rather
        // than guessed.
    }
    v->popModelTransform();
    return drew;
}
