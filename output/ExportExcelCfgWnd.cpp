#include "output/ExportExcelCfgWnd.h"

#include "app/PathHelpers.h"
#include "app/windows/FileDialogs.h"
#include "app/windows/NormalConfirmBox.h"
#include "app/windows/NormalMsgBox.h"
#include "app/windows/WindowShadow.h"
#include "output/ExportSuccessBox.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Path.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/XEdit.h"
#include "ui/controls/XStatic.h"
#include "ui/core/SkinLoader.h"

namespace {

using SaveDialog = std::function<std::wstring(HWND, const std::wstring&, bool, int*)>;

SaveDialog& SaveDialogOverride() {
    static SaveDialog dialog;
    return dialog;
}

std::wstring AskSavePath(HWND owner, const std::wstring& proposed, bool askOverwrite, int* writable) {
    if (SaveDialogOverride()) {
        return SaveDialogOverride()(owner, proposed, askOverwrite, writable);
    }
    return ShowSaveFileDialog(owner, GetDirectoryFromPath(proposed, true),
                              GetFileNameFromPath(proposed, true), {L"xlsx"}, L"选择保存路径", askOverwrite,
                              writable);
}

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

std::wstring WithSeparator(std::wstring folder) {
    if (!folder.empty() && !IsSeparator(folder.back())) {
        folder += folder.find(L'/') != std::wstring::npos ? L'/' : L'\\';
    }
    return folder;
}

bool Checked(const XPtr<CXCheckBox>& box) {
    return box && box->CheckValue == kChecked;
}

void SetChecked(const XPtr<CXCheckBox>& box, bool checked) {
    if (box) {
        box->CheckValue = checked ? kChecked : kUnchecked;
        box->ApplyStateImages();
    }
}

}  // namespace

void SetExportExcelSaveDialog(SaveDialog dialog) {
    SaveDialogOverride() = std::move(dialog);
}

CExportExcelCfgWnd::CExportExcelCfgWnd()
    : CShellBox(L"\\msgbox\\exportexcelcfgwnd.xml", "ExportExcelCfgWnd") {}

CExportExcelCfgWnd::~CExportExcelCfgWnd() {
    EdSavePath = nullptr;
    StSavePath = nullptr;
    CkAutoOpenFile = nullptr;
    CkExistedFile = nullptr;
    CkNewFile = nullptr;
    BtnSavePath = nullptr;
    DpSavePath = nullptr;
    BtnCancel = nullptr;
    BtnOK = nullptr;
    BtnClose = nullptr;
}

HRESULT CExportExcelCfgWnd::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CExportExcelCfgWnd) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

void CExportExcelCfgWnd::OnSkinLoaded() {
    BtnClose = FindControl(L"BtnClose");
    BtnOK = FindControl(L"btnOK");
    BtnCancel = FindControl(L"btnCancel");
    CkNewFile = FindControlAs<CXCheckBox>(L"ckNewFile");
    CkExistedFile = FindControlAs<CXCheckBox>(L"ckExistedFile");
    DpSavePath = FindControl(L"dpSavePath");
    StSavePath = FindControlAs<CXStatic>(L"stSavePath");
    EdSavePath = FindControlAs<CXEdit>(L"edSavePath");
    BtnSavePath = FindControl(L"btnSavePath");
    CkAutoOpenFile = FindControlAs<CXCheckBox>(L"ckAutoOpenFile");
    Observe(BtnClose, kButtonClick);
    Observe(BtnOK, kButtonClick);
    Observe(BtnCancel, kButtonClick);
    Observe(CkNewFile, kAsyncChangeEvent);
    Observe(CkExistedFile, kAsyncChangeEvent);
    Observe(CkAutoOpenFile, kAsyncChangeEvent);
    Observe(DpSavePath, kFrameEventLButtonDown);
    Observe(EdSavePath, kEditEventKillFocus);
    Observe(BtnSavePath, kButtonClick);
    if (StSavePath) {
        // Clicks on the path reach the panel around it.
        StSavePath->SetHitTestTransparent();
    }
    SetChecked(CkNewFile, true);
    SetChecked(CkExistedFile, false);
    SetChecked(CkAutoOpenFile, true);
    if (EdSavePath) {
        EdSavePath->SetVisible(false);
    }
    if (StSavePath) {
        StSavePath->SetVisible(true);
    }
}

