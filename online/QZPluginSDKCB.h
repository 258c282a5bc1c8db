// The object the plug-in host hands to the plug-in: the host's window and identity, the launch ids,
// and the way back for JSON-RPC replies and notifications.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "online/PluginSDKInterfaces.h"
#include "online/QZHostWindow.h"

// This program's identity towards the plug-in.
inline constexpr wchar_t kPluginHostId[] = L"5C0E7A42-9B13-4D6F-8A25-E1F47B3C9D08";

class CQZPluginSDKCB final : public IPluginSDKCallback {
public:
    using MessageTarget = std::function<void(std::shared_ptr<std::string>)>;
    CQZPluginSDKCB(IQZHostWindow* host, std::wstring launcherId, std::wstring positionId, MessageTarget target);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    std::uint64_t STDMETHODCALLTYPE GetHostWindow() override;
    const wchar_t* STDMETHODCALLTYPE GetHostId() override { return kPluginHostId; }
    const wchar_t* STDMETHODCALLTYPE GetLauncherId() override { return m_launcherId.c_str(); }
    const wchar_t* STDMETHODCALLTYPE GetPositionId() override { return m_positionId.c_str(); }
    HRESULT STDMETHODCALLTYPE OnMessage(const char* text) override;

private:
    ~CQZPluginSDKCB() = default;

    std::atomic<LONG> m_refs{0};
    IQZHostWindow* m_host;
    std::wstring m_launcherId;
    std::wstring m_positionId;
    MessageTarget m_target;
};
