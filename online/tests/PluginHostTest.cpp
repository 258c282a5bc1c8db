#include <gtest/gtest.h>
#include <json/reader.h>

#include <algorithm>
#include <atomic>
#include <functional>

#include "online/QZPluginSDKCB.h"
#include "online/tests/PluginHostFixture.h"
#include "platform/core/Thread.h"

namespace {

namespace fs = std::filesystem;
namespace td = np::win::test;

class PluginHost : public PluginHostTest {
protected:
    void SetUp() override {
        td::UseHeadless();
        ASSERT_TRUE(CreateUIAsyncWindow());
        PluginHostTest::SetUp();
    }

    // Sends a request and waits for its reply on this (the UI) thread.
    TPluginRPCDataPtr Call(const std::wstring& method, const std::map<std::wstring, std::wstring>& params = {}) {
        bool done = false;
        TPluginRPCDataPtr reply;
        const DWORD ui = GetCurrentThreadId();
        EXPECT_GE(m_sdk->InvokeRpc(method, params,
                                   [&](TPluginRPCDataPtr data) {
                                       EXPECT_EQ(GetCurrentThreadId(), ui);
                                       reply = std::move(data);
                                       done = true;
                                   }),
                  0);
        EXPECT_TRUE(td::PumpUntil([&] { return done; }, 5000)) << "no reply to " << WideToUtf8(method);
        return reply;
    }
    // Has the plug-in send a text from its own thread, and waits until the host handled it: the plug-in
    // answers in order from one thread and the UI thread takes the texts in order, so once the echo
    // sent after it is answered, the text was handled. Returns the id the echo got.
    std::uint32_t FromPlugin(const std::string& text) {
        m_sdk->InvokeRpc(L"raw", {{L"text", Utf8ToWide(text)}}, [](TPluginRPCDataPtr) {});
        TPluginRPCDataPtr echo = Call(L"echo");
        return echo ? echo->id : 0;
    }
};

Json::Value ParseText(const std::wstring& text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(WideToUtf8(text));
    Json::parseFromStream(builder, in, &value, &errors);
    return value;
}

// Every way a load can fail ends with the library not held, and with the one line that names why.
TEST_F(PluginHost, EachFailedLoadEndsUnloadedWithItsLine) {
    enum class Setup { NoValue, NoFolder, NoLibrary, NoStatement, OtherKey, BadStatement, ByteChanged, NoExport,
                       NullObject, InitFails };
    struct Case {
        Setup setup;
        std::function<std::wstring(const PluginHostTest&)> line;
        bool loads;  // the library was opened (and must be closed again)
    };
    const std::vector<Case> cases = {
        {Setup::NoValue, [](const PluginHostTest&) { return std::wstring(L"Pixmere path is empty."); }, false},
        {Setup::NoFolder,
         [](const PluginHostTest& t) {
             return L"Pixmere path is not directory:[" + np::WidePath(t.Install().string()) + L"]";
         },
         false},
        {Setup::NoLibrary,
         [](const PluginHostTest& t) { return L"Plugin dll path is not exist:[" + t.HostPath() + L"]"; }, false},
        {Setup::NoStatement,
         [](const PluginHostTest& t) { return L"The file \"" + t.HostPath() + L"\" is not signed."; }, false},
        {Setup::OtherKey, [](const PluginHostTest&) { return std::wstring(L"The signature is present, but not rusted."); },
         false},
        {Setup::BadStatement,
         [](const PluginHostTest&) { return std::wstring(L"The signature is present, but not rusted."); }, false},
        {Setup::ByteChanged, [](const PluginHostTest&) { return std::wstring(L"Error is: 0x80096010."); }, false},
        {Setup::NoExport,
         [](const PluginHostTest& t) { return L"Get 'CreatePluginSDK' function fail:[" + t.HostPath() + L"]"; },
         true},
        {Setup::NullObject,
         [](const PluginHostTest& t) { return L"Create 'IPluginSDK' interface fail:[" + t.HostPath() + L"]"; },
         true},
        {Setup::InitFails,
         [](const PluginHostTest& t) {
             return L"[IPluginSDK]->[Initialize] fail:[-2147467259][" + t.HostPath() + L"]";
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.setup));
        fs::remove_all(m_dir / "reg");
        fs::remove_all(Install());
        fs::remove(Marker());
        m_log.clear();
        std::string changedBytes;
        switch (c.setup) {
            case Setup::NoValue:
                break;
            case Setup::NoFolder:
                SetInstallPath(Install());
                break;
            case Setup::NoLibrary:
                fs::create_directories(Install());
                SetInstallPath(Install());
                break;
            case Setup::NoStatement:
                InstallLibrary("good");
                break;
            case Setup::OtherKey: {
                InstallLibrary("good");
                CArchiveSigner stranger;
                Sign(stranger);
                break;
            }
            case Setup::BadStatement:
                InstallLibrary("good");
                std::ofstream(LibraryFile().string() + ".sig") << "{\"size\": \"many\"}";
                break;
            case Setup::ByteChanged: {
                InstallLibrary("good");
                Sign(m_signer);
                std::fstream f(LibraryFile(), std::ios::in | std::ios::out | std::ios::binary);
                f.seekg(200);
                char byte = 0;
                f.get(byte);
                f.seekp(200);
                f.put(static_cast<char>(byte ^ 0x5A));
                f.close();
                std::ifstream in(LibraryFile(), std::ios::binary);
                changedBytes.assign(std::istreambuf_iterator<char>(in), {});
                break;
            }
            case Setup::NoExport:
                InstallLibrary("noexport");
                Sign(m_signer);
                break;
            case Setup::NullObject:
                InstallLibrary("nullobject");
                Sign(m_signer);
                break;
            case Setup::InitFails:
                InstallLibrary("initfails");
                Sign(m_signer);
                break;
        }
        m_sdk->LoadPlugin(nullptr, "l", "p");
        EXPECT_FALSE(m_sdk->IsLoaded());
        ASSERT_FALSE(m_log.empty());
        EXPECT_EQ(m_log.back(), c.line(*this)) << Log();
        EXPECT_EQ(MarkerText(), c.loads ? "loaded\nunloaded\n" : "");
        if (!changedBytes.empty()) {
            // The sibling's file is never changed, and the altered library was never run.
            std::ifstream in(LibraryFile(), std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), changedBytes);
        }
    }
    // Signed with the trusted key, the same library loads (and unloads again).
    fs::remove(Marker());
    LoadGood();
    EXPECT_EQ(MarkerText(), "loaded\n");
    m_sdk->UnloadPlugin();
    EXPECT_FALSE(m_sdk->IsLoaded());
    EXPECT_EQ(MarkerText(), "loaded\nunloaded\n");
}

