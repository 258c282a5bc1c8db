#include "kit/testdata/TitleBlockDrawings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "kit/db/DbAlignedDimension.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbAttribute.h"
#include "kit/db/DbAttributeDefinition.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDimStyleTableRecord.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbRotatedDimension.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbText.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kit/db/DbViewport.h"
#include "kit/db/DbViewportTableRecord.h"
#include "platform/core/CodePage.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------------------------------
// Texts. Every string the drawings carry is here, so the fixture's big font can hold all of their
// Chinese characters.

const wchar_t* const kLabels[] = {L"图名", L"图号", L"比例", L"日期", L"设计", L"校对", L"审核", L"单位名称"};
const wchar_t kUnitName[] = L"诺沃建筑设计院";
const wchar_t kDrawingName[] = L"一层平面图";
const wchar_t kPlanNote[] = L"{\\fSimSun|b0|i0|c134|p2;说明：}墙体厚度240，门宽900";
const wchar_t kRoomName[] = L"会议室 ROOM 2";
const wchar_t kRevised[] = L"修改";
const wchar_t kDoorTag[] = L"门牌";
const wchar_t kStyleSample[] = L"样式文字 STYLE";

std::wstring sheetCount(int index, int count) {
    return L"第 " + std::to_wstring(index) + L" 张 共 " + std::to_wstring(count) + L" 张";
}

// Every character of the big font: the Chinese characters of every text above (and of the layout,
// layer and block names, which some readers draw too).
std::wstring bigFontCharacters() {
    std::wstring all;
    for (const wchar_t* l : kLabels)
        all += l;
    all += kUnitName;
    all += kDrawingName;
    all += kPlanNote;
    all += kRoomName;
    all += kRevised;
    all += kDoorTag;
    all += kStyleSample;
    all += sheetCount(1, 6);
    all += L"布局图框墙门填充标注文字外签关冻号";
    std::set<wchar_t> seen;
    std::wstring out;
    for (wchar_t c : all)
        if (c >= 0x80 && seen.insert(c).second)
            out += c;
    return out;
}

// ---------------------------------------------------------------------------------------------------
// The fixture's SHX fonts.

using Bytes = std::vector<unsigned char>;

void put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

// Strokes of letters, digits and signs on a 6 x 8 grid: polylines of "x,y" points, "|" lifting the pen.
const std::map<char, const char*>& strokeGlyphs() {
    static const std::map<char, const char*> glyphs = {
        {'A', "0,0 3,8 6,0|1,3 5,3"}, {'B', "0,0 0,8 5,8 6,7 6,5 5,4 0,4|5,4 6,3 6,1 5,0 0,0"},
        {'C', "6,0 0,0 0,8 6,8"}, {'D', "0,0 0,8 4,8 6,6 6,2 4,0 0,0"}, {'E', "6,0 0,0 0,8 6,8|0,4 4,4"},
        {'F', "0,0 0,8 6,8|0,4 4,4"}, {'G', "6,8 0,8 0,0 6,0 6,4 3,4"}, {'H', "0,0 0,8|6,0 6,8|0,4 6,4"},
        {'I', "1,0 5,0|3,0 3,8|1,8 5,8"}, {'J', "0,2 0,0 5,0 5,8"}, {'K', "0,0 0,8|6,8 0,4 6,0"},
        {'L', "0,8 0,0 6,0"}, {'M', "0,0 0,8 3,4 6,8 6,0"}, {'N', "0,0 0,8 6,0 6,8"},
        {'O', "0,0 0,8 6,8 6,0 0,0"}, {'P', "0,0 0,8 6,8 6,4 0,4"}, {'Q', "0,0 0,8 6,8 6,0 0,0|4,2 6,-1"},
        {'R', "0,0 0,8 6,8 6,4 0,4 6,0"}, {'S', "6,8 0,8 0,4 6,4 6,0 0,0"}, {'T', "0,8 6,8|3,8 3,0"},
        {'U', "0,8 0,0 6,0 6,8"}, {'V', "0,8 3,0 6,8"}, {'W', "0,8 1,0 3,4 5,0 6,8"},
        {'X', "0,0 6,8|0,8 6,0"}, {'Y', "0,8 3,4 6,8|3,4 3,0"}, {'Z', "0,8 6,8 0,0 6,0"},
        {'0', "0,0 0,8 6,8 6,0 0,0 6,8"}, {'1', "1,6 3,8 3,0|1,0 5,0"}, {'2', "0,8 6,8 6,4 0,4 0,0 6,0"},
        {'3', "0,8 6,8 6,0 0,0|1,4 6,4"}, {'4', "0,8 0,4 6,4|5,8 5,0"}, {'5', "6,8 0,8 0,4 6,4 6,0 0,0"},
        {'6', "6,8 0,8 0,0 6,0 6,4 0,4"}, {'7', "0,8 6,8 2,0"}, {'8', "0,0 0,8 6,8 6,0 0,0|0,4 6,4"},
        {'9', "0,0 6,0 6,8 0,8 0,4 6,4"}, {':', "3,1 3,2|3,5 3,6"}, {'-', "1,4 5,4"}, {'.', "3,0 3,1"},
        {'/', "0,0 6,8"}, {'(', "4,8 2,6 2,2 4,0"}, {')', "2,8 4,6 4,2 2,0"}, {'=', "1,3 5,3|1,5 5,5"},
        {'+', "3,1 3,7|0,4 6,4"}, {',', "3,1 2,-1"}, {'<', "6,8 0,4 6,0"}, {'>', "0,8 6,4 0,0"},
        {'%', "0,0 6,8|0,7 1,8|5,0 6,1"}, {'#', "2,0 2,8|4,0 4,8|0,3 6,3|0,5 6,5"},
    };
    return glyphs;
}

using Polyline = std::vector<std::pair<int, int>>;

std::vector<Polyline> parseStrokes(const char* text) {
    std::vector<Polyline> out(1);
    const std::string all = text;
    std::size_t start = 0;
    while (start <= all.size()) {
        const std::size_t end = all.find_first_of(" |", start);
        const std::string token = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!token.empty()) {
            int x = 0, y = 0;
            std::sscanf(token.c_str(), "%d,%d", &x, &y);
            out.back().emplace_back(x, y);
        }
        if (end == std::string::npos)
            break;
        if (all[end] == '|')
            out.emplace_back();
        start = end + 1;
    }
    return out;
}

// A shape definition drawing the polylines with displacement codes, ending at (advance, 0).
Bytes shapeSpec(const std::vector<Polyline>& lines, int advance) {
    Bytes spec;
    int cx = 0, cy = 0;
    auto moveTo = [&](int x, int y) {
        spec.push_back(8);
        spec.push_back(static_cast<unsigned char>(static_cast<signed char>(x - cx)));
        spec.push_back(static_cast<unsigned char>(static_cast<signed char>(y - cy)));
        cx = x;
        cy = y;
    };
    for (const Polyline& line : lines) {
        if (line.empty())
            continue;
        spec.push_back(2);
        moveTo(line[0].first, line[0].second);
        spec.push_back(1);
        for (std::size_t i = 1; i < line.size(); ++i)
            moveTo(line[i].first, line[i].second);
    }
    spec.push_back(2);
    moveTo(advance, 0);
    spec.push_back(0);
    return spec;
}

Bytes definition(const std::string& name, const Bytes& spec) {
    Bytes d(name.begin(), name.end());
    d.push_back(0);
    d.insert(d.end(), spec.begin(), spec.end());
    return d;
}

