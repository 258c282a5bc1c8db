#include "online/WebViewBase.h"

#include <cwchar>
#include <ctime>

#include "app/DeviceInfo.h"
#include "app/HttpProxySettings.h"
#include "app/InstallInfo.h"
#include "app/PathHelpers.h"
#include "app/ProductDef.h"
#include "app/StringHelpers.h"
#include "app/SystemHelpers.h"
#include "online/OnlineSettings.h"
#include "platform/core/CrtString.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Path.h"
#include "platform/core/Rect.h"
#include "platform/win/NativeWindow.h"
#include "ui/controls/XButton.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"
#include "ui/core/UiGuids.h"

namespace {

constexpr wchar_t kUserAgent[] =
    L"Mozilla/5.0 (Windows NT 6.2; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/49.0.2623.110 "
    L"Safari/537.36 MirelPDF/49.0.2623.110";

bool EqualNoCase(const wchar_t* a, const wchar_t* b) {
    return a && b && _wcsicmp(a, b) == 0;
}

wchar_t* NewText(const std::wstring& text) {
    auto* out = new wchar_t[text.size() + 1];
    std::wmemcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// A product value of the viewer's configuration; false when absent (a value beginning with "*").
bool ReadProductIniValue(const std::wstring& key, std::wstring& out) {
    std::wstring value;
    if (!ReadProductIniString(GetConfigIniPath(), key, value) || value.empty() || value[0] == L'*') {
        return false;
    }
    out = value;
    return true;
}

template <class T>
T* FindTyped(CXFrame* root, const wchar_t* name) {
    CXFrame* found = nullptr;
    if (!root || FAILED(root->FindChild(name, &found)) || !found) {
        return nullptr;
    }
    T* typed = dynamic_cast<T*>(found);
    found->Release();
    return typed;
}

}  // namespace

int GetPageOsVersion() {
    static const int number = [] {
        GetOsVersionName();
        const TOsVersionRecord record = GetOsVersionRecord();
        return static_cast<int>(record.kind) * 10 + 1 + (record.is64Bit ? 1 : 0);
    }();
    return number;
}

std::wstring BuildPageQuery(const std::wstring& engineName) {
    std::wstring version = GetInstalledVersion();
    if (version.empty() && !ReadProductIniValue(L"ProgVer", version)) {
        version = L"0.0.0.0";
    }
    std::wstring qd = GetInstallPid();
    if (qd.empty() && !ReadProductIniValue(L"DPid", qd)) {
        qd = L"Home";
    }
    const auto product = GetProductDef();
    return FormatW(L"webview=%s&t=%d&product=%s&os=%s&os_ver=%d&device_id=%s&version=%s&qd=%s", engineName.c_str(),
                   static_cast<int>(static_cast<std::uint32_t>(std::time(nullptr))),
                   product ? product->GetWebProductId().c_str() : L"", L"windows", GetPageOsVersion(),
                   GetMachineId().c_str(), version.c_str(), UrlEncode(qd).c_str());
}

void SplitUrl(const std::wstring& address, std::wstring& base, std::map<std::wstring, std::wstring>& pairs) {
    pairs.clear();
    const std::size_t question = address.find(L'?');
    if (question == std::wstring::npos) {
        base = address;
        return;
    }
    base = address.substr(0, question);
    std::size_t at = question + 1;
    while (at <= address.size()) {
        std::size_t end = address.find(L'&', at);
        if (end == std::wstring::npos) {
            end = address.size();
        }
        const std::wstring piece = address.substr(at, end - at);
        const std::size_t equals = piece.find(L'=');
        if (equals == std::wstring::npos) {
            pairs[L""] = piece;
        } else {
            pairs[piece.substr(0, equals)] = piece.substr(equals + 1);
        }
        at = end + 1;
    }
}

HRESULT CWebViewEx_ExecuteFunctionImpl::Execute(const wchar_t* name, const wchar_t* const* args, std::uint32_t count,
                                                wchar_t** result) {
    auto answer = [&](const std::wstring& text) {
        if (result) {
            *result = NewText(text);
        }
        return S_OK;
    };
    if (EqualNoCase(name, L"getMID2")) {
        return answer(GetMachineId());
    }
    if (EqualNoCase(name, L"getPopExtra")) {
        return answer(GetPopExtra());
    }
    if (EqualNoCase(name, L"getQD")) {
        return answer(GetInstallPid());
    }
    if (EqualNoCase(name, L"getOS")) {
        return answer(std::to_wstring(GetPageOsVersion()));
    }
    if (EqualNoCase(name, L"getVersion")) {
        return answer(GetInstalledVersion());
    }
    if (EqualNoCase(name, L"getToken")) {
        return answer(m_sink ? m_sink->GetToken() : std::wstring());
    }
    if (EqualNoCase(name, L"getHarloToken")) {
        return S_OK;
    }
    std::vector<std::wstring> list;
    for (std::uint32_t i = 0; args && i < count; ++i) {
        list.emplace_back(args[i] ? args[i] : L"");
    }
    if (EqualNoCase(name, L"onLoginResult")) {
        if (list.size() < 2) {
            return E_FAIL;
        }
        if (m_sink) {
            if (list.size() >= 3 && EqualNoCase(list[2].c_str(), L"1")) {
                m_sink->OnLoginNotice();
            }
            m_sink->OnLoginResult(EqualNoCase(list[0].c_str(), L"1"), list[1]);
        }
        return S_OK;
    }
    if (EqualNoCase(name, L"onUninstall")) {
        OutputDebugStringW(L"onUninstall\n");
        return S_OK;
    }
    if (m_sink) {
        m_sink->OnScriptCall(name ? name : L"", list);
    }
    return S_OK;
}

CWebViewBase::CWebViewBase()
    : m_observer(this, &CWebViewBase::OnButtonClick), m_timer(this, &CWebViewBase::OnTimer) {
    CWebViewMgr::GetInstance()->Register(this);
}

CWebViewBase::~CWebViewBase() {
    CWebViewMgr::GetInstance()->Unregister(this);
    KillElementTimer(m_timer, kWebViewLoadTimerId);
    CloseWebView();
    for (auto& [name, function] : m_pending) {
        function->Delete();
    }
    m_pending.clear();
}

HRESULT CWebViewBase::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CWebViewBase) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

