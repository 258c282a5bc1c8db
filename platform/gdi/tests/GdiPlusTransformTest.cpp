// GDI+ world transforms, pens, paths, rotated text and images: where the ink lands on a bitmap.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>

#include "platform/gdi/GdiPlus.h"

namespace Gdiplus {
namespace {

constexpr ARGB kRed = 0xFFFF0000u;

bool Inked(Bitmap& b, int x, int y) {
    Color c;
    b.GetPixel(x, y, &c);
    return c.GetA() > 128;
}

// The bounding box of the ink.
RECT InkBox(Bitmap& b) {
    RECT r{INT_MAX, INT_MAX, -1, -1};
    for (UINT y = 0; y < b.GetHeight(); ++y) {
        for (UINT x = 0; x < b.GetWidth(); ++x) {
            if (Inked(b, static_cast<int>(x), static_cast<int>(y))) {
                r.left = std::min<LONG>(r.left, static_cast<LONG>(x));
                r.top = std::min<LONG>(r.top, static_cast<LONG>(y));
                r.right = std::max<LONG>(r.right, static_cast<LONG>(x) + 1);
                r.bottom = std::max<LONG>(r.bottom, static_cast<LONG>(y) + 1);
            }
        }
    }
    return r;
}

TEST(GdiPlusMatrix, OperationsComposeInTheirOrder) {
    const struct {
        const char* what;
        std::function<void(Matrix&)> build;
        PointF in;
        PointF out;
    } cases[] = {
        {"translate", [](Matrix& m) { m.Translate(5, -3); }, {1, 1}, {6, -2}},
        {"rotate a quarter turn clockwise on the screen", [](Matrix& m) { m.Rotate(90); }, {10, 0}, {0, 10}},
        {"rotate, then translate (prepended)",
         [](Matrix& m) {
             m.Translate(50, 50);
             m.Rotate(90);
         },
         {10, 0},
         {50, 60}},
        {"translate, then rotate (appended)",
         [](Matrix& m) {
             m.Translate(50, 50);
             m.Rotate(90, MatrixOrderAppend);
         },
         {10, 0},
         {-50, 60}},
        {"scale", [](Matrix& m) { m.Scale(2, -1); }, {3, 4}, {6, -4}},
        {"rotate about a point", [](Matrix& m) { m.RotateAt(180, PointF(10, 10)); }, {12, 10}, {8, 10}},
        {"elements", [](Matrix& m) { m.SetElements(1, 2, 3, 4, 5, 6); }, {1, 1}, {9, 12}},
    };
    for (const auto& c : cases) {
        Matrix m;
        c.build(m);
        PointF p = c.in;
        m.TransformPoints(&p, 1);
        EXPECT_NEAR(p.X, c.out.X, 1e-4) << c.what;
        EXPECT_NEAR(p.Y, c.out.Y, 1e-4) << c.what;
        // The inverse brings the point back.
        Matrix inverse(m);
        ASSERT_EQ(inverse.Invert(), Ok) << c.what;
        inverse.TransformPoints(&p, 1);
        EXPECT_NEAR(p.X, c.in.X, 1e-3) << c.what;
        EXPECT_NEAR(p.Y, c.in.Y, 1e-3) << c.what;
    }
    Matrix flat(1, 2, 2, 4, 0, 0);
    EXPECT_FALSE(flat.IsInvertible());
    EXPECT_EQ(flat.Invert(), InvalidParameter);
    EXPECT_TRUE(Matrix().IsIdentity());
}

TEST(GdiPlusTransform, FillsFollowTheWorldTransform) {
    Bitmap b(100, 100);
    Graphics g(&b);
    g.TranslateTransform(50, 50);
    g.RotateTransform(90);
    SolidBrush red{Color(kRed)};
    ASSERT_EQ(g.FillRectangle(&red, RectF(0, 0, 20, 10)), Ok);
    const RECT ink = InkBox(b);
    EXPECT_EQ(ink.left, 40);
    EXPECT_EQ(ink.right, 50);
    EXPECT_EQ(ink.top, 50);
    EXPECT_EQ(ink.bottom, 70);

    Matrix now;
    g.GetTransform(&now);
    REAL e[6];
    now.GetElements(e);
    EXPECT_NEAR(e[4], 50, 1e-5);
    Matrix flat(1, 1, 1, 1, 0, 0);
    EXPECT_EQ(g.SetTransform(&flat), InvalidParameter) << "a transform that flattens everything is refused";
    EXPECT_EQ(g.ScaleTransform(0, 1), InvalidParameter);
    g.ResetTransform();
    g.GetTransform(&now);
    EXPECT_TRUE(now.IsIdentity());
}

TEST(GdiPlusPen, WidthCapsAndDashes) {
    struct Case {
        const char* what;
        std::function<void(Pen&)> set;
        POINT inked;
        POINT clear;
    };
    const Case cases[] = {
        {"flat caps end at the end points", [](Pen& p) { p.SetStartCap(LineCapFlat); }, {10, 18}, {8, 20}},
        {"square caps reach half the width beyond",
         [](Pen& p) { p.SetLineCap(LineCapSquare, LineCapSquare, DashCapFlat); },
         {7, 17},
         {5, 20}},
        {"round caps are round",
         [](Pen& p) { p.SetLineCap(LineCapRound, LineCapRound, DashCapRound); },
         {8, 20},
         {7, 17}},
        {"dashes of three widths and gaps of one",
         [](Pen& p) { p.SetDashStyle(DashStyleDash); },
         {12, 20},
         {30, 20}},
        {"custom dashes",
         [](Pen& p) {
             const REAL pattern[] = {1, 4};
             p.SetDashPattern(pattern, 2);
         },
         {12, 20},
         {17, 20}},
    };
    for (const auto& c : cases) {
        Bitmap b(80, 40);
        Graphics g(&b);
        Pen pen(Color(kRed), 6);
        c.set(pen);
        ASSERT_EQ(g.DrawLine(&pen, 10.0f, 20.0f, 70.0f, 20.0f), Ok) << c.what;
        EXPECT_TRUE(Inked(b, c.inked.x, c.inked.y)) << c.what;
        EXPECT_FALSE(Inked(b, c.clear.x, c.clear.y)) << c.what;
    }
    // The line is 6 wide, centred on its points.
    Bitmap b(80, 40);
    Graphics g(&b);
    Pen six(Color(kRed), 6);
    g.DrawLine(&six, 10.0f, 20.0f, 70.0f, 20.0f);
    EXPECT_FALSE(Inked(b, 40, 16));
    EXPECT_TRUE(Inked(b, 40, 17));
    EXPECT_TRUE(Inked(b, 40, 22));
    EXPECT_FALSE(Inked(b, 40, 23));
    Pen pen(Color(kRed), 1);
    EXPECT_EQ(pen.SetWidth(-1), InvalidParameter);
    const REAL bad[] = {1, 0};
    EXPECT_EQ(pen.SetDashPattern(bad, 2), InvalidParameter);
}

TEST(GdiPlusPen, ZeroWidthIsOneDevicePixelWhateverTheScale) {
    Bitmap b(100, 100);
    Graphics g(&b);
    g.ScaleTransform(4, 4);
    Pen thin(Color(kRed), 0);
    g.DrawLine(&thin, 1.0f, 10.0f, 20.0f, 10.0f);
    int column = 0;
    for (int y = 0; y < 100; ++y) {
        column += Inked(b, 40, y);
    }
    EXPECT_EQ(column, 1);
    Pen wide(Color(kRed), 2);
    g.DrawLine(&wide, 1.0f, 20.0f, 20.0f, 20.0f);
    column = 0;
    for (int y = 60; y < 100; ++y) {
        column += Inked(b, 40, y);
    }
    EXPECT_EQ(column, 8) << "a pen of width 2 is scaled with the world";
}

TEST(GdiPlusPath, FillModesDecideTheHoles) {
    for (FillMode mode : {FillModeAlternate, FillModeWinding}) {
        Bitmap b(60, 60);
        Graphics g(&b);
        GraphicsPath path(mode);
        path.AddRectangle(RectF(5, 5, 50, 50));
        path.AddRectangle(RectF(20, 20, 20, 20));
        SolidBrush red{Color(kRed)};
        ASSERT_EQ(g.FillPath(&red, &path), Ok);
        EXPECT_TRUE(Inked(b, 10, 10));
        EXPECT_EQ(Inked(b, 30, 30), mode == FillModeWinding)
            << "the inner square, both drawn the same way round";
    }
}

TEST(GdiPlusPath, ArcsAndCurvesPassWhereTheyShould) {
    Bitmap b(220, 120);
    Graphics g(&b);
    Pen pen(Color(kRed), 3);
    // On a 200 x 100 ellipse the 45 degree ray meets it at (44.7, 44.7) from the centre: GDI+ angles
    // are angles on the screen, not the ellipse's parameter.
    ASSERT_EQ(g.DrawArc(&pen, 0, 0, 200, 100, 0, 90), Ok);
    EXPECT_TRUE(Inked(b, 144, 94));
    EXPECT_TRUE(Inked(b, 199, 50)) << "starts at 0 degrees";
    EXPECT_TRUE(Inked(b, 100, 99)) << "ends at 90 degrees";
    EXPECT_FALSE(Inked(b, 1, 50)) << "no other quarter";
    Bitmap c(120, 60);
    Graphics gc(&c);
    gc.DrawBezier(&pen, PointF(0, 50), PointF(0, 0), PointF(100, 0), PointF(100, 50));
    EXPECT_TRUE(Inked(c, 50, 12)) << "the curve's middle at t = 1/2";
    EXPECT_FALSE(Inked(c, 50, 40));

    GraphicsPath path;
    path.AddLine(0, 0, 10, 0);
    path.AddLine(20, 0, 20, 10);  // joined to the line before by a line of its own
    path.AddBezier(PointF(20, 10), PointF(20, 20), PointF(0, 20), PointF(0, 10));
    path.CloseFigure();
    EXPECT_EQ(path.GetPointCount(), 7);
    RectF bounds;
    path.GetBounds(&bounds);
    EXPECT_EQ(bounds.Width, 20);
    EXPECT_EQ(bounds.Height, 20);
    Matrix twice;
    twice.Scale(2, 2);
    path.Transform(&twice);
    path.GetBounds(&bounds);
    EXPECT_EQ(bounds.Width, 40);
}

TEST(GdiPlusTransform, TextAndImagesTurnWithTheWorld) {
    FontFamily family(L"微软雅黑");
    Font font(&family, 20, FontStyleRegular, UnitPixel);
    SolidBrush red{Color(kRed)};
    Bitmap flat(200, 200);
    Graphics gf(&flat);
    gf.SetTextRenderingHint(TextRenderingHintAntiAlias);
    gf.DrawString(L"图纸图纸", -1, &font, PointF(20, 90), &red);
    const RECT across = InkBox(flat);
    Bitmap turned(200, 200);
    Graphics gt(&turned);
    gt.SetTextRenderingHint(TextRenderingHintAntiAlias);
    gt.TranslateTransform(100, 20);
    gt.RotateTransform(90);
    gt.DrawString(L"图纸图纸", -1, &font, PointF(0, 0), &red);
    const RECT down = InkBox(turned);
    ASSERT_GT(across.right, across.left);
    ASSERT_GT(down.bottom, down.top);
    EXPECT_GT(across.right - across.left, 3 * (across.bottom - across.top));
    EXPECT_GT(down.bottom - down.top, 3 * (down.right - down.left)) << "the text runs downwards";
    EXPECT_LT(down.right, 101) << "rotated clockwise: it lies left of the origin";

    Bitmap sprite(20, 10);
    Graphics gs(&sprite);
    gs.Clear(Color(kRed));
    Bitmap canvas(100, 100);
    Graphics gc(&canvas);
    gc.TranslateTransform(50, 50);
    gc.RotateTransform(90);
    ASSERT_EQ(gc.DrawImage(&sprite, 0, 0), Ok);
    const RECT image = InkBox(canvas);
    EXPECT_EQ(image.right - image.left, 10);
    EXPECT_EQ(image.bottom - image.top, 20);
    EXPECT_EQ(image.left, 40);
}

}  // namespace
}  // namespace Gdiplus
