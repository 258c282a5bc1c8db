// A skinned element that shows one web page: a loading panel with an animation while the page loads,
// an error panel with two ways to try again when it fails or takes longer than a minute, the page in a
// display window of the engine's inside the element's container otherwise. Every address it loads
// gets the program's common query; the page may call the script bridge's native functions.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "online/WebViewMgr.h"
#include "ui/controls/XAnimation.h"
#include "ui/core/XDockPanel.h"
#include "ui/services/ElementTimer.h"
#include "ui/windows/XWindow.h"

inline constexpr IID IID_CWebViewBase = np::MakeGuid("441BD244-AB5D-459C-90C0-9E22F96BB76F");
inline constexpr int kWebViewLoadTimerId = 10001;
inline constexpr UINT kWebViewLoadTimeoutMs = 60000;

// How a containing window could follow the element; no window of this program installs one.
class IWebViewHostSink {
public:
    virtual void OnCreated() = 0;
    virtual void OnNavigated(const std::wstring& address) = 0;
    virtual void OnEventOne(const std::wstring& text) = 0;
    virtual void OnEventTwo(const std::wstring& text) = 0;
    virtual void OnLoginResult(bool success, const std::wstring& data) = 0;
    virtual void OnScriptCall(const std::wstring& name, const std::vector<std::wstring>& args) = 0;
    virtual void OnLoadComplete() = 0;
    virtual void OnLoginNotice() = 0;
    virtual std::wstring GetToken() = 0;

protected:
    ~IWebViewHostSink() = default;
};

// One native function of the script bridge, as the engine calls it.
class CWebViewEx_ExecuteFunctionImpl final : public VrnWebView::IWebViewExecuteFunction {
public:
    explicit CWebViewEx_ExecuteFunctionImpl(IWebViewHostSink* sink) : m_sink(sink) {}
    HRESULT Execute(const wchar_t* name, const wchar_t* const* args, std::uint32_t count, wchar_t** result) override;
    void FreeResult(wchar_t* result) override { delete[] result; }
    void Delete() override { delete this; }

private:
    IWebViewHostSink* m_sink;
};

// The names a page may call, in the order they are registered.
inline constexpr const wchar_t* kBridgeFunctionNames[] = {L"getMID2",  L"getPopExtra",   L"getQD",
                                                          L"getOS",    L"getVersion",    L"getToken",
                                                          L"getHarloToken", L"onLoginResult", L"onUninstall",
                                                          L"onCloseWnd"};

// The OS number of the page query and of "getOS": the Windows kind x 10 + 1, + 1 on a 64-bit system.
int GetPageOsVersion();
// "webview=..&t=..&product=..&os=..&os_ver=..&device_id=..&version=..&qd=.." (only qd encoded).
std::wstring BuildPageQuery(const std::wstring& engineName);
// The address before the first "?" and its pairs (a later name replaces an earlier one).
void SplitUrl(const std::wstring& address, std::wstring& base, std::map<std::wstring, std::wstring>& pairs);

class CWebViewBase : public CXDockPanel, public VrnWebView::IWebViewListener, public CWebViewMgrCallback {
public:
    enum EState { kStateNone = 0, kStatePage = 1, kStateLoading = 2, kStateError = 3 };

    CWebViewBase();
    ~CWebViewBase() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT SetParent(CXElement* parent) override;
    HRESULT Relayout() override;
    HRESULT DestroyChildren() override;
    LRESULT SetFocus(bool focus) override;
    HRESULT OnVisibilityChanged() override;

    void Navigate(const std::wstring& address, bool withCommonQuery);
    void SetState(int state);
    int GetState() const { return m_state; }
    int PrepareEngine();
    int AttachEngine();
    void OnEngineReady(int ok) override;
    void RegisterBridgeFunctions();
    void RegisterFunction(const std::wstring& name);

    const std::wstring& GetCurrentAddress() const { return m_currentAddress; }
    VrnWebView::IWebView* GetWebView() const { return m_webView; }
    bool IsEngineLoaded() const { return m_engineLoaded; }
    std::size_t PendingFunctionCount() const { return m_pending.size(); }
    HWND GetEngineWindow() const { return m_engineWindow; }

    // The engine's callbacks.
    void OnWebViewCreated(VrnWebView::IWebView* view) override;
    void OnLoadStarted(VrnWebView::IWebView*) override {}
    void OnTitleChanged(VrnWebView::IWebView*, const wchar_t*) override {}
    void OnLoadError(VrnWebView::IWebView* view, const wchar_t* address) override;
    void OnLoadComplete(VrnWebView::IWebView* view) override;
    void OnNavigated(VrnWebView::IWebView* view, const wchar_t* address) override;
    void OnEventOne(VrnWebView::IWebView* view, const wchar_t* text) override;
    void OnEventTwo(VrnWebView::IWebView* view, const wchar_t* text) override;

    LONG OnTimer(int id);
    UINT OnButtonClick(int id, CXElement* sender, INT_PTR param);

private:
    void BindControls();
    void SettleAfterPrepare(int prepared);
    void CreateWebViewWindow(const std::wstring& address);
    void CloseWebView();
    RECT ContainerRect();

    TXEventObserverObj<CWebViewBase> m_observer;
    XPtr<CXDockPanel> m_loadingPanel;
    XPtr<CXAnimation> m_loadingAnimation;
    XPtr<CXDockPanel> m_errorPanel;
    XPtr<CXFrame> m_screenShot;
    XPtr<CXFrame> m_container;
    std::wstring m_currentAddress;
    // The address as first given and how, so a reload asks for it with one fresh query.
    std::wstring m_givenAddress;
    bool m_givenWithQuery = false;
    bool m_created = false;
    TWebViewEngineDll m_engine;
    VrnWebView::IWebView* m_webView = nullptr;
    // The display window the engine's view lives in, at the container's place.
    HWND m_engineWindow = nullptr;
    std::map<std::wstring, VrnWebView::IWebViewExecuteFunction*> m_pending;
    int m_engineType = kWebViewEngineType;
    bool m_engineLoaded = false;
    int m_state = kStateNone;
    IWebViewHostSink* m_sink = nullptr;
    TTimerCallbackPtr<CWebViewBase> m_timer;
};

// The small window that shows the test page in a web-view element; its close button ends its modal
// loop with 2.
class CWebViewTest : public CXWindow {
public:
    CWebViewTest();
    ~CWebViewTest() override;
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;
    UINT OnClick(int id, CXElement* sender, INT_PTR param);
    CWebViewBase* GetWebViewElement() const { return m_webView.p; }

private:
    void OnCreate();

    XPtr<CXFrame> m_close;
    XPtr<CWebViewBase> m_webView;
    TXEventObserverObj<CWebViewTest> m_observer;
};

// Lets skin files declare "CWebViewBase" and "CWebViewTest".
void RegisterWebViewElementClasses();
