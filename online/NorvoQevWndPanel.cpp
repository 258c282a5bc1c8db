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
