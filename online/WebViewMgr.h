// Which web-view engine the web-view elements use, decided once per process, and its installation:
// the system's engine ("edge": our module over the desktop's web toolkit, when it finds the toolkit
// and a display), else the per-user engine ("cef") in the data folder, taken over from a sibling
// product's verified copy or downloaded as a signed archive and unpacked. Registered elements hear
// when a pending installation has ended.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ConfigMgrBase.h"
#include "online/WebViewInterfaces.h"
#include "platform/win/WinUser.h"

class IHttpDownloadEvent;

class CWebViewMgrCallback {
public:
    virtual void OnEngineReady(int ok) = 0;

protected:
    ~CWebViewMgrCallback() = default;
};

// The engine module's entry points, as one element keeps them.
struct TWebViewEngineDll {
    HMODULE module = nullptr;
    VrnWebView::IWebViewFactory* factory = nullptr;
    PFN_IWebViewToIWebViewEx toEx = nullptr;
    PFN_IsSupportedWebViewEngine isSupported = nullptr;
    // Loads the module (never unloaded: the toolkit inside cannot be) and takes its factory.
    bool Load(const std::wstring& path);
    void Clear() { *this = TWebViewEngineDll{}; }
};

// The message the unpack and copy threads send to the manager's window.
inline constexpr UINT kWebEngineReadyMessage = 56027;
// The system engine's module, and the per-user engine's module and files.
inline constexpr wchar_t kSystemEngineFile[] = L"WebView_Edge.so";
inline constexpr wchar_t kUserEngineFile[] = L"WebView.so";
inline constexpr wchar_t kEngineArchiveName[] = L"cef.7z";
// What an installed per-user engine holds below data folder\webview, in the order they are tested;
// the first is the library whose sampled digest is compared.
inline constexpr const wchar_t* kUserEngineFiles[] = {L"cef\\libwebengine.so", L"cef\\engine.pak",
                                                     L"cef\\locales\\zh-CN.pak"};
inline constexpr std::uint64_t kEngineDigestSampleBytes = 5242880;

class CWebViewMgr : public CSingletonBase<CWebViewMgr> {
public:
    CWebViewMgr();
    ~CWebViewMgr() override;
    CWebViewMgr(const CWebViewMgr&) = delete;
    CWebViewMgr& operator=(const CWebViewMgr&) = delete;

    void Register(CWebViewMgrCallback* element);
    void Unregister(CWebViewMgrCallback* element);
    void NotifyEngineReady(int ok);

    // The module the elements load: the system engine's once chosen, else the per-user one.
    std::wstring GetEngineDllPath();
    std::wstring GetEngineName() const { return m_edgeDllPath.empty() ? L"cef" : L"edge"; }

    // The decision of one element: 0 usable now, 1 pending (the element hears OnEngineReady),
    // E_FAIL none. attach runs when the engine is usable at once.
    int PrepareEngine(const std::function<void()>& attach);
    bool IsBusy() const { return m_busy; }

    // The pieces of the decision.
    static std::wstring ProgramWebviewFolder();
    static std::wstring EnsureEngineFolders();
    static bool SyncEngineHostFiles();
    static bool IsCefEngineInstalled();
    bool FindSiblingEngine();
    bool StartEngineDownload();
    static bool CopyFolderTree(const std::wstring& source, const std::wstring& target);

    LRESULT OnEngineMessage(WPARAM wParam, LPARAM lParam);
    HWND GetWindow() const { return m_window; }
    // The system engine's module once chosen; empty before.
    const std::wstring& GetEdgeDllPath() const { return m_edgeDllPath; }
    // Tests start a process's decision again.
    void ResetForTests();

private:
    class CDownloadSink;
    void OnDownloadComplete(int success, const std::wstring& path);

    HWND m_window = nullptr;
    std::shared_ptr<CDownloadSink> m_sink;
    std::vector<CWebViewMgrCallback*> m_elements;
    std::wstring m_archivePath;
    bool m_busy = false;
    std::wstring m_edgeDllPath;
    // The event source of the loaded system engine, served by the UI thread's message wait.
    VrnWebView::IWebViewEventSource* m_eventSource = nullptr;
    friend struct TWebViewEngineDll;
};
