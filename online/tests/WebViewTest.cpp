// The web-view element, its engine manager and its script bridge, over the tests' stand-in engine on
// the headless display with a test clock; the per-user engine's archive comes from a local server.
#include <gtest/gtest.h>
#include <json/value.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/DeviceInfo.h"
#include "app/InstallInfo.h"
#include "app/Md5.h"
#include "app/PathHelpers.h"
#include "app/ProductDef.h"
#include "app/StringHelpers.h"
#include "app/SystemHelpers.h"
#include "online/OnlineSettings.h"
#include "online/WebViewBase.h"
#include "online/tests/ArchiveSigner.h"
#include "online/tests/CloudTestServer.h"
#include "online/tests/FakeEngineState.h"
#include "platform/core/Path.h"
#include "platform/core/Process.h"
#include "platform/core/Registry.h"
#include "platform/win/TestDisplay.h"
#include "ui/controls/XButton.h"
#include "ui/core/DpiScale.h"
#include "ui/services/SkinFiles.h"
#include "ui/services/UITask.h"

namespace {

namespace fs = std::filesystem;
namespace td = np::win::test;

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("np_webview_" + std::to_string(GetCurrentProcessId()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "reg");
        fs::create_directories(m_dir / "program" / "webview");
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            ::setenv(name, m_dir.c_str(), 1);
        }
        ::setenv("NP_REGISTRY_DIR", (m_dir / "reg").c_str(), 1);
        std::ostringstream address;
        address << std::hex << reinterpret_cast<std::uintptr_t>(&m_engine);
        ::setenv("NP_FAKE_ENGINE_STATE", address.str().c_str(), 1);
        np_test::ResetInstallInfoCaches();
        td::UseHeadless();
        td::UseTestClock(true);
        *GetDpiScale() = TDpiScale{};
        GetSkinFileManager()->Source().Open(std::wstring(NP_ONLINE_SKIN_W));
        ASSERT_TRUE(CreateUIAsyncWindow());
        RegisterWebViewElementClasses();
        TWebEngineSettings settings;
        settings.programWebviewFolder = np::WidePath((m_dir / "program" / "webview").string());
        settings.archiveUrl = L"http://127.0.0.1:1/mirel/cef.7z";
        settings.testPageUrl = L"http://127.0.0.1:1/test";
        SetWebEngineSettings(settings);
        CWebViewMgr::GetInstance()->ResetForTests();

        m_window = new CXWindow();
        m_root = new CXDockPanel();
        m_window->SetRootFrame(m_root.p);
        RECT r{0, 0, 800, 600};
        ASSERT_TRUE(m_window->Create(nullptr, &r, L"web", WS_POPUP | WS_VISIBLE));
    }
    void TearDown() override {
        m_elements.clear();
        if (m_window && m_window->m_hWnd) {
            DestroyWindow(m_window->m_hWnd);
        }
        m_root = nullptr;
        m_window = nullptr;
        td::PumpUntilIdle();
        for (TFakeView* view : m_engine.views) {
            delete view;
        }
        CWebViewMgr::GetInstance()->ResetForTests();
        ::unsetenv("NP_FAKE_ENGINE_STATE");
        ::unsetenv("NP_REGISTRY_DIR");
        fs::remove_all(m_dir);
    }

    // The system engine: the stand-in module where the program looks for it.
    void InstallSystemEngine() {
        fs::copy_file(NP_FAKE_ENGINE, m_dir / "program" / "webview" / "WebView_Edge.so");
    }
    // The per-user engine's module shipped with the program.
    void ShipUserEngine() { fs::copy_file(NP_FAKE_ENGINE, m_dir / "program" / "webview" / "WebView.so"); }

    CWebViewBase* AddElement() {
        XPtr<CWebViewBase> element(new CWebViewBase());
        element->SetDockType(kDockFill);
        element->SetParent(m_root.p);
        m_root->Relayout();
        m_elements.push_back(element);
        return element.p;
    }
    CXFrame* Find(CWebViewBase* element, const wchar_t* name) {
        CXFrame* out = nullptr;
        if (FAILED(element->FindChild(name, &out)) || !out) {
            return nullptr;
        }
        out->Release();
        return out;
    }
    void Click(CWebViewBase* element, const wchar_t* button) {
        CXFrame* frame = Find(element, button);
        ASSERT_TRUE(frame);
        element->OnButtonClick(kButtonClick, frame, 0);
    }
    TFakeView* LastView() { return m_engine.views.empty() ? nullptr : m_engine.views.back(); }
    fs::path UserEngineFolder() const { return np::PosixPath(GetDataDirPath(L"webview")); }

    fs::path m_dir;
    TFakeEngineState m_engine;
    XPtr<CXWindow> m_window;
    XPtr<CXDockPanel> m_root;
    std::vector<XPtr<CWebViewBase>> m_elements;
};

