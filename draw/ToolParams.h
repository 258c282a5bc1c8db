// The parameter records of the markup tools: what the user set for texts, leaders, line-like tools
// and colour fills. One record is shared by a tool, its settings window and the objects that build
// entities from it, so a change made in the window is seen at the tool's next use of the field. The
// settings copies derive from these records and also store every change (ToolParamsForCfg.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/db/CmColor.h"
#include "kit/db/DbObjectId.h"
#include "view/ToolCfgWindows.h"

// Font, faces, colour and height of a text; with bold and italic the font name selects the text style.
class CDETextBaseParam {
public:
    virtual ~CDETextBaseParam() = default;
    virtual void SetFontName(const std::wstring& name) { m_fontName = name; }
    virtual void SetBold(int bold) { m_bold = bold; }
    virtual void SetItalic(int italic) { m_italic = italic; }
    virtual void SetColor(OdCmColor color) { m_color = color; }
    virtual void SetAutoHeight(int on) { m_autoHeight = on; }
    virtual void SetHeight(double height) { m_height = height; }

    std::wstring m_fontName;
    int m_bold = 0;
    int m_italic = 0;
    OdCmColor m_color{OdCmEntityColor::kByLayer};
    int m_autoHeight = 0;
    double m_height = 100.0;
};

// The single-line text tool's record: the text and its automatic numbering.
class CDESingleTextData : public CDETextBaseParam {
public:
    virtual void SetAutoNumber(int on) { m_autoNumber = on; }
    virtual void SetStartNumber(int number) { m_startNumber = number; }
    virtual void SetNumberFirst(int first) { m_numberFirst = first; }
    virtual void SetText(const std::wstring& text) { m_text = text; }

    int m_autoNumber = 0;
    int m_startNumber = 1;
    int m_numberFirst = 1;  // 1: "%d%s", 0: "%s%d"
    std::wstring m_text;
};

// The multi-line text tool's record: plain text as typed with coloured runs, alignment and spacing.
// Whether a "\U+XXXX" symbol code starts at text[at]: the symbol menus insert them as code text, and
// they stay codes in the contents.
bool IsMTextSymbolCode(const std::wstring& text, size_t at);

class CDEMulLineTextData : public CDETextBaseParam {
public:
    // A coloured stretch of the text, from a character index on.
    struct TSubColorInfo {
        int position = 0;
        OdCmColor color;
    };

    virtual void SetAlignment(int alignment) { m_alignment = alignment; }
    virtual void SetLineSpacing(double factor) { m_lineSpacing = factor; }
    virtual void SetWidthFactor(double factor) { m_widthFactor = factor; }

    // Copies every field from another record; the runs are copied, never shared.
    CDEMulLineTextData& Assign(const CDEMulLineTextData& source);
    // The contents of an MText entity: the text with the run colours and the width code. Characters
    // that the MText format reads as codes (backslash and braces) are escaped, so the text shows as typed.
    std::wstring BuildMTextContents() const;
    // "\W<factor>;" when the width factor is not 1, else empty.
    std::wstring GetWidthFactorCode() const;

    int m_alignment = 0;  // 0 left, 1 centre, 2 right
    double m_lineSpacing = 1.0;
    double m_widthFactor = 1.0;
    std::wstring m_text;
    std::vector<std::shared_ptr<TSubColorInfo>> m_colorRuns;
};

// The arrow leader: texts above and below the line, their placement and the head shape.
class CDELeaderDimensionData : public TQZDrawToolParam {
public:
    virtual ~CDELeaderDimensionData() = default;
    virtual void SetUpperText(const std::wstring& text) { m_upperText = text; }
    virtual void SetLowerText(const std::wstring& text) { m_lowerText = text; }
    virtual void SetTextAlignType(int type) { m_textAlignType = type; }
    virtual void SetHeadShapeType(int type) { m_headShapeType = type; }

    std::wstring m_upperText = L"上";
    std::wstring m_lowerText = L"下";
    int m_textAlignType = 0;
    int m_headShapeType = 0;  // 0 arrow, 1 dot, 2 cross, 3 none
};

