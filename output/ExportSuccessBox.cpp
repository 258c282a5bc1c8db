/*
 * Tells the user that an export is done and opens the written file or its folder on request. Show
 * packs its arguments for ShowWithParam, which creates the box, and RunModal fills it, fits the
 * hint and runs the modal loop. Clicks come in through OnBoxEvent and lead to OpenFile or
 * OpenFolder, which reach the desktop through RunExportShell. That function first looks for a
 * process-wide replacement set by SetExportSuccessShell.
 */
#include "output/ExportSuccessBox.h"

#include <algorithm>

#include "app/SystemHelpers.h"
#include "app/windows/NormalConfirmBox.h"
#include "app/windows/ShellWindows.h"
#include "app/windows/WindowShadow.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Process.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XStatic.h"
#include "ui/core/SkinLoader.h"
#include "ui/core/XDockPanel.h"

namespace {

// An empty function means that the desktop is used.
std::function<void(const std::wstring&, const std::wstring&)>& ShellOverride() {
    static std::function<void(const std::wstring&, const std::wstring&)> shell;
    return shell;
}

}  // namespace

// The desktop's ways; failures report nothing, the box stays as it is.
void RunExportShell(const std::wstring& how, const std::wstring& path) {
    // A replacement takes over completely: it receives every request, including ways the chain
    // below does not know.
    if (ShellOverride()) {
        ShellOverride()(how, path);
        return;
    }
    // A way that matches none of the four names does nothing.
    if (how == L"image") {
        OpenWithImageViewer(path);
    } else if (how == L"pdf") {
        OpenWithPdfApp(path);
    } else if (how == L"open") {
        ::ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    } else if (how == L"folder") {
        ::ShellExecuteW(nullptr, L"open", L"explorer.exe", path.c_str(), nullptr, SW_SHOWNORMAL);
    }
}

// Stays in force for all boxes until the next call, so a test that sets it has to clear it again.
void SetExportSuccessShell(std::function<void(const std::wstring& how, const std::wstring& path)> shell) {
    ShellOverride() = std::move(shell);
}

CExportSuccessBox::CExportSuccessBox() : CShellBox(L"\\msgbox\\exportsuccessbox.xml", "ExportSuccessBox") {}

CExportSuccessBox::~CExportSuccessBox() {
    StTitle = nullptr;
    StHint = nullptr;
    BtnOpenDstPath = nullptr;
    BtnOpenFile = nullptr;
    BtnClose = nullptr;
}

// The reference added here belongs to the caller; a null object pointer is passed on to CXWindow.
HRESULT CExportSuccessBox::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CExportSuccessBox) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

void CExportSuccessBox::OnSkinLoaded() {
    BtnClose = FindControl(L"BtnClose");
    BtnOpenFile = FindControl(L"btnOpenFile");
    BtnOpenDstPath = FindControl(L"btnOpenDstPath");
    StHint = FindControl(L"stHint");
    StTitle = FindControl(L"stTitle");
    // OnBoxEvent tells the buttons apart by these pointers, so they are looked up before being
    // observed.
    Observe(BtnClose, kButtonClick);
    Observe(BtnOpenFile, kButtonClick);
    Observe(BtnOpenDstPath, kButtonClick);
}

UINT CExportSuccessBox::OnBoxEvent(int id, CXElement* sender, INT_PTR) {
    // The null check matters for the comparisons below: a button missing from the skin is a null
    // pointer too and would match a null sender.
    if (id != kButtonClick || !sender) {
        return 0;
    }
    if (sender == static_cast<CXElement*>(BtnClose.p)) {
        Finish(kModalCancel);
    } else if (sender == static_cast<CXElement*>(BtnOpenFile.p)) {
        OpenFile();
    } else if (sender == static_cast<CXElement*>(BtnOpenDstPath.p)) {
        OpenFolder();
    }
    return 0;
}

// A callback in the parameters takes precedence over the shell. Otherwise the kind selects the
// way: image and PDF files have their own, and drawings and other files use "open".
void CExportSuccessBox::OpenFile() {
    if (m_param.onOpenFile) {
        m_param.onOpenFile(m_param.kind, m_param.file);
    } else {
        RunExportShell(m_param.kind == kExportImageFile ? L"image"
                       : m_param.kind == kExportPdfFile ? L"pdf"
                                                        : L"open",
                       m_param.file);
    }
    // Finish comes after the open request, so the file is handed over before the box ends with
    // kModalOk.
    if (m_param.autoClose) {
        Finish(kModalOk);
    }
}

