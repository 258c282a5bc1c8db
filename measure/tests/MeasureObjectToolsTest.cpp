// The measures that become block references (area, perimeter, continuous length, circle, hatch,
// coordinate), the arc length and automatic measures, the deletion of one measure object and the three
// leader tools, driven through the editor with clicks and keys as a person gives them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "app/PVConfigMgr.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbArcDimension.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSolid.h"
#include "measure/CustomEntityType.h"
#include "measure/MeasureFigure.h"
#include "measure/MeasurePathDragger.h"
#include "measure/MeasurePickDraggers.h"
#include "measure/tests/MeasureTestSupport.h"

using namespace measure_test;

namespace {

// Hands out the process-wide settings object itself, not a copy, so a value written through it
// reaches the tools at once and stays there for later tests. That is why the fixture saves and
// restores the fields it changes.
CPVConfigMgr& Cfg() {
    return *CPVConfigMgr::GetInstance();
}

// Adds the cross product of neighbouring corners, with the modulo joining the last corner to the
// first, and halves the sum. For (0,0), (10,0), (10,10), (0,10) the terms are 0, 100, 100 and 0,
// so the area is 100. The absolute value makes the winding direction irrelevant; z is ignored and
// an empty list gives 0.
double Shoelace(const std::vector<OdGePoint3d>& p) {
    double twice = 0.0;
    for (size_t i = 0; i < p.size(); ++i) {
        const OdGePoint3d& a = p[i];
        const OdGePoint3d& b = p[(i + 1) % p.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice / 2);
}

// Sums the straight edges. Three points give two edges when open and three when closed, the third
// running back to the first point through the modulo.
double Perimeter(const std::vector<OdGePoint3d>& p, bool closed) {
    double sum = 0.0;
    // The 1 is added to i instead of being taken from size(), because size() - 1 would wrap to a
    // huge unsigned number for an empty list.
    for (size_t i = 0; i + (closed ? 0 : 1) < p.size(); ++i) {
        sum += p[i].distanceTo(p[(i + 1) % p.size()]);
    }
    return sum;
}

// What a measure object holds: its block's name, parts and record.
struct TMeasureObject {
    std::wstring blockName;
    std::vector<OdDbEntityPtr> parts;
    // Stays null unless the block carries extended data to parse, so the tests assert on the cast
    // record before they read its values.
    std::shared_ptr<CCustomEntityTypeBase> record;
    OdDbObjectId layer;

    // Collects the contents of the multiline texts in block order and skips other entities. The
    // order matters to the tests that compare the whole list.
    std::vector<std::wstring> Texts() const {
        std::vector<std::wstring> out;
        for (const OdDbEntityPtr& e : parts) {
            // The raw pointer outlives the smart pointer returned by cast; the reference held in
            // parts keeps the entity alive meanwhile.
            if (const OdDbMText* m = OdDbMText::cast(e.get()).get()) {
                out.push_back(m->contents().c_str());
            }
        }
        return out;
    }
    // Counts by runtime class through cast, so an entity of a class derived from T counts too.
    template <class T>
    size_t Count() const {
        size_t n = 0;
        for (const OdDbEntityPtr& e : parts) {
            n += T::cast(e.get()) ? 1 : 0;
        }
        return n;
    }
};

// Follows the reference to its block definition and reads name, entities and record from there;
// only the layer comes from the reference itself. An id that is no block reference gives an empty
// result with no parts and a null record.
TMeasureObject ReadMeasureObject(const OdDbObjectId& refId) {
    TMeasureObject out;
    OdDbBlockReferencePtr ref = OdDbBlockReference::cast(refId.openObject().get());
    if (!ref) {
        return out;
    }
    out.layer = ref->layerId();
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(ref->blockTableRecord().openObject().get());
    out.blockName = block->getName().c_str();
    for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
        out.parts.push_back(OdDbEntity::cast(it->objectId().openObject().get()));
    }
    // The extended data is a linked list that starts with the application name, so the record's
    // string is the second item. Both items are checked before the string is read.
    OdResBufPtr rb = block->xData(L"QZPLANORA");
    if (rb && rb->next()) {
        out.record = ParseCustomEntityType(rb->next()->getString().c_str());
    }
    return out;
}

// Puts the stored settings into a known state for each test and puts the old values back
// afterwards. Saved values are matched to their fields by position alone, so Touched() has to
// return the same fields in the same order on both calls.
class MeasureObjectToolsTest : public MeasureToolsTest {
protected:
    void SetUp() override {
        MeasureToolsTest::SetUp();
        // The old values are copied before the assignments below overwrite them.
        for (int* field : Touched()) {
            m_saved.push_back(*field);
        }
        Cfg().measureareamode = 0;
        Cfg().measureperimetermode = 0;
        Cfg().ismeasureregionfill = 1;
        Cfg().ismeasureregiondefaultunit = 0;
        Cfg().ismpeachsegdim = 1;
        Cfg().ismpleachsegdim = 1;
        m_ratio = m_view.hub->GetScaleRatio();
    }
    void TearDown() override {
        // The bound is the number of saved values, so nothing is written back for a field that was
        // not saved.
        for (size_t i = 0; i < m_saved.size(); ++i) {
            *Touched()[i] = m_saved[i];
        }
        MeasureToolsTest::TearDown();
    }
    // The stored settings the tests change.
    static std::vector<int*> Touched() {
        CPVConfigMgr& c = Cfg();
        // A test that writes another integer setting must add its field here, or the change leaks
        // into later tests. leaderhstype gets no value in SetUp but is listed because one leader
        // test overwrites it.
        return {&c.measureareamode,     &c.measureperimetermode,
                &c.ismeasureregionfill, &c.ismeasureregiondefaultunit,
                &c.ismpeachsegdim,      &c.ismpleachsegdim,
                &c.leaderhstype};
    }
    // Gives null when no tool is active or the active one is of another class. The pointer is
    // borrowed from the editor, so fetch it again after starting another tool.
    template <class T>
    T* Active() const {
        return dynamic_cast<T*>(m_editor->GetActiveDragger());
    }
    // Calls the editor's key handler directly, so the key has taken effect when the call returns,
    // with no message loop involved.
    void Key(WPARAM key) { m_editor->OnKeyDown(WM_KEYDOWN, key, 0); }
    // The line belongs to no database until it is passed to Append.
    static OdDbEntityPtr Line(const OdGePoint3d& a, const OdGePoint3d& b) {
        OdDbLinePtr line = OdDbLine::createObject();
        line->setStartPoint(a);
        line->setEndPoint(b);
        return OdDbEntityPtr(line.get());
    }
    // Block references of model space.
    std::vector<OdDbObjectId> References() const {
        // Keeps the order in which Ids lists model space. Tests that make two measures rely on it:
        // refs[0] is the first one made and refs[1] the second.
        std::vector<OdDbObjectId> out;
        for (const OdDbObjectId& id : Ids(ModelSpace())) {
            if (OdDbBlockReference::cast(id.openObject().get())) {
                out.push_back(id);
            }
        }
        return out;
    }
    // Opens model space for writing, which appending needs, and gives the entity the database's
    // current defaults before adding it. The returned id lets a test reopen the entity later, for
    // instance to see whether it was erased.
    OdDbObjectId Append(const OdDbEntityPtr& e) {
        OdDbBlockTableRecordPtr ms =
            OdDbBlockTableRecord::cast(ModelSpace().safeOpenObject(OdDb::kForWrite).get());
        e->setDatabaseDefaults(m_view.database.get());
        return ms->appendOdDbEntity(e.get());
    }
    // Uses the same pixel-to-world conversion as the rest of the fixture, so expected values
    // follow the view instead of being fixed numbers.
    std::vector<OdGePoint3d> Worlds(const std::vector<POINT>& pixels) const {
        std::vector<OdGePoint3d> out;
        for (const POINT& p : pixels) {
            out.push_back(WorldAt(p.x, p.y));
        }
        return out;
    }

