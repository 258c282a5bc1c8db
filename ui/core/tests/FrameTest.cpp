// Frame trees: children and their refusals, rectangles, visibility and enable states, properties,
// dock layout, brushes and label markup, and painting into a DIB.
#include "ui/core/SkinLoader.h"
#include "ui/tests/UiTestSupport.h"

namespace np::ui::testing {
namespace {

using FrameTest = UiTest;

// A frame that counts its size hook and visibility hook calls.
class CHookFrame : public CXFrame {
public:
    // Records the size it is given, then forwards to CXFrame, so the frame still behaves as usual
    // while the test counts how often the hook ran.
    HRESULT OnSizeChanged(int w, int h) override {
        sizes.push_back({w, h});
        return CXFrame::OnSizeChanged(w, h);
    }
    // Counts the call and does not forward it to CXFrame, unlike the size hook above.
    HRESULT OnVisibilityChanged() override {
        ++visibilityChanges;
        return S_OK;
    }
    std::vector<std::pair<int, int>> sizes;
    int visibilityChanges = 0;
};

// Lists the direct children in tree order as plain pointers. No references are taken here, so the
// list is good only while the parent still holds those children.
std::vector<CXFrame*> Children(CXFrame* f) {
    std::vector<CXFrame*> out;
    for (int i = 0; i < f->GetChildCount(); ++i) {
        out.push_back(f->GetChild(i));
    }
    return out;
}

TEST_F(FrameTest, ChildrenRefuseDuplicatesSelfAndCycles) {
    XPtr<CXFrame> root(new CXFrame()), a(new CXFrame()), b(new CXFrame()), c(new CXFrame());
    // Builds up root > a > b step by step. A refused call must leave the child count and the
    // reference counts as they were, which the checks after it confirm.
    EXPECT_EQ(root->AddChild(a.p), S_OK);
    EXPECT_EQ(root->AddChild(a.p), E_FAIL);
    EXPECT_EQ(root->AddChild(root.p), E_FAIL);
    EXPECT_EQ(root->AddChild(static_cast<CXFrame*>(nullptr)), E_FAIL);
    EXPECT_EQ(root->GetChildCount(), 1);
    ASSERT_EQ(a->AddChild(b.p), S_OK);
    // A frame under its own descendant, or under itself, would make the tree a cycle.
    EXPECT_EQ(b->InsertChild(root.p, 0), E_INVALIDARG);
    EXPECT_EQ(b->InsertChild(b.p, 0), E_INVALIDARG);
    EXPECT_EQ(b->AddChild(root.p), E_INVALIDARG);
    // MoveChild answers S_OK even though a is b's own parent and the move does not happen. The
    // return value therefore says nothing about success, and the test looks at the count and at
    // both parents instead.
    EXPECT_EQ(b->MoveChild(a.p, 0), S_OK);
    EXPECT_EQ(b->GetChildCount(), 0) << "the move was refused";
    EXPECT_EQ(a->GetParent(), root.p);
    EXPECT_EQ(b->GetParent(), a.p);
    EXPECT_EQ(root->RemoveChild(c.p), E_FAIL);
    // The second reference is the test's own XPtr. A count of 3 would mean that the refused second
    // AddChild had kept a reference.
    EXPECT_EQ(a->RefCount(), 2u) << "one reference from the parent";
}

TEST_F(FrameTest, InsertClampsAndMoveKeepsTheOnlyReference) {
    XPtr<CXFrame> root(new CXFrame());
    std::vector<CXFrame*> made;
    for (int i = 0; i < 3; ++i) {
        // The new frame has no XPtr around it, so the reference taken by root is the one that
        // keeps it alive. The pointers in the list stay usable because no child is removed in this
        // test.
        auto* f = new CXFrame();
        root->AddChild(f);
        made.push_back(f);
    }
    auto* front = new CXFrame();
    auto* back = new CXFrame();
    // An index below zero becomes 0, and one past the end becomes the end: with four children
    // present, 1000 places the frame at index 4.
    EXPECT_EQ(root->InsertChild(front, -5), S_OK);
    EXPECT_EQ(root->InsertChild(back, 1000), S_OK);
    EXPECT_EQ(Children(root.p), (std::vector<CXFrame*>{front, made[0], made[1], made[2], back}));
    EXPECT_EQ(front->RefCount(), 1u);
    // The index counts positions after the frame has been taken out. Without front the list is
    // made[0], made[1], made[2], back, and inserting at 2 puts it before made[2]. The parent holds
    // the sole reference, so a move that released the frame before adding it again would destroy
    // it.
    root->MoveChild(front, 2);
    EXPECT_EQ(Children(root.p), (std::vector<CXFrame*>{made[0], made[1], front, made[2], back}));
    // Five children have the indexes 0 to 4, so 5 is out of range: the swap reports S_FALSE and
    // leaves the order alone. The next call uses the last valid index.
    EXPECT_EQ(root->SwapChildren(0, 5), S_FALSE);
    EXPECT_EQ(root->SwapChildren(0, 4), S_OK);
    EXPECT_EQ(root->GetChild(0), back);
    EXPECT_EQ(root->GetChild(9), nullptr);
    // An index out of range is ignored, and the count below shows that no other child was removed
    // in its place.
    root->RemoveChildAt(77);
    EXPECT_EQ(root->GetChildCount(), 5);
}

TEST_F(FrameTest, EnableAndVisibilityPassDownTheTree) {
    XPtr<CXFrame> root(new CXFrame());
    // Root has no parent to inherit visibility from, so the test supplies that state by hand.
    // Without it the children could not become visible either.
    root->SetParentVisible(true);
    root->SetEnable(false);
    XPtr<CXFrame> inserted(new CXFrame()), appended(new CXFrame());
    // The two ways of attaching a child are not interchangeable: under a disabled parent, AddChild
    // disables the child and InsertChild leaves it enabled.
    root->InsertChild(inserted.p, 0);
    root->AddChild(appended.p);
    EXPECT_TRUE(inserted->IsEnabled()) << "insertion does not pass the enable state down";
    EXPECT_FALSE(appended->IsEnabled());
    EXPECT_TRUE(appended->IsVisible());
    root->RemoveChild(appended.p);
    // IsVisible depends on the frame's own flag and on what it inherits, while OwnVisible reads
    // the flag alone. Removal takes away the inherited part, so the frame can be shown again under
    // another parent.
    EXPECT_FALSE(appended->IsVisible()) << "a removed child loses its inherited visibility";
    EXPECT_TRUE(appended->OwnVisible());

    XPtr<CHookFrame> hooked(new CHookFrame());
    root->AddChild(hooked.p);
    // Taken after AddChild, so hook calls made while attaching do not affect the comparisons
    // below.
    const int before = hooked->visibilityChanges;
    hooked->SetVisible(true);
    EXPECT_EQ(hooked->visibilityChanges, before) << "the current value changes nothing";
    hooked->SetVisible(false);
    EXPECT_EQ(hooked->visibilityChanges, before + 1);
}

TEST_F(FrameTest, SetRectCallsTheSizeHookOnlyOnChange) {
    XPtr<CHookFrame> f(new CHookFrame());
    // Of these three calls the first sets the size, the second repeats the same rectangle and is
    // dropped, and the third moves the frame by 5. The hook thus runs twice, and the second record
    // is again 10 by 20.
    f->SetRect(RECT{0, 0, 10, 20}, false);
    f->SetRect(RECT{0, 0, 10, 20}, false);
    f->SetRect(RECT{5, 5, 15, 25}, false);
    ASSERT_EQ(f->sizes.size(), 2u);
    EXPECT_EQ(f->sizes[1], (std::pair<int, int>{10, 20})) << "a pure move reports the unchanged size";
    GetDpiScale()->enabled = true;
    GetDpiScale()->percent = 150;
    f->SetRect(RECT{1, 1, 2, 2}, true);
    // At 150 percent, scaling the right edge 2 directly would give 3. The expected 4 comes from
    // scaling position and size apart: left 1 becomes 2, width 1 becomes 2, and 2 + 2 = 4.
    EXPECT_EQ(f->GetRect().right, 4);
    f->SetWidth(10, true);
    EXPECT_EQ(f->GetWidth(), 15);
}

TEST_F(FrameTest, PropertiesFollowTheValueRules) {
    // The scale is set before the properties are applied because some values are scaled as they
    // are read: Rect 10 becomes 15, Border 4 becomes 6 and ToolTipLength 100 becomes 150, while
    // MinSize stays at 100.
    GetDpiScale()->enabled = true;
    GetDpiScale()->percent = 150;
    XPtr<CXFrame> f(new CXFrame());
    PropertyMap map;
    // Two numbers instead of four are accepted, and they fill left and top.
    map["Rect"].Text = L"10,20";
    map["Visible"].Text = L"True";
    map["MinSize"].Text = L"100,50";
    map["Border"].Text = L"4,4,4,4";
    map["BorderClr"].Text = L"255,0,0";
    map["Name"].Text = L"panel";
    map["Background"].Object = MakeBrush(RGB(1, 2, 3)).p;
    map["Background2"].Object = new CXFrame();  // not a drawable: clears
    map["ToolTipLength"].Text = L"100";
    map["Unknown"].Text = L"ignored";
    ASSERT_EQ(f->SetProperties(&map), S_OK);
    EXPECT_EQ(f->GetRect().left, 15);
    EXPECT_EQ(f->GetRect().top, 30);
    // A frame starts with its own flag set, so the unmatched text is not skipped: it is read as
    // false and hides the frame.
    EXPECT_FALSE(f->OwnVisible()) << "\"True\" is not \"true\"";
    EXPECT_EQ(f->GetMinSize().cx, 100) << "not scaled";
    EXPECT_EQ(f->GetResizeBorder().left, 6);
    // Colours are kept as a COLORREF, with red in the lowest byte, so 255,0,0 reads as 0x000000FF.
    // The pixel values in the painting tests have red in the highest of the three bytes.
    EXPECT_EQ(f->GetBorderColor(), 0x000000FFu);
    EXPECT_EQ(f->GetName(), L"panel");
    EXPECT_NE(f->GetBackground(), nullptr);
    EXPECT_EQ(f->GetBackground2(), nullptr);
    EXPECT_EQ(f->GetToolTipWidth(), 150);
    EXPECT_EQ(f->SetProperties(nullptr), E_FAIL);
}

TEST_F(FrameTest, FindChildAndZOrder) {
    XPtr<CXFrame> root(new CXFrame());
    const int z[] = {300, 100, 200};
    for (int i = 0; i < 3; ++i) {
        auto* c = new CXFrame();
        c->SetName(L"c" + std::to_wstring(i));
        c->SetZOrder(z[i]);
        root->AddChild(c);
    }
    auto* deep = new CXFrame();
    deep->SetName(L"deep");
    root->GetChild(2)->AddChild(deep);
    // The argument is a rank in ascending z order, not a z value. With 300, 100 and 200, rank 0 is
    // the child at index 1, rank 2 is the child at index 0, and rank 3 does not exist.
    EXPECT_EQ(root->GetChildByZOrder(0), root->GetChild(1));
    EXPECT_EQ(root->GetChildByZOrder(2), root->GetChild(0));
    EXPECT_EQ(root->GetChildByZOrder(3), nullptr);
    CXFrame* found = nullptr;
    ASSERT_EQ(root->FindChild(L"deep", &found), S_OK);
    EXPECT_EQ(found, deep);
    // FindChild hands out a reference of its own, which the caller has to release. The search also
    // goes below the direct children, since deep is a grandchild of root.
    found->Release();
    EXPECT_EQ(root->FindChild(L"Deep", &found), E_FAIL) << "case-sensitive";
    EXPECT_EQ(root->FindChild(L"deep", nullptr), E_FAIL);
}

// ---------------------------------------------------------------------------------------------
// Dock layout

struct DockChild {
    // The order of the entries matters as well as their type, because docked children share out
    // the panel one after another.
    EDockType dock;
    RECT rect;  // own rectangle (its size counts)
    RECT margin;
    // In the cases below, 0 stretches a left or top child across the free space, 1 centres a top
    // child horizontally and 2 centres a left child vertically.
    int marginType;
    bool autoWidth;
    // Leave both parts at zero to skip SetDesiredSize.
    SIZE desired;
};

// Builds a panel with the given children, lays it out once and returns their rectangles in child
// order. They are returned as values, so they outlive the panel, which goes away with its XPtr at
// the end of the function.
std::vector<RECT> Layout(SIZE panel, RECT gaps, const std::vector<DockChild>& children) {
    XPtr<CXDockPanel> p(new CXDockPanel());
    p->SetRect(RECT{0, 0, panel.cx, panel.cy}, false);
    p->SetGaps(gaps);
    for (const auto& c : children) {
        auto* f = new CXFrame();
        f->SetDockType(c.dock);
        f->SetRect(c.rect, false);
        f->SetMargin(c.margin, false);
        f->SetMarginType(c.marginType);
        f->SetAutoWidth(c.autoWidth);
        if (c.desired.cx || c.desired.cy) {
            f->SetDesiredSize(c.desired);
        }
        p->AddChild(f);
    }
    // The panel has no parent or window here, so the visibility that it would inherit is set by
    // hand before the layout runs.
    p->SetParentVisible(true);
    p->Relayout();
    std::vector<RECT> out;
    for (int i = 0; i < p->GetChildCount(); ++i) {
        out.push_back(p->GetChild(i)->GetRect());
    }
    return out;
}

void ExpectRects(const std::vector<RECT>& got, const std::vector<RECT>& want, const char* what) {
    // A failed ASSERT leaves this helper and not the calling test, so it stops the loop from
    // indexing past the shorter list while the later layout cases still run.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_TRUE(EqualRect(&got[i], &want[i]))
            << what << " child " << i << ": " << got[i].left << "," << got[i].top << "," << got[i].right
            << "," << got[i].bottom;
    }
}

TEST_F(FrameTest, DockLayoutPlacesChildrenByTypeOrderMarginsAndGaps) {
    const RECT none{};
    // Each docked child cuts its strip from the area still free. Left takes x 0 to 50 over the
    // full height, top then gets just x 50 to 300, and fill receives the rest.
    ExpectRects(Layout({300, 200}, none,
                       {{kDockLeft, {0, 0, 50, 10}, none, 0, false, {}},
                        {kDockTop, {0, 0, 10, 30}, none, 0, false, {}},
                        {kDockFill, {}, none, 0, false, {}}}),
                {{0, 0, 50, 200}, {50, 0, 300, 30}, {50, 30, 300, 200}}, "left, top, fill");
    // The same children with the first two swapped: now top spans the whole width of 300, and left
    // starts below it at y 30.
    ExpectRects(Layout({300, 200}, none,
                       {{kDockTop, {0, 0, 10, 30}, none, 0, false, {}},
                        {kDockLeft, {0, 0, 50, 10}, none, 0, false, {}},
                        {kDockFill, {}, none, 0, false, {}}}),
                {{0, 0, 300, 30}, {0, 30, 50, 200}, {50, 30, 300, 200}}, "top, left, fill");
    // The first fill child uses up the free area, so a later one ends with an empty rectangle.
    ExpectRects(
        Layout({300, 200}, none, {{kDockFill, {}, none, 0, false, {}}, {kDockFill, {}, none, 0, false, {}}}),
        {{0, 0, 300, 200}, {0, 0, 0, 0}}, "second fill");
    // Odd remainders round down: (300 - 101) / 2 gives 99 and (200 - 51) / 2 gives 74. The size is
    // kept, so the far edges are 200 and 125.
    ExpectRects(Layout({300, 200}, none, {{kDockCenter, {0, 0, 101, 51}, none, 0, false, {}}}),
                {{99, 74, 200, 125}}, "centre");
    // The offset (201 - 50) / 2 rounds down to 75 and is taken off at both ends, so the bottom is
    // 201 - 75 = 126. The child comes out 51 high, not 50.
    ExpectRects(Layout({300, 201}, none, {{kDockLeft, {0, 0, 20, 50}, none, 2, false, {}}}),
                {{0, 75, 20, 126}}, "margin type 2 on a left child");
    ExpectRects(Layout({300, 200}, none, {{kDockTop, {0, 0, 100, 20}, none, 3, false, {}}}),
                {{0, 0, 300, 20}}, "margin type 3 does not centre a top child");
    // The child keeps its own width of 100 and gets (300 - 100) / 2 = 100 on either side.
    ExpectRects(Layout({300, 200}, none, {{kDockTop, {0, 0, 100, 20}, none, 1, false, {}}}),
                {{100, 0, 200, 20}}, "margin type 1 centres a top child");
    ExpectRects(Layout({300, 200}, none,
                       {{EDockType{15}, {7, 8, 9, 10}, none, 0, false, {}}, {EDockType{-1}, {1, 2, 3, 4}, none, 0, false, {}}}),
                {{7, 8, 9, 10}, {1, 2, 3, 4}}, "unknown dock types keep their rectangle");
    // The desired width of 120 replaces the child's own 5. Its right edge is 300 minus the gap 10
    // minus the margin 4, which is 286, and its left edge is 286 - 120 = 166. The left child
    // begins at the gap, x 10.
    ExpectRects(Layout({300, 200}, {10, 0, 10, 0},
                       {{kDockRight, {0, 0, 5, 5}, {3, 0, 4, 0}, 0, true, {120, 0}},
                        {kDockLeft, {0, 0, 10, 10}, none, 0, false, {}}}),
                {{166, 0, 286, 200}, {10, 0, 20, 200}}, "auto width on a right child");
    ExpectRects(Layout({100, 100}, {5, 5, 5, 5}, {{kDockFill, {}, none, 0, false, {}}}), {{5, 5, 95, 95}},
                "gaps");
    // These types measure from the panel's edges by margin alone. For the top right child the
    // right edge is 300 - 4 = 296 and the left edge 296 - 10 = 286. The edge types stretch between
    // two margins, as in 4 to 296. A gap of 20 would show up at once in these numbers.
    ExpectRects(Layout({300, 200}, {20, 20, 20, 20},
                       {{kDockAbsolute, {0, 0, 10, 10}, {4, 6, 0, 0}, 0, false, {}},
                        {kDockTopRight, {0, 0, 10, 10}, {0, 6, 4, 0}, 0, false, {}},
                        {kDockBottomLeft, {0, 0, 10, 10}, {4, 0, 0, 6}, 0, false, {}},
                        {kDockBottomRight, {0, 0, 10, 10}, {0, 0, 4, 6}, 0, false, {}},
                        {kDockTopEdge, {0, 0, 10, 10}, {4, 6, 4, 0}, 0, false, {}},
                        {kDockBottomEdge, {0, 0, 10, 10}, {4, 0, 4, 6}, 0, false, {}},
                        {kDockRightEdge, {0, 0, 10, 10}, {0, 6, 4, 6}, 0, false, {}}}),
                {{4, 6, 14, 16},
                 {286, 6, 296, 16},
                 {4, 184, 14, 194},
                 {286, 184, 296, 194},
                 {4, 6, 296, 16},
                 {4, 184, 296, 194},
                 {286, 6, 296, 194}},
                "pinned types ignore the gaps");
}

TEST_F(FrameTest, DockPanelGapsAreScaled) {
    GetDpiScale()->enabled = true;
    GetDpiScale()->percent = 150;
    XPtr<CXDockPanel> p(new CXDockPanel());
    PropertyMap map;
    // Three numbers are given for four sides. At 150 percent 2 becomes 3 and 4 becomes 6, and the
    // bottom without a number stays 0.
    map["Gaps"].Text = L"2,2,4";
    p->SetProperties(&map);
    EXPECT_EQ(p->GetGaps().left, 3);
    EXPECT_EQ(p->GetGaps().right, 6);
    EXPECT_EQ(p->GetGaps().bottom, 0);
    void* out = nullptr;
    ASSERT_EQ(p->QueryInterface(IID_CXFrame, &out), S_OK);
    // Gives back the reference that QueryInterface added. The XPtr still holds its own, so the
    // panel lives on to the end of the test.
    p->Release();
}

TEST_F(FrameTest, AbsoluteChildWithARectButNoMarginIsPlacedAlikeByEveryLayout) {
    // Absolute types take their place from the margin and their size from the rectangle; a position
    // written in "Rect" holds only until the first layout. Every layout after it, whichever path runs
    // it (the window's first sizing, a text change, a resize), gives the same place.
    for (int percent : {100, 150}) {
        for (const char* dock : {"6", "14"}) {
            SCOPED_TRACE(::testing::Message() << percent << "% dock " << dock);
            *GetDpiScale() = TDpiScale{percent, percent != 100};
            const std::string xml = std::string(R"(<?xml version="1.0" encoding="utf-8"?>
<Skin><Wnd Name="Main" Rect="0,0,300,200"><Children>
  <CXDockPanel Name="root" Gaps="7,7,7,7"><Children>
    <CXDockPanel Name="abs" DockType=")") +
                                    dock + R"(" Rect="10,20,110,60"/>
  </Children></CXDockPanel>
</Children></Wnd></Skin>)";
            XPtr<CXWindow> window(new CXWindow());
            ASSERT_EQ(LoadSkinElementFromText(xml, "Main", window.p), S_OK);
            CXFrame* found = nullptr;
            window->GetRootFrame()->FindChild(L"abs", &found);
            XPtr<CXFrame> child;
            // Attach takes over the reference that FindChild added, without adding another, so the
            // XPtr's release balances it.
            child.Attach(found);
            ASSERT_TRUE(child);
            // The size comes from Rect: 110 - 10 = 100 wide and 60 - 20 = 40 high, or 150 by 60 at
            // the larger scale. The origin is 0,0 because no margin is written, and neither the
            // 10,20 of Rect nor the panel's gap of 7 may show.
            const int w = percent * 100 / 100;
            const int h = percent * 40 / 100;
            const RECT expected{0, 0, w, h};
            std::vector<RECT> seen;
            window->Create(nullptr, nullptr, L"abs", WS_POPUP | WS_VISIBLE);
            win::test::PumpUntilIdle();
            seen.push_back(child->GetHostRect());
            child->RequestLayout();
            // The requested layout is carried out through the message queue, so the rectangle is
            // read after pumping.
            win::test::PumpUntilIdle();
            seen.push_back(child->GetHostRect());
            ::MoveWindow(window->m_hWnd, 0, 0, 320, 220, TRUE);
            win::test::PumpUntilIdle();
            seen.push_back(child->GetHostRect());
            // This path lays out directly, so its result is read without pumping messages.
            window->GetRootFrame()->Relayout();
            seen.push_back(child->GetHostRect());
            for (const RECT& r : seen) {
                EXPECT_TRUE(EqualRect(&r, &expected))
                    << r.left << "," << r.top << "," << r.right << "," << r.bottom;
            }
            // The window is destroyed while the object that handles its messages still exists, as
            // the XPtr lets go of it at the end of this pass.
            window->DestroyWindow();
        }
    }
    *GetDpiScale() = TDpiScale{};
}

