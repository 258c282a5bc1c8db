/*
 * Keeps the measure and markup parameters in step between the settings, a cached copy of the sizes
 * and the tools that use them. Automatic sizes are multiples of the view unit, the drawing length
 * that appears as one millimetre on screen, and are computed again when the view changes. The
 * setters store the new value first and then notify the observers, so a callback that reads back
 * gets the new state. Observers hear only the id of what changed and fetch the value themselves.
 */
#include "view/MeasureNormalParamMge.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "app/PVConfigMgr.h"
#include "kithost/KitDebugLog.h"
#include "kithost/KitViewHelpers.h"

namespace {

CPVConfigMgr& Cfg() {
    return *CPVConfigMgr::GetInstance();
}

void SaveCfg() {
    Cfg().Save();
}

// Without a view the unit is 0, and automatic sizes computed from it are 0 too until an update
// brings a view.
double ViewUnit(OdGsView* view, double dpi) {
    // The screen's pixels per millimetre over the view's pixels per unit: units shown as one millimetre.
    return view ? MillimetersToDrawingUnits(view, dpi) : 0.0;
}

// Text 3.5 mm high on screen: with 2 drawing units per millimetre the height is 7.
float MeasureTextSize(double unit) {
    return float(3.5 * unit);
}
// Shared by the arrowheads and the markup text height: 5 mm on screen, so a unit of 2 gives 10.
float FiveUnits(double unit) {
    return float(5 * unit);
}
// The length of a half circle 5 mm across, about 7.854 times the unit; a unit of 2 gives about
// 15.71.
float CloudArcLength(double unit) {
    return float(5 * std::numbers::pi * 0.5 * unit);
}

// An index from 1 to 254 wins over the rgb value. Otherwise, as with the 0 that SetMeasureColor
// stores for a true colour, rgb is used with red in the lowest byte: 0x0000FF is red.
OdCmColor MakeMeasureColor(int index, int rgb) {
    if (index < 1 || index > 254) {
        return OdCmColor::fromRGB(std::uint8_t(rgb & 0xFF), std::uint8_t((rgb >> 8) & 0xFF),
                                  std::uint8_t((rgb >> 16) & 0xFF));
    }
    return OdCmColor::fromACI(std::int16_t(index));
}

}  // namespace

// Unpacks a colour stored as one int, with the colour method in the top byte. Answers false for an
// unknown method and leaves out as it was, so the caller must supply its own default.
bool ColorFromPacked(int packed, OdCmColor& out) {
    // The cast comes before the shift because these values are negative as an int: 0xC3000006 must
    // give 0xC3, not a sign-extended number.
    const auto method = OdCmEntityColor::ColorMethod(std::uint32_t(packed) >> 24);
    switch (method) {
        case OdCmEntityColor::kByLayer:
        case OdCmEntityColor::kByBlock:
        case OdCmEntityColor::kByColor:
        case OdCmEntityColor::kByACI:
        case OdCmEntityColor::kByPen:
        case OdCmEntityColor::kForeground:
        case OdCmEntityColor::kNone:
            out.setColor(std::uint32_t(packed));
            return true;
        default:
            return false;
    }
}

// Takes each size from the settings, or from the view unit where its automatic flag is on.
// Computed sizes stay in the object here: nothing is written to the settings or saved.
CMeasureNormalParamMge::CMeasureNormalParamMge(OdGsView* activeView, double systemDpi) {
    m_viewUnit = ViewUnit(activeView, systemDpi);
    const TPVSettingData& s = Cfg().m_settingData;
    m_precision = s.measureprecision;
    m_measureAutoSize = s.measureautosize;
    m_measureTextSize = m_measureAutoSize ? MeasureTextSize(m_viewUnit) : s.measuretextsize;
    m_measureArrowSize = m_measureAutoSize ? FiveUnits(m_viewUnit) : s.measurearrowheadsize;
    m_autoCloudArcLength = Cfg().isautocloudlinearclen;
    m_cloudArcLength = m_autoCloudArcLength ? CloudArcLength(m_viewUnit) : Cfg().cloudlinearclen;
    m_autoTextHeight = Cfg().isautotextfontheight;
    m_textHeight = m_autoTextHeight ? FiveUnits(m_viewUnit) : Cfg().textfontheight;
    m_lineArrowheadAutoSize = Cfg().islineahsautosize;
    m_lineArrowheadSize = m_lineArrowheadAutoSize ? FiveUnits(m_viewUnit) : Cfg().linearrowheadsize;
}

