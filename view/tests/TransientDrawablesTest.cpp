// The rubber band, the guide lines, the point alignment helpers and the transient polygon and
// polyline: what they draw in a view, and how they join and leave the view and the snap manager.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kit/ge/GeCircArc3d.h"
#include "kit/ge/GeLineSeg3d.h"
#include "view/tests/EditorTestSupport.h"
#include "view/tests/RecordingViewportDraw.h"
#include "view/tools/GuideLines.h"
#include "view/tools/PointAlign.h"
#include "view/tools/QZPolygon.h"
#include "view/tools/QZPolyline.h"
#include "view/tools/RubberBand.h"

using namespace editor_test;
using view_test::CRecordingViewportDraw;
using view_test::TDrawnShape;

namespace {

// Most tests here call viewportDraw directly on a recording draw object and inspect the shapes it
// collected, so those drawables are given null view, model and snap manager. The tests about
// joining and leaving go through Param() instead, which supplies the fixture's real view and
// m_snap.
class TransientDrawablesTest : public EditorTest {
protected:
    // A band from a to b in a plain top view at 10 pixels per unit, 400 x 300 pixels, text height h.
    CRubberBandPtr Band(const OdGePoint3d& a, const OdGePoint3d& b, int precision, double h, int angle) {
        // The null second argument of Init leaves the band out of any view; it exists just to be
        // drawn into a recorder. The scale factor is fixed at 1.0, so tests that need another
        // factor call Init themselves.
        auto band = odrxCreateObjectAs<CRubberBand>(L"CRubberBand");
        band->Init(m_view.database, nullptr, a, h, precision, 1.0, angle, 1, 1);
        band->SetEndPoint(b);
        return band;
    }
    // The view is centred on the origin, so 400 x 300 pixels at 10 per unit show x from -20 to 20
    // and y from -15 to 15. The border figures in the tests below follow from this.
    static CRecordingViewportDraw TopView() {
        return CRecordingViewportDraw(OdGePoint3d(0, 0, 0), OdGeVector3d(0, 1, 0), 10, 400, 300);
    }
    // A call makes a new model but hands out the same view and the same m_snap, so counts taken
    // from View() and Snap() cover whatever was attached through it.
    std::shared_ptr<TEntityAddToViewParam> Param() {
        auto param = std::make_shared<TEntityAddToViewParam>();
        param->view = OdGsViewPtr(View());
        param->model = m_bitmap->createModel();
        param->snapManager = m_snap;
        return param;
    }
    void SetUp() override {
        EditorTest::SetUp();
        m_snap = odrxCreateObjectAs<IQZSnapManager>(kSnapManagerClassName);
    }
    // The downcast is unchecked. It holds only as long as the class registered under
    // kSnapManagerClassName is CTestSnapManager or derives from it.
    CTestSnapManager& Snap() { return static_cast<CTestSnapManager&>(*m_snap); }

    IQZSnapManagerPtr m_snap;
};

double Degrees(double d) {
    return d * std::numbers::pi / 180.0;
}

}  // namespace

// The angle flag is on here, yet neither a length nor an angle label may appear: a band whose ends
// coincide has no direction to dash along or measure from.
TEST_F(TransientDrawablesTest, BandOfZeroLengthIsOnePlainSegmentWithoutLabels) {
    auto band = Band(OdGePoint3d(3, 4, 0), OdGePoint3d(3, 4, 0), 2, 1.0, 1);
    CRecordingViewportDraw vd = TopView();
    band->viewportDraw(&vd);
    ASSERT_EQ(vd.shapes.size(), 1u);
    EXPECT_EQ(vd.shapes[0].kind, TDrawnShape::kPolyline);
    EXPECT_EQ(vd.shapes[0].color, 40);
    EXPECT_TRUE(vd.Of(TDrawnShape::kText).empty());
}

