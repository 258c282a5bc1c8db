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

// Just enough of the DWG bit coding for modeler data: bits, bit-coded shorts and longs, raw bytes.
class BitReader {
public:
    BitReader(const unsigned char* data, std::size_t bytes, std::uint64_t bits)
        : m_data(data), m_bits(std::min<std::uint64_t>(bits, std::uint64_t(bytes) * 8)) {}
    bool ok() const { return m_ok; }
    unsigned bit() {
        if (m_pos >= m_bits) {
            m_ok = false;
            return 0;
        }
        unsigned b = (m_data[m_pos / 8] >> (7 - m_pos % 8)) & 1u;
        ++m_pos;
        return b;
    }
    unsigned byte() {
        unsigned v = 0;
        for (int i = 0; i < 8; ++i)
            v = v << 1 | bit();
        return v;
    }
    std::uint32_t raw(int bytes) {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= std::uint32_t(byte()) << (8 * i);
        return v;
    }
    unsigned code() {
        const unsigned high = bit();
        return high << 1 | bit();
    }
    unsigned bs() {
        switch (code()) {
            case 0: return raw(2);
            case 1: return byte();
            case 2: return 0;
            default: return 256;
        }
    }
    std::uint32_t bl() {
        switch (code()) {
            case 0: return raw(4);
            case 1: return byte();
            case 2: return 0;
            default: m_ok = false; return 0;
        }
    }
    std::uint64_t left() const { return m_ok && m_pos <= m_bits ? m_bits - m_pos : 0; }

private:
    const unsigned char* m_data;
    std::uint64_t m_bits;
    std::uint64_t m_pos = 0;
    bool m_ok = true;
};

char unshift(unsigned c) {
    return char(c > 32 && c < 159 ? 159 - c : c);
}

// The tags of SAB values.
enum SabTag : unsigned char {
    kSabChar = 0x02,
    kSabShort = 0x03,
    kSabLong = 0x04,
    kSabFloat = 0x05,
    kSabDouble = 0x06,
    kSabString1 = 0x07,  // byte length
    kSabString2 = 0x08,  // 16-bit length
    kSabString4 = 0x09,  // 32-bit length
    kSabTrue = 0x0A,
    kSabFalse = 0x0B,
    kSabPointer = 0x0C,
    kSabName = 0x0D,      // the last part of a name
    kSabNamePart = 0x0E,  // a part of a name joined to the next by '-'
    kSabSubtypeStart = 0x0F,
    kSabSubtypeEnd = 0x10,
    kSabRecordEnd = 0x11,
    kSabLiteral = 0x12,  // byte length
    kSabPosition = 0x13,
    kSabVector = 0x14,
    kSabEnum = 0x15,
    kSabPosition2d = 0x16,
};

// Reads SAB values off a buffer, little-endian, never past its end.
class SabReader {
public:
    SabReader(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}
    bool take(std::size_t n, const unsigned char*& at) {
        if (n > m_size - m_pos)
            return false;
        at = m_data + m_pos;
        m_pos += n;
        return true;
    }
    bool integer(std::size_t bytes, std::int64_t& out) {
        const unsigned char* at = nullptr;
        if (!take(bytes, at))
            return false;
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            v |= std::uint64_t(at[i]) << (8 * i);
        // Sign-extended from its own width.
        const unsigned shift = unsigned(64 - 8 * bytes);
        out = shift ? std::int64_t(v << shift) >> shift : std::int64_t(v);
        return true;
    }
    bool real(std::size_t bytes, double& out) {
        const unsigned char* at = nullptr;
        if (!take(bytes, at))
            return false;
        if (bytes == 4) {
            float f = 0;
            std::memcpy(&f, at, 4);
            out = f;
        } else {
            std::memcpy(&out, at, 8);
        }
        return true;
    }
    bool text(std::size_t lengthBytes, std::string_view& out) {
        std::int64_t n = 0;
        const unsigned char* at = nullptr;
        if (!integer(lengthBytes, n) || n < 0 || !take(std::size_t(n), at))
            return false;
        out = std::string_view(reinterpret_cast<const char*>(at), std::size_t(n));
        return true;
    }
    bool done() const { return m_pos >= m_size; }

private:
    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

void appendNumber(std::string& out, double d) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, r.ec == std::errc() ? r.ptr : buf);
}

