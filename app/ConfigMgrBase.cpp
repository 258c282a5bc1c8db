#include "app/ConfigMgrBase.h"

#include <charconv>
#include <cwchar>
#include <vector>

#include "app/ProductDef.h"
#include "app/StringHelpers.h"
#include "platform/core/CrtString.h"
#include "platform/core/IniFile.h"

namespace {

constexpr DWORD kShortValueChars = 260;

}  // namespace

std::wstring CConfigMgrBase::ProductSection() {
    return GetProductDef()->GetConfigSectionName();
}

bool CConfigMgrBase::WriteInt(const std::wstring& path, const std::wstring& key, int value) {
    return WriteSectionInt(path, ProductSection(), key, value);
}

bool CConfigMgrBase::WriteFloat(const std::wstring& path, const std::wstring& key, float value) {
    return WriteSectionString(path, ProductSection(), key, FormatW(L"%0.2f", static_cast<double>(value)));
}

bool CConfigMgrBase::WriteString(const std::wstring& path, const std::wstring& key,
                                 const std::wstring& value) {
    return WriteSectionString(path, ProductSection(), key, value);
}

int CConfigMgrBase::ReadInt(const std::wstring& path, const std::wstring& key, int defaultValue) {
    return ReadSectionInt(path, ProductSection(), key, defaultValue);
}

float CConfigMgrBase::ReadFloat(const std::wstring& path, const std::wstring& key, float defaultValue) {
    return ParseFloatText(ReadString(path, key), defaultValue);
}

std::wstring CConfigMgrBase::ReadString(const std::wstring& path, const std::wstring& key) {
    return ReadSectionString(path, ProductSection(), key);
}

bool CConfigMgrBase::WriteSectionInt(const std::wstring& path, const std::wstring& section,
                                     const std::wstring& key, int value) {
    return WriteSectionString(path, section, key, FormatW(L"%d", value));
}

bool CConfigMgrBase::WriteSectionString(const std::wstring& path, const std::wstring& section,
                                        const std::wstring& key, const std::wstring& value) {
    return WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), path.c_str()) != FALSE;
}

int CConfigMgrBase::ReadSectionInt(const std::wstring& path, const std::wstring& section,
                                   const std::wstring& key, int defaultValue) {
    return static_cast<int>(GetPrivateProfileIntW(section.c_str(), key.c_str(), defaultValue, path.c_str()));
}

std::wstring CConfigMgrBase::ReadSectionString(const std::wstring& path, const std::wstring& section,
                                               const std::wstring& key) {
    wchar_t buffer[kShortValueChars] = {};
    GetPrivateProfileStringW(section.c_str(), key.c_str(), L"", buffer, kShortValueChars, path.c_str());
    return buffer;
}

std::wstring CConfigMgrBase::ReadSectionLongString(const std::wstring& path, const std::wstring& section,
                                                   const std::wstring& key) {
    // A value that fills the buffer to its last character may have been cut: grow and read again.
    for (DWORD chars = 4096; chars <= (1u << 24); chars *= 4) {
        std::vector<wchar_t> buffer(chars, L'\0');
        const DWORD got =
            GetPrivateProfileStringW(section.c_str(), key.c_str(), L"", buffer.data(), chars, path.c_str());
        if (got < chars - 1) {
            return std::wstring(buffer.data(), got);
        }
    }
    return {};
}

int CConfigMgrBase::ParseIntText(const std::wstring& text) {
    // The private-profile integer read's rule, so a table read gives what a single-key read gives.
    const wchar_t* p = text.c_str();
    while (*p == L' ' || *p == L'\t') {
        ++p;
    }
    bool negative = false;
    if (*p == L'-' || *p == L'+') {
        negative = *p++ == L'-';
    }
    long long v = 0;
    while (*p >= L'0' && *p <= L'9') {
        v = v * 10 + (*p++ - L'0');
        if (v > 0xFFFFFFFFLL) {
            v = 0xFFFFFFFFLL;
        }
    }
    return static_cast<int>(static_cast<unsigned>(negative ? -v : v));
}

float CConfigMgrBase::ParseFloatText(const std::wstring& text, float emptyValue) {
    if (text.empty()) {
        return emptyValue;
    }
    return static_cast<float>(std::wcstod(text.c_str(), nullptr));
}

std::wstring CConfigMgrBase::FormatFloatText(float value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    const std::size_t dot = text.find('.');
    if (dot == std::string::npos) {
        text += ".00";
    } else if (text.size() - dot < 3) {
        text.append(3 - (text.size() - dot), '0');
    }
    return std::wstring(text.begin(), text.end());
}

std::vector<std::optional<std::wstring>> CConfigKeyTable::Read(const std::wstring& path,
                                                               const std::wstring& section) {
    std::vector<std::optional<std::wstring>> found(m_keys.size());
    std::optional<std::vector<np::TProfileKeyText>> file = np::ReadPrivateProfileKeys(section.c_str(), path.c_str());
    if (!file) {
        return found;
    }
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        for (const np::TProfileKeyText& entry : *file) {
            if (_wcsicmp(entry.key.c_str(), m_keys[i].c_str()) == 0) {
                found[i] = entry.value;
                break;
            }
        }
    }
    return found;
}

bool CConfigKeyTable::SaveChanged(const std::wstring& path, const std::wstring& section,
                                  const std::vector<std::wstring>& texts) {
    std::vector<np::TProfileKeyValue> changed;
    for (std::size_t i = 0; i < m_keys.size() && i < texts.size(); ++i) {
        if (i >= m_written.size() || m_written[i] != texts[i]) {
            changed.push_back({m_keys[i], texts[i]});
        }
    }
    if (changed.empty()) {
        return true;
    }
    if (!np::WritePrivateProfileKeys(section.c_str(), changed, path.c_str())) {
        return false;
    }
    m_written = texts;
    return true;
}
