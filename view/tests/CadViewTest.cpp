// The drawing view window: keys, layout of its native window and device, the device made after the
// first layout, layouts, the live-view registry, the tools' interface and the bounded render retries.
#include <new>

#include "app/PVConfigMgr.h"
#include "app/windows/FullScreenManager.h"
#include "app/windows/OperateHintBox.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbLine.h"
#include "kit/runtime/OdError.h"
#include "platform/win/CommonDialogs.h"
#include "view/CadViewContextMenu.h"
#include "view/tests/ViewTestSupport.h"

namespace np::view::testing {
namespace {

// The base class supplies the view, its host window and the recorders the tests read: m_events,
// m_windows and m_backup. Each recorder collects from the moment the view is made, so a test
// clears it or notes its value just before the action it wants to measure.
class CadViewTest : public ViewTest {
protected:
    // A view with a drawing and a device, and the fake editor in place of the real one.
    std::shared_ptr<FakeEditor> ShowWithEditor() {
        // The queued work of showing the drawing runs before the fake goes in, so the calls the
        // fake counts come from the test's own input and not from that start.
        m_view->ShowDrawing(NewDrawing(), L"/tmp/a.dwg");
        Pump();
        auto editor = std::make_shared<FakeEditor>();
        m_view->SetEditorForTest(editor);
        return editor;
    }
    // The key is sent, so the window procedure has handled it on return; the pump then runs
    // whatever that handling posted.
    void SendKey(int vk) {
        ::SendMessageW(m_view->GetHwnd(), WM_KEYDOWN, WPARAM(vk), 0);
        Pump();
    }
};

TEST_F(CadViewTest, EscInFullScreenFiresItsStateAndNothingElse) {
    MakeView();
    auto editor = ShowWithEditor();
    m_windows.current.clear();
    m_view->ShowEntityAttrWnd(nullptr);
    CFullScreenManager::GetInstance()->EnterFullScreen(m_host->m_hWnd);
    // Entering full screen may report states of its own; they are dropped so that the exact
    // comparison below sees only what the key caused.
    m_events.clear();
    SendKey(VK_ESCAPE);
    // Full screen belongs to a shared manager, so it is left before the test ends. The events are
    // compared afterwards, which means that leaving must not add one either.
    CFullScreenManager::GetInstance()->LeaveFullScreen(m_host->m_hWnd);
    EXPECT_EQ(m_events, std::vector<int>{kDocViewFullScreenEscape});
    EXPECT_EQ(editor->Calls("CancelTool"), 0);
    EXPECT_TRUE(editor->keys.empty()) << "the tool never sees the key";
    EXPECT_TRUE(m_windows.closed.empty()) << "tool windows stay";
    EXPECT_TRUE(m_host->keys.empty());
}

TEST_F(CadViewTest, EscOtherwiseClosesToolWindowsAndCancelsTheTool) {
    MakeView();
    auto editor = ShowWithEditor();
    m_view->ShowEntityAttrWnd(nullptr);
    // Showing the drawing reports events such as the first render. Without this clear the check
    // that Esc reports nothing would fail on those.
    m_events.clear();
    SendKey(VK_ESCAPE);
    EXPECT_TRUE(m_events.empty());
    EXPECT_EQ(editor->keys, std::vector<int>{VK_ESCAPE}) << "the tool sees Esc first";
    EXPECT_EQ(editor->Calls("CancelTool"), 1);
    EXPECT_EQ(m_windows.closed, std::vector<ECadSideWindow>{ECadSideWindow::EntityAttr});
    EXPECT_EQ(m_view->GetOpenedWindow(ECadSideWindow::EntityAttr), nullptr);
    EXPECT_TRUE(m_host->keys.empty()) << "Esc is the view's";
}

TEST_F(CadViewTest, KeysTheViewLeavesReachTheHostWindowOnce) {
    MakeView();
    struct Case {
        const char* what;
        bool withEditor;
        bool toolTakesIt;
        int hostKeys;
    };
    // The host's count is exact: 1 also rules out a key passed on twice, once by the view and once
    // by the path for keys a tool refuses.
    const Case cases[] = {
        {"no drawing shown", false, false, 1},
        {"the tool does not take it", true, false, 1},
        {"the tool takes it", true, true, 0},
    };
    for (const Case& c : cases) {
        m_host->keys.clear();
        // Taking the previous case's editor out first makes the "no drawing shown" row independent
        // of its place in the table.
        m_view->SetEditorForTest(nullptr);
        std::shared_ptr<FakeEditor> editor;
        if (c.withEditor) {
            editor = std::make_shared<FakeEditor>();
            editor->keyHandled = c.toolTakesIt;
            m_view->SetEditorForTest(editor);
        }
        SendKey('S');
        EXPECT_EQ(int(m_host->keys.size()), c.hostKeys) << c.what;
        if (editor) {
            EXPECT_EQ(editor->keys, std::vector<int>{'S'}) << c.what;
            EXPECT_EQ(editor->Calls("CancelTool"), 0) << c.what;
        }
    }
}

TEST_F(CadViewTest, ToolOnlyKeysFromInputFieldsNeverReachTheHostsShortcuts) {
    MakeView();
    // The refused key is the telling case. Sent as WM_KEYDOWN, a key the tool refuses goes on to
    // the host, as the test above shows; sent as kViewToolOnlyKey it ends at the view whether the
    // tool takes it or not.
    for (const bool toolTakesIt : {false, true}) {
        m_host->keys.clear();
        auto editor = std::make_shared<FakeEditor>();
        editor->keyHandled = toolTakesIt;
        m_view->SetEditorForTest(editor);
        ::PostMessageW(m_view->GetHwnd(), kViewToolOnlyKey, VK_DELETE, 0);
        Pump();
        EXPECT_EQ(editor->keys, std::vector<int>{VK_DELETE}) << "the tool sees the key";
        EXPECT_TRUE(m_host->keys.empty()) << "Delete typed in a field must not start the delete tool";
        m_view->SetEditorForTest(nullptr);
    }
}

TEST_F(CadViewTest, WithoutEditorTheMouseIsNotHandledAndNothingBreaks) {
    MakeView();
    RECT r{};
    ::GetWindowRect(m_view->GetHwnd(), &r);
    // Mouse input is given in screen coordinates, hence the offsets from the window's own
    // rectangle. The middle double click further down is sent straight to the window, so its point
    // is in client coordinates.
    td::Click(r.left + 50, r.top + 50, td::Button::Right);
    td::Click(r.left + 50, r.top + 50);
    Pump();
    EXPECT_EQ(m_view->GetEditor(), nullptr);
    // With a fake editor the same clicks reach it.
    auto editor = ShowWithEditor();
    td::Click(r.left + 60, r.top + 60);
    ::SendMessageW(m_view->GetHwnd(), WM_MBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    Pump();
    EXPECT_EQ(editor->Calls("OnLButtonDown"), 1);
    EXPECT_EQ(editor->Calls("OnLButtonUp"), 1);
    EXPECT_EQ(editor->Calls("ZoomExtents"), 1) << "a middle double click always zooms to the extents";
}

// A tool that changes the picture at each move and click, and notes whether the view still waited to
// be painted when the click reached it.
class PaintNotingEditor : public FakeEditor {
public:
    // The test sets this before it installs the editor, because every left press asks about this
    // window's update region.
    HWND view = nullptr;
    std::vector<bool> waitingAtClick;
    bool OnLButtonDown(UINT flags, POINT point) override {
        // Without a rectangle and with FALSE for erasing, GetUpdateRect only tells whether
        // something waits to be painted. It does not validate the region, so asking does not
        // change the painting under test.
        waitingAtClick.push_back(::GetUpdateRect(view, nullptr, FALSE) != FALSE);
        return FakeEditor::OnLButtonDown(flags, point);
    }
};

// A redraw paints at once, unless a click or key is already waiting: that one changes the picture
// again, and one paint once it is handled shows both (the display's press comes with a move to its
// place first). A move alone paints at once.
TEST_F(CadViewTest, ARedrawAtAMoveWaitsForAClickAlreadyWaiting) {
    MakeView();
    // The plain fake only serves to get a drawing and a device in place; the noting editor
    // replaces it below, before any mouse input.
    ShowWithEditor();
    auto editor = std::make_shared<PaintNotingEditor>();
    editor->view = m_view->GetHwnd();
    editor->mouseHandled = true;
    m_view->SetEditorForTest(editor);
    RECT r{};
    ::GetWindowRect(m_view->GetHwnd(), &r);

    // Move and press are both queued before the pump, so the press is already waiting while the
    // move is handled.
    td::MoveMouse(r.left + 50, r.top + 50);
    td::Press(td::Button::Left);
    Pump();
    td::Release(td::Button::Left);
    Pump();
    EXPECT_EQ(editor->Calls("OnMouseMove"), 1);
    EXPECT_FALSE(::GetUpdateRect(m_view->GetHwnd(), nullptr, FALSE)) << "painted once the click was handled";

    // This time the pump runs between move and press. Nothing waits behind the move, so its
    // picture is painted before the press arrives.
    td::MoveMouse(r.left + 70, r.top + 50);
    Pump();
    td::Press(td::Button::Left);
    Pump();
    td::Release(td::Button::Left);
    Pump();
    // One entry per press: the first found the move's redraw still pending, the second found it
    // painted. Putting off every redraw would give true twice, and painting at each one regardless
    // would give false twice.
    EXPECT_EQ(editor->waitingAtClick, (std::vector<bool>{true, false}))
        << "the move's picture waits for the click queued behind it, and only for that";
}

TEST_F(CadViewTest, ARightClickTheToolDoesNotUseOpensTheContextMenuAtTheCursor) {
    MakeView();
    auto editor = ShowWithEditor();
    RECT r{};
    ::GetWindowRect(m_view->GetHwnd(), &r);
    editor->mouseHandled = true;  // a tool that uses the right button (or is cancelled by it)
    td::Click(r.left + 40, r.top + 30, td::Button::Right);
    Pump();
    EXPECT_EQ(m_view->GetContextMenu(), nullptr);
    Wait(1000);                    // not a double click
    editor->mouseHandled = false;  // nothing to cancel
    td::Click(r.left + 40, r.top + 30, td::Button::Right);
    Pump();
    ASSERT_NE(m_view->GetContextMenu(), nullptr);
    CXMenuEx* menu = m_view->GetContextMenu()->GetMainMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->m_hWnd && ::IsWindowVisible(menu->m_hWnd));
    RECT shown{};
    ::GetWindowRect(menu->m_hWnd, &shown);
    // The menu's corner must sit exactly on the clicked point, 40 right of and 30 below the view's
    // corner, with no offset for a frame or shadow.
    EXPECT_EQ(shown.left, r.left + 40);
    EXPECT_EQ(shown.top, r.top + 30);
    // Both right presses went to the tool first. The menu is the view's answer to a press the tool
    // refused, not a way around the tool.
    EXPECT_EQ(editor->Calls("OnRButtonDown"), 2);
    menu->Close();
}

TEST_F(CadViewTest, ADrawingGivenBeforeTheFirstLayoutGetsItsDeviceRightAfterIt) {
    // The last argument holds back the first layout, so the view has a native window but an empty
    // host rectangle until LayOut is called.
    MakeView(800, 600, false);
    const RECT last = m_view->GetLastHostRect();
    ASSERT_TRUE(IsRectEmpty(&last));
    m_view->ShowDrawing(NewDrawing(), L"/tmp/b.dwg");
    // Two waits give a timed attempt more than one chance to run, so a device made without a size
    // would show up here.
    Wait(10);
    Wait(10);
    EXPECT_EQ(m_view->GetRenderDevice(), nullptr) << "no size yet, no device";
    LayOut(800, 600);
    const RECT laid = m_view->GetLastHostRect();
    EXPECT_EQ(laid.right - laid.left, 800);
    // A timeout of 0 ms fires at the timers' smallest interval.
    Wait(10);
    ASSERT_NE(m_view->GetRenderDevice(), nullptr);
    EXPECT_TRUE(m_view->GetRenderDevice()->HasKitDevice());
    EXPECT_EQ(m_view->GetRenderDevice()->GetWidth(), 800);
    EXPECT_EQ(m_view->GetRenderDevice()->GetHeight(), 600);
}

TEST_F(CadViewTest, GapsMoveTheWindowButTheDeviceKeepsTheFullHostSize) {
    MakeView(800, 600, false);
    PropertyMap props;
    // The four numbers are left, top, right and bottom. With the host area at (100, 100) and 800
    // by 600, the window starts at (110, 120) and measures 760 by 540, while the device stays at
    // 800 by 600.
    props["Gaps"].Text = L"10,20,30,40";
    m_view->SetProperties(&props);
    LayOut(800, 600);
    m_view->ShowDrawing(NewDrawing(), L"/tmp/c.dwg");
    Pump();
    RECT window{};
    ::GetWindowRect(m_view->GetHwnd(), &window);
    EXPECT_EQ(window.left, 100 + 10);
    EXPECT_EQ(window.top, 100 + 20);
    EXPECT_EQ(window.right - window.left, 800 - 10 - 30);
    EXPECT_EQ(window.bottom - window.top, 600 - 20 - 40);
    ASSERT_NE(m_view->GetRenderDevice(), nullptr);
    EXPECT_EQ(m_view->GetRenderDevice()->GetWidth(), 800);
    EXPECT_EQ(m_view->GetRenderDevice()->GetHeight(), 600);
}

TEST_F(CadViewTest, LayoutNamesListTheModelFirstAndTheCurrentIndex) {
    MakeView();
    std::vector<std::wstring> names;
    EXPECT_EQ(m_view->GetLayoutNames(names), -1) << "no drawing";
    EXPECT_TRUE(names.empty());

    OdDbDatabasePtr db = NewDrawing();
    // The model layout spelled in capitals still comes first, though "Layout1" sorts before it.
    OdDbLayoutPtr model = OdDbLayout::cast(db->findLayoutNamed(L"Model").openObject(OdDb::kForWrite));
    ASSERT_TRUE(model);
    model->setLayoutName(L"MODEL");
    // Letting go of the pointer closes the layout that was opened for writing, so the new name is
    // in place and the object is free again before the view reads the drawing.
    model.release();
    m_view->ShowDrawing(db, L"/tmp/d.dwg");
    Pump();
    EXPECT_EQ(m_view->GetLayoutNames(names), 0);
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], L"MODEL");
    EXPECT_EQ(names[1], L"Layout1");