// The big font's strokes of a character: its frame and inner strokes chosen by the bits of its code,
// so that each character looks different and a test can tell these strokes from a TrueType glyph.
std::vector<Polyline> bigFontLines(unsigned code) {
    std::vector<Polyline> lines = {{{1, 0}, {1, 8}, {7, 8}, {7, 0}, {1, 0}}};
    const Polyline inner[] = {{{1, 5}, {7, 5}}, {{1, 3}, {7, 3}}, {{3, 0}, {3, 8}},
                              {{5, 0}, {5, 8}}, {{1, 8}, {7, 0}}, {{1, 0}, {7, 8}}};
    for (int bit = 0; bit < 6; ++bit)
        if (code & (1u << bit))
            lines.push_back(inner[bit]);
    return lines;
}

unsigned gbkCode(wchar_t ch) {
    const std::string mb = np::MultiByteFromWide(936, std::wstring(1, ch));
    if (mb.size() != 2)
        return 0;
    return (unsigned(static_cast<unsigned char>(mb[0])) << 8) | static_cast<unsigned char>(mb[1]);
}

// ---------------------------------------------------------------------------------------------------
// JSON written by hand: the records are small and their key order is the generator's.

std::string jsonString(const std::wstring& s) {
    const std::string utf8 = np::Utf8FromWide(s);
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string jsonNumber(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", std::fabs(v) < 5e-7 ? 0.0 : v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s;
}

std::string jsonRect(double x0, double y0, double x1, double y1) {
    return "[" + jsonNumber(x0) + ", " + jsonNumber(y0) + ", " + jsonNumber(x1) + ", " + jsonNumber(y1) + "]";
}

std::string join(const std::vector<std::string>& parts, const char* sep = ", ") {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i ? sep : "") + parts[i];
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Sheets.

struct SheetSize {
    const char* name;
    double longSide, shortSide;
    double margin;  // of the sides other than the binding side
};
const SheetSize kSizes[] = {
    {"A0", 1189, 841, 10}, {"A1", 841, 594, 10}, {"A2", 594, 420, 10}, {"A3", 420, 297, 5}, {"A4", 297, 210, 5}};
constexpr double kBinding = 25;
constexpr double kTitleWidth = 180, kTitleHeight = 56, kRowHeight = 14;

const SheetSize& sizeNamed(const std::string& name) {
    for (const SheetSize& s : kSizes)
        if (name == s.name)
            return s;
    return kSizes[3];
}

// How a rectangle of the sheet (its edge or its border) is built.
enum class Build { kClosedPolyline, kFourLines, kTwoL, kFiveSegments, kArcSide, kGapCorner };

// A place to draw into: a block, and the map from sheet millimetres to its coordinates.
struct Place {
    OdDbObjectId block;
    double x = 0, y = 0, scale = 1, rotation = 0;
    bool topLevel = true;  // entities count towards their layout's record
    std::wstring layout;   // the layout whose block this is (top level only)
    OdGePoint3d at(double u, double v) const {
        const double c = std::cos(rotation), s = std::sin(rotation);
        return OdGePoint3d(x + scale * (u * c - v * s), y + scale * (u * s + v * c), 0);
    }
    // A block's own place (its entities belong to no layout).
    static Place inside(const OdDbObjectId& block, double scale = 1) {
        Place p;
        p.block = block;
        p.scale = scale;
        p.topLevel = false;
        return p;
    }
    // The world box of a sheet rectangle.
    std::string box(double u0, double v0, double u1, double v1) const {
        double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
        for (auto [u, v] : {std::pair{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}) {
            const OdGePoint3d c = at(u, v);
            lo[0] = std::min(lo[0], c.x), lo[1] = std::min(lo[1], c.y);
            hi[0] = std::max(hi[0], c.x), hi[1] = std::max(hi[1], c.y);
        }
        return jsonRect(lo[0], lo[1], hi[0], hi[1]);
    }
};

struct SheetSpec {
    std::string size = "A3";
    bool landscape = true;
    int index = 1, count = 1;               // "第 index 张 共 count 张"
    Build edge = Build::kClosedPolyline;    // the trimmed edge
    Build border = Build::kClosedPolyline;  // the thick inner border
    std::wstring frameLayer = L"图框";
    bool titleAsBlock = false;  // the title block nested as a block reference
    bool skipLeftEdge = false;  // shared border: the left edge line belongs to the sheet before
    std::wstring date = L"2026-12-30";
    double gap = 0;  // kGapCorner: the gap at the lower left corner (drawing units)
    std::wstring planLayer;  // when set, the plan is drawn on this layer instead of its own
    double width() const { return landscape ? sizeNamed(size).longSide : sizeNamed(size).shortSide; }
    double height() const { return landscape ? sizeNamed(size).shortSide : sizeNamed(size).longSide; }
    double margin() const { return sizeNamed(size).margin; }
};

class Generator {
public:
    explicit Generator(const std::string& variant) : m_variant(variant) {
        m_db = odDbCreateDatabase(true);
        for (const wchar_t* name : {L"0", L"图框", L"墙", L"门", L"填充", L"标注", L"文字"})
            layer(name);
        makeStyles();
    }

    OdDbDatabase* db() const { return m_db.get(); }
    OdDbDatabasePtr take() { return m_db; }

    OdDbObjectId layer(const std::wstring& name, bool off = false, bool frozen = false) {
        OdDbSymbolTablePtr table = OdDbSymbolTable::cast(m_db->getLayerTableId().openObject(OdDb::kForWrite));
        OdDbObjectId id = table->getAt(OdString(name.c_str()));
        if (id.isNull()) {
            OdDbLayerTableRecordPtr rec = OdDbLayerTableRecord::createObject();
            rec->setName(OdString(name.c_str()));
            OdCmColor c;
            // Frames and texts in the colour that shows on any background, the plan in colours of its own.
            static const std::map<std::wstring, std::int16_t> kColours = {
                {L"墙", 3}, {L"门", 4}, {L"填充", 5}, {L"标注", 6}};
            auto known = kColours.find(name);
            c.setColorIndex(known == kColours.end() ? std::int16_t(7) : known->second);
            rec->setColor(c);
            rec->setLinetypeObjectId(m_db->getLinetypeContinuousId());
            id = table->add(rec.get());
        }
        if (std::find(m_layerOrder.begin(), m_layerOrder.end(), name) == m_layerOrder.end())
            m_layerOrder.push_back(name);
        Flags& f = m_layerFlags[name];
        if (off || frozen) {
            OdDbLayerTableRecordPtr rec = OdDbLayerTableRecord::cast(id.openObject(OdDb::kForWrite));
            if (off)
                rec->setIsOff(true);
            if (frozen)
                rec->setIsFrozen(true);
            f.off = f.off || off;
            f.frozen = f.frozen || frozen;
        }
        return id;
    }

    OdDbObjectId add(const OdDbEntityPtr& e, const Place& place, const std::wstring& layerName, const char* type) {
        e->setDatabaseDefaults(m_db.get());
        e->setLayer(layer(layerName));
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(place.block.openObject(OdDb::kForWrite));
        const OdDbObjectId id = block->appendOdDbEntity(e.get());
        if (place.topLevel) {
            Counts& c = m_counts[place.layout];
            ++c.byLayer[layerName];
            ++c.byType[type];
            ++c.total;
            noteLayout(place.layout);
        }
        return id;
    }

    void line(const Place& p, double u0, double v0, double u1, double v1, const std::wstring& layerName,
              OdDb::LineWeight weight = OdDb::kLnWtByLayer) {
        OdDbLinePtr l = OdDbLine::createObject();
        l->setStartPoint(p.at(u0, v0));
        l->setEndPoint(p.at(u1, v1));
        add(l, p, layerName, "LINE");
        if (weight != OdDb::kLnWtByLayer)
            l->setLineWeight(weight);
    }

    // An open or closed polyline through sheet points (a bulge per vertex, 0 where none is given).
    void polyline(const Place& p, const std::vector<std::pair<double, double>>& pts, bool closed,
                  const std::wstring& layerName, OdDb::LineWeight weight = OdDb::kLnWtByLayer,
                  const std::vector<double>& bulges = {}) {
        OdDbPolylinePtr pl = OdDbPolyline::createObject();
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const OdGePoint3d w = p.at(pts[i].first, pts[i].second);
            pl->addVertexAt(unsigned(i), OdGePoint2d(w.x, w.y), i < bulges.size() ? bulges[i] : 0.0);
        }
        pl->setClosed(closed);
        add(pl, p, layerName, "LWPOLYLINE");
        if (weight != OdDb::kLnWtByLayer)
            pl->setLineWeight(weight);
    }

    void rectangle(const Place& p, double u0, double v0, double u1, double v1, Build how,
                   const std::wstring& layerName, OdDb::LineWeight weight, double gap = 0, bool skipLeft = false) {
        switch (how) {
        case Build::kClosedPolyline:
            polyline(p, {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}, true, layerName, weight);
            break;
        case Build::kFourLines:
            line(p, u0, v0, u1, v0, layerName, weight);
            line(p, u1, v0, u1, v1, layerName, weight);
            line(p, u1, v1, u0, v1, layerName, weight);
            if (!skipLeft)
                line(p, u0, v1, u0, v0, layerName, weight);
            break;
        case Build::kTwoL:
            polyline(p, {{u0, v1}, {u0, v0}, {u1, v0}}, false, layerName, weight);
            polyline(p, {{u1, v0}, {u1, v1}, {u0, v1}}, false, layerName, weight);
            break;
        case Build::kFiveSegments: {
            // The bottom side in two collinear pieces: the chain's first and last segments.
            const double mid = (u0 + u1) / 2;
            polyline(p, {{mid, v0}, {u1, v0}, {u1, v1}, {u0, v1}, {u0, v0}, {mid, v0}}, false, layerName, weight);
            break;
        }
        case Build::kArcSide:
            // The top side bows out as a shallow arc.
            polyline(p, {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}, true, layerName, weight, {0, 0, 0.1, 0});
            break;
        case Build::kGapCorner: {
            // Open at the lower left corner by `gap` drawing units on each side.
            const double g = gap / p.scale;
            polyline(p, {{u0 + g, v0}, {u1, v0}, {u1, v1}, {u0, v1}, {u0, v0 + g}}, false, layerName, weight);
            break;
        }
        }
    }

    void text(const Place& p, double u, double v, double height, const std::wstring& s, OdDbObjectId style,
              const std::wstring& layerName) {
        OdDbTextPtr t = OdDbText::createObject();
        t->setPosition(p.at(u, v));
        t->setHeight(height * p.scale);
        t->setRotation(p.rotation);
        t->setTextString(OdString(s.c_str()));
        add(t, p, layerName, "TEXT");
        t->setTextStyle(style);
    }

    // The title block at the lower right corner of the border; each cell's text goes into `cells`.
    void titleBlock(const Place& p, const SheetSpec& s, std::vector<std::string>& cells) {
        const double right = s.width() - s.margin(), bottom = s.margin();
        const double x0 = right - kTitleWidth, y0 = bottom;
        const std::wstring& lay = s.frameLayer;
        polyline(p, {{x0, y0}, {right, y0}, {right, y0 + kTitleHeight}, {x0, y0 + kTitleHeight}}, true, lay,
                 OdDb::kLnWt050);
        for (int r = 1; r < 4; ++r)
            line(p, x0, y0 + r * kRowHeight, x0 + 130, y0 + r * kRowHeight, lay);
        for (double c : {20.0, 70.0, 90.0, 130.0})
            line(p, x0 + c, y0 + (c == 90.0 ? kRowHeight : 0), x0 + c, y0 + kTitleHeight, lay);
        line(p, x0 + 130, y0 + 28, right, y0 + 28, lay);
        struct Cell {
            double u, v, w;  // the cell's lower left corner and width, in title block millimetres
            std::wstring text;
            bool label;
        };
        // Rows from the top: name and number, scale and date, designer and checker; then the reviewer
        // and the sheet count; the unit name in the column on the right.
        const std::wstring values[] = {kDrawingName, L"JS-01", L"1:100", s.date, L"ZHANG", L"LI", L"WANG"};
        std::vector<Cell> list;
        for (int i = 0; i < 7; ++i) {
            const int row = 3 - i / 2;
            const bool first = i % 2 == 0;
            list.push_back({first ? 0.0 : 70.0, row * kRowHeight, 20, kLabels[i], true});
            list.push_back({first ? 20.0 : 90.0, row * kRowHeight, first ? 50.0 : 40.0, values[i], false});
        }
        list.push_back({70, 0, 60, sheetCount(s.index, s.count), false});
        list.push_back({130, 28, 50, kLabels[7], true});
        list.push_back({130, 0, 50, kUnitName, false});
        for (const Cell& c : list) {
            const double h = 3.5;
            const double cellH = c.u >= 130 ? 28 : kRowHeight;
            text(p, x0 + c.u + 2, y0 + c.v + (cellH - h) / 2, h, c.text, c.label ? m_ttf : m_shx, lay);
            cells.push_back("{\"text\": " + jsonString(c.text) + ", \"style\": \"" + (c.label ? "ttf" : "shx") +
                            "\", \"height\": " + jsonNumber(h * p.scale) +
                            ", \"cell\": " + p.box(x0 + c.u, y0 + c.v, x0 + c.u + c.w, y0 + c.v + cellH) + "}");
        }
    }

    // The small plan inside the border: walls, doors, a hatch, two dimensions, a door tag with its
    // attribute, a note with a font switch and a room name. Revision B moves the inner wall, has no
    // second door and a note "修改".
    void plan(const Place& p, const SheetSpec& s, bool revised) {
        const double wx = kBinding + 20, wy = s.margin() + 80;
        auto on = [&](const wchar_t* own) { return s.planLayer.empty() ? std::wstring(own) : s.planLayer; };
        polyline(p, {{wx, wy}, {wx + 120, wy}, {wx + 120, wy + 80}, {wx, wy + 80}}, true, on(L"墙"), OdDb::kLnWt050);
        const double inner = revised ? 70 : 60;
        line(p, wx + inner, wy, wx + inner, wy + 80, on(L"墙"), OdDb::kLnWt050);
        line(p, wx, wy + 40, wx + inner, wy + 40, on(L"墙"), OdDb::kLnWt050);
        auto door = [&](double cu, double cv, double start) {
            OdDbArcPtr a = OdDbArc::createObject();
            a->setCenter(p.at(cu, cv));
            a->setRadius(9 * p.scale);
            a->setStartAngle(start + p.rotation);
            a->setEndAngle(start + kPi / 2 + p.rotation);
            add(a, p, on(L"门"), "ARC");
            line(p, cu, cv, cu + 9 * std::cos(start), cv + 9 * std::sin(start), on(L"门"));
        };
        door(wx + 10, wy, 0);
        if (!revised)
            door(wx + 60, wy + 50, kPi / 2);
        OdDbHatchPtr h = OdDbHatch::createObject();
        h->setDatabaseDefaults(m_db.get());
        h->setPattern(OdDbHatch::kPreDefined, L"SOLID");
        std::vector<OdGePoint2d> loop;
        for (auto [u, v] : {std::pair{wx + 110.0, wy + 70.0}, {wx + 120.0, wy + 70.0}, {wx + 120.0, wy + 80.0},
                            {wx + 110.0, wy + 80.0}}) {
            const OdGePoint3d w = p.at(u, v);
            loop.emplace_back(w.x, w.y);
        }
        h->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline, loop, {});
        add(h, p, on(L"填充"), "HATCH");
        dimension(p, wx, wy, wx + 120, wy, true, on(L"标注"));
        dimension(p, wx + 120, wy, wx + 120, wy + 80, false, on(L"标注"));
        OdDbBlockReferencePtr tag = OdDbBlockReference::createObject();
        tag->setBlockTableRecord(m_tagBlock);
        tag->setPosition(p.at(wx + 20, wy + 20));
        tag->setScaleFactors(OdGeScale3d(p.scale));
        tag->setRotation(p.rotation);
        add(tag, p, on(L"0"), "INSERT");
        OdDbAttributeDefinitionPtr def = OdDbAttributeDefinition::cast(m_tagDef.openObject());
        OdDbAttributePtr att = OdDbAttribute::createObject();
        att->setDatabaseDefaults(m_db.get());
        att->setAttributeFromBlock(def.get(), tag->blockTransform());
        att->setTextString(L"M-01");
        tag->appendAttribute(att.get());
        OdDbMTextPtr note = OdDbMText::createObject();
        note->setLocation(p.at(wx, wy - 12));
        note->setTextHeight(3.5 * p.scale);
        note->setWidth(120 * p.scale);
        note->setRotation(p.rotation);
        note->setContents(kPlanNote);
        add(note, p, on(L"文字"), "MTEXT");
        note->setTextStyle(m_ttf);
        text(p, wx + 75, wy + 60, 5, kRoomName, m_shx, on(L"文字"));
        if (revised)
            text(p, wx + 80, wy + 20, 5, kRevised, m_shx, on(L"文字"));
    }

    // A dimension of the plan in the style of its scale, its picture made now.
    void dimension(const Place& p, double ua, double va, double ub, double vb, bool rotated,
                   const std::wstring& layerName) {
        OdDbDimensionPtr d;
        if (rotated) {
            OdDbRotatedDimensionPtr r = OdDbRotatedDimension::createObject();
            r->setFieldPoint(OdDbRotatedDimension::kXLine1Point, p.at(ua, va));
            r->setFieldPoint(OdDbRotatedDimension::kXLine2Point, p.at(ub, vb));
            r->setFieldPoint(OdDbRotatedDimension::kDefPoint, p.at(ub, vb - 10));
            r->setFieldDouble(OdDbRotatedDimension::kRotation, p.rotation);
            d = r;
        } else {
            OdDbAlignedDimensionPtr a = OdDbAlignedDimension::createObject();
            a->setFieldPoint(OdDbAlignedDimension::kXLine1Point, p.at(ua, va));
            a->setFieldPoint(OdDbAlignedDimension::kXLine2Point, p.at(ub, vb));
            a->setFieldPoint(OdDbAlignedDimension::kDefPoint, p.at(ub + 10, vb));
            d = a;
        }
        add(d, p, layerName, "DIMENSION");
        d->setDimensionStyle(p.scale > 1 ? m_dim100 : m_db->getDimStyleStandardId());
        d->recomputeDimBlock();
    }

    // A whole sheet at the place: edge, border, title block and plan. Gives its record.
    std::string sheet(const Place& p, const SheetSpec& s, bool revised = false) {
        const double w = s.width(), h = s.height(), m = s.margin();
        rectangle(p, 0, 0, w, h, s.edge, s.frameLayer, OdDb::kLnWt018, s.gap, s.skipLeftEdge);
        rectangle(p, kBinding, m, w - m, h - m, s.border, s.frameLayer, OdDb::kLnWt070);
        std::vector<std::string> cells;
        if (s.titleAsBlock) {
            // The title block as a block of its own at the sheet's origin (the variant draws at 1:1).
            OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
            ref->setBlockTableRecord(titleBlockRecord(s));
            ref->setPosition(p.at(0, 0));
            ref->setScaleFactors(OdGeScale3d(p.scale));
            ref->setRotation(p.rotation);
            add(ref, p, s.frameLayer, "INSERT");
            cells = m_titleCells;
        } else {
            titleBlock(p, s, cells);
        }
        plan(p, s, revised);
        std::vector<std::string> corners;
        for (auto [u, v] : {std::pair{0.0, 0.0}, {w, 0.0}, {w, h}, {0.0, h}}) {
            const OdGePoint3d c = p.at(u, v);
            corners.push_back("[" + jsonNumber(c.x) + ", " + jsonNumber(c.y) + "]");
        }
        return "{\"size\": \"" + s.size + "\", \"landscape\": " + (s.landscape ? "true" : "false") +
               ", \"scale\": " + jsonNumber(p.scale) + ", \"layer\": " + jsonString(s.frameLayer) +
               ", \"edge\": " + p.box(0, 0, w, h) + ", \"border\": " + p.box(kBinding, m, w - m, h - m) +
               ", \"titleBlock\": " + p.box(w - m - kTitleWidth, m, w - m, m + kTitleHeight) + ", \"corners\": [" +
               join(corners) + "], \"cells\": [" + join(cells) + "]}";
    }

    OdDbObjectId newBlock(const std::wstring& name) {
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
        block->setName(OdString(name.c_str()));
        return OdDbSymbolTable::cast(m_db->getBlockTableId().openObject(OdDb::kForWrite))->add(block.get());
    }

    // A paper layout: the drawing's first one renamed, then new ones.
    Place paperLayout(const std::wstring& name) {
        Place p;
        p.layout = name;
        const OdDbObjectId first = m_db->findLayoutNamed(L"Layout1");
        if (!first.isNull()) {
            OdDbLayoutPtr layout = OdDbLayout::cast(first.openObject(OdDb::kForWrite));
            layout->setLayoutName(OdString(name.c_str()));
            p.block = layout->getBlockTableRecordId();
        } else {
            m_db->createLayout(OdString(name.c_str()), &p.block);
        }
        noteLayout(name);
        return p;
    }

    // A paper viewport onto model space; number 1 is the layout's overall one.
    void viewport(const Place& paper, double cu, double cv, double w, double h, OdGePoint2d viewCenter,
                  double viewHeight, int number) {
        OdDbViewportPtr vp = OdDbViewport::createObject();
        vp->setCenterPoint(paper.at(cu, cv));
        vp->setWidth(w);
        vp->setHeight(h);
        vp->setViewCenter(viewCenter);
        vp->setViewHeight(viewHeight);
        vp->setFieldInt(OdDbViewport::kNumber, number);
        const OdDbObjectId id = add(vp, paper, L"0", "VIEWPORT");
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(paper.block.openObject());
        OdDbLayoutPtr layout = OdDbLayout::cast(block->getLayoutId().openObject(OdDb::kForWrite));
        OdDbObjectIdArray ids = layout->getViewportArray();
        ids.push_back(id);
        layout->setViewportArray(ids);
    }

    void frames(const std::wstring& layout, const std::vector<std::string>& list) {
        m_frames[layout] = list;
        noteLayout(layout);
    }
    void sheets(const std::wstring& layout, const std::vector<std::string>& list) { m_sheets[layout] = list; }
    void extra(const std::string& key, const std::string& json) { m_extra.emplace_back(key, json); }
    // The model view a variant set itself (tiles, a twist) stays; others are saved showing the whole of
    // model space, as a drawing saved after a zoom to its extents.
    void keepModelView() { m_modelViewSet = true; }
    void finish() {
        m_db->updateExt();
        OdGeExtents3d ext;
        if (m_modelViewSet || !m_db->computeExtents(ext))
            return;
        OdDbSymbolTablePtr table = OdDbSymbolTable::cast(m_db->getViewportTableId().openObject());
        OdDbViewportTableRecordPtr active =
            OdDbViewportTableRecord::cast(table->getAt(L"*Active").openObject(OdDb::kForWrite));
        const double w = ext.maxPoint().x - ext.minPoint().x, h = ext.maxPoint().y - ext.minPoint().y;
        active->setCenterPoint(OdGePoint2d(ext.minPoint().x + w / 2, ext.minPoint().y + h / 2));
        active->setHeight(std::max(h, w / 1.6) * 1.05);
        active->setWidth(std::max(w, h * 1.6) * 1.05);
    }

    std::string truth() const {
        std::string out = "{\n  \"variant\": \"" + m_variant + "\",\n  \"drawing\": true,\n  \"layouts\": [";
        for (std::size_t i = 0; i < m_layouts.size(); ++i) {
            const std::wstring& name = m_layouts[i];
            out += (i ? ",\n" : "\n") + std::string("    {\"name\": ") + jsonString(name);
            auto f = m_frames.find(name);
            out += ",\n     \"frames\": [" + (f == m_frames.end() ? "" : join(f->second, ",\n       ")) + "]";
            auto s = m_sheets.find(name);
            out += ",\n     \"sheets\": [" + (s == m_sheets.end() ? "" : join(s->second, ",\n       ")) + "]";
            auto c = m_counts.find(name);
            const Counts counts = c == m_counts.end() ? Counts() : c->second;
            std::vector<std::string> layers, types;
            for (const auto& [layerName, n] : counts.byLayer)
                layers.push_back(jsonString(layerName) + ": " + std::to_string(n));
            for (const auto& [type, n] : counts.byType)
                types.push_back("\"" + type + "\": " + std::to_string(n));
            out += ",\n     \"entities\": " + std::to_string(counts.total) + ",\n     \"byLayer\": {" + join(layers) +
                   "},\n     \"byType\": {" + join(types) + "}}";
        }
        out += "\n  ],\n  \"layers\": {";
        std::vector<std::string> parts;
        for (const std::wstring& name : m_layerOrder) {
            const Flags& fl = m_layerFlags.at(name);
            parts.push_back(jsonString(name) + ": {\"off\": " + (fl.off ? "true" : "false") +
                            ", \"frozen\": " + (fl.frozen ? "true" : "false") + "}");
        }
        out += join(parts) + "}";
        for (const auto& [key, json] : m_extra)
            out += ",\n  \"" + key + "\": " + json;
        return out + "\n}\n";
    }

    // Five more text styles, each used by one text (the compare pair whose styles differ).
    void moreStyles(const Place& p, double u, double v) {
        const wchar_t* const names[] = {L"HZ", L"FS", L"仿宋", L"黑体", L"DIM"};
        const wchar_t* const faces[] = {L"宋体", L"仿宋", L"仿宋", L"黑体", L""};
        for (int i = 0; i < 5; ++i) {
            OdDbTextStyleTableRecordPtr st = OdDbTextStyleTableRecord::createObject();
            st->setName(names[i]);
            if (*faces[i])
                st->setFont(faces[i], false, false, 134, 2);
            else
                st->setFileName(L"txt.shx");
            const OdDbObjectId id =
                OdDbSymbolTable::cast(m_db->getTextStyleTableId().openObject(OdDb::kForWrite))->add(st.get());
            text(p, u, v - i * 8, 4, kStyleSample, id, L"文字");
        }
    }

private:
    struct Counts {
        int total = 0;
        std::map<std::wstring, int> byLayer;
        std::map<std::string, int> byType;
    };
    struct Flags {
        bool off = false, frozen = false;
    };

    void noteLayout(const std::wstring& name) {
        if (std::find(m_layouts.begin(), m_layouts.end(), name) == m_layouts.end())
            m_layouts.push_back(name);
    }

    void makeStyles() {
        OdDbSymbolTablePtr styles = OdDbSymbolTable::cast(m_db->getTextStyleTableId().openObject(OdDb::kForWrite));
        OdDbTextStyleTableRecordPtr ttf = OdDbTextStyleTableRecord::createObject();
        ttf->setName(L"TB_TTF");
        ttf->setFileName(L"simsun.ttc");
        ttf->setFont(L"宋体", false, false, 134, 2);
        m_ttf = styles->add(ttf.get());
        OdDbTextStyleTableRecordPtr shx = OdDbTextStyleTableRecord::createObject();
        shx->setName(L"TB_SHX");
        shx->setFileName(L"txt.shx");
        shx->setBigFontFileName(L"gbcbig.shx");
        shx->setXScale(0.8);
        m_shx = styles->add(shx.get());
        // The dimension style of sheets drawn at 1:100 in model space.
        OdDbSymbolTablePtr dims = OdDbSymbolTable::cast(m_db->getDimStyleTableId().openObject(OdDb::kForWrite));
        OdDbDimStyleTableRecordPtr dim = OdDbDimStyleTableRecord::createObject();
        dim->setName(L"TB100");
        dim->setDimscale(100);
        dim->setDimtxt(2.5);
        m_dim100 = dims->add(dim.get());
        // The door tag: a box with the attribute of the door's number.
        m_tagBlock = newBlock(kDoorTag);
        polyline(Place::inside(m_tagBlock), {{-4, -3}, {4, -3}, {4, 3}, {-4, 3}}, true, L"0");
        OdDbAttributeDefinitionPtr def = OdDbAttributeDefinition::createObject();
        def->setDatabaseDefaults(m_db.get());
        def->setPosition(OdGePoint3d(-3, -1.25, 0));
        def->setHeight(2.5);
        def->setTag(L"NO");
        def->setPrompt(L"门号");
        def->setTextString(L"M-00");
        def->setTextStyle(m_shx);
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(m_tagBlock.openObject(OdDb::kForWrite));
        m_tagDef = block->appendOdDbEntity(def.get());
    }

    // The title block as a block record in sheet millimetres; its cells are recorded for a reference
    // at the origin at scale 1, as the variant that uses it places it.
    OdDbObjectId titleBlockRecord(const SheetSpec& s) {
        if (m_titleBlock.isNull()) {
            m_titleBlock = newBlock(L"图签");
            titleBlock(Place::inside(m_titleBlock), s, m_titleCells);
        }
        return m_titleBlock;
    }

    std::string m_variant;
    OdDbDatabasePtr m_db;
    OdDbObjectId m_ttf, m_shx, m_dim100, m_tagBlock, m_tagDef, m_titleBlock;
    std::vector<std::string> m_titleCells;
    std::vector<std::wstring> m_layerOrder;
    std::map<std::wstring, Flags> m_layerFlags;
    std::map<std::wstring, Counts> m_counts;
    std::vector<std::wstring> m_layouts;
    std::map<std::wstring, std::vector<std::string>> m_frames, m_sheets;
    std::vector<std::pair<std::string, std::string>> m_extra;
    bool m_modelViewSet = false;
};