UINT CExportExcelCfgWnd::OnBoxEvent(int id, CXElement* sender, INT_PTR) {
    if (!sender) {
        return 0;
    }
    auto is = [sender](const auto& control) {
        return control && sender == static_cast<CXElement*>(control.p);
    };
    if (id == kButtonClick) {
        if (is(BtnClose) || is(BtnCancel)) {
            Finish(kModalCancel);
        } else if (is(BtnOK)) {
            OnOK();
        } else if (is(BtnSavePath)) {
            OnBrowseSavePath();
        }
    } else if (id == kAsyncChangeEvent) {
        if (is(CkNewFile)) {
            OnOptionClicked(CkNewFile.p, CkExistedFile.p);
        } else if (is(CkExistedFile)) {
            OnOptionClicked(CkExistedFile.p, CkNewFile.p);
        }
    } else if (id == kFrameEventLButtonDown && is(DpSavePath)) {
        BeginPathEdit();
    } else if (id == kEditEventKillFocus && is(EdSavePath)) {
        OnSavePathEdited();
    }
    return 0;
}

void CExportExcelCfgWnd::OnOptionClicked(CXCheckBox* clicked, CXCheckBox* other) {
    if (!clicked || !other) {
        return;
    }
    if (clicked->CheckValue == kChecked) {
        other->CheckValue = kUnchecked;
        other->ApplyStateImages();
    } else {
        clicked->CheckValue = kChecked;
        clicked->ApplyStateImages();
    }
    LayOutAndRepaint();
}

bool CExportExcelCfgWnd::NewFileChosen() const {
    return Checked(CkNewFile);
}

bool CExportExcelCfgWnd::AutoOpenChosen() const {
    return Checked(CkAutoOpenFile);
}

void CExportExcelCfgWnd::ShowPath() {
    if (EdSavePath) {
        EdSavePath->SetText(m_currentPath);
        EdSavePath->SetVisible(false);
    }
    if (StSavePath) {
        StSavePath->SetText(m_currentPath);
        SizeToContent(StSavePath.p);
        StSavePath->SetVisible(true);
    }
    LayOutAndRepaint();
}

void CExportExcelCfgWnd::BeginPathEdit() {
    if (!EdSavePath || !StSavePath) {
        return;
    }
    StSavePath->SetVisible(false);
    EdSavePath->SetVisible(true);
    LayOutAndRepaint();
    EdSavePath->SetFocus(true);
    // The caret goes where the user clicked.
    if (HWND edit = EdSavePath->m_hWnd) {
        POINT cursor{};
        ::GetCursorPos(&cursor);
        ::ScreenToClient(edit, &cursor);
        ::PostMessageW(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cursor.x, cursor.y));
    }
}

std::wstring CExportExcelCfgWnd::DefaultPath(const std::wstring& drawingPath, const std::wstring& nameWord) {
    const std::wstring folder = GetDirectoryFromPath(drawingPath, true);
    const std::wstring name = GetFileNameFromPath(drawingPath, false) + L"_" + nameWord + L"结果.xlsx";
    const bool besideDrawing = !drawingPath.empty() &&
                               drawingPath.find_first_of(L"\\/") != std::wstring::npos &&
                               IsDirectoryWritable(folder);
    return besideDrawing ? folder + name : WithSeparator(GetDocumentsPath(nullptr)) + name;
}

