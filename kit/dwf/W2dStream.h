#pragma once
// The 2-D graphics stream of a DWF sheet: a header "(W2D V06.00)" and then opcodes, each either one
// printable character with text arguments (ASCII form), one byte with binary arguments (binary form),
// an extended ASCII opcode "(Name ...)" or an extended binary one "{" size opcode data "}".
//
// What is read and written here:
//   lines        'L' x1,y1 x2,y2 | 0x0C four int32 | 'l' four int16 relative to the last point
//   polylines    'P' n x,y ... | 0x10 n then int32 pairs relative | 'p' n then int16 pairs relative
//   polygons     'Y' n x,y ... | 0x19 n then int32 pairs relative | 'y' n then int16 pairs relative
//   circles      'R' x,y r | 0x12 int32 pair relative, uint32 radius | 'r' int16 pair relative, uint16 radius
//   colour       'C' index or 'C' r,g,b,a | 0x03 r g b a | 'c' index byte
//   fill         'F' on, 'f' off (a polyline drawn while fill is on is a polygon)
//   extended     (LineWeight n) (Units "name" (16 numbers)) (Font "name" height rotation width)
//                (Text x,y "utf-8 text") (Contour n size... x,y ...) ; others are skipped whole
// A point count n of 0 in a binary polyline or polygon means a 16-bit count follows (plus 256).
// Coordinates are logical integers; the (Units) matrix maps drawing units to them.
#include <cstdint>
#include <string>
#include <vector>

struct W2dPoint {
    double x = 0, y = 0;
};

struct W2dGraphic {
    enum Kind { kLine, kPolyline, kPolygon, kCircle, kText };
    Kind kind = kPolyline;
    std::vector<W2dPoint> points;          // in drawing units
    std::vector<std::uint32_t> ringSizes;  // polygons of several rings (contours)
    double radius = 0;
    std::uint32_t rgba = 0xFF000000;  // 0xAABBGGRR
    int colorIndex = -1;              // the palette index the colour was set by, or -1
    double lineWeight = 0;            // drawing units
    std::string text;                 // utf-8
    std::string font;
    double height = 0, rotation = 0, widthFactor = 1;
};

struct W2dReadResult {
    bool ok = false;
    std::string error;
    std::vector<W2dGraphic> graphics;
};

// Reads a stream; stops with an error at an opcode it cannot take apart (what came before is kept).
// At most maxGraphics graphics are read, so a hostile stream cannot grow without end.
W2dReadResult readW2dStream(const std::string& data, std::size_t maxGraphics = 4000000);

class W2dWriter {
public:
    // ascii: the text forms of the opcodes; else the binary forms (32-bit).
    W2dWriter(bool ascii, double scale, double offsetX, double offsetY);
    void color(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255);
    void lineWeight(double drawingUnits);
    void polyline(const std::vector<W2dPoint>& points);
    void polygon(const std::vector<W2dPoint>& points);
    void contour(const std::vector<std::vector<W2dPoint>>& rings);
    void text(const W2dPoint& at, const std::string& utf8, const std::string& font, double height, double rotation,
              double widthFactor);
    const std::string& data() const { return m_out; }

private:
    std::int32_t lx(double x) const;
    std::int32_t ly(double y) const;
    void points(const std::vector<W2dPoint>& pts);
    void fill(bool on);
    bool m_ascii;
    double m_scale, m_ox, m_oy;
    bool m_fill = false;
    std::int32_t m_lastX = 0, m_lastY = 0;
    std::string m_out;
};
