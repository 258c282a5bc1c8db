#include "viewer/docframe/SelectBackgroundClrWnd.h"

#include "platform/win/WinUser.h"
#include "ui/core/SkinLoader.h"

namespace {

constexpr const wchar_t* kNames[5] = {L"btnColor1", L"btnColor2", L"btnColor3", L"btnColor4",
                                      L"btnMoreColor"};

}  // namespace

CSelectBackgroundClrWnd::CSelectBackgroundClrWnd()
    : m_observer(this, &CSelectBackgroundClrWnd::OnControlEvent, nullptr) {}

CSelectBackgroundClrWnd::~CSelectBackgroundClrWnd() {
    for (auto& button : m_buttons) {
        if (button) {
            button->RemoveEventObserver(kButtonClick, &m_observer);
        }
    }
}

HRESULT STDMETHODCALLTYPE CSelectBackgroundClrWnd::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    if (iid == IID_CSelectBackgroundClrWnd) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXFloatWnd::QueryInterface(iid, object);
}

void CSelectBackgroundClrWnd::GetPopupSize(SIZE* size) {
    if (size) {
        *size = SIZE{193, 32};
    }
}

BOOL CSelectBackgroundClrWnd::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                                   LRESULT& result, DWORD mapId) {
    if (mapId == 0 && msg == WM_CREATE) {
        CXFloatWnd::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
        result = 0;
        LoadSkinElement(L"\\Viewer\\docframe\\selbackgroundclrwnd.xml", "SelectBackgroundClrWnd", this);
        BindControls();
        return TRUE;
    }
    return CXFloatWnd::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

HRESULT CSelectBackgroundClrWnd::BindControls() {
    CXFrame* root = GetRootFrame();
    if (!root) {
        return E_FAIL;
    }
    for (int i = 0; i < 5; ++i) {
        CXFrame* found = nullptr;
        if (SUCCEEDED(root->FindChild(kNames[i], &found)) && found) {
            XPtr<CXFrame> frame;
            frame.Attach(found);
            if (auto* button = dynamic_cast<CXButton*>(found)) {
                m_buttons[i] = button;
                button->AddEventObserver(kButtonClick, &m_observer);
            }
        }
    }
    if (m_kind >= 1 && m_kind <= 4 && m_buttons[m_kind - 1]) {
        m_buttons[m_kind - 1]->SetState(kStatePushed);
    }
    return S_OK;
}

UINT CSelectBackgroundClrWnd::OnControlEvent(int id, CXElement* sender, INT_PTR) {
    if (id != kButtonClick || !sender) {
        return 0;
    }
    for (int i = 0; i < 5; ++i) {
        if (!m_buttons[i] || sender != static_cast<CXElement*>(m_buttons[i].p)) {
            continue;
        }
        Close();
        // Choosing the preset already shown reports nothing; more colours is always reported.
        if (i < 4 && m_buttons[i]->State == kStatePushed) {
            return 0;
        }
        if (m_callback) {
            m_callback(i + 1);
        }
        return 0;
    }
    return 0;
}
