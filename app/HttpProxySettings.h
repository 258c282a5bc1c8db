// The proxy settings of every HTTP transfer, from "http_proxy.ini" (section "proxy_info") in the
// UserData folder. The password is not kept in that file: it lives in a per-user file readable only
// by its owner (mode 0600), and a password found in the ini file is moved there on load.
#pragma once

#include <mutex>
#include <string>

struct TProxyInfo {
    std::wstring user;
    std::wstring password;
    std::wstring host;
    std::wstring port;
};

class CHttpProxySettings {
public:
    enum Kind { kNone = 0, kSystem = 1, kCustom = 2 };

    // Re-reads the files (the file is created empty when missing, which means no proxy).
    void Load();
    int GetKind() const;
    TProxyInfo GetInfo() const;

    static std::wstring GetFilePath();
    static std::wstring GetPasswordFilePath();
    // Stores the password in the owner-only file (an empty one removes it).
    static bool SavePassword(const std::wstring& password);

private:
    mutable std::mutex m_lock;
    int m_kind = kNone;
    TProxyInfo m_info;
};

// The process-wide settings, loaded on first use.
CHttpProxySettings& GetHttpProxySettings();

// True when the marker "full.data" lies in the program folder: transfers then go through the local
// debugging proxy 127.0.0.1:8888.
bool IsFullDataPresent();
