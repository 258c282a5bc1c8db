/*
 * Reads a W2D drawing stream into a list of graphics and writes such streams. Reader goes through
 * the bytes opcode by opcode: attribute opcodes change its current colour, fill, weight, font and
 * transform, and drawing opcodes copy that state into a new graphic, so the order of opcodes
 * decides how each one looks. Coordinates in the stream are scaled integers, turned back into
 * drawing units with the transform from the Units opcode. W2dWriter puts out the same opcodes as
 * text or binary and starts with the header and Units. Both sides track the last point, which
 * binary runs are relative to, and must move it in the same places.
 */
#include "kit/dwf/W2dStream.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The standard 256-colour palette of a sheet (index 0 black ... the AutoCAD-like colours), enough for
// the indexed colour opcodes: the first entries are the basic colours, the rest shades of grey.
std::uint32_t PaletteRgba(int index) {
    static const std::uint32_t basic[10] = {0xFF000000, 0xFF0000FF, 0xFF00FFFF, 0xFF00FF00, 0xFFFFFF00,
                                            0xFFFF0000, 0xFFFF00FF, 0xFFFFFFFF, 0xFF808080, 0xFFC0C0C0};
    if (index >= 0 && index < 10)
        return basic[index];
    // From index 10 up the index itself is the grey level: 200 (0xC8) gives 0xFFC8C8C8.
    const std::uint32_t g = std::uint32_t(index) & 0xFF;
    return 0xFF000000 | (g << 16) | (g << 8) | g;
}

// Holds a reference to the data, so the string must outlive the reader. The same class also parses
// the body of an extended opcode, as a second reader on that text.
class Reader {
public:
    explicit Reader(const std::string& data) : m_d(data) {}

    // Errors inside opcodes arrive as Stop and end the reading; the graphics read before that stay
    // in the result, with ok false and the reason in error.
    W2dReadResult run(std::size_t maxGraphics) {
        W2dReadResult result;
        m_max = maxGraphics;
        m_out = &result.graphics;
        skipSpace();
        if (m_d.compare(m_pos, 5, "(W2D ") != 0) {
            result.error = "no W2D header";
            return result;
        }
        // The rest of the header, with its version, is passed over unread.
        while (m_pos < m_d.size() && m_d[m_pos] != ')')
            ++m_pos;
        ++m_pos;
        try {
            while (true) {
                skipSpace();
                if (m_pos >= m_d.size())
                    break;
                // An opcode adds at most one graphic, so testing before each one keeps the list
                // within the limit. The end of data is tested earlier, so a stream that ends
                // exactly at the limit still succeeds.
                if (m_out->size() >= m_max)
                    throw Stop("too many graphics");
                opcode(std::uint8_t(m_d[m_pos++]));
            }
            result.ok = true;
        } catch (const Stop& stop) {
            result.error = stop.what;
            result.ok = false;
        }
        return result;
    }

private:
    struct Stop {
        std::string what;
        explicit Stop(std::string w) : what(std::move(w)) {}
    };