TEST_F(PluginHost, RequestsCarryIdsInOrderAndParamsOnlyWhenGiven) {
    // Before loading: answered at once with nothing, and no id is used up.
    bool answered = false;
    TPluginRPCDataPtr early = std::make_shared<TPluginRPCData>();
    EXPECT_EQ(m_sdk->InvokeRpc(L"echo", {}, [&](TPluginRPCDataPtr data) {
        answered = true;
        early = data;
    }), E_FAIL);
    EXPECT_TRUE(answered);
    EXPECT_EQ(early, nullptr);

    LoadGood();
    const std::vector<std::map<std::wstring, std::wstring>> params = {
        {}, {{L"name", L"图纸.dwg"}, {L"size", L"12"}}, {}};
    for (std::size_t i = 0; i < params.size(); ++i) {
        TPluginRPCDataPtr reply = Call(L"echo", params[i]);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->id, i + 1);
        EXPECT_EQ(reply->values[L"thread"], L"plugin");
        const std::wstring text = reply->values[L"request"];
        // Styled text, one member a line, ended by a line feed.
        EXPECT_EQ(text.back(), L'\n');
        EXPECT_GE(std::count(text.begin(), text.end(), L'\n'), 5) << WideToUtf8(text);
        const Json::Value request = ParseText(text);
        EXPECT_EQ(request["jsonrpc"].asString(), "2.0");
        EXPECT_EQ(request["id"].asUInt(), i + 1);
        EXPECT_EQ(request["method"].asString(), "echo");
        EXPECT_EQ(request.isMember("params"), !params[i].empty());
        for (const auto& [name, value] : params[i]) {
            EXPECT_EQ(request["params"][WideToUtf8(name)].asString(), WideToUtf8(value));
        }
    }
    // A request the plug-in refuses is answered at once with nothing and forgotten.
    bool refused = false;
    const HRESULT hr = m_sdk->InvokeRpc(L"refuse", {}, [&](TPluginRPCDataPtr data) { refused = data == nullptr; });
    EXPECT_EQ(hr, static_cast<HRESULT>(0x80070057u));
    EXPECT_TRUE(refused);
    EXPECT_EQ(m_sdk->PendingCount(), 0u);
    EXPECT_TRUE(Logged(L"Failed to call the Invoke method of IPluginSDK: Error code[-2147024809] Method[refuse]"));
    // The id went to the refused request.
    EXPECT_EQ(Call(L"echo")->id, 5u);
}

