#include "app/HttpProxySettings.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/ConfigMgrBase.h"
#include "app/PathHelpers.h"
#include "app/StringHelpers.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/IniFile.h"
#include "platform/core/Path.h"

namespace {

const wchar_t kSection[] = L"proxy_info";
constexpr DWORD kValueChars = 1024;

std::wstring ReadValue(const std::wstring& path, const wchar_t* key) {
    std::vector<wchar_t> buffer(kValueChars, L'\0');
    GetPrivateProfileStringW(kSection, key, L"", buffer.data(), kValueChars, path.c_str());
    return buffer.data();
}

// Only a regular file of this user counts; rights wider than the owner's are taken back first.
std::wstring ReadPasswordFile() {
    const auto text = np::ReadPrivateFile(np::ResolvePath(CHttpProxySettings::GetPasswordFilePath()));
    return text ? Utf8ToWide(*text) : std::wstring();
}

}  // namespace

std::wstring CHttpProxySettings::GetFilePath() {
    return GetUserDataPath(L"http_proxy.ini");
}

std::wstring CHttpProxySettings::GetPasswordFilePath() {
    return GetUserDataPath(L"http_proxy.pwd");
}

bool CHttpProxySettings::SavePassword(const std::wstring& password) {
    const std::string path = np::ResolvePath(GetPasswordFilePath());
    if (password.empty()) {
        std::error_code error;
        std::filesystem::remove(path, error);
        return !error;
    }
    // Owner-only rights from the start: the secret is never readable by others, not even for a moment.
    return np::WritePrivateFile(path, WideToUtf8(password));
}

void CHttpProxySettings::Load() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_kind = kNone;
    m_info = TProxyInfo();
    const std::wstring path = GetFilePath();
    if (!PathFileExistsW(path.c_str())) {
        std::ofstream(np::ResolvePath(path), std::ios::binary | std::ios::trunc);
        return;
    }
    const std::wstring type = ReadValue(path, L"proxy_type");
    if (type == L"custom_porxy") {
        m_kind = kCustom;
        m_info.host = ReadValue(path, L"ip");
        m_info.port = ReadValue(path, L"port");
        m_info.user = ReadValue(path, L"user");
    } else if (type == L"ie_proxy") {
        m_kind = kSystem;
    }
    // A password someone typed into the ini file leaves it for the owner-only file.
    const std::wstring inFile = ReadValue(path, L"password");
    if (!inFile.empty() && SavePassword(inFile)) {
        WritePrivateProfileStringW(kSection, L"password", nullptr, path.c_str());
    }
    if (m_kind == kCustom) {
        m_info.password = inFile.empty() ? ReadPasswordFile() : inFile;
    }
}

int CHttpProxySettings::GetKind() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_kind;
}

TProxyInfo CHttpProxySettings::GetInfo() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_info;
}

CHttpProxySettings& GetHttpProxySettings() {
    static CHttpProxySettings* settings = [] {
        auto* made = new CHttpProxySettings();
        made->Load();
        return made;
    }();
    return *settings;
}

bool IsFullDataPresent() {
    return PathFileExistsW(GetExeDirPath(L"full.data").c_str()) != FALSE;
}
