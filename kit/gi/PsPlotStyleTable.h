#pragma once
// Plot style tables: the colour-dependent tables (.ctb, one style per ACI colour 1..255) and the named
// tables (.stb, styles by name) in their published file layout: a 48-byte text header naming the kind,
// the checksum and both lengths of the body, then the body as a zlib stream of "key=value" lines with
// braced groups.
#include <cstdint>
#include <string>
#include <vector>

#include "kit/db/CmColor.h"
#include "kit/runtime/RxObject.h"

// What one plot style asks of the output.
class OdPsPlotStyleData {
public:
    // Bits of the colour policy.
    enum ColorPolicy { kDither = 1, kGrayscale = 2 };
    // The style's own colour, or none when it keeps the object's colour.
    bool hasColor() const { return m_hasColor; }
    ODCOLORREF color() const { return m_color; }
    void setColor(ODCOLORREF c) {
        m_color = c;
        m_hasColor = true;
    }
    void setObjectColor() { m_hasColor = false; }
    int colorPolicy() const { return m_policy; }
    void setColorPolicy(int policy) { m_policy = policy; }
    // Lineweight in millimetres; below 0 keeps the object's lineweight.
    double lineweight() const { return m_lineweight; }
    void setLineweight(double mm) { m_lineweight = mm; }
    // Screening in percent (100: the colour as it is).
    int screening() const { return m_screening; }
    void setScreening(int percent) { m_screening = percent; }
    // Line ends and joins as the file numbers them (4 and 5 follow the object).
    int endStyle() const { return m_endStyle; }
    int joinStyle() const { return m_joinStyle; }
    void setEndStyle(int v) { m_endStyle = v; }
    void setJoinStyle(int v) { m_joinStyle = v; }
    // The output colour of an object colour c: the style's colour, then screening toward white, then
    // grey when the policy asks for it.
    ODCOLORREF apply(ODCOLORREF c) const;

private:
    bool m_hasColor = false;
    ODCOLORREF m_color = 0;
    int m_policy = 0;
    double m_lineweight = -1;
    int m_screening = 100;
    int m_endStyle = 4;
    int m_joinStyle = 5;
};

class OdPsPlotStyleTable : public OdRxObject {
    ODRX_DECLARE_MEMBERS(OdPsPlotStyleTable);

public:
    struct Style {
        OdString name;
        OdString localizedName;
        OdString description;
        OdPsPlotStyleData data;
    };
    OdPsPlotStyleTable() = default;
    // Colour-dependent (.ctb) or named (.stb).
    bool isAciTableAvailable() const { return m_aci; }
    const OdString& description() const { return m_description; }
    int styleCount() const { return int(m_styles.size()); }
    const Style& styleAt(int i) const { return m_styles[std::size_t(i)]; }
    // The style of ACI colour aci (1..255) in a colour-dependent table; false when there is none.
    bool styleOfColor(int aci, OdPsPlotStyleData& data) const;
    // The named style (names compare without regard to case); false when the table has none.
    bool styleOfName(const OdString& name, OdPsPlotStyleData& data) const;

    // Reads a table file's bytes; eOk, or eInvalidInput for bytes that are not a plot style table
    // (wrong header, checksum or lengths, a body that does not inflate).
    OdResult load(const std::vector<std::uint8_t>& bytes);
    OdResult loadFile(const OdString& path);

private:
    bool parseBody(const std::string& text);
    bool m_aci = false;
    OdString m_description;
    std::vector<Style> m_styles;
};
using OdPsPlotStyleTablePtr = OdSmartPtr<OdPsPlotStyleTable>;
