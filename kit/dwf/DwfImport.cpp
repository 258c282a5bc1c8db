/*
 * Reads a DWF or DWFx file and adds its sheets to the model space of a drawing as lines,
 * polylines, solid hatches, circles and texts. importFile takes its settings from the property
 * dictionary, loads the file into memory and tells the container by its first bytes. W2D streams
 * and XPS pages both become sheets of W2dGraphic records, so that EntityWriter has one form to
 * turn into entities. The drawing is first touched after all parsing is done, so a file rejected
 * while it is read leaves the drawing unchanged.
 */
#include "kit/dwf/DwfImport.h"

#include <tinyxml.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "kit/db/CmColor.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbText.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kit/dwf/DwfPackage.h"
#include "kit/dwf/W2dStream.h"
#include "kit/runtime/RxVariantValue.h"

ODRX_CONS_DEFINE_MEMBERS(OdDwfImport, OdRxObject)
ODRX_CONS_DEFINE_MEMBERS(OdDwfImportModule, OdRxModule)

namespace {

// Bounds on what is held in memory: 1 GiB for the file and 256 MiB for one inflated stream, so
// that a small stream cannot unfold without limit.
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t(1) << 30;
constexpr std::uint64_t kMaxStreamBytes = std::uint64_t(256) << 20;
// A page 1056 units high is 279.4 mm.
constexpr double kMmPerXpsUnit = 25.4 / 96.0;

// The graphics of one page in drawing order, whichever reader made them.
struct Sheet {
    std::vector<W2dGraphic> graphics;
};

// A zlib stream inflated, at most kMaxStreamBytes; false when damaged or larger.
bool Inflate(const std::string& in, std::string& out) {
    // The zeroed structure leaves the allocator fields null, which makes zlib use its own
    // allocator.
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    std::vector<char> chunk(65536);
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_out = uInt(chunk.size());
        status = inflate(&z, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        // avail_out is the room left over, so the difference is what this pass produced.
        out.append(chunk.data(), chunk.size() - z.avail_out);
        if (out.size() > kMaxStreamBytes) {
            // Any status but Z_STREAM_END makes the result false. The output passes the limit by
            // one chunk at most before the loop ends.
            status = Z_MEM_ERROR;
            break;
        }
        // All input is used and the chunk still has room: the stream stops before its end mark and
        // counts as damaged.
        if (status == Z_OK && z.avail_in == 0 && z.avail_out != 0)
            status = Z_BUF_ERROR;
    }
    inflateEnd(&z);
    return status == Z_STREAM_END;
}

bool ReadStream(const std::string& raw, Sheet& sheet) {
    std::string data = raw;
    // A stream stored compressed starts with a zlib header instead of its own.
    if (raw.size() > 2 && std::uint8_t(raw[0]) == 0x78 && ((std::uint8_t(raw[0]) << 8) | std::uint8_t(raw[1])) % 31 == 0) {
        data.clear();
        if (!Inflate(raw, data))
            return false;
    }
    W2dReadResult read = readW2dStream(data);
    // A stream that breaks off still gives what came before the break.
    if (!read.ok && read.graphics.empty())
        return false;
    sheet.graphics = std::move(read.graphics);
    return true;
}

// A missing attribute reads as an empty string. Code that must tell a missing one from an empty
// one asks the element itself.
std::string Attribute(const TiXmlElement* e, const char* name) {
    const char* v = e->Attribute(name);
    return v ? v : "";
}

// The 2-D streams of a DWF 6 package in the order the section descriptors name them.
std::vector<std::string> StreamNames(const std::map<std::string, std::string>& entries) {
    std::vector<std::string> names;
    for (const auto& [name, data] : entries) {
        // 14 is the length of "descriptor.xml", so the name matches in any folder. The map hands
        // the descriptors over in the order of their names.
        if (name.size() < 14 || name.compare(name.size() - 14, 14, "descriptor.xml") != 0)
            continue;
        TiXmlDocument doc;
        doc.Parse(data.c_str());
        if (doc.Error())
            continue;
        std::vector<const TiXmlElement*> stack{doc.RootElement()};
        while (!stack.empty()) {
            const TiXmlElement* e = stack.back();
            stack.pop_back();
            if (!e)
                continue;
            if (Attribute(e, "mime") == "application/x-w2d" || Attribute(e, "role") == "2d streaming graphics") {
                const std::string href = Attribute(e, "href");
                // An href counts when it is exactly the name of an entry, and just once however
                // many elements repeat it.
                if (entries.count(href) && std::find(names.begin(), names.end(), href) == names.end())
                    names.push_back(href);
            }
            std::vector<const TiXmlElement*> children;
            for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
                children.push_back(c);
            // Pushed in reverse, so that the first child is popped first and the streams keep the
            // order of the document.
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
    }
    // When no descriptor names a stream, the .w2d entries are taken in the order of their names,
    // where "a10.w2d" comes before "a2.w2d".
    if (names.empty()) {
        for (const auto& [name, data] : entries)
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".w2d") == 0)
                names.push_back(name);
    }
    return names;
}

