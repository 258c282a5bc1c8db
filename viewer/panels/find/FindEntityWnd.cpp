/*
 * Keeps the one live find entry window in a process-wide slot and turns its tab clicks into calls
 * on the view. Show fills the slot, creates the window, pushes the text tab and opens the view's
 * text window; Close empties the slot and destroys the window. A host chained in front of the
 * view's window host routes requests for the FindEntity kind here and hands other kinds on. The
 * pushed state of the tab buttons is the sole record of which tool was chosen.
 */
#include "viewer/panels/find/FindEntityWnd.h"

#include "app/DebugLog.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"
#include "ui/services/UITask.h"
#include "view/ViewHostWindows.h"
#include "viewer/docframe/ToolWindows.h"

namespace {

// The slot holds a counted reference, so the window object lives on after Show returns, until
// Close empties the slot.
XPtr<CFindEntityWnd>& LiveWindow() {
    static XPtr<CFindEntityWnd> live;
    return live;
}

// A button the skin did not supply matches no sender, not even a null one.
bool Is(CXElement* sender, const XPtr<CXButton>& button) {
    return button && sender == static_cast<CXElement*>(button.p);
}

}  // namespace

CFindEntityWnd::CFindEntityWnd() : m_observer(this, &CFindEntityWnd::OnControlEvent, &CFindEntityWnd::OnControlEvent) {}

// The buttons are counted objects that others may still hold, while the observer is a member and
// dies here, so it must be taken off them first.
CFindEntityWnd::~CFindEntityWnd() {
    for (CXButton* button : {m_btnClose.p, m_btnFindText.p, m_btnFindShape.p}) {
        if (button) {
            button->RemoveEventObserver(kButtonClick, &m_observer);
        }
    }
}

HRESULT STDMETHODCALLTYPE CFindEntityWnd::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CFindEntityWnd) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

CFindEntityWnd* CFindEntityWnd::Current() {
    return LiveWindow().p;
}

CFindEntityWnd* CFindEntityWnd::Show(HWND owner, ICadViewWndBase* view, int offsetTop) {
    Close();
    XPtr<CFindEntityWnd> window(new CFindEntityWnd());
    // In the slot before creation, so Current() already answers while the window is being made;
    // the failure branch empties it again through Close.
    LiveWindow() = window;
    if (!window->CreateToolWindow(owner, view, offsetTop, GetDpiScale()->ScaleValue(8), true)) {
        LogDebugLine(L"FindEntityWnd: the window could not be made");
        Close();
        return nullptr;
    }
    // Sets the look of the tabs and nothing more, so the matching action is started separately
    // once the window is placed.
    window->PushTab(true);
    const RECT skin = window->GetInitialRect();
    window->PlaceAtOffsets(skin.right - skin.left, skin.bottom - skin.top);
    if (view) {
        view->ShowFindTextWnd();
    }
    // The text window may have replaced this one's place in the process: it is the view's own.
    if (Current() == window.p) {
        window->StartFollowing();
    }
    return window.p;
}

void CFindEntityWnd::Close() {
    // The local reference keeps the object alive once the slot is emptied. The slot is cleared
    // before DestroyWindow, so a Close that comes in during destruction finds nothing to do.
    XPtr<CFindEntityWnd> window = LiveWindow();
    if (!window) {
        return;
    }
    window->StopFollowing();
    LiveWindow() = nullptr;
    if (window->m_hWnd && ::IsWindow(window->m_hWnd)) {
        window->DestroyWindow();
    }
}

// Keeps the present size and the pushed tab; the action is repeated because the view's tool may
// have ended meanwhile.
void CFindEntityWnd::ShowAgain() {
    RECT own{};
    ::GetWindowRect(m_hWnd, &own);
    PlaceAtOffsets(own.right - own.left, own.bottom - own.top);
    if (!m_view) {
        return;
    }
    if (IsTextTabPushed()) {
        m_view->ShowFindTextWnd();
    } else {
        m_view->ToggleSelectShape(nullptr, false);
    }
}

