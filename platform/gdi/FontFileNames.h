// The names recorded inside a font file (its first face), as font managers list them.
#pragma once

#include <optional>
#include <string>

namespace np {

struct TFontFileNames {
    std::wstring chineseFamily;  // the family name in the Windows Unicode table for Chinese (PRC)
    std::wstring englishFamily;  // ... for English (US)
    std::wstring family;         // the family name of the face itself
    std::wstring postScript;     // the PostScript name
};

// nullopt when the file cannot be read as a font. Safe to call from several threads.
std::optional<TFontFileNames> ReadFontFileNames(const std::string& nativePath);
// Whether font files can be read at all (the font engine started).
bool CanReadFontFileNames();

}  // namespace np
