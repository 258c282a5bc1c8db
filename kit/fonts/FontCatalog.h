#pragma once
// The font files the system's font configuration already knows, with the names of their first face,
// read from fontconfig's cache: a scan of the font folders learns every installed face's name without
// opening one font file. Faces themselves are opened later, by the text that needs them.
#include <string>
#include <unordered_map>

struct OdFontFileFaceNames {
    std::wstring family;      // the face's family name, as the font engine reports it
    std::wstring postScript;  // its PostScript name
};

class OdFontCatalog {
public:
    // Read once per process, on first use.
    static const OdFontCatalog& instance();

    // The names of the first face of a file (its path as the system writes it), or null when the
    // configuration does not know the file: such a file must be opened to learn its names.
    const OdFontFileFaceNames* find(const std::string& nativePath) const;
    std::size_t size() const { return m_files.size(); }

private:
    OdFontCatalog();
    std::unordered_map<std::string, OdFontFileFaceNames> m_files;
};