    std::vector<int> m_saved;
    // Factor from drawing units to measured units. Lengths are multiplied by it once and areas
    // twice: with a ratio of 2, a 10 by 10 square has a perimeter of 80 and an area of 400.
    double m_ratio = 1.0;
};

}  // namespace

// Starts the tools one after another in the same editor and compares each one's runtime class name
// and id with the table. A new tool id needs its own row here.
TEST_F(MeasureObjectToolsTest, EveryToolIdStartsItsOwnTool) {
    // A map is walked in ascending key order, so the leader tools start as 123, 124, 125. The
    // check of leaderCfgAsks at the end depends on that order.
    const std::map<int, std::wstring> tools = {
        {102, L"CMeasureLengthDragger"},       {103, L"CMeasureRadiusDragger"},
        {104, L"CMeasureArcLengthDragger"},    {105, L"CMeasureAngularDragger"},
        {106, L"CMeasureCircleDragger"},       {107, L"CMeasureHatchDragger"},
        {108, L"CMeasureCoordinateDragger"},   {109, L"CMeasureAreaDragger"},
        {110, L"CMeasurePerimeterDragger"},    {111, L"CAutoMeasureDragger"},
        {112, L"CDeleteMeasureDragger"},       {113, L"CMeasurePolylineDragger"},
        {123, L"CDrawCstmLeaderDimDragger"},   {124, L"CDrawCstmMLeaderDimDragger"},
        {125, L"CDrawCstmLTLeaderDimDragger"},
    };
    for (const auto& [id, name] : tools) {
        m_editor->StartTool(id);
        CQZDraggerBase* tool = m_editor->GetActiveDragger();
        // An assertion, not an expectation, because the next lines dereference the pointer.
        ASSERT_TRUE(tool) << id;
        EXPECT_EQ(std::wstring(tool->isA()->name().c_str()), name) << id;
        EXPECT_EQ(tool->GetToolId(), id) << name;
        EXPECT_TRUE(tool->isKindOf(CDimensionDraggerBase::desc())) << name;
        auto* draw = dynamic_cast<CDrawToolBase*>(tool);
        ASSERT_TRUE(draw) << name;
        EXPECT_TRUE(draw->GetFirstInput()) << name << " waits for its first click";
        EXPECT_FALSE(draw->GetPrompt().empty()) << name;
    }
    EXPECT_EQ(m_view.leaderCfgAsks, (std::vector<int>{123, 124, 125})) << "each leader opens its window";
}

