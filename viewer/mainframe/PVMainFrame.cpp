/*
 * Runs the viewer's main window: it loads the skin, holds the home page and the document frame in
 * one content area, and shows one of the two at a time. Messages for keys, drops, handed-over
 * command lines and sizes arrive in ProcessWindowMessage and go to handlers that pass work to the
 * document frame. Opening files waits for the first layout, which m_firstLayoutDone records. Size
 * changes are saved and laid out after a short pause once the window is shown. Timers and most
 * deferred tasks find the window through PeekInstance, so they do nothing after DestroyInstance.
 */
#include "viewer/mainframe/PVMainFrame.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "app/DebugLog.h"
#include "app/PVConfigMgr.h"
#include "app/PathHelpers.h"
#include "app/ProductDef.h"
#include "app/ProjectBase.h"
#include "app/StringHelpers.h"
#include "app/SystemHelpers.h"
#include "app/windows/FileDialogs.h"
#include "app/windows/FullScreenManager.h"
#include "app/windows/NormalConfirmBox.h"
#include "app/windows/NormalMsgBox.h"
#include "app/windows/ShellHelpers.h"
#include "kithost/ODAContext.h"
#include "online/NorvoQevWndPanel.h"
#include "online/PictoraSDK.h"
#include "platform/core/CrtString.h"
#include "platform/core/FileSystem.h"
#include "platform/core/MulDiv.h"
#include "platform/core/Path.h"
#include "platform/win/CommonDialogs.h"
#include "platform/win/EditControl.h"
#include "platform/win/FileDrop.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"
#include "ui/controls/XRichEdit.h"
#include "ui/services/UITask.h"
#include "viewer/docframe/CadCompareMge.h"
#include "viewer/mainframe/ConverterLauncher.h"
#include "viewer/mainframe/SaveChoices.h"

