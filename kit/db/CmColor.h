#pragma once

#include <cstdint>
#include <memory>

#include "kit/runtime/OdString.h"

// 0x00BBGGRR, as the platform's COLORREF.
using ODCOLORREF = std::uint32_t;
constexpr ODCOLORREF ODRGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return ODCOLORREF(r) | (ODCOLORREF(g) << 8) | (ODCOLORREF(b) << 16);
}
constexpr std::uint8_t ODGETRED(ODCOLORREF c) {
    return std::uint8_t(c & 0xFF);
}
constexpr std::uint8_t ODGETGREEN(ODCOLORREF c) {
    return std::uint8_t((c >> 8) & 0xFF);
}
constexpr std::uint8_t ODGETBLUE(ODCOLORREF c) {
    return std::uint8_t((c >> 16) & 0xFF);
}

namespace OdCmEntityColorNs {}

// An entity's colour in the compact form stored with every entity: a method and, for true colours, RGB
// or, for ACI, an index.
class OdCmEntityColor {
public:
    enum ColorMethod : std::uint8_t {
        kByLayer = 0xC0,
        kByBlock = 0xC1,
        kByColor = 0xC2,  // true colour
        kByACI = 0xC3,
        kByPen = 0xC4,
        kForeground = 0xC5,
        kByDgnIndex = 0xC7,
        kNone = 0xC8
    };
    // ACI numbers with a meaning of their own.
    enum ACIcolorMethod : std::int16_t {
        kACIbyBlock = 0,
        kACIRed = 1,
        kACIYellow = 2,
        kACIGreen = 3,
        kACICyan = 4,
        kACIBlue = 5,
        kACImagenta = 6,
        kACIforeground = 7,
        kACIbyLayer = 256,
        kACInone = 257
    };

    OdCmEntityColor() = default;
    OdCmEntityColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) { setRGB(r, g, b); }
    explicit OdCmEntityColor(ColorMethod m) { setColorMethod(m); }

    ColorMethod colorMethod() const { return ColorMethod(m_value >> 24); }
    void setColorMethod(ColorMethod m);
    bool isByLayer() const {
        return colorMethod() == kByLayer || (colorMethod() == kByACI && colorIndex() == kACIbyLayer);
    }
    bool isByBlock() const {
        return colorMethod() == kByBlock || (colorMethod() == kByACI && colorIndex() == kACIbyBlock);
    }
    bool isByColor() const { return colorMethod() == kByColor; }
    bool isByACI() const { return colorMethod() == kByACI; }
    bool isForeground() const {
        return colorMethod() == kForeground || (isByACI() && colorIndex() == kACIforeground);
    }
    bool isNone() const { return colorMethod() == kNone; }

    // ACI number (also 0 ByBlock and 256 ByLayer); for true colours the nearest ACI.
    std::int16_t colorIndex() const;
    void setColorIndex(std::int16_t aci);
    void setRGB(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    std::uint8_t red() const;
    std::uint8_t green() const;
    std::uint8_t blue() const;
    // The method byte over 0x00RRGGBB (true colour) or the index: the form DWG and DXF 420 carry.
    std::uint32_t color() const { return m_value; }
    void setColor(std::uint32_t raw) { m_value = raw; }

    bool operator==(const OdCmEntityColor& o) const { return m_value == o.m_value; }

    // The 256 colours of the standard index palette (entry 7 white) and their nearest index for RGB.
    static std::uint32_t lookUpRGB(std::uint8_t aci);  // 0x00RRGGBB
    static std::uint8_t lookUpACI(std::uint8_t r, std::uint8_t g, std::uint8_t b);

private:
    std::uint32_t m_value = std::uint32_t(kByLayer) << 24;
};

