// The registry of the system root: a key is a folder under "<root>/C/Registry/<hive>", a value
// a file in it named by the value name (with "/", "%" and a leading "." escaped as %XX) that
// holds the value's text. Multi-string values keep one item per line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/system/SysResult.h"

namespace np::sys {

class CSystemRegistry {
public:
    explicit CSystemRegistry(std::string systemRoot) : m_root(std::move(systemRoot)) {}

    // Keys are written as Windows spells them: "HKLM\SOFTWARE\Microsoft\...".
    bool KeyExists(const std::string& key) const;
    std::vector<std::string> SubKeys(const std::string& key) const;
    std::vector<std::string> ValueNames(const std::string& key) const;
    std::optional<std::string> Value(const std::string& key, const std::string& name) const;
    TStatus SetValue(const std::string& key, const std::string& name, const std::string& data) const;
    TStatus DeleteValue(const std::string& key, const std::string& name) const;
    TStatus DeleteKeyTree(const std::string& key) const;

    std::string KeyFolder(const std::string& key) const;

private:
    std::string m_root;
};

}  // namespace np::sys
