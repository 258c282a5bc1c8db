#include "platform/system/SystemRegistry.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace np::sys {

namespace fs = std::filesystem;

namespace {

std::string EscapeName(const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '/' || c == '%' || (i == 0 && c == '.') || c == '\0') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
            out += buf;
        } else {
            out.push_back(c);
        }
    }
    return out.empty() ? "%40" : out;  // the default value
}

std::string UnescapeName(const std::string& name) {
    if (name == "%40") {
        return {};
    }
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '%' && i + 2 < name.size()) {
            out.push_back(static_cast<char>(std::stoi(name.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(name[i]);
        }
    }
    return out;
}

std::string Hive(const std::string& first) {
    std::string h = first;
    std::transform(h.begin(), h.end(), h.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (h == "HKEY_LOCAL_MACHINE" || h == "HKLM:") {
        return "HKLM";
    }
    if (h == "HKEY_CURRENT_USER" || h == "HKCU:") {
        return "HKCU";
    }
    if (h == "HKEY_USERS") {
        return "HKU";
    }
    return h;
}

}  // namespace

std::string CSystemRegistry::KeyFolder(const std::string& key) const {
    std::string out = m_root + "/C/Registry";
    std::size_t start = 0;
    bool first = true;
    while (start <= key.size()) {
        std::size_t end = key.find('\\', start);
        if (end == std::string::npos) {
            end = key.size();
        }
        std::string part = key.substr(start, end - start);
        if (!part.empty()) {
            out += "/" + (first ? Hive(part) : EscapeName(part));
            first = false;
        }
        start = end + 1;
    }
    return out;
}

bool CSystemRegistry::KeyExists(const std::string& key) const {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(KeyFolder(key), ec));
}

std::vector<std::string> CSystemRegistry::SubKeys(const std::string& key) const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(KeyFolder(key), ec)) {
        if (e.is_directory(ec) && !e.is_symlink(ec)) {
            out.push_back(UnescapeName(e.path().filename().string()));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> CSystemRegistry::ValueNames(const std::string& key) const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(KeyFolder(key), ec)) {
        if (e.is_regular_file(ec) && !e.is_symlink(ec)) {
            out.push_back(UnescapeName(e.path().filename().string()));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<std::string> CSystemRegistry::Value(const std::string& key, const std::string& name) const {
    const fs::path path = fs::path(KeyFolder(key)) / EscapeName(name);
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(path, ec))) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TStatus CSystemRegistry::SetValue(const std::string& key, const std::string& name,
                                  const std::string& data) const {
    std::error_code ec;
    fs::create_directories(KeyFolder(key), ec);
    std::ofstream out(fs::path(KeyFolder(key)) / EscapeName(name), std::ios::binary | std::ios::trunc);
    out << data;
    return out ? TStatus{} : TStatus{"registry value could not be written: " + key + "::" + name};
}

TStatus CSystemRegistry::DeleteValue(const std::string& key, const std::string& name) const {
    std::error_code ec;
    if (!fs::remove(fs::path(KeyFolder(key)) / EscapeName(name), ec) && ec) {
        return {"registry value could not be deleted: " + ec.message()};
    }
    return {};
}

TStatus CSystemRegistry::DeleteKeyTree(const std::string& key) const {
    std::error_code ec;
    fs::remove_all(KeyFolder(key), ec);
    return ec ? TStatus{"registry key could not be deleted: " + ec.message()} : TStatus{};
}

}  // namespace np::sys