const wchar_t kModel[] = L"Model";

Place modelPlace(Generator& g, double x, double y, double scale, double rotation = 0) {
    Place p;
    p.block = g.db()->getModelSpaceId();
    p.x = x;
    p.y = y;
    p.scale = scale;
    p.rotation = rotation;
    p.layout = kModel;
    return p;
}

std::string frameRect(double x0, double y0, double x1, double y1) {
    return "{\"rect\": " + jsonRect(x0, y0, x1, y1) + "}";
}

// The recognition tolerance of a drawing as wide as `extent`: a hundred-thousandth of it, at most 0.9.
double recognitionTolerance(double extent) {
    const double t = extent * 1e-5;
    return t > 1.0 ? 0.9 : std::max(t, 1e-5);
}

// Model space: six sheets in two rows at 1:100, 1000 units apart, rows from the top and sheets from the
// left (the reading order). 布局1: an A3 sheet in paper space with a viewport onto the first sheet's
// plan. 布局2: two A4 sheets side by side.
void buildSheets(Generator& g) {
    const std::vector<std::vector<std::pair<const char*, bool>>> rows = {
        {{"A1", true}, {"A2", true}, {"A3", true}}, {{"A3", false}, {"A4", false}, {"A4", true}}};
    const double scale = 100;
    std::vector<std::string> recs, frames;
    double top = 0;
    int index = 0;
    for (const auto& row : rows) {
        double rowHeight = 0, x = 0;
        for (auto [size, landscape] : row) {
            SheetSpec s;
            s.size = size;
            s.landscape = landscape;
            s.index = ++index;
            s.count = 6;
            rowHeight = std::max(rowHeight, s.height() * scale);
            const double y = top - s.height() * scale;
            recs.push_back(g.sheet(modelPlace(g, x, y, scale), s));
            frames.push_back(frameRect(x, y, x + s.width() * scale, top));
            x += s.width() * scale + 1000;
        }
        top -= rowHeight + 1000;
    }
    g.frames(kModel, frames);
    g.sheets(kModel, recs);

    Place paper1 = g.paperLayout(L"布局1");
    g.viewport(paper1, 210, 148.5, 420, 297, OdGePoint2d(210, 148.5), 297, 1);
    const std::string p1 = g.sheet(paper1, SheetSpec());
    // The first model sheet (84100 x 59400 below the origin): its plan at 1:200.
    g.viewport(paper1, 300, 200, 200, 140, OdGePoint2d(12000, -59400 + 12000), 28000, 2);
    g.frames(L"布局1", {frameRect(0, 0, 420, 297)});
    g.sheets(L"布局1", {p1});

    Place paper2 = g.paperLayout(L"布局2");
    g.viewport(paper2, 215, 148.5, 430, 297, OdGePoint2d(215, 148.5), 297, 1);
    SheetSpec a4;
    a4.size = "A4";
    a4.landscape = false;
    a4.count = 2;
    std::vector<std::string> two;
    for (int i = 0; i < 2; ++i) {
        a4.index = i + 1;
        Place at = paper2;
        at.x = i * 220.0;
        two.push_back(g.sheet(at, a4));
    }
    g.frames(L"布局2", {frameRect(0, 0, 210, 297), frameRect(220, 0, 430, 297)});
    g.sheets(L"布局2", two);
}