TEST_F(TransientDrawablesTest, HorizontalBandIsDashedWithItsLengthCentredAboveAndNoAngle) {
    auto band = Band(OdGePoint3d(0, 0, 0), OdGePoint3d(10, 0, 0), 2, 1.0, 1);
    CRecordingViewportDraw vd = TopView();
    band->viewportDraw(&vd);
    // 20 px dashes, 10 px gaps at 10 px per unit from the upper point (the end when level) leftwards:
    // 10..8, 7..5, 4..2, 1..0, the last ending on the lower point.
    const auto dashes = vd.Of(TDrawnShape::kPolyline, 40);
    // The band is 100 px and a dash with its gap takes 30, which gives three full dashes and a
    // last one cut to 10 px.
    ASSERT_EQ(dashes.size(), 4u);
    EXPECT_NEAR(dashes[0].points[0].x, 10, 1e-9);
    EXPECT_NEAR(dashes[0].points[1].x, 8, 1e-9);
    EXPECT_NEAR(dashes[3].points[0].x, 1, 1e-9);
    EXPECT_NEAR(dashes[3].points[1].x, 0, 1e-9);
    const auto texts = vd.Of(TDrawnShape::kText);
    ASSERT_EQ(texts.size(), 1u) << "no angle label for a band pointing right";
    EXPECT_EQ(texts[0].text, L"10.00");
    EXPECT_EQ(texts[0].color, 40);
    // The text is anchored at its left end, so half the measured width must be added to reach its
    // middle. The width is measured with the same database, string and height as the drawn label.
    const double w = LabelTextWidth(m_view.database.get(), L"10.00", 1.0);
    // A width of zero would let a label that merely starts at the middle of the band pass the
    // centring check.
    EXPECT_GT(w, 0);
    EXPECT_NEAR(texts[0].points[0].x + w / 2, 5.0, 1e-9) << "centred on the band";
    EXPECT_NEAR(texts[0].points[0].y, 1.0, 1e-9) << "one text height above";
    EXPECT_TRUE(texts[0].direction.isEqualTo(OdGeVector3d(1, 0, 0)));
    EXPECT_TRUE(vd.Of(TDrawnShape::kPolyline, 7).empty()) << "no angle marker";
}

TEST_F(TransientDrawablesTest, BandPointingLeftMarksAHalfCircleAndReads180Degrees) {
    auto band = Band(OdGePoint3d(0, 0, 0), OdGePoint3d(-10, 0, 0), 2, 1.0, 1);
    CRecordingViewportDraw vd = TopView();
    band->viewportDraw(&vd);
    // Colour 7 separates the angle marker and its label from the band's own dashes and length
    // label, which use colour 40.
    const auto dots = vd.Of(TDrawnShape::kPolyline, 7);
    ASSERT_GT(dots.size(), 20u);
    int onAxis = 0;
    int onArc = 0;
    for (const TDrawnShape& dot : dots) {
        ASSERT_EQ(dot.points.size(), 2u);
        EXPECT_TRUE(dot.points[0].isEqualTo(dot.points[1])) << "single points";
        const OdGePoint3d& p = dot.points[0];
        // The test on x is needed as well as the one on y. The arc's last dot lies at (-10, 0),
        // also on the axis line, and counts as arc only because its x is negative.
        if (std::fabs(p.y) < 1e-9 && p.x >= -1e-9) {
            ++onAxis;  // the start and the dotted horizontal to the right, every 10 px (1 unit)
        } else {
            ++onArc;
            EXPECT_NEAR(p.distanceTo(OdGePoint3d(0, 0, 0)), 10, 1e-9);
            // The small allowance lets the last dot, whose sine of pi is not exactly zero in
            // floating point, still pass.
            EXPECT_GE(p.y, -1e-9) << "the upper half";
        }
    }
    EXPECT_EQ(onAxis, 11) << "the start and 1..10 along the axis";
    // The radius is 100 px, so the half circle is about 314 px long and takes 31 dots.
    EXPECT_EQ(onArc, int(10 * std::numbers::pi)) << "one dot per 10 px of arc, the last at the band's end";
    const auto texts = vd.Of(TDrawnShape::kText, 7);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, L"180\u00B0");
    EXPECT_TRUE(texts[0].direction.isEqualTo(OdGeVector3d(1, 0, 0))) << "written along the screen";
}

// A band pointing straight down reads 90 degrees, not 270 or -90: the label gives the size of the
// angle to the axis, and the marker stays in the lower right quarter.
TEST_F(TransientDrawablesTest, BandBelowTheHorizontalMarksTheArcFromTheBandUpToTheAxis) {
    auto band = Band(OdGePoint3d(0, 0, 0), OdGePoint3d(0, -10, 0), 2, 1.0, 1);
    CRecordingViewportDraw vd = TopView();
    band->viewportDraw(&vd);
    for (const TDrawnShape& dot : vd.Of(TDrawnShape::kPolyline, 7)) {
        EXPECT_LE(dot.points[0].y, 1e-9);
        EXPECT_GE(dot.points[0].x, -1e-9);
    }
    const auto texts = vd.Of(TDrawnShape::kText, 7);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, L"90\u00B0");
}