HRESULT CWebViewBase::SetParent(CXElement* parent) {
    CXDockPanel::SetParent(parent);
    const HRESULT hr = LoadSkinElement(L"\\webview\\webview.xml", "NormalView", this);
    if (FAILED(hr)) {
        return hr;
    }
    BindControls();
    SettleAfterPrepare(PrepareEngine());
    return S_OK;
}

void CWebViewBase::SettleAfterPrepare(int prepared) {
    // An engine that was to be usable at once but did not load shows the error panel; a page that its
    // arrival started loading keeps the loading panel.
    if (prepared < 0 || (prepared == 0 && !m_engineLoaded)) {
        SetState(kStateError);
    } else if (m_state != kStateLoading) {
        SetState(kStatePage);
    }
}

void CWebViewBase::BindControls() {
    m_loadingPanel = FindTyped<CXDockPanel>(this, L"LoadingPanel");
    m_loadingAnimation = FindTyped<CXAnimation>(this, L"LoadingAnimation");
    m_errorPanel = FindTyped<CXDockPanel>(this, L"ErrorPanel");
    m_screenShot = FindTyped<CXFrame>(this, L"ScreenShot");
    m_container = FindTyped<CXFrame>(this, L"WebViewContainer");
    for (const wchar_t* name : {L"BtnRetry", L"BtnForceRetry"}) {
        if (CXFrame* button = FindTyped<CXFrame>(this, name)) {
            button->AddEventObserver(kButtonClick, &m_observer);
        }
    }
}