namespace {

// The smallest size the user can drag the window to, given for 100 percent scaling and adapted by
// ScaledForWindow.
constexpr int kMinTrackWidth = 950;
constexpr int kMinTrackHeight = 300;
// The pause after the last size change before the size is stored and the contents are laid out.
constexpr UINT kSizeSettleMs = 50;
constexpr UINT kFirstLayoutRetryMs = 10;
// After the first switch to full screen the view is drawn again once the window has its new size.
constexpr UINT kFirstFullScreenRefreshMs = 50;
constexpr size_t kCopyDataChars = 5120;

// The single slot behind GetInstance, PeekInstance and DestroyInstance; returning a reference lets
// them both read and replace the pointer.
CPVMainFrame*& Instance() {
    static CPVMainFrame* instance = nullptr;
    return instance;
}

// Scales a length by the window's percentage: at 150 percent the minimum of 950 by 300 becomes
// 1425 by 450. With scaling off or at 100 percent the value comes back unchanged.
int ScaledForWindow(int value) {
    const TDpiScale* scale = GetDpiScale();
    return scale->enabled && scale->percent != 100 ? MulDiv(value, scale->percent, 100) : value;
}

// The dialog filters are pairs of label and pattern, each closed by a zero. The zero that ends the
// literal adds the second one that closes the list, so the written "\0" at the end must stay.
const wchar_t kDrawingFilter[] =
    L"所有支持的CAD文件(*.dwg;*.dxf)\0*.dwg;*.dxf\0DWG文件(*.dwg)\0*.dwg\0DXF文件(*.dxf)\0*.dxf\0";
const wchar_t kDwfFilter[] =
    L"所有支持的DWF文件(*.dwf;*.dwfx)\0*.dwf;*.dwfx\0DWF文件(*.dwf)\0*.dwf\0DWFX文件(*.dwfx)\0*.dwfx\0";
const wchar_t kPdfFilter[] = L"PDF文件(*.pdf)\0*.pdf\0";

// A text field with the focus keeps Ctrl+Z and Ctrl+Y for its own text: a field that passes its keys
// on (the dynamic input) must not also undo the drawing.
bool TextFieldHasFocus() {
    // Edit controls, and the program's own kinds built on them, answer that they take a selection.
    HWND focus = ::GetFocus();
    if (focus && (::SendMessageW(focus, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0) {
        return true;
    }
    // The skin's rich edit is a frame of the skin, so it is looked for through the focused frame
    // after the window with the focus has been asked.
    CXFrame* frame = GetFocusedFrame();
    return frame && dynamic_cast<CXRichEdit*>(frame) && frame->IsFocused();
}

// True when both files hold the same bytes (a copy of the same backup).
bool SameFileContents(const std::wstring& a, const std::wstring& b) {
    std::ifstream first(np::ResolvePath(a), std::ios::binary);
    std::ifstream second(np::ResolvePath(b), std::ios::binary);
    // A file that cannot be read counts as different, so RestoreBackupFile asks the user before it
    // replaces anything.
    if (!first || !second) {
        return false;
    }
    // With both ends given, files of different length compare as unequal, even when one is the
    // beginning of the other.
    return std::equal(std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(second), std::istreambuf_iterator<char>());
}

}  // namespace

// Creates the window object on first use, but not yet its window, which ShowMainFrame does. The
// slot owns one reference, given back by DestroyInstance.
CPVMainFrame* CPVMainFrame::GetInstance() {
    if (!Instance()) {
        Instance() = new CPVMainFrame();
        Instance()->AddRef();
    }
    return Instance();
}

// Returns null when there is no main frame instead of creating one. Late callbacks rely on this,
// as GetInstance would bring a new frame to life after the old one is gone.
CPVMainFrame* CPVMainFrame::PeekInstance() {
    return Instance();
}

void CPVMainFrame::DestroyInstance() {
    CPVMainFrame* frame = Instance();
    // The slot is emptied before the window is destroyed, so code that runs during the destruction
    // and calls PeekInstance already gets null.
    Instance() = nullptr;
    if (frame) {
        if (frame->m_hWnd) {
            ::DestroyWindow(frame->m_hWnd);
        }
        frame->Release();
    }
}

CPVMainFrame::CPVMainFrame() : m_observer(this, &CPVMainFrame::OnTitleButton) {}

CPVMainFrame::~CPVMainFrame() {
    // The buttons hold the address of m_observer, a member of this object, so they must let go of
    // it before it disappears. The list matches the one in OnCreate; the document list button got
    // no observer there.
    for (CXButton* button : {m_btnHome.p, m_btnCloseWnd.p, m_btnMaxWnd.p, m_btnRestoreWnd.p, m_btnMinWnd.p}) {
        if (button) {
            button->RemoveEventObserver(kButtonClick, &m_observer);
        }
    }
    // A pending settle timer would otherwise remain after its window.
    if (m_sizeTimer) {
        KillUITimer(m_sizeTimer);
    }
    if (m_content) {
        m_content->RemoveAllChildren();
    }
    m_docFrame = nullptr;
    m_followWnds.clear();
}

HRESULT CPVMainFrame::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CPVMainFrame) {
        *object = static_cast<CXElement*>(this);
        // The caller receives a counted pointer and has to release it. Other interface ids are
        // left to the base window.
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

// The name lives in a static string because the returned pointer must stay valid after the call.
const wchar_t* CPVMainFrame::GetWndClassName() {
    static const std::wstring name = GetProjectNames(L"View").windowClass;
    return name.c_str();
}

// Finds a skin element by name, or returns null when there is no root or no such element. The
// reference that FindChild gives is released at once, so the result is borrowed: it lives by the
// frame tree's reference, and a caller must not release it.
CXFrame* CPVMainFrame::GetElement(const wchar_t* name) const {
    CXFrame* root = GetRootFrame();
    CXFrame* out = nullptr;
    if (!root || FAILED(root->FindChild(name, &out)) || !out) {
        return nullptr;
    }
    out->Release();
    return out;
}

// Loads the skin and fills the members from it, then creates the document frame and the home page
// inside the content area. An element absent from the skin leaves its member null, which is why
// the other methods test the members before using them.
void CPVMainFrame::OnCreate() {
    LoadSkinElement(L"\\Viewer\\mainframe\\mainframe.xml", "mainframe", this);
    if (!GetRootFrame()) {
        return;
    }
    m_title = GetElement(L"dpTitle");
    m_titleLR = GetElement(L"dpTitleLR");
    m_titleTabR = GetElement(L"dpTitleTabR");
    m_titleRR = GetElement(L"dpTitleRR");
    m_content = GetElement(L"dpContent");
    m_wndBtnFrame = GetElement(L"dpWndBtnFrame");
    m_pluginFrame = GetElement(L"dpNorvoQevWndFrame");
    // An element with this name that is not a button also gives null, and is then treated like a
    // missing one.
    m_btnHome = dynamic_cast<CXButton*>(GetElement(L"btnHome"));
    m_btnCloseWnd = dynamic_cast<CXButton*>(GetElement(L"btnCloseWnd"));
    m_btnMaxWnd = dynamic_cast<CXButton*>(GetElement(L"btnMaxWnd"));
    m_btnRestoreWnd = dynamic_cast<CXButton*>(GetElement(L"btnRestoreWnd"));
    m_btnMinWnd = dynamic_cast<CXButton*>(GetElement(L"btnMinWnd"));
    m_btnOpenDocList = dynamic_cast<CXButton*>(GetElement(L"btnOpenDocList"));
    for (CXButton* button : {m_btnHome.p, m_btnCloseWnd.p, m_btnMaxWnd.p, m_btnRestoreWnd.p, m_btnMinWnd.p}) {
        if (button) {
            button->AddEventObserver(kButtonClick, &m_observer);
        }
    }
    if (m_pluginFrame) {
        m_pluginPanel = CreateNorvoQevWndPanelIn(m_pluginFrame.p);
    }
    if (m_content) {
        m_docFrame = new CMDIDocFrame();
        const SIZE size{m_content->GetWidth(), m_content->GetHeight()};
        // The tabs are placed in the title bar while the documents fill the content area, so the
        // frame gets a parent for each. The callbacks capture this window, whose destructor drops
        // the document frame.
        m_docFrame->Create(m_content.p, size, m_titleTabR.p, m_btnOpenDocList.p,
                           [this](MDIDocFrameEventType event) { OnDocFrameEvent(event); });
        m_docFrame->SetFileCommandCallback([this](DocFileCommand command) { OnFileCommand(command); });
        m_docFrame->saveDocument = [this](CCadDoc* doc) { SaveDocument(doc); };
        m_docFrame->saveDocumentAs = [this](CCadDoc* doc) { SaveDocumentAs(doc); };
        m_docFrame->fullScreen = [this](bool on) { on ? EnterFullScreen() : LeaveFullScreen(); };
        m_docFrame->SetDockType(kDockTop);
        m_docFrame->SetMarginType(0);
        // Stays hidden until the frame reports an active document; OnDocFrameEvent then swaps it
        // with the home page.
        m_docFrame->SetVisible(false);
    }
    if (m_content) {
        m_homePage = new CPVHomePage();
        m_homePage->SetParent(m_content.p);
    }
}

// Takes the messages the main window answers itself and leaves the others to the base class.
// Returning TRUE ends the handling with the given result; a break passes the message on to the
// base as well.
BOOL CPVMainFrame::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                        DWORD mapId) {
    // Only map 0 belongs to the window's own messages here; other maps go to the base untouched.
    if (mapId != 0) {
        return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
    }
    switch (msg) {
        case WM_CREATE:
            ::DragAcceptFiles(hWnd, TRUE);
            ::ChangeWindowMessageFilter(WM_DROPFILES, MSGFLT_ADD);
            CreateUIAsyncWindow();
            // The base handles the creation before OnCreate loads the skin into the window.
            CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
            OnCreate();
            result = 0;
            return TRUE;
        case WM_CLOSE:
            // The message does not reach the base, whose default would destroy the window. A close
            // the user refuses therefore leaves the window as it is.
            OnClose(0);
            result = 0;
            return TRUE;
        case WM_SIZE: {
            bool handled = false;
            OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam), handled);
            if (handled) {
                result = 0;
                return TRUE;
            }
            break;
        }
        case WM_WINDOWPOSCHANGED: {
            // The base goes first, so that the attached windows are moved after the main window's
            // own change has been worked through.
            const BOOL done = CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
            // A minimised window has a position off the screen, and the followers would be sent
            // there.
            if (!::IsIconic(hWnd)) {
                MoveFollowWnds();
            }
            return done;
        }
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            if (info) {
                info->ptMinTrackSize.x = ScaledForWindow(kMinTrackWidth);
                info->ptMinTrackSize.y = ScaledForWindow(kMinTrackHeight);
            }
            break;
        }
        case WM_KEYDOWN:
            if (OnKeyDown(static_cast<UINT>(wParam))) {
                result = 0;
                return TRUE;
            }
            break;
        case WM_DROPFILES: {
            HDROP drop = reinterpret_cast<HDROP>(wParam);
            // The index 0xFFFFFFFF asks for the number of dropped files instead of a path.
            const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
            std::vector<std::wstring> paths;
            // More than the viewer takes is refused whole; the paths are not even read then.
            if (count <= 100) {
                for (UINT i = 0; i < count; ++i) {
                    // Each path is read at its own length: a long path must not be cut.
                    std::vector<wchar_t> path(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
                    ::DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size()));
                    paths.emplace_back(path.data());
                }
            } else {
                // Empty strings stand in for the unread paths: with 101 files the count alone
                // makes FilterDroppedFiles return nothing.
                paths.resize(count);
            }
            ::DragFinish(drop);
            OnDroppedFiles(paths);
            result = 0;
            return TRUE;
        }
        case WM_COPYDATA:
            OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
            result = 0;
            return TRUE;
        default:
            break;
    }
    return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