// One A3 sheet at 1:100 whose edge and border are built as told. Recognition finds the edge, or the
// border inside it when the edge is no rectangle.
void buildOneSheet(Generator& g, Build how) {
    SheetSpec s;
    s.edge = how;
    // A five-segment edge keeps its five sides (its collinear first and last are not merged across
    // the closing point) and is no rectangle, as an arc side or an open corner are not.
    const bool edgeFound = how != Build::kArcSide && how != Build::kGapCorner && how != Build::kFiveSegments;
    s.border = edgeFound ? how : Build::kClosedPolyline;
    if (how == Build::kGapCorner)
        s.gap = 2 * recognitionTolerance(s.width() * 100);
    g.sheets(kModel, {g.sheet(modelPlace(g, 0, 0, 100), s)});
    // Without its edge the border is the frame, and the title block in its corner (sharing two of its
    // sides, so not inside it) is one of its own.
    const double m = s.margin() * 100, w = s.width() * 100, h = s.height() * 100;
    if (edgeFound)
        g.frames(kModel, {frameRect(0, 0, w, h)});
    else
        g.frames(kModel, {frameRect(kBinding * 100, m, w - m, h - m),
                          frameRect(w - m - kTitleWidth * 100, m, w - m, m + kTitleHeight * 100)});
    if (how == Build::kGapCorner)
        g.extra("gap", jsonNumber(s.gap));
}