// ---------------------------------------------------------------------------------------------
// Brush and markup

struct Dib {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    // Points into memory that belongs to the bitmap, so it must not be used after the bitmap is
    // deleted.
    std::uint32_t* bits = nullptr;
    int w = 0, h = 0;
    Dib(int width, int height) : w(width), h(height) {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        // A negative height makes the rows run from top to bottom. With 32 bits per pixel the rows
        // have no padding either, so a pixel is found at y * w + x.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<std::uint32_t*>(p);
        old = SelectObject(dc, bitmap);
        RECT all{0, 0, w, h};
        // A white start makes untouched pixels easy to tell from painted ones.
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(dc, &all, white);
        DeleteObject(white);
    }
    ~Dib() {
        // The order matters: GDI does not delete a bitmap that is still selected into a DC, so the
        // old one goes back in first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // 0x00RRGGBB of a pixel.
    std::uint32_t At(int x, int y) const {
        // GDI may batch its drawing calls, so they must be flushed before the pixel memory is read
        // directly. The mask below drops the top byte, which carries no colour.
        GdiFlush();
        return bits[y * w + x] & 0xFFFFFF;
    }
};

TEST_F(FrameTest, BrushFillsItsColourOrABandOfItsHeight) {
    Dib dib(20, 20);
    XPtr<CXBrush> plain(new CXBrush());
    plain->Draw(dib.dc, RECT{0, 0, 5, 5});
    EXPECT_EQ(dib.At(2, 2), 0x6BC789u) << "red 107, green 199, blue 137 by default";

    XPtr<CXBrush> band(new CXBrush());
    PropertyMap map;
    map["Color"].Text = L"255,0,0";
    map["Size"].Text = L"0,2";
    band->SetProperties(&map);
    EXPECT_EQ(band->GetColor(), 0x000000FFu);
    EXPECT_FALSE(band->HasSize()) << "width 0";
    // The band of 2 is centred in a height of 11: (11 - 2) / 2 rounds down to 4, so rows 4 and 5
    // are painted and the others stay white.
    band->Draw(dib.dc, RECT{10, 0, 12, 11});
    for (int y = 0; y < 11; ++y) {
        EXPECT_EQ(dib.At(10, y), (y == 4 || y == 5) ? 0xFF0000u : 0xFFFFFFu) << "row " << y;
    }
    // Here the area is exactly as high as the band, so both rows are filled.
    band->Draw(dib.dc, RECT{14, 0, 16, 2});
    EXPECT_EQ(dib.At(14, 0), 0xFF0000u);
    EXPECT_EQ(dib.At(14, 1), 0xFF0000u);
    // The brush has already drawn in red, so a GDI brush kept from that call must not be used
    // again after the colour changes.
    band->SetColor(RGB(0, 0, 255));
    band->Draw(dib.dc, RECT{14, 0, 16, 2});
    EXPECT_EQ(dib.At(14, 0), 0x0000FFu) << "a new colour makes a new brush";
}

std::wstring Chars(const std::vector<TMarkupChar>& v) {
    std::wstring s;
    for (auto& c : v) {
        s += static_cast<wchar_t>(c.Char);
    }
    return s;
}

TEST_F(FrameTest, MarkupGivesOneRecordPerCharacter) {
    std::vector<TMarkupChar> out;
    // Tags yield no records but set the state of the characters inside them: indexes 2 and 3 are
    // the bold, coloured c and d, and index 4 is the plain e after the closing tags.
    ParseMarkupText(L"ab<font color=\"#0000FF\"><b>cd</b></font>ef", out);
    ASSERT_EQ(Chars(out), L"abcdef");
    EXPECT_FALSE(out[0].Bold);
    EXPECT_FALSE(out[0].HasColor);
    EXPECT_TRUE(out[2].Bold);
    EXPECT_TRUE(out[3].HasColor);
    // The value keeps the order of the written hex digits, with blue in the lowest byte, unlike
    // the COLORREF that a frame's border colour uses.
    EXPECT_EQ(out[3].Color, 0x0000FFu);
    EXPECT_FALSE(out[4].Bold);

    out.clear();
    ParseMarkupText(L"<font href=\"http://x.cn/a\">link</font>", out);
    ASSERT_EQ(Chars(out), L"link");
    EXPECT_TRUE(out[0].Link);
    EXPECT_EQ(out[0].Href, L"http://x.cn/a");
    // A link does not count as coloured by itself. The flag is set by a color attribute, which
    // this tag lacks.
    EXPECT_FALSE(out[0].HasColor);

    out.clear();
    ParseMarkupText(L"x<b>y", out);
    EXPECT_EQ(Chars(out), L"x<b>y") << "no <font: plain";

    out.clear();
    ParseMarkupText(L"\U0001F600", out);
    ASSERT_EQ(out.size(), 2u) << "a surrogate pair gives two records";
    EXPECT_EQ(out[0].Char, 0xD83D);

    // Malformed text stays inside its bounds and ends.
    for (const wchar_t* bad :
         {L"<font color=\"#12", L"<font href=>a", L"<font", L"a<font></font", L"<font>>>><<<"}) {
        out.clear();
        ParseMarkupText(bad, out);
        // The exact result for damaged markup is left open. The test asks that parsing ends and
        // that there are no more records than input characters.
        EXPECT_LE(out.size(), std::wstring(bad).size());
    }
}

// ---------------------------------------------------------------------------------------------
// Painting

TEST_F(FrameTest, TreePaintsInOrderClippedToParentsAtBothScales) {
    for (int percent : {100, 150}) {
        GetDpiScale()->enabled = true;
        GetDpiScale()->percent = percent;
        // Scales the probe points just as the frames are scaled, so one set of numbers serves both
        // passes: 55 stays 55 at 100 percent.
        auto s = [&](int v) { return GetDpiScale()->ScaleValue(v); };
        Dib dib(s(100), s(100));
        XPtr<CXFrame> root(new CXFrame());
        root->SetRect(RECT{0, 0, 100, 100}, true);
        root->SetBackground(MakeBrush(RGB(0, 0, 255)).p);
        root->SetParentVisible(true);
        XPtr<CXFrame> panel(new CXFrame());
        panel->SetRect(RECT{10, 10, 60, 60}, true);
        panel->SetBackground(MakeBrush(RGB(0, 255, 0)).p);
        root->AddChild(panel.p);
        XPtr<CXFrame> spill(new CXFrame());  // reaches beyond its parent: clipped
        // A child's rectangle is relative to its parent, so this one covers 50 to 90 in root
        // coordinates. The panel ends at 60: the point 55 shows red, while 65 falls outside the
        // panel and stays blue.
        spill->SetRect(RECT{40, 40, 80, 80}, true);
        spill->SetBackground(MakeBrush(RGB(255, 0, 0)).p);
        panel->AddChild(spill.p);
        XPtr<CXFrame> outlined(new CXFrame());
        outlined->SetRect(RECT{70, 10, 90, 30}, true);
        outlined->SetBackground(MakeBrush(RGB(255, 255, 0)).p);
        PropertyMap map;
        map["BorderClr"].Text = L"255,0,0";
        map["BorderStyle"].Text = L"0";
        outlined->SetProperties(&map);
        root->AddChild(outlined.p);
        // Positions in the tree are brought up to date before painting, once the frames are in
        // place.
        root->RelayoutTree();
        ASSERT_EQ(PaintElementTree(root.p, dib.dc, POINT{0, 0}, RECT{0, 0, s(100), s(100)}), S_OK);
        EXPECT_EQ(dib.At(s(5), s(5)), 0x0000FFu) << percent;
        EXPECT_EQ(dib.At(s(20), s(20)), 0x00FF00u) << percent;
        EXPECT_EQ(dib.At(s(55), s(55)), 0xFF0000u) << "child over its parent, " << percent;
        EXPECT_EQ(dib.At(s(65), s(65)), 0x0000FFu) << "clipped to the parent, " << percent;
        EXPECT_EQ(dib.At(s(80), s(20)), 0xFFFF00u) << percent;
        EXPECT_EQ(dib.At(s(70), s(20)), 0xFF0000u) << "outline, " << percent;

        // Disabled: blended at half alpha, and no outline.
        outlined->SetEnable(false);
        // Root paints its blue again first, so the half transparent yellow mixes with blue and not
        // with the yellow of the previous pass. Red becomes about 255 * 127 / 255 = 127 and blue
        // about 255 * 128 / 255 = 128, with 2 allowed for rounding.
        PaintElementTree(root.p, dib.dc, POINT{0, 0}, RECT{0, 0, s(100), s(100)});
        const std::uint32_t blended = dib.At(s(80), s(20));
        EXPECT_NE(blended, 0xFFFF00u);
        EXPECT_NEAR(static_cast<int>((blended >> 16) & 0xFF), 127, 2) << "yellow at 127 over blue";
        EXPECT_NEAR(static_cast<int>(blended & 0xFF), 128, 2);
        EXPECT_EQ(dib.At(s(70), s(20)), blended) << "no outline while disabled";

        // A hidden middle frame hides its subtree.
        panel->SetVisible(false);
        PaintElementTree(root.p, dib.dc, POINT{0, 0}, RECT{0, 0, s(100), s(100)});
        EXPECT_EQ(dib.At(s(20), s(20)), 0x0000FFu);
        EXPECT_EQ(dib.At(s(55), s(55)), 0x0000FFu);
    }
    EXPECT_EQ(PaintElementTree(nullptr, nullptr, POINT{}, RECT{}), E_FAIL);
    EXPECT_EQ(PaintElement(nullptr, nullptr, RECT{}, RECT{}), E_FAIL);
}

}  // namespace
}  // namespace np::ui::testing
