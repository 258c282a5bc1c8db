#include "converter/mainframe/PCMainFrame.h"

#include <algorithm>

#include "app/DebugLog.h"
#include "app/ProjectBase.h"
#include "app/StringHelpers.h"
#include "app/SystemHelpers.h"
#include "online/NorvoQevWndPanel.h"
#include "online/PictoraSDK.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Process.h"
#include "platform/win/FileDrop.h"
#include "platform/win/WinUser.h"
#include "ui/controls/XStatic.h"
#include "ui/core/SkinLoader.h"
#include "ui/services/UITask.h"

namespace {

CPCMainFrame*& Instance() {
    static CPCMainFrame* frame = nullptr;
    return frame;
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::vector<std::wstring> ConverterInputFiles(const std::wstring& cmdLine, const TProjectCmdLine& parsed) {
    std::vector<std::wstring> files = parsed.inputFiles;
    for (const std::wstring& argument : np::SplitCommandLine(cmdLine)) {
        if (!argument.empty() && argument[0] != L'-') {
            files.push_back(argument);
        }
    }
    return files;
}

CPCMainFrame* CPCMainFrame::GetInstance() {
    if (!Instance()) {
        Instance() = new CPCMainFrame();
        Instance()->AddRef();
    }
    return Instance();
}

CPCMainFrame* CPCMainFrame::PeekInstance() {
    return Instance();
}

void CPCMainFrame::DestroyInstance() {
    CPCMainFrame* frame = Instance();
    Instance() = nullptr;
    if (frame) {
        if (frame->m_hWnd) {
            ::DestroyWindow(frame->m_hWnd);
        }
        frame->Release();
    }
}

CPCMainFrame::CPCMainFrame() : m_observer(this, &CPCMainFrame::OnTitleButton) {}

CPCMainFrame::~CPCMainFrame() {
    for (CXButton* button : {m_btnClose.p, m_btnMin.p}) {
        if (button) {
            button->RemoveEventObserver(kButtonClick, &m_observer);
        }
    }
}

const wchar_t* CPCMainFrame::GetWndClassName() {
    static const std::wstring name = GetProjectNames(L"Convert").windowClass;
    return name.c_str();
}

CXFrame* CPCMainFrame::Element(const wchar_t* name) const {
    CXFrame* root = GetRootFrame();
    CXFrame* out = nullptr;
    if (!root || FAILED(root->FindChild(name, &out)) || !out) {
        return nullptr;
    }
    out->Release();
    return out;
}

void CPCMainFrame::OnCreate() {
    LoadSkinElement(L"\\Converter\\mainframe\\mainframe.xml", "mainframe", this);
    m_mainPage = dynamic_cast<CPCMainPage*>(Element(L"mainpage"));
    m_title = Element(L"dpTitle");
    if (auto* title = dynamic_cast<CXStatic*>(Element(L"stTitle"))) {
        title->SetText(GetProjectNames(L"Convert").windowTitle);
    }
    m_pluginFrame = Element(L"dpNorvoQevWndFrame");
    if (m_pluginFrame) {
        // Sized by FitHostWindow once the plug-in shows its window; until then it takes no room.
        m_pluginPanel = CreateNorvoQevWndPanelIn(m_pluginFrame.p);
    }
    m_btnClose = dynamic_cast<CXButton*>(Element(L"btnCloseWnd"));
    m_btnMin = dynamic_cast<CXButton*>(Element(L"btnMinWnd"));
    for (CXButton* button : {m_btnClose.p, m_btnMin.p}) {
        if (button) {
            button->AddEventObserver(kButtonClick, &m_observer);
        }
    }
}

BOOL CPCMainFrame::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                        DWORD mapId) {
    if (mapId != 0) {
        return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
    }
    switch (msg) {
        case WM_CREATE:
            ::DragAcceptFiles(hWnd, TRUE);
            ::ChangeWindowMessageFilter(WM_DROPFILES, MSGFLT_ADD);
            CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
            OnCreate();
            result = 0;
            return TRUE;
        case WM_CLOSE:
            OnClose();
            result = 0;
            return TRUE;
        case WM_DROPFILES: {
            HDROP drop = reinterpret_cast<HDROP>(wParam);
            const UINT count = std::min<UINT>(::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), kPCMaxDroppedFiles);
            std::vector<std::wstring> paths;
            for (UINT i = 0; i < count; ++i) {
                // Read at the path's own length: a long path is never cut into another one.
                std::vector<wchar_t> path(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
                ::DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size()));
                paths.emplace_back(path.data());
            }
            ::DragFinish(drop);
            OnDroppedFiles(paths);
            result = 0;
            return TRUE;
        }
        case WM_COPYDATA: {
            const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            result = copy && OnHandOver(copy->lpData, copy->cbData) ? 1 : 0;
            return TRUE;
        }
        default:
            break;
    }
    return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