// Sheets inside blocks: an A3 sheet's block referenced three times; nested, a block holding a reference
// of it, itself referenced twice (occurrence keys "outer->inner" of the references' handles).
void buildBlocks(Generator& g, bool nested) {
    SheetSpec s;
    const OdDbObjectId sheetBlock = g.newBlock(L"A3图框");
    const std::string rec = g.sheet(Place::inside(sheetBlock, 100), s);
    OdDbObjectId target = sheetBlock, innerRef;
    if (nested) {
        target = g.newBlock(L"外图框");
        OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
        ref->setBlockTableRecord(sheetBlock);
        ref->setPosition(OdGePoint3d(1000, 1000, 0));
        innerRef = g.add(ref, Place::inside(target), L"图框", "INSERT");
    }
    std::vector<std::string> frames;
    const int copies = nested ? 2 : 3;
    const double w = s.width() * 100, h = s.height() * 100;
    for (int i = 0; i < copies; ++i) {
        OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
        ref->setBlockTableRecord(target);
        const double x = i * (w + 5000);
        ref->setPosition(OdGePoint3d(x, 0, 0));
        const OdDbObjectId id = g.add(ref, modelPlace(g, 0, 0, 1), L"图框", "INSERT");
        const double ox = x + (nested ? 1000 : 0), oy = nested ? 1000 : 0;
        // Occurrence keys name the references' handles as signed decimal numbers.
        std::string key = std::to_string(std::int64_t(id.getHandle().value()));
        if (nested)
            key += "->" + std::to_string(std::int64_t(innerRef.getHandle().value()));
        frames.push_back("{\"rect\": " + jsonRect(ox, oy, ox + w, oy + h) + ", \"occurrence\": \"" + key + "\"}");
    }
    g.frames(kModel, frames);
    g.sheets(kModel, {rec});
}

