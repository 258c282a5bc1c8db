/*
 * Converts entity colours between their packed method-and-value form, RGB, index numbers and
 * display text. One 256-entry table, computed on first use, serves the lookup by index, the
 * nearest-index search and both display palettes. The display palettes are copies with entries 0
 * and 7 changed, so lookups do not depend on the background. The channel getters and colorIndex
 * call each other, but a true colour's getters read its bytes directly, which ends the chain.
 */
#include "kit/db/CmColor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cwchar>

namespace {

// The standard index palette as 0x00RRGGBB. 1-9 are fixed; 10-249 are 24 hues in steps of 15 degrees,
// each in five brightnesses, full and half saturated; 250-255 are greys.
std::array<std::uint32_t, 256> buildAci() {
    std::array<std::uint32_t, 256> t{};
    const std::uint32_t fixed[10] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                     0x0000FF, 0xFF00FF, 0xFFFFFF, 0x808080, 0xC0C0C0};
    for (int i = 0; i < 10; ++i)
        t[std::size_t(i)] = fixed[i];
    const double brightness[5] = {255, 165, 127, 76, 38};
    for (int hue = 0; hue < 24; ++hue) {
        // Fully saturated colour of this hue at full brightness.
        double h = hue * 15.0;
        // Works from the distance on the hue circle to the channel's own hue: full up to 60
        // degrees, nothing from 120, a straight ramp between. Hue 30 gives red 255, green 127.5
        // and blue 0.
        auto channel = [&](double offset) {
            double d = std::fmod(h - offset + 360.0, 360.0);
            if (d > 180)
                d = 360 - d;
            if (d <= 60)
                return 255.0;
            if (d >= 120)
                return 0.0;
            return 255.0 * (120.0 - d) / 60.0;
        };
        double rgb[3] = {channel(0), channel(120), channel(240)};
        for (int level = 0; level < 5; ++level) {
            for (int sat = 0; sat < 2; ++sat) {
                std::uint32_t v = 0;
                for (int c = 0; c < 3; ++c) {
                    double full = rgb[c];
                    // Half saturation averages the channel with white, so 0 becomes 127.5 and is
                    // cut to 127; at brightness 165 that gives 82.
                    double value = sat == 0 ? full : (full + 255.0) / 2.0;
                    // Rounded down the same way at every level, so the half-saturated 0 gives 127.
                    double scaled = std::floor(std::floor(value) * brightness[level] / 255.0 + 0.5);
                    v = (v << 8) | std::uint32_t(std::clamp(scaled, 0.0, 255.0));
                }
                // Hue 3, level 1, half saturated lands on 10 + 30 + 2 + 1 = 43. The last entry is
                // 249, just before the greys.
                t[std::size_t(10 + hue * 10 + level * 2 + sat)] = v;
            }
        }
    }
    const std::uint32_t greys[6] = {0x333333, 0x5B5B5B, 0x848484, 0xADADAD, 0xD6D6D6, 0xFFFFFF};
    for (int i = 0; i < 6; ++i)
        t[std::size_t(250 + i)] = greys[i];
    return t;
}

const std::array<std::uint32_t, 256>& aciTable() {
    static const auto t = buildAci();
    return t;
}

std::array<ODCOLORREF, 256> buildPalette(bool dark) {
    std::array<ODCOLORREF, 256> p{};
    for (int i = 0; i < 256; ++i) {
        // The table has red in the high byte but ODCOLORREF has it in the low one, so the channels
        // are repacked, not copied.
        std::uint32_t v = aciTable()[std::size_t(i)];
        p[std::size_t(i)] = ODRGB(std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v));
    }
    // Colour 7 is the one that contrasts with the background.
    p[7] = dark ? ODRGB(255, 255, 255) : ODRGB(0, 0, 0);
    p[0] = dark ? ODRGB(0, 0, 0) : ODRGB(255, 255, 255);
    return p;
}

}  // namespace

void OdCmEntityColor::setColorMethod(ColorMethod m) {
    switch (m) {
        case kByLayer:
            m_value = (std::uint32_t(kByLayer) << 24) | kACIbyLayer;
            break;
        case kByBlock:
            m_value = (std::uint32_t(kByBlock) << 24) | kACIbyBlock;
            break;
        case kForeground:
            m_value = (std::uint32_t(kForeground) << 24) | kACIforeground;
            break;
        case kNone:
            m_value = (std::uint32_t(kNone) << 24) | kACInone;
            break;
        default:
            // Keeps the low 24 bits: going from ByLayer to kByACI leaves index 256, which
            // isByLayer still recognises.
            m_value = (std::uint32_t(m) << 24) | (m_value & 0xFFFFFF);
            break;
    }
}