// Creates the window if needed, places it by the stored settings and then opens the files of the
// command line or shows the home page. A null command line does neither, but the window is still
// shown and the plug-in loaded with empty ids.
void CPVMainFrame::ShowMainFrame(std::shared_ptr<TProjectCmdLine> cmdLine) {
    if (!m_hWnd) {
        RoundRegionEnabled = FALSE;
        const std::wstring title = GetProjectNames(L"View").windowTitle;
        Create(nullptr, nullptr, title.c_str(),
               WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
               WS_EX_APPWINDOW);
        CreateUIAsyncWindow();
    }
    if (!m_hWnd) {
        return;
    }
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    const RECT skin = GetInitialRect();
    // The stored size counts only when width and height are both at least 1; otherwise the skin's
    // size is used for both, never a mixture.
    const int width = config->mainwndwidth >= 1 && config->mainwndheight >= 1 ? config->mainwndwidth
                                                                              : skin.right - skin.left;
    const int height = config->mainwndwidth >= 1 && config->mainwndheight >= 1 ? config->mainwndheight
                                                                               : skin.bottom - skin.top;
    RECT work{};
    MONITORINFO mi;
    if (::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &mi)) {
        work = mi.rcWork;
    }
    // The window may not be larger than the work area; if that is empty, the wanted size is kept.
    const int w = std::min<int>(width, work.right - work.left > 0 ? work.right - work.left : width);
    const int h = std::min<int>(height, work.bottom - work.top > 0 ? work.bottom - work.top : height);
    // Centres the window in the work area: 1200 by 800 in an area of 1920 by 1040 from 0,0 goes to
    // 360,120.
    const int x = work.left + ((work.right - work.left) - w) / 2;
    const int y = work.top + ((work.bottom - work.top) - h) / 2;
    RECT shownRect{x, y, x + w, y + h};
    // The normal size is set before maximising, so a later restore returns to it. Tracking starts
    // in between, which makes OnSize take the maximised size and skip the size before it.
    if (config->maxmainwnd) {
        ::MoveWindow(m_hWnd, x, y, w, h, FALSE);
        m_sizeTracking = 1;
        ::ShowWindow(m_hWnd, SW_MAXIMIZE);
        ::GetClientRect(m_hWnd, &shownRect);
    } else {
        ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
        // Here tracking starts after the window appears, so the size given by MoveWindow is the
        // one to be followed.
        m_sizeTracking = 1;
        ::MoveWindow(m_hWnd, x, y, w, h, TRUE);
        ::GetClientRect(m_hWnd, &shownRect);
    }
    // MoveWindow sends no size message when the size does not change, so OnSize may not have done
    // the first layout yet. A posted task then does it with the client size measured here.
    if (!m_firstLayoutDone) {
        const int cw = shownRect.right - shownRect.left, ch = shownRect.bottom - shownRect.top;
        CXElement* self = this;
        // This reference keeps the object alive until the task has run, and the task releases it
        // as its last step.
        self->AddRef();
        PostUITask([this, cw, ch] {
            DeferredFirstLayout(cw, ch);
            Release();
        });
    }
    if (cmdLine) {
        if (cmdLine->inputFiles.empty()) {
            // Drawings that are already open stay in view when the window is shown again without
            // files.
            if (m_docFrame && m_docFrame->GetTabs().empty()) {
                ShowHomePage();
            }
        } else if (m_firstLayoutDone && m_docFrame) {
            OpenFiles(cmdLine->inputFiles, cmdLine->func);
        } else {
            // The names are copied into shared storage, because the task can run after the
            // caller's command line has gone.
            OpenFilesDeferred(std::make_shared<std::vector<std::wstring>>(cmdLine->inputFiles),
                              std::make_shared<std::wstring>(cmdLine->func));
        }
    }
    // From here on OnSize goes through the settle timer and the size is stored. Earlier sizes come
    // from the placing above and are laid out directly, without touching the settings.
    m_shown = 1;
    CODAContext::GetInstance()->m_ownerWindow = m_hWnd;
    CPictoraSDK::GetInstance()->LoadPlugin(this, cmdLine ? WideToUtf8(cmdLine->launcherId) : std::string(),
                                           cmdLine ? WideToUtf8(cmdLine->positionId) : std::string());
}

