#include "online/QZPluginSDKCB.h"

#include "platform/win/NativeWindow.h"

CQZPluginSDKCB::CQZPluginSDKCB(IQZHostWindow* host, std::wstring launcherId, std::wstring positionId,
                               MessageTarget target)
    : m_host(host), m_launcherId(std::move(launcherId)), m_positionId(std::move(positionId)),
      m_target(std::move(target)) {}

HRESULT CQZPluginSDKCB::QueryInterface(REFIID iid, void** object) {
    // Only the callback's own id: the plug-in has no use for a bare IUnknown of ours.
    if (!object || iid != IID_IPluginSDKCallback) {
        return E_FAIL;
    }
    *object = static_cast<IPluginSDKCallback*>(this);
    AddRef();
    return S_OK;
}

ULONG CQZPluginSDKCB::AddRef() {
    return static_cast<ULONG>(++m_refs);
}

ULONG CQZPluginSDKCB::Release() {
    LONG seen = m_refs.load();
    do {
        // A plug-in that releases once too often must not take the count below zero.
        if (seen == 0) {
            return 0;
        }
    } while (!m_refs.compare_exchange_weak(seen, seen - 1));
    if (seen - 1 == 0) {
        delete this;
        return 0;
    }
    return static_cast<ULONG>(seen - 1);
}

std::uint64_t CQZPluginSDKCB::GetHostWindow() {
    return m_host ? np::win::GetNativeWindowId(m_host->GetHostHwnd()) : 0;
}

HRESULT CQZPluginSDKCB::OnMessage(const char* text) {
    if (!text) {
        return E_FAIL;
    }
    // Only a copy and a hand-over: the plug-in's thread never waits for ours.
    if (m_target) {
        m_target(std::make_shared<std::string>(text));
    }
    return S_OK;
}