// ---- DWFx: fixed pages of an XPS package ----

struct Affine {
    double m[6] = {1, 0, 0, 1, 0, 0};  // x' = m0 x + m2 y + m4, y' = m1 x + m3 y + m5
    W2dPoint apply(double x, double y) const { return W2dPoint{m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]}; }
    // This transform is applied first and outer second. Scaling by 2 and then shifting by 10 takes
    // x = 3 to 16; the other order would give 26.
    Affine then(const Affine& outer) const {
        Affine r;
        r.m[0] = outer.m[0] * m[0] + outer.m[2] * m[1];
        r.m[1] = outer.m[1] * m[0] + outer.m[3] * m[1];
        r.m[2] = outer.m[0] * m[2] + outer.m[2] * m[3];
        r.m[3] = outer.m[1] * m[2] + outer.m[3] * m[3];
        r.m[4] = outer.m[0] * m[4] + outer.m[2] * m[5] + outer.m[4];
        r.m[5] = outer.m[1] * m[4] + outer.m[3] * m[5] + outer.m[5];
        return r;
    }
    // The square root of the area factor, a mean where the two axes differ: scales of 2 and 8 give
    // 4. The absolute value is needed because flipping y makes the determinant negative.
    double scale() const { return std::sqrt(std::fabs(m[0] * m[3] - m[1] * m[2])); }
};

// What strtod cannot start on is stepped over one character at a time, so commas and blanks
// separate alike: "1,0 0,1" gives 1, 0, 0, 1.
std::vector<double> Numbers(const std::string& s) {
    std::vector<double> out;
    const char* p = s.c_str();
    while (*p) {
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end == p) {
            ++p;
            continue;
        }
        out.push_back(v);
        p = end;
    }
    return out;
}

// Anything but exactly six numbers gives the identity, which covers a missing attribute too.
Affine ParseMatrix(const std::string& s) {
    Affine a;
    const std::vector<double> n = Numbers(s);
    if (n.size() == 6)
        std::copy(n.begin(), n.end(), a.m);
    return a;
}

// "#AARRGGBB" or "#RRGGBB" to 0xAABBGGRR; false for none or another kind of brush.
bool ParseColor(const std::string& s, std::uint32_t& rgba) {
    if (s.size() != 7 && s.size() != 9)
        return false;
    if (s[0] != '#')
        return false;
    // "#80FF0000" has alpha 0x80 and red 0xFF and becomes 0x800000FF.
    const unsigned long v = std::strtoul(s.c_str() + 1, nullptr, 16);
    const std::uint32_t a = s.size() == 9 ? std::uint32_t(v >> 24) & 0xFF : 0xFF;
    const std::uint32_t r = std::uint32_t(v >> 16) & 0xFF, g = std::uint32_t(v >> 8) & 0xFF, b = std::uint32_t(v) & 0xFF;
    rgba = (a << 24) | (b << 16) | (g << 8) | r;
    // A fully transparent color counts as no brush, although rgba has been set by then.
    return a != 0;
}

