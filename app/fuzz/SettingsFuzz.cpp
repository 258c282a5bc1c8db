// Fuzz target over the settings readers: the first byte chooses the registry store file, an ini
// file or a JSON settings text, the rest is its content. Each is read, changed once and read again;
// any bytes must give values or defaults, never a fault.
//
// libFuzzer (clang, ASan and UBSan), in a build folder of its own:
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DNP_SETTINGS_FUZZ=ON
//       "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined"
//   cmake --build build-fuzz --target app_settings_fuzz
//   build-fuzz/bin/app_settings_fuzz -max_total_time=600
// Without clang: app_settings_fuzz_replay --mutate N <seed files>.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <json/json.h>

#include "app/JsonHelpers.h"
#include "platform/core/IniFile.h"
#include "platform/core/Path.h"
#include "platform/core/Process.h"
#include "platform/core/Registry.h"

namespace {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        auto dir = std::filesystem::temp_directory_path() /
                   ("np-settings-fuzz-" + std::to_string(GetCurrentProcessId()));
        std::filesystem::create_directories(dir);
        SetEnvironmentVariableW(L"NP_REGISTRY_DIR", dir.wstring().c_str());
        return dir;
    }();
    return folder;
}

void Put(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void Registry(const std::string& bytes) {
    // A store without its header is kept aside on the first change: drop those copies each round.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(Folder(), ec)) {
        if (entry.path().filename().string().starts_with("user.reg.unreadable-"))
            std::filesystem::remove(entry.path(), ec);
    }
    Put(Folder() / "user.reg", bytes);
    HKEY root = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"", 0, KEY_READ, &root) == ERROR_SUCCESS) {
        wchar_t name[256];
        BYTE data[512];
        for (DWORD i = 0; i < 32; ++i) {
            DWORD n = 256, size = sizeof(data), type = 0;
            if (RegEnumKeyExW(root, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            SHGetValueW(HKEY_CURRENT_USER, name, nullptr, &type, data, &size);
        }
        RegCloseKey(root);
    }
    SHSetValueW(HKEY_CURRENT_USER, L"Software\\Fuzz", L"v", REG_SZ, L"x", sizeof(L"x"));
    wchar_t back[8];
    DWORD size = sizeof(back);
    SHGetValueW(HKEY_CURRENT_USER, L"Software\\Fuzz", L"v", nullptr, back, &size);
}

void Ini(const std::string& bytes) {
    const std::filesystem::path path = Folder() / "fuzz.ini";
    Put(path, bytes);
    const std::wstring file = np::WidePath(path);
    wchar_t sections[4096], keys[4096], value[256];
    GetPrivateProfileSectionNamesW(sections, 4096, file.c_str());
    for (const wchar_t* s = sections; *s; s += std::wcslen(s) + 1) {
        GetPrivateProfileStringW(s, nullptr, L"", keys, 4096, file.c_str());
        for (const wchar_t* k = keys; *k; k += std::wcslen(k) + 1)
            GetPrivateProfileStringW(s, k, L"", value, 256, file.c_str());
        GetPrivateProfileSectionW(s, keys, 4096, file.c_str());
        GetPrivateProfileIntW(s, L"n", 0, file.c_str());
    }
    WritePrivateProfileStringW(L"fuzz", L"k", L"v", file.c_str());
    GetPrivateProfileStringW(L"fuzz", L"k", L"", value, 256, file.c_str());
}

void JsonSettings(const std::string& bytes) {
    Json::Value value;
    if (!ParseJsonString(bytes, value))
        return;
    std::string text;
    JsonToStyledString(value, text);
    if (value.isObject()) {
        for (const auto& name : value.getMemberNames()) {
            bool b = false;
            std::int32_t i = 0;
            std::uint32_t u = 0;
            JsonGetBool(value[name], b);
            JsonGetInt(value[name], i);
            JsonGetUInt(value[name], u);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
            Registry(bytes);
            break;
        case 1:
            Ini(bytes);
            break;
        default:
            JsonSettings(bytes);
            break;
    }
    return 0;
}
