#include "app/windows/FontFileNames.h"

#include "app/PathHelpers.h"
#include "platform/gdi/FontFileNames.h"

bool CFontFileNameReader::IsAvailable() const {
    return np::CanReadFontFileNames();
}

std::wstring CFontFileNameReader::GetFontFileFaceName(const std::wstring& path) const {
    const auto names = np::ReadFontFileNames(ToNativePath(path));
    if (!names) {
        return L"";
    }
    // The family name a Chinese system lists first, then the English one, then the face's own.
    for (const std::wstring* name : {&names->chineseFamily, &names->englishFamily, &names->family}) {
        if (!name->empty()) {
            return *name;
        }
    }
    return names->postScript;
}

std::wstring CFontFileNameReader::GetPostScriptName(const std::wstring& path) const {
    const auto names = np::ReadFontFileNames(ToNativePath(path));
    return names ? names->postScript : std::wstring();
}

CFontFileNameReader* LoadFontResourceInfoApi() {
    static CFontFileNameReader reader;
    return &reader;
}
