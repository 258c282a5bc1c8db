// The name of the font inside a font file, as the CAD font manager records it: the family name the
// system would list for the file (the Chinese name of a Chinese font), else its PostScript name.
#pragma once

#include <string>

class CFontFileNameReader {
public:
    bool IsAvailable() const;
    // Empty when the file cannot be read as a font.
    std::wstring GetFontFileFaceName(const std::wstring& path) const;
    // The PostScript name alone (empty when none).
    std::wstring GetPostScriptName(const std::wstring& path) const;
};

// The reader of the process, made on first use.
CFontFileNameReader* LoadFontResourceInfoApi();