    // Relies on m_pos not being past the end, since the subtraction is unsigned. Comparing with
    // the bytes left also avoids an overflow of m_pos + n.
    void need(std::size_t n) {
        if (n > m_d.size() - m_pos)
            throw Stop("stream ends inside an opcode");
    }
    void skipSpace() {
        while (m_pos < m_d.size() && (m_d[m_pos] == ' ' || m_d[m_pos] == '\t' || m_d[m_pos] == '\r' || m_d[m_pos] == '\n'))
            ++m_pos;
    }
    // Copied with memcpy because a value may start at any byte. Spaces are not skipped here: in
    // binary data a byte of 0x20 is part of the value.
    template <class T>
    T bin() {
        need(sizeof(T));
        T v;
        std::memcpy(&v, m_d.data() + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return v;
    }
    // A decimal integer; one beyond what 32-bit coordinates can mean stops the stream.
    long long number() {
        skipSpace();
        bool negative = false;
        if (m_pos < m_d.size() && (m_d[m_pos] == '-' || m_d[m_pos] == '+'))
            negative = m_d[m_pos++] == '-';
        const std::size_t digits = m_pos;
        long long value = 0;
        while (m_pos < m_d.size() && m_d[m_pos] >= '0' && m_d[m_pos] <= '9') {
            value = value * 10 + (m_d[m_pos++] - '0');
            // Tested after each digit, so value stays far below the 64-bit limit however long the
            // run of digits is.
            if (value > (1LL << 40))
                throw Stop("a number out of range");
        }
        if (m_pos == digits)
            throw Stop("a number was expected");
        return negative ? -value : value;
    }
    void comma() {
        skipSpace();
        if (m_pos >= m_d.size() || m_d[m_pos] != ',')
            throw Stop("a comma was expected");
        ++m_pos;
    }
    // Undoes the writer's x * scale + offset. With scale 100 and offset 50, a drawing x of 2.5 is
    // stored as 300 and comes back as (300 - 50) / 100 = 2.5. The scales must not be zero, which
    // the Units opcode checks before it sets them.
    W2dPoint toDrawing(double x, double y) const {
        return W2dPoint{(x - m_tx) / m_sx, (y - m_ty) / m_sy};
    }
    W2dPoint asciiPoint() {
        const long long x = number();
        comma();
        const long long y = number();
        // Text coordinates are absolute, but they move the last point too, as a binary relative
        // opcode may follow.
        m_lastX = x;
        m_lastY = y;
        return toDrawing(double(x), double(y));
    }
    // Each point is an offset from the one before it, also across opcodes. The sum is kept in
    // stream integers, so no rounding builds up along a run.
    template <class T>
    W2dPoint relativePoint() {
        m_lastX += bin<T>();
        m_lastY += bin<T>();
        return toDrawing(double(m_lastX), double(m_lastY));
    }
    std::size_t asciiCount() {
        const long long n = number();
        if (n < 1 || n > 1000000)
            throw Stop("bad point count");
        return std::size_t(n);
    }
    // One byte holds counts from 1 to 255. A zero byte announces a 16-bit value to which 256 is
    // added: 0 followed by 44 means 300 points.
    std::size_t binaryCount() {
        std::size_t n = bin<std::uint8_t>();
        if (n == 0)
            n = 256 + bin<std::uint16_t>();
        return n;
    }
    // The reference returned is into the result list and holds only until the next add. Callers
    // parse everything that can throw before calling this, so a broken opcode leaves no
    // half-filled graphic behind.
    W2dGraphic& add(W2dGraphic::Kind kind) {
        W2dGraphic g;
        g.kind = kind;
        g.rgba = m_rgba;
        g.colorIndex = m_index;
        // The weight is kept in stream units and divided only here, so it follows the transform in
        // force when the graphic is added: 50 at scale 100 gives 0.5.
        g.lineWeight = m_weight / std::fabs(m_sx);
        m_out->push_back(std::move(g));
        return m_out->back();
    }
    // Runs of fewer than two points are dropped without an error.
    void shape(bool polygon, std::vector<W2dPoint> pts) {
        if (pts.size() < 2)
            return;
        // With fill on, an open run also becomes a polygon; the writer turns fill off before a
        // polyline for this reason.
        const bool filled = polygon || m_fill;
        W2dGraphic& g = add(filled ? W2dGraphic::kPolygon : pts.size() == 2 ? W2dGraphic::kLine : W2dGraphic::kPolyline);
        g.points = std::move(pts);
    }

    // Takes the opcode byte already consumed by run() and must consume exactly its operands,
    // because the next byte is taken as a new opcode.
    void opcode(std::uint8_t op) {
        switch (op) {
            case 'L': {
                // A braced list is evaluated from left to right, which matters here because each
                // call moves the read position.
                std::vector<W2dPoint> pts{asciiPoint(), asciiPoint()};
                add(W2dGraphic::kLine).points = std::move(pts);
                break;
            }
            case 0x0C: {
                std::vector<W2dPoint> pts;
                for (int i = 0; i < 2; ++i) {
                    m_lastX = bin<std::int32_t>();
                    m_lastY = bin<std::int32_t>();
                    pts.push_back(toDrawing(double(m_lastX), double(m_lastY)));
                }
                add(W2dGraphic::kLine).points = std::move(pts);
                break;
            }
            case 'l': {
                std::vector<W2dPoint> pts{relativePoint<std::int16_t>(), relativePoint<std::int16_t>()};
                add(W2dGraphic::kLine).points = std::move(pts);
                break;
            }
            case 'P':
            case 'Y': {
                std::vector<W2dPoint> pts;
                for (std::size_t i = asciiCount(); i > 0; --i)
                    pts.push_back(asciiPoint());
                shape(op == 'Y', std::move(pts));
                break;
            }
            case 0x10:
            case 0x19:
            case 'p':
            case 'y': {
                const bool wide = op == 0x10 || op == 0x19;
                std::vector<W2dPoint> pts;
                const std::size_t n = binaryCount();
                // The whole run is checked before any point is stored, so a false count fails at
                // once instead of filling memory first. The wide forms take two 32-bit values per
                // point, the others two 16-bit ones.
                need(n * (wide ? 8 : 4));
                for (std::size_t i = 0; i < n; ++i)
                    pts.push_back(wide ? relativePoint<std::int32_t>() : relativePoint<std::int16_t>());
                shape(op == 0x19 || op == 'y', std::move(pts));
                break;
            }
            case 'R': {
                const W2dPoint c = asciiPoint();
                const long long r = number();
                circle(c, double(r));
                break;
            }
            case 0x12: {
                const W2dPoint c = relativePoint<std::int32_t>();
                circle(c, double(bin<std::uint32_t>()));
                break;
            }
            case 'r': {
                const W2dPoint c = relativePoint<std::int16_t>();
                circle(c, double(bin<std::uint16_t>()));
                break;
            }
            case 'C': {
                const long long first = number();
                skipSpace();
                // A comma after the first number tells the two forms apart: "C 255,0,0,255" is
                // red, green, blue and alpha, while "C 7" is a palette index.
                if (m_pos < m_d.size() && m_d[m_pos] == ',') {
                    long long v[4] = {first, 0, 0, 255};
                    for (int i = 1; i < 4; ++i) {
                        comma();
                        v[i] = number();
                    }
                    setRgba(std::uint8_t(v[0]), std::uint8_t(v[1]), std::uint8_t(v[2]), std::uint8_t(v[3]));
                } else {
                    setIndex(int(first & 0xFF));
                }
                break;
            }
            case 0x03: {
                const std::uint8_t r = bin<std::uint8_t>(), g = bin<std::uint8_t>(), b = bin<std::uint8_t>(),
                                   a = bin<std::uint8_t>();
                setRgba(r, g, b, a);
                break;
            }
            case 'c':
                setIndex(bin<std::uint8_t>());
                break;
            case 'F':
                m_fill = true;
                break;
            case 'f':
                m_fill = false;
                break;
            case '(':
                extendedAscii();
                break;
            case '{': {
                const std::int32_t size = bin<std::int32_t>();
                // The size counts the bytes after itself, closing brace included. This test also
                // refuses negative sizes, which would become huge in the cast below.
                if (size < 3)
                    throw Stop("bad extended binary size");
                need(std::size_t(size));
                m_pos += std::size_t(size);
                if (m_d[m_pos - 1] != '}')
                    throw Stop("extended binary opcode not closed");
                break;
            }
            default:
                // An unknown opcode has no known length, so there is no way to find the next one.
                throw Stop("unknown opcode " + std::to_string(op));
        }
    }

    void setRgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
        // Alpha is in the top byte and red in the lowest: 255, 128, 0 with alpha 255 gives
        // 0xFF0080FF. The index of -1 marks a colour not taken from the palette.
        m_rgba = (std::uint32_t(a) << 24) | (std::uint32_t(b) << 16) | (std::uint32_t(g) << 8) | r;
        m_index = -1;
    }
    void setIndex(int index) {
        m_index = index;
        const std::uint32_t argb = PaletteRgba(index);
        m_rgba = (argb & 0xFF000000) | ((argb & 0xFF) << 16) | (argb & 0xFF00) | ((argb >> 16) & 0xFF);
    }
    void circle(const W2dPoint& c, double r) {
        W2dGraphic& g = add(W2dGraphic::kCircle);
        g.points.push_back(c);
        g.radius = r / std::fabs(m_sx);
    }

