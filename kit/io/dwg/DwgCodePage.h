#pragma once

#include <string>
#include <string_view>

namespace kit::dwg {

// Decodes text stored in a drawing code page (the code-page number of the file header, e.g. 30 for
// Windows-1252, 39 for GBK) into Unicode, expanding the \U+XXXX and \M+nXXXX escapes that carry
// characters outside the code page. Bytes the code page cannot map become U+FFFD.
std::wstring dwgDecodeText(std::string_view bytes, int codePage);

// Decodes UTF-16LE code units (surrogate pairs joined) and expands \U+XXXX escapes.
std::wstring dwgDecodeUtf16(const char16_t* units, size_t count);

// The numbers, names and system code pages of the drawing code pages are in kit/db/DbCodePages.h.

}  // namespace kit::dwg