std::vector<std::pair<std::wstring, std::wstring>> QueryPairs(const std::wstring& address) {
    std::vector<std::pair<std::wstring, std::wstring>> out;
    const std::size_t question = address.find(L'?');
    if (question == std::wstring::npos) {
        return out;
    }
    for (const std::wstring& piece : SplitString(address.substr(question + 1), L"&")) {
        const std::size_t equals = piece.find(L'=');
        out.emplace_back(piece.substr(0, equals), equals == std::wstring::npos ? L"" : piece.substr(equals + 1));
    }
    return out;
}

TEST_F(WebViewTest, SystemEngineLoadsThePageWithTheEightPairsInOrder) {
    InstallSystemEngine();
    const std::wstring pid = L"渠道 A&B";
    ASSERT_EQ(WriteRegString(HKEY_LOCAL_MACHINE, GetProductDef()->GetAppPathsRegKey().c_str(), L"Pid", pid,
                             static_cast<DWORD>((pid.size() + 1) * sizeof(wchar_t))),
              0);
    np_test::ResetInstallInfoCaches();
    CWebViewBase* element = AddElement();
    EXPECT_EQ(element->GetState(), CWebViewBase::kStatePage);
    EXPECT_EQ(CWebViewMgr::GetInstance()->GetEngineName(), L"edge");
    // No per-user engine file is tested, copied or downloaded on this road.
    EXPECT_FALSE(fs::exists(UserEngineFolder() / "WebView.so"));

    for (const std::wstring& address : {std::wstring(L"http://h/page"), std::wstring(L"http://h/page?a=1")}) {
        SCOPED_TRACE(WideToUtf8(address));
        element->Navigate(address, true);
        EXPECT_EQ(element->GetState(), CWebViewBase::kStateLoading);
        TFakeView* view = LastView();
        ASSERT_TRUE(view);
        const std::wstring loaded = view->addresses.back();
        EXPECT_EQ(loaded.substr(0, address.size() + 1), address + (address.find(L'?') == std::wstring::npos ? L"?" : L"&"));
        auto pairs = QueryPairs(loaded);
        if (address.find(L'?') != std::wstring::npos) {
            ASSERT_FALSE(pairs.empty());
            pairs.erase(pairs.begin());
        }
        const std::vector<std::wstring> names = {L"webview", L"t", L"product", L"os", L"os_ver", L"device_id",
                                                 L"version", L"qd"};
        ASSERT_EQ(pairs.size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(pairs[i].first, names[i]);
        }
        EXPECT_EQ(pairs[0].second, L"edge");
        EXPECT_EQ(pairs[3].second, L"windows");
        EXPECT_EQ(pairs[4].second, std::to_wstring(GetPageOsVersion()));
        EXPECT_EQ(pairs[5].second, GetMachineId());
        EXPECT_EQ(pairs[6].second, L"0.0.0.0");
        // Only qd is encoded: its "&" and space never split the query.
        EXPECT_EQ(pairs[7].second, UrlEncode(pid));
        EXPECT_EQ(pairs[7].second.find_first_of(L"& "), std::wstring::npos);
    }
    // The engine's options: the program's user agent, no proxy, the DPI switch and no GPU.
    TFakeView* view = m_engine.views.front();
    ASSERT_GE(view->options.size(), 4u);
    EXPECT_EQ(view->options[0].first, L"special_command");
    EXPECT_EQ(view->options[0].second.rfind(L"--user-agent=\"Mozilla/5.0", 0), 0u);
    EXPECT_EQ(view->options[1].second, L"--no-proxy-server");
    EXPECT_EQ(view->options[2], (std::pair<std::wstring, std::wstring>{L"enable_high_dpi", L"1"}));
    EXPECT_EQ(view->options[3], (std::pair<std::wstring, std::wstring>{L"disable_gpu", L"1"}));
    // One view: the second address went to the same view.
    EXPECT_EQ(m_engine.views.size(), 1u);

    // The engine reports its view, then the page.
    view->listener->OnWebViewCreated(view);
    EXPECT_EQ(view->functions.size(), std::size(kBridgeFunctionNames));
    for (std::size_t i = 0; i < view->functions.size(); ++i) {
        EXPECT_EQ(view->functions[i].first, kBridgeFunctionNames[i]);
    }
    EXPECT_FALSE(view->shown);
    view->listener->OnLoadComplete(view);
    EXPECT_EQ(element->GetState(), CWebViewBase::kStatePage);
    EXPECT_TRUE(view->shown);
    EXPECT_TRUE(Find(element, L"WebViewContainer")->OwnVisible());
    EXPECT_FALSE(Find(element, L"LoadingPanel")->OwnVisible());
}