// One callback per key: subscribing again with the same key replaces the earlier one.
void CMeasureNormalParamMge::Subscribe(const void* key, MeasureParamObserverFn fn) {
    m_observers[key] = std::move(fn);
}

void CMeasureNormalParamMge::Unsubscribe(const void* key) {
    m_observers.erase(key);
}

void CMeasureNormalParamMge::NotifyChanged(const void* sender, int id) {
    // Tools subscribe and unsubscribe as they start and end, which may happen inside a callback: walk a
    // list of the keys taken now, and ask the map again for each, so a key removed meanwhile is skipped
    // and one added meanwhile waits for the next change.
    std::vector<const void*> keys;
    keys.reserve(m_observers.size());
    for (const auto& entry : m_observers) {
        keys.push_back(entry.first);
    }
    for (const void* key : keys) {
        // The sender already knows of its own change. A null sender means every subscribed object
        // is told, the one that caused the change included.
        if (key == sender) {
            continue;
        }
        auto it = m_observers.find(key);
        if (it == m_observers.end()) {
            continue;
        }
        // Called through a copy, because the callback may unsubscribe its own key, which would
        // destroy the stored function while it runs.
        MeasureParamObserverFn fn = it->second;
        fn(id);
    }
}

// Recomputes the unit and the automatic sizes for reasons 0 and 3; for other reasons the old unit
// stays in use.
void CMeasureNormalParamMge::UpdateForView(int reason, OdGsView* activeView, double systemDpi) {
    if (reason != 0 && reason != 3) {
        return;
    }
    // Sizes that follow the zoom change the settings in memory only: a wheel step or a layout switch
    // writes no file; the next save a person causes, or the exit, stores them.
    m_viewUnit = ViewUnit(activeView, systemDpi);
    // Both unit notices go out before the sizes below are recomputed, so a callback that reads a
    // size now still gets the old one. The second notice starts after every observer has had the
    // first.
    NotifyChanged(nullptr, kMNPViewUnit);
    NotifyChanged(nullptr, kMNPViewUnitAfter);
    // Manual sizes do not follow the zoom. An automatic one is refreshed in the cache and in the
    // settings before its notice, so both sources agree for the observers.
    if (m_measureAutoSize) {
        m_measureTextSize = MeasureTextSize(m_viewUnit);
        m_measureArrowSize = FiveUnits(m_viewUnit);
        Cfg().m_settingData.measuretextsize = m_measureTextSize;
        Cfg().m_settingData.measurearrowheadsize = m_measureArrowSize;
        NotifyChanged(nullptr, kMNPMeasureSize);
    }
    if (m_autoCloudArcLength) {
        m_cloudArcLength = CloudArcLength(m_viewUnit);
        Cfg().cloudlinearclen = m_cloudArcLength;
        NotifyChanged(nullptr, kMNPCloudArcLength);
    }
    if (m_autoTextHeight) {
        m_textHeight = FiveUnits(m_viewUnit);
        Cfg().textfontheight = m_textHeight;
        NotifyChanged(nullptr, kMNPTextHeight);
    }
    if (m_lineArrowheadAutoSize) {
        m_lineArrowheadSize = FiveUnits(m_viewUnit);
        Cfg().linearrowheadsize = m_lineArrowheadSize;
        NotifyChanged(nullptr, kMNPLineArrowheadSize);
    }
}