// A sheet on a layer that hides it from recognition: nothing to find.
void buildHiddenLayer(Generator& g, const std::wstring& layerName, bool off, bool frozen) {
    g.layer(layerName, off, frozen);
    SheetSpec s;
    s.frameLayer = layerName;
    s.planLayer = layerName;  // nothing visible is left to frame
    g.sheets(kModel, {g.sheet(modelPlace(g, 0, 0, 100), s)});
    g.frames(kModel, {});
}

// The frame on layer "图框" with the title block as a block of its own inside it (drawn at 1:1, so the
// title block's reference sits at the origin).
void buildFrameLayer(Generator& g) {
    SheetSpec s;
    s.titleAsBlock = true;
    g.sheets(kModel, {g.sheet(modelPlace(g, 0, 0, 1), s)});
    g.frames(kModel, {frameRect(0, 0, s.width(), s.height())});
}

// Three sheets in a row with one border around them all: only the outer border is a frame.
void buildOuterBorder(Generator& g) {
    SheetSpec s;
    s.count = 3;
    const double w = s.width() * 100, h = s.height() * 100;
    std::vector<std::string> recs;
    for (int i = 0; i < 3; ++i) {
        s.index = i + 1;
        recs.push_back(g.sheet(modelPlace(g, i * (w + 1000), 0, 100), s));
    }
    const double x0 = -2000, y0 = -2000, x1 = 3 * w + 2 * 1000 + 2000, y1 = h + 2000;
    g.polyline(modelPlace(g, 0, 0, 1), {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true, L"图框", OdDb::kLnWt070);
    g.sheets(kModel, recs);
    g.frames(kModel, {frameRect(x0, y0, x1, y1)});
}

// Two sheets side by side whose edges share one line.
void buildSharedBorder(Generator& g) {
    SheetSpec s;
    s.edge = Build::kFourLines;
    s.count = 2;
    const double w = s.width() * 100, h = s.height() * 100;
    std::vector<std::string> recs;
    recs.push_back(g.sheet(modelPlace(g, 0, 0, 100), s));
    s.index = 2;
    s.skipLeftEdge = true;
    recs.push_back(g.sheet(modelPlace(g, w, 0, 100), s));
    g.sheets(kModel, recs);
    // The shared line goes into the first sheet's edge; the second, one line short, is found by its
    // border, and its title block beside it.
    const double m = s.margin() * 100;
    g.frames(kModel, {frameRect(0, 0, w, h), frameRect(w + kBinding * 100, m, 2 * w - m, h - m),
                      frameRect(2 * w - m - kTitleWidth * 100, m, 2 * w - m, m + kTitleHeight * 100)});
}

// Two sheets drawn at 30 degrees, one above the other as the view sees them, and the model view twisted
// so that they show square.
void buildTwisted(Generator& g) {
    const double angle = kPi / 6;
    SheetSpec s;
    s.count = 2;
    const double w = s.width() * 100, h = s.height() * 100;
    std::vector<std::string> recs, frames;
    for (int i = 0; i < 2; ++i) {
        s.index = i + 1;
        const double v = -i * (h + 1000);
        recs.push_back(g.sheet(modelPlace(g, -v * std::sin(angle), v * std::cos(angle), 100, angle), s));
        // Seen through the twisted view (the world turned back by 30 degrees) the sheet is square.
        frames.push_back("{\"viewRect\": " + jsonRect(0, v, w, v + h) + "}");
    }
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(g.db()->getViewportTableId().openObject());
    OdDbViewportTableRecordPtr active =
        OdDbViewportTableRecord::cast(table->getAt(L"*Active").openObject(OdDb::kForWrite));
    if (active) {
        active->setViewTwist(angle);
        const double cx = w / 2, cy = h / 2 - (h + 1000) / 2;
        active->setCenterPoint(OdGePoint2d(cx * std::cos(angle) - cy * std::sin(angle),
                                           cx * std::sin(angle) + cy * std::cos(angle)));
        active->setHeight((2 * h + 1000) * 1.1);
        active->setWidth(w * 1.6);
    }
    g.keepModelView();
    g.sheets(kModel, recs);
    g.frames(kModel, frames);
    g.extra("viewTwist", jsonNumber(angle));
}

// Model space shown in two tiles side by side, an A3 and an A4 sheet.
void buildTiled(Generator& g) {
    SheetSpec a3, a4;
    a4.size = "A4";
    a3.count = a4.count = 2;
    a4.index = 2;
    const std::string r1 = g.sheet(modelPlace(g, 0, 0, 100), a3);
    const std::string r2 = g.sheet(modelPlace(g, 50000, 0, 100), a4);
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(g.db()->getViewportTableId().openObject(OdDb::kForWrite));
    OdDbViewportTableRecordPtr left =
        OdDbViewportTableRecord::cast(table->getAt(L"*Active").openObject(OdDb::kForWrite));
    OdDbViewportTableRecordPtr right = OdDbViewportTableRecord::createObject();
    right->setName(L"*Active");
    const OdDbObjectId rightId = g.db()->addOdDbObject(right.get(), table->objectId());
    table->addLoadedRecord(rightId);
    struct Tile {
        OdDbViewportTableRecord* rec;
        double lo, hi, cx, cy;
    };
    for (Tile t : {Tile{left.get(), 0, 0.5, 21000, 14850}, Tile{right.get(), 0.5, 1, 50000 + 14850, 10500}}) {
        t.rec->setFieldPoint(OdDbViewportTableRecord::kLowerLeft, OdGePoint3d(t.lo, 0, 0));
        t.rec->setFieldPoint(OdDbViewportTableRecord::kUpperRight, OdGePoint3d(t.hi, 1, 0));
        t.rec->setCenterPoint(OdGePoint2d(t.cx, t.cy));
        t.rec->setHeight(32000);
        t.rec->setWidth(32000);
    }
    g.keepModelView();
    g.sheets(kModel, {r1, r2});
    g.frames(kModel, {frameRect(0, 0, 42000, 29700), frameRect(50000, 0, 50000 + 29700, 21000)});
}

// The compare pair: revision A; B with the inner wall moved, a door deleted, "修改" added and the date
// changed; B shifted by (1000, 500); B with five more text styles.
void buildRevision(Generator& g, bool revised, double dx, double dy, bool styles) {
    SheetSpec s;
    if (revised)
        s.date = L"2027-01-15";
    const double scale = 100;
    const Place p = modelPlace(g, dx, dy, scale);
    g.sheets(kModel, {g.sheet(p, s, revised)});
    g.frames(kModel, {frameRect(dx, dy, dx + s.width() * scale, dy + s.height() * scale)});
    if (styles)
        g.moreStyles(p, kBinding + 160, 240);
    if (!revised)
        return;
    // What differs from A, in B's coordinates.
    const double wx = kBinding + 20, wy = s.margin() + 80;
    const double x0 = s.width() - s.margin() - kTitleWidth, y0 = s.margin();
    const std::vector<std::string> diffs = {
        "{\"what\": \"wall moved\", \"before\": " + p.box(wx + 60, wy, wx + 60, wy + 80) +
            ", \"after\": " + p.box(wx + 70, wy, wx + 70, wy + 80) + "}",
        "{\"what\": \"wall stretched\", \"before\": " + p.box(wx, wy + 40, wx + 60, wy + 40) +
            ", \"after\": " + p.box(wx, wy + 40, wx + 70, wy + 40) + "}",
        "{\"what\": \"door deleted\", \"before\": " + p.box(wx + 51, wy + 50, wx + 60, wy + 59) + "}",
        "{\"what\": \"text added\", \"after\": " + p.box(wx + 80, wy + 20, wx + 90, wy + 25) + "}",
        "{\"what\": \"date changed\", \"before\": " + p.box(x0 + 90, y0 + 28, x0 + 130, y0 + 42) +
            ", \"after\": " + p.box(x0 + 90, y0 + 28, x0 + 130, y0 + 42) + "}",
    };
    g.extra("differences", "[\n    " + join(diffs, ",\n    ") + "\n  ]");
    g.extra("shift", "[" + jsonNumber(dx) + ", " + jsonNumber(dy) + "]");
}

struct Variant {
    const char* name;
    std::function<void(Generator&)> build;  // none: the file is not a drawing
};

const std::vector<Variant>& variants() {
    static const std::vector<Variant> table = {
        {"sheets", buildSheets},
        {"border_closed_polyline", [](Generator& g) { buildOneSheet(g, Build::kClosedPolyline); }},
        {"border_four_lines", [](Generator& g) { buildOneSheet(g, Build::kFourLines); }},
        {"border_two_l", [](Generator& g) { buildOneSheet(g, Build::kTwoL); }},
        {"border_five_segments", [](Generator& g) { buildOneSheet(g, Build::kFiveSegments); }},
        {"border_arc_side", [](Generator& g) { buildOneSheet(g, Build::kArcSide); }},
        {"border_corner_gap", [](Generator& g) { buildOneSheet(g, Build::kGapCorner); }},
        {"block_inserted", [](Generator& g) { buildBlocks(g, false); }},
        {"block_nested", [](Generator& g) { buildBlocks(g, true); }},
        {"frame_layer", buildFrameLayer},
        {"layer_off", [](Generator& g) { buildHiddenLayer(g, L"图框关", true, false); }},
        {"layer_frozen", [](Generator& g) { buildHiddenLayer(g, L"图框冻", false, true); }},
        {"layer_defpoints", [](Generator& g) { buildHiddenLayer(g, L"Defpoints", false, false); }},
        {"outer_border", buildOuterBorder},
        {"shared_border", buildSharedBorder},
        {"twisted_view", buildTwisted},
        {"tiled_viewports", buildTiled},
        {"compare_a", [](Generator& g) { buildRevision(g, false, 0, 0, false); }},
        {"compare_b", [](Generator& g) { buildRevision(g, true, 0, 0, false); }},
        {"compare_b_shifted", [](Generator& g) { buildRevision(g, true, 1000, 500, false); }},
        {"compare_b_styles", [](Generator& g) { buildRevision(g, true, 0, 0, true); }},
        {"compare_b_not_a_drawing", nullptr},
    };
    return table;
}

bool writeBytes(const std::filesystem::path& path, const void* data, std::size_t size) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(static_cast<const char*>(data), std::streamsize(size));
    return bool(f);
}

}  // namespace