// Checks the path arithmetic without an editor. A bulge is the tangent of a quarter of the arc's
// angle: 0 is a straight edge, 1 a half circle turning left and -1 a half circle turning right.
// Bulge i belongs to the edge that leaves point i.
TEST(MeasurePathTest, LengthsAndAreasOfStraightAndArcEdges) {
    const double r = 5.0;
    struct TCase {
        const char* name;
        TMeasurePath path;
        double length;
        double area;
    };
    // The table covers the special cases: an empty bulge list means straight edges, an open path
    // still reports the area it would enclose if closed (length 30, area 100), and a clockwise
    // path has a positive area. For the circle, the two chords enclose nothing, so the whole area
    // comes from the arcs.
    const TCase cases[] = {
        {"square", {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, {0, 0, 0, 0}, true}, 40, 100},
        {"open L of the same corners",
         {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, {}, false},
         30,
         100},
        {"clockwise square", {{{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}}, {}, true}, 40, 100},
        {"circle of two half arcs", {{{r, 0, 0}, {-r, 0, 0}}, {1, 1}, true}, 2 * M_PI * r, M_PI * r * r},
        // A half disc on the chord from (-r,0) to (r,0), bulging below it, closed by the chord.
        {"half disc", {{{-r, 0, 0}, {r, 0, 0}}, {1, 0}, true}, M_PI * r + 2 * r, M_PI * r * r / 2},
        // The square with its top edge bowed inwards by a half disc.
        {"square with a bite",
         {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, {0, 0, -1, 0}, true},
         30 + M_PI * 5,
         100 - M_PI * 25 / 2},
    };
    for (const TCase& c : cases) {
        EXPECT_NEAR(c.path.Length(), c.length, 1e-9) << c.name;
        EXPECT_NEAR(c.path.Area(), c.area, 1e-9) << c.name;
    }
    const TMeasurePath halfDisc{{{-r, 0, 0}, {r, 0, 0}}, {1, 0}, true};
    // With r = 5 the arc runs counter-clockwise from (-5,0) to (5,0), so its middle is (0,-5).
    EXPECT_TRUE(halfDisc.SegmentMiddle(0).isEqualTo(OdGePoint3d(0, -r, 0), OdGeTol(1e-9)))
        << "a positive bulge turns left, so the arc runs below a chord pointing right";
}

// Length() and Area() apply the ratio and the text functions apply the unit. With a ratio of 2,
// 1500 becomes 3000 mm, shown as 3.00m, and 250000 becomes 250000 * 4 = 1000000 mm², shown as
// 1.00m². Metres therefore divide lengths by a thousand and areas by a million.
TEST(MeasureUnitsTest, ResultsReadInMetresUnlessMillimetresAreAsked) {
    TMeasureUnits u;
    u.ratio = 2.0;
    u.precision = 2;
    EXPECT_EQ(u.LengthText(u.Length(1500)), L"3.00m");
    EXPECT_EQ(u.AreaText(u.Area(250000)), L"1.00m²");
    u.millimetres = true;
    u.precision = 1;
    EXPECT_EQ(u.LengthText(u.Length(1500)), L"3000.0mm");
    EXPECT_EQ(u.AreaText(u.Area(250000)), L"1000000.0mm²");
}

// Follows one area measure from the first click through preview, finish and hint to undo. SetUp
// chose area mode 0, which is the polygon picker expected below, and switched the fill on.
TEST_F(MeasureObjectToolsTest, TheAreaOfPickedPointsBecomesOneMarkedBlockInOneUndoStep) {
    m_editor->StartTool(109);
    auto* tool = Active<CMeasureAreaDragger>();
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->GetPickerMode(), CMeasurePathDragger::kPickPolygon);
    const std::vector<POINT> corners = {{60, 60}, {300, 70}, {280, 220}, {90, 200}};
    for (const POINT& p : corners) {
        Click(p.x, p.y);
    }
    // Moves without clicking, so the preview is checked while the four corners are still being
    // picked.
    Move(150, 150);
    ASSERT_TRUE(tool->GetPreview());
    EXPECT_TRUE(tool->GetPreview()->IsShown());
    size_t previewTexts = 0;
    for (const OdDbEntityPtr& e : tool->GetPreview()->GetEntities()) {
        EXPECT_FALSE(OdDbHatch::cast(e.get())) << "a preview draws no see-through fill";
        previewTexts += OdDbMText::cast(e.get()) ? 1 : 0;
    }
    EXPECT_EQ(previewTexts, 1u) << "the result shows while picking";
    EXPECT_TRUE(References().empty()) << "nothing reaches the drawing before the finish";
    Key(VK_RETURN);
    const auto refs = References();
    ASSERT_EQ(refs.size(), 1u);
    const TMeasureObject obj = ReadMeasureObject(refs[0]);
    EXPECT_EQ(obj.blockName.rfind(L"CMeasureAreaDragger_", 0), 0u) << obj.blockName;
    // A GUID written with hyphens and without braces has 32 hexadecimal digits and 4 hyphens,
    // hence 36 characters after the prefix.
    EXPECT_EQ(obj.blockName.size(), std::wstring(L"CMeasureAreaDragger_").size() + 36) << "a GUID";
    EXPECT_EQ(obj.layer, m_measureLayer);
    auto area = CCEMeasureAreaType::Cast(obj.record);
    ASSERT_TRUE(area);
    const std::vector<OdGePoint3d> world = Worlds(corners);
    // The tolerance grows with the expected value, because world sizes depend on the view and a
    // fixed limit could be too tight for a large area.
    EXPECT_NEAR(area->area, Shoelace(world) * m_ratio * m_ratio, 1e-6 * Shoelace(world));
    EXPECT_NEAR(area->perimeter, Perimeter(world, true) * m_ratio, 1e-6 * Perimeter(world, true));
    EXPECT_EQ(obj.Count<OdDbHatch>(), 1u) << "the region is filled";
    EXPECT_EQ(obj.Count<OdDbPolyline>(), 1u);
    ASSERT_EQ(obj.Texts().size(), 1u);
    EXPECT_NE(obj.Texts()[0].find(L"面积:"), std::wstring::npos);
    EXPECT_TRUE(IsMeasureObject(OdDbEntity::cast(refs[0].openObject().get()).get()));
    ASSERT_EQ(m_view.postedHints.size(), 1u) << "the result goes to the hint bar";
    EXPECT_EQ(m_view.postedHints[0], tool->GetLastResultText());
    EXPECT_TRUE(tool->GetFirstInput()) << "ready for the next region";
    // A single undo has to take back the whole result; a finish split over several undo steps
    // could leave the reference in the drawing here.
    m_view.database->undo();
    EXPECT_TRUE(References().empty()) << "one undo step";
}

