// The rubber band a tool shows from its first point to the cursor: dashed, with its length written
// above it and, when asked, the angle it makes with the screen's horizontal marked with dots and
// written beside the arc.
#pragma once

#include <cstdint>
#include <memory>

#include "kit/runtime/OdString.h"
#include "view/tools/QZTransientDrawable.h"

class CRubberBand : public CQZTransientDrawable {
public:
    ODRX_DECLARE_MEMBERS(CRubberBand);
    CRubberBand() = default;

    // Attaches the band (start and end at the start point) to the view of the record.
    void Init(OdDbDatabasePtr database, const std::shared_ptr<TEntityAddToViewParam>& param,
              const OdGePoint3d& start, double textHeight, int precision, double lengthFactor, int angle,
              int dashed, int lengthLabel);

    void SetStartPoint(const OdGePoint3d& p) { m_start = p; }
    void SetEndPoint(const OdGePoint3d& p) { m_end = p; }
    const OdGePoint3d& StartPoint() const { return m_start; }
    const OdGePoint3d& EndPoint() const { return m_end; }
    void SetExtension(int on, int fromEnd) {
        m_extension = on;
        m_extensionFromEnd = fromEnd;
    }
    void SetTextHeight(double h) { m_textHeight = h; }
    // Line, angle marker, length text and angle text colour indices.
    void SetColors(std::uint16_t line, std::uint16_t marker, std::uint16_t lengthText,
                   std::uint16_t angleText) {
        m_lineColor = line;
        m_markerColor = marker;
        m_lengthTextColor = lengthText;
        m_angleTextColor = angleText;
    }
    // The length label of the last draw.
    const OdString& LabelText() const { return m_label; }

    // The length as the label shows it: fixed-point with the precision, whole units (truncated) at 0.
    static OdString FormatLength(double length, int precision);

    void viewportDraw(OdGiViewportDraw* vd) const override;

private:
    // The dotted angle marker and its label; false when the band points right along the horizontal.
    bool DrawAngle(OdGiViewportDraw* vd) const;

    int m_dashed = 1;
    int m_lengthLabel = 1;
    int m_extension = 0;
    int m_angle = 0;
    int m_extensionFromEnd = 0;
    double m_textHeight = 300.0;
    int m_precision = 2;
    double m_lengthFactor = 1.0;
    std::uint16_t m_lineColor = 40;
    std::uint16_t m_markerColor = 7;
    std::uint16_t m_lengthTextColor = 40;
    std::uint16_t m_angleTextColor = 7;
    OdGePoint3d m_start;
    OdGePoint3d m_end;
    mutable OdString m_label;
};
using CRubberBandPtr = OdSmartPtr<CRubberBand>;