// Fits the title bar to the plug-in's width and widens the right-hand part to hold it. A width
// below 1 means there is nothing to place.
void CPVMainFrame::FitHostWindow() {
    const int w = FitPluginFrame(m_title.p, m_pluginFrame.p);
    if (w < 1) {
        return;
    }
    if (m_titleRR) {
        // Adds up the plug-in, the document list button and the window buttons, each with its side
        // margins. With 200+10, 30+10 and 120+0 the right part becomes 370 wide, which LayoutFrame
        // then takes away from the tabs.
        int width = w + m_pluginFrame->GetMargin().left + m_pluginFrame->GetMargin().right;
        if (m_btnOpenDocList) {
            width += m_btnOpenDocList->GetMargin().left + m_btnOpenDocList->GetMargin().right +
                     m_btnOpenDocList->GetWidth();
        }
        if (m_wndBtnFrame) {
            width += m_wndBtnFrame->GetWidth() + m_wndBtnFrame->GetMargin().left + m_wndBtnFrame->GetMargin().right;
        }
        m_titleRR->SetWidth(width, false);
    }
    m_title->Relayout();
    m_title->Invalidate();
}

// Posts itself again until the document frame exists and the first layout is done, since drawings
// opened earlier would meet a view without its size. The task holds the shared lists and looks the
// window up anew, so a closed window just ends the chain.
void CPVMainFrame::OpenFilesDeferred(std::shared_ptr<std::vector<std::wstring>> files,
                                     std::shared_ptr<std::wstring> word) {
    PostUITask([files, word] {
        CPVMainFrame* frame = PeekInstance();
        if (!frame || !files) {
            return;
        }
        if (frame->m_docFrame && frame->m_firstLayoutDone) {
            frame->OpenFiles(*files, word ? *word : std::wstring());
        } else {
            frame->OpenFilesDeferred(files, word);
        }
    });
}

// Does the first layout unless a size message came first. Without a title bar it tries again after
// 10 ms with the same size.
void CPVMainFrame::DeferredFirstLayout(int width, int height) {
    if (m_firstLayoutDone) {
        return;
    }
    if (m_title) {
        LayoutFrame(width, height);
        return;
    }
    SetUITimeout(kFirstLayoutRetryMs, [width, height] {
        if (CPVMainFrame* frame = PeekInstance()) {
            frame->DeferredFirstLayout(width, height);
        }
    });
}

// Adapts borders, buttons and contents to a new size. Minimising and the sizes before tracking
// starts are left unhandled, so the base class gets them.
void CPVMainFrame::OnSize(UINT type, int width, int height, bool& handled) {
    handled = false;
    if (type == SIZE_MINIMIZED || !m_sizeTracking) {
        return;
    }
    // Called directly because a handled size message no longer goes on to the base.
    CXWindow::OnSize(type, MAKELPARAM(width, height));
    handled = true;
    const bool maximised = type == SIZE_MAXIMIZED;
    if (m_btnMaxWnd) {
        m_btnMaxWnd->SetVisible(!maximised);
    }
    if (m_btnRestoreWnd) {
        m_btnRestoreWnd->SetVisible(maximised);
    }
    // A normal window keeps a border of 4 on each side, a maximised one has none.
    const int border = maximised ? 0 : 4;
    m_borderWidths = RECT{border, border, border, border};
    // EnterFullScreen lays out the full screen itself. Going on would also store the monitor's
    // size as that of the window.
    if (IsFullScreen()) {
        return;
    }
    if (m_shown) {
        // Each new size restarts the wait, so dragging an edge through many sizes ends in one
        // layout and at most one save, with the last size.
        if (m_sizeTimer) {
            KillUITimer(m_sizeTimer);
        }
        m_sizeTimer = SetUITimer(kSizeSettleMs, [maximised, width, height] {
            if (CPVMainFrame* frame = PeekInstance()) {
                frame->OnSizeSettled(maximised, width, height);
            }
        });
    } else {
        LayoutFrame(width, height);
    }
    MoveFollowWnds();
}

void CPVMainFrame::OnSizeSettled(bool maximised, int width, int height) {
    if (m_sizeTimer) {
        // The id is cleared along with the timer, so neither the next OnSize nor the destructor
        // tries to end it again.
        KillUITimer(m_sizeTimer);
        m_sizeTimer = 0;
    }
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    if (!maximised) {
        // Settings are written only when something differs, so returning to the same size costs no
        // write.
        if (config->maxmainwnd != 0 || config->mainwndwidth != width || config->mainwndheight != height) {
            config->maxmainwnd = 0;
            config->mainwndwidth = width;
            config->mainwndheight = height;
            config->Save();
        }
    } else if (config->maxmainwnd == 0) {
        // The stored size stays that of the last normal window, so restoring brings it back.
        config->maxmainwnd = 1;
        config->Save();
    }
    LayoutFrame(width, height);
}

