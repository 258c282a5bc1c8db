#include "viewer/docframe/DocMainMenu.h"

#include <algorithm>

#include "app/DebugLog.h"
#include "app/windows/ShellHelpers.h"
#include "online/PictoraSDK.h"
#include "platform/win/WinUser.h"
#include "ui/core/SkinLoader.h"
#include "ui/services/UITask.h"
#include "viewer/docframe/MDIDocFrame.h"
#include "viewer/mainframe/PVMainFrame.h"
#include "viewer/panels/backup/BackupRecWnd.h"

namespace {

constexpr const wchar_t* kCommands[] = {L"btnCreate",  L"btnOpen",     L"btnSave",
                                        L"btnSaveAs",  L"btnPrint",    L"btnExport",
                                        L"btnAboutUs", L"btnFeedback", L"btnRestoreFromBackup"};
constexpr const wchar_t* kOthers[] = {
    L"dpBRTitle", L"dpCDWGTitle",         L"dpExportTitle",       L"dpBrowseRecord", L"dpCreateDWG",
    L"dpExport",  L"btnCreateDWGFromPDF", L"btnCreateDWGFromDWF", L"btnExportToPDF", L"btnExportToImage"};
// Panels with their titles: recent drawings, create, export.
constexpr const wchar_t* kPanels[3][2] = {
    {L"dpBrowseRecord", L"dpBRTitle"}, {L"dpCreateDWG", L"dpCDWGTitle"}, {L"dpExport", L"dpExportTitle"}};

std::wstring FileNameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

CDocMainMenu::CDocMainMenu() : m_observer(this, &CDocMainMenu::OnControlEvent, nullptr) {}

CDocMainMenu::~CDocMainMenu() {
    for (auto& [name, element] : m_elements) {
        element->RemoveEventObserver(kButtonClick, &m_observer);
        element->RemoveEventObserver(kButtonEnter, &m_observer);
    }
    for (auto& button : m_recentButtons) {
        button->RemoveEventObserver(kButtonClick, &m_observer);
    }
}

HRESULT STDMETHODCALLTYPE CDocMainMenu::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    if (iid == IID_CDocMainMenu) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXFloatWnd::QueryInterface(iid, object);
}

void CDocMainMenu::GetPopupSize(SIZE* size) {
    if (size) {
        *size = SIZE{352, 264};
    }
}

