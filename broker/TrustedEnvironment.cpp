#include "broker/TrustedEnvironment.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>

#include "platform/system/Descriptors.h"

namespace np::broker {

using sys::TResult;

namespace {

constexpr std::size_t kWindowsDirectoryBuffer = 261;  // UTF-16 units, closing zero included

constexpr std::array<const char*, 15> kDroppedNames{"path",
                                                    "psmodulepath",
                                                    "systemroot",
                                                    "windir",
                                                    "comspec",
                                                    "pathext",
                                                    "temp",
                                                    "tmp",
                                                    "programdata",
                                                    "allusersprofile",
                                                    "sslkeylogfile",
                                                    "__compat_layer",
                                                    "chrome_log_file",
                                                    "npm_config_node_options",
                                                    "psexecutionpolicypreference"};

constexpr std::array<const char*, 9> kDroppedPrefixes{"dotnet_",  "coreclr_", "cor_",
                                                      "complus_", "node_",    "electron_",
                                                      "v8_",      "openssl_", "brightwing_malware_"};

std::string Lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return s;
}

// UTF-16 units that a UTF-8 text takes.
std::size_t Utf16Units(const std::string& s) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        units += len == 4 ? 2 : 1;
        i += len;
    }
    return units;
}

bool IsAbsolute(const std::string& p) {
    return !p.empty() && p[0] == '/';
}

bool Dropped(const std::string& lowerName) {
    for (const char* n : kDroppedNames) {
        if (lowerName == n) {
            return true;
        }
    }
    for (const char* p : kDroppedPrefixes) {
        if (lowerName.rfind(p, 0) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string CleanPath(const std::string& path) {
    if (path.empty()) {
        return ".";
    }
    const bool rooted = path[0] == '/';
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string::npos) {
            j = path.size();
        }
        std::string part = path.substr(i, j - i);
        if (part.empty() || part == ".") {
            // redundant
        } else if (part == "..") {
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!rooted) {
                parts.push_back(part);
            }
        } else {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out = rooted ? "/" : "";
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k > 0) {
            out += '/';
        }
        out += parts[k];
    }
    return out.empty() ? "." : out;
}

std::string JoinPath(const std::string& base, const std::string& name) {
    return CleanPath(base + "/" + name);
}

TResult<std::string> TrustedWindowsDirectory(sys::ISystem& system) {
    auto dir = system.WindowsDirectory();
    if (!dir.Ok()) {
        return TResult<std::string>::Fail("GetWindowsDirectoryW: " + dir.error);
    }
    if (Utf16Units(dir.value) >= kWindowsDirectoryBuffer) {
        return TResult<std::string>::Fail("Windows directory exceeds the trusted buffer");
    }
    if (!IsAbsolute(dir.value)) {
        return TResult<std::string>::Fail("Windows directory is not absolute");
    }
    return TResult<std::string>::Of(CleanPath(dir.value));
}

TResult<std::string> TrustedProgramDataDirectory(sys::ISystem& system) {
    using R = TResult<std::string>;
    auto dir = system.ProgramDataDirectory();
    if (!dir.Ok() || Utf16Units(dir.value) >= kWindowsDirectoryBuffer) {
        // The shell's generic failure code.
        return R::Fail("SHGetFolderPathW(CSIDL_COMMON_APPDATA) failed with HRESULT 0x80004005");
    }
    std::string cleaned = CleanPath(dir.value);
    if (cleaned == "." || !IsAbsolute(cleaned)) {
        return R::Fail("SHGetFolderPathW returned a non-absolute ProgramData path");
    }
    const auto kind = sys::PathKind(cleaned);
    if (!kind.Ok()) {
        return R::Fail("trusted ProgramData directory is unavailable: " + kind.error);
    }
    if (kind.value != sys::EPathKind::Directory) {
        return R::Fail("trusted ProgramData path is not a directory");
    }
    return R::Of(cleaned);
}

TResult<std::vector<std::string>> SanitizedEnvironmentWithOverrides(sys::ISystem& system,
                                                                    const std::string& windowsDirectory,
                                                                    const TEnvOverrides& overrides) {
    using R = TResult<std::vector<std::string>>;
    auto programData = TrustedProgramDataDirectory(system);
    if (!programData.Ok()) {
        return R::Fail("resolve trusted ProgramData directory: " + programData.error);
    }
    std::map<std::string, std::string> entries;  // lower-cased name -> "Name=value"
    for (const std::string& entry : system.InheritedEnvironment()) {
        std::size_t eq = entry.find('=');
        if (eq == std::string::npos || eq == 0) {
            continue;  // no name, or a hidden per-drive entry
        }
        std::string key = Lower(entry.substr(0, eq));
        if (Dropped(key)) {
            continue;
        }
        entries[key] = entry;
    }
    auto set = [&](const std::string& name, const std::string& value) {
        if (name.empty() || name.find('=') != std::string::npos || name.find('\0') != std::string::npos ||
            value.find('\0') != std::string::npos) {
            return;
        }
        entries[Lower(name)] = name + "=" + value;
    };
    for (const auto& [name, value] : overrides) {
        set(name, value);
    }
    const std::string& w = windowsDirectory;
    const std::string s = JoinPath(w, "System32");
    const std::string p = programData.value;
    const std::pair<const char*, std::string> fixed[] = {
        {"PATHEXT", ".COM;.EXE;.BAT;.CMD"},
        {"DOTNET_EnableDiagnostics", "0"},
        {"DOTNET_EnableDiagnostics_Profiler", "0"},
        {"DOTNET_EnableDiagnostics_Debugger", "0"},
        {"DOTNET_EnableDiagnostics_IPC", "0"},
        {"SystemRoot", w},
        {"windir", w},
        {"ComSpec", JoinPath(s, "cmd.exe")},
        {"Path", s + ";" + w + ";" + JoinPath(s, "Wbem") + ";" + JoinPath(s, "WindowsPowerShell/v1.0")},
        {"PSModulePath", JoinPath(s, "WindowsPowerShell/v1.0/Modules")},
        {"TEMP", JoinPath(w, "Temp")},
        {"TMP", JoinPath(w, "Temp")},
        {"ProgramData", p},
        {"ALLUSERSPROFILE", p},
    };
    for (const auto& [name, value] : fixed) {
        set(name, value);
    }
    std::vector<std::string> out;
    out.reserve(entries.size());
    for (auto& [key, entry] : entries) {
        out.push_back(entry);
    }
    std::sort(out.begin(), out.end(),
              [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
    return R::Of(std::move(out));
}

}  // namespace np::broker