    // "(Name body)" with nested parentheses and quoted strings in the body.
    void extendedAscii() {
        const std::size_t nameStart = m_pos;
        while (m_pos < m_d.size() && m_d[m_pos] != ' ' && m_d[m_pos] != ')' && m_d[m_pos] != '(' && m_pos - nameStart < 64)
            ++m_pos;
        const std::string name = m_d.substr(nameStart, m_pos - nameStart);
        const std::size_t bodyStart = m_pos;
        // The opening parenthesis was consumed by run(). Parentheses inside quotes do not count,
        // and a backslash hides the character after it, so a text such as "a)" does not end the
        // opcode early.
        int depth = 1;
        while (depth > 0) {
            need(1);
            const char ch = m_d[m_pos++];
            if (ch == '"') {
                while (true) {
                    need(1);
                    const char s = m_d[m_pos++];
                    if (s == '\\') {
                        need(1);
                        ++m_pos;
                    } else if (s == '"') {
                        break;
                    }
                }
            } else if (ch == '(') {
                ++depth;
            } else if (ch == ')') {
                --depth;
            }
        }
        // The last character consumed is the closing parenthesis, which is left out of the body.
        const std::string body = m_d.substr(bodyStart, m_pos - 1 - bodyStart);
        Reader sub(body);
        // The transform is copied so that points parsed by sub come out in drawing units. The
        // sub-reader has no result list, so only parsing methods may be called on it; its last
        // point is its own, and text and contours therefore leave the outer one unmoved.
        sub.m_sx = m_sx, sub.m_sy = m_sy, sub.m_tx = m_tx, sub.m_ty = m_ty;
        if (name == "LineWeight") {
            m_weight = double(sub.number());
        } else if (name == "Units") {
            std::vector<double> numbers = sub.allNumbers();
            // The numbers are a 4 by 4 matrix in one row: entries 0 and 5 are the scales, 12 and
            // 13 the offsets. A short list or a scale near zero leaves the old transform in place,
            // because toDrawing divides by the scales.
            if (numbers.size() >= 16 && std::fabs(numbers[0]) > 1e-300 && std::fabs(numbers[5]) > 1e-300) {
                m_sx = numbers[0], m_sy = numbers[5], m_tx = numbers[12], m_ty = numbers[13];
            }
        } else if (name == "Font") {
            m_font = sub.quoted();
            std::vector<double> numbers = sub.allNumbers();
            // The numbers are height, rotation and width in that order; those missing keep the
            // values of the font before.
            if (numbers.size() >= 1)
                m_fontHeight = numbers[0];
            if (numbers.size() >= 2)
                m_fontRotation = numbers[1];
            if (numbers.size() >= 3)
                m_fontWidth = numbers[2];
        } else if (name == "Text") {
            const W2dPoint at = sub.asciiPoint();
            W2dGraphic& g = add(W2dGraphic::kText);
            g.points.push_back(at);
            g.text = sub.quoted();
            g.font = m_font;
            g.height = m_fontHeight / std::fabs(m_sy);
            // Rotation in 65536ths of a full turn, width in 1024ths.
            g.rotation = m_fontRotation / 65536.0 * 2 * M_PI;
            g.widthFactor = m_fontWidth > 0 ? m_fontWidth / 1024.0 : 1.0;
        } else if (name == "Contour") {
            // The counts of all rings come first, then all points in one run: "2 4 3" is followed
            // by 7 points. So the entries of ringSizes add up to the number of points, and the
            // list is cut into rings by them.
            const std::size_t rings = sub.asciiCount();
            std::vector<std::uint32_t> sizes;
            std::size_t total = 0;
            for (std::size_t i = 0; i < rings; ++i) {
                sizes.push_back(std::uint32_t(sub.asciiCount()));
                total += sizes.back();
                if (total > 1000000)
                    throw Stop("contour too large");
            }
            std::vector<W2dPoint> pts;
            for (std::size_t i = 0; i < total; ++i)
                pts.push_back(sub.asciiPoint());
            W2dGraphic& g = add(W2dGraphic::kPolygon);
            g.points = std::move(pts);
            g.ringSizes = std::move(sizes);
        }
        // Other extended opcodes (views, layers, metadata) carry nothing drawn here.
    }