// Enter and right click differ when there are too few points: Enter keeps the two points and
// waits, while a right click drops them. With three points the right click finishes the region
// just as Enter does.
TEST_F(MeasureObjectToolsTest, TooFewPointsMeasureNothingAndTheFillFollowsTheSetting) {
    // Set before the tool starts and measures, overriding the 1 from SetUp.
    Cfg().ismeasureregionfill = 0;
    m_editor->StartTool(109);
    auto* tool = Active<CMeasureAreaDragger>();
    Click(60, 60);
    Click(200, 60);
    Key(VK_RETURN);
    EXPECT_EQ(tool->GetPoints().size(), 2u) << "two points are no region: Enter waits";
    RightClick();
    EXPECT_TRUE(tool->GetPoints().empty()) << "a right click with too few points starts over";
    EXPECT_TRUE(References().empty());
    Click(60, 60);
    Click(200, 60);
    Click(200, 160);
    RightClick();
    const auto refs = References();
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(ReadMeasureObject(refs[0]).Count<OdDbHatch>(), 0u) << "fill switched off";
}

// The stored mode reaches a running tool only through the hub's notification. Mode 0 picks a
// polygon, 1 a polygon with arcs and 2 a rectangle; a notification that arrives between the first
// and the last click of a region is ignored.
TEST_F(MeasureObjectToolsTest, HubIdSevenBuildsThePickerOfTheStoredAreaMode) {
    m_editor->StartTool(109);
    auto* tool = Active<CMeasureAreaDragger>();
    // Changed after the tool has started, so the new picker can only come from the notification
    // that follows.
    Cfg().measureareamode = 2;
    m_view.hub->NotifyChanged(nullptr, 7);
    EXPECT_EQ(tool->GetPickerMode(), CMeasurePathDragger::kPickRectangle);
    Click(60, 50);
    Cfg().measureareamode = 0;
    m_view.hub->NotifyChanged(nullptr, 7);
    EXPECT_EQ(tool->GetPickerMode(), CMeasurePathDragger::kPickRectangle) << "not while a region is picked";
    // A rectangle needs no Enter: the second corner completes it, still under the mode that was
    // active at the first click.
    Click(260, 200);
    const auto refs = References();
    ASSERT_EQ(refs.size(), 1u) << "the second corner finishes the rectangle";
    const OdGePoint3d a = WorldAt(60, 50), c = WorldAt(260, 200);
    auto area = CCEMeasureAreaType::Cast(ReadMeasureObject(refs[0]).record);
    ASSERT_TRUE(area);
    const double expected = std::fabs(c.x - a.x) * std::fabs(c.y - a.y) * m_ratio * m_ratio;
    EXPECT_NEAR(area->area, expected, 1e-6 * expected);
    // The change ignored earlier is not applied by itself when the region ends. The tool takes
    // mode 0 on this next notification.
    m_view.hub->NotifyChanged(nullptr, 7);
    EXPECT_EQ(tool->GetPickerMode(), CMeasurePathDragger::kPickPolygon) << "between regions the mode follows";
    Cfg().measureareamode = 1;
    // The stored area mode is already 1 here, so a tool that reacted to id 8 as well would switch
    // to the arc polygon and fail the check.
    m_view.hub->NotifyChanged(nullptr, 8);
    EXPECT_EQ(tool->GetPickerMode(), CMeasurePathDragger::kPickPolygon) << "id 8 is the perimeter's";
    m_view.hub->NotifyChanged(nullptr, 7);
    EXPECT_EQ(tool->GetPickerMode(), CMeasurePathDragger::kPickArcPolygon);
}

// Shows that the arc's shape follows from the previous edge and the clicked end point alone. The
// edge arrives pointing right and the next point lies straight above, so the chord is
// perpendicular to the tangent, and that makes the arc a half circle with the chord as its
// diameter.
TEST_F(MeasureObjectToolsTest, AnArcEdgeGoesOnTangentToTheLastEdge) {
    Cfg().measureareamode = 1;
    m_editor->StartTool(109);
    auto* tool = Active<CMeasureAreaDragger>();
    ASSERT_EQ(tool->GetPickerMode(), CMeasurePathDragger::kPickArcPolygon);
    Click(80, 200);
    Click(240, 200);
    Key('A');
    EXPECT_TRUE(tool->IsArcNext());
    // Straight up from the end of a rightward edge: a half circle on the right.
    Click(240, 60);
    Key(VK_RETURN);
    const auto refs = References();
    ASSERT_EQ(refs.size(), 1u);
    const std::vector<OdGePoint3d> w = Worlds({{80, 200}, {240, 200}, {240, 60}});
    const double d = w[1].distanceTo(w[2]);
    // The triangle of the three points plus the half disc outside it. A disc of diameter d has the
    // area pi * d² / 4, so half of it is pi * d² / 8.
    const double expected = (Shoelace(w) + M_PI * d * d / 8) * m_ratio * m_ratio;
    auto area = CCEMeasureAreaType::Cast(ReadMeasureObject(refs[0]).record);
    ASSERT_TRUE(area);
    EXPECT_NEAR(area->area, expected, 1e-6 * expected);
    // First edge, half circle of length pi * d / 2, and the straight edge that closes the region.
    const double perimeter = (w[0].distanceTo(w[1]) + M_PI * d / 2 + w[2].distanceTo(w[0])) * m_ratio;
    EXPECT_NEAR(area->perimeter, perimeter, 1e-6 * perimeter);
}