// Gives the title bar the top strip, the tabs what its side parts leave free, and the content area
// the rest below. The document frame and the home page both get the new size, the hidden one too,
// so switching between them needs no new layout.
void CPVMainFrame::LayoutFrame(int width, int height) {
    // Set even when the method returns early, because deferred opens wait for this flag.
    m_firstLayoutDone = 1;
    if (IsFullScreen()) {
        return;
    }
    ++m_layoutCount;
    if (!m_title) {
        return;
    }
    const int titleHeight = m_title->GetHeight();
    m_title->SetRect(RECT{0, 0, width, titleHeight}, false);
    if (m_titleTabR && m_titleRR && m_titleLR) {
        // At a width of 1200, with side parts of 370 and 150 and no margin, the tabs get 680. In a
        // narrow window the result can be negative and is raised to 0 below.
        const int tabWidth =
            width - m_titleTabR->GetMargin().left - m_titleRR->GetWidth() - m_titleLR->GetWidth();
        m_titleTabR->SetRect(RECT{0, 0, std::max(0, tabWidth), titleHeight}, false);
    }
    if (m_content) {
        m_content->SetRect(RECT{0, 0, width, height - titleHeight}, false);
    }
    if (m_docFrame) {
        m_docFrame->RelayoutFrame(SIZE{width, height - titleHeight});
    }
    if (m_homePage) {
        m_homePage->LayoutPage(width, height - titleHeight);
    }
    if (CXFrame* root = GetRootFrame()) {
        // Layouts still waiting are carried out first, so they cannot run later over the
        // arrangement made here.
        if (root->IsLayoutPending()) {
            FlushPendingLayouts();
        }
        root->Relayout();
        root->Invalidate();
    }
}

bool CPVMainFrame::IsFullScreen() const {
    return m_hWnd && CFullScreenManager::GetInstance()->IsFullScreen(m_hWnd);
}

// Hides the title bar and lets the content fill the monitor. LayoutFrame does nothing in this
// state, so the sizes are set here.
void CPVMainFrame::EnterFullScreen() {
    if (!m_hWnd || !m_content) {
        return;
    }
    const RECT monitor = CFullScreenManager::GetInstance()->EnterFullScreen(m_hWnd);
    const int width = monitor.right - monitor.left;
    const int height = monitor.bottom - monitor.top;
    if (m_title) {
        m_title->SetVisible(false);
    }
    // The content is 2 smaller each way because of the margin of 1 on all sides: a monitor of 1920
    // by 1080 leaves 1918 by 1078.
    m_content->SetRect(RECT{0, 0, width - 2, height - 2}, false);
    m_content->SetMargin(RECT{1, 1, 1, 1}, false);
    if (m_docFrame) {
        m_docFrame->RelayoutFullScreen(SIZE{width - 2, height - 2});
    }
    if (CXFrame* root = GetRootFrame()) {
        if (root->IsLayoutPending()) {
            FlushPendingLayouts();
        }
        root->Relayout();
        // The frames paint only what is marked dirty: the erase alone would leave the screen blank.
        root->Invalidate();
    }
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    MoveFollowWnds();
    if (m_firstFullScreen) {
        m_firstFullScreen = 0;
        SetUITimeout(kFirstFullScreenRefreshMs, [] {
            if (CPVMainFrame* frame = PeekInstance(); frame && frame->m_docFrame) {
                frame->m_docFrame->RefreshActiveView();
            }
        });
    }
}

// Undoes EnterFullScreen: title bar, document bars and the content's zero margin return before the
// layout is made.
void CPVMainFrame::LeaveFullScreen() {
    if (!IsFullScreen()) {
        return;
    }
    if (m_title) {
        m_title->SetVisible(true);
    }
    if (m_docFrame) {
        m_docFrame->ShowBarsAgain();
    }
    if (m_content) {
        m_content->SetMargin(RECT{0, 0, 0, 0}, false);
    }
    // The manager must end the full screen before LayoutFrame is called, which returns without
    // arranging anything while IsFullScreen is true.
    const RECT restored = CFullScreenManager::GetInstance()->LeaveFullScreen(m_hWnd);
    LayoutFrame(restored.right - restored.left, restored.bottom - restored.top);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    MoveFollowWnds();
}

// Registers a callback that gets the window's screen rectangle whenever the window moves. The key
// identifies the entry, so adding the same key again replaces the earlier callback, and
// RemoveFollowWnd needs that key.
void CPVMainFrame::AddFollowWnd(const void* key, std::function<void(RECT)> callback) {
    m_followWnds[key] = std::move(callback);
}

void CPVMainFrame::RemoveFollowWnd(const void* key) {
    m_followWnds.erase(key);
}

void CPVMainFrame::MoveFollowWnds() {
    if (!m_hWnd) {
        return;
    }
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    for (auto& [key, callback] : m_followWnds) {
        // Run through a copy, so a callback that registers itself again under its key does not
        // overwrite the function being executed.
        auto copy = callback;
        copy(r);
    }
}

// Tells the title buttons apart by comparing the sender with the stored pointers. The result is 0
// in each case.
UINT CPVMainFrame::OnTitleButton(int id, CXElement* sender, INT_PTR) {
    if (id != kButtonClick || !sender) {
        return 0;
    }
    if (sender == static_cast<CXElement*>(m_btnCloseWnd.p)) {
        // Spares a second click on the close button while the program is already ending; OnClose
        // makes the same test for its other callers.
        if (!m_closing) {
            OnClose(0);
        }
    } else if (sender == static_cast<CXElement*>(m_btnMaxWnd.p)) {
        ::ShowWindow(m_hWnd, SW_MAXIMIZE);
        m_btnMaxWnd->SetVisible(false);
        if (m_btnRestoreWnd) {
            m_btnRestoreWnd->SetVisible(true);
        }
    } else if (sender == static_cast<CXElement*>(m_btnRestoreWnd.p)) {
        ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
        m_btnRestoreWnd->SetVisible(false);
        if (m_btnMaxWnd) {
            m_btnMaxWnd->SetVisible(true);
        }
    } else if (sender == static_cast<CXElement*>(m_btnMinWnd.p)) {
        ::ShowWindow(m_hWnd, SW_MINIMIZE);
    } else if (sender == static_cast<CXElement*>(m_btnHome.p)) {
        ShowHomePage();
    }
    return 0;
}