// Brings the cached measure values in line with settings that were changed elsewhere, and sends
// notices for what differs. The unit is refreshed first because switching to automatic sizes below
// depends on it.
void CMeasureNormalParamMge::UpdateFromSettings(const void* sender, OdGsView* activeView, double systemDpi) {
    m_viewUnit = ViewUnit(activeView, systemDpi);
    NotifyChanged(nullptr, kMNPViewUnit);
    NotifyChanged(nullptr, kMNPViewUnitAfter);
    const TPVSettingData& s = Cfg().m_settingData;
    if (!s.measureautosize) {
        if (m_measureAutoSize) {
            m_measureAutoSize = 0;
            NotifyChanged(sender, kMNPMeasureAutoSize);
        }
        bool changed = false;
        // The tolerance keeps rounding noise from counting as a change: 2.5 against 2.500001 sends
        // no notice.
        if (std::fabs(s.measuretextsize - m_measureTextSize) > 1e-5) {
            m_measureTextSize = s.measuretextsize;
            changed = true;
        }
        if (std::fabs(s.measurearrowheadsize - m_measureArrowSize) > 1e-5) {
            m_measureArrowSize = s.measurearrowheadsize;
            changed = true;
        }
        if (changed) {
            NotifyChanged(sender, kMNPMeasureSize);
        }
    } else if (!m_measureAutoSize) {
        // Only the switch from manual to automatic needs work here; both sizes are ready before
        // the first notice. If the mode was automatic already, the sizes stored in the settings
        // are ignored.
        m_measureAutoSize = 1;
        m_measureTextSize = MeasureTextSize(m_viewUnit);
        m_measureArrowSize = FiveUnits(m_viewUnit);
        NotifyChanged(sender, kMNPMeasureSize);
        NotifyChanged(sender, kMNPMeasureAutoSize);
    }
    if (s.measureprecision != m_precision) {
        m_precision = s.measureprecision;
        NotifyChanged(sender, kMNPPrecision);
    }
    // Sent on each call without a comparison: the colour is read from the settings whenever
    // MakeMeasureLineColor is called.
    NotifyChanged(sender, kMNPMeasureLineColor);
}

void CMeasureNormalParamMge::SetPrecision(const void* sender, int precision) {
    m_precision = precision;
    Cfg().m_settingData.measureprecision = precision;
    SaveCfg();
    NotifyChanged(sender, kMNPPrecision);
}

// Switching on replaces both sizes with computed ones and announces them before the flag.
// Switching off keeps the last sizes as the manual ones, so nothing jumps on screen.
void CMeasureNormalParamMge::SetMeasureAutoSize(const void* sender, bool on) {
    m_measureAutoSize = on ? 1 : 0;
    Cfg().m_settingData.measureautosize = m_measureAutoSize;
    if (on) {
        m_measureTextSize = MeasureTextSize(m_viewUnit);
        m_measureArrowSize = FiveUnits(m_viewUnit);
        Cfg().m_settingData.measuretextsize = m_measureTextSize;
        Cfg().m_settingData.measurearrowheadsize = m_measureArrowSize;
    }
    SaveCfg();
    if (on) {
        NotifyChanged(sender, kMNPMeasureSize);
    }
    NotifyChanged(sender, kMNPMeasureAutoSize);
}

// The sender is not passed on, so the caller is notified as well. The automatic flag is left
// alone: while it is on, the next view update replaces this size.
void CMeasureNormalParamMge::SetMeasureTextSize(const void*, float size) {
    m_measureTextSize = size;
    Cfg().m_settingData.measuretextsize = size;
    SaveCfg();
    NotifyChanged(nullptr, kMNPMeasureSize);
}

void CMeasureNormalParamMge::SetMeasureArrowSize(float size) {
    m_measureArrowSize = size;
    Cfg().m_settingData.measurearrowheadsize = size;
    SaveCfg();
    NotifyChanged(nullptr, kMNPMeasureSize);
}

// Makes setters for options that live in the settings alone: they have no cached member to keep in
// step.
#define NP_HUB_INT_SETTER(Name, member, id)                            \
    void CMeasureNormalParamMge::Name(const void* sender, int value) { \
        Cfg().member = value;                                          \
        SaveCfg();                                                     \
        NotifyChanged(sender, id);                                     \
    }