TEST_F(WebViewTest, PageThatNeverCompletesShowsTheErrorPanelAfterAMinute) {
    InstallSystemEngine();
    CWebViewBase* element = AddElement();
    element->Navigate(L"http://h/slow", true);
    TFakeView* view = LastView();
    ASSERT_TRUE(view);
    td::AdvanceClock(30000);
    td::PumpUntilIdle();
    // A new entry into the loading state starts the minute again.
    view->listener->OnWebViewCreated(view);
    td::AdvanceClock(59000);
    td::PumpUntilIdle();
    EXPECT_EQ(element->GetState(), CWebViewBase::kStateLoading);
    EXPECT_TRUE(Find(element, L"LoadingPanel")->OwnVisible());
    td::AdvanceClock(1100);
    td::PumpUntilIdle();
    EXPECT_EQ(element->GetState(), CWebViewBase::kStateError);
    EXPECT_TRUE(Find(element, L"ErrorPanel")->OwnVisible());
    EXPECT_FALSE(view->shown);
}

// A reload asks for the address as first given, with one fresh query; never the pairs twice.
TEST_F(WebViewTest, RetryLoadsTheAddressWithOneQuery) {
    InstallSystemEngine();
    CWebViewBase* element = AddElement();
    element->Navigate(L"http://h/page", true);
    TFakeView* view = LastView();
    view->listener->OnWebViewCreated(view);
    view->listener->OnLoadError(view, L"http://h/page");
    EXPECT_EQ(element->GetState(), CWebViewBase::kStateError);
    Click(element, L"BtnRetry");
    EXPECT_EQ(element->GetState(), CWebViewBase::kStateLoading);
    ASSERT_EQ(view->addresses.size(), 2u);
    const std::wstring again = view->addresses.back();
    EXPECT_EQ(again.find(L"webview="), again.rfind(L"webview="));
    EXPECT_EQ(again.rfind(L"http://h/page?webview=edge&t=", 0), 0u);

    // The test window's way: only the engine name, once, also after a retry.
    element->Navigate(L"http://h/test", false);
    Click(element, L"BtnRetry");
    EXPECT_EQ(view->addresses.back(), L"http://h/test?webview=edge");
}

TEST_F(WebViewTest, ForceRetryDeletesThePerUserFolderAndPreparesAgain) {
    InstallSystemEngine();
    CWebViewBase* element = AddElement();
    element->Navigate(L"http://h/page", true);
    TFakeView* view = LastView();
    fs::create_directories(UserEngineFolder() / "cef");
    std::ofstream(UserEngineFolder() / "cef" / "left.pak") << "x";
    Click(element, L"BtnForceRetry");
    EXPECT_TRUE(view->closed);
    EXPECT_FALSE(fs::exists(UserEngineFolder() / "cef" / "left.pak"));
    // Prepared again: the engine is back and the page loads afresh in a new view, with one query.
    EXPECT_TRUE(element->IsEngineLoaded());
    EXPECT_EQ(element->GetState(), CWebViewBase::kStateLoading);
    ASSERT_EQ(m_engine.views.size(), 2u);
    EXPECT_EQ(element->GetWebView(), LastView());
    const std::wstring again = LastView()->addresses.front();
    EXPECT_EQ(again.find(L"webview="), again.rfind(L"webview="));
}

