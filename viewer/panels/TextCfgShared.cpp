/*
 * Free functions that turn stored or drawn text settings into the values the text dialogs show,
 * and back up their lists and steps. They keep no state between calls apart from the size list,
 * which is built once. LoadTextStyleToTextParam and FindTextFont work as a pair: the first
 * produces a bracketed font name, and the second finds the edited font again by that name.
 */
#include "viewer/panels/TextCfgShared.h"

#include <algorithm>

#include "app/StringHelpers.h"
#include "kit/db/DbTextStyleTableRecord.h"

const std::vector<std::wstring>& TextSizeList() {
    static const std::vector<std::wstring> sizes = {kTextSizeAuto, L"3.5", L"5",   L"7",    L"10",   L"14",  L"20",
                                                    L"35",         L"50",  L"70",  L"100",  L"140",  L"200", L"350",
                                                    L"500",        L"700", L"1000", L"1400", L"2000"};
    return sizes;
}

OdCmColor TextColorFromConfig(int packed) {
    OdCmColor color(OdCmEntityColor::kByLayer);
    // Zero is caught before decoding, so it gives by layer whatever method its bits would stand
    // for.
    if (packed == 0) {
        return color;
    }
    OdCmColor read;
    read.setColor(std::uint32_t(packed));
    // Only these four methods are accepted; a value that decodes to another one, such as
    // foreground or none, is replaced by by layer.
    switch (read.colorMethod()) {
        case OdCmEntityColor::kByLayer:
        case OdCmEntityColor::kByBlock:
        case OdCmEntityColor::kByColor:
        case OdCmEntityColor::kByACI:
            return read;
        default:
            return color;
    }
}

std::shared_ptr<TCadFontInfo> FindTextFont(const std::wstring& name, const std::shared_ptr<TCadFontInfo>& edited) {
    // The edited font goes first and is returned as the same shared object, not as a copy.
    if (edited && edited->name == name) {
        return edited;
    }
    for (const auto& font : CCadFontMge::GetInstance().GetFontList()) {
        if (font && font->name == name) {
            return font;
        }
    }
    auto font = std::make_shared<TCadFontInfo>();
    font->name = font->fontFile = font->bigFontFile = name;
    font->kind = 0;
    return font;
}

bool LoadTextStyleToTextParam(const OdDbObjectId& styleId, TQZTextCfgResult& record, TCadFontInfo& font) {
    OdDbObjectPtr object = styleId.openObject(OdDb::kForRead);
    auto* style = dynamic_cast<OdDbTextStyleTableRecord*>(object.get());
    if (!style) {
        return false;
    }
    OdString face;
    bool bold = false;
    bool italic = false;
    int charset = 0;
    int pitch = 0;
    // An empty face means the style is defined by font files, so the file branch below handles it.
    // That branch leaves the record's bold and italic as they were.
    if (style->font(face, bold, italic, charset, pitch) && !std::wstring(face.c_str()).empty()) {
        record.fontName = L"[" + std::wstring(face.c_str()) + L"]";
        record.bold = bold ? 1 : 0;
        record.italic = italic ? 1 : 0;
        font.kind = 1;
        return true;
    }
    const std::wstring big = style->bigFontFileName().c_str();
    // With the files a.shx and b.shx the name becomes "[a.shx,b.shx]"; without a big font it is
    // "[a.shx]".
    record.fontName = big.empty() ? L"[" + std::wstring(style->fileName().c_str()) + L"]"
                                  : FormatW(L"[%s,%s]", style->fileName().c_str(), big.c_str());
    font.kind = 0;
    return true;
}

OdCmColor NormaliseTextColor(const OdCmColor& color, const std::shared_ptr<OdCmColor>& blockColor,
                             bool byBlockFallbackAci7) {
    // The block colour is returned as it is, without passing through the tests below.
    if (color.isByBlock()) {
        if (blockColor) {
            return *blockColor;
        }
        return byBlockFallbackAci7 ? OdCmColor::fromACI(7) : OdCmColor(OdCmEntityColor::kByLayer);
    }
    if (color.isForeground() || color.isNone()) {
        return OdCmColor::fromACI(7);
    }
    if (color.isByLayer() || color.isByACI() || color.isByColor()) {
        return color;
    }
    return byBlockFallbackAci7 ? OdCmColor::fromACI(7) : OdCmColor(OdCmEntityColor::kByLayer);
}

bool StepWithin(double& value, double delta, double low, double high) {
    // A step towards a bound already reached is refused, and a NaN value fails both comparisons
    // and is refused too. From 1950, a step of 100 with the bound 2000 gives 2000 and true; the
    // next one returns false.
    if ((delta > 0 && !(value < high)) || (delta < 0 && !(value > low))) {
        return false;
    }
    // The clamp shortens a step that would overshoot and also pulls in a value that began outside
    // the range. low must not be greater than high.
    value = std::clamp(value + delta, low, high);
    return true;
}
