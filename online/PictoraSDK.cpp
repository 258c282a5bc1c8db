#include "online/PictoraSDK.h"

#include <json/reader.h>
#include <json/value.h>
#include <openssl/evp.h>

#include <cwchar>
#include <fstream>
#include <sstream>

#include "app/DebugLog.h"
#include "app/JsonHelpers.h"
#include "app/StringHelpers.h"
#include "app/SystemHelpers.h"
#include "online/ArchiveCheck.h"
#include "online/QZPluginSDKCB.h"
#include "platform/core/CrtString.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Module.h"
#include "platform/core/Path.h"
#include "platform/core/Registry.h"
#include "platform/win/NativeWindow.h"
#include "ui/services/UITask.h"

namespace {

constexpr wchar_t kReserveArea[] = L"notification/reserve_area";

// Size and SHA-256 (lower-case hex) of what the handle reads from its start.
bool HashOpenFile(HANDLE file, std::int64_t& size, std::string& hex) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
    size = 0;
    std::vector<unsigned char> buffer(1 << 16);
    while (ok) {
        DWORD got = 0;
        if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0) {
            break;
        }
        size += got;
        ok = EVP_DigestUpdate(ctx, buffer.data(), got) == 1;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    ok = ok && EVP_DigestFinal_ex(ctx, digest, &length) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok) {
        return false;
    }
    static const char kHex[] = "0123456789abcdef";
    hex.clear();
    for (unsigned i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return true;
}

void ReadMembers(const Json::Value& object, std::map<std::wstring, std::wstring>& values) {
    if (!object.isObject()) {
        return;
    }
    for (const std::string& name : object.getMemberNames()) {
        std::wstring text;
        if (JsonGetWString(object[name], text)) {
            values[Utf8ToWide(name)] = text;
        }
    }
}

}  // namespace

CPictoraSDK::CPictoraSDK() : m_alive(std::make_shared<CPictoraSDK*>(this)) {}

CPictoraSDK::~CPictoraSDK() {
    *m_alive = nullptr;
    UnloadPlugin();
}

void CPictoraSDK::Log(const std::wstring& line) const {
    if (m_log) {
        m_log(line);
    } else {
        LogDebugLine(L"%s", line.c_str());
    }
}

std::wstring CPictoraSDK::FindPluginPath() {
    const std::wstring folder = ReadRegString(HKEY_LOCAL_MACHINE, kPixmereAppPathsKey, L"Path");
    if (folder.empty()) {
        Log(L"Pixmere path is empty.");
        return {};
    }
    if (!PathIsDirectoryW(folder.c_str())) {
        Log(FormatW(L"Pixmere path is not directory:[%s]", folder.c_str()));
        return {};
    }
    std::wstring path = folder;
    if (path.back() != L'\\' && path.back() != L'/') {
        path += L"\\";
    }
    path += kPluginRelativePath;
    path += kPluginFileName;
    if (!PathFileExistsW(path.c_str())) {
        Log(FormatW(L"Plugin dll path is not exist:[%s]", path.c_str()));
        return {};
    }
    return path;
}

HMODULE CPictoraSDK::LoadVerifiedLibrary(const std::wstring& path) {
    const std::wstring statementPath = path + kPluginStatementSuffix;
    if (!PathFileExistsW(statementPath.c_str())) {
        Log(FormatW(L"The file \"%s\" is not signed.", path.c_str()));
        return nullptr;
    }
    TArchiveExpectation expected;
    {
        std::ifstream in(np::ResolvePath(statementPath), std::ios::binary);
        Json::Value root;
        Json::CharReaderBuilder builder;
        std::string errors;
        const bool read = in && Json::parseFromStream(builder, in, &root, &errors) && root.isObject() &&
                          ReadArchiveExpectation(root, WideToUtf8(kPluginFileName), expected);
        if (!read || !VerifyArchiveExpectation(expected, GetArchiveVerifyKey())) {
            Log(L"The signature is present, but not rusted.");
            return nullptr;
        }
    }
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Log(FormatW(L"Load library fail:[%s]", path.c_str()));
        return nullptr;
    }
    std::int64_t size = 0;
    std::string digest;
    if (!HashOpenFile(file, size, digest) || size != expected.size || digest != expected.sha256) {
        // The sibling's file is left as it is: it is not ours to remove.
        CloseHandle(file);
        Log(L"Error is: 0x80096010.");
        return nullptr;
    }
    HMODULE module = np::LoadLibraryFromFile(file);
    CloseHandle(file);
    if (!module) {
        Log(FormatW(L"Load library fail:[%s]", path.c_str()));
    }
    return module;
}

