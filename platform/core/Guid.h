// GUID helpers: comparison as 16 bytes in memory order, the text forms
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case groups) with or without braces, and new
// random (version 4) GUIDs.
#pragma once

#include <cstring>
#include <optional>
#include <string>

#include "platform/core/WinTypes.h"

using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPOLESTR = wchar_t*;
using LPCOLESTR = const wchar_t*;
using LPCLSID = CLSID*;

inline bool IsEqualGUID(REFGUID a, REFGUID b) {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
inline bool IsEqualIID(REFIID a, REFIID b) {
    return IsEqualGUID(a, b);
}
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) {
    return IsEqualGUID(a, b);
}
inline bool operator==(const GUID& a, const GUID& b) {
    return IsEqualGUID(a, b);
}
inline bool operator!=(const GUID& a, const GUID& b) {
    return !IsEqualGUID(a, b);
}
// Memory order (what memcmp sees), the order the program's sorted tables rely on.
inline bool operator<(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof(GUID)) < 0;
}

constexpr GUID GUID_NULL = {};
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);

// A new random GUID (RFC 4122 version 4) from the system's random source.
HRESULT CoCreateGuid(GUID* guid);
// Writes the braced form and its zero; returns the characters written including the zero, or 0
// when the buffer is too small.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int bufferChars);
// Parses the braced form only, as the system does; CO_E_CLASSSTRING on anything else.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
HRESULT IIDFromString(LPCOLESTR text, IID* iid);

namespace np {

std::wstring GuidToString(const GUID& guid, bool braces);
// Accepts upper or lower case, with or without braces; nothing else around it.
std::optional<GUID> GuidFromString(const std::wstring& text);
// Builds a GUID from its text form at compile time, for identifier tables:
//   constexpr GUID kId = np::MakeGuid("7DEDFF53-A840-48B3-AA74-A68882A02071");
constexpr GUID MakeGuid(const char (&t)[37]) {
    auto hex = [](char c) -> unsigned {
        return c >= '0' && c <= '9'   ? static_cast<unsigned>(c - '0')
               : c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10)
               : c >= 'A' && c <= 'F' ? static_cast<unsigned>(c - 'A' + 10)
                                      : throw "bad GUID text";
    };
    auto num = [&](int at, int digits) {
        unsigned long long v = 0;
        for (int i = 0; i < digits; ++i)
            v = v * 16 + hex(t[at + i]);
        return v;
    };
    GUID g{};
    g.Data1 = static_cast<DWORD>(num(0, 8));
    g.Data2 = static_cast<WORD>(num(9, 4));
    g.Data3 = static_cast<WORD>(num(14, 4));
    g.Data4[0] = static_cast<BYTE>(num(19, 2));
    g.Data4[1] = static_cast<BYTE>(num(21, 2));
    for (int i = 0; i < 6; ++i)
        g.Data4[2 + i] = static_cast<BYTE>(num(24 + 2 * i, 2));
    return g;
}

}  // namespace np
