/*
 * Checks clipping, regions, shapes, object lifetime and Cairo drawing on DCs by comparing small
 * canvases with pictures written as text. Picture turns a canvas into rows of '#' and '.' for one
 * colour, so a shape drawn with pen and brush can be looked at once for each. Tests that select
 * their own pens and brushes mostly put stock objects back before deleting them. The last tests
 * draw through DCs made on a Cairo surface, where coordinates pass through an origin and a clip,
 * and ask such a DC which part of the surface it touched.
 */
#include <gtest/gtest.h>
#include <functional>

#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiSurface.h"
#include "platform/gdi/tests/GdiTestUtil.h"

namespace np::gdi::test {
namespace {

// The picture as text: '#' where the pixel has colour ink, '.' elsewhere.
std::vector<std::string> Picture(const DibCanvas& c, DWORD ink) {
    // Alpha is dropped from the comparison, since GDI drawing leaves 0 there and Cairo may leave
    // 0xFF. The ink must therefore be a plain 0xRRGGBB value; with higher bits set it would match
    // no pixel. Row 0 of the result is the top of the picture.
    std::vector<std::string> rows;
    for (int y = 0; y < c.height(); ++y) {
        std::string row;
        for (int x = 0; x < c.width(); ++x) {
            row += (c.Argb(x, y) & 0xFFFFFF) == ink ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(Region, RoundRectRegionClipsFill) {
    DibCanvas c(10, 8);
    c.Fill(0);
    // The box covers columns 1 to 8 and rows 1 to 6, as right and bottom are exclusive. Corner
    // ellipses of 4 by 4 take one pixel off each corner, which is enough to make the region
    // complex.
    HRGN rgn = CreateRoundRectRgn(1, 1, 9, 7, 4, 4);
    EXPECT_EQ(SelectClipRgn(c.dc(), rgn), COMPLEXREGION);
    const RECT all{0, 0, 10, 8};
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    FillRect(c.dc(), &all, white);
    const std::vector<std::string> expected = {
        "..........",  //
        "..######..",  //
        ".########.",  //
        ".########.",  //
        ".########.",  //
        ".########.",  //
        "..######..",  //
        "..........",
    };
    EXPECT_EQ(Picture(c, 0xFFFFFF), expected);
    // The DC keeps its own copy: changing the region afterwards does not change the clip.
    SetRectRgn(rgn, 0, 0, 10, 8);
    c.Fill(0);
    FillRect(c.dc(), &all, white);
    EXPECT_EQ(Picture(c, 0xFFFFFF), expected);
    // A null region removes the clip altogether, so the next fill reaches the border pixels as
    // well.
    SelectClipRgn(c.dc(), nullptr);
    FillRect(c.dc(), &all, white);
    EXPECT_EQ(c.CountNot(0xFFFFFF), 0);
    DeleteObject(rgn);
}

TEST(Region, CombineModesAndQueries) {
    HRGN a = CreateRectRgn(0, 0, 4, 4);
    HRGN b = CreateRectRgn(2, 2, 6, 6);
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    struct Case {
        int mode;
        int kind;
        RECT box;
        POINT inside, outside;
    };
    // The squares overlap in columns and rows 2 and 3. Points are tested besides the box because
    // the box alone cannot tell the shapes apart: OR and XOR share the box 0 to 6, and (5, 0) lies
    // within it but in neither square.
    const Case cases[] = {
        {RGN_AND, SIMPLEREGION, {2, 2, 4, 4}, {3, 3}, {1, 1}},
        {RGN_OR, COMPLEXREGION, {0, 0, 6, 6}, {5, 5}, {5, 0}},
        {RGN_XOR, COMPLEXREGION, {0, 0, 6, 6}, {0, 0}, {3, 3}},
        {RGN_DIFF, COMPLEXREGION, {0, 0, 4, 4}, {1, 3}, {3, 3}},
    };
    for (const Case& k : cases) {
        // The output region is replaced by each call and not added to, so the cases do not depend
        // on one another.
        EXPECT_EQ(CombineRgn(out, a, b, k.mode), k.kind) << k.mode;
        RECT box{};
        GetRgnBox(out, &box);
        EXPECT_EQ(box.left, k.box.left);
        EXPECT_EQ(box.top, k.box.top);
        EXPECT_EQ(box.right, k.box.right);
        EXPECT_EQ(box.bottom, k.box.bottom);
        EXPECT_TRUE(PtInRegion(out, k.inside.x, k.inside.y)) << k.mode;
        EXPECT_FALSE(PtInRegion(out, k.outside.x, k.outside.y)) << k.mode;
    }
    // (a - b) | (a & b) is a again.
    HRGN part = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(part, a, b, RGN_DIFF);
    CombineRgn(out, a, b, RGN_AND);
    // The output is also the first operand here, so the operation has to finish reading it before
    // storing the result.
    CombineRgn(out, out, part, RGN_OR);
    EXPECT_TRUE(EqualRgn(out, a));
    // RGN_COPY takes just the first region and ignores the second. RGN_AND needs both, so a null
    // second one gives RGN_ERROR.
    EXPECT_EQ(CombineRgn(out, a, b, RGN_COPY), SIMPLEREGION);
    EXPECT_EQ(CombineRgn(out, a, nullptr, RGN_AND), RGN_ERROR);
    for (HRGN r : {a, b, out, part}) {
        DeleteObject(r);
    }
}

TEST(Clip, IntersectExcludeSaveRestoreAndOrigins) {
    DibCanvas c(8, 4);
    c.Fill(0);
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    // Keeps the level returned by SaveDC so that the clip calls below can be undone together with
    // one RestoreDC.
    const int saved = SaveDC(c.dc());
    EXPECT_EQ(IntersectClipRect(c.dc(), 1, 0, 7, 4), SIMPLEREGION);
    // Cuts a hole over columns 3 and 4 and rows 1 and 2. The clip box stays 1 to 7, since a hole
    // does not shrink the bounds; just the returned kind shows that it is there.
    EXPECT_EQ(ExcludeClipRect(c.dc(), 3, 1, 5, 3), COMPLEXREGION);
    RECT box{};
    EXPECT_EQ(GetClipBox(c.dc(), &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.right, 7);
    const RECT all{0, 0, 8, 4};
    FillRect(c.dc(), &all, white);
    EXPECT_EQ(Picture(c, 0xFFFFFF),
              (std::vector<std::string>{".######.", ".##..##.", ".##..##.", ".######."}));
    ASSERT_TRUE(RestoreDC(c.dc(), saved));
    EXPECT_EQ(GetClipBox(c.dc(), &box), SIMPLEREGION);
    EXPECT_FALSE(RestoreDC(c.dc(), saved)) << "the level is gone after restoring it";

    // Viewport origin moves drawing; clip rectangles are given in logical units.
    c.Fill(0);
    // With the origin at (2, 1), the logical square 0 to 2 lands on device columns 2 and 3 and
    // rows 1 and 2. The larger fill is cut to it, and GetPixel at logical (0, 0) reads device
    // pixel (2, 1).
    SetViewportOrgEx(c.dc(), 2, 1, nullptr);
    IntersectClipRect(c.dc(), 0, 0, 2, 2);
    FillRect(c.dc(), &all, white);
    EXPECT_EQ(Picture(c, 0xFFFFFF),
              (std::vector<std::string>{"........", "..##....", "..##....", "........"}));
    EXPECT_EQ(GetPixel(c.dc(), 0, 0), RGB(255, 255, 255));
}

TEST(Shapes, RectangleEllipseAndLinesLeaveOutRightAndBottomEdges) {
    DibCanvas c(8, 6);
    c.Fill(0);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(c.dc(), pen);
    SelectObject(c.dc(), brush);
    // The shape occupies columns 1 to 5 and rows 1 to 4. The pen takes the outermost pixels of
    // that area and the brush the 3 by 2 pixels left inside.
    ASSERT_TRUE(Rectangle(c.dc(), 1, 1, 6, 5));
    EXPECT_EQ(Picture(c, 0xFF0000), (std::vector<std::string>{"........", ".#####..", ".#...#..", ".#...#..",
                                                              ".#####..", "........"}));
    EXPECT_EQ(Picture(c, 0x0000FF), (std::vector<std::string>{"........", "........", "..###...", "..###...",
                                                              "........", "........"}));
    // Without a pen the filled area is one pixel smaller.
    c.Fill(0);
    SelectObject(c.dc(), GetStockObject(NULL_PEN));
    Rectangle(c.dc(), 1, 1, 6, 5);
    EXPECT_EQ(Picture(c, 0x0000FF), (std::vector<std::string>{"........", ".####...", ".####...", ".####...",
                                                              "........", "........"}));
    // Lines leave out their last point.
    c.Fill(0);
    SelectObject(c.dc(), pen);
    MoveToEx(c.dc(), 0, 0, nullptr);
    LineTo(c.dc(), 4, 0);
    // Starts at (4, 0), where the previous line stopped, and so draws the corner pixel which that
    // line left out. The end point (4, 3) becomes the current position but stays unpainted.
    LineTo(c.dc(), 4, 3);
    POINT pos{};
    GetCurrentPositionEx(c.dc(), &pos);
    EXPECT_EQ(pos.x, 4);
    EXPECT_EQ(pos.y, 3);
    EXPECT_EQ(Picture(c, 0xFF0000), (std::vector<std::string>{"#####...", "....#...", "....#...", "........",
                                                              "........", "........"}));
    // An ellipse stays inside its box and is symmetric.
    c.Fill(0);
    Ellipse(c.dc(), 0, 0, 8, 6);
    const auto e = Picture(c, 0xFF0000);
    for (int y = 0; y < 6; ++y) {
        // Each row must read the same backwards, and the next check compares it with its mirror
        // row, so row 0 must equal row 5.
        EXPECT_EQ(e[y], std::string(e[y].rbegin(), e[y].rend())) << y;
        EXPECT_EQ(e[y], e[5 - y]) << y;
    }
    EXPECT_NE(e[0].find('#'), std::string::npos);
    EXPECT_EQ(e[0][0], '.');
    EXPECT_EQ(Picture(c, 0x0000FF)[3][4], '#');
    SelectObject(c.dc(), GetStockObject(BLACK_PEN));
    SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(Shapes, RoundRectFrameRectInvertRectAndPatBlt) {
    DibCanvas c(10, 8);
    c.Fill(0);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(c.dc(), pen);
    SelectObject(c.dc(), brush);
    ASSERT_TRUE(RoundRect(c.dc(), 0, 0, 10, 8, 6, 6));
    const auto red = Picture(c, 0xFF0000);
    const auto blue = Picture(c, 0x0000FF);
    // Corners are cut, the middle of every edge carries the pen, the inside the brush.
    EXPECT_EQ(red[0][0], '.');
    EXPECT_EQ(red[7][9], '.');
    EXPECT_EQ(red[0][5], '#');
    EXPECT_EQ(red[7][5], '#');
    EXPECT_EQ(red[4][0], '#');
    EXPECT_EQ(red[4][9], '#');
    EXPECT_EQ(blue[4][5], '#');
    // Tests left-right symmetry alone; a corner curve rounded differently on one side would fail
    // here even though the single pixels above pass.
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(red[y], std::string(red[y].rbegin(), red[y].rend())) << y;
    }
    SelectObject(c.dc(), GetStockObject(BLACK_PEN));
    SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));
    // The brush is kept, as FrameRect and PatBlt below still use it.
    DeleteObject(pen);

    c.Fill(0);
    // Covers columns 1 to 4 and rows 1 to 3. FrameRect paints a border one pixel wide inside the
    // rectangle, with the brush passed in and not with the DC's pen.
    const RECT frame{1, 1, 5, 4};
    EXPECT_NE(FrameRect(c.dc(), &frame, brush), 0);
    EXPECT_EQ(Picture(c, 0x0000FF),
              (std::vector<std::string>{"..........", ".####.....", ".#..#.....", ".####.....", "..........",
                                        "..........", "..........", ".........."}));
    const RECT inv{0, 0, 2, 2};
    // Inverts whatever is there: the black pixel (0, 0) turns white, and the blue frame pixel (1,
    // 1) goes from 0x0000FF to 0xFFFF00.
    EXPECT_TRUE(InvertRect(c.dc(), &inv));
    EXPECT_EQ(c.Argb(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(c.Argb(1, 1) & 0xFFFFFF, 0xFFFF00u);
    // PatBlt has no brush argument and paints with the selected one. From (9, 7) with sizes of -2
    // it spans columns 7 and 8 and rows 5 and 6, so the starting point itself is not painted.
    SelectObject(c.dc(), brush);
    EXPECT_TRUE(PatBlt(c.dc(), 9, 7, -2, -2, PATCOPY));  // negative sizes extend left and up
    EXPECT_EQ(c.Argb(8, 6) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(c.Argb(9, 7) & 0xFFFFFF, 0u);
    EXPECT_FALSE(PatBlt(c.dc(), 0, 0, 1, 1, SRCCOPY)) << "a source operation needs a source";
    SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}

TEST(Shapes, PenStylesDashAndWidth) {
    struct Case {
        int style;
        int width;
        const char* row;
    };
    // The patterns start at the first point of the line and repeat: dots are 3 on and 3 off,
    // dashes 18 on and 6 off, and dash-dot is 9 on, 6 off, 3 on, 6 off. The last two repeat after
    // 24 pixels, so a 30 pixel line also shows the start of the second round.
    const Case cases[] = {
        {PS_SOLID, 1, "##############################"}, {PS_DOT, 1, "###...###...###...###...###..."},
        {PS_DASH, 1, "##################......######"},  {PS_DASHDOT, 1, "#########......###......######"},
        {PS_NULL, 1, ".............................."},
    };
    for (const Case& k : cases) {
        DibCanvas c(31, 3);
        c.Fill(0);
        HPEN pen = CreatePen(k.style, k.width, RGB(0, 255, 0));
        SelectObject(c.dc(), pen);
        MoveToEx(c.dc(), 0, 1, nullptr);
        LineTo(c.dc(), 30, 1);
        // Compares columns 0 to 29, the pixels of a line that runs from 0 to 30 and leaves out its
        // end.
        EXPECT_EQ(Picture(c, 0x00FF00)[1].substr(0, 30), k.row) << k.style;
        SelectObject(c.dc(), GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
    DibCanvas c(10, 9);
    c.Fill(0);
    // A pen 3 wide is centred on the line, so at y = 4 it covers rows 3, 4 and 5.
    HPEN wide = CreatePen(PS_SOLID, 3, RGB(0, 255, 0));
    SelectObject(c.dc(), wide);
    MoveToEx(c.dc(), 2, 4, nullptr);
    LineTo(c.dc(), 8, 4);
    const auto rows = Picture(c, 0x00FF00);
    EXPECT_EQ(rows[3][5], '#');
    EXPECT_EQ(rows[4][5], '#');
    EXPECT_EQ(rows[5][5], '#');
    EXPECT_EQ(rows[1][5], '.');
    SelectObject(c.dc(), GetStockObject(BLACK_PEN));
    DeleteObject(wide);
}

// Coordinates far outside the target must cost no more than the visible part.
TEST(Shapes, HugeGeometryDrawsOnlyTheVisiblePart) {
    DibCanvas c(12, 6);
    c.Fill(0);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    SelectObject(c.dc(), pen);
    MoveToEx(c.dc(), -1000000000, 2, nullptr);
    // Two thousand million pixels long with 12 visible, so stepping along the whole line or its
    // dashes would make the test crawl.
    LineTo(c.dc(), 1000000000, 2);
    EXPECT_EQ(Picture(c, 0xFF0000)[2], "############");
    EXPECT_EQ(Picture(c, 0xFF0000)[1], "............");
    SelectObject(c.dc(), GetStockObject(NULL_PEN));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(c.dc(), brush);
    // The canvas is a speck near the centre of this ellipse and has to be filled entirely. The
    // squared radius is 10^12, which no longer fits 32 bits, so narrow arithmetic would give a
    // wrong edge.
    Ellipse(c.dc(), -1000000, -1000000, 1000000, 1000000);
    EXPECT_EQ(c.CountNot(0x0000FF), 0);
    SelectObject(c.dc(), GetStockObject(WHITE_BRUSH));
    SelectObject(c.dc(), GetStockObject(BLACK_PEN));
    DeleteObject(pen);
    DeleteObject(brush);

    DibCanvas one(1, 1);
    one.SetArgb(0, 0, 0x00ABCDEF);
    SetStretchBltMode(c.dc(), HALFTONE);
    // The full target would hold 4 * 10^12 pixels, so the stretched picture cannot be built first
    // and clipped afterwards. With a single source pixel, every visible pixel must have its
    // colour.
    ASSERT_TRUE(StretchBlt(c.dc(), -1000000, -1000000, 2000000, 2000000, one.dc(), 0, 0, 1, 1, SRCCOPY));
    EXPECT_EQ(c.CountNot(0xABCDEF), 0);

    // Two thousand million rows make a region stored row by row impractical. The queried point is
    // halfway down, where the corner curves have reached the full width.
    HRGN tall = CreateRoundRectRgn(0, 0, 10, 2000000000, 4, 2000000000);
    EXPECT_TRUE(PtInRegion(tall, 5, 1000000000));
    DeleteObject(tall);
}

TEST(Shapes, PolygonFillModes) {
    // A pentagram: the centre is inside with WINDING and outside with ALTERNATE.
    const POINT star[] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
    for (int mode : {ALTERNATE, WINDING}) {
        DibCanvas c(21, 20);
        c.Fill(0);
        // Leaves out the outline so that the pixels read below come from the fill. The shape is
        // painted with the DC's default white brush.
        SelectObject(c.dc(), GetStockObject(NULL_PEN));
        SetPolyFillMode(c.dc(), mode);
        Polygon(c.dc(), star, 5);
        // The outline goes round the centre twice: an even count is outside for ALTERNATE, a
        // non-zero one inside for WINDING. Point (10, 4) in the upper tip is enclosed once and is
        // filled in both modes.
        EXPECT_EQ(GetPixel(c.dc(), 10, 11) == RGB(255, 255, 255), mode == WINDING) << mode;
        EXPECT_EQ(GetPixel(c.dc(), 10, 4), RGB(255, 255, 255));
        SelectObject(c.dc(), GetStockObject(BLACK_PEN));
    }
}

TEST(Objects, DeletingSelectedObjectsIsSafeAndStockObjectsStay) {
    DibCanvas c(4, 4);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HGDIOBJ old = SelectObject(c.dc(), brush);
    EXPECT_EQ(old, GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_EQ(GetObjectType(brush), 0u) << "the handle is dead";
    Rectangle(c.dc(), 0, 0, 4, 4);  // the DC still holds the brush alive
    EXPECT_EQ(GetPixel(c.dc(), 1, 1), RGB(1, 2, 3));
    // Selecting the old brush ends the DC's use of the deleted one. The second DeleteObject fails
    // because the handle itself already ended with the first.
    SelectObject(c.dc(), old);
    EXPECT_FALSE(DeleteObject(brush));
    // Deleting a stock object reports success but does nothing, so code that deletes whatever it
    // was handed does not break the shared pen.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), OBJ_PEN);
    // A bitmap lives in one memory DC at a time.
    HDC other = CreateCompatibleDC(nullptr);
    // The bitmap is still selected in the canvas's own DC, so a second DC is refused with null.
    EXPECT_EQ(SelectObject(other, c.bitmap()), nullptr);
    DeleteDC(other);
    // A value that was not handed out as a handle must be answered with 0, so it has to be looked
    // up and not simply followed as a pointer.
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(0x1234)), 0u);

    // The DC brush and pen take the colours set on the DC at drawing time.
    const RECT r{0, 0, 4, 4};
    SetDCBrushColor(c.dc(), RGB(9, 9, 9));
    FillRect(c.dc(), &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    EXPECT_EQ(GetPixel(c.dc(), 3, 3), RGB(9, 9, 9));
    SelectObject(c.dc(), GetStockObject(DC_PEN));
    // Returns the previous colour, which is black on a DC where none was set. The pen was selected
    // before this call, and the line still comes out in the new colour.
    EXPECT_EQ(SetDCPenColor(c.dc(), RGB(7, 7, 7)), RGB(0, 0, 0));
    MoveToEx(c.dc(), 0, 0, nullptr);
    LineTo(c.dc(), 4, 0);
    EXPECT_EQ(GetPixel(c.dc(), 2, 0), RGB(7, 7, 7));
    SelectObject(c.dc(), GetStockObject(BLACK_PEN));
}

TEST(CairoOnDc, DrawsInLogicalCoordinatesInsideTheClipOnEveryBitmapKind) {
    struct Case {
        int bpp;
        bool topDown;
    };
    // Cairo has no packed 24-bit image format (its RGB24 takes four bytes a pixel), so the 24 bpp
    // cases cannot be drawn in place. The same picture is expected for all four layouts.
    for (const Case& k : {Case{32, true}, Case{32, false}, Case{24, true}, Case{24, false}}) {
        SCOPED_TRACE(testing::Message() << k.bpp << " bpp, top-down " << k.topDown);
        DibCanvas c(8, 6, k.bpp, k.topDown);
        c.Fill(0);
        SetViewportOrgEx(c.dc(), 2, 1, nullptr);
        IntersectClipRect(c.dc(), 0, 0, 3, 10);  // device columns 2..4
        cairo_t* cr = GdiBeginCairo(c.dc());
        ASSERT_NE(cr, nullptr);
        cairo_set_source_rgb(cr, 1, 0, 0);
        // Runs far past both sides on purpose: the clip inherited from the DC alone must cut it to
        // three columns.
        cairo_rectangle(cr, -10, 0, 100, 2);  // logical rows 0..1 = device rows 1..2
        cairo_fill(cr);
        // The context has to be ended before the pixels are examined; the bitmap is not read while
        // Cairo drawing is still open.
        GdiEndCairo(c.dc(), cr);
        EXPECT_EQ(Picture(c, 0xFF0000), (std::vector<std::string>{"........", "..###...", "..###...",
                                                                  "........", "........", "........"}));
        if (k.bpp == 32) {
            // An opaque Cairo source writes alpha 0xFF, whereas FillRect on the same kind of
            // bitmap leaves 0.
            EXPECT_EQ(c.Argb(2, 1) >> 24, 0xFFu);
        }
    }
}

TEST(SurfaceDc, DrawsAtOriginInsideClipAndKeepsSurfaceOpaque) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 10);
    // The clip is given in surface coordinates, while GetClipBox answers in the DC's own. With the
    // origin at (5, 2), the right edge 15 becomes 10 and the bottom edge 10 becomes 8.
    const RECT clip{5, 2, 15, 10};
    HDC dc = GdiCreateSurfaceDC(surface, 5, 2, &clip);
    ASSERT_NE(dc, nullptr);
    RECT box{};
    GetClipBox(dc, &box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 10);
    EXPECT_EQ(box.bottom, 8);
    HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
    // Starts at surface pixel (0, 0) and goes beyond the far edges, so nothing but the clip keeps
    // the fill off the surrounding pixels.
    const RECT r{-5, -2, 100, 100};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(10, 20, 30));
    EXPECT_TRUE(GdiDeleteSurfaceDC(dc));
    cairo_surface_flush(surface);
    const BYTE* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    auto px = [&](int x, int y) { return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4); };
    // RGB(10, 20, 30) is 0x0A141E, and here alpha is 0xFF: drawing through a surface DC leaves
    // opaque pixels, unlike drawing on a DIB. Pixel (14, 9) is the last one inside the clip.
    EXPECT_EQ(px(5, 2), 0xFF0A141Eu);
    EXPECT_EQ(px(14, 9), 0xFF0A141Eu);
    EXPECT_EQ(px(4, 2), 0u);
    EXPECT_EQ(px(15, 2), 0u);
    EXPECT_EQ(px(5, 1), 0u);
    cairo_surface_destroy(surface);

    HDC screen = GdiCreateScreenDC();
    // The DPI is shared by the process, so it is saved here and put back below for the tests that
    // run afterwards. The screen DC exists before the change and still reports 144, so the value
    // is not fixed when the DC is made.
    const int dpi = GdiGetScreenDpi();
    GdiSetScreenDpi(144);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 144);
    GdiSetScreenDpi(5);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 144) << "out-of-range values are ignored";
    GdiSetScreenDpi(dpi);
    EXPECT_GT(GetDeviceCaps(screen, HORZRES), 0);
    GdiDeleteSurfaceDC(screen);

    cairo_surface_t* a8 = cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
    // An A8 surface has no colour channels to draw on, so no DC is made for it and the surface
    // remains the test's to destroy.
    EXPECT_EQ(GdiCreateSurfaceDC(a8, 0, 0, nullptr), nullptr);
    cairo_surface_destroy(a8);
}

// Where drawing on a window's surface DC went, for showing again only that part: Cairo drawing counts
// its clip (through the DC's origin and the context's own moves), any GDI drawing the whole surface.
TEST(SurfaceDc, TellsWhereItsDrawingWent) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 100);
    // The bounds are in surface coordinates with right and bottom exclusive. They are compared
    // just when known is true; false means that the whole surface has to be taken as drawn.
    struct Case {
        const char* what;
        std::function<void(HDC)> draw;
        bool known;
        RECT bounds;
    };
    const auto cairoRect = [](double x, double y, double w, double h, double dx = 0) {
        // Copies the numbers into the returned function, since the parameters are gone when a case
        // runs it. It returns nothing because ASSERT_NE needs a void function, and a failure there
        // leaves this function but not the test.
        return [=](HDC dc) {
            cairo_t* cr = GdiBeginCairo(dc);
            ASSERT_NE(cr, nullptr);
            // Moves the context before the rectangle is added, so the clip shifts too: with dx = 7
            // the left edge becomes 10 + 7 + 5 = 22.
            cairo_translate(cr, dx, 0);
            cairo_rectangle(cr, x, y, w, h);
            cairo_clip(cr);
            cairo_set_source_rgb(cr, 1, 0, 0);
            // Paint covers the whole clip, which makes the clip's rectangle the area expected in
            // the table.
            cairo_paint(cr);
            GdiEndCairo(dc, cr);
        };
    };
    const auto fill = [](HDC dc) {
        HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
        const RECT r{0, 0, 4, 4};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    };
    // Two paints are joined in one box: (5, 2) to (7, 4) and (55, 52) to (65, 62) give (5, 2) to
    // (65, 62). A box reaching past the surface is cut at 200 by 100. Any mix with GDI drawing is
    // unknown in either order.
    const std::vector<Case> cases{
        {"nothing", [](HDC) {}, true, RECT{0, 0, 0, 0}},
        // The DC's client origin is at (5, 2) of the surface.
        {"a clipped Cairo paint", cairoRect(10, 20, 30, 5), true, RECT{15, 22, 45, 27}},
        {"a moved Cairo context", cairoRect(10, 20, 30, 5, 7), true, RECT{22, 22, 52, 27}},
        {"two Cairo paints", [&](HDC dc) { cairoRect(0, 0, 2, 2)(dc); cairoRect(50, 50, 10, 10)(dc); }, true,
         RECT{5, 2, 65, 62}},
        {"a Cairo paint past the surface", cairoRect(150, 80, 500, 500), true, RECT{155, 82, 200, 100}},
        {"GDI drawing", fill, false, RECT{}},
        {"Cairo, then GDI", [&](HDC dc) { cairoRect(0, 0, 2, 2)(dc); fill(dc); }, false, RECT{}},
        {"GDI, then Cairo", [&](HDC dc) { fill(dc); cairoRect(0, 0, 2, 2)(dc); }, false, RECT{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new DC for each case starts with nothing recorded, although the surface keeps the
        // pixels of the earlier cases.
        HDC dc = GdiCreateSurfaceDC(surface, 5, 2, nullptr);
        ASSERT_NE(dc, nullptr);
        c.draw(dc);
        // Starts at -1 so that the "nothing" case proves that the call really stored an empty
        // rectangle of zeros.
        RECT bounds{-1, -1, -1, -1};
        ASSERT_EQ(GdiSurfaceDCDrawnBounds(dc, &bounds), c.known);
        if (c.known) {
            EXPECT_EQ(bounds.left, c.bounds.left);
            EXPECT_EQ(bounds.top, c.bounds.top);
            EXPECT_EQ(bounds.right, c.bounds.right);
            EXPECT_EQ(bounds.bottom, c.bounds.bottom);
        }
        GdiDeleteSurfaceDC(dc);
    }
    cairo_surface_destroy(surface);
}

}  // namespace
}  // namespace np::gdi::test
