// The code pages of drawing files, one table for the DXF and DWG readers and writers: the DWG
// number of the file header, the name DXF gives it in $DWGCODEPAGE, and the system code page
// (Windows numbering, converted by platform/core/CodePage.h) that holds its characters.
#pragma once

#include <string>
#include <string_view>

namespace kit {

// The system code page of a DWG code-page number; 0 when the number names none (0 "undefined",
// 43 UTF-16, unknown numbers).
unsigned codePageOfDwgNumber(int dwgNumber);
// The DXF name of a DWG code-page number; "ANSI_1252" when unknown.
const char* dxfCodePageName(int dwgNumber);
// The DWG number of a DXF code-page name (exact, upper case as DXF writes it); 30 (ANSI_1252) when
// the name is not in the table.
int dwgNumberOfDxfCodePage(std::string_view dxfName);
// The system code page a DXF $DWGCODEPAGE value stands for, in any case: the names of the table and
// the forms "ANSI_n", "DOSn", "ISO8859-n", "GBK", "MAC_ROMAN", "UTF8". 1252 when the name is unknown
// or its code page cannot be converted here.
unsigned codePageOfDxfName(std::string_view dxfName);

// The \M+nXXXX escape carries a character of an East Asian code page as its two bytes in hex: the
// code page of the digit n (1 Japanese 932, 2 Traditional Chinese 950, 3 Korean Wansung 949,
// 4 Korean Johab 1361, 5 Simplified Chinese 936); 0 when n is none of them.
unsigned multibyteEscapeCodePage(char32_t digit);
// The characters of one \M+n escape's value (one byte when the high byte is zero); U+FFFD when the
// code page holds no character there.
std::wstring decodeMultibyteEscape(char32_t digit, unsigned value);

}  // namespace kit