bool CPCMainFrame::ShowMainFrame(const std::wstring& cmdLine, int showCommand) {
    if (!m_hWnd) {
        RoundRegionEnabled = FALSE;
        const std::wstring title = GetProjectNames(L"Convert").windowTitle;
        Create(nullptr, nullptr, title.c_str(), WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX,
               WS_EX_APPWINDOW);
    }
    if (!m_hWnd || !m_mainPage) {
        return false;
    }
    const RECT skin = GetInitialRect();
    const int w = skin.right - skin.left, h = skin.bottom - skin.top;
    RECT work{0, 0, w, h};
    MONITORINFO mi;
    if (::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &mi)) {
        work = mi.rcWork;
    }
    const int x = work.left + std::max(0, int((work.right - work.left) - w) / 2);
    const int y = work.top + std::max(0, int((work.bottom - work.top) - h) / 2);
    ::MoveWindow(m_hWnd, x, y, w, h, FALSE);
    ::ShowWindow(m_hWnd, showCommand == SW_HIDE ? SW_SHOWNORMAL : showCommand);
    FlushPendingLayouts();
    ::UpdateWindow(m_hWnd);
    // The panel and the files are taken once the message loop runs, and never when the plug-in fails.
    const std::shared_ptr<TProjectCmdLine> parsed = ParseProjectCmdLine(cmdLine);
    const std::wstring panel = Utf8ToWide(parsed->GetOption("--Sub"));
    std::vector<std::wstring> files = ConverterInputFiles(cmdLine, *parsed);
    XPtr<CPCMainFrame> self(this);
    PostUITask([self, panel, files = std::move(files)] {
        if (self->m_hWnd && !self->m_bClosing && self->m_mainPage) {
            self->m_mainPage->AddFiles(files);
            self->m_mainPage->SelectPanel(panel);
            self->FlushPendingLayouts();
        }
    });
    if (!LoadPlugin(*parsed)) {
        // Nothing queued runs: the converter ends as it started, with no file taken.
        ClearUIAsyncTasks(true);
        if (!m_bClosing) {
            m_bClosing = true;
            ::PostQuitMessage(0);
        }
    }
    return true;
}

bool CPCMainFrame::LoadPlugin(const TProjectCmdLine& parsed) {
    CPictoraSDK* sdk = CPictoraSDK::GetInstance();
    if (sdk->IsLoaded()) {
        return true;
    }
    // Without the sibling viewer nothing stands in for its plug-in: every user can still convert.
    if (sdk->FindPluginPath().empty()) {
        return true;
    }
    sdk->LoadPlugin(this, WideToUtf8(parsed.launcherId), WideToUtf8(parsed.positionId));
    if (!sdk->IsLoaded()) {
        LogDebugLine(L"Converter start: the installed plug-in could not be loaded; the converter ends");
        return false;
    }
    return true;
}

void CPCMainFrame::FitHostWindow() {
    if (FitPluginFrame(m_title.p, m_pluginFrame.p) > 0) {
        m_title->Relayout();
        m_title->Invalidate();
    }
}

bool CPCMainFrame::OnHandOver(const void* data, std::size_t bytes) {
    if (!data || m_bClosing) {
        return false;
    }
    if (bytes > kPCMaxHandOverBytes) {
        LogDebugLine(L"Converter: handed-over command line of %zu bytes refused (at most %zu)", bytes,
                     kPCMaxHandOverBytes);
        return false;
    }
    std::wstring text(static_cast<const wchar_t*>(data), bytes / sizeof(wchar_t));
    if (const size_t zero = text.find(L'\0'); zero != std::wstring::npos) {
        text.resize(zero);
    }
    std::shared_ptr<TProjectCmdLine> parsed = ParseProjectCmdLine(text);
    if (!parsed || parsed->project != L"Convert") {
        return false;
    }
    // Taken after the sender has its answer: a notice about files already listed is a modal box, and
    // the second start must not wait for the user to close it.
    const std::wstring panel = Utf8ToWide(parsed->GetOption("--Sub"));
    std::vector<std::wstring> files = ConverterInputFiles(text, *parsed);
    // The task holds the window: one discarded unrun (a close meanwhile) still lets it go.
    XPtr<CPCMainFrame> self(this);
    PostUITask([self, panel, files = std::move(files)] {
        if (self->m_hWnd && !self->m_bClosing && self->m_mainPage) {
            if (::IsIconic(self->m_hWnd)) {
                ::ShowWindow(self->m_hWnd, SW_RESTORE);
            }
            ForceForegroundWindow(self->m_hWnd);
            self->m_mainPage->SelectPanel(panel);
            self->m_mainPage->AddFiles(files);
        }
    });
    return true;
}

void CPCMainFrame::OnDroppedFiles(const std::vector<std::wstring>& paths) {
    std::vector<std::wstring> files;
    for (const std::wstring& path : paths) {
        if (!path.empty() && !IsFolder(path)) {
            files.push_back(path);
        }
    }
    if (m_mainPage && !m_bClosing) {
        m_mainPage->DropFiles(files);
    }
}

void CPCMainFrame::OnClose() {
    if (m_bClosing) {
        return;
    }
    // No question even while files convert: the workers stop as the panels go at the end of the run.
    m_bClosing = true;
    if (CPictoraSDK::GetInstance()->IsLoaded()) {
        CPictoraSDK::GetInstance()->UnloadPlugin();
    }
    ::ShowWindow(m_hWnd, SW_HIDE);
    ::PostQuitMessage(0);
}

UINT CPCMainFrame::OnTitleButton(int id, CXElement* sender, INT_PTR) {
    if (id != kButtonClick || !sender) {
        return 0;
    }
    if (sender == static_cast<CXElement*>(m_btnClose.p)) {
        OnClose();
    } else if (sender == static_cast<CXElement*>(m_btnMin.p)) {
        ::ShowWindow(m_hWnd, SW_MINIMIZE);
    }
    return 0;
}
