#include "viewer/docframe/DocMenuBar.h"

#include "app/DebugLog.h"
#include "platform/win/WinUser.h"
#include "viewer/docframe/MDIDocFrame.h"
#include "ui/core/DpiScale.h"
#include "viewer/docframe/DocMainMenu.h"
#include "viewer/docframe/DocToolBar.h"

namespace {

constexpr const wchar_t* kRowButtons[CDocToolBar::kRowCount] = {
    L"btnFirstTB", L"btnMeasureTB", L"btnDimensionTB", L"btnLayerTB", L"btnEditTB",
    L"btnTextTB",  L"btnConvertTB", L"btnToolTB",      L"btnHelpTB",
};

constexpr const wchar_t* kOtherButtons[] = {L"btnMenu",  L"btnCollection", L"btnCancelCollection",
                                            L"btnSave",  L"btnPrint",      L"btnRedo",
                                            L"btnUndo",  L"btnFind",       L"btnOpen",
                                            L"btnSaveAs"};

}  // namespace

const wchar_t* DocMenuRowButtonName(int row) {
    return row >= 0 && row < CDocToolBar::kRowCount ? kRowButtons[row] : nullptr;
}

CDocMenuBar::CDocMenuBar() : m_observer(this, &CDocMenuBar::OnControlEvent, nullptr) {}

CDocMenuBar::~CDocMenuBar() {
    for (auto& [name, button] : m_buttons) {
        button->RemoveEventObserver(kButtonClick, &m_observer);
    }
}

HRESULT STDMETHODCALLTYPE CDocMenuBar::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    if (iid == IID_CDocMenuBar) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

int CDocMenuBar::BindControls() {
    auto bind = [this](const wchar_t* name) {
        CXFrame* out = nullptr;
        if (SUCCEEDED(FindChild(name, &out)) && out) {
            XPtr<CXFrame> frame;
            frame.Attach(out);
            if (auto* button = dynamic_cast<CXButton*>(frame.p)) {
                button->AddEventObserver(kButtonClick, &m_observer);
                m_buttons.emplace_back(name, button);
            }
        }
    };
    for (const wchar_t* name : kRowButtons) {
        bind(name);
    }
    for (const wchar_t* name : kOtherButtons) {
        bind(name);
    }
    SetCollected(false);
    return 1;
}

CXButton* CDocMenuBar::FindButton(const wchar_t* name) const {
    for (const auto& [n, button] : m_buttons) {
        if (n == name) {
            return button.p;
        }
    }
    return nullptr;
}

void CDocMenuBar::ShowToolRow(int row) {
    CXButton* button = FindButton(DocMenuRowButtonName(row));
    if (button && button != m_pushedRow) {
        if (m_pushedRow) {
            m_pushedRow->SetState(kStateNormal);
        }
        m_pushedRow = button;
        m_pushedRow->SetState(kStatePushed);
    }
    if (m_toolBar) {
        m_toolBar->ShowRow(row);
    }
}

void CDocMenuBar::SetCollected(bool favourite) {
    CXButton* add = FindButton(L"btnCollection");
    CXButton* remove = FindButton(L"btnCancelCollection");
    CXButton* shown = favourite ? remove : add;
    CXButton* hidden = favourite ? add : remove;
    if (shown && shown->OwnVisible() && (!hidden || !hidden->OwnVisible())) {
        return;
    }
    if (hidden) {
        hidden->SetVisible(false);
    }
    if (shown) {
        shown->SetVisible(true);
    }
}

void CDocMenuBar::SetUndoRedoEnabled(bool enabled) {
    for (const wchar_t* name : {L"btnUndo", L"btnRedo"}) {
        if (CXButton* button = FindButton(name)) {
            button->SetEnable(enabled);
        }
    }
}

UINT CDocMenuBar::OnControlEvent(int id, CXElement* sender, INT_PTR) {
    if (id != kButtonClick || !sender) {
        return 0;
    }
    std::wstring name;
    for (const auto& [n, button] : m_buttons) {
        if (sender == static_cast<CXElement*>(button.p)) {
            name = n;
        }
    }
    if (name.empty()) {
        return 0;
    }
    for (int row = 0; row < CDocToolBar::kRowCount; ++row) {
        if (name == kRowButtons[row]) {
            ShowToolRow(row);
            return 0;
        }
    }
    auto send = [this](DocMenuCmdType command) {
        if (m_command) {
            m_command(command);
        }
    };
    auto file = [this](int command) {
        if (m_file) {
            m_file(command);
        }
    };
    if (name == L"btnCollection") {
        SetCollected(true);
        send(DocMenuAddFavorite);
    } else if (name == L"btnCancelCollection") {
        SetCollected(false);
        send(DocMenuRemoveFavorite);
    } else if (name == L"btnRedo") {
        send(DocMenuRedo);
    } else if (name == L"btnUndo") {
        send(DocMenuUndo);
    } else if (name == L"btnFind") {
        send(DocMenuFind);
    } else if (name == L"btnOpen") {
        file(1);
    } else if (name == L"btnSave") {
        file(2);
    } else if (name == L"btnSaveAs") {
        file(3);
    } else if (name == L"btnPrint") {
        file(4);
    } else if (name == L"btnMenu") {
        ShowMainMenu();
    }
    return 0;
}

void CDocMenuBar::ShowMainMenu() {
    CXButton* button = FindButton(L"btnMenu");
    if (!button) {
        return;
    }
    RECT r = button->GetHostRect();
    POINT corner{r.left, r.bottom};
    if (HWND host = GetHwnd()) {
        ClientToScreen(host, &corner);
    }
    m_mainMenu = nullptr;
    m_mainMenu = new CDocMainMenu();
    if (recentDrawings) {
        m_mainMenu->SetRecentDrawings(recentDrawings());
    }
    m_mainMenu->SetFileCallback([this](int command, const std::wstring& path) {
        if ((command >= DocFileOpen && command <= DocFilePrint) || command == DocFileImportPdf ||
            command == DocFileImportDwf || command == DocFileExportPdf || command == DocFileExportImage) {
            if (m_file) {
                m_file(command);
            }
        } else if (command == 5 && m_openPath) {
            m_openPath(path);
        }
    });
    SIZE size{};
    m_mainMenu->GetPopupSize(&size);
    const int left = corner.x + GetDpiScale()->ScaleValue(2), top = corner.y + GetDpiScale()->ScaleValue(4);
    m_mainMenu->PopupAt(GetHwnd(), RECT{left, top, left + size.cx, top + size.cy}, true);
}