void appendNumber(std::string& out, std::int64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// A string value as one SAT token: the text form separates tokens by blanks and ends records at '#'.
// In records the length is marked by '@', in the header it stands bare.
void appendString(std::string& out, std::string_view s, bool marked = true) {
    if (marked)
        out.push_back('@');
    appendNumber(out, std::int64_t(s.size()));
    out.push_back(' ');
    for (char c : s)
        out.push_back(c > ' ' && c != '#' && static_cast<unsigned char>(c) < 127 ? c : '_');
    if (s.empty())
        out.push_back('_');
}

// The first logical of these records is their sense, written as the text form writes it.
bool senseFirst(std::string_view type) {
    return type == "edge" || type == "coedge" || type == "face" || type == "intcurve-curve";
}

}  // namespace

std::string odGiSatTextOfSab(const unsigned char* data, std::size_t size) {
    if (!data)
        return std::string();
    constexpr std::string_view kAcis = "ACIS BinaryFile", kAsm = "ASM BinaryFile";
    const std::string_view head(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 15));
    std::size_t width = 4;  // of longs, pointers and enums
    if (head.substr(0, kAsm.size()) == kAsm && head.size() == 15 && (head[14] == '4' || head[14] == '8'))
        width = head[14] == '8' ? 8 : 4;
    else if (head != kAcis)
        return std::string();
    SabReader r(data + 15, size - 15);
    std::string out;
    // Version, records, bodies, flags; then the header values (product, release, date; units and
    // tolerances) up to the first record's name: the text form's three header lines.
    for (int i = 0; i < 4; ++i) {
        std::int64_t v = 0;
        if (!r.integer(width, v))
            return std::string();
        if (i > 0)
            out.push_back(' ');
        appendNumber(out, v);
    }
    std::string strings, numbers;
    std::string record, name;
    bool named = false;  // the record's type name is complete
    int logicals = 0;
    auto token = [&](auto&& append) {
        record.push_back(' ');
        append();
    };
    bool inHeader = true;
    std::size_t records = 0;
    constexpr std::size_t kMaxText = std::size_t(256) << 20;
    while (!r.done() && records < kMaxRecords && out.size() < kMaxText) {
        const unsigned char* tagAt = nullptr;
        if (!r.take(1, tagAt))
            break;
        const unsigned tag = *tagAt;
        std::int64_t iv = 0;
        double dv = 0;
        std::string_view sv;
        if (inHeader && tag != kSabName && tag != kSabNamePart) {
            // Header values: strings on the second line, numbers on the third.
            bool ok = true;
            if (tag == kSabString1 || tag == kSabString2 || tag == kSabString4) {
                ok = r.text(tag == kSabString1 ? 1 : tag == kSabString2 ? 2 : 4, sv);
                if (ok) {
                    if (!strings.empty())
                        strings.push_back(' ');
                    appendString(strings, sv, false);
                }
            } else if (tag == kSabDouble || tag == kSabLong) {
                ok = tag == kSabDouble ? r.real(8, dv) : r.integer(width, iv);
                if (ok) {
                    if (!numbers.empty())
                        numbers.push_back(' ');
                    if (tag == kSabDouble)
                        appendNumber(numbers, dv);
                    else
                        appendNumber(numbers, iv);
                }
            } else {
                ok = false;
            }
            if (!ok)
                return std::string();
            continue;
        }
        if (inHeader) {
            inHeader = false;
            out += "\n" + (strings.empty() ? std::string("0") : strings) + "\n" +
                   (numbers.empty() ? std::string("1") : numbers) + "\n";
        }
        bool ok = true;
        switch (tag) {
            case kSabName:
            case kSabNamePart:
                ok = r.text(1, sv);
                if (!ok)
                    break;
                name.append(sv);
                if (tag == kSabNamePart) {
                    name.push_back('-');
                    break;
                }
                if (!named) {
                    named = true;
                    record = name;
                    // The end marker has no terminator: nothing follows it.
                    if (name == "End-of-ACIS-data" || name == "End-of-ASM-data")
                        return out;
                } else {
                    token([&] { record += name; });
                }
                name.clear();
                break;
            case kSabChar:
            case kSabShort:
            case kSabLong:
            case kSabEnum:
                ok = r.integer(tag == kSabChar ? 1 : tag == kSabShort ? 2 : width, iv);
                if (ok)
                    token([&] { appendNumber(record, iv); });
                break;
            case kSabFloat:
            case kSabDouble:
                ok = r.real(tag == kSabFloat ? 4 : 8, dv);
                if (ok)
                    token([&] { appendNumber(record, dv); });
                break;
            case kSabPosition:
            case kSabVector:
            case kSabPosition2d:
                for (int i = 0; ok && i < (tag == kSabPosition2d ? 2 : 3); ++i) {
                    ok = r.real(8, dv);
                    if (ok)
                        token([&] { appendNumber(record, dv); });
                }
                break;
            case kSabString1:
            case kSabString2:
            case kSabString4:
            case kSabLiteral:
                ok = r.text(tag == kSabString2 ? 2 : tag == kSabString4 ? 4 : 1, sv);
                if (ok)
                    token([&] { appendString(record, sv); });
                break;
            case kSabTrue:
            case kSabFalse: {
                const bool sense = logicals++ == 0 && senseFirst(record.substr(0, record.find(' ')));
                const char* word = sense ? (tag == kSabTrue ? "reversed" : "forward") : (tag == kSabTrue ? "T" : "F");
                token([&] { record += word; });
                break;
            }
            case kSabPointer:
                ok = r.integer(width, iv);
                if (ok)
                    token([&] {
                        record.push_back('$');
                        appendNumber(record, iv);
                    });
                break;
            case kSabSubtypeStart:
                token([&] { record.push_back('{'); });
                break;
            case kSabSubtypeEnd:
                token([&] { record.push_back('}'); });
                break;
            case kSabRecordEnd:
                // Values before a name belong to no record; a record needs its name.
                ok = named;
                if (ok) {
                    out += record;
                    out += " #\n";
                    ++records;
                }
                record.clear();
                name.clear();
                named = false;
                logicals = 0;
                break;
            default:
                ok = false;
        }
        if (!ok || (!named && tag != kSabName && tag != kSabNamePart && tag != kSabRecordEnd))
            break;
    }
    return inHeader ? std::string() : out;
}