TEST_F(WebViewTest, BridgeAnswersByNameIgnoringCase) {
    CWebViewEx_ExecuteFunctionImpl bridge(nullptr);
    struct Case {
        const wchar_t* name;
        std::vector<const wchar_t*> args;
        HRESULT hr;
        bool hasResult;
        std::wstring result;
    };
    const std::vector<Case> cases = {
        {L"GETMID2", {}, S_OK, true, GetMachineId()},
        {L"getos", {}, S_OK, true, std::to_wstring(GetPageOsVersion())},
        {L"GetQD", {}, S_OK, true, GetInstallPid()},
        {L"getVersion", {}, S_OK, true, GetInstalledVersion()},
        {L"getToken", {}, S_OK, true, L""},
        {L"getHarloToken", {}, S_OK, false, L""},
        {L"onLoginResult", {L"1"}, E_FAIL, false, L""},
        {L"ONLOGINRESULT", {L"1", L"data"}, S_OK, false, L""},
        {L"onCloseWnd", {}, S_OK, false, L""},
        {L"anythingElse", {L"a"}, S_OK, false, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.name));
        wchar_t* result = nullptr;
        EXPECT_EQ(bridge.Execute(c.name, c.args.data(), static_cast<std::uint32_t>(c.args.size()), &result), c.hr);
        EXPECT_EQ(result != nullptr, c.hasResult);
        if (result) {
            EXPECT_EQ(std::wstring(result), c.result);
            bridge.FreeResult(result);
        }
    }
}

TEST_F(WebViewTest, FunctionsRegisteredBeforeTheViewWaitAndGoInWhenItIsCreated) {
    InstallSystemEngine();
    CWebViewBase* element = AddElement();
    element->RegisterFunction(L"extra");
    element->RegisterFunction(L"extra");
    EXPECT_EQ(element->PendingFunctionCount(), 1u);
    element->Navigate(L"http://h/page", true);
    TFakeView* view = LastView();
    EXPECT_TRUE(view->functions.empty());
    view->listener->OnWebViewCreated(view);
    EXPECT_EQ(element->PendingFunctionCount(), 0u);
    ASSERT_EQ(view->functions.size(), std::size(kBridgeFunctionNames) + 1);
    EXPECT_EQ(view->functions.back().first, L"extra");
}