// The decimals are cut off, not rounded, at precision 0: 2.9 reads "2". The factor multiplies the
// length before it is written, so 2.0 at factor 2.5 with one decimal gives "5.0".
TEST_F(TransientDrawablesTest, LengthLabelFollowsPrecisionAndFactor) {
    struct Case {
        double length;
        int precision;
        double factor;
        const wchar_t* label;
    };
    // The last case comes to 1000000000000.4, which is beyond the range of a 32-bit integer and
    // must still be written out in full, without an exponent.
    const Case cases[] = {
        {2.9, 0, 1.0, L"2"},
        {2.9, 2, 1.0, L"2.90"},
        {2.0, 1, 2.5, L"5.0"},
        {2.0, 0, 5e11 + 0.2, L"1000000000000"},
    };
    for (const Case& c : cases) {
        auto band = odrxCreateObjectAs<CRubberBand>(L"CRubberBand");
        band->Init(m_view.database, nullptr, OdGePoint3d(0, 0, 0), 1.0, c.precision, c.factor, 0, 1, 1);
        band->SetEndPoint(OdGePoint3d(c.length, 0, 0));
        CRecordingViewportDraw vd = TopView();
        band->viewportDraw(&vd);
        EXPECT_EQ(band->LabelText().str(), c.label) << c.length;
    }
}

// Dashing the whole band at a 30 px step would take over 300,000 pieces for each paint. The band
// must therefore be clipped to the view before it is divided.
TEST_F(TransientDrawablesTest, BandFarLongerThanTheViewDrawsOnlyTheDashesOnScreen) {
    // Zoomed far in: a million units at 10 px each. Only what the 400 x 300 view shows is dashed.
    auto band = Band(OdGePoint3d(-5, 0, 0), OdGePoint3d(1e6, 0, 0), 2, 1.0, 0);
    CRecordingViewportDraw vd = TopView();
    band->viewportDraw(&vd);
    const auto dashes = vd.Of(TDrawnShape::kPolyline, 40);
    ASSERT_FALSE(dashes.empty());
    // Only x from -5 to 20 is both on the band and on screen. That is 25 units at 3 per step,
    // about nine dashes, so 20 leaves room for partial ones at the edges.
    EXPECT_LT(dashes.size(), 20u);
    for (const TDrawnShape& dash : dashes) {
        // A dash may cross the border, so it is enough that its nearer end lies inside. Demanding
        // both ends inside would reject a correct dash at the edge.
        EXPECT_LE(std::min(dash.points[0].x, dash.points[1].x), 20.0 + 1e-9);
        EXPECT_GE(std::max(dash.points[0].x, dash.points[1].x), -20.0 - 1e-9);
        // The dashes keep their places: each starts a whole number of 3-unit steps from the upper
        // point (the end point, the band being level).
        const double fromUpper = 1e6 - std::max(dash.points[0].x, dash.points[1].x);
        // std::remainder gives the signed distance to the nearest multiple, so a value a hair
        // under 3 reads as almost 0 instead of almost 3. The tolerance is wider than elsewhere
        // because fromUpper is close to a million and carries a larger rounding error.
        EXPECT_NEAR(std::remainder(fromUpper, 3.0), 0.0, 1e-6);
    }
}

TEST_F(TransientDrawablesTest, LabelsReadLeftToRightAndAWideOneStartsBeforeTheLeftEnd) {
    // Drawn right to left: the label still starts at the left end and runs to the right.
    auto band = Band(OdGePoint3d(1, 0, 0), OdGePoint3d(0, 0, 0), 1, 2.0, 0);
    CRecordingViewportDraw vd = TopView();
    band->viewportDraw(&vd);
    const auto texts = vd.Of(TDrawnShape::kText);
    ASSERT_EQ(texts.size(), 1u);
    const double w = LabelTextWidth(m_view.database.get(), texts[0].text, 2.0);
    // Without this guard the test could pass on a label that fits inside the band, and the
    // overhanging case would go unchecked.
    ASSERT_GT(w, 1.0) << "the label is wider than the band";
    // The band's middle is at 0.5 and the label starts half its width before that: 0.5 - w/2
    // equals -(w - 1)/2. A width of 5 would start at -2.
    EXPECT_NEAR(texts[0].points[0].x, -(w - 1.0) / 2, 1e-9) << "half the excess before the left end";
    EXPECT_TRUE(texts[0].direction.isEqualTo(OdGeVector3d(1, 0, 0)));

    // Falling to the right: read from the upper left point down along the band.
    auto falling = Band(OdGePoint3d(10, 0, 0), OdGePoint3d(0, 10, 0), 2, 1.0, 0);
    CRecordingViewportDraw vd2 = TopView();
    falling->viewportDraw(&vd2);
    const auto t2 = vd2.Of(TDrawnShape::kText);
    ASSERT_EQ(t2.size(), 1u);
    // The band itself runs from (10, 0) up to (0, 10), which is direction (-1, 1). The text takes
    // the opposite one so that it does not stand on its head.
    EXPECT_TRUE(t2[0].direction.isEqualTo(OdGeVector3d(1, -1, 0).normal()));
}