HRESULT CFindEntityWnd::OnCreateWindow() {
    if (FAILED(LoadSkinElement(L"\\Viewer\\docframe\\findentitywnd.xml", "FindEntityWnd", this)) || !GetRootFrame()) {
        return E_FAIL;
    }
    struct TBinding {
        XPtr<CXButton>* slot;
        const wchar_t* name;
    } bindings[] = {{&m_btnClose, L"BtnClose"}, {&m_btnFindText, L"btnFindText"}, {&m_btnFindShape, L"btnFindShape"}};
    // A button missing from the skin leaves its slot null without failing the creation, hence the
    // null checks wherever the buttons are used.
    for (const TBinding& b : bindings) {
        *b.slot = XPtr<CXButton>(dynamic_cast<CXButton*>(FindNamedFrame(*this, b.name).get()));
        if (*b.slot) {
            (*b.slot)->AddEventObserver(kButtonClick, &m_observer);
        }
    }
    return S_OK;
}

bool CFindEntityWnd::IsTextTabPushed() const {
    return m_btnFindText && m_btnFindText->State == kStatePushed;
}

void CFindEntityWnd::PushTab(bool text) {
    if (m_btnFindShape) {
        m_btnFindShape->SetState(text ? kStateNormal : kStatePushed);
        m_btnFindShape->Invalidate();
    }
    if (m_btnFindText) {
        m_btnFindText->SetState(text ? kStatePushed : kStateNormal);
        m_btnFindText->Invalidate();
    }
}

UINT CFindEntityWnd::OnControlEvent(int id, CXElement* sender, INT_PTR) {
    if (id != kButtonClick) {
        return 0;
    }
    // The calls into the view below can lead to this window being closed, so a reference is held
    // until the handler ends.
    TKeepAlive<CXElement> keep(static_cast<CXElement*>(this));
    if (Is(sender, m_btnClose)) {
        ::ShowWindow(m_hWnd, SW_HIDE);
        // Hidden at once but closed from a posted task, since the click is still being delivered
        // by one of this window's own buttons.
        PostUITask([]() { CFindEntityWnd::Close(); });
    } else if (Is(sender, m_btnFindText)) {
        if (!IsTextTabPushed()) {
            PushTab(true);
            if (m_view) {
                m_view->ShowFindTextWnd();
            }
        }
    } else if (Is(sender, m_btnFindShape)) {
        // A click on the tab already pushed does nothing; otherwise it would run the toggle a
        // second time.
        if (m_btnFindShape->State != kStatePushed) {
            PushTab(false);
            if (m_view) {
                m_view->ToggleSelectShape(nullptr, false);
            }
        }
    }
    return 0;
}

// --- the view's window host for the find entry window ---

namespace {

// One link in the chain of hosts: it answers for FindEntity and passes the other kinds to m_next
// unchanged.
class CFindEntityWndHost : public CChainedCadViewWindowHost {
public:
    using CChainedCadViewWindowHost::CChainedCadViewWindowHost;

    CXFrame* CurrentInstance(ECadSideWindow kind) override {
        if (kind != ECadSideWindow::FindEntity) {
            return m_next->CurrentInstance(kind);
        }
        return CFindEntityWnd::Current() ? CFindEntityWnd::Current()->GetRootFrame() : nullptr;
    }
    CadSideWindowPtr Open(ECadSideWindow kind, const TCadSideWindowArgs& args) override {
        if (kind != ECadSideWindow::FindEntity) {
            return m_next->Open(kind, args);
        }
        CFindEntityWnd* window = CFindEntityWnd::Show(args.host, args.view, args.offset);
        // Callers of the host deal in root frames, as in CurrentInstance, so the frame is returned
        // and not the window object.
        return window ? CadSideWindowPtr(window->GetRootFrame()) : nullptr;
    }
    void ShowAgain(ECadSideWindow kind, HWND host) override {
        if (kind != ECadSideWindow::FindEntity) {
            m_next->ShowAgain(kind, host);
        } else if (CFindEntityWnd* window = CFindEntityWnd::Current()) {
            window->ShowAgain();
        }
    }
    void CloseInstance(ECadSideWindow kind) override {
        if (kind == ECadSideWindow::FindEntity) {
            CFindEntityWnd::Close();
        } else {
            m_next->CloseInstance(kind);
        }
    }
};

}  // namespace

void InstallFindEntityWndHost() {
    RegisterElementClass("CFindEntityWnd",
                         []() -> CXElement* { return static_cast<CXElement*>(new CFindEntityWnd()); });
    // Built on the first call, with the host then in place as its next link. The check below keeps
    // a repeated call from setting a host that is already in front.
    static CFindEntityWndHost host(GetCadViewWindowHost());
    if (GetCadViewWindowHost() != &host) {
        SetCadViewWindowHost(&host);
    }
}