void CPictoraSDK::LoadPlugin(IQZHostWindow* host, const std::string& launcherId, const std::string& positionId) {
    m_host = host;
    m_launcherId = launcherId;
    m_positionId = positionId;
    if (m_plugin) {
        return;
    }
    const std::wstring path = FindPluginPath();
    if (path.empty()) {
        return;
    }
    HMODULE module = LoadVerifiedLibrary(path);
    if (!module) {
        return;
    }
    auto create = reinterpret_cast<PFN_CreatePluginSDK>(GetProcAddress(module, kCreatePluginSDKName));
    if (!create) {
        Log(FormatW(L"Get 'CreatePluginSDK' function fail:[%s]", path.c_str()));
        FreeLibrary(module);
        return;
    }
    IPluginSDK* plugin = create(0);
    if (!plugin) {
        Log(FormatW(L"Create 'IPluginSDK' interface fail:[%s]", path.c_str()));
        FreeLibrary(module);
        return;
    }
    plugin->AddRef();
    std::weak_ptr<CPictoraSDK*> alive = m_alive;
    auto* callback = new CQZPluginSDKCB(host, Utf8ToWide(launcherId), Utf8ToWide(positionId),
                                        [alive](std::shared_ptr<std::string> text) {
                                            if (auto self = alive.lock(); self && *self) {
                                                (*self)->OnPluginMessage(std::move(text));
                                            }
                                        });
    callback->AddRef();
    const HRESULT hr = plugin->Initialize(callback);
    if (hr < 0) {
        Log(FormatW(L"[IPluginSDK]->[Initialize] fail:[%d][%s]", static_cast<int>(hr), path.c_str()));
        plugin->Release();
        callback->Release();
        FreeLibrary(module);
        return;
    }
    m_module = module;
    m_plugin = plugin;
    m_callback = callback;
}

void CPictoraSDK::UnloadPlugin() {
    if (m_plugin) {
        m_plugin->Uninitialize();
        m_plugin->Release();
        m_plugin = nullptr;
    }
    if (m_callback) {
        m_callback->Release();
        m_callback = nullptr;
    }
    if (m_module) {
        FreeLibrary(m_module);
        m_module = nullptr;
    }
    if (m_pluginWindow && IsWindow(m_pluginWindow)) {
        // Only our handle goes; the window itself was the plug-in's.
        DestroyWindow(m_pluginWindow);
    }
    m_pluginWindow = nullptr;
}

HRESULT CPictoraSDK::InvokeRpc(const std::wstring& method, const std::map<std::wstring, std::wstring>& params,
                               PluginReplyCallback onReply) {
    if (!m_plugin) {
        if (onReply) {
            onReply(nullptr);
        }
        return E_FAIL;
    }
    const std::uint32_t id = m_nextId++;
    Json::Value request(Json::objectValue);
    request["jsonrpc"] = "2.0";
    request["id"] = Json::UInt(id);
    request["method"] = WideToUtf8(method);
    if (!params.empty()) {
        Json::Value& out = request["params"];
        out = Json::Value(Json::objectValue);
        for (const auto& [name, value] : params) {
            out[WideToUtf8(name)] = WideToUtf8(value);
        }
    }
    const std::string text = request.toStyledString();
    // Entered first: a reply may arrive while Invoke still runs.
    m_pending[id] = onReply;
    const HRESULT hr = m_plugin->Invoke(text.c_str());
    if (hr < 0) {
        Log(FormatW(L"Failed to call the Invoke method of IPluginSDK: Error code[%d] Method[%s]", static_cast<int>(hr),
                    method.c_str()));
        m_pending.erase(id);
        if (onReply) {
            onReply(nullptr);
        }
    }
    return hr;
}

void CPictoraSDK::RequestLaunchFeedback() {
    InvokeRpc(L"request/launch_feedback", {}, [](TPluginRPCDataPtr) {});
}