// The per-user engine's road: no system engine, the archive and its statement from a local server.
class WebViewDownloadTest : public WebViewTest {
protected:
    void SetUp() override {
        WebViewTest::SetUp();
        if (std::system("command -v 7zz >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "7zz is not installed";
        }
        ShipUserEngine();
        // The archive: the engine's files, with the library whose digest the program expects.
        const fs::path src = m_dir / "src" / "cef";
        fs::create_directories(src / "locales");
        std::ofstream(src / "libwebengine.so") << std::string(70000, 'L');
        std::ofstream(src / "engine.pak") << "pak";
        std::ofstream(src / "locales" / "zh-CN.pak") << "zh";
        const std::string command = "cd '" + (m_dir / "src").string() + "' && 7zz a -bd -y '" +
                                    (m_dir / "cef.7z").string() + "' cef >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        TWebEngineSettings settings = GetWebEngineSettings();
        settings.expectedDigest = GetFileSampledMd5Hex(np::WidePath((src / "libwebengine.so").string()),
                                                       kEngineDigestSampleBytes);
        SetWebEngineSettings(settings);
    }
    // Serves the archive (as given) and its statement (true, or about other bytes, or none).
    void Serve(const fs::path& archive, const std::string& statement) {
        Json::Value script;
        script["/mirel/cef.7z"].append(Reply(200, "@file:" + archive.string()));
        if (!statement.empty()) {
            std::ofstream(m_dir / "cef.7z.sig") << statement;
            script["/mirel/cef.7z.sig"].append(Reply(200, "@file:" + (m_dir / "cef.7z.sig").string()));
        } else {
            script["/mirel/cef.7z.sig"].append(Reply(404, "none"));
        }
        m_server = std::make_unique<CloudTestServer>(m_dir / "server", script);
        ASSERT_GT(m_server->Port(), 0);
        TWebEngineSettings settings = GetWebEngineSettings();
        settings.archiveUrl = Utf8ToWide(m_server->Base()) + L"/mirel/cef.7z";
        SetWebEngineSettings(settings);
    }
    std::string TrueStatement(const fs::path& archive) {
        Json::Value statement;
        CArchiveSigner::Put(m_signer.Statement("cef.7z", archive), statement);
        return CArchiveSigner::Compact(statement);
    }
    int ArchiveRequests() {
        int n = 0;
        for (const Json::Value& r : m_server->Requests()) {
            n += r["path"].asString() == "/mirel/cef.7z";
        }
        return n;
    }

    CArchiveSigner m_signer;
    CArchiveSigner::TTrust m_trust{m_signer};
    std::unique_ptr<CloudTestServer> m_server;
};

TEST_F(WebViewDownloadTest, SignedArchiveAttachesBothWaitingElements) {
    m_engine.supported = false;
    Serve(m_dir / "cef.7z", TrueStatement(m_dir / "cef.7z"));
    CWebViewBase* first = AddElement();
    first->Navigate(L"http://h/page", true);
    CWebViewBase* second = AddElement();
    EXPECT_TRUE(CWebViewMgr::GetInstance()->IsBusy());
    EXPECT_FALSE(first->IsEngineLoaded());
    ASSERT_TRUE(td::PumpUntil([&] { return first->IsEngineLoaded() && second->IsEngineLoaded(); }, 20000));
    EXPECT_FALSE(CWebViewMgr::GetInstance()->IsBusy());
    EXPECT_EQ(CWebViewMgr::GetInstance()->GetEngineName(), L"cef");
    for (const wchar_t* name : kUserEngineFiles) {
        EXPECT_TRUE(PathFileExistsW(CombinePath(GetDataDirPath(L"webview"), name).c_str())) << WideToUtf8(name);
    }
    EXPECT_TRUE(fs::exists(UserEngineFolder() / "WebView.so"));
    EXPECT_FALSE(fs::exists(UserEngineFolder() / "cef.7z"));
    // The element that had an address loads it now, with one query.
    TFakeView* view = LastView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->addresses.front().rfind(L"http://h/page?webview=cef&t=", 0), 0u);
    EXPECT_EQ(ArchiveRequests(), 1);
    // Installed now: the next element attaches at once.
    CWebViewBase* third = AddElement();
    EXPECT_TRUE(third->IsEngineLoaded());
    EXPECT_EQ(ArchiveRequests(), 1);
}

TEST_F(WebViewDownloadTest, TruncatedAlteredOrUnsignedArchivesUnpackNothing) {
    m_engine.supported = false;
    const std::string good = TrueStatement(m_dir / "cef.7z");
    std::string bytes;
    {
        std::ifstream in(m_dir / "cef.7z", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Case {
        const char* what;
        std::string archive;
        std::string statement;
    };
    std::string altered = bytes;
    altered[altered.size() / 2] ^= 0x20;
    const std::vector<Case> cases = {{"truncated", bytes.substr(0, bytes.size() - 10), good},
                                     {"altered", altered, good},
                                     {"unsigned", bytes, ""}};
    int caseNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path served = m_dir / ("served" + std::to_string(caseNumber++) + ".7z");
        std::ofstream(served, std::ios::binary) << c.archive;
        Serve(served, c.statement);
        CWebViewBase* a = AddElement();
        CWebViewBase* b = AddElement();
        ASSERT_TRUE(td::PumpUntil([&] {
            return a->GetState() == CWebViewBase::kStateError && b->GetState() == CWebViewBase::kStateError;
        }, 20000));
        EXPECT_FALSE(a->IsEngineLoaded());
        EXPECT_FALSE(fs::exists(UserEngineFolder() / "cef" / "libwebengine.so"));
        EXPECT_FALSE(fs::exists(UserEngineFolder() / "cef.7z"));
        // Every end of a preparation clears the busy flag: the next element prepares again.
        EXPECT_FALSE(CWebViewMgr::GetInstance()->IsBusy());
    }
}

TEST_F(WebViewDownloadTest, FailedDownloadLetsTheNextElementTryAgain) {
    m_engine.supported = false;
    Json::Value script;
    script["/mirel/cef.7z"].append(Reply(404, "gone"));
    m_server = std::make_unique<CloudTestServer>(m_dir / "server", script);
    TWebEngineSettings settings = GetWebEngineSettings();
    settings.archiveUrl = Utf8ToWide(m_server->Base()) + L"/mirel/cef.7z";
    SetWebEngineSettings(settings);
    CWebViewBase* first = AddElement();
    ASSERT_TRUE(td::PumpUntil([&] { return first->GetState() == CWebViewBase::kStateError; }, 20000));
    AddElement();
    ASSERT_TRUE(td::PumpUntil([&] { return ArchiveRequests() == 2; }, 20000))
        << "the second element never asked for the archive again";
}

}  // namespace