    // Collects the numbers and steps over everything else, parentheses included. Quoted strings
    // are skipped whole, so digits in a unit name do not shift the positions of the matrix
    // entries.
    std::vector<double> allNumbers() {
        std::vector<double> out;
        while (m_pos < m_d.size()) {
            const char ch = m_d[m_pos];
            if ((ch >= '0' && ch <= '9') || ch == '-' || ch == '+' || ch == '.') {
                char* end = nullptr;
                const double v = std::strtod(m_d.c_str() + m_pos, &end);
                // A lone sign or point is not a number; stepping over it keeps the loop from
                // standing still.
                if (end == m_d.c_str() + m_pos) {
                    ++m_pos;
                    continue;
                }
                m_pos = std::size_t(end - m_d.c_str());
                out.push_back(v);
            } else if (ch == '"') {
                quoted();
            } else {
                ++m_pos;
            }
        }
        return out;
    }

    // Without an opening quote the result is empty and only spaces are consumed, so numbers after
    // a missing name can still be read. A string with no closing quote ends with the data.
    std::string quoted() {
        skipSpace();
        if (m_pos >= m_d.size() || m_d[m_pos] != '"')
            return {};
        ++m_pos;
        std::string out;
        while (m_pos < m_d.size()) {
            const char ch = m_d[m_pos++];
            if (ch == '\\' && m_pos < m_d.size())
                out += m_d[m_pos++];
            else if (ch == '"')
                break;
            else
                out += ch;
        }
        return out;
    }

