/*
 * Makes random GUIDs and converts GUIDs to and from text. The COM-style calls check their
 * arguments and turn results into HRESULTs or character counts, while the two np functions do the
 * formatting and parsing.
 */
#include "platform/core/Guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cwchar>
#include <random>

namespace {

bool FillRandom(void* buffer, std::size_t size) {
    auto* p = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    // getrandom may fill fewer bytes than asked or be interrupted by a signal, so the loop goes on
    // from the first unfilled byte.
    while (done < size) {
        ssize_t n = getrandom(p + done, size - done, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

}  // namespace

HRESULT CoCreateGuid(GUID* guid) {
    if (!guid)
        return E_INVALIDARG;
    BYTE bytes[16];
    if (!FillRandom(bytes, sizeof(bytes))) {
        std::random_device rd;
        for (BYTE& b : bytes)
            b = static_cast<BYTE>(rd());
    }
    std::memcpy(guid, bytes, sizeof(GUID));
    // The masks keep the other random bits: a Data3 of 0xABCD becomes 0x4BCD, and a Data4[0] of
    // 0xFF becomes 0xBF.
    guid->Data3 = static_cast<WORD>((guid->Data3 & 0x0FFF) | 0x4000);    // version 4
    guid->Data4[0] = static_cast<BYTE>((guid->Data4[0] & 0x3F) | 0x80);  // RFC 4122 variant
    return S_OK;
}

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int bufferChars) {
    std::wstring text = np::GuidToString(guid, true);
    // The braced text has 38 characters, so the buffer needs 39 with the zero; with less, nothing
    // is written.
    if (!buffer || bufferChars < static_cast<int>(text.size()) + 1)
        return 0;
    std::wmemcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size()) + 1;
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
    if (!text || !clsid)
        return E_INVALIDARG;
    std::wstring s(text);
    // Checked here because GuidFromString would also take the 36 characters without braces.
    if (s.size() != 38 || s.front() != L'{' || s.back() != L'}')
        return CO_E_CLASSSTRING;
    auto g = np::GuidFromString(s);
    if (!g)
        return CO_E_CLASSSTRING;
    *clsid = *g;
    return S_OK;
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid) {
    HRESULT hr = CLSIDFromString(text, iid);
    // Malformed text becomes E_INVALIDARG; other results pass through unchanged.
    return hr == CO_E_CLASSSTRING ? E_INVALIDARG : hr;
}

namespace np {

std::wstring GuidToString(const GUID& g, bool braces) {
    // 32 digits, four dashes and the zero take 37 of the 40 places.
    wchar_t buf[40];
    std::swprintf(buf, 40, L"%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned>(g.Data1), static_cast<unsigned>(g.Data2),
                  static_cast<unsigned>(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return braces ? L"{" + std::wstring(buf) + L"}" : std::wstring(buf);
}

std::optional<GUID> GuidFromString(const std::wstring& text) {
    std::wstring s = text;
    if (s.size() == 38 && s.front() == L'{' && s.back() == L'}')
        s = s.substr(1, 36);
    if (s.size() != 36 || s[8] != L'-' || s[13] != L'-' || s[18] != L'-' || s[23] != L'-')
        return std::nullopt;
    // Reads hex digits, highest first: 1F gives 1 * 16 + 15 = 31. Callers ask for as many digits
    // as the target field holds, so the casts below lose nothing.
    auto num = [&](std::size_t at, int digits, unsigned long long& out) {
        out = 0;
        for (int i = 0; i < digits; ++i) {
            int h = HexValue(s[at + static_cast<std::size_t>(i)]);
            if (h < 0)
                return false;
            out = out * 16 + static_cast<unsigned>(h);
        }
        return true;
    };
    GUID g{};
    unsigned long long v = 0;
    if (!num(0, 8, v))
        return std::nullopt;
    g.Data1 = static_cast<DWORD>(v);
    if (!num(9, 4, v))
        return std::nullopt;
    g.Data2 = static_cast<WORD>(v);
    if (!num(14, 4, v))
        return std::nullopt;
    g.Data3 = static_cast<WORD>(v);
    for (int i = 0; i < 2; ++i) {
        if (!num(19 + 2 * static_cast<std::size_t>(i), 2, v))
            return std::nullopt;
        g.Data4[i] = static_cast<BYTE>(v);
    }
    for (int i = 0; i < 6; ++i) {
        // Pairs at 24 to 34 fill Data4[2] to Data4[7]; the dash at 23 separates them from the
        // pairs read above.
        if (!num(24 + 2 * static_cast<std::size_t>(i), 2, v))
            return std::nullopt;
        g.Data4[2 + i] = static_cast<BYTE>(v);
    }
    return g;
}

}  // namespace np