void CExportSuccessBox::OpenFolder() {
    // The path is put in quotes so that spaces survive on the command line. With a file
    // D:\out\a.pdf the argument is /select,"D:\out\a.pdf"; with no file it is the quoted folder.
    RunExportShell(L"folder", m_param.file.empty() ? L"\"" + m_param.folder + L"\""
                                                   : L"/select,\"" + m_param.file + L"\"");
    if (m_param.autoClose) {
        Finish(kModalOk);
    }
}

void CExportSuccessBox::FitHint(const std::wstring& hint) {
    auto* label = dynamic_cast<CXStatic*>(StHint.p);
    auto* area = label ? dynamic_cast<CXDockPanel*>(label->GetParent()) : nullptr;
    // Set before the type checks, so the hint is shown even if the label or its panel cannot be
    // measured.
    SetFrameText(StHint, hint);
    if (!label || !area) {
        return;
    }
    // The area's width is only current after a layout pass with the new text.
    LayOutAndRepaint();
    RECT gaps = area->GetGaps();
    // An area 300 wide with side gaps of 20 each leaves 260 for the text; gaps wider than the area
    // give 0.
    const int width = std::max(0, static_cast<int>(area->GetWidth() - gaps.left - gaps.right));
    // Wrapping is turned off so that the desired width is that of the whole text on one line.
    label->Multiline = FALSE;
    const SIZE line = label->GetDesiredSize();
    if (line.cx <= width) {
        SizeToContent(label);
        return;
    }
    // Too long for one line: the area's bottom spacing goes to the text, which wraps at the area's
    // width and stands in the middle of the area's height.
    const int height = static_cast<int>(area->GetHeight() - gaps.top);
    gaps.bottom = 0;
    area->SetGaps(gaps);
    label->Multiline = TRUE;
    label->LayoutDirty = TRUE;
    // The label first gets the full width, so that its desired height can be taken for text
    // wrapped at that width; the rectangle is then cut to that height.
    label->SetRect(RECT{0, 0, width, height}, false);
    LayOutAndRepaint();
    const SIZE wrapped = label->GetDesiredSize();
    label->SetRect(RECT{0, 0, width, wrapped.cy}, false);
    // With a height of 100 and text 41 high, the top margin is 29 and the bottom one 30. Text
    // taller than the area gets 0 for both.
    const int top = std::max(0, static_cast<int>((height - wrapped.cy) / 2));
    label->SetMargin(RECT{0, top, 0, std::max(0, static_cast<int>(height - wrapped.cy - top))}, false);
}

int CExportSuccessBox::RunModal(HWND owner, const TExportSuccessBoxParam& param) {
    // A box without skin or window cannot be shown. Any window that exists is destroyed, and the
    // caller gets the same result as when the user closes the box.
    if (!HasSkin() || !m_hWnd) {
        OutputDebugStringW(L"export success box: skin not loaded, not shown\n");
        if (m_hWnd) {
            ::DestroyWindow(m_hWnd);
        }
        return kModalCancel;
    }
    // The click handlers read this copy while the modal loop runs.
    m_param = param;
    if (BtnOpenFile) {
        BtnOpenFile->SetVisible(param.showOpenFile != 0);
    }
    SetFrameText(StTitle, param.title);
    SizeToContent(StTitle);
    // The hint is measured against its area as laid out in the placed window.
    PlaceOverOwner();
    FitHint(param.hint);
    LayOutAndRepaint();
    return DoModal(owner, owner ? TRUE : FALSE, SW_SHOW);
}

int CExportSuccessBox::ShowWithParam(HWND owner, const TExportSuccessBoxParam& param) {
    RegisterExportWindows();
    // The pointer keeps the box alive until RunModal has returned its result.
    XPtr<CExportSuccessBox> box(new CExportSuccessBox());
    ApplyWindowShadow(box.p);
    const RECT r = box->GetInitialRect();
    box->Create(BoxOwner(owner), &r, nullptr, WS_POPUP, WS_EX_TOOLWINDOW);
    return box->RunModal(BoxOwner(owner), param);
}

// Leaves onOpenFile empty and autoClose at 0, so open actions go through RunExportShell and the
// box stays up afterwards.
int CExportSuccessBox::Show(HWND owner, const std::wstring& file, ExportSuccFileType kind,
                            const std::wstring& folder, const std::wstring& title, const std::wstring& hint,
                            int showOpenFile) {
    TExportSuccessBoxParam param;
    param.file = file;
    param.kind = kind;
    param.folder = folder;
    param.title = title;
    param.hint = hint;
    param.showOpenFile = showOpenFile;
    return ShowWithParam(owner, param);
}