std::int16_t OdCmEntityColor::colorIndex() const {
    switch (colorMethod()) {
        case kByLayer:
            return kACIbyLayer;
        case kByBlock:
            return kACIbyBlock;
        case kForeground:
            return kACIforeground;
        case kNone:
            return kACInone;
        case kByACI:
        case kByPen:
        case kByDgnIndex:
            return std::int16_t(m_value & 0xFFFF);
        case kByColor:
            return lookUpACI(red(), green(), blue());
    }
    // Reached for method bytes outside the enum, which setColor can store.
    return kACIbyLayer;
}

void OdCmEntityColor::setColorIndex(std::int16_t aci) {
    if (aci == kACIbyLayer)
        m_value = (std::uint32_t(kByLayer) << 24) | std::uint32_t(kACIbyLayer);
    else if (aci == kACIbyBlock)
        m_value = std::uint32_t(kByBlock) << 24;
    else if (aci == kACInone)
        m_value = (std::uint32_t(kNone) << 24) | std::uint32_t(kACInone);
    else
        m_value = (std::uint32_t(kByACI) << 24) | std::uint16_t(aci);
}

void OdCmEntityColor::setRGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    m_value = (std::uint32_t(kByColor) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
}

std::uint8_t OdCmEntityColor::red() const {
    if (isByColor())
        return std::uint8_t(m_value >> 16);
    // ByBlock (0), ByLayer (256) and none (257) have no palette entry and give 0; the foreground
    // method counts as 7, white.
    std::int16_t i = colorIndex();
    return i > 0 && i < 256 ? std::uint8_t(lookUpRGB(std::uint8_t(i)) >> 16) : 0;
}

std::uint8_t OdCmEntityColor::green() const {
    if (isByColor())
        return std::uint8_t(m_value >> 8);
    std::int16_t i = colorIndex();
    return i > 0 && i < 256 ? std::uint8_t(lookUpRGB(std::uint8_t(i)) >> 8) : 0;
}

std::uint8_t OdCmEntityColor::blue() const {
    if (isByColor())
        return std::uint8_t(m_value);
    std::int16_t i = colorIndex();
    return i > 0 && i < 256 ? std::uint8_t(lookUpRGB(std::uint8_t(i))) : 0;
}

std::uint32_t OdCmEntityColor::lookUpRGB(std::uint8_t aci) {
    return aciTable()[aci];
}

std::uint8_t OdCmEntityColor::lookUpACI(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    int best = 1;
    long bestDist = -1;
    // Starting at 1 means ByBlock is never the answer. Only a strictly smaller distance replaces
    // the best, so the lowest index wins a tie: white gives 7, not 255.
    for (int i = 1; i < 256; ++i) {
        std::uint32_t v = aciTable()[std::size_t(i)];
        long dr = long(v >> 16 & 0xFF) - r, dg = long(v >> 8 & 0xFF) - g, db = long(v & 0xFF) - b;
        long d = dr * dr + dg * dg + db * db;
        if (bestDist < 0 || d < bestDist) {
            best = i;
            bestDist = d;
        }
    }
    return std::uint8_t(best);
}

OdString OdCmColor::colorNameForDisplay() const {
    if (isByLayer())
        return L"BYLAYER";
    if (isByBlock())
        return L"BYBLOCK";
    wchar_t buf[32];
    if (isByColor())
        std::swprintf(buf, 32, L"%d,%d,%d", red(), green(), blue());
    else
        std::swprintf(buf, 32, L"%d", colorIndex());
    return buf;
}

const ODCOLORREF* odcmAcadDarkPalette() {
    static const auto p = buildPalette(true);
    return p.data();
}

const ODCOLORREF* odcmAcadLightPalette() {
    static const auto p = buildPalette(false);
    return p.data();
}

const ODCOLORREF* odcmAcadPalette(ODCOLORREF background) {
    // The weights add up to 100, so the threshold is a grey of 128: 127 gives 12700 and the dark
    // palette, 128 gives 12800 and the light one.
    int lum = ODGETRED(background) * 30 + ODGETGREEN(background) * 59 + ODGETBLUE(background) * 11;
    return lum < 128 * 100 ? odcmAcadDarkPalette() : odcmAcadLightPalette();
}
