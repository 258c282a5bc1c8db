// The layer pick tools on the real aperture pick: set current, hide the picked layers, hide the
// others, by a click or a window.
#include <gtest/gtest.h>

#include "edit/tests/EditTestSupport.h"
#include "kithost/CadLayerCacheMge.h"
#include "view/tools/LayerPickTools.h"

namespace {

using edit_test::EditDrawingTest;

// StartTool leaves the running tool in m_tool, so Click reaches the tool started last.
class LayerPickToolsTest : public EditDrawingTest {
public:
    void SetUp() override {
        EditDrawingTest::SetUp();
        m_a = AddLayer(L"A");
        m_b = AddLayer(L"B");
        m_c = AddLayer(L"C");
        m_wnd.layers = std::make_shared<CCadLayerCacheMge>(m_db, [] {});
        // Loaded after the three layers are added, so that the database already holds them when
        // the cache is filled.
        m_wnd.layers->LoadLayerCache();
    }
    void TearDown() override {
        // The tool goes first, then the cache, and the base class's drawing last, since both were
        // set up on it.
        m_tool.release();
        m_wnd.layers.reset();
        EditDrawingTest::TearDown();
    }
    template <class T>
    OdSmartPtr<T> StartTool(const wchar_t* name, int toolId) {
        TQZDraggerStartArgs args;
        args.toolId = toolId;
        args.param = DrawParam();
        OdSmartPtr<T> tool = odrxCreateObjectAs<T>(name);
        // Non-fatal, because gtest's ASSERT macros can't be used in a function that returns a
        // value; after a failed start the test goes on.
        EXPECT_TRUE(tool->StartFromEditor(args));
        m_tool = tool;
        return tool;
    }
    void Click(double x, double y) { ClickTool(m_tool.get(), x, y); }

    OdDbObjectId m_a, m_b, m_c;
    OdSmartPtr<CQZDraggerBase> m_tool;
};

TEST_F(LayerPickToolsTest, AHideWindowOverLayersABASwitchesOffAAndBOnce) {
    const OdDbObjectId e1 = AddLine(100, 100, 150, 100, m_a);
    const OdDbObjectId e2 = AddLine(100, 120, 150, 120, m_b);
    const OdDbObjectId e3 = AddLine(100, 140, 150, 140, m_a);
    AddLine(100, 250, 390, 250, m_c);  // outside the window
    // Three entities on layers A, B, A give two ids: a repeated layer is listed once, in order of
    // first appearance.
    EXPECT_EQ(LayersOfEntities({e1, e2, e3}), (std::vector<OdDbObjectId>{m_a, m_b}));
    auto tool = StartTool<CHideSelLayerDragger>(L"CHideSelLayerDragger", 167);
    Click(200, 200);  // empty space: the window opens
    EXPECT_EQ(tool->IsBusy(), 1);
    EXPECT_EQ(tool->IsFinished(), 0);
    // The corners span 60 to 200 on both axes, so the lines at y 100, 120 and 140 lie inside and
    // the one at y 250 doesn't.
    Click(60, 60);  // drawn from the upper right to the lower left
    EXPECT_EQ(tool->IsFinished(), 1);
    EXPECT_EQ(m_wnd.layers->IsLayerOff(m_a), 1);
    EXPECT_EQ(m_wnd.layers->IsLayerOff(m_b), 1);
    EXPECT_EQ(m_wnd.layers->IsLayerOff(m_c), 0);
    ASSERT_EQ(m_wnd.hintBoxes.size(), 1u);
    EXPECT_EQ(m_wnd.hintBoxes[0].first, L"所选图型的图层已被隐藏");
}

TEST_F(LayerPickToolsTest, HideOthersByOnePick) {
    AddLine(100, 100, 150, 100, m_a);
    AddLine(100, 200, 150, 200, m_b);
    auto tool = StartTool<CHideOtherLayerDragger>(L"CHideOtherLayerDragger", 168);
    Click(120, 100);
    EXPECT_EQ(tool->IsFinished(), 1);
    EXPECT_EQ(m_wnd.layers->IsLayerOff(m_a), 0);
    EXPECT_EQ(m_wnd.layers->IsLayerOff(m_b), 1);
    // C has no entity in this test and still goes off, so the tool reaches layers nothing is drawn
    // on.
    EXPECT_EQ(m_wnd.layers->IsLayerOff(m_c), 1);
}

TEST_F(LayerPickToolsTest, SetCurrentRefusesAFrozenLayerAndIgnoresEmptySpace) {
    AddLine(100, 100, 150, 100, m_a);
    const OdDbObjectId frozenLine = AddLine(100, 200, 150, 200, m_b);
    (void)frozenLine;
    auto tool = StartTool<CSetCurLayerDragger>(L"CSetCurLayerDragger", 166);
    // A miss neither ends the tool nor shows a hint, so the same tool takes the next click.
    Click(300, 50);
    EXPECT_EQ(tool->IsFinished(), 0);
    EXPECT_TRUE(m_wnd.hintBoxes.empty());
    Click(120, 100);
    EXPECT_EQ(tool->IsFinished(), 1);
    EXPECT_EQ(m_db->getCLAYER(), m_a);
    ASSERT_EQ(m_wnd.hintBoxes.size(), 1u);
    EXPECT_EQ(m_wnd.hintBoxes[0].first, L"所选图型的图层已被置为当前图层");

    // The entity stays drawn while its layer is frozen only when it is picked first: freeze after.
    auto again = StartTool<CSetCurLayerDragger>(L"CSetCurLayerDragger", 166);
    CursorAt(120, 200);
    int handled = 0;
    again->OnMouseMove(WM_MOUSEMOVE, 0, 0, handled);
    ASSERT_TRUE(again->GetHover());
    // Frozen between hover and press with no mouse move after it, so the press acts on the entity
    // already hovered.
    m_wnd.layers->SetLayerFrozen(m_b, 1);
    again->OnLButtonDown(WM_LBUTTONDOWN, 0, 0, handled);
    // Still A from the first tool: a refusal leaves the current layer alone.
    EXPECT_EQ(m_db->getCLAYER(), m_a);
    ASSERT_EQ(m_wnd.messageBoxes.size(), 1u);
    EXPECT_EQ(m_wnd.messageBoxes[0].first, L"设置当前图层失败");
    EXPECT_EQ(m_wnd.messageBoxes[0].second, L"所选图型的图层不能置为当前图层，此图层已被冻结，请先解冻后再设置。");
}

}  // namespace
