#include "online/NorvoQevWndPanel.h"

#include "online/PictoraSDK.h"
#include "platform/core/Rect.h"
#include "ui/core/SkinLoader.h"

HRESULT CNorvoQevWndPanel::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CNorvoQevWndPanel) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

CPictoraSDK* CNorvoQevWndPanel::Sdk() const {
    return m_sdk ? m_sdk : CPictoraSDK::GetInstance();
}

HRESULT CNorvoQevWndPanel::Relayout() {
    UpdateHostRect();
    CPictoraSDK* sdk = Sdk();
    const RECT rect = GetHostRect();
    if (sdk->IsLoaded() && !EqualRect(&rect, &m_lastRect)) {
        HWND window = sdk->GetPluginWindow();
        // A failed move leaves the rectangle empty, so the next layout pass tries again.
        if (window && MoveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE)) {
            m_lastRect = rect;
        } else {
            m_lastRect = RECT{};
        }
    }
    return CXDockPanel::Relayout();
}

void RegisterNorvoQevWndPanelClass() {
    RegisterElementClass("CNorvoQevWndPanel",
                         []() -> CXElement* { return static_cast<CXFrame*>(new CNorvoQevWndPanel()); });
}

CNorvoQevWndPanel* CreateNorvoQevWndPanelIn(CXFrame* frame) {
    frame->SetAutoWidth(false);
    frame->SetAutoHeight(false);
    auto* panel = new CNorvoQevWndPanel();
    panel->SetParent(frame);
    panel->SetDockType(kDockFill);
    panel->SetMarginType(0);
    panel->SetMargin(RECT{0, 0, 0, 0}, true);
    panel->SetAutoWidth(false);
    panel->SetAutoHeight(false);
    return panel;
}

int FitPluginFrame(CXFrame* title, CXFrame* frame) {
    HWND window = CPictoraSDK::GetInstance()->GetPluginWindow();
    RECT rect{};
    if (!window || !title || !frame || !::GetWindowRect(window, &rect) || rect.right - rect.left < 1 ||
        rect.bottom - rect.top < 1) {
        return 0;
    }
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    frame->SetWidth(w, false);
    frame->SetHeight(h, false);
    const int spare = title->GetHeight() - h;
    const int top = spare / 2;
    frame->SetMargin(RECT{0, top, 0, top < 1 ? 0 : spare - top}, false);
    return w;
}
