#include "kit/io/dwg/DwgCodePage.h"

#include "kit/db/DbCodePages.h"
#include "platform/core/CodePage.h"

namespace kit::dwg {

namespace {

int hexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return -1;
}

bool parseHex(const std::wstring& s, size_t pos, size_t count, unsigned& value) {
    if (pos + count > s.size())
        return false;
    value = 0;
    for (size_t i = 0; i < count; ++i) {
        int h = hexValue(s[pos + i]);
        if (h < 0)
            return false;
        value = value * 16 + static_cast<unsigned>(h);
    }
    return true;
}

std::wstring expandEscapes(std::wstring s) {
    if (s.find(L"\\U+") == std::wstring::npos && s.find(L"\\M+") == std::wstring::npos)
        return s;
    std::wstring out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned v = 0;
        if (s[i] == L'\\' && i + 2 < s.size() && s[i + 2] == L'+') {
            if (s[i + 1] == L'U' && parseHex(s, i + 3, 4, v)) {
                out.push_back(static_cast<wchar_t>(v));
                i += 6;
                continue;
            }
            if (s[i + 1] == L'M' && i + 3 < s.size() && parseHex(s, i + 4, 4, v)) {
                if (multibyteEscapeCodePage(static_cast<char32_t>(s[i + 3]))) {
                    out += decodeMultibyteEscape(static_cast<char32_t>(s[i + 3]), v);
                    i += 7;
                    continue;
                }
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

}  // namespace

std::wstring dwgDecodeText(std::string_view bytes, int codePage) {
    bool ascii = true;
    for (unsigned char c : bytes) {
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    }
    std::wstring out;
    if (ascii) {
        out.assign(bytes.begin(), bytes.end());
    } else {
        const unsigned systemCodePage = codePageOfDwgNumber(codePage);
        // Code page 0 ("undefined") drawings are in practice written by tools that use UTF-8.
        if (!np::DecodeCodePage(systemCodePage ? systemCodePage : CP_UTF8, bytes, out))
            np::DecodeCodePage(CP_UTF8, bytes, out);
    }
    return expandEscapes(std::move(out));
}

std::wstring dwgDecodeUtf16(const char16_t* units, size_t count) {
    std::wstring out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(static_cast<wchar_t>(c));
    }
    return expandEscapes(std::move(out));
}

}  // namespace kit::dwg