TEST_F(PluginHost, CallbackObjectTellsTheHostItselfAndRefusesWhatItShouldNot) {
    LoadGood();
    TPluginRPCDataPtr reply = Call(L"echo");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->values[L"qi_unknown"], std::to_wstring(E_FAIL));
    EXPECT_EQ(reply->values[L"qi_unknown_untouched"], L"1");
    EXPECT_EQ(reply->values[L"qi_callback"], L"0");
    EXPECT_EQ(reply->values[L"null_message"], std::to_wstring(E_FAIL));
    EXPECT_EQ(reply->values[L"launcher"], L"launcher-7");
    EXPECT_EQ(reply->values[L"position"], L"position-9");
    // No host window here: the headless display has no window ids.
    EXPECT_EQ(reply->values[L"host_window"], L"0");
    const std::wstring id = reply->values[L"host_id"];
    ASSERT_EQ(id.size(), 36u);
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            EXPECT_EQ(id[i], L'-');
        } else {
            EXPECT_TRUE((id[i] >= L'0' && id[i] <= L'9') || (id[i] >= L'A' && id[i] <= L'F')) << i;
        }
    }

    // A null text posts nothing; a plug-in that releases too often cannot take the count below 0.
    int delivered = 0;
    auto* callback = new CQZPluginSDKCB(nullptr, L"a", L"b", [&](std::shared_ptr<std::string>) { ++delivered; });
    EXPECT_EQ(callback->OnMessage(nullptr), E_FAIL);
    EXPECT_EQ(callback->OnMessage("{}"), S_OK);
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(callback->GetHostWindow(), 0u);
    EXPECT_EQ(callback->Release(), 0u);
    EXPECT_EQ(callback->AddRef(), 1u);
    EXPECT_EQ(callback->AddRef(), 2u);
    EXPECT_EQ(callback->Release(), 1u);
    EXPECT_EQ(callback->Release(), 0u);
}

// Texts the plug-in sends from its own thread: which are replies, which notifications, which dropped.
TEST_F(PluginHost, IncomingTextsAreSortedAsTheProtocolSays) {
    LoadGood();
    // A request that the plug-in does not answer by itself: its id stays pending for the texts below.
    std::vector<TPluginRPCDataPtr> replies;
    ASSERT_GE(m_sdk->InvokeRpc(L"raw", {{L"text", L"null"}}, [&](TPluginRPCDataPtr d) { replies.push_back(d); }), 0);
    const std::uint32_t pendingId = 1;
    EXPECT_TRUE(replies.empty());
    const std::string id = std::to_string(pendingId);

    // A method with an id is a notification all the same; the pending entry stays.
    FromPlugin(R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"notification/other","params":{"a":"b"}})");
    EXPECT_TRUE(Logged(L"Method not found:[notification/other]")) << Log();
    // An error reply with code 0 is dropped, and the entry stays.
    FromPlugin(R"({"jsonrpc":"2.0","id":)" + id + R"(,"error":{"code":0,"message":"zero"}})");
    EXPECT_TRUE(replies.empty());
    // An unknown id is logged and nothing else happens.
    FromPlugin(R"({"jsonrpc":"2.0","id":70,"result":{}})");
    EXPECT_TRUE(Logged(L"No matching invoke ID found:[70]")) << Log();
    EXPECT_TRUE(replies.empty());
    // result together with method is a reply; members are read as text, other kinds skipped.
    FromPlugin(R"({"jsonrpc":"2.0","id":)" + id +
               R"(,"method":"x","result":{"s":"图","n":5,"r":1.5,"b":true,"z":null,"o":{},"a":[1]}})");
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_TRUE(replies[0]);
    EXPECT_EQ(replies[0]->id, pendingId);
    EXPECT_TRUE(replies[0]->method.empty());
    const std::map<std::wstring, std::wstring> expected = {
        {L"s", L"图"}, {L"n", L"5"}, {L"r", L"1.500000"}, {L"b", L"1"}};
    EXPECT_EQ(replies[0]->values, expected);
    // A second reply for the same id finds nothing.
    FromPlugin(R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":{}})");
    EXPECT_EQ(replies.size(), 1u);
    EXPECT_TRUE(Logged(L"No matching invoke ID found:[" + Utf8ToWide(id) + L"]"));

    // An error reply with a code reaches its callback.
    std::vector<TPluginRPCDataPtr> errors;
    m_sdk->InvokeRpc(L"raw", {{L"text", L"null"}}, [&](TPluginRPCDataPtr d) { errors.push_back(d); });
    const std::uint32_t errorId = Call(L"echo")->id - 1;
    FromPlugin(R"({"jsonrpc":"2.0","id":)" + std::to_string(errorId) + R"(,"error":{"code":-32601,"message":"没有"}})");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->errorCode, -32601);
    EXPECT_EQ(errors[0]->errorMessage, L"没有");
}