    m_view->SwitchLayout(L"Layout1");
    Pump();
    names.clear();
    EXPECT_EQ(m_view->GetLayoutNames(names), 1);

    // A current layout that the dictionary does not list: no index.
    OdDbDictionaryPtr dict = OdDbDictionary::cast(db->getLayoutDictionaryId().openObject(OdDb::kForWrite));
    // Only the dictionary entry goes; the drawing still has Layout1 as its current layout. The
    // list then holds the model alone, and the answer is -1 rather than a fallback to index 0.
    dict->remove(L"Layout1");
    dict.release();
    names.clear();
    EXPECT_EQ(m_view->GetLayoutNames(names), -1);
    EXPECT_EQ(names, std::vector<std::wstring>{L"MODEL"});
}

TEST_F(CadViewTest, ATaskPostedForADestroyedViewNeverReachesANewViewAtTheSameAddress) {
    // Two views made one after the other in the same storage: the same address.
    alignas(CCadView) unsigned char storage[sizeof(CCadView)];
    auto* first = new (storage) CCadView();
    first->AddRef();
    int ran = 0;
    // One posted and one timed task are pending when the view is destroyed, which covers both ways
    // of deferring work.
    first->PostToView([&ran](CCadView*) { ++ran; });
    first->TimeoutToView(10, [&ran](CCadView*) { ++ran; });
    // The serial must be read now, since the object is gone after the next line.
    const std::uint64_t firstSerial = first->GetSerial();
    // The storage is a local array, so the destructor is called by hand; delete would try to free
    // memory that was never allocated on the heap.
    first->~CCadView();
    auto* second = new (storage) CCadView();
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(storage));
    // A registry asked by address alone finds a live view here, so the address cannot tell the old
    // view from the new one. The differing serial is what lets the old tasks recognise that their
    // view is gone.
    EXPECT_TRUE(CCadView::IsRegistered(second));
    EXPECT_NE(second->GetSerial(), firstSerial);
    Wait(20);
    EXPECT_EQ(ran, 0) << "the old view's work finds a different view there and does nothing";
    // The counter-check: the new view's own task does run, so the zero above is not due to tasks
    // never running.
    second->PostToView([&ran](CCadView*) { ++ran; });
    Wait(0);
    EXPECT_EQ(ran, 1);
    second->~CCadView();
    EXPECT_FALSE(CCadView::IsRegistered(second));
}