TEST_F(TransientDrawablesTest, LabelsKeepReadingLeftToRightInATurnedView) {
    // Up is -x: world +y runs to the right on screen. A band along +y reads along +y.
    auto band = Band(OdGePoint3d(0, 10, 0), OdGePoint3d(0, 0, 0), 2, 1.0, 0);
    // TopView has +y up, so the turned view is built by hand. The band runs from y = 10 to y = 0,
    // right to left on this screen, and its text must be reversed by screen direction, not by
    // world x.
    CRecordingViewportDraw vd(OdGePoint3d(0, 0, 0), OdGeVector3d(-1, 0, 0), 10, 400, 300);
    band->viewportDraw(&vd);
    const auto texts = vd.Of(TDrawnShape::kText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].direction.isEqualTo(OdGeVector3d(0, 1, 0)));
}

// The base point is the origin, the cursor lies 100 units away and the matrix is the identity, so
// the tolerance is in plain units. A snapped point is turned about the base and keeps its distance
// of 100; a projection onto the ray from 37 to 30 degrees would leave only about 99.3.
TEST_F(TransientDrawablesTest, SnapPointToAngleTakesTheNearestTableAngle) {
    struct Case {
        double degrees;
        double expected;  // NaN: not snapped
        double tolerance;
    };
    // NaN marks the rows that must not snap. It has to be tested with std::isnan, because NaN
    // compares unequal even to itself.
    const double no = std::nan("");
    // 37.5 is exactly between 30 and 45 and goes to the lower one. 10 goes to 30, so 0 is not
    // among the angles offered. -179.5 is half a degree from 180 across the seam and must not be
    // treated as almost a full turn away. At 37 degrees the ray at 30 is about 12 units off,
    // inside a tolerance of 50 but outside 5.
    const Case cases[] = {
        {37, 30, 50},   {37.5, 30, 50}, {40, 45, 50}, {-50, -45, 50}, {10, 30, 50},
        {179, 180, 50}, {52, 45, 50},   {53, 60, 50}, {37, no, 5},    {-179.5, 180, 50},
    };
    const OdGeMatrix3d identity;
    for (const Case& c : cases) {
        const OdGePoint3d start(100 * std::cos(Degrees(c.degrees)), 100 * std::sin(Degrees(c.degrees)), 0);
        // The point is passed by reference and overwritten on success, so start keeps the original
        // for the check that a refusal leaves it untouched.
        OdGePoint3d p = start;
        const bool snapped = SnapPointToAngle(identity, OdGePoint3d(0, 0, 0), p, c.tolerance);
        if (std::isnan(c.expected)) {
            EXPECT_FALSE(snapped) << c.degrees;
            EXPECT_TRUE(p.isEqualTo(start)) << c.degrees;
            continue;
        }
        ASSERT_TRUE(snapped) << c.degrees;
        EXPECT_NEAR(p.x, 100 * std::cos(Degrees(c.expected)), 1e-9) << c.degrees;
        EXPECT_NEAR(p.y, 100 * std::sin(Degrees(c.expected)), 1e-9) << c.degrees;
    }
}

