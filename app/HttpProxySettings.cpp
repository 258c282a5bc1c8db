#include "app/HttpProxySettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <fstream>
#include <iterator>
#include <vector>

#include "app/ConfigMgrBase.h"
#include "app/PathHelpers.h"
#include "app/StringHelpers.h"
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
    const std::string path = np::ResolvePath(CHttpProxySettings::GetPasswordFilePath());
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    struct stat st {};
    std::string text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
        if ((st.st_mode & 077) != 0) {
            ::fchmod(fd, 0600);
        }
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(fd);
    return Utf8ToWide(text);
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
        return ::unlink(path.c_str()) == 0 || errno == ENOENT;
    }
    // Written beside the target with owner-only rights from the start, then renamed over it, so
    // the secret is never readable by others, not even for a moment.
    const std::string temp = path + ".tmp";
    ::unlink(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const std::string bytes = WideToUtf8(password);
    const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::fchmod(fd, 0600);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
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