TEST_F(CadViewTest, SetViewCursorOnlyInsideTheView) {
    MakeView();
    HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
    HCURSOR cross = ::LoadCursorW(nullptr, IDC_CROSS);
    td::MoveMouse(1500, 900);
    Pump();
    ::SetCursor(arrow);
    // The result tells whether the cursor was set: null when the view refuses, otherwise the
    // cursor it replaced, as with SetCursor. A refusal must also leave the arrow in place.
    EXPECT_EQ(m_view->SetViewCursor(cross), nullptr) << "outside the view";
    EXPECT_EQ(::GetCursor(), arrow);
    td::MoveMouse(300, 300);
    Pump();
    ::SetCursor(arrow);
    EXPECT_EQ(m_view->SetViewCursor(cross), arrow);
    EXPECT_EQ(::GetCursor(), cross);
}

TEST_F(CadViewTest, ChangeNotificationsCountCallsNotEntities) {
    MakeView();
    m_view->ShowDrawing(NewDrawing(), L"/tmp/e.dwg");
    Pump();
    struct Case {
        const char* what;
        std::function<void()> call;
        int added, changes, edits;
    };
    std::vector<OdDbEntityPtr> empty;
    // The calls in the table hold both lists by reference, so they are declared before it. The
    // call with 50 entities empties this one, so a further row using it would pass an empty list.
    std::vector<OdDbEntityPtr> many;
    for (int i = 0; i < 50; ++i) {
        many.push_back(OdDbLine::createObject());
    }
    // An edit raises both changes and edits, and an addition raises both added and changes. Fifty
    // entities in one call still count as one change, and so does a call with none.
    const Case cases[] = {
        {"edited, empty list", [&] { m_view->OnEntitiesEdited(empty); }, 0, 1, 1},
        {"changed, 50 entities", [&] { m_view->OnEntitiesChanged(many); }, 0, 1, 0},
        {"changed by id, none", [&] { m_view->OnEntitiesChangedById({}); }, 0, 1, 0},
        {"added", [&] { m_view->OnEntityAdded(OdDbLine::createObject()); }, 1, 1, 0},
    };
    for (const Case& c : cases) {
        m_view->ResetChangeCounters();
        // This counter belongs to the backup recorder and is not cleared by ResetChangeCounters,
        // so each case compares with the value just before its call.
        const int modified = m_backup.modified;
        c.call();
        EXPECT_EQ(m_view->GetEntitiesAdded(), c.added) << c.what;
        EXPECT_EQ(m_view->GetChanges(), c.changes) << c.what;
        EXPECT_EQ(m_view->GetEdits(), c.edits) << c.what;
        EXPECT_EQ(m_backup.modified, modified + 1) << c.what << ": the drawing is marked modified";
    }
    EXPECT_TRUE(many.empty()) << "the list is consumed";
    EXPECT_TRUE(m_view->CanAddEntities());
}