// The tolerance is measured after the matrix, in device pixels, while the point is read and
// written back in world units. At a scale of 10, an offset of 0.3 units counts as 3 pixels.
TEST_F(TransientDrawablesTest, AlignPointOrthoPrefersTheRowAndWorksThroughTheMatrix) {
    OdGeMatrix3d toDevice = OdGeMatrix3d::scaling(10.0);
    // Both offsets, 3 pixels in x and 2 in y, are within the tolerance of 5. Only y is pulled onto
    // the reference point; x keeps its 10.3.
    OdGePoint3d both(10.3, 20.2, 0);
    ASSERT_TRUE(AlignPointOrtho(toDevice, OdGePoint3d(10, 20, 0), both, 5));
    EXPECT_TRUE(both.isEqualTo(OdGePoint3d(10.3, 20, 0))) << "the horizontal wins";
    // The x offset is 4 pixels and the y offset 50, so just the column is in reach and x alone
    // changes.
    OdGePoint3d column(10.4, 25, 0);
    ASSERT_TRUE(AlignPointOrtho(toDevice, OdGePoint3d(10, 20, 0), column, 5));
    EXPECT_TRUE(column.isEqualTo(OdGePoint3d(10, 25, 0)));
    OdGePoint3d far(10.6, 20.6, 0);
    EXPECT_FALSE(AlignPointOrtho(toDevice, OdGePoint3d(10, 20, 0), far, 5)) << "6 device pixels off both";
    EXPECT_TRUE(far.isEqualTo(OdGePoint3d(10.6, 20.6, 0)));
}

// The second point sets only the direction here: it lies at x = 1, but the dashes go on to the
// border at x = 20.
TEST_F(TransientDrawablesTest, GuidesAreFineDashesToTheBorderOfTheView) {
    auto line = odrxCreateObjectAs<CReferenceLine>(L"CReferenceLine");
    line->Init(m_view.database, OdGsViewPtr(), OdGsModelPtr(), IQZSnapManagerPtr(), OdGePoint3d(0, 0, 0),
               OdGePoint3d(1, 0, 0));
    CRecordingViewportDraw vd = TopView();  // 400 px wide at 10 px per unit: the border at x = 20
    line->viewportDraw(&vd);
    const auto dashes = vd.Of(TDrawnShape::kPolyline, 3);
    ASSERT_FALSE(dashes.empty());
    // Equal counts mean nothing but guide dashes was drawn, so the stretch between the two points
    // gets no solid segment.
    EXPECT_EQ(vd.shapes.size(), dashes.size());
    EXPECT_NEAR(dashes[0].points[0].x, 0.2, 1e-9) << "2 px from the first point";
    EXPECT_NEAR(dashes[0].points[1].x, 0.6, 1e-9) << "4 px long";
    EXPECT_NEAR(dashes[1].points[0].x, 0.8, 1e-9) << "2 px gap";
    EXPECT_LE(dashes.back().points[0].x, 20.0);
    // One dash and its gap take 6 px, or 0.6 units. One step further must fall past the border,
    // otherwise the guide stopped too early.
    EXPECT_GT(dashes.back().points[0].x + 0.6, 20.0) << "runs to the border";

    // Shorter than a pixel: the plain segment.
    line->SetEndPoint(OdGePoint3d(0.05, 0, 0));
    CRecordingViewportDraw shortDraw = TopView();
    line->viewportDraw(&shortDraw);
    ASSERT_EQ(shortDraw.shapes.size(), 1u);
    EXPECT_EQ(shortDraw.shapes[0].color, 40);
}

TEST_F(TransientDrawablesTest, AngleLegsAndProportionLineDrawWhatTheyHold) {
    auto angle = odrxCreateObjectAs<C3PointAngular>(L"C3PointAngular");
    // Init gives the apex only; the legs come from the two setters. Drawn before they are called,
    // the object still yields one segment.
    angle->Init(OdGsViewPtr(), OdGsModelPtr(), IQZSnapManagerPtr(), OdGePoint3d(1, 1, 0));
    CRecordingViewportDraw one = TopView();
    angle->viewportDraw(&one);
    EXPECT_EQ(one.Of(TDrawnShape::kPolyline, 40).size(), 1u) << "a degenerate leg rather than nothing";
    angle->SetFirstPoint(OdGePoint3d(5, 1, 0));
    angle->SetSecondPoint(OdGePoint3d(1, 5, 0));
    CRecordingViewportDraw two = TopView();
    angle->viewportDraw(&two);
    EXPECT_EQ(two.Of(TDrawnShape::kPolyline, 40).size(), 2u);

    auto line = odrxCreateObjectAs<CProportionLine>(L"CProportionLine");
    line->Init(OdGsViewPtr(), OdGsModelPtr(), IQZSnapManagerPtr(), OdGePoint3d(1, 1, 7));
    EXPECT_EQ(line->StartPoint().z, 0) << "on the plane z = 0";
    line->SetEndPoint(OdGePoint3d(5, 1, 3));
    CRecordingViewportDraw plain = TopView();
    line->viewportDraw(&plain);
    EXPECT_EQ(plain.shapes.size(), 1u);
    EXPECT_EQ(plain.Of(TDrawnShape::kPolyline, 40).size(), 1u);
    // The extension adds the guide in colour 3 and leaves the solid line as it was. From the end
    // at x = 5 there are 15 units to the border, room for well over ten dashes at a 6 px step.
    line->SetExtension(1);
    CRecordingViewportDraw guided = TopView();
    line->viewportDraw(&guided);
    EXPECT_EQ(guided.Of(TDrawnShape::kPolyline, 40).size(), 1u);
    EXPECT_GT(guided.Of(TDrawnShape::kPolyline, 3).size(), 10u) << "the dashed guide beyond the end";
}