TEST_F(PluginHost, MalformedTextsAreLoggedAndDropped) {
    const std::vector<std::pair<std::string, std::wstring>> cases = {
        {"{not json", L"Parse RPC json fail:[{not json]"},
        {R"({"jsonrpc":"2.0"})", LR"(Invalid RPC json:[{"jsonrpc":"2.0"}])"},
        {"[1,2]", L"Invalid RPC json:[[1,2]]"},
        {R"({"result":{}})", LR"(RPC param missing 'id':[{"result":{}}])"},
        {R"({"id":-3,"result":{}})", LR"(RPC param missing 'id':[{"id":-3,"result":{}}])"},
        {R"({"id":0,"result":{}})", L"Invalid RPC id:[0]"},
        {R"({"method":""})", LR"(RPC param missing 'method':[{"method":""}])"},
        {R"({"id":2,"error":{"code":0}})", LR"(Invalid RPC error code:[{"id":2,"error":{"code":0}}])"},
        {R"({"id":2,"error":"bad"})", LR"(Invalid RPC error code:[{"id":2,"error":"bad"}])"},
    };
    for (const auto& [text, line] : cases) {
        std::vector<std::wstring> log;
        EXPECT_EQ(CPictoraSDK::ParseRpcMessage(text, [&](const std::wstring& l) { log.push_back(l); }), nullptr)
            << text;
        ASSERT_EQ(log.size(), 1u) << text;
        EXPECT_EQ(log[0], line);
    }
    std::vector<std::wstring> log;
    EXPECT_EQ(CPictoraSDK::ParseRpcMessage("null", [&](const std::wstring& l) { log.push_back(l); }), nullptr);
    EXPECT_TRUE(log.empty());
    // A notification's id is 0 whatever the text says.
    auto note = CPictoraSDK::ParseRpcMessage(R"({"id":9,"method":"m","params":{"k":"v"}})", [](const std::wstring&) {});
    ASSERT_TRUE(note);
    EXPECT_EQ(note->id, 0u);
    EXPECT_EQ(note->values.at(L"k"), L"v");
}

// Without a window of the plug-in inside the host window, the area is never reserved; here (no display
// ids at all) every number is refused.
TEST_F(PluginHost, ReserveAreaWantsAWindowOfThePlugin) {
    LoadGood();
    FromPlugin(R"({"jsonrpc":"2.0","method":"notification/reserve_area","params":{}})");
    EXPECT_TRUE(Logged(L"[notification/reserve_area] missing parameters:[hwnd]")) << Log();
    FromPlugin(R"({"jsonrpc":"2.0","method":"Notification/Reserve_Area","params":{"hwnd":"4242"}})");
    EXPECT_TRUE(Logged(L"[notification/reserve_area] window handle is invalid:[4242]")) << Log();
    EXPECT_EQ(m_sdk->GetPluginWindow(), nullptr);
}

}  // namespace