TEST_F(CadViewTest, BrowseCadFilesKeepsTheLastFolderWhenCancelled) {
    MakeView();
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    config->openifinitialdir = L"E:\\图纸\\";
    np::win::PushScriptedFileDialogAnswer(np::win::TFileDialogAnswer{});
    EXPECT_EQ(m_view->BrowseCadFiles(), L"");
    EXPECT_EQ(config->openifinitialdir, L"E:\\图纸\\");
    np::win::TFileDialogAnswer chosen;
    chosen.ok = true;
    chosen.folder = L"D:\\项目";
    chosen.names = {L"一层.dwg"};
    np::win::PushScriptedFileDialogAnswer(chosen);
    EXPECT_EQ(m_view->BrowseCadFiles(), L"D:\\项目\\一层.dwg");
    // The dialog gave the folder without a trailing backslash. It is stored with one, and the
    // returned path has exactly one between folder and name.
    EXPECT_EQ(config->openifinitialdir, L"D:\\项目\\");
    const auto asked = np::win::TakeAnsweredFileDialogRequests();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].initialFolder, L"E:\\图纸\\");
    // The scripted answers are shared state, so none may be left over for a later test.
    np::win::ClearScriptedFileDialogAnswers();
}

TEST_F(CadViewTest, UnhostedWindowsLogTheirLineAndOpenNothing) {
    MakeView();
    SetCadViewWindowHost(nullptr);
    EXPECT_EQ(m_view->ShowEntityAttrWnd(nullptr).p, nullptr);
    EXPECT_EQ(m_view->ShowRotateViewWnd(nullptr).p, nullptr);
    EXPECT_EQ(m_view->GetOpenedWindow(ECadSideWindow::EntityAttr), nullptr);
    const std::string log = LogText();
    EXPECT_NE(log.find("properties panel not available"), std::string::npos) << log;
    EXPECT_NE(log.find("rotate view window not available"), std::string::npos) << log;
    // The window host is set globally, so the fixture's own is put back before the teardown and
    // the next test.
    SetCadViewWindowHost(&m_windows);
}