// Switches the content area to the documents when one becomes active, and back to the home page
// when the last is closed.
void CPVMainFrame::OnDocFrameEvent(MDIDocFrameEventType event) {
    if (event == MDIDocActive) {
        if (m_btnHome) {
            m_btnHome->SetState(kStateNormal);
        }
        if (m_docFrame) {
            m_docFrame->SetVisible(true);
        }
        if (m_homePage) {
            m_homePage->SetVisible(false);
        }
        if (CXFrame* root = GetRootFrame()) {
            root->RequestLayout();
            root->Invalidate();
        }
    } else if (event == MDIDocAllClosed) {
        ShowHomePage();
    }
}

void CPVMainFrame::ShowHomePage() {
    if (m_btnHome) {
        m_btnHome->SetState(kStatePushed);
    }
    if (m_docFrame) {
        // The active document is deactivated before its frame is hidden, so it does not stay
        // active behind the home page.
        m_docFrame->DeactivateActive();
        m_docFrame->SetVisible(false);
    }
    if (m_homePage) {
        // The page is reloaded while a switch from the documents still has it hidden, so the user
        // sees the fresh lists first.
        m_homePage->ReloadCurrent();
        m_homePage->SetVisible(true);
    }
    if (CXFrame* root = GetRootFrame()) {
        root->RequestLayout();
        root->Invalidate();
    }
}

bool CPVMainFrame::StartConvert(const std::wstring& page, const std::wstring& inputFile) {
    return StartConverter(m_hWnd, page, inputFile);
}

// Closes the documents first and ends the program only if none was refused. The window is not
// destroyed here: quitting the message loop leaves that to DestroyInstance.
void CPVMainFrame::OnClose(int flush) {
    if (m_closing) {
        return;
    }
    if (m_docFrame) {
        int refused = 0;
        m_docFrame->CloseAllDocuments(refused);
        if (refused) {
            // m_closing is still unset at this point, so the user can go on working and try to
            // close again later.
            return;
        }
    }
    // Set before the teardown, so a further close request arriving during it returns at once.
    m_closing = 1;
    if (CPictoraSDK::GetInstance()->IsLoaded()) {
        CPictoraSDK::GetInstance()->UnloadPlugin();
    }
    CCadCompareMge::GetInstance().ClearAll();
    ClearUIAsyncTasks(flush != 0);
    ::PostQuitMessage(0);
}

// Handles the window's shortcuts; true means the key is used up, false hands it to the base. Most
// known shortcuts are used up even when no drawing is open to act on.
bool CPVMainFrame::OnKeyDown(UINT key) {
    // Ctrl as it was when the key was pressed: the view passes its keys on by posting, and a quick
    // Ctrl+Z has often let go of Ctrl by the time the copy arrives here.
    const bool ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    CCadDoc* active = m_docFrame ? m_docFrame->GetActiveDocument() : nullptr;
    if (key == VK_ESCAPE) {
        // Escape is taken only to leave the full screen; at other times it goes on to the base.
        if (!IsFullScreen()) {
            return false;
        }
        LeaveFullScreen();
        return true;
    }
    CCadView* view = active ? active->GetView() : nullptr;
    if (key == VK_DELETE) {
        // Delete and Ctrl+C start the delete and copy tools of the drawing shown (again: end them).
        if (view) {
            view->ToolCommand(132);
        }
        return true;
    }
    // The keys below need Ctrl; plain letters and Tab are passed on.
    if (!ctrl) {
        return false;
    }
    switch (key) {
        case 'O':
            OpenFileByDialog();
            return true;
        case 'S':
            if (active) {
                SaveDocument(active);
            }
            return true;
        case 'P':
            if (view) {
                view->PrintCommand();
            }
            return true;
        case 'C':
            if (view) {
                view->ToolCommand(133);
            }
            return true;
        case 'X':
        case 'V':
            // Cut and paste through the clipboard, in the drawing shown.
            if (view) {
                view->ToolCommand(key == 'X' ? 135 : 138);
            }
            return true;
        case 'Y':
        case 'Z':
            // The same undo and redo as the selector bar's buttons, for the drawing shown.
            if (TextFieldHasFocus()) {
                // Returning false lets the message continue, so the field's own undo or redo can
                // still act on it.
                return false;
            }
            if (active) {
                m_docFrame->OnDocMenuCmd(key == 'Z' ? DocMenuUndo : DocMenuRedo);
            }
            return true;
        case 'F':
            // The find entry window of the drawing shown; without one the key does nothing.
            if (active && !TextFieldHasFocus()) {
                m_docFrame->OnDocMenuCmd(DocMenuFind);
            }
            return true;
        case VK_TAB: {
            // Ctrl+Tab and Ctrl+Shift+Tab go through the open drawings in the order of their tabs.
            const std::vector<CCadDoc*> docs = m_docFrame ? m_docFrame->GetDocumentsInTabOrder() : std::vector<CCadDoc*>();
            const auto at = std::find(docs.begin(), docs.end(), active);
            // With fewer than two drawings, or none active as on the home page, there is nothing
            // to step from; the key is used up all the same.
            if (docs.size() < 2 || at == docs.end()) {
                return true;
            }
            const bool back = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
            const std::size_t i = std::size_t(at - docs.begin());
            // Steps around the ends: with three tabs, forward from 2 gives 3 % 3 = 0 and back from
            // 0 gives 2 % 3 = 2. The size is added before subtracting because the index is
            // unsigned and would wrap below zero.
            const std::size_t next = back ? (i + docs.size() - 1) % docs.size() : (i + 1) % docs.size();
            m_docFrame->OnDocTabEvent(DocTabActivate, docs[next]->GetDocId());
            return true;
        }
        default:
            return false;
    }
}