// Runs the same three points through both tools to show the difference: the perimeter closes the
// path and counts three edges, the continuous length leaves it open and counts two. One is
// finished with Enter and the other with a right click, so both ways of ending are covered.
TEST_F(MeasureObjectToolsTest, PerimeterAndContinuousLengthWriteTheirRecordsAndSegmentTexts) {
    const std::vector<POINT> pts = {{50, 50}, {250, 50}, {250, 180}};
    m_editor->StartTool(110);
    for (const POINT& p : pts) {
        Click(p.x, p.y);
    }
    Key(VK_RETURN);
    m_editor->StartTool(113);
    for (const POINT& p : pts) {
        Click(p.x, p.y);
    }
    RightClick();
    const auto refs = References();
    ASSERT_EQ(refs.size(), 2u);
    const std::vector<OdGePoint3d> w = Worlds(pts);
    const TMeasureObject perimeter = ReadMeasureObject(refs[0]);
    auto p = CCEMeasurePerimeterType::Cast(perimeter.record);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->perimeter, Perimeter(w, true) * m_ratio, 1e-6);
    // The count depends on the per-segment settings, which SetUp fixes at 1 so that a stored value
    // cannot change it.
    EXPECT_EQ(perimeter.Texts().size(), 3u + 1u) << "three edges and the total";
    const TMeasureObject polyline = ReadMeasureObject(refs[1]);
    auto l = CCEMeasurePolylineType::Cast(polyline.record);
    ASSERT_TRUE(l);
    EXPECT_NEAR(l->length, Perimeter(w, false) * m_ratio, 1e-6);
    EXPECT_EQ(polyline.Texts().size(), 2u + 1u) << "two segments and the total";
    EXPECT_EQ(polyline.blockName.rfind(L"CMeasurePolylineDragger_", 0), 0u);
    EXPECT_EQ(m_view.postedHints.size(), 2u);
}

// The circle is picked on its curve and the hatch by a point inside it, so each tool first gets a
// click that must miss and then one that must hit.
TEST_F(MeasureObjectToolsTest, CircleAndHatchMeasuresReadTheClickedObject) {
    const OdGePoint3d centre = WorldAt(120, 150);
    const double radius = centre.distanceTo(WorldAt(170, 150));
    OdDbCirclePtr circle = OdDbCircle::createObject();
    circle->setCenter(centre);
    circle->setRadius(radius);
    Append(OdDbEntityPtr(circle.get()));
    const std::vector<OdGePoint3d> square = Worlds({{250, 100}, {350, 100}, {350, 200}, {250, 200}});
    OdDbHatchPtr hatch = OdDbHatch::createObject();
    hatch->setPattern(OdDbHatch::kPreDefined, L"SOLID");
    std::vector<OdGePoint2d> loop;
    for (const OdGePoint3d& p : square) {
        loop.emplace_back(p.x, p.y);
    }
    // Four zero bulges make the four edges straight; the list has one entry for each corner.
    ASSERT_EQ(hatch->appendLoop(OdDbHatch::kDefault, loop, std::vector<double>(4, 0.0)), eOk);
    Append(OdDbEntityPtr(hatch.get()));

    m_editor->StartTool(106);
    Click(120, 150);
    EXPECT_TRUE(References().empty()) << "the centre is not on the circle";
    // One pixel below the rightmost point is about 50.01 pixels from the centre, against a radius
    // of 50, so the click is practically on the curve.
    Click(170, 151);
    m_editor->StartTool(107);
    Click(20, 20);
    // The one reference is the circle's measure from before; the missed click has added none.
    EXPECT_EQ(References().size(), 1u) << "outside every hatch";
    Click(300, 150);
    const auto refs = References();
    ASSERT_EQ(refs.size(), 2u);
    auto c = CCEMeasureCircleType::Cast(ReadMeasureObject(refs[0]).record);
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->radius, radius * m_ratio, 1e-9);
    EXPECT_NEAR(c->perimeter, 2 * M_PI * radius * m_ratio, 1e-9);
    EXPECT_NEAR(c->area, M_PI * radius * radius * m_ratio * m_ratio, 1e-6);
    auto h = CCEMeasureHatchType::Cast(ReadMeasureObject(refs[1]).record);
    ASSERT_TRUE(h);
    EXPECT_NEAR(h->area, Shoelace(square) * m_ratio * m_ratio, 1e-6 * Shoelace(square));
    EXPECT_NEAR(h->perimeter, Perimeter(square, true) * m_ratio, 1e-6);
}

// The first click chooses the measured point and the second the label's place. The text must
// therefore show the first point, not the position of the label.
TEST_F(MeasureObjectToolsTest, TheCoordinateLabelShowsThePointWhereItIsPlaced) {
    m_editor->StartTool(108);
    auto* tool = Active<CMeasureCoordinateDragger>();
    Click(100, 120);
    EXPECT_TRUE(References().empty()) << "the label is placed first";
    Move(180, 60);
    Click(180, 60);
    const auto refs = References();
    ASSERT_EQ(refs.size(), 1u);
    const TMeasureObject obj = ReadMeasureObject(refs[0]);
    ASSERT_TRUE(CCEMeasureCoordinateType::Cast(obj.record));
    const OdGePoint3d p = WorldAt(100, 120);
    const int precision = m_view.hub->GetPrecision();
    ASSERT_EQ(obj.Texts().size(), 1u);
    // \P is the paragraph break of multiline text, so X and Y share one text entity. The
    // coordinates are compared without the scale ratio, unlike lengths and areas.
    EXPECT_EQ(obj.Texts()[0],
              L"X=" + FormatMeasureNumber(p.x, precision) + L"\\PY=" + FormatMeasureNumber(p.y, precision));
    EXPECT_EQ(obj.Count<OdDbLine>(), 2u) << "the leader and the underline";
    EXPECT_TRUE(tool->GetFirstInput());
}