NP_HUB_INT_SETTER(SetMeasureAngularTl, ismeasureangulartl, kMNPAngularTl)
NP_HUB_INT_SETTER(SetMeasureRegionFill, ismeasureregionfill, kMNPRegionFill)
NP_HUB_INT_SETTER(SetMeasureRegionDefaultUnit, ismeasureregiondefaultunit, kMNPRegionDefaultUnit)
NP_HUB_INT_SETTER(SetMpEachSegDim, ismpeachsegdim, kMNPMpEachSegDim)
NP_HUB_INT_SETTER(SetMplEachSegDim, ismpleachsegdim, kMNPMplEachSegDim)
NP_HUB_INT_SETTER(SetCloudLineType, cloudlinetype, kMNPCloudLineType)
NP_HUB_INT_SETTER(SetLineContinuousDraw, islinecontinuousdraw, kMNPLineContinuousDraw)
NP_HUB_INT_SETTER(SetOneArrowheadOnHead, isonearrowheadonhead, kMNPOneArrowheadOnHead)
#undef NP_HUB_INT_SETTER

void CMeasureNormalParamMge::SetAutoTextHeight(const void* sender, bool on) {
    m_autoTextHeight = on ? 1 : 0;
    Cfg().isautotextfontheight = m_autoTextHeight;
    // As with the measure sizes, switching off leaves the last computed height in force as the
    // fixed one.
    if (on) {
        m_textHeight = FiveUnits(m_viewUnit);
        Cfg().textfontheight = m_textHeight;
    }
    SaveCfg();
    if (on) {
        NotifyChanged(sender, kMNPTextHeight);
    }
    NotifyChanged(sender, kMNPAutoTextHeight);
}

void CMeasureNormalParamMge::SetTextHeight(const void*, float height) {
    m_textHeight = height;
    Cfg().textfontheight = height;
    SaveCfg();
    NotifyChanged(nullptr, kMNPTextHeight);
}

// Stored packed with its method byte, the form that GetCloudLineColor hands to ColorFromPacked.
void CMeasureNormalParamMge::SetCloudLineColor(const void* sender, const OdCmColor& color) {
    Cfg().cloudlineclr = int(color.color());
    SaveCfg();
    NotifyChanged(sender, kMNPCloudLineColor);
}

void CMeasureNormalParamMge::SetDimShapeFillColor(const void* sender, const OdCmColor& color) {
    Cfg().dimshapefillclr = int(color.color());
    SaveCfg();
    NotifyChanged(sender, kMNPDimShapeFillColor);
}

void CMeasureNormalParamMge::SetAutoCloudArcLength(const void* sender, bool on) {
    m_autoCloudArcLength = on ? 1 : 0;
    Cfg().isautocloudlinearclen = m_autoCloudArcLength;
    // The length must be in the settings before the save below, so that the file never holds the
    // new flag with an old length.
    if (on) {
        m_cloudArcLength = CloudArcLength(m_viewUnit);
        Cfg().cloudlinearclen = m_cloudArcLength;
    }
    SaveCfg();
    if (on) {
        NotifyChanged(sender, kMNPCloudArcLength);
    }
    NotifyChanged(sender, kMNPAutoCloudArcLength);
}

// Here the sender is left out of the notice, unlike in SetTextHeight and SetLineArrowheadSize,
// which tell everyone.
void CMeasureNormalParamMge::SetCloudArcLength(const void* sender, float length) {
    m_cloudArcLength = length;
    Cfg().cloudlinearclen = length;
    SaveCfg();
    NotifyChanged(sender, kMNPCloudArcLength);
}

void CMeasureNormalParamMge::SetLineArrowheadAutoSize(const void* sender, bool on) {
    m_lineArrowheadAutoSize = on ? 1 : 0;
    Cfg().islineahsautosize = m_lineArrowheadAutoSize;
    if (on) {
        m_lineArrowheadSize = FiveUnits(m_viewUnit);
        Cfg().linearrowheadsize = m_lineArrowheadSize;
    }
    SaveCfg();
    if (on) {
        NotifyChanged(sender, kMNPLineArrowheadSize);
    }
    NotifyChanged(sender, kMNPLineArrowheadAutoSize);
}