void CExportExcelCfgWnd::OnSavePathEdited() {
    // Nothing while the edit keeps the focus, nor when it loses it because the window is going.
    if (!EdSavePath || EndModal || (EdSavePath->m_hWnd && ::GetFocus() == EdSavePath->m_hWnd)) {
        return;
    }
    const std::wstring text = EdSavePath->GetText();
    if (text.empty()) {
        m_currentPath = m_defaultPath;
        ShowPath();
        return;
    }
    std::wstring folder = GetDirectoryFromPath(text, true);
    std::wstring name = GetFileNameFromPath(text, true);
    if (text.find_first_of(L"\\/") == std::wstring::npos) {
        folder = GetDirectoryFromPath(m_defaultPath, true);
    } else if (!IsDirectoryWritable(folder)) {
        ShowNormalMsgBox(m_hWnd, L"保存路径无权限",
                         L"输入的保存路径无权限，请重新输入或打开“选择保存路径”对话框选择保存路径", 0);
        EdSavePath->SetFocus(true);
        return;
    }
    if (name.empty()) {
        name = GetFileNameFromPath(m_currentPath, true);
    }
    name = GetFileNameFromPath(name, false) + L".xlsx";
    m_currentPath = folder + name;
    ShowPath();
}

void CExportExcelCfgWnd::OnBrowseSavePath() {
    for (;;) {
        int writable = 1;
        const std::wstring chosen = AskSavePath(m_hWnd, m_currentPath, NewFileChosen(), &writable);
        if (!chosen.empty()) {
            m_currentPath = chosen;
            ShowPath();
            return;
        }
        if (writable != 0) {
            return;  // cancelled
        }
        if (ShowNormalConfirmBox(m_hWnd, L"输出路径无权限",
                                 L"所选择的输出路径没有写入权限，是否重新选择输出路径？", 0) != kModalOk) {
            return;
        }
    }
}

void CExportExcelCfgWnd::OnOK() {
    if (Checked(CkExistedFile) && !PathFileExistsW(m_currentPath.c_str())) {
        const int answer = ShowNormalConfirmBox(m_hWnd, L"保存文件不存在",
                                                L"当前保存文件不存，与选项“插入到一个已有的Excel文件新页签”不"
                                                L"匹配，是否自动调整为“保存为一个新的Excel文件”？",
                                                0);
        if (answer == kModalOk) {
            SetChecked(CkNewFile, true);
            SetChecked(CkExistedFile, false);
            Finish(kModalOk);
        } else {
            Finish(kModalCancel);
        }
        return;
    }
    Finish(kModalOk);
}

int CExportExcelCfgWnd::RunModal(HWND owner, const std::wstring& drawingPath, const std::wstring& nameWord) {
    if (!HasSkin() || !m_hWnd) {
        OutputDebugStringW(L"table export window: skin not loaded, not shown\n");
        if (m_hWnd) {
            ::DestroyWindow(m_hWnd);
        }
        return kModalCancel;
    }
    m_drawingPath = drawingPath;
    m_defaultPath = DefaultPath(drawingPath, nameWord);
    m_currentPath = m_defaultPath;
    ShowPath();
    PlaceOverOwner();
    return DoModal(owner, owner ? TRUE : FALSE, SW_SHOW);
}

std::shared_ptr<TExportExcelParam> CExportExcelCfgWnd::ShowModal(HWND owner, const std::wstring& drawingPath,
                                                                 const std::wstring& nameWord) {
    RegisterExportWindows();
    XPtr<CExportExcelCfgWnd> wnd(new CExportExcelCfgWnd());
    ApplyWindowShadow(wnd.p);
    const RECT r = wnd->GetInitialRect();
    wnd->Create(BoxOwner(owner), &r, nullptr, WS_POPUP, WS_EX_TOOLWINDOW);
    if (wnd->RunModal(BoxOwner(owner), drawingPath, nameWord) != kModalOk) {
        return nullptr;
    }
    auto param = std::make_shared<TExportExcelParam>();
    param->path = wnd->CurrentPath();
    param->newFile = wnd->NewFileChosen() ? 1 : 0;
    param->autoOpen = wnd->AutoOpenChosen() ? 1 : 0;
    return param;
}

void RegisterExportWindows() {
    static const bool registered = [] {
        RegisterElementClass("CExportExcelCfgWnd", []() -> CXElement* {
            return static_cast<CXElement*>(new CExportExcelCfgWnd());
        });
        RegisterElementClass("CExportSuccessBox",
                             []() -> CXElement* { return static_cast<CXElement*>(new CExportSuccessBox()); });
        return true;
    }();
    (void)registered;
}