void CWebViewBase::SetState(int state) {
    KillElementTimer(m_timer, kWebViewLoadTimerId);
    if (state == kStateLoading) {
        TTimerEntry entry;
        entry.callback = m_timer;
        entry.id = kWebViewLoadTimerId;
        entry.interval = kWebViewLoadTimeoutMs;
        entry.lastFire = ElementTimerNow();
        AddTimerEntry(entry);
    }
    if (state == kStatePage || state == kStateLoading || state == kStateError) {
        if (m_loadingPanel) {
            m_loadingPanel->SetVisible(state == kStateLoading);
        }
        if (m_loadingAnimation) {
            if (state == kStateLoading) {
                m_loadingAnimation->Start(100, -1);
            } else {
                m_loadingAnimation->Stop();
            }
        }
        if (m_errorPanel) {
            m_errorPanel->SetVisible(state == kStateError);
        }
        if (m_screenShot) {
            m_screenShot->SetVisible(false);
        }
        if (m_container) {
            m_container->SetVisible(state == kStatePage);
        }
        if (m_webView) {
            m_webView->Show(state == kStatePage ? 1 : 0);
        }
        if (m_engineWindow) {
            ShowWindow(m_engineWindow, state == kStatePage ? SW_SHOWNA : SW_HIDE);
        }
    }
    m_state = state;
    RequestLayout();
    Invalidate();
}

LONG CWebViewBase::OnTimer(int id) {
    if (id == kWebViewLoadTimerId) {
        KillElementTimer(m_timer, kWebViewLoadTimerId);
        SetState(kStateError);
    }
    return 0;
}

void CWebViewBase::Navigate(const std::wstring& address, bool withCommonQuery) {
    m_givenAddress = address;
    m_givenWithQuery = withCommonQuery;
    std::wstring current = address;
    current += address.find(L'?') != std::wstring::npos ? L"&" : L"?";
    const std::wstring engine = CWebViewMgr::GetInstance()->GetEngineName();
    current += withCommonQuery ? BuildPageQuery(engine) : L"webview=" + engine;
    m_currentAddress = current;
    SetState(kStateLoading);
    if (!m_engineLoaded) {
        return;
    }
    if (m_webView) {
        m_webView->Navigate(m_currentAddress.c_str(), 0);
    } else {
        CreateWebViewWindow(m_currentAddress);
    }
}

int CWebViewBase::PrepareEngine() {
    m_engineLoaded = false;
    return CWebViewMgr::GetInstance()->PrepareEngine([this] { AttachEngine(); });
}

int CWebViewBase::AttachEngine() {
    const std::wstring path = CWebViewMgr::GetInstance()->GetEngineDllPath();
    m_engineLoaded = PathFileExistsW(path.c_str()) && m_engine.Load(path);
    if (!m_engineLoaded) {
        // No module, or one without a factory: the error panel, never an empty page.
        SetState(kStateError);
    } else if (!m_givenAddress.empty()) {
        // The address as it was first given, with one fresh query: never the pairs twice.
        Navigate(m_givenAddress, m_givenWithQuery);
    }
    return m_engineLoaded ? 1 : 0;
}

void CWebViewBase::OnEngineReady(int ok) {
    if (ok) {
        AttachEngine();
    } else {
        SetState(kStateError);
    }
}

RECT CWebViewBase::ContainerRect() {
    if (!m_container) {
        return RECT{};
    }
    m_container->UpdateHostRect();
    return m_container->GetHostRect();
}