// The figures of path markup ("M x,y L x,y C ... Z", relative forms in lower case) flattened.
std::vector<std::pair<std::vector<W2dPoint>, bool>> ParseGeometry(const std::string& data) {
    // Each figure is a list of points and a flag that tells whether it was closed.
    std::vector<std::pair<std::vector<W2dPoint>, bool>> figures;
    std::size_t i = 0;
    char cmd = 0;
    // cur is the pen position; start is the first point of the latest figure, to which Z takes the
    // pen back.
    W2dPoint cur, start;
    auto skip = [&] {
        while (i < data.size() && (data[i] == ' ' || data[i] == ',' || data[i] == '\n' || data[i] == '\r' || data[i] == '\t'))
            ++i;
    };
    // Success leaves i just past the number. Failure leaves it before the text that could not be
    // read, and a segment short of a coordinate ends the parse with the figures gathered so far.
    auto num = [&](double& v) {
        skip();
        char* end = nullptr;
        v = std::strtod(data.c_str() + i, &end);
        if (end == data.c_str() + i)
            return false;
        i = std::size_t(end - data.c_str());
        return true;
    };
    // A segment that comes before any M opens a figure at the pen position, so that there is a
    // list to append to.
    auto current = [&]() -> std::vector<W2dPoint>& {
        if (figures.empty())
            figures.push_back({{cur}, false});
        return figures.back().first;
    };
    while (true) {
        skip();
        if (i >= data.size())
            break;
        const char c = data[i];
        // Anything but a letter here repeats the last command with new numbers: "L 1,1 2,2" gives
        // two lines.
        if (std::isalpha(static_cast<unsigned char>(c))) {
            cmd = c;
            ++i;
            if (cmd == 'Z' || cmd == 'z') {
                if (!figures.empty())
                    figures.back().second = true;
                cur = start;
                continue;
            }
            if (cmd == 'F' || cmd == 'f') {  // fill rule: one number
                double ignored;
                num(ignored);
                continue;
            }
        }
        const bool rel = std::islower(static_cast<unsigned char>(cmd)) != 0;
        // The origin is fixed before the segment is read, so all points of a relative curve count
        // from the point where the curve starts.
        const double ox = rel ? cur.x : 0, oy = rel ? cur.y : 0;
        double v[6];
        switch (std::toupper(static_cast<unsigned char>(cmd))) {
            case 'M':
                if (!num(v[0]) || !num(v[1]))
                    return figures;
                cur = start = W2dPoint{ox + v[0], oy + v[1]};
                figures.push_back({{cur}, false});
                cmd = rel ? 'l' : 'L';  // further pairs are lines
                break;
            case 'L':
                if (!num(v[0]) || !num(v[1]))
                    return figures;
                cur = W2dPoint{ox + v[0], oy + v[1]};
                current().push_back(cur);
                break;
            case 'H':
                if (!num(v[0]))
                    return figures;
                cur.x = ox + v[0];
                current().push_back(cur);
                break;
            case 'V':
                if (!num(v[0]))
                    return figures;
                cur.y = oy + v[0];
                current().push_back(cur);
                break;
            case 'C':
            case 'Q': {
                // A cubic brings three points, a quadratic two.
                const int n = std::toupper(static_cast<unsigned char>(cmd)) == 'C' ? 6 : 4;
                for (int k = 0; k < n; ++k)
                    if (!num(v[k]))
                        return figures;
                W2dPoint p0 = cur, p1{ox + v[0], oy + v[1]}, p2{ox + v[2], oy + v[3]};
                W2dPoint p3 = n == 6 ? W2dPoint{ox + v[4], oy + v[5]} : p2;
                if (n == 4) {  // quadratic raised to cubic
                    p3 = p2;
                    // p2 has to be worked out before p1, because both need the quadratic's control
                    // point, which the next assignment overwrites. From 0 to 9 with the control at
                    // 6, p2 is 9 + 2/3 * (6 - 9) = 7 and p1 is 2/3 * 6 = 4.
                    p2 = W2dPoint{p3.x + 2.0 / 3 * (p1.x - p3.x), p3.y + 2.0 / 3 * (p1.y - p3.y)};
                    p1 = W2dPoint{p0.x + 2.0 / 3 * (p1.x - p0.x), p0.y + 2.0 / 3 * (p1.y - p0.y)};
                }
                // Each curve becomes 16 chords whatever its size. k starts at 1 since the curve's
                // start is already in the figure, and the last step, t = 1, gives p3 itself.
                for (int k = 1; k <= 16; ++k) {
                    const double t = k / 16.0, u = 1 - t;
                    current().push_back(W2dPoint{u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                                                 u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
                }
                cur = p3;
                break;
            }
            default:
                return figures;  // arcs and the rest are not taken apart here
        }
        // Bounds the number of figures one path can pile up; those read so far are returned.
        if (figures.size() > 200000)
            return figures;
    }
    return figures;
}

// Walks the elements of one fixed page and appends what they draw to the sheet it was given, which
// must outlive it. The matrices are combined on the way down, so path and glyphs receive one that
// leads straight from their own units to millimetres.
class XpsPage {
public:
    XpsPage(Sheet& sheet, double heightUnits) : m_sheet(sheet) {
        // XPS units (1/96 inch, y down) to millimetres with y up.
        m_base.m[0] = kMmPerXpsUnit;
        m_base.m[3] = -kMmPerXpsUnit;
        // On a page 960 units high the shift is 254 mm: y = 0 at the top goes to 254 and y = 960
        // at the bottom to 0.
        m_base.m[5] = heightUnits * kMmPerXpsUnit;
    }
    void walk(const TiXmlElement* e, const Affine& outer, int depth) {
        // Elements nested deeper than 64 levels are left out without an error, as are the contents
        // of a canvas met once the sheet holds more than 4000000 graphics.
        if (depth > 64 || m_sheet.graphics.size() > 4000000)
            return;
        for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
            const std::string tag = c->ValueStr();
            const Affine local = ParseMatrix(Attribute(c, "RenderTransform"));
            // An element's own transform comes first, then those of its parents, and the page's
            // base last.
            const Affine m = c->Attribute("RenderTransform") ? local.then(outer) : outer;
            if (tag == "Canvas")
                walk(c, m, depth + 1);
            else if (tag == "Path")
                path(c, m);
            else if (tag == "Glyphs")
                glyphs(c, m);
        }
    }
    const Affine& base() const { return m_base; }

private:
    void path(const TiXmlElement* e, const Affine& m) {
        const auto figures = ParseGeometry(Attribute(e, "Data"));
        if (figures.empty())
            return;
        std::uint32_t fill = 0, stroke = 0;
        const bool filled = ParseColor(Attribute(e, "Fill"), fill);
        const bool stroked = ParseColor(Attribute(e, "Stroke"), stroke);
        // The fill is recorded before the stroke, so that the outline lies over the area.
        if (filled) {
            W2dGraphic g;
            g.kind = W2dGraphic::kPolygon;
            g.rgba = fill;
            // All figures of the path become rings of one polygon, so an inner figure stays part
            // of the same area and is not painted as one of its own.
            for (const auto& [pts, closed] : figures) {
                // Fewer than three points enclose nothing.
                if (pts.size() < 3)
                    continue;
                g.ringSizes.push_back(std::uint32_t(pts.size()));
                for (const W2dPoint& p : pts)
                    g.points.push_back(m.apply(p.x, p.y));
            }
            if (!g.ringSizes.empty())
                m_sheet.graphics.push_back(std::move(g));
        }
        if (stroked) {
            // A missing thickness means 1, as XPS has it.
            const double thickness = e->Attribute("StrokeThickness") ? std::atof(e->Attribute("StrokeThickness")) : 1.0;
            for (const auto& [pts, closed] : figures) {
                if (pts.size() < 2)
                    continue;
                W2dGraphic g;
                g.kind = pts.size() == 2 && !closed ? W2dGraphic::kLine : W2dGraphic::kPolyline;
                g.rgba = stroke;
                // The thickness is given in the path's units. Under the page's base matrix alone,
                // 1 becomes about 0.26 mm.
                g.lineWeight = thickness * m.scale();
                for (const W2dPoint& p : pts)
                    g.points.push_back(m.apply(p.x, p.y));
                if (closed)
                    g.points.push_back(g.points.front());
                m_sheet.graphics.push_back(std::move(g));
            }
        }
    }
    void glyphs(const TiXmlElement* e, const Affine& m) {
        const std::string text = Attribute(e, "UnicodeString");
        if (text.empty())
            return;
        W2dGraphic g;
        g.kind = W2dGraphic::kText;
        // In XPS a leading "{}" is an escape that lets a text begin with a brace; it is not part
        // of the text.
        g.text = text.rfind("{}", 0) == 0 ? text.substr(2) : text;
        // The result is not needed: a text without a plain color is still kept.
        ParseColor(Attribute(e, "Fill"), g.rgba);
        const double x = std::atof(Attribute(e, "OriginX").c_str()), y = std::atof(Attribute(e, "OriginY").c_str());
        g.points.push_back(m.apply(x, y));
        const double em = std::atof(Attribute(e, "FontRenderingEmSize").c_str());
        // The em scaled like the page, and the cap height as a share of it.
        g.height = em * m.scale() * 0.7;
        // The angle of the unit x vector after the transform; taking the difference of two points
        // drops the shift. Text that is level on the page gets 0 in spite of the flipped y axis.
        const W2dPoint a = m.apply(0, 0), b = m.apply(1, 0);
        g.rotation = std::atan2(b.y - a.y, b.x - a.x);
        // The font is named after its file: "/Resources/Fonts/Arial.odttf" gives "Arial".
        std::string uri = Attribute(e, "FontUri");
        const std::size_t slash = uri.find_last_of('/');
        g.font = slash == std::string::npos ? uri : uri.substr(slash + 1);
        const std::size_t dot = g.font.find_last_of('.');
        if (dot != std::string::npos)
            g.font = g.font.substr(0, dot);
        m_sheet.graphics.push_back(std::move(g));
    }

    Sheet& m_sheet;
    Affine m_base;
};

bool ReadXpsSheets(const std::map<std::string, std::string>& entries, std::vector<Sheet>& sheets) {
    std::vector<std::string> pages;
    for (const auto& [name, data] : entries)
        if (name.size() > 6 && name.compare(name.size() - 6, 6, ".fpage") == 0)
            pages.push_back(name);
    // Pages in the order of their numbers ("Pages/2.fpage" before "Pages/10.fpage").
    std::sort(pages.begin(), pages.end(), [](const std::string& a, const std::string& b) {
        // Length first and characters second agrees with the numbers as long as the names share
        // their folder and have no leading zeros.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (const std::string& name : pages) {
        TiXmlDocument doc;
        doc.Parse(entries.at(name).c_str());
        const TiXmlElement* root = doc.RootElement();
        // A page that cannot be parsed is left out and the rest are still read. It takes no place
        // in the list, so LayoutNumber counts the pages that were read.
        if (doc.Error() || !root || root->ValueStr() != "FixedPage")
            continue;
        Sheet sheet;
        XpsPage page(sheet, std::atof(Attribute(root, "Height").c_str()));
        page.walk(root, page.base(), 0);
        sheets.push_back(std::move(sheet));
    }
    return !sheets.empty();
}

// ---- entities ----

struct EntityWriter {
    // db and space have to be set before the first add(), with space open for writing.
    OdDbDatabase* db;
    OdDbBlockTableRecordPtr space;
    bool preserveIndices = true;
    // Null, or 256 colors owned by the caller.
    const ODCOLORREF* palette = nullptr;
    // Raised after each successful append, so the count is right even when a later entity throws.
    int added = 0;
    // Styles by font name, so that the style table is searched once for each font.
    std::map<std::string, OdDbObjectId> styles;

    // The first rule that fits decides: the index stored in the record, color 7 for black, the
    // palette entry with exactly this color, and last the true color. Without preserveIndices just
    // the second and the last apply.
    OdCmColor color(const W2dGraphic& g) const {
        OdCmColor c;
        const std::uint8_t r = g.rgba & 0xFF, gr = (g.rgba >> 8) & 0xFF, b = (g.rgba >> 16) & 0xFF;
        if (preserveIndices && g.colorIndex > 0 && g.colorIndex < 256) {
            c.setColorIndex(std::int16_t(g.colorIndex));
            return c;
        }
        // Black on the sheet reads as the foreground on either background.
        if (r == 0 && gr == 0 && b == 0) {
            c.setColorIndex(7);
            return c;
        }
        if (preserveIndices && palette) {
            // The lowest matching index wins. 7 is passed over because it stands for the
            // foreground, not for a fixed color.
            for (int i = 1; i < 256; ++i)
                if (palette[i] == ODRGB(r, gr, b) && i != 7) {
                    c.setColorIndex(std::int16_t(i));
                    return c;
                }
        }
        c.setRGB(r, gr, b);
        return c;
    }

    void append(OdDbEntity* e, const W2dGraphic& g) {
        // The defaults include the database's current color, so the graphic's own color has to be
        // set after them.
        e->setDatabaseDefaults(db);
        e->setColor(color(g));
        space->appendOdDbEntity(e);
        ++added;
    }

    // An empty font name gives the Standard style. Any other name gives a style of its own, found
    // in the table or made here.
    OdDbObjectId style(const std::string& font) {
        if (auto it = styles.find(font); it != styles.end())
            return it->second;
        OdDbObjectId id = db->getTextStyleStandardId();
        if (!font.empty()) {
            OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getTextStyleTableId().safeOpenObject(OdDb::kForWrite).get());
            // The prefix sets these styles apart from the drawing's own, and characters that
            // symbol names do not allow become underscores: "A/B" gives "DWF_A_B".
            std::string name = "DWF_" + font;
            for (char& c : name)
                if (std::string("<>/\\\":;?*|=,`").find(c) != std::string::npos)
                    c = '_';
            id = table->getAt(OdString::fromUtf8(name));
            // A style left by an earlier import is used again.
            if (id.isNull()) {
                OdDbTextStyleTableRecordPtr record = OdDbTextStyleTableRecord::createObject();
                record->setName(OdString::fromUtf8(name));
                record->setFont(OdString::fromUtf8(font), false, false, 134, 0);
                id = table->add(record.get());
            }
        }
        styles[font] = id;
        return id;
    }

    // Makes at most one entity from a record, moved by dx along x. A single point that is not
    // finite, or is 1e15 or more from zero, drops the record whole, so no entity appears with part
    // of its outline.
    void add(const W2dGraphic& g, double dx) {
        auto p3 = [dx](const W2dPoint& p) { return OdGePoint3d(p.x + dx, p.y, 0); };
        auto finite = [](const W2dPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < 1e15 && std::fabs(p.y) < 1e15; };
        if (!std::all_of(g.points.begin(), g.points.end(), finite))
            return;
        switch (g.kind) {
            case W2dGraphic::kLine: {
                OdDbLinePtr line = OdDbLine::createObject();
                line->setStartPoint(p3(g.points[0]));
                line->setEndPoint(p3(g.points[1]));
                append(line.get(), g);
                break;
            }
            case W2dGraphic::kPolyline: {
                OdDbPolylinePtr pl = OdDbPolyline::createObject();
                unsigned n = 0;
                for (const W2dPoint& p : g.points)
                    pl->addVertexAt(n++, OdGePoint2d(p.x + dx, p.y));
                append(pl.get(), g);
                break;
            }
            case W2dGraphic::kPolygon: {
                OdDbHatchPtr hatch = OdDbHatch::createObject();
                hatch->setPattern(OdDbHatch::kPreDefined, L"SOLID");
                std::vector<std::uint32_t> sizes = g.ringSizes;
                // A polygon without ring sizes is a single ring made of all its points.
                if (sizes.empty())
                    sizes.push_back(std::uint32_t(g.points.size()));
                std::size_t at = 0;
                int loops = 0;
                for (std::uint32_t size : sizes) {
                    // Sizes that promise more points than there are end the loop; the rings
                    // already taken stay.
                    if (at + size > g.points.size())
                        break;
                    std::vector<OdGePoint2d> ring;
                    for (std::size_t k = at; k < at + size; ++k)
                        ring.emplace_back(g.points[k].x + dx, g.points[k].y);
                    at += size;
                    // The zeros are the bulges, one for each vertex, which makes every edge
                    // straight.
                    if (ring.size() >= 3 &&
                        hatch->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline, ring, std::vector<double>(ring.size(), 0.0)) == eOk)
                        ++loops;
                }
                // A hatch in which no ring was accepted is dropped.
                if (loops)
                    append(hatch.get(), g);
                break;
            }
            case W2dGraphic::kCircle: {
                // The negated comparison turns away NaN along with zero and negative radii.
                if (!(g.radius > 0) || !std::isfinite(g.radius))
                    return;
                OdDbCirclePtr circle = OdDbCircle::createObject();
                circle->setCenter(p3(g.points[0]));
                circle->setRadius(g.radius);
                append(circle.get(), g);
                break;
            }
            case W2dGraphic::kText: {
                if (g.text.empty() || !(g.height > 0) || !std::isfinite(g.height))
                    return;
                OdDbTextPtr text = OdDbText::createObject();
                text->setTextStyle(style(g.font));
                text->setPosition(p3(g.points[0]));
                text->setHeight(g.height);
                text->setRotation(std::isfinite(g.rotation) ? g.rotation : 0);
                // A factor outside 0.01 to 100, or NaN, falls back to 1.
                text->setWidthFactor(g.widthFactor > 0.01 && g.widthFactor < 100 ? g.widthFactor : 1);
                text->setTextString(OdString::fromUtf8(g.text));
                append(text.get(), g);
                break;
            }
        }
    }
};