TEST_F(TransientDrawablesTest, DrawablesJoinAndLeaveTheViewAndTheSnapManagersList) {
    // Counts are compared with this baseline because the fixture's view may already hold drawables
    // of its own.
    const unsigned before = View()->numDrawables();
    auto band = odrxCreateObjectAs<CRubberBand>(L"CRubberBand");
    auto param = Param();
    band->Init(m_view.database, param, OdGePoint3d(0, 0, 0), 1.0, 2, 1.0, 0, 1, 1);
    EXPECT_EQ(View()->numDrawables(), before + 1);
    // The list holds plain pointers to the drawables, so an entry left behind after EraseFromView
    // could outlive its object. That is why the list must be empty afterwards.
    EXPECT_EQ(Snap().transients, std::vector<const OdGiDrawable*>{band.get()});
    // Init again while attached: out first, then in again, once.
    band->Init(m_view.database, param, OdGePoint3d(1, 1, 0), 1.0, 2, 1.0, 0, 1, 1);
    EXPECT_EQ(View()->numDrawables(), before + 1);
    EXPECT_EQ(Snap().transients.size(), 1u);
    band->EraseFromView();
    EXPECT_EQ(View()->numDrawables(), before);
    EXPECT_TRUE(Snap().transients.empty());
    EXPECT_FALSE(band->IsAttached());
    band->EraseFromView();  // twice is harmless

    auto polygon = odrxCreateObjectAs<CQZPolygon>(L"CQZPolygon");
    // The polygon takes view, model and snap manager one by one instead of the parameter object,
    // but has to register and unregister in both places in the same way.
    polygon->Init(param->view, param->model, param->snapManager, OdGePoint3d(0, 0, 0));
    EXPECT_EQ(View()->numDrawables(), before + 1);
    polygon->EraseFromView();
    EXPECT_EQ(View()->numDrawables(), before);
    EXPECT_TRUE(Snap().transients.empty());
}

// The drawn outline is the stored corners plus the moving point. Init puts both at the given
// corner, which makes two points and an open line; a second corner makes three and a closed
// polygon.
TEST_F(TransientDrawablesTest, PolygonIsALineUntilItHasThreePoints) {
    auto polygon = odrxCreateObjectAs<CQZPolygon>(L"CQZPolygon");
    polygon->Init(OdGsViewPtr(), OdGsModelPtr(), IQZSnapManagerPtr(), OdGePoint3d(2, 3, 0));
    CRecordingViewportDraw first = TopView();
    polygon->viewportDraw(&first);
    ASSERT_EQ(first.shapes.size(), 1u);
    EXPECT_EQ(first.shapes[0].kind, TDrawnShape::kPolyline);
    EXPECT_EQ(first.shapes[0].points.size(), 2u) << "the corner and the cursor on it";
    EXPECT_EQ(first.shapes[0].color, 40);
    // Vertices and MovingPoint give access to the polygon's own data, so these changes show in the
    // next viewportDraw without a further call.
    polygon->Vertices().push_back(OdGePoint3d(8, 3, 0));
    polygon->MovingPoint() = OdGePoint3d(8, 9, 0);
    CRecordingViewportDraw three = TopView();
    polygon->viewportDraw(&three);
    ASSERT_EQ(three.shapes.size(), 1u);
    EXPECT_EQ(three.shapes[0].kind, TDrawnShape::kPolygon);
    EXPECT_EQ(three.shapes[0].points.size(), 3u);
}