const std::vector<std::string>& odTitleBlockVariantNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Variant& v : variants())
            out.push_back(v.name);
        return out;
    }();
    return names;
}

OdTitleBlockDrawing odGenerateTitleBlockDrawing(const std::string& variant) {
    for (const Variant& v : variants()) {
        if (variant != v.name)
            continue;
        if (!v.build)
            return {OdDbDatabasePtr(), "{\n  \"variant\": \"" + variant + "\",\n  \"drawing\": false\n}\n"};
        Generator g(variant);
        v.build(g);
        g.finish();
        std::string truth = g.truth();
        return {g.take(), truth};
    }
    return {};
}

OdDbDatabasePtr odGenerateManySheets(int sheets, int entitiesPerSheet) {
    Generator g("many_sheets");
    SheetSpec s;
    s.count = sheets;
    const double w = s.width() * 100, h = s.height() * 100;
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 8) & 0xFFFF) / 65535.0;
    };
    for (int i = 0; i < sheets; ++i) {
        s.index = i + 1;
        const double x = (i % 25) * (w + 1000), y = -(i / 25) * (h + 1000);
        const Place p = modelPlace(g, x, y, 100);
        g.sheet(p, s);
        // The filler stays inside the border, clear of the title block.
        for (int e = 70; e < entitiesPerSheet; ++e) {
            const double u = kBinding + 5 + next() * 200, v = s.margin() + 70 + next() * 200;
            if (e % 10 == 0)
                g.text(p, u, v, 2.5, L"Text 123", g.db()->getTextStyleStandardId(), L"文字");
            else
                g.line(p, u, v, u + next() * 10, v + next() * 10, L"墙");
        }
    }
    g.finish();
    return g.take();
}