// Reads a setting as bool, as OdString, or through a 64-bit integer for any other type. A value
// that is no variant, or whose getter throws OdError, gives the fallback, so a badly typed setting
// does not stop the import.
template <class T>
T Prop(const OdRxDictionary* props, const wchar_t* key, T fallback) {
    OdRxObjectPtr value = props->getAt(key);
    OdSmartPtr<OdRxVariant> v = OdRxVariant::cast(value.get());
    if (!v)
        return fallback;
    try {
        if constexpr (std::is_same_v<T, bool>)
            return v->getBool();
        else if constexpr (std::is_same_v<T, OdString>)
            return v->getString();
        else
            return T(v->getInt64());
    } catch (const OdError&) {
        return fallback;
    }
}

}  // namespace

// The settings live here under the keys that importFile looks up. Database and DwfPath have no
// usable default, so an import without them fails.
OdDwfImport::OdDwfImport() : m_props(odrxCreateRxDictionary()) {}

OdDwfImport::ImportResult OdDwfImport::import() {
    // Nothing but the importer's result leaves it: a file that makes anything throw is a damaged file.
    try {
        return importFile();
    } catch (const std::bad_alloc&) {
        // Running out of memory says nothing about the file, so it has its own result and its own
        // handler ahead of the general one.
        return fail;
    } catch (...) {
        return bad_file;
    }
}