// The result is a real dimension entity in model space, not a block reference, so it is looked up
// by class. A quarter circle has the length radius * pi / 2.
TEST_F(MeasureObjectToolsTest, TheArcLengthIsADimensionOfTheClickedArc) {
    const OdGePoint3d centre = WorldAt(200, 180);
    const double radius = centre.distanceTo(WorldAt(280, 180));
    OdDbArcPtr arc = OdDbArc::createObject();
    arc->setCenter(centre);
    arc->setRadius(radius);
    arc->setStartAngle(0.0);
    arc->setEndAngle(M_PI / 2);
    Append(OdDbEntityPtr(arc.get()));
    m_editor->StartTool(104);
    auto* tool = Active<CMeasureArcLengthDragger>();
    // This pixel is 120 above the centre while the radius is 80, so it misses the arc by 40
    // pixels.
    Click(200, 60);
    EXPECT_FALSE(tool->GetPreview()) << "off the arc";
    // The middle of the quarter arc, at 45 degrees, is converted from world to pixels because its
    // position depends on the view.
    const POINT onArc = PixelOf(centre + OdGeVector3d(std::cos(M_PI / 4), std::sin(M_PI / 4), 0) * radius);
    Click(onArc.x, onArc.y);
    ASSERT_TRUE(tool->GetPreview());
    Click(300, 60);
    std::vector<OdDbArcDimensionPtr> dims;
    for (const OdDbObjectId& id : Ids(ModelSpace())) {
        if (auto d = OdDbArcDimension::cast(id.openObject().get())) {
            dims.push_back(d);
        }
    }
    ASSERT_EQ(dims.size(), 1u);
    EXPECT_NEAR(dims[0]->measurement(), radius * M_PI / 2, 1e-9);
    EXPECT_EQ(dims[0]->layerId(), m_measureLayer);
    EXPECT_TRUE(IsMeasureObject(dims[0].get()));
}

// One tool produces two kinds of result: the line becomes a dimension and the closed polyline an
// area block. The first two clicks land one pixel beside their edges, so the test also needs the
// pick to allow that distance.
TEST_F(MeasureObjectToolsTest, TheAutomaticMeasureMeasuresWhatIsClickedByItsKind) {
    const OdGePoint3d a = WorldAt(40, 40), b = WorldAt(200, 40);
    Append(Line(a, b));
    const std::vector<OdGePoint3d> tri = Worlds({{60, 260}, {200, 260}, {130, 120}});
    OdDbPolylinePtr pl = OdDbPolyline::createObject();
    for (unsigned i = 0; i < tri.size(); ++i) {
        pl->addVertexAt(i, OdGePoint2d(tri[i].x, tri[i].y));
    }
    // Closing the polyline is what makes it an area; the triangle's third edge exists only through
    // this flag.
    pl->setClosed(true);
    Append(OdDbEntityPtr(pl.get()));
    m_editor->StartTool(111);
    Click(120, 41);
    Click(130, 261);
    Click(350, 280);  // nothing there
    // One dimension and, below, one reference also show that the third click, on empty space,
    // added nothing.
    ASSERT_EQ(Dimensions(ModelSpace()).size(), 1u);
    EXPECT_NEAR(Dimensions(ModelSpace())[0]->measurement(), a.distanceTo(b), 1e-9);
    const auto refs = References();
    ASSERT_EQ(refs.size(), 1u);
    auto area = CCEMeasureAreaType::Cast(ReadMeasureObject(refs[0]).record);
    ASSERT_TRUE(area) << "a closed polyline measures as an area";
    EXPECT_NEAR(area->area, Shoelace(tri) * m_ratio * m_ratio, 1e-6 * Shoelace(tri));
}

// Puts an area block, a dimension and an ordinary line in the drawing and clicks them in turn, to
// show that the tool erases the clicked measure object alone and spares ordinary entities.
TEST_F(MeasureObjectToolsTest, DeletingOneMeasureObjectByClickIsOneUndoStep) {
    m_editor->StartTool(109);
    Click(60, 60);
    Click(160, 60);
    Click(160, 140);
    Key(VK_RETURN);
    m_editor->StartTool(102);
    Click(220, 200);
    Click(340, 200);
    Click(280, 240);
    ASSERT_EQ(References().size(), 1u);
    ASSERT_EQ(Dimensions(ModelSpace()).size(), 1u);
    const OdDbObjectId line = Append(Line(WorldAt(20, 280), WorldAt(380, 280)));
    m_editor->StartTool(112);
    Click(20, 280);
    // Opened with the flag that admits erased objects, so that a wrongly deleted line could still
    // be opened and asked.
    EXPECT_FALSE(line.openObject(OdDb::kForRead, true)->isErased()) << "only measure objects";
    // Lies inside the measured triangle, 20 pixels from its two nearest edges, so the region is
    // picked by its interior and not by its outline.
    Click(140, 80);
    EXPECT_TRUE(References().empty());
    EXPECT_EQ(Dimensions(ModelSpace()).size(), 1u) << "only the clicked one";
    Click(280, 225);
    EXPECT_TRUE(Dimensions(ModelSpace()).empty());
    // The two deletions are separate steps: this undo restores the dimension, erased last, and
    // leaves the area block erased.
    m_view.database->undo();
    EXPECT_EQ(Dimensions(ModelSpace()).size(), 1u) << "one undo brings the last one back";
    EXPECT_TRUE(References().empty());
}

