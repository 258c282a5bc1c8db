// The host of the sibling image viewer's plug-in: finds its library through the viewer's install
// path, loads it only when it matches the signed statement beside it, and speaks JSON-RPC 2.0 with
// it. Requests go out on the UI thread; replies and notifications may come on any thread of the
// plug-in and are handled on the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/ConfigMgrBase.h"
#include "online/PluginSDKInterfaces.h"
#include "online/QZHostWindow.h"

class CQZPluginSDKCB;

// One parsed incoming message; never changed after parsing.
struct TPluginRPCData {
    std::wstring method;  // a notification's method; empty in replies
    std::uint32_t id = 0;  // the request id of a reply; 0 in a notification
    std::map<std::wstring, std::wstring> values;  // members of "result" or "params", as text
    std::int32_t errorCode = 0;
    std::wstring errorMessage;
};
using TPluginRPCDataPtr = std::shared_ptr<TPluginRPCData>;
using PluginReplyCallback = std::function<void(TPluginRPCDataPtr)>;

// Where the sibling viewer records its folder, and where its plug-in lies below that folder.
inline constexpr wchar_t kPixmereAppPathsKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Pixmere.exe";
inline constexpr wchar_t kPluginRelativePath[] = L"Utils\\Plugin\\";
inline constexpr wchar_t kPluginFileName[] = L"PluginSDK64.so";
// The signed statement about the library (size, SHA-256, signature), beside it.
inline constexpr wchar_t kPluginStatementSuffix[] = L".sig";

class CPictoraSDK : public CSingletonBase<CPictoraSDK> {
public:
    CPictoraSDK();
    ~CPictoraSDK() override;
    CPictoraSDK(const CPictoraSDK&) = delete;
    CPictoraSDK& operator=(const CPictoraSDK&) = delete;

    void LoadPlugin(IQZHostWindow* host, const std::string& launcherId, const std::string& positionId);
    bool IsLoaded() const { return m_plugin != nullptr; }
    void UnloadPlugin();
    std::wstring FindPluginPath();
    HRESULT InvokeRpc(const std::wstring& method, const std::map<std::wstring, std::wstring>& params,
                      PluginReplyCallback onReply);
    void RequestLaunchFeedback();
    // The plug-in's window once it announced one (a child handle of the host's main window).
    HWND GetPluginWindow() const { return m_pluginWindow; }
    IQZHostWindow* GetHost() const { return m_host; }
    // The ids the process was started with, kept from LoadPlugin (UTF-8).
    const std::string& GetLauncherId() const { return m_launcherId; }
    const std::string& GetPositionId() const { return m_positionId; }

    // Entry of the callback object: any thread; hands the text to the UI thread.
    void OnPluginMessage(std::shared_ptr<std::string> text);
    static TPluginRPCDataPtr ParseRpcMessage(const std::string& text, const std::function<void(const std::wstring&)>& log);

    // Tests without a display stand a window of their own in for the plug-in's.
    void SetPluginWindowForTests(HWND window) { m_pluginWindow = window; }
    // The debug log by default; tests read the lines here.
    void SetLogSink(std::function<void(const std::wstring&)> sink) { m_log = std::move(sink); }
    std::size_t PendingCount() const { return m_pending.size(); }

private:
    void OnRpcMessage(const std::shared_ptr<std::string>& text);
    void OnReserveArea(const TPluginRPCData& data);
    // The library's bytes match the signed statement beside it; it is loaded through the same open
    // file, so another file put at its path after the check is never loaded.
    HMODULE LoadVerifiedLibrary(const std::wstring& path);
    void Log(const std::wstring& line) const;

    IQZHostWindow* m_host = nullptr;
    std::string m_launcherId;
    std::string m_positionId;
    HMODULE m_module = nullptr;
    IPluginSDK* m_plugin = nullptr;
    CQZPluginSDKCB* m_callback = nullptr;
    std::uint32_t m_nextId = 1;
    std::map<std::uint32_t, PluginReplyCallback> m_pending;
    HWND m_pluginWindow = nullptr;
    std::function<void(const std::wstring&)> m_log;
    // Tasks posted to the UI thread find out through this whether the host still exists.
    std::shared_ptr<CPictoraSDK*> m_alive;
};