void CWebViewBase::CreateWebViewWindow(const std::wstring& address) {
    if (m_webView || !m_container || !m_engine.factory) {
        return;
    }
    const RECT rect = ContainerRect();
    // The engine's view goes into a display window of our own at the container's place.
    if (!m_engineWindow) {
        m_engineWindow = np::win::CreateNativeChildWindow(GetHwnd(), rect);
    }
    const std::uint64_t parent = m_engineWindow ? np::win::NativeIdOfChild(m_engineWindow) : 0;
    m_webView = m_engine.factory->CreateWebView(m_engineType, parent, rect, address.c_str(), L"");
    if (!m_webView) {
        return;
    }
    const std::wstring agent = L"--user-agent=\"" + std::wstring(kUserAgent) + L"\"";
    m_webView->SetOption(L"special_command", agent.c_str(), 0);
    if (!IsFullDataPresent()) {
        CHttpProxySettings& proxy = GetHttpProxySettings();
        const int kind = proxy.GetKind();
        const TProxyInfo info = proxy.GetInfo();
        std::wstring command;
        if (kind == CHttpProxySettings::kCustom) {
            command = !info.user.empty() && !info.password.empty()
                          ? FormatW(L"--proxy-server=\"%s:%s@%s:%s\"", info.user.c_str(), info.password.c_str(),
                                    info.host.c_str(), info.port.c_str())
                          : FormatW(L"--proxy-server=\"%s:%s\"", info.host.c_str(), info.port.c_str());
        } else if (kind == CHttpProxySettings::kSystem) {
            command = L"--proxy-auto-detect";
        } else {
            command = L"--no-proxy-server";
        }
        m_webView->SetOption(L"special_command", command.c_str(), 0);
    }
    const int percent = Scale() && Scale()->enabled ? Scale()->percent : 100;
    const std::int32_t highDpi = percent <= 200 ? 1 : 0;
    const std::int32_t disableGpu = 1;
    m_webView->SetOption(L"enable_high_dpi", &highDpi, sizeof highDpi);
    m_webView->SetOption(L"disable_gpu", &disableGpu, sizeof disableGpu);
    m_webView->SetListener(this);
}

void CWebViewBase::OnWebViewCreated(VrnWebView::IWebView*) {
    m_created = true;
    SetState(kStateLoading);
    RegisterBridgeFunctions();
    for (auto& [name, function] : m_pending) {
        m_webView->RegisterFunction(name.c_str(), function);
    }
    m_pending.clear();
    if (m_sink) {
        m_sink->OnCreated();
    }
}

void CWebViewBase::RegisterBridgeFunctions() {
    for (const wchar_t* name : kBridgeFunctionNames) {
        RegisterFunction(name);
    }
}

void CWebViewBase::RegisterFunction(const std::wstring& name) {
    auto* function = new CWebViewEx_ExecuteFunctionImpl(m_sink);
    if (m_webView && m_created) {
        m_webView->RegisterFunction(name.c_str(), function);
        return;
    }
    auto it = m_pending.find(name);
    if (it != m_pending.end()) {
        it->second->Delete();
        it->second = function;
    } else {
        m_pending[name] = function;
    }
}

void CWebViewBase::OnLoadError(VrnWebView::IWebView*, const wchar_t*) {
    SetState(kStateError);
}

void CWebViewBase::OnLoadComplete(VrnWebView::IWebView*) {
    SetState(kStatePage);
    if (m_sink) {
        m_sink->OnLoadComplete();
    }
}

void CWebViewBase::OnNavigated(VrnWebView::IWebView*, const wchar_t* address) {
    if (!m_sink || !address) {
        return;
    }
    std::wstring base;
    std::map<std::wstring, std::wstring> pairs;
    SplitUrl(address, base, pairs);
    m_currentAddress = base;
    m_sink->OnNavigated(address);
}

void CWebViewBase::OnEventOne(VrnWebView::IWebView*, const wchar_t* text) {
    if (m_sink) {
        m_sink->OnEventOne(text ? text : L"");
    }
}

void CWebViewBase::OnEventTwo(VrnWebView::IWebView*, const wchar_t* text) {
    if (m_sink) {
        m_sink->OnEventTwo(text ? text : L"");
    }
}

void CWebViewBase::CloseWebView() {
    if (m_webView) {
        m_webView->Close();
        m_webView = nullptr;
    }
    if (m_engineWindow) {
        DestroyWindow(m_engineWindow);
        m_engineWindow = nullptr;
    }
    m_created = false;
}