    const std::string& m_d;
    std::size_t m_pos = 0;
    std::size_t m_max = 0;
    std::vector<W2dGraphic>* m_out = nullptr;
    // The last point in stream integers, before the transform.
    long long m_lastX = 0, m_lastY = 0;
    double m_sx = 1, m_sy = 1, m_tx = 0, m_ty = 0;
    std::uint32_t m_rgba = 0xFF000000;
    int m_index = -1;
    bool m_fill = false;
    double m_weight = 0;
    std::string m_font;
    double m_fontHeight = 0, m_fontRotation = 0, m_fontWidth = 1024;
};

// Escapes quotes and backslashes the way quoted() and extendedAscii() undo them: a"b is written as
// "a\"b".
std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

W2dReadResult readW2dStream(const std::string& data, std::size_t maxGraphics) {
    return Reader(data).run(maxGraphics);
}

// Units must come before any coordinate, since a reader starts with scale 1 and offset 0.
// Seventeen significant digits bring a double back exactly.
W2dWriter::W2dWriter(bool ascii, double scale, double offsetX, double offsetY)
    : m_ascii(ascii), m_scale(scale), m_ox(offsetX), m_oy(offsetY) {
    m_out = "(W2D V06.00)";
    char units[512];
    std::snprintf(units, sizeof units, "(Units \"drawing\" (%.17g 0 0 0 0 %.17g 0 0 0 0 1 0 %.17g %.17g 0 1))", scale, scale,
                  offsetX, offsetY);
    m_out += units;
}

// Rounds to the nearest stream integer, so a coordinate is kept to within half a unit, or 0.005 in
// the drawing at scale 100.
std::int32_t W2dWriter::lx(double x) const {
    return std::int32_t(std::llround(x * m_scale + m_ox));
}

std::int32_t W2dWriter::ly(double y) const {
    return std::int32_t(std::llround(y * m_scale + m_oy));
}

void W2dWriter::color(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    if (m_ascii) {
        m_out += "C " + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + "," + std::to_string(a) + "\n";
    } else {
        m_out += char(0x03);
        m_out += char(r);
        m_out += char(g);
        m_out += char(b);
        m_out += char(a);
    }
}

void W2dWriter::lineWeight(double drawingUnits) {
    m_out += "(LineWeight " + std::to_string(std::llround(drawingUnits * m_scale)) + ")";
}

void W2dWriter::fill(bool on) {
    if (m_fill != on) {
        m_out += on ? 'F' : 'f';
        m_fill = on;
    }
}

// Writes the count and coordinates after an opcode. In binary form the list must not be empty,
// because a count byte of 0 announces the longer form; both callers pass at least three points.
void W2dWriter::points(const std::vector<W2dPoint>& pts) {
    if (m_ascii) {
        m_out += std::to_string(pts.size());
        for (const W2dPoint& p : pts)
            m_out += " " + std::to_string(lx(p.x)) + "," + std::to_string(ly(p.y));
        m_out += "\n";
        if (!pts.empty()) {
            m_lastX = lx(pts.back().x);
            m_lastY = ly(pts.back().y);
        }
        return;
    }
    if (pts.size() < 256) {
        m_out += char(pts.size());
    } else {
        m_out += char(0);
        const std::uint16_t extra = std::uint16_t(pts.size() - 256);
        m_out.append(reinterpret_cast<const char*>(&extra), 2);
    }
    for (const W2dPoint& p : pts) {
        const std::int32_t x = lx(p.x), y = ly(p.y);
        // The difference is taken between rounded integers, so the reader's running sum meets the
        // same values again.
        const std::int32_t dx = x - m_lastX, dy = y - m_lastY;
        m_out.append(reinterpret_cast<const char*>(&dx), 4);
        m_out.append(reinterpret_cast<const char*>(&dy), 4);
        m_lastX = x;
        m_lastY = y;
    }
}