// The database, the file, its sheets and the layout number are checked in this order, each with
// its own result, and the model space is opened for writing once all have passed.
OdDwfImport::ImportResult OdDwfImport::importFile() {
    // Reset first, so that an import that fails early does not report the count of the one before.
    m_imported = 0;
    OdRxObjectPtr dbValue = m_props->getAt(L"Database");
    OdDbDatabase* db = OdDbDatabase::cast(dbValue.get()).get();
    if (!db) {
        // The database may lie in the dictionary itself or inside a variant. A variant that holds
        // something else and throws counts as no database.
        if (OdSmartPtr<OdRxVariant> v = OdRxVariant::cast(dbValue.get())) {
            try {
                db = OdDbDatabase::cast(v->getRxObjectPtr().get()).get();
            } catch (const OdError&) {
            }
        }
    }
    if (!db)
        return bad_database;
    const std::string path = Prop<OdString>(m_props.get(), L"DwfPath", OdString()).toUtf8();
    std::string bytes;
    {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        // The size has to be checked before the buffer below is made that large.
        if (path.empty() || ec || size < 4 || size > kMaxFileBytes)
            return bad_file;
        std::ifstream in(path, std::ios::binary);
        bytes.resize(std::size_t(size));
        if (!in.read(bytes.data(), std::streamsize(size)))
            return bad_file;
    }

    std::vector<Sheet> sheets;
    if (bytes.compare(0, 6, "(DWF V") == 0 && bytes.size() >= 12) {
        // In "(DWF V06.00)" the five characters from position 6 are "06.00", which reads as 6.
        const double version = std::atof(bytes.substr(6, 5).c_str());
        if (version >= 6.0) {
            std::map<std::string, std::string> entries;
            if (!readZipEntries(bytes, entries))
                return bad_file;
            for (const std::string& name : StreamNames(entries)) {
                Sheet sheet;
                // A stream that cannot be read is left out, and the sheets after it move up one
                // number.
                if (ReadStream(entries.at(name), sheet))
                    sheets.push_back(std::move(sheet));
            }
        } else {
            // An older DWF is one stream right after its header.
            Sheet sheet;
            // The start of the header is exchanged and its version kept: "(DWF V00.55)" becomes
            // "(W2D V00.55)".
            if (ReadStream("(W2D V" + bytes.substr(6), sheet))
                sheets.push_back(std::move(sheet));
        }
    } else if (bytes.compare(0, 2, "PK") == 0) {
        // A zip archive without the DWF header is taken as DWFx and searched for fixed pages.
        std::map<std::string, std::string> entries;
        if (!readZipEntries(bytes, entries) || !ReadXpsSheets(entries, sheets))
            return bad_file;
    } else {
        return bad_file;
    }
    if (sheets.empty())
        return no_sheets;

    // A negative number means all sheets; otherwise the count starts at 0, so 2 is the last of
    // three.
    const int layout = Prop<int>(m_props.get(), L"LayoutNumber", -1);
    if (layout >= int(sheets.size()))
        return no_sheets;
    EntityWriter writer;
    writer.db = db;
    writer.preserveIndices = Prop<bool>(m_props.get(), L"PreserveColorIndices", true);
    // The palette comes through the dictionary as an address held in an integer. The colors must
    // stay in place until the import ends; 0 turns the palette match off.
    writer.palette = reinterpret_cast<const ODCOLORREF*>(std::intptr_t(Prop<std::int64_t>(m_props.get(), L"DwgPalette", 0)));
    try {
        writer.space = OdDbBlockTableRecord::cast(db->getModelSpaceId().safeOpenObject(OdDb::kForWrite).get());
        // Sheets side by side from the origin, a tenth of a sheet apart.
        double nextX = 0;
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            if (layout >= 0 && int(i) != layout)
                continue;
            // The range starts inverted, so a sheet without a usable point keeps xmax below xmin,
            // is not shifted and takes no room.
            double xmin = 1e300, xmax = -1e300;
            for (const W2dGraphic& g : sheets[i].graphics)
                for (const W2dPoint& p : g.points)
                    if (std::isfinite(p.x) && std::fabs(p.x) < 1e15)
                        xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
            const bool several = layout < 0 && sheets.size() > 1;
            // With sheets from 0 to 100 and from 20 to 70, the first gets dx = 0 and nextX becomes
            // 110; the second gets dx = 90 and covers 110 to 160. A sheet imported alone keeps its
            // own coordinates.
            const double dx = several && xmax >= xmin ? nextX - xmin : 0;
            for (const W2dGraphic& g : sheets[i].graphics)
                writer.add(g, dx);
            if (xmax >= xmin)
                nextX += (xmax - xmin) * 1.1;
        }
    } catch (const OdError&) {
        // Entities appended before the error stay in the drawing, and the count tells how many.
        m_imported = writer.added;
        return fail;
    }
    m_imported = writer.added;
    return success;
}

// Each importer makes its own dictionary, so importers do not share settings.
OdDwfImportPtr OdDwfImportModule::create() {
    return OdDwfImport::createObject();
}

OdRxModule* odDwfImportModuleEntry() {
    return new OdDwfImportModule();
}
