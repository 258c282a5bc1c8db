#pragma once
// The plot-settings validator: the plot devices ("None" and the program's printers, in their order),
// each device's papers by canonical and locale name, and the setters that keep a plot settings object
// consistent with them (paper size and margins follow the paper). Every setter answers eOk on success.
#include <memory>
#include <vector>

#include "kit/db/DbPlotSettings.h"
#include "kit/runtime/OdArray.h"

// One paper of a plot device: sizes and printable margins in millimetres, portrait.
struct OdPlotMediaInfo {
    OdString canonicalName;
    OdString localeName;
    double width = 0, height = 0;
    double left = 0, bottom = 0, right = 0, top = 0;
};

// Where the validator learns the plot devices: the printers of the platform, installed at start-up.
class OdPlotDeviceSource {
public:
    virtual ~OdPlotDeviceSource() = default;
    virtual std::vector<OdString> deviceNames() = 0;
    virtual std::vector<OdPlotMediaInfo> media(const OdString& device) = 0;
};
void odDbSetPlotDeviceSource(std::shared_ptr<OdPlotDeviceSource> source);

class OdDbPlotSettingsValidator : public OdRxObject {
    ODRX_DECLARE_MEMBERS(OdDbPlotSettingsValidator);

public:
    // The device "None" stands for no device; its one paper is "none_user_media".
    static const wchar_t* kNoDevice;
    static const wchar_t* kNoDeviceMedia;

    // device must be listed; media must be one of its papers, or empty to keep the settings' paper
    // when the device has it (else the device's first).
    OdResult setPlotCfgName(OdDbPlotSettings* ps, const OdString& device, const OdString& canonicalMedia = OdString());
    OdResult setCanonicalMediaName(OdDbPlotSettings* ps, const OdString& canonicalMedia);
    // The paper image origin stays as stored: converting it is the caller's business.
    OdResult setPlotPaperUnits(OdDbPlotSettings* ps, OdDbPlotSettings::PlotPaperUnits units);
    OdResult setPlotRotation(OdDbPlotSettings* ps, OdDbPlotSettings::PlotRotation rotation);
    OdResult setPlotCentered(OdDbPlotSettings* ps, bool centered);
    OdResult setPlotType(OdDbPlotSettings* ps, OdDbPlotSettings::PlotType type);
    OdResult setPlotWindowArea(OdDbPlotSettings* ps, double xmin, double ymin, double xmax, double ymax);
    OdResult setUseStandardScale(OdDbPlotSettings* ps, bool standard);
    OdResult setCustomPrintScale(OdDbPlotSettings* ps, double numerator, double denominator);
    OdResult setStdScaleType(OdDbPlotSettings* ps, int type);  // 0: scale to fit
    void plotDeviceList(OdArray<OdString>& devices);
    OdResult canonicalMediaNameList(OdDbPlotSettings* ps, OdArray<OdString>& media);
    OdString getLocaleMediaName(OdDbPlotSettings* ps, int index);
    OdString getLocaleMediaName(OdDbPlotSettings* ps, const OdString& canonicalMedia);
    // The device's paper nearest to width x height (either way round) in units; with
    // matchPrintableArea the papers' printable areas are compared.
    OdResult setClosestMediaName(OdDbPlotSettings* ps, double width, double height,
                                 OdDbPlotSettings::PlotPaperUnits units, bool matchPrintableArea);
    // Asks the devices again (printers come and go).
    void refreshLists(OdDbPlotSettings* ps);

private:
    const std::vector<OdString>& devices();
    const std::vector<OdPlotMediaInfo>& mediaOf(const OdString& device);
    void applyMedia(OdDbPlotSettings* ps, const OdPlotMediaInfo& media);
    std::vector<OdString> m_devices;
    bool m_devicesRead = false;
    std::vector<std::pair<OdString, std::vector<OdPlotMediaInfo>>> m_media;
};
using OdDbPlotSettingsValidatorPtr = OdSmartPtr<OdDbPlotSettingsValidator>;