// The comparisons are between pointers, so they prove that the tools share one object and not
// merely equal values.
TEST_F(MeasureObjectToolsTest, LeaderToolsShareOneSettingsRecordPerProcess) {
    m_editor->StartTool(123);
    auto* first = Active<CDrawCstmLeaderDimDragger>();
    ASSERT_TRUE(first);
    // Holds its own copy of the returned pointer, so the comparison does not depend on the first
    // tool, which the second StartTool replaces.
    const auto settings = first->GetSettings();
    Cfg().leaderhstype = 2;  // a later change of the stored value makes no new record
    m_editor->StartTool(123);
    auto* second = Active<CDrawCstmLeaderDimDragger>();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetSettings(), settings);
    EXPECT_EQ(LeaderDimSettings(), settings);
    EXPECT_NE(MLeaderDimSettings().get(), nullptr);
    EXPECT_EQ(MLeaderDimSettings(), MLeaderDimSettings());
}

// The expected texts and line count are derived from the tool's current data, because the settings
// record is shared by the process and another test may have changed it.
TEST_F(MeasureObjectToolsTest, TheArrowLeaderBecomesAMarkedBlockWithItsTexts) {
    m_editor->StartTool(123);
    auto* tool = Active<CDrawCstmLeaderDimDragger>();
    Click(100, 200);
    Move(180, 120);
    ASSERT_TRUE(tool->GetPreview());
    Click(180, 120);
    const auto refs = References();
    ASSERT_EQ(refs.size(), 1u);
    const TMeasureObject obj = ReadMeasureObject(refs[0]);
    ASSERT_TRUE(CCELeaderDimensionType::Cast(obj.record));
    EXPECT_EQ(obj.blockName.rfind(L"CDrawCstmLeaderDimDragger_", 0), 0u);
    const CDELeaderDimensionData& data = tool->GetCurrent();
    std::vector<std::wstring> expected;
    // An empty text produces no entity, so it is left out of the expected list too.
    for (const std::wstring& t : {data.m_upperText, data.m_lowerText}) {
        if (!t.empty()) {
            expected.push_back(t);
        }
    }
    EXPECT_EQ(obj.Texts(), expected);
    // Two lines are the leader and its landing; head shape 2 is a cross, which adds two more.
    EXPECT_EQ(obj.Count<OdDbLine>(), 2u + (data.m_headShapeType == 2 ? 2u : 0u)) << "leader and landing";
}