TEST_F(TransientDrawablesTest, PolylineAppearsWithItsFirstSegmentAndStaysEmptyAfterTheLast) {
    auto polyline = odrxCreateObjectAs<CQZPolyline>(L"CQZPolyline");
    auto param = Param();
    const unsigned before = View()->numDrawables();
    // With no segments there is nothing to build: no polyline object is made and the view is not
    // joined until the first AddSegment.
    polyline->InitWithSegments(m_view.database, param->view, param->model, param->snapManager, {});
    EXPECT_EQ(polyline->Polyline(), nullptr);
    EXPECT_EQ(View()->numDrawables(), before);

    OdGeCurve3dPtr line = std::make_shared<OdGeLineSeg3d>(OdGePoint3d(0, 0, 0), OdGePoint3d(10, 0, 0));
    // The angles count from the reference vector (0, -1) about +z, so the arc about (10, 5) starts
    // at (10, 0), where the line ends, and runs to (10, 10).
    OdGeCurve3dPtr arc = std::make_shared<OdGeCircArc3d>(OdGePoint3d(10, 5, 0), OdGeVector3d(0, 0, 1),
                                                         OdGeVector3d(0, -1, 0), 5.0, 0.0, std::numbers::pi);
    polyline->AddSegment(line);
    ASSERT_NE(polyline->Polyline(), nullptr);
    EXPECT_EQ(View()->numDrawables(), before + 1);
    EXPECT_EQ(Snap().transients.size(), 1u);
    EXPECT_EQ(polyline->Polyline()->numVerts(), 2u);
    polyline->AddSegment(arc);
    EXPECT_EQ(polyline->Polyline()->numVerts(), 3u);
    // A bulge is the tangent of a quarter of the sweep: tan(180 / 4 degrees) = 1. It is stored at
    // the vertex where the arc starts, index 1, after the line's vertex 0.
    EXPECT_NEAR(polyline->Polyline()->getBulgeAt(1), 1.0, 1e-9) << "a half circle";

    // The caller's list shares the curves: dropping one here leaves it alive there.
    OdGeCurve3dPtrArray mine = polyline->Segments();
    polyline->RemoveLastSegment();
    EXPECT_EQ(polyline->Polyline()->numVerts(), 2u);
    // The polyline has let go of its own reference to the arc; the local variable and the copied
    // list keep the curve alive.
    EXPECT_EQ(arc.use_count(), 2) << "the test's and the copied list's";
    EXPECT_NEAR(mine[1]->evaluate(0, 0, nullptr).distanceTo(OdGePoint3d(10, 0, 0)), 0, 1e-9);
    polyline->RemoveLastSegment();
    // Emptying is not the reverse of the first AddSegment. The object stays in the view with zero
    // vertices, and only EraseFromView takes it out.
    ASSERT_NE(polyline->Polyline(), nullptr);
    EXPECT_EQ(polyline->Polyline()->numVerts(), 0u) << "an empty polyline stays";
    EXPECT_EQ(View()->numDrawables(), before + 1);
    polyline->EraseFromView();
    EXPECT_EQ(View()->numDrawables(), before);
    EXPECT_TRUE(Snap().transients.empty());
}

// Three points come with a single bulge, and the vertices without one get 0. Being closed, the
// polyline also has a segment from the third point back to the first, which is the one bulge 2
// belongs to.
TEST_F(TransientDrawablesTest, PolylineThroughPointsIsClosedWithPaddedBulges) {
    auto polyline = odrxCreateObjectAs<CQZPolyline>(L"CQZPolyline");
    polyline->InitWithPoints(m_view.database, OdGsViewPtr(), OdGsModelPtr(), IQZSnapManagerPtr(),
                             {OdGePoint2d(0, 0), OdGePoint2d(10, 0), OdGePoint2d(10, 10)}, {0.5});
    ASSERT_NE(polyline->Polyline(), nullptr);
    EXPECT_TRUE(polyline->Polyline()->isClosed());
    EXPECT_EQ(polyline->Polyline()->numVerts(), 3u);
    EXPECT_DOUBLE_EQ(polyline->Polyline()->getBulgeAt(0), 0.5);
    EXPECT_DOUBLE_EQ(polyline->Polyline()->getBulgeAt(2), 0.0);
    // A polyline built from points keeps no curve list, so Segments() does not describe its
    // outline.
    EXPECT_TRUE(polyline->Segments().empty());
}