std::vector<unsigned char> odTitleBlockShxFont() {
    std::vector<std::pair<unsigned, Bytes>> shapes;
    shapes.emplace_back(0, definition("NPTXT", {8, 2, 0, 0}));
    shapes.emplace_back(unsigned(' '), definition("SPACE", shapeSpec({}, 6)));
    for (const auto& [ch, strokes] : strokeGlyphs()) {
        const Bytes d = definition(std::string(1, ch), shapeSpec(parseStrokes(strokes), 8));
        shapes.emplace_back(unsigned(static_cast<unsigned char>(ch)), d);
        if (ch >= 'A' && ch <= 'Z')
            shapes.emplace_back(unsigned(ch - 'A' + 'a'), d);
    }
    std::sort(shapes.begin(), shapes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Bytes b;
    const std::string head = "AutoCAD-86 shapes 1.0\r\n\x1A";
    b.insert(b.end(), head.begin(), head.end());
    put16(b, 0);
    put16(b, 255);
    put16(b, unsigned(shapes.size()));
    for (const auto& [number, d] : shapes) {
        put16(b, number);
        put16(b, unsigned(d.size()));
    }
    for (const auto& [number, d] : shapes)
        b.insert(b.end(), d.begin(), d.end());
    return b;
}

std::vector<unsigned char> odTitleBlockBigFont() {
    std::vector<std::pair<unsigned, Bytes>> shapes;
    shapes.emplace_back(0, definition("NPBIG", {8, 0, 0, 8, 0}));
    for (wchar_t ch : bigFontCharacters())
        if (const unsigned code = gbkCode(ch))
            shapes.emplace_back(code, definition("", shapeSpec(bigFontLines(code), 8)));
    std::sort(shapes.begin(), shapes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Bytes head;
    const std::string text = "AutoCAD-86 bigfont 1.0\r\n\x1A";
    head.insert(head.end(), text.begin(), text.end());
    put16(head, 8 * unsigned(shapes.size()));
    put16(head, unsigned(shapes.size()));
    put16(head, 1);
    put16(head, 0x81);
    put16(head, 0xFE);
    const std::size_t dataStart = head.size() + 8 * shapes.size();
    Bytes data;
    for (const auto& [number, d] : shapes) {
        const std::size_t offset = dataStart + data.size();
        put16(head, number);
        put16(head, unsigned(d.size()));
        put16(head, unsigned(offset & 0xFFFF));
        put16(head, unsigned(offset >> 16));
        data.insert(data.end(), d.begin(), d.end());
    }
    head.insert(head.end(), data.begin(), data.end());
    return head;
}

std::vector<std::pair<double, double>> odTitleBlockBigFontStrokes(wchar_t ch) {
    std::vector<std::pair<double, double>> out;
    const unsigned code = gbkCode(ch);
    if (!code || bigFontCharacters().find(ch) == std::wstring::npos)
        return out;
    for (const Polyline& line : bigFontLines(code))
        for (std::size_t i = 1; i < line.size(); ++i) {
            out.emplace_back(line[i - 1].first, line[i - 1].second);
            out.emplace_back(line[i].first, line[i].second);
        }
    return out;
}

bool odWriteTitleBlockVariant(const std::string& variant, const std::filesystem::path& folder, bool withFonts) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (withFonts) {
        const Bytes shx = odTitleBlockShxFont(), big = odTitleBlockBigFont();
        if (!writeBytes(folder / "txt.shx", shx.data(), shx.size()) ||
            !writeBytes(folder / "gbcbig.shx", big.data(), big.size()))
            return false;
    }
    const OdTitleBlockDrawing d = odGenerateTitleBlockDrawing(variant);
    if (d.truthJson.empty() || !writeBytes(folder / (variant + ".json"), d.truthJson.data(), d.truthJson.size()))
        return false;
    if (!d.db) {
        // A file named as a drawing that holds something else (notes saved under the wrong name).
        static const char kNotes[] = "Meeting notes, 2026-12-30: not a drawing.\n";
        return writeBytes(folder / (variant + ".dwg"), kNotes, sizeof kNotes - 1);
    }
    const struct {
        const char* suffix;
        OdDb::SaveType type;
        OdDb::DwgVersion version;
    } kFiles[] = {{".dwg", OdDb::kDwg, OdDb::vAC32}, {"_2000.dwg", OdDb::kDwg, OdDb::vAC15},
                  {".dxf", OdDb::kDxf, OdDb::vAC32}};
    for (const auto& f : kFiles) {
        const std::filesystem::path path = folder / (variant + f.suffix);
        if (d.db->writeFile(OdString::fromUtf8(path.string()), f.type, f.version) != eOk)
            return false;
    }
    return true;
}