// The multi-leader: texts, their alignment, a fixed angle (1..4: 30, 45, 60, 90 degrees) and the head.
class CDEMLeaderDimensionData : public TQZDrawToolParam {
public:
    virtual ~CDEMLeaderDimensionData() = default;
    virtual void SetUpperText(const std::wstring& text) { m_upperText = text; }
    virtual void SetLowerText(const std::wstring& text) { m_lowerText = text; }
    virtual void SetTextAlignType(int type) { m_textAlignType = type; }
    virtual void SetFixedAngleType(int type) { m_fixedAngleType = type; }
    virtual void SetHeadShapeType(int type) { m_headShapeType = type; }

    std::wstring m_upperText = L"上";
    std::wstring m_lowerText = L"下";
    int m_textAlignType = 0;
    int m_fixedAngleType = 0;
    int m_headShapeType = 0;
};

// The construction-note leader: a note of CR LF separated lines, its placement and the circle point.
class CDELTLeaderDimensionData : public TQZDrawToolParam {
public:
    virtual ~CDELTLeaderDimensionData() = default;
    virtual void SetText(const std::wstring& text) { m_text = text; }
    virtual void SetTextAlignType(int type) { m_textAlignType = type; }
    virtual void SetHasCirclePoint(int on) { m_hasCirclePoint = on; }

    // Appends the lines of the note to an empty list; an empty note is one empty line.
    void SplitTextLines(std::vector<std::wstring>& lines) const;

    std::wstring m_text = L"第一行\r\n第二行";
    int m_textAlignType = 0;
    int m_hasCirclePoint = 0;
};

// Colour, fill, linetype, lineweight and linetype scale of the line-like tools. The getters take a
// refresh flag: the plain record ignores it, the settings copies reload the field first.
class CDELineBaseParam : public TQZDrawToolParam {
public:
    virtual ~CDELineBaseParam() = default;
    virtual OdCmColor GetColor(int refresh);
    virtual std::shared_ptr<OdCmColor> GetFillColor(int refresh);
    virtual OdDbObjectId GetLinetype(int refresh);
    virtual int GetLineWeight(int refresh);
    virtual double GetLinetypeScale(int refresh);
    virtual void SetColor(OdCmColor color) { m_color = color; }
    // Empty clears the fill; otherwise the record keeps its own copy of the colour.
    virtual void SetFillColor(std::shared_ptr<OdCmColor> color);
    virtual void SetLinetype(OdDbObjectId id) { m_linetype = id; }
    virtual void SetLineWeight(int weight) { m_lineWeight = weight; }
    virtual void SetLinetypeScale(double scale) { m_linetypeScale = scale; }

    // The settings window that edits the record; the copies send their notices in its name.
    const void* m_sender = nullptr;
    OdCmColor m_color = OdCmColor::fromACI(7);
    std::shared_ptr<OdCmColor> m_fillColor;
    OdDbObjectId m_linetype;
    int m_lineWeight = -3;  // by the drawing's default
    double m_linetypeScale = 1.0;
};

// The polyline tool's record: the kind of the next segment (1 line, 0 arc) and the widths.
class CDEPolylineParam : public CDELineBaseParam {
public:
    int m_segmentKind = 1;
    double m_constantWidth = 0.0;
    double m_startWidth = 0.0;
    double m_endWidth = 0.0;
};

// The colour fill's record: how the region is found, the fill colour and the opacity in percent.
class CDEHatchClrParam {
public:
    virtual ~CDEHatchClrParam() = default;
    virtual void SetRegionMode(int mode) { m_regionMode = mode; }
    virtual void SetFillColor(OdCmColor color) { m_fillColor = color; }
    virtual void SetOpacity(int percent) { m_opacity = percent; }

    int m_regionMode = 0;
    OdCmColor m_fillColor = OdCmColor::fromACI(8);
    int m_opacity = 100;
};