UINT CWebViewBase::OnButtonClick(int id, CXElement* sender, INT_PTR) {
    if (id != kButtonClick || !sender) {
        return 0;
    }
    auto* frame = dynamic_cast<CXFrame*>(sender);
    const std::wstring name = frame ? frame->GetName() : std::wstring();
    if (name == L"BtnRetry") {
        Navigate(m_givenAddress, m_givenWithQuery);
        SetState(kStateLoading);
    } else if (name == L"BtnForceRetry") {
        CloseWebView();
        // The module stays loaded (its toolkit cannot be unloaded); only the record goes.
        m_engine.Clear();
        m_engineLoaded = false;
        DeleteFolderTree(GetDataDirPath(L"webview"));
        SettleAfterPrepare(PrepareEngine());
    }
    return 0;
}

HRESULT CWebViewBase::Relayout() {
    const HRESULT hr = CXDockPanel::Relayout();
    if (m_webView || m_engineWindow) {
        const RECT rect = ContainerRect();
        if (m_engineWindow) {
            MoveWindow(m_engineWindow, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE);
        }
        if (m_webView) {
            m_webView->SetBounds(rect);
        }
    }
    return hr;
}

HRESULT CWebViewBase::OnVisibilityChanged() {
    const HRESULT hr = CXDockPanel::OnVisibilityChanged();
    if (m_webView && m_state == kStatePage) {
        const bool visible = IsVisible();
        if (m_container) {
            m_container->SetVisible(visible);
        }
        m_webView->Show(visible ? 1 : 0);
        if (m_engineWindow) {
            ShowWindow(m_engineWindow, visible ? SW_SHOWNA : SW_HIDE);
        }
    }
    return hr;
}

LRESULT CWebViewBase::SetFocus(bool focus) {
    // The page takes the keyboard itself; the element never becomes the framework's focus.
    if (focus && m_webView) {
        const std::int32_t on = 1;
        m_webView->SetOption(L"focus", &on, sizeof on);
    }
    return 0;
}

HRESULT CWebViewBase::DestroyChildren() {
    CloseWebView();
    return CXDockPanel::DestroyChildren();
}

CWebViewTest::CWebViewTest() : m_observer(this, &CWebViewTest::OnClick) {}

CWebViewTest::~CWebViewTest() {
    if (m_close) {
        m_close->RemoveEventObserver(kButtonClick, &m_observer);
    }
}

BOOL CWebViewTest::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                        DWORD mapId) {
    if (mapId == 0 && msg == WM_CREATE) {
        CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
        OnCreate();
        if (m_webView) {
            m_webView->Navigate(GetWebEngineSettings().testPageUrl, false);
        }
        result = 0;
        return TRUE;
    }
    return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

void CWebViewTest::OnCreate() {
    LoadSkinElement(L"\\webview\\test.xml", "test", this);
    CXFrame* root = GetRootFrame();
    if ((m_close = FindTyped<CXFrame>(root, L"BtnClose"))) {
        m_close->AddEventObserver(kButtonClick, &m_observer);
    }
    m_webView = FindTyped<CWebViewBase>(root, L"webview");
    if (root) {
        // The skin's rectangle of the window.
        const RECT r = IsRectEmpty(&GetInitialRect()) ? root->GetRect() : GetInitialRect();
        const int w = r.right - r.left;
        const int h = r.bottom - r.top;
        RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (HWND parent = ::GetParent(m_hWnd) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER)) {
            ::GetWindowRect(parent, &around);
        }
        ::MoveWindow(m_hWnd, (around.left + around.right - w) / 2, (around.top + around.bottom - h) / 2, w, h, TRUE);
    }
}

UINT CWebViewTest::OnClick(int id, CXElement* sender, INT_PTR) {
    if (id == kButtonClick && m_close && sender == static_cast<CXElement*>(m_close.p)) {
        ModalResult = 2;
        EndModal = 1;
    }
    return 0;
}

void RegisterWebViewElementClasses() {
    RegisterElementClass("CWebViewBase", []() -> CXElement* { return static_cast<CXFrame*>(new CWebViewBase()); });
    RegisterElementClass("CWebViewTest",
                         []() -> CXElement* { return static_cast<CXElement*>(static_cast<CXWindow*>(new CWebViewTest())); });
}