BOOL CDocMainMenu::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                        DWORD mapId) {
    if (mapId == 0 && msg == WM_CREATE) {
        CXFloatWnd::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
        result = 0;
        LoadSkinElement(L"\\Viewer\\docframe\\docmainmenu.xml", "DocMainMenu", this);
        BindControls();
        return TRUE;
    }
    return CXFloatWnd::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

CXButton* CDocMainMenu::FindButton(const wchar_t* name) const {
    return dynamic_cast<CXButton*>(GetPanel(name));
}

CXFrame* CDocMainMenu::GetPanel(const wchar_t* name) const {
    for (const auto& [n, element] : m_elements) {
        if (n == name) {
            return element.p;
        }
    }
    return nullptr;
}

HRESULT CDocMainMenu::BindControls() {
    CXFrame* root = GetRootFrame();
    if (!root) {
        return E_FAIL;
    }
    auto find = [&](const wchar_t* name) -> CXFrame* {
        CXFrame* found = nullptr;
        if (SUCCEEDED(root->FindChild(name, &found)) && found) {
            XPtr<CXFrame> frame;
            frame.Attach(found);
            m_elements.emplace_back(name, frame);
            return found;
        }
        return nullptr;
    };
    for (const wchar_t* name : kCommands) {
        if (CXFrame* element = find(name)) {
            element->AddEventObserver(kButtonClick, &m_observer);
            element->AddEventObserver(kButtonEnter, &m_observer);
        }
    }
    for (const wchar_t* name : kOthers) {
        if (CXFrame* element = find(name); element && dynamic_cast<CXButton*>(element)) {
            element->AddEventObserver(kButtonClick, &m_observer);
        }
    }
    FillBrowseRecords();
    ShowBrowseRecordPanel();
    if (CXFrame* about = GetPanel(L"btnAboutUs")) {
        about->SetVisible(false);
    }
    return S_OK;
}

void CDocMainMenu::FillBrowseRecords() {
    CXFrame* list = GetPanel(L"dpBrowseRecord");
    if (!list) {
        return;
    }
    if (m_recentSource.empty()) {
        LogDebugLine(L"DocMainMenu: no recent drawings");
    }
    XPtr<CSDImage> hover = SkinImage(L"\\common\\hover.png", 2, RECT{4, 4, 16, 16});
    const size_t count = std::min<size_t>(m_recentSource.size(), 10);
    for (size_t i = 0; i < count; ++i) {
        XPtr<CXButton> button(new CXButton());
        button->SetParent(list);
        button->SetRect(RECT{0, 0, 216, 28}, true);
        button->SetDockType(kDockTop);
        button->SetMarginType(0);
        button->SetTextColorAll(RGB(36, 36, 36));
        button->SetTextAlign(0);
        button->SetTextMargin(RECT{12, 0, 4, 0}, true);
        button->SetTextAll(FileNameOf(m_recentSource[i]));
        button->Bkg[kStateHover] = hover.p;
        button->Bkg[kStatePressed] = hover.p;
        button->SetData(static_cast<int>(i));
        button->AddEventObserver(kButtonClick, &m_observer);
        m_recentButtons.push_back(button);
        m_recentPaths.push_back(m_recentSource[i]);
    }
}

void CDocMainMenu::ShowPanel(int which) {
    for (int p = 0; p < 3; ++p) {
        for (const wchar_t* name : kPanels[p]) {
            if (CXFrame* frame = GetPanel(name)) {
                frame->SetVisible(p == which);
            }
        }
    }
}

void CDocMainMenu::ShowBrowseRecordPanel() {
    ShowPanel(0);
}

UINT CDocMainMenu::OnControlEvent(int id, CXElement* sender, INT_PTR) {
    if (!sender || (id != kButtonClick && id != kButtonEnter)) {
        return 0;
    }
    std::wstring name;
    for (const auto& [n, element] : m_elements) {
        if (sender == static_cast<CXElement*>(element.p)) {
            name = n;
        }
    }
    if (id == kButtonEnter) {
        if (!name.empty()) {
            ShowPanel(name == L"btnCreate" ? 1 : name == L"btnExport" ? 2 : 0);
        }
        return 0;
    }
    if (name.empty()) {
        for (size_t i = 0; i < m_recentButtons.size(); ++i) {
            if (sender == static_cast<CXElement*>(m_recentButtons[i].p)) {
                Close();
                if (m_file) {
                    m_file(5, m_recentPaths[i]);
                }
            }
        }
        return 0;
    }
    if (name == L"btnCreate" || name == L"btnExport") {
        return 0;  // these open their panel and keep the menu open
    }
    Close();
    if (name == L"btnFeedback") {
        CPictoraSDK::GetInstance()->RequestLaunchFeedback();
        return 0;
    }
    if (name == L"btnRestoreFromBackup") {
        // Opened after the menu has gone, over the main window.
        PostUITask([] {
            CPVMainFrame* frame = CPVMainFrame::GetInstance();
            CBackupRecWnd::Show(frame ? frame->m_hWnd : nullptr);
        });
        return 0;
    }
    const int command = name == L"btnOpen"               ? DocFileOpen
                        : name == L"btnSave"             ? DocFileSave
                        : name == L"btnSaveAs"           ? DocFileSaveAs
                        : name == L"btnPrint"            ? DocFilePrint
                        : name == L"btnCreateDWGFromPDF" ? DocFileImportPdf
                        : name == L"btnCreateDWGFromDWF" ? DocFileImportDwf
                        : name == L"btnExportToPDF"      ? DocFileExportPdf
                        : name == L"btnExportToImage"    ? DocFileExportImage
                                                         : 0;
    if (command && m_file) {
        m_file(command, {});
    }
    return 0;
}