TEST_F(CadViewTest, WithoutAnEditorMakerTheViewShowsTheDrawingWithoutEditor) {
    MakeView();
    // Both makers are taken away before the drawing is shown, because that is when the view looks
    // for them. The device must not depend on either.
    SetCadEditorFactory(nullptr);
    SetMeasureHubHooks({});
    m_view->ShowDrawing(NewDrawing(), L"/tmp/f.dwg");
    Pump();
    ASSERT_NE(m_view->GetRenderDevice(), nullptr);
    EXPECT_TRUE(m_view->GetRenderDevice()->HasKitDevice());
    EXPECT_EQ(m_view->GetEditor(), nullptr);
    EXPECT_EQ(m_view->GetMeasureParamMge(), nullptr) << "no hub until its maker is installed";
    EXPECT_NE(LogText().find("no editor maker installed"), std::string::npos);
    EXPECT_EQ(m_view->StartSelectWindowRect([](std::shared_ptr<TSelectedWindowRect>) {}), 0u);
}

TEST_F(CadViewTest, TheFirstRenderPassReportsItselfOnce) {
    MakeView();
    m_view->ShowDrawing(NewDrawing(), L"/tmp/g.dwg");
    Pump();
    EXPECT_EQ(std::count(m_events.begin(), m_events.end(), int(kDocViewFirstRender)), 1);
    // A second forced pass is needed to show the difference between reporting the first pass and
    // reporting every pass.
    m_view->Invalidate(true);
    Pump();
    EXPECT_EQ(std::count(m_events.begin(), m_events.end(), int(kDocViewFirstRender)), 1);
    EXPECT_FALSE(m_view->IsFirstRenderPending());
}