void CMeasureNormalParamMge::SetLineArrowheadSize(float size) {
    m_lineArrowheadSize = size;
    Cfg().linearrowheadsize = size;
    SaveCfg();
    NotifyChanged(nullptr, kMNPLineArrowheadSize);
}

// Stores a colour as an index and rgb pair for MakeMeasureColor. Colours by layer or by block are
// ignored without a notice, as the pair cannot express them.
void CMeasureNormalParamMge::SetMeasureColor(const void* sender, const OdCmColor& color, bool line) {
    if (color.isByLayer() || color.isByBlock()) {
        return;
    }
    int index = 0;
    int rgb = 0;
    if (color.isByColor()) {
        // Red goes in the lowest byte: red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023.
        // The index stays 0, which marks the rgb value as the one to use.
        rgb = int(color.red()) | (int(color.green()) << 8) | (int(color.blue()) << 16);
    } else {
        index = color.colorIndex();
        // Values outside the palette become 0, so reading falls back to the rgb value, green.
        if (index >= 256) {
            index = 0;
        }
        rgb = 0x00FF00;
    }
    TPVSettingData& s = Cfg().m_settingData;
    (line ? s.measurelineclrindex : s.measuretextclrindex) = index;
    (line ? s.measurelineclr : s.measuretextclr) = rgb;
    NotifyChanged(sender, line ? kMNPMeasureLineColor : kMNPMeasureTextColor);
}

void CMeasureNormalParamMge::SetMeasureLineColor(const void* sender, const OdCmColor& color) {
    SetMeasureColor(sender, color, true);
}

void CMeasureNormalParamMge::SetMeasureTextColor(const void* sender, const OdCmColor& color) {
    SetMeasureColor(sender, color, false);
}

OdCmColor CMeasureNormalParamMge::GetCloudLineColor() {
    OdCmColor color;
    const int stored = Cfg().cloudlineclr;
    // 0 stands for a colour never stored: the default is then written and saved, so a first read
    // can write the settings file. A value that cannot be unpacked gives the same default but
    // stays in the settings untouched.
    if (stored != 0) {
        if (!ColorFromPacked(stored, color)) {
            color = OdCmColor::fromACI(6);
        }
        return color;
    }
    color = OdCmColor::fromACI(6);
    Cfg().cloudlineclr = int(color.color());
    SaveCfg();
    return color;
}

OdCmColor CMeasureNormalParamMge::GetDimShapeFillColor() {
    OdCmColor color;
    const int stored = Cfg().dimshapefillclr;
    if (stored != 0) {
        if (!ColorFromPacked(stored, color)) {
            color = OdCmColor(OdCmEntityColor::kNone);
        }
        return color;
    }
    // The default is the method for no colour. Its packed form is not 0, so the next call finds it
    // stored and saves nothing.
    color = OdCmColor(OdCmEntityColor::kNone);
    Cfg().dimshapefillclr = int(color.color());
    SaveCfg();
    return color;
}

// Answers the denominator over the numerator, the factor from drawn to real length: 1:100 gives
// 100, 2:1 gives 0.5 and 2:3 gives 1.5.
double CMeasureNormalParamMge::GetScaleRatio() const {
    const unsigned n = unsigned(Cfg().m_settingData.measurescalenum);
    const unsigned d = unsigned(Cfg().m_settingData.measurescaleden);
    // A hand-edited settings file may hold a zero: measure at 1:1 rather than divide by it.
    if (n == 0 || d == 0) {
        LogDebug(L"Measure scale %u/%u has a zero part, using 1", n, d);
        return 1.0;
    }
    if (n == d) {
        return 1.0;
    }
    if (n < d && d % n == 0) {
        return double(d / n);
    }
    return double(d) / double(n);
}

// Reads the settings at each call, so a colour set through SetMeasureLineColor shows at once,
// without a manager object at hand.
OdCmColor MakeMeasureLineColor() {
    const TPVSettingData& s = Cfg().m_settingData;
    return MakeMeasureColor(s.measurelineclrindex, s.measurelineclr);
}

OdCmColor MakeMeasureTextColor() {
    const TPVSettingData& s = Cfg().m_settingData;
    return MakeMeasureColor(s.measuretextclrindex, s.measuretextclr);
}