// Takes a command line handed over by another process. Lines that do not parse or are meant for
// another project are ignored; otherwise the window comes to the front, even when the line names
// no files.
void CPVMainFrame::OnCopyData(const COPYDATASTRUCT* data) {
    if (!data || !data->lpData) {
        return;
    }
    // The whole handed-over line is taken: a long list of paths must not lose its last ones.
    const size_t chars = data->cbData / sizeof(wchar_t);
    // The length comes from the byte count, so the sender's text need not end in a zero. If it has
    // one, the text is cut there.
    std::wstring text(static_cast<const wchar_t*>(data->lpData), chars);
    const size_t zero = text.find(L'\0');
    if (zero != std::wstring::npos) {
        text.resize(zero);
    }
    std::shared_ptr<TProjectCmdLine> parsed = ParseProjectCmdLine(text);
    if (!parsed || parsed->project != L"View") {
        return;
    }
    if (::IsIconic(m_hWnd)) {
        ::ShowWindow(m_hWnd, SW_RESTORE);
    }
    ForceForegroundWindow(m_hWnd);
    // Only the files are taken over; an action word in the handed-over line has no effect here.
    OpenFiles(parsed->inputFiles, L"");
}

void CPVMainFrame::OnDroppedFiles(const std::vector<std::wstring>& paths) {
    const std::vector<std::wstring> taken = FilterDroppedFiles(paths);
    if (!taken.empty()) {
        OpenFiles(taken, L"");
    }
}

// Carries out the steps of RouteOpenFiles one by one in list order. Each path goes to the document
// frame separately, because neighbouring files may take different roads and only one of them can
// carry an action.
void CPVMainFrame::OpenFiles(const std::vector<std::wstring>& files, const std::wstring& actionWord) {
    if (!m_docFrame) {
        return;
    }
    for (const TOpenStep& step : RouteOpenFiles(files, actionWord)) {
        // The tool row is chosen before its drawing is opened.
        if (!step.toolRow.empty()) {
            ShowToolRowOf(step.toolRow);
        }
        switch (step.road) {
            case OpenRoad::Drawing:
                m_docFrame->OpenDrawings({step.path}, step.actionCode);
                break;
            case OpenRoad::Dwf:
                m_docFrame->ImportDwfFiles({step.path});
                break;
            case OpenRoad::Pdf:
                m_docFrame->ImportPdfFiles({step.path});
                break;
        }
    }
}

// Asks for one or more files, starting in the folder used last. That folder is shared by the
// drawing, DWF and PDF dialogs and is replaced only after a choice, so cancelling returns an empty
// list and keeps it.
std::vector<std::wstring> CPVMainFrame::AskFilesToOpen(const wchar_t* filter) {
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    std::vector<std::wstring> paths;
    std::wstring folder;
    ShowOpenFileDialog(m_hWnd, config->openifinitialdir, filter, paths, folder, true);
    if (!paths.empty()) {
        config->openifinitialdir = folder;
        config->Save();
    }
    return paths;
}

void CPVMainFrame::OpenFileByDialog() {
    // Goes through OpenFiles, so a file typed in with another extension is routed by that
    // extension or skipped.
    if (std::vector<std::wstring> paths = AskFilesToOpen(kDrawingFilter); !paths.empty()) {
        OpenFiles(paths, L"");
    }
}

void CPVMainFrame::ImportDwfByDialog() {
    // The chosen files go to the importer in one call, without being sorted by extension.
    if (std::vector<std::wstring> paths = AskFilesToOpen(kDwfFilter); !paths.empty() && m_docFrame) {
        m_docFrame->ImportDwfFiles(paths);
    }
}

void CPVMainFrame::ImportPdfByDialog() {
    if (std::vector<std::wstring> paths = AskFilesToOpen(kPdfFilter); !paths.empty() && m_docFrame) {
        m_docFrame->ImportPdfFiles(paths);
    }
}

// Words other than these three leave the bar as it is, as does a document frame without a menu
// bar.
void CPVMainFrame::ShowToolRowOf(const std::wstring& actionWord) {
    CDocMenuBar* bar = m_docFrame ? m_docFrame->GetMenuBar() : nullptr;
    if (!bar) {
        return;
    }
    if (actionWord == L"measure") {
        bar->ShowToolRow(kDocToolRowMeasure);
    } else if (actionWord == L"dimension") {
        bar->ShowToolRow(kDocToolRowDimension);
    } else if (actionWord == L"draw") {
        bar->ShowEditRow();
    }
}