std::string odGiSatTextOfDwgData(const unsigned char* bits, std::size_t bytes, std::uint64_t bitCount) {
    if (!bits)
        return std::string();
    BitReader r(bits, bytes, bitCount);
    if (r.bit())  // no modeler data
        return std::string();
    r.bit();
    const unsigned form = r.bs();
    if (form == 2) {
        // The binary form runs on to its end record, with no size before it.
        std::vector<unsigned char> sab;
        sab.reserve(std::size_t(r.left() / 8));
        while (r.left() >= 8)
            sab.push_back(static_cast<unsigned char>(r.byte()));
        return odGiSatTextOfSab(sab.data(), sab.size());
    }
    if (form != 1)
        return std::string();
    // Blocks until one of size 0; some files end the data with the last block instead.
    std::string out;
    for (;;) {
        std::uint32_t size = r.bl();
        if (!r.ok() || size == 0 || size > r.left() / 8)
            break;
        for (std::uint32_t i = 0; i < size; ++i)
            out.push_back(unshift(r.byte()));
    }
    return out;
}

std::string odGiSatTextOfGroups(const OdResBuf* groups) {
    std::string out;
    bool any = false;
    for (const OdResBuf* p = groups; p; p = p->next().get()) {
        const int c = p->restype();
        if (c != 1 && c != 3)
            continue;
        if (c == 1 && any)
            out.push_back('\n');
        any = true;
        for (wchar_t ch : p->getString().str()) {
            // Stored shifted: every character above the space as 159 minus itself.
            if (ch > 32 && ch < 159)
                ch = wchar_t(159 - ch);
            out.push_back(ch >= 0 && ch < 128 ? char(ch) : '?');
        }
        if (out.size() > (std::size_t(256) << 20))
            return std::string();
    }
    return out;
}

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
