#include "kit/io/dwg/DwgCodePage.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>
#include <unordered_map>

namespace kit::dwg {

namespace {

struct CodePageName {
    int number;
    const char* iconvName;
};

constexpr CodePageName kCodePages[] = {
    {1, "ASCII"},      {2, "ISO-8859-1"}, {3, "ISO-8859-2"}, {4, "ISO-8859-3"}, {5, "ISO-8859-4"},
    {6, "ISO-8859-5"}, {7, "ISO-8859-6"}, {8, "ISO-8859-7"}, {9, "ISO-8859-8"}, {10, "ISO-8859-9"},
    {11, "CP437"},     {12, "CP850"},     {13, "CP852"},     {14, "CP855"},     {15, "CP857"},
    {16, "CP860"},     {17, "CP861"},     {18, "CP863"},     {19, "CP864"},     {20, "CP865"},
    {21, "CP869"},     {22, "CP932"},     {23, "MACINTOSH"}, {24, "BIG5"},      {25, "CP949"},
    {26, "JOHAB"},     {27, "CP866"},     {28, "CP1250"},    {29, "CP1251"},    {30, "CP1252"},
    {31, "GB2312"},    {32, "CP1253"},    {33, "CP1254"},    {34, "CP1255"},    {35, "CP1256"},
    {36, "CP1257"},    {37, "CP874"},     {38, "CP932"},     {39, "GBK"},       {40, "CP949"},
    {41, "CP950"},     {42, "JOHAB"},     {44, "CP1258"},
};

// The multibyte escape \M+nXXXX names its code page by a digit.
const char* multibyteEscapeCodePage(wchar_t digit) {
    switch (digit) {
        case L'1':
            return "CP932";
        case L'2':
            return "CP950";
        case L'3':
            return "CP949";
        case L'4':
            return "JOHAB";
        case L'5':
            return "GBK";
        default:
            return nullptr;
    }
}

// iconv descriptors are costly to open and not thread-safe; keep one per code page behind a lock.
class IconvCache {
public:
    ~IconvCache() {
        for (auto& [name, cd] : m_map)
            iconv_close(cd);
    }
    std::wstring convert(const char* fromName, std::string_view bytes) {
        std::lock_guard<std::mutex> lock(m_mutex);
        iconv_t cd;
        auto it = m_map.find(fromName);
        if (it == m_map.end()) {
            cd = iconv_open("UTF-32LE", fromName);
            m_map.emplace(fromName, cd);
        } else {
            cd = it->second;
        }
        std::wstring out;
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            for (unsigned char c : bytes)
                out.push_back(c < 0x80 ? c : 0xFFFD);
            return out;
        }
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size();
        char32_t buffer[256];
        while (inLeft > 0) {
            char* outPtr = reinterpret_cast<char*>(buffer);
            size_t outLeft = sizeof buffer;
            size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
            size_t produced = (sizeof buffer - outLeft) / sizeof(char32_t);
            for (size_t i = 0; i < produced; ++i)
                out.push_back(static_cast<wchar_t>(buffer[i]));
            if (r == static_cast<size_t>(-1)) {
                if (errno == E2BIG)
                    continue;
                // An invalid or incomplete sequence: replace one byte and carry on.
                out.push_back(0xFFFD);
                ++in;
                --inLeft;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return out;
    }

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, iconv_t> m_map;
};

IconvCache& iconvCache() {
    static IconvCache cache;
    return cache;
}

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
                if (const char* cp = multibyteEscapeCodePage(s[i + 3])) {
                    char mb[2] = {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
                    out += iconvCache().convert(cp, std::string_view(mb, 2));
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

const char* dwgCodePageDxfName(int codePage) {
    struct Name {
        int number;
        const char* name;
    };
    static constexpr Name kNames[] = {
        {1, "ASCII"},      {2, "ISO8859-1"},  {3, "ISO8859-2"},  {4, "ISO8859-3"},  {5, "ISO8859-4"},
        {6, "ISO8859-5"},  {7, "ISO8859-6"},  {8, "ISO8859-7"},  {9, "ISO8859-8"},  {10, "ISO8859-9"},
        {11, "DOS437"},    {12, "DOS850"},    {13, "DOS852"},    {14, "DOS855"},    {15, "DOS857"},
        {16, "DOS860"},    {17, "DOS861"},    {18, "DOS863"},    {19, "DOS864"},    {20, "DOS865"},
        {21, "DOS869"},    {22, "DOS932"},    {23, "MACINTOSH"}, {24, "BIG5"},      {25, "KSC5601"},
        {26, "JOHAB"},     {27, "DOS866"},    {28, "ANSI_1250"}, {29, "ANSI_1251"}, {30, "ANSI_1252"},
        {31, "GB2312"},    {32, "ANSI_1253"}, {33, "ANSI_1254"}, {34, "ANSI_1255"}, {35, "ANSI_1256"},
        {36, "ANSI_1257"}, {37, "ANSI_874"},  {38, "ANSI_932"},  {39, "ANSI_936"},  {40, "ANSI_949"},
        {41, "ANSI_950"},  {42, "ANSI_1361"}, {43, "UTF16"},     {44, "ANSI_1258"},
    };
    for (const auto& n : kNames) {
        if (n.number == codePage)
            return n.name;
    }
    return "ANSI_1252";
}

const char* dwgCodePageName(int codePage) {
    for (const auto& c : kCodePages) {
        if (c.number == codePage)
            return c.iconvName;
    }
    return nullptr;
}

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
        const char* name = dwgCodePageName(codePage);
        // Code page 0 ("undefined") drawings are in practice written by tools that use UTF-8.
        out = iconvCache().convert(name ? name : "UTF-8", bytes);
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