// The code tells the tool which field of the passed record changed. Each check runs right after
// its code and looks in two places: the tool's current data, which the preview draws, and the
// shared settings, which later tools start from.
TEST_F(MeasureObjectToolsTest, EachLeaderChangeCodeReachesTheRecordAndThePreview) {
    // A record of the settings window that is not the tool's: every change is copied into the settings.
    m_editor->StartTool(123);
    auto* arrow = Active<CDrawCstmLeaderDimDragger>();
    Click(100, 200);
    Move(200, 120);
    auto window = std::make_shared<CDELeaderDimensionData>();
    window->m_upperText = L"改上";
    window->m_lowerText = L"改下";
    window->m_textAlignType = 2;
    window->m_headShapeType = 2;
    struct TCase {
        int code;
        std::function<bool()> reached;
    };
    // For the arrow leader, 0 is the upper text, 1 the lower text, 2 the text alignment and 3 the
    // head shape.
    const TCase arrowCases[] = {
        {0,
         [&] {
             return arrow->GetCurrent().m_upperText == L"改上" &&
                    arrow->GetSettings()->m_upperText == L"改上";
         }},
        {1,
         [&] {
             return arrow->GetCurrent().m_lowerText == L"改下" &&
                    arrow->GetSettings()->m_lowerText == L"改下";
         }},
        {2,
         [&] {
             return arrow->GetCurrent().m_textAlignType == 2 && arrow->GetSettings()->m_textAlignType == 2;
         }},
        {3,
         [&] {
             return arrow->GetCurrent().m_headShapeType == 2 && arrow->GetSettings()->m_headShapeType == 2;
         }},
    };
    for (const TCase& c : arrowCases) {
        arrow->OnCfgChanged(c.code, window);
        EXPECT_TRUE(c.reached()) << "arrow leader code " << c.code;
    }
    // The preview shows the cross head (two lines more than leader and landing) and the new texts.
    std::vector<std::wstring> texts;
    size_t lines = 0;
    for (const OdDbEntityPtr& e : arrow->GetPreview()->GetEntities()) {
        if (const OdDbMText* m = OdDbMText::cast(e.get()).get()) {
            texts.push_back(m->contents().c_str());
        }
        lines += OdDbLine::cast(e.get()) ? 1 : 0;
    }
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"改上", L"改下"}));
    EXPECT_EQ(lines, 4u);
    // Shape 3 draws no head, so the same preview must fall from four lines to two and contain no
    // solid.
    window->m_headShapeType = 3;
    arrow->OnCfgChanged(3, window);
    lines = 0;
    for (const OdDbEntityPtr& e : arrow->GetPreview()->GetEntities()) {
        lines += OdDbLine::cast(e.get()) ? 1 : 0;
        EXPECT_FALSE(OdDbSolid::cast(e.get())) << "no head";
    }
    EXPECT_EQ(lines, 2u);

    m_editor->StartTool(124);
    auto* multi = Active<CDrawCstmMLeaderDimDragger>();
    auto mwindow = std::make_shared<CDEMLeaderDimensionData>();
    mwindow->m_upperText = L"甲";
    mwindow->m_lowerText = L"乙";
    mwindow->m_textAlignType = 1;
    mwindow->m_fixedAngleType = 2;
    mwindow->m_headShapeType = 1;
    // The position in this array is the change code. The multi-leader's code 3 is the fixed angle,
    // so its head shape moves to 4, unlike the arrow leader's 3.
    const std::function<bool()> multiCases[] = {
        [&] {
            return multi->GetCurrent().m_upperText == L"甲" && multi->GetSettings()->m_upperText == L"甲";
        },
        [&] {
            return multi->GetCurrent().m_lowerText == L"乙" && multi->GetSettings()->m_lowerText == L"乙";
        },
        [&] {
            return multi->GetCurrent().m_textAlignType == 1 && multi->GetSettings()->m_textAlignType == 1;
        },
        [&] {
            return multi->GetCurrent().m_fixedAngleType == 2 && multi->GetSettings()->m_fixedAngleType == 2;
        },
        [&] {
            return multi->GetCurrent().m_headShapeType == 1 && multi->GetSettings()->m_headShapeType == 1;
        },
    };
    for (int code = 0; code < 5; ++code) {
        multi->OnCfgChanged(code, mwindow);
        EXPECT_TRUE(multiCases[code]()) << "multi-leader code " << code;
    }

    m_editor->StartTool(125);
    auto* note = Active<CDrawCstmLTLeaderDimDragger>();
    auto nwindow = std::make_shared<CDELTLeaderDimensionData>();
    nwindow->m_text = L"一\r\n二\r\n三";
    nwindow->m_textAlignType = 1;
    nwindow->m_hasCirclePoint = 1;
    // Indexed by change code again: 0 is the text, 1 its alignment and 2 the circle point.
    const std::function<bool()> noteCases[] = {
        [&] {
            return note->GetCurrent().m_text == nwindow->m_text &&
                   note->GetSettings()->m_text == nwindow->m_text;
        },
        [&] { return note->GetCurrent().m_textAlignType == 1 && note->GetSettings()->m_textAlignType == 1; },
        [&] {
            return note->GetCurrent().m_hasCirclePoint == 1 && note->GetSettings()->m_hasCirclePoint == 1;
        },
    };
    for (int code = 0; code < 3; ++code) {
        note->OnCfgChanged(code, nwindow);
        EXPECT_TRUE(noteCases[code]()) << "construction-note code " << code;
    }
    // The note's single text is split at the line breaks, and no carriage return may remain at the
    // end of a line.
    EXPECT_EQ(note->CurrentLook().upperLines, (std::vector<std::wstring>{L"一", L"二", L"三"}));
}

// The first click sets an arrow, the second the landing, and later clicks add arrows to the same
// landing until Enter ends the leader.
TEST_F(MeasureObjectToolsTest, TheMultiLeaderKeepsItsFixedAngleAndTakesSeveralArrows) {
    m_editor->StartTool(124);
    auto* tool = Active<CDrawCstmMLeaderDimDragger>();
    // Starts as a copy of the tool's settings, so the other fields keep their values and only the
    // angle differs.
    auto window = std::make_shared<CDEMLeaderDimensionData>(*tool->GetSettings());
    window->m_fixedAngleType = 2;  // 45 degrees
    tool->OnCfgChanged(3, window);
    Click(100, 220);
    // The direct line from the first click would rise at about 53 degrees (160 up, 120 across), so
    // the 45 degrees checked below can only come from the fixed angle.
    Click(220, 60);
    Click(60, 200);
    Click(80, 240);
    Key(VK_RETURN);
    const auto refs = References();
    ASSERT_EQ(refs.size(), 1u);
    const TMeasureObject obj = ReadMeasureObject(refs[0]);
    std::vector<OdDbLinePtr> lines;
    for (const OdDbEntityPtr& e : obj.parts) {
        if (OdDbLinePtr l = OdDbLine::cast(e.get())) {
            lines.push_back(l);
        }
    }
    // At least four and not exactly four, because a cross head would add lines of its own.
    ASSERT_GE(lines.size(), 4u) << "three arrows and the landing";
    const OdGeVector3d first = lines[0]->endPoint() - lines[0]->startPoint();
    EXPECT_NEAR(std::fabs(std::atan2(first.y, first.x)), M_PI / 4, 1e-9) << "the first leader at 45 degrees";
    // The leader lines come first in the block, in the order the arrows were clicked, which is why
    // fixed indexes work here.
    EXPECT_TRUE(lines[0]->startPoint().isEqualTo(WorldAt(100, 220), OdGeTol(1e-9)));
    EXPECT_TRUE(lines[1]->startPoint().isEqualTo(WorldAt(60, 200), OdGeTol(1e-9)));
    EXPECT_TRUE(lines[2]->startPoint().isEqualTo(WorldAt(80, 240), OdGeTol(1e-9)));
    EXPECT_TRUE(lines[1]->endPoint().isEqualTo(lines[0]->endPoint(), OdGeTol(1e-9))) << "one landing";
    // The settings outlive this test because the process shares them, so the fixed angle is set
    // back to 0 for the tests that follow.
    window->m_fixedAngleType = 0;
    tool->OnCfgChanged(3, window);
}
