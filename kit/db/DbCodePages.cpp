/*
 * Translates between the DWG number, the DXF name and the system code page by searching one
 * constant table, and decodes the two-byte characters of \M+ escapes. Lookups do not fail: an
 * unknown value gives a fallback, either 0 or the Western code page 1252. Reading a DXF name is
 * the most lenient path, as it ignores case and works out numbers for names that the table lacks.
 */
#include "kit/db/DbCodePages.h"

#include <cctype>
#include <string>

#include "platform/core/CodePage.h"

namespace kit {

namespace {

// A codePage of 0 marks an entry that has a number and a name but no system code page to convert
// with.
struct TDrawingCodePage {
    int dwgNumber;
    const char* dxfName;
    unsigned codePage;
};

// GB2312 and Big5 drawings are read with their Windows supersets (936, 950), Johab as 1361.
constexpr TDrawingCodePage kCodePages[] = {
    {1, "ASCII", 20127},     {2, "ISO8859-1", 28591},  {3, "ISO8859-2", 28592},  {4, "ISO8859-3", 28593},
    {5, "ISO8859-4", 28594}, {6, "ISO8859-5", 28595},  {7, "ISO8859-6", 28596},  {8, "ISO8859-7", 28597},
    {9, "ISO8859-8", 28598}, {10, "ISO8859-9", 28599}, {11, "DOS437", 437},      {12, "DOS850", 850},
    {13, "DOS852", 852},     {14, "DOS855", 855},      {15, "DOS857", 857},      {16, "DOS860", 860},
    {17, "DOS861", 861},     {18, "DOS863", 863},      {19, "DOS864", 864},      {20, "DOS865", 865},
    {21, "DOS869", 869},     {22, "DOS932", 932},      {23, "MACINTOSH", 10000}, {24, "BIG5", 950},
    {25, "KSC5601", 949},    {26, "JOHAB", 1361},      {27, "DOS866", 866},      {28, "ANSI_1250", 1250},
    {29, "ANSI_1251", 1251}, {30, "ANSI_1252", 1252},  {31, "GB2312", 936},      {32, "ANSI_1253", 1253},
    {33, "ANSI_1254", 1254}, {34, "ANSI_1255", 1255},  {35, "ANSI_1256", 1256},  {36, "ANSI_1257", 1257},
    {37, "ANSI_874", 874},   {38, "ANSI_932", 932},    {39, "ANSI_936", 936},    {40, "ANSI_949", 949},
    {41, "ANSI_950", 950},   {42, "ANSI_1361", 1361},  {43, "UTF16", 0},         {44, "ANSI_1258", 1258},
};

bool allDigits(std::string_view s) {
    // Refusing the empty string keeps a bare "ANSI_" from being read as a number.
    if (s.empty())
        return false;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

unsigned number(std::string_view digits) {
    unsigned value = 0;
    for (char c : digits) {
        // Tested before each multiplication, so value stays at or below 1000009 and cannot
        // overflow. Longer numbers give 0, which no caller accepts as an "ANSI_" or "DOS" code
        // page.
        if (value > 100000)
            return 0;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

}  // namespace

unsigned codePageOfDwgNumber(int dwgNumber) {
    for (const auto& entry : kCodePages) {
        if (entry.dwgNumber == dwgNumber)
            return entry.codePage;
    }
    return 0;
}

const char* dxfCodePageName(int dwgNumber) {
    for (const auto& entry : kCodePages) {
        if (entry.dwgNumber == dwgNumber)
            return entry.dxfName;
    }
    return "ANSI_1252";
}

int dwgNumberOfDxfCodePage(std::string_view dxfName) {
    for (const auto& entry : kCodePages) {
        // "UTF16" is in the table but has no code page, so it gives 30 and not 43.
        if (dxfName == entry.dxfName && entry.codePage != 0)
            return entry.dwgNumber;
    }
    return 30;
}

unsigned codePageOfDxfName(std::string_view dxfName) {
    std::string upper;
    // The cast matters: toupper is undefined for the negative values that bytes above 127 have
    // where char is signed.
    for (char c : dxfName)
        upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    const std::string_view u = upper;
    unsigned codePage = 0;
    for (const auto& entry : kCodePages) {
        if (u == entry.dxfName)
            codePage = entry.codePage;
    }
    // Reached by names outside the table and by "UTF16", which matches no form below and ends as
    // 1252. "DOS737" gives 737, and "ISO8859-15" gives 28590 + 15 = 28605.
    if (codePage == 0) {
        if (u.starts_with("ANSI_") && allDigits(u.substr(5)))
            codePage = number(u.substr(5));
        else if (u.starts_with("DOS") && allDigits(u.substr(3)))
            codePage = number(u.substr(3));
        else if (u.starts_with("ISO8859-") && allDigits(u.substr(8)))
            codePage = 28590 + number(u.substr(8));
        else if (u == "MAC_ROMAN")
            codePage = 10000;
        else if (u == "GBK")
            codePage = 936;
        else if (u == "UTF8" || u == "UTF-8")
            codePage = CP_UTF8;
    }
    // CP_ACP and its kin are no names a file gives; anything this system cannot convert reads as 1252.
    if (codePage <= CP_THREAD_ACP || !IsValidCodePage(codePage))
        return 1252;
    return codePage;
}

unsigned multibyteEscapeCodePage(char32_t digit) {
    switch (digit) {
        case U'1':
            return 932;
        case U'2':
            return 950;
        case U'3':
            return 949;
        case U'4':
            return 1361;
        case U'5':
            return 936;
        default:
            return 0;
    }
}

std::wstring decodeMultibyteEscape(char32_t digit, unsigned value) {
    const unsigned codePage = multibyteEscapeCodePage(digit);
    const char bytes[2] = {static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
    // The high byte comes first: digit 1 with value 0x82A0 gives the bytes 82 A0, one Japanese
    // character in 932. Value 0x0041 has no high byte and is decoded as the single byte 41, "A".
    const std::string_view text = bytes[0] ? std::string_view(bytes, 2) : std::string_view(bytes + 1, 1);
    std::wstring out;
    // An unknown digit stops here before any decoding. Text that decodes only in part is dropped
    // whole for a single U+FFFD.
    if (codePage == 0 || !np::DecodeCodePage(codePage, text, out) || out.empty() ||
        out.find(L'\uFFFD') != std::wstring::npos)
        return std::wstring(1, L'\uFFFD');
    return out;
}

}  // namespace kit