// The kit device told to draw into a window that is gone: every pass fails with a kit error (and
// the kit device's logger says why).
void PointDeviceAt(CCadView* view, HWND window) {
    // The handle travels as a 64-bit integer inside a kit variant. The view must already have its
    // device, so callers show a drawing and pump first.
    view->GetRenderDevice()->GetGsDevice()->properties()->putAt(
        L"WindowHWND", OdRxVariantValue(std::int64_t(reinterpret_cast<std::intptr_t>(window))).get());
}

TEST_F(CadViewTest, ARenderPassThatAlwaysFailsIsRetriedABoundedNumberOfTimes) {
    MakeView();
    m_view->ShowDrawing(NewDrawing(), L"/tmp/h.dwg");
    Pump();
    XPtr<CXWindow> temporary(new CXWindow());
    RECT r{0, 0, 10, 10};
    // A real window is made and then destroyed, which gives a handle that was valid once and now
    // refers to nothing.
    HWND gone = temporary->Create(nullptr, &r, L"gone", WS_POPUP);
    ASSERT_NE(gone, nullptr);
    ::DestroyWindow(gone);
    PointDeviceAt(m_view.p, gone);
    m_view->InvalidateModel(true);
    m_view->Invalidate(true);
    Pump();
    EXPECT_EQ(m_view->GetFailedRenderPasses(), 1);
    // At most 40 waits of 100 ms, so a view that never gave up fails the check after about four
    // seconds instead of hanging the run.
    for (int i = 0; i < 40 && !m_view->IsRenderRetryStopped(); ++i) {
        Wait(100);
    }
    EXPECT_TRUE(m_view->IsRenderRetryStopped());
    EXPECT_EQ(m_view->GetFailedRenderPasses(), kMaxFailedRenderPasses);
    ASSERT_NE(COperateHintBox::Current(), nullptr) << "the view says once that it cannot draw";
    EXPECT_NE(COperateHintBox::Current()->Text.find(L"无法显示"), std::wstring::npos);
    Wait(1000);
    EXPECT_EQ(m_view->GetFailedRenderPasses(), kMaxFailedRenderPasses) << "no more passes once it gave up";
    const std::string log = LogText();
    // The first and the last occurrence at the same position mean that the text does not appear
    // twice.
    EXPECT_EQ(log.find("stops retrying"), log.rfind("stops retrying")) << "logged once";
    EXPECT_NE(log.find("VisualizeDevice--Error:The window of the screen device was destroyed"),
              std::string::npos)
        << "the kit device's own message reaches the debug log";

    // A paint tries again; when that fails too, the view stops again without a second hint or line.
    COperateHintBox::CloseCurrent();
    Pump();
    m_view->Invalidate(true);
    Pump();
    // The paint starts a new series: the stopped state is lifted and the count begins again at 1
    // instead of going on from the limit.
    EXPECT_FALSE(m_view->IsRenderRetryStopped());
    EXPECT_EQ(m_view->GetFailedRenderPasses(), 1);
    for (int i = 0; i < 40 && !m_view->IsRenderRetryStopped(); ++i) {
        Wait(100);
    }
    EXPECT_TRUE(m_view->IsRenderRetryStopped());
    EXPECT_EQ(COperateHintBox::Current(), nullptr) << "shown once until a pass succeeds";
    const std::string again = LogText();
    EXPECT_EQ(again.find("stops retrying"), again.rfind("stops retrying"));

    // Drawing into the view's own window again, the next paint draws.
    PointDeviceAt(m_view.p, m_view->GetHwnd());
    m_view->Invalidate(true);
    // One successful pass sets the count back to zero, so later failures get the full number of
    // retries again.
    Pump();
    EXPECT_FALSE(m_view->IsRenderRetryStopped());
    EXPECT_EQ(m_view->GetFailedRenderPasses(), 0);
}

TEST_F(CadViewTest, ScaleHelpersFollowTheUiScale) {
    MakeView();
    struct Case {
        TDpiScale scale;
        double f;
        int i;
    };
    // The second member decides whether the percentage applies: 150 with false leaves 150.0 and 3
    // as they are, while 150 with true gives 225.0 and 4.5, which the integer form rounds up to 5.
    const Case cases[] = {{TDpiScale{100, false}, 150.0, 3},
                          {TDpiScale{150, true}, 225.0, 5},
                          {TDpiScale{150, false}, 150.0, 3},
                          {TDpiScale{200, true}, 300.0, 6}};
    // The scale is one shared object written through its pointer, so the default is put back after
    // the loop; otherwise later tests would lay out at 200 percent.
    for (const Case& c : cases) {
        *GetDpiScale() = c.scale;
        EXPECT_DOUBLE_EQ(m_view->ScaleDpiF(150.0), c.f);
        EXPECT_EQ(m_view->ScaleDpi(3), c.i);
    }
    *GetDpiScale() = TDpiScale{};
}

}  // namespace
}  // namespace np::view::testing
