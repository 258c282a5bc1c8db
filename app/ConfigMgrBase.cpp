#include "app/ConfigMgrBase.h"

#include <cwchar>
#include <vector>

#include "app/ProductDef.h"
#include "app/StringHelpers.h"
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
    const std::wstring text = ReadString(path, key);
    if (text.empty()) {
        return defaultValue;
    }
    return static_cast<float>(std::wcstod(text.c_str(), nullptr));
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