// The full colour with its optional colour-book name.
class OdCmColor : public OdCmEntityColor {
public:
    OdCmColor() = default;
    explicit OdCmColor(ColorMethod m) : OdCmEntityColor(m) {}
    OdCmColor(const OdCmEntityColor& c) : OdCmEntityColor(c) {}  // NOLINT(google-explicit-constructor)
    OdCmColor(const OdCmColor& o) : OdCmEntityColor(o), m_names(o.m_names ? std::make_unique<Names>(*o.m_names) : nullptr) {}
    OdCmColor(OdCmColor&&) noexcept = default;
    OdCmColor& operator=(const OdCmColor& o) {
        if (this != &o) {
            OdCmEntityColor::operator=(o);
            m_names = o.m_names ? std::make_unique<Names>(*o.m_names) : nullptr;
        }
        return *this;
    }
    OdCmColor& operator=(OdCmColor&&) noexcept = default;
    ~OdCmColor() = default;

    static OdCmColor fromACI(std::int16_t aci) {
        OdCmColor c;
        c.setColorIndex(aci);
        return c;
    }
    static OdCmColor fromRGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        OdCmColor c;
        c.setRGB(r, g, b);
        return c;
    }

    const OdString& colorName() const { return m_names ? m_names->color : noName(); }
    const OdString& bookName() const { return m_names ? m_names->book : noName(); }
    void setNames(const OdString& colorName, const OdString& bookName = OdString()) {
        if (colorName.isEmpty() && bookName.isEmpty())
            m_names.reset();
        else
            m_names = std::make_unique<Names>(Names{colorName, bookName});
    }
    OdCmEntityColor entityColor() const { return *this; }
    // "BYLAYER", "BYBLOCK", "1" .. "255" or "r,g,b", as property panels show a colour.
    OdString colorNameForDisplay() const;

    bool operator==(const OdCmColor& o) const {
        return color() == o.color() && colorName() == o.colorName() && bookName() == o.bookName();
    }

private:
    // Only colour-book colours have names: they are kept out of line, and a plain colour is its value.
    struct Names {
        OdString color;
        OdString book;
    };
    static const OdString& noName() {
        static const OdString kNone;
        return kNone;
    }
    std::unique_ptr<Names> m_names;
};

// The transparency of an entity or layer: ByLayer, ByBlock or an alpha (255 opaque).
class OdCmTransparency {
public:
    enum transparencyMethod : std::uint8_t { kByLayer = 0, kByBlock = 1, kByAlpha = 2, kErrorValue = 3 };
    OdCmTransparency() = default;
    explicit OdCmTransparency(std::uint8_t alpha) { setAlpha(alpha); }
    explicit OdCmTransparency(transparencyMethod m) : m_value(std::uint32_t(m) << 24) {}

    transparencyMethod method() const { return transparencyMethod(m_value >> 24); }
    bool isByLayer() const { return method() == kByLayer; }
    bool isByBlock() const { return method() == kByBlock; }
    bool isByAlpha() const { return method() == kByAlpha; }
    std::uint8_t alpha() const { return isByAlpha() ? std::uint8_t(m_value & 0xFF) : 255; }
    void setAlpha(std::uint8_t a) { m_value = (std::uint32_t(kByAlpha) << 24) | a; }
    void setMethod(transparencyMethod m) {
        m_value = std::uint32_t(m) << 24 | (m == kByAlpha ? (m_value & 0xFF) : 0);
    }
    // The form of DXF group 440 and the DWG value.
    std::uint32_t serializeOut() const { return m_value; }
    void serializeIn(std::uint32_t v) { m_value = v; }
    bool operator==(const OdCmTransparency& o) const { return m_value == o.m_value; }

private:
    std::uint32_t m_value = 0;
};

// The index palette for a dark background (entry 7 white) and for a light one (entry 7 black), as
// ODCOLORREF; 256 entries each.
const ODCOLORREF* odcmAcadDarkPalette();
const ODCOLORREF* odcmAcadLightPalette();
// The palette that suits a background colour.
const ODCOLORREF* odcmAcadPalette(ODCOLORREF background);