void W2dWriter::polyline(const std::vector<W2dPoint>& pts) {
    if (pts.size() < 2)
        return;
    fill(false);
    // Longer runs go out in pieces the count can carry, each starting where the last one ended.
    for (std::size_t start = 0; start + 1 < pts.size(); start += 65000) {
        // Neighbouring pieces share a point, so the line has no gap: 70000 points go out as 0 to
        // 65000 and 65000 to 69999. The largest piece, 65001 points, is stored as 64745 after 256
        // is taken off, which fits 16 bits.
        const std::size_t end = std::min(pts.size(), start + 65001);
        std::vector<W2dPoint> part(pts.begin() + std::ptrdiff_t(start), pts.begin() + std::ptrdiff_t(end));
        if (part.size() == 2) {
            if (m_ascii) {
                m_out += "L " + std::to_string(lx(part[0].x)) + "," + std::to_string(ly(part[0].y)) + " " +
                         std::to_string(lx(part[1].x)) + "," + std::to_string(ly(part[1].y)) + "\n";
            } else {
                m_out += char(0x0C);
                for (const W2dPoint& p : part) {
                    const std::int32_t x = lx(p.x), y = ly(p.y);
                    m_out.append(reinterpret_cast<const char*>(&x), 4);
                    m_out.append(reinterpret_cast<const char*>(&y), 4);
                }
            }
            // The line opcode does not go through points(), so the last point is moved here, as
            // the reader does for both line forms.
            m_lastX = lx(part[1].x);
            m_lastY = ly(part[1].y);
            continue;
        }
        m_out += m_ascii ? 'P' : char(0x10);
        if (m_ascii)
            m_out += ' ';
        points(part);
    }
}

// Writes nothing for fewer than 3 or more than 65000 points; unlike a polyline, it is not split.
// The fill state need not be set, as the reader fills these opcodes anyway.
void W2dWriter::polygon(const std::vector<W2dPoint>& pts) {
    if (pts.size() < 3 || pts.size() > 65000)
        return;
    m_out += m_ascii ? 'Y' : char(0x19);
    if (m_ascii)
        m_out += ' ';
    points(pts);
}

// Written as text in both modes and with absolute coordinates. The last point stays as it was,
// matching the reader, where only the sub-reader's point moves.
void W2dWriter::contour(const std::vector<std::vector<W2dPoint>>& rings) {
    std::string s = "(Contour " + std::to_string(rings.size());
    for (const auto& ring : rings)
        s += " " + std::to_string(ring.size());
    for (const auto& ring : rings)
        for (const W2dPoint& p : ring)
            s += " " + std::to_string(lx(p.x)) + "," + std::to_string(ly(p.y));
    m_out += s + ")";
}

void W2dWriter::text(const W2dPoint& at, const std::string& utf8, const std::string& font, double height,
                     double rotation, double widthFactor) {
    char numbers[160];
    // A turn is 65536 parts, and one turn is added before the remainder is taken, so -pi/2 becomes
    // 49152, the same direction as 3/2 pi. A width factor of 1 becomes 1024.
    std::snprintf(numbers, sizeof numbers, " %lld %lld %lld)", std::llround(height * m_scale),
                  std::llround(std::fmod(rotation / (2 * M_PI) * 65536.0 + 65536.0, 65536.0)),
                  std::llround(widthFactor * 1024));
    // The font goes first, because the reader copies the current font into the text when it meets
    // it.
    m_out += "(Font " + Quote(font) + numbers;
    m_out += "(Text " + std::to_string(lx(at.x)) + "," + std::to_string(ly(at.y)) + " " + Quote(utf8) + ")";
}