void CPictoraSDK::OnPluginMessage(std::shared_ptr<std::string> text) {
    std::weak_ptr<CPictoraSDK*> alive = m_alive;
    PostUITask([alive, text = std::move(text)] {
        if (auto self = alive.lock(); self && *self) {
            (*self)->OnRpcMessage(text);
        }
    });
}

TPluginRPCDataPtr CPictoraSDK::ParseRpcMessage(const std::string& text,
                                               const std::function<void(const std::wstring&)>& log) {
    const std::wstring shown = Utf8ToWide(text);
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text);
    if (!Json::parseFromStream(builder, in, &root, &errors)) {
        log(FormatW(L"Parse RPC json fail:[%s]", shown.c_str()));
        return nullptr;
    }
    if (root.isNull()) {
        return nullptr;
    }
    const bool isObject = root.isObject();
    const bool hasResult = isObject && root.isMember("result");
    const bool hasMethod = isObject && root.isMember("method");
    const bool hasError = isObject && root.isMember("error");
    if (!hasResult && !hasMethod && !hasError) {
        log(FormatW(L"Invalid RPC json:[%s]", shown.c_str()));
        return nullptr;
    }
    auto data = std::make_shared<TPluginRPCData>();
    if (hasResult || !hasMethod) {
        const Json::Value& id = root["id"];
        if (!id.isUInt()) {
            log(FormatW(L"RPC param missing 'id':[%s]", shown.c_str()));
            return nullptr;
        }
        data->id = id.asUInt();
        if (data->id == 0) {
            log(FormatW(L"Invalid RPC id:[%d]", 0));
            return nullptr;
        }
    }
    if (hasResult) {
        ReadMembers(root["result"], data->values);
        return data;
    }
    if (hasMethod) {
        const Json::Value& method = root["method"];
        if (!method.isString() || method.asString().empty()) {
            log(FormatW(L"RPC param missing 'method':[%s]", shown.c_str()));
            return nullptr;
        }
        data->method = Utf8ToWide(method.asString());
        data->id = 0;
        ReadMembers(root["params"], data->values);
        return data;
    }
    const Json::Value& error = root["error"];
    const Json::Value code = error.isObject() ? error["code"] : Json::Value();
    if (!code.isInt() || code.asInt() == 0) {
        log(FormatW(L"Invalid RPC error code:[%s]", shown.c_str()));
        return nullptr;
    }
    data->errorCode = code.asInt();
    JsonGetWString(error["message"], data->errorMessage);
    return data;
}

void CPictoraSDK::OnRpcMessage(const std::shared_ptr<std::string>& text) {
    if (!text) {
        return;
    }
    TPluginRPCDataPtr data = ParseRpcMessage(*text, [this](const std::wstring& line) { Log(line); });
    if (!data) {
        return;
    }
    if (data->id != 0) {
        auto it = m_pending.find(data->id);
        if (it == m_pending.end()) {
            Log(FormatW(L"No matching invoke ID found:[%d]", static_cast<int>(data->id)));
            return;
        }
        PluginReplyCallback callback = std::move(it->second);
        m_pending.erase(it);
        if (callback) {
            callback(data);
        }
        return;
    }
    if (_wcsicmp(data->method.c_str(), kReserveArea) == 0) {
        OnReserveArea(*data);
    } else {
        Log(FormatW(L"Method not found:[%s]", data->method.c_str()));
    }
}

void CPictoraSDK::OnReserveArea(const TPluginRPCData& data) {
    auto it = data.values.find(L"hwnd");
    if (it == data.values.end()) {
        Log(L"[notification/reserve_area] missing parameters:[hwnd]");
        return;
    }
    const long long number = std::wcstoll(it->second.c_str(), nullptr, 10);
    // Only a window the plug-in made inside the host's main window: never one of the program's own
    // windows (nor the desktop's root), which the plug-in must not move.
    HWND window = number > 0 ? np::win::AdoptNativeWindow(static_cast<std::uint64_t>(number)) : nullptr;
    HWND hostTop = m_host ? GetAncestor(m_host->GetHostHwnd(), GA_ROOT) : nullptr;
    if (!window || !IsWindow(window) || !hostTop || GetAncestor(window, GA_ROOT) != hostTop) {
        Log(FormatW(L"[notification/reserve_area] window handle is invalid:[%lld]", number));
        return;
    }
    m_pluginWindow = window;
    m_host->FitHostWindow();
}
