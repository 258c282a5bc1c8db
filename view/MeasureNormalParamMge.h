// The per-view hub of the measure and markup drawing settings: the sizes that follow the zoom (the
// drawing length shown as one millimetre, and the automatic text, arrow and cloud-arc sizes made
// from it), the stored values of the viewer settings, and the observers told which setting changed.
// A setter names its caller as sender, and the sender is not called back for its own change.
#pragma once

#include <functional>
#include <unordered_map>

#include "kit/db/CmColor.h"
#include "kit/gs/GsView.h"

// Which setting changed.
enum MeasureNormalParamChgType : int {
    kMNPPrecision = 0,
    kMNPMeasureSize = 1,
    kMNPMeasureAutoSize = 2,
    kMNPViewUnit = 3,
    kMNPAngularTl = 4,
    kMNPRegionFill = 5,
    kMNPRegionDefaultUnit = 6,
    kMNPMpEachSegDim = 9,
    kMNPMplEachSegDim = 10,
    kMNPAutoTextHeight = 11,
    kMNPTextHeight = 12,
    kMNPCloudLineType = 13,
    kMNPCloudLineColor = 14,
    kMNPAutoCloudArcLength = 15,
    kMNPCloudArcLength = 16,
    kMNPDimShapeFillColor = 17,
    kMNPColor = 18,
    kMNPLinetype = 19,
    kMNPLineWeight = 20,
    kMNPLinetypeScale = 21,
    kMNPMeasureLineColor = 22,
    kMNPMeasureTextColor = 23,
    kMNPLineArrowheadAutoSize = 24,
    kMNPLineArrowheadSize = 25,
    kMNPLineContinuousDraw = 26,
    kMNPOneArrowheadOnHead = 27,
    kMNPViewUnitAfter = 1000,
};

using MeasureParamObserverFn = std::function<void(int)>;

class CMeasureNormalParamMge {
public:
    CMeasureNormalParamMge(OdGsView* activeView, double systemDpi);

    void Subscribe(const void* key, MeasureParamObserverFn fn);
    void Unsubscribe(const void* key);
    // Every observer but the sender is told; observers may subscribe or unsubscribe meanwhile.
    void NotifyChanged(const void* sender, int id);

    // After a zoom (reason 0) or a layout switch (reason 3); other reasons change nothing.
    void UpdateForView(int reason, OdGsView* activeView, double systemDpi);
    // After the settings window stored new values.
    void UpdateFromSettings(const void* sender, OdGsView* activeView, double systemDpi);

    void SetPrecision(const void* sender, int precision);
    void SetMeasureAutoSize(const void* sender, bool on);
    void SetMeasureTextSize(const void* sender, float size);
    void SetMeasureArrowSize(float size);
    void SetMeasureAngularTl(const void* sender, int value);
    void SetMeasureRegionFill(const void* sender, int value);
    void SetMeasureRegionDefaultUnit(const void* sender, int value);
    void SetMpEachSegDim(const void* sender, int value);
    void SetMplEachSegDim(const void* sender, int value);
    void SetAutoTextHeight(const void* sender, bool on);
    void SetTextHeight(const void* sender, float height);
    void SetCloudLineType(const void* sender, int type);
    void SetCloudLineColor(const void* sender, const OdCmColor& color);
    void SetDimShapeFillColor(const void* sender, const OdCmColor& color);
    void SetAutoCloudArcLength(const void* sender, bool on);
    // A typed arc length (already within its bounds), stored and told (16).
    void SetCloudArcLength(const void* sender, float length);
    void SetLineArrowheadAutoSize(const void* sender, bool on);
    void SetLineArrowheadSize(float size);
    void SetLineContinuousDraw(const void* sender, int value);
    void SetOneArrowheadOnHead(const void* sender, int value);
    // Stored for this session only; the settings window saves them.
    void SetMeasureLineColor(const void* sender, const OdCmColor& color);
    void SetMeasureTextColor(const void* sender, const OdCmColor& color);

    OdCmColor GetCloudLineColor();
    OdCmColor GetDimShapeFillColor();
    // Drawing length per measured length: denominator over numerator of the stored measure scale.
    double GetScaleRatio() const;

    double GetViewUnit() const { return m_viewUnit; }
    bool IsMeasureAutoSize() const { return m_measureAutoSize != 0; }
    float GetMeasureArrowSize() const { return m_measureArrowSize; }
    float GetMeasureTextSize() const { return m_measureTextSize; }
    int GetPrecision() const { return m_precision; }
    bool IsAutoCloudArcLength() const { return m_autoCloudArcLength != 0; }
    float GetCloudArcLength() const { return m_cloudArcLength; }
    bool IsAutoTextHeight() const { return m_autoTextHeight != 0; }
    float GetTextHeight() const { return m_textHeight; }
    bool IsLineArrowheadAutoSize() const { return m_lineArrowheadAutoSize != 0; }
    float GetLineArrowheadSize() const { return m_lineArrowheadSize; }
    size_t ObserverCount() const { return m_observers.size(); }

private:
    void SetMeasureColor(const void* sender, const OdCmColor& color, bool line);

    double m_viewUnit = 0;
    int m_measureAutoSize = 0;
    float m_measureArrowSize = 0;
    float m_measureTextSize = 0;
    int m_precision = 0;
    int m_autoCloudArcLength = 0;
    float m_cloudArcLength = 0;
    int m_autoTextHeight = 0;
    float m_textHeight = 0;
    int m_lineArrowheadAutoSize = 0;
    float m_lineArrowheadSize = 0;
    std::unordered_map<const void*, MeasureParamObserverFn> m_observers;
};

// A colour stored in the viewer settings as the kit's 32-bit code; false for a code that no colour
// method stands behind (out is then unchanged).
bool ColorFromPacked(int packed, OdCmColor& out);

// The stored measure colours as kit colours: an index colour for indices 1 to 254, else the RGB.
OdCmColor MakeMeasureLineColor();
OdCmColor MakeMeasureTextColor();