namespace {

// A sibling product's verified copy of the per-user engine is taken over instead of a download.
class WebViewSiblingTest : public WebViewDownloadTest {
protected:
    void SetUp() override {
        WebViewDownloadTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The sibling's copy: the same files, plus its own host program that is never taken over.
        m_sibling = np::PosixPath(GetAppDataPath(L"SiblingProduct")) + "/webview/cef";
        fs::create_directories(fs::path(m_sibling) / "locales");
        fs::copy(m_dir / "src" / "cef", m_sibling, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        std::ofstream(fs::path(m_sibling) / "VrnCefView.exe") << "theirs";
        std::ofstream(fs::path(m_sibling) / ".hidden") << "skipped";
        TWebEngineSettings settings = GetWebEngineSettings();
        settings.siblingDataFolders = {L"NoSuchProduct", L"SiblingProduct"};
        SetWebEngineSettings(settings);
    }
    std::string m_sibling;
};

TEST_F(WebViewSiblingTest, VerifiedCopyIsTakenOverWithoutItsHostProgram) {
    m_engine.supported = false;
    Serve(m_dir / "cef.7z", TrueStatement(m_dir / "cef.7z"));
    CWebViewBase* first = AddElement();
    CWebViewBase* second = AddElement();
    ASSERT_TRUE(td::PumpUntil([&] { return first->IsEngineLoaded() && second->IsEngineLoaded(); }, 20000));
    EXPECT_TRUE(fs::exists(UserEngineFolder() / "cef" / "libwebengine.so"));
    EXPECT_TRUE(fs::exists(UserEngineFolder() / "cef" / "locales" / "zh-CN.pak"));
    EXPECT_FALSE(fs::exists(UserEngineFolder() / "cef" / "VrnCefView.exe"));
    EXPECT_FALSE(fs::exists(UserEngineFolder() / "cef" / ".hidden"));
    EXPECT_TRUE(fs::exists(UserEngineFolder() / "WebView.so"));
    EXPECT_EQ(ArchiveRequests(), 0) << "nothing is downloaded when a sibling lends its copy";
}

TEST_F(WebViewSiblingTest, CopyWithAnotherDigestIsPassedOverForTheDownload) {
    m_engine.supported = false;
    std::ofstream(fs::path(m_sibling) / "libwebengine.so") << "another build";
    Serve(m_dir / "cef.7z", TrueStatement(m_dir / "cef.7z"));
    CWebViewBase* element = AddElement();
    ASSERT_TRUE(td::PumpUntil([&] { return element->IsEngineLoaded(); }, 20000));
    EXPECT_EQ(ArchiveRequests(), 1);
}

}  // namespace

namespace {

// A sibling copy that fails on one file still copies the rest, and the download takes over; the
// preparation stays busy meanwhile, so a later element adds no second download of the same archive.
TEST_F(WebViewSiblingTest, FailedCopyFallsBackToOneDownload) {
    m_engine.supported = false;
    // Where one of the files must go stands a folder of that name: that copy fails.
    fs::create_directories(UserEngineFolder() / "cef" / "engine.pak");
    Serve(m_dir / "cef.7z", TrueStatement(m_dir / "cef.7z"));
    CWebViewBase* first = AddElement();
    ASSERT_TRUE(td::PumpUntil([&] { return ArchiveRequests() >= 1 || first->IsEngineLoaded(); }, 20000));
    EXPECT_TRUE(fs::exists(UserEngineFolder() / "cef" / "locales" / "zh-CN.pak")) << "the rest was copied";
    CWebViewBase* second = AddElement();
    ASSERT_TRUE(td::PumpUntil([&] { return second->IsEngineLoaded() || second->GetState() == 3; }, 20000));
    EXPECT_EQ(ArchiveRequests(), 1);
}

}  // namespace

namespace {

TEST_F(WebViewTest, TestWindowShowsItsPageWithTheEngineNameOnlyAndClosesWithTwo) {
    InstallSystemEngine();
    TWebEngineSettings settings = GetWebEngineSettings();
    settings.testPageUrl = L"http://127.0.0.1:1/start";
    SetWebEngineSettings(settings);
    XPtr<CWebViewTest> window(new CWebViewTest());
    int result = -1;
    // The person's click on the close button, once the modal loop runs.
    PostUITask([&] {
        CXFrame* close = nullptr;
        ASSERT_TRUE(window->GetRootFrame());
        ASSERT_TRUE(SUCCEEDED(window->GetRootFrame()->FindChild(L"BtnClose", &close)) && close);
        close->Release();
        ASSERT_TRUE(window->GetWebViewElement());
        TFakeView* view = LastView();
        ASSERT_TRUE(view);
        EXPECT_EQ(view->addresses.front(), L"http://127.0.0.1:1/start?webview=edge");
        window->OnClick(kButtonClick, close, 0);
    });
    result = window->DoModal(m_window->m_hWnd, TRUE, SW_SHOW);
    EXPECT_EQ(result, 2);
    if (window->m_hWnd) {
        DestroyWindow(window->m_hWnd);
    }
}

}  // namespace

namespace {

TEST_F(WebViewTest, RefusedViewWaitsForTheMinuteAndAHiddenElementHidesItsPage) {
    InstallSystemEngine();
    m_engine.refuseCreate = true;
    CWebViewBase* refused = AddElement();
    refused->Navigate(L"http://h/none", true);
    EXPECT_EQ(m_engine.factoryCalls, 1);
    EXPECT_EQ(refused->GetWebView(), nullptr);
    EXPECT_EQ(refused->GetState(), CWebViewBase::kStateLoading);
    td::AdvanceClock(60100);
    td::PumpUntilIdle();
    EXPECT_EQ(refused->GetState(), CWebViewBase::kStateError);

    m_engine.refuseCreate = false;
    refused->SetVisible(false);
    CWebViewBase* element = AddElement();
    element->Navigate(L"http://h/page", true);
    TFakeView* view = LastView();
    ASSERT_TRUE(view);
    view->listener->OnWebViewCreated(view);
    view->listener->OnLoadComplete(view);
    ASSERT_TRUE(view->shown);
    element->SetVisible(false);
    EXPECT_FALSE(view->shown);
    EXPECT_FALSE(Find(element, L"WebViewContainer")->OwnVisible());
    element->SetVisible(true);
    EXPECT_TRUE(view->shown);
    EXPECT_TRUE(Find(element, L"WebViewContainer")->OwnVisible());
}

}  // namespace

namespace {

// The chosen engine's module gone: the next element shows the error panel, not an empty page.
TEST_F(WebViewTest, MissingEngineModuleShowsTheErrorPanel) {
    InstallSystemEngine();
    CWebViewBase* first = AddElement();
    EXPECT_TRUE(first->IsEngineLoaded());
    fs::remove(m_dir / "program" / "webview" / "WebView_Edge.so");
    CWebViewBase* second = AddElement();
    EXPECT_FALSE(second->IsEngineLoaded());
    EXPECT_EQ(second->GetState(), CWebViewBase::kStateError);
    EXPECT_TRUE(Find(second, L"ErrorPanel")->OwnVisible());
}

}  // namespace