// Copies a backup next to its drawing under the backup's own name and opens the copy, so later
// saves do not touch the backup. For "D:\a\plan.dwg" and "C:\bak\plan_1.dwg" the target is
// "D:\a\plan_1.dwg". Returns the target, or an empty string if the backup is missing, the user
// declines or the copy fails.
std::wstring CPVMainFrame::RestoreBackupFile(const std::wstring& drawingPath,
                                             const std::wstring& backupPath) {
    if (!PathFileExistsW(backupPath.c_str()) || PathIsDirectoryW(backupPath.c_str())) {
        return {};
    }
    const size_t slash = drawingPath.find_last_of(L"\\/");
    std::wstring folder = slash == std::wstring::npos ? std::wstring() : drawingPath.substr(0, slash + 1);
    // A drawing path without a folder, or one whose folder no longer exists, sends the copy to the
    // user's documents.
    if (folder.empty() || !PathIsDirectoryW(folder.c_str())) {
        folder = GetDocumentsPath(nullptr);
    }
    folder = np::WithTrailingSeparator(folder);
    const size_t nameAt = backupPath.find_last_of(L"\\/");
    const std::wstring target =
        folder + (nameAt == std::wstring::npos ? backupPath : backupPath.substr(nameAt + 1));
    if (PathFileExistsW(target.c_str()) && !SameFileContents(target, backupPath)) {
        // Another file carries the backup's name: it is the user's, and goes only when they say so.
        const int answer =
            ShowNormalConfirmBox(m_hWnd, L"文件已存在", (L"“" + target + L"”已存在，是否替换？").c_str(), 0);
        // Only the answer 1 allows the replacement; closing the box in another way counts as a
        // refusal.
        if (answer != 1) {
            return {};
        }
    }
    // FALSE lets the copy overwrite an existing file, as that question has been settled above.
    if (!CopyFileW(backupPath.c_str(), target.c_str(), FALSE)) {
        ShowNormalMsgBox(m_hWnd, L"恢复失败", (L"备份文件无法复制到“" + target + L"”。").c_str(), 1);
        return {};
    }
    OpenFile(target);
    return target;
}

// Runs the commands of the file menu. Those that need a drawing do nothing when none is active.
void CPVMainFrame::OnFileCommand(DocFileCommand command) {
    CCadDoc* active = m_docFrame ? m_docFrame->GetActiveDocument() : nullptr;
    switch (command) {
        case DocFileOpen:
            OpenFileByDialog();
            break;
        case DocFileSave:
            if (active) {
                SaveDocument(active);
            }
            break;
        case DocFileSaveAs:
            if (active) {
                SaveDocumentAs(active);
            }
            break;
        case DocFilePrint:
            if (CCadView* view = active ? active->GetView() : nullptr) {
                view->PrintCommand();
            }
            break;
        case DocFileImportPdf:
            ImportPdfByDialog();
            break;
        case DocFileImportDwf:
            ImportDwfByDialog();
            break;
    }
}

// Saves the active drawing to its own file, in the version chosen in the settings. A document that
// is not the active one is refused with 0.
int CPVMainFrame::SaveDocument(CCadDoc* doc) {
    if (!doc || !m_docFrame || doc != m_docFrame->GetActiveDocument()) {
        return 0;
    }
    // A T3 copy is never written back over the converted file in the cache: it is saved under a name.
    const bool noOwnFile = doc->GetView() && doc->GetView()->HasNoOwnFile();
    // Drawings without a usable file of their own, read-only ones included, go to the dialog
    // instead, where the user picks a new name.
    if (noOwnFile || doc->IsReadOnly() || doc->ShowsT3Copy() || doc->GetPath().empty()) {
        return SaveDocumentAs(doc);
    }
    const int version = VersionCodeOfSaveVersion(CPVConfigMgr::GetInstance()->m_settingData.saveversion);
    return doc->SaveAs(L"", version, -1);
}

// Asks for name and format, checks the target and saves. Cancelling, a folder without write
// permission and a read-only source each return 0 before anything is written.
int CPVMainFrame::SaveDocumentAs(CCadDoc* doc) {
    if (!doc || !m_docFrame || doc != m_docFrame->GetActiveDocument()) {
        return 0;
    }
    const int saveVersion = CPVConfigMgr::GetInstance()->m_settingData.saveversion;
    const TSaveProposal proposal = ProposeSaveName(doc->GetPath(), doc->GetView() && doc->GetView()->HasNoOwnFile(),
                                                   doc->ShowsT3Copy(), GetDocumentsPath(nullptr));
    std::vector<wchar_t> file(MAX_PATH, L'\0');
    // At most MAX_PATH - 1 characters are copied into the zero-filled buffer, so the proposed name
    // stays terminated.
    proposal.name.copy(file.data(), std::min<size_t>(proposal.name.size(), MAX_PATH - 1));
    const std::wstring filter = SaveAsFilterText();
    OPENFILENAMEW ofn;
    ofn.hwndOwner = m_hWnd;
    // The dialog gets bare pointers into filter, file and proposal, which must therefore live
    // until it has closed.
    ofn.lpstrFilter = filter.c_str();
    // Filter entries count from 1. The same field returns the entry the user picked, which
    // SaveAsEntryAt turns into version and format below.
    ofn.nFilterIndex = static_cast<DWORD>(PreselectedSaveEntry(proposal.extension, saveVersion));
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = proposal.folder.c_str();
    ofn.lpstrDefExt = proposal.extension.c_str();
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    if (!GetSaveFileNameW(&ofn)) {
        return 0;
    }
    const std::wstring chosen = file.data();
    const size_t slash = chosen.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : chosen.substr(0, slash + 1);
    // Checked before saving, so a missing permission is reported as such and not as a failed save.
    if (!IsDirectoryWritable(folder)) {
        ShowNormalMsgBox(m_hWnd, L"输出路径无权限", L"所选择的输出路径没有写入权限，请修改输出路径。", 1);
        return 0;
    }
    // Read-only drawings may be saved elsewhere, but not over their own file, even if the user
    // agreed to overwrite it in the dialog.
    if (doc->IsReadOnly() && IsSamePath(chosen, doc->GetPath())) {
        ShowNormalMsgBox(m_hWnd, L"保存失败", L"只读模式下不能保存到源文件。", 0);
        return 0;
    }
    // Version and format follow the chosen filter entry, not the typed extension; the version from
    // the settings only served to preselect it.
    const TSaveAsEntry entry = SaveAsEntryAt(static_cast<int>(ofn.nFilterIndex));
    return doc->SaveAs(chosen, entry.version, entry.format);
}
