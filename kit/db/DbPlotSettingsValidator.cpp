/*
 * Checks page setup changes against the known plot devices and papers and then writes them to the
 * plot settings. Device names and papers come from one process-wide source, are read on first need
 * and stay in the validator until refreshLists drops them. The setters share one pattern: refuse
 * with eInvalidInput while nothing has been written yet, then store. A change of device or paper
 * goes through applyMedia, so that paper name, size and margins change together.
 */
#include "kit/db/DbPlotSettingsValidator.h"

#include <cmath>
#include <limits>
#include <mutex>

ODRX_CONS_DEFINE_MEMBERS(OdDbPlotSettingsValidator, OdRxObject)

const wchar_t* OdDbPlotSettingsValidator::kNoDevice = L"None";
const wchar_t* OdDbPlotSettingsValidator::kNoDeviceMedia = L"none_user_media";

namespace {

std::mutex& sourceMutex() {
    static std::mutex m;
    return m;
}
// Allocated once and never deleted, so the slot is still there for code that runs while statics
// are being destroyed. It may be touched only with sourceMutex held.
std::shared_ptr<OdPlotDeviceSource>& sourceSlot() {
    static auto* source = new std::shared_ptr<OdPlotDeviceSource>;
    return *source;
}
// Answers a copy: the lock is free again before the source is asked for anything, and the source
// lives on until the caller is done, even if another replaces it meanwhile.
std::shared_ptr<OdPlotDeviceSource> source() {
    std::lock_guard lock(sourceMutex());
    return sourceSlot();
}

const OdPlotMediaInfo* findMedia(const std::vector<OdPlotMediaInfo>& list, const OdString& canonical) {
    for (const OdPlotMediaInfo& m : list)
        if (m.canonicalName == canonical)
            return &m;
    return nullptr;
}

// The plot settings' device; a plot settings object without one is on "None".
OdString deviceOf(const OdDbPlotSettings* ps) {
    return ps->getPlotCfgName().isEmpty() ? OdString(OdDbPlotSettingsValidator::kNoDevice) : ps->getPlotCfgName();
}

}  // namespace

// Lists that a validator has already read stay as they are; it asks the new source only after
// refreshLists.
void odDbSetPlotDeviceSource(std::shared_ptr<OdPlotDeviceSource> s) {
    std::lock_guard lock(sourceMutex());
    sourceSlot() = std::move(s);
}

const std::vector<OdString>& OdDbPlotSettingsValidator::devices() {
    if (!m_devicesRead) {
        m_devices = {OdString(kNoDevice)};
        if (auto s = source())
            for (const OdString& d : s->deviceNames())
                m_devices.push_back(d);
        // Set last, so that a source that throws leaves the list to be read again from the start.
        m_devicesRead = true;
    }
    return m_devices;
}

// The reference points into m_media. It holds until refreshLists or until a call for a device not
// seen before, whose emplace_back may move the entries. An empty list is kept too and not asked
// for again.
const std::vector<OdPlotMediaInfo>& OdDbPlotSettingsValidator::mediaOf(const OdString& device) {
    for (const auto& [name, list] : m_media)
        if (name == device)
            return list;
    std::vector<OdPlotMediaInfo> list;
    if (device == kNoDevice) {
        OdPlotMediaInfo none;
        none.canonicalName = none.localeName = kNoDeviceMedia;
        list.push_back(none);
    } else if (auto s = source()) {
        list = s->media(device);
    }
    m_media.emplace_back(device, std::move(list));
    return m_media.back().second;
}

void OdDbPlotSettingsValidator::applyMedia(OdDbPlotSettings* ps, const OdPlotMediaInfo& media) {
    ps->setCanonicalMediaName(media.canonicalName);
    ps->setPlotPaperSize(media.width, media.height);
    ps->setPlotPaperMargins(media.left, media.bottom, media.right, media.top);
}

OdResult OdDbPlotSettingsValidator::setPlotCfgName(OdDbPlotSettings* ps, const OdString& device,
                                                   const OdString& canonicalMedia) {
    if (!ps)
        return eInvalidInput;
    bool listed = false;
    for (const OdString& d : devices())
        listed = listed || d == device;
    if (!listed)
        return eInvalidInput;
    // Fetched once: chosen points into this list until applyMedia has read from it, so no other
    // mediaOf call may come between.
    const std::vector<OdPlotMediaInfo>& media = mediaOf(device);
    const OdPlotMediaInfo* chosen = nullptr;
    if (!canonicalMedia.isEmpty()) {
        chosen = findMedia(media, canonicalMedia);
        if (!chosen)
            return eInvalidInput;
    } else {
        chosen = findMedia(media, ps->getCanonicalMediaName());
        if (!chosen && !media.empty())
            chosen = &media.front();
        if (!chosen)
            return eInvalidInput;  // a device without papers cannot plot
    }
    ps->setPlotCfgName(device);
    applyMedia(ps, *chosen);
    return eOk;
}

OdResult OdDbPlotSettingsValidator::setCanonicalMediaName(OdDbPlotSettings* ps, const OdString& canonicalMedia) {
    if (!ps)
        return eInvalidInput;
    const OdString device = deviceOf(ps);
    const OdPlotMediaInfo* m = findMedia(mediaOf(device), canonicalMedia);
    if (!m)
        return eInvalidInput;
    applyMedia(ps, *m);
    return eOk;
}

OdResult OdDbPlotSettingsValidator::setPlotPaperUnits(OdDbPlotSettings* ps, OdDbPlotSettings::PlotPaperUnits units) {
    // An enum can carry any number through a cast, so both ends are checked; rotation and plot
    // type are treated the same way.
    if (!ps || units < OdDbPlotSettings::kInches || units > OdDbPlotSettings::kPixels)
        return eInvalidInput;
    ps->setPlotPaperUnits(units);
    return eOk;
}

OdResult OdDbPlotSettingsValidator::setPlotRotation(OdDbPlotSettings* ps, OdDbPlotSettings::PlotRotation rotation) {
    if (!ps || rotation < OdDbPlotSettings::k0degrees || rotation > OdDbPlotSettings::k270degrees)
        return eInvalidInput;
    ps->setPlotRotation(rotation);
    return eOk;
}

OdResult OdDbPlotSettingsValidator::setPlotCentered(OdDbPlotSettings* ps, bool centered) {
    if (!ps)
        return eInvalidInput;
    ps->setFlag(OdDbPlotSettings::kPlotCentered, centered);
    return eOk;
}

OdResult OdDbPlotSettingsValidator::setPlotType(OdDbPlotSettings* ps, OdDbPlotSettings::PlotType type) {
    if (!ps || type < OdDbPlotSettings::kDisplay || type > OdDbPlotSettings::kLayout)
        return eInvalidInput;
    ps->setPlotType(type);
    return eOk;
}

OdResult OdDbPlotSettingsValidator::setPlotWindowArea(OdDbPlotSettings* ps, double xmin, double ymin, double xmax,
                                                      double ymax) {
    // Refused before the sorting below, because min and max cannot order a NaN.
    if (!ps || !std::isfinite(xmin) || !std::isfinite(ymin) || !std::isfinite(xmax) || !std::isfinite(ymax))
        return eInvalidInput;
    // Any two opposite corners will do: (10, 5) and (2, 8) are stored as (2, 5) and (10, 8).
    ps->setPlotWindowArea(std::min(xmin, xmax), std::min(ymin, ymax), std::max(xmin, xmax), std::max(ymin, ymax));
    return eOk;
}

OdResult OdDbPlotSettingsValidator::setUseStandardScale(OdDbPlotSettings* ps, bool standard) {
    if (!ps)
        return eInvalidInput;
    ps->setFlag(OdDbPlotSettings::kUseStandardScale, standard);
    return eOk;
}

OdResult OdDbPlotSettingsValidator::setCustomPrintScale(OdDbPlotSettings* ps, double numerator, double denominator) {
    // The form !(x > 0) refuses NaN as well as zero and negative numbers.
    if (!ps || !(numerator > 0) || !(denominator > 0) || !std::isfinite(numerator) || !std::isfinite(denominator))
        return eInvalidInput;
    ps->setCustomPrintScale(numerator, denominator);
    return eOk;
}

OdResult OdDbPlotSettingsValidator::setStdScaleType(OdDbPlotSettings* ps, int type) {
    if (!ps || type < 0 || type > 34)
        return eInvalidInput;
    ps->setStdScaleType(type);
    // Choosing a type also switches the settings to the standard scale.
    ps->setFlag(OdDbPlotSettings::kUseStandardScale, true);
    return eOk;
}

void OdDbPlotSettingsValidator::plotDeviceList(OdArray<OdString>& list) {
    list.clear();
    for (const OdString& d : devices())
        list.push_back(d);
}

OdResult OdDbPlotSettingsValidator::canonicalMediaNameList(OdDbPlotSettings* ps, OdArray<OdString>& list) {
    list.clear();
    if (!ps)
        return eInvalidInput;
    const OdString device = deviceOf(ps);
    for (const OdPlotMediaInfo& m : mediaOf(device))
        list.push_back(m.canonicalName);
    return eOk;
}

OdString OdDbPlotSettingsValidator::getLocaleMediaName(OdDbPlotSettings* ps, int index) {
    if (!ps)
        return OdString();
    const OdString device = deviceOf(ps);
    const std::vector<OdPlotMediaInfo>& media = mediaOf(device);
    // The index counts in the order of canonicalMediaNameList; one outside the list gives an empty
    // string.
    return index >= 0 && std::size_t(index) < media.size() ? media[std::size_t(index)].localeName : OdString();
}

OdString OdDbPlotSettingsValidator::getLocaleMediaName(OdDbPlotSettings* ps, const OdString& canonicalMedia) {
    if (!ps)
        return OdString();
    const OdString device = deviceOf(ps);
    const OdPlotMediaInfo* m = findMedia(mediaOf(device), canonicalMedia);
    return m ? m->localeName : OdString();
}

OdResult OdDbPlotSettingsValidator::setClosestMediaName(OdDbPlotSettings* ps, double width, double height,
                                                        OdDbPlotSettings::PlotPaperUnits units,
                                                        bool matchPrintableArea) {
    if (!ps || !(width > 0) || !(height > 0))
        return eInvalidInput;
    // Pixels have no size of their own: taken as millimetres, as the paper sizes are kept.
    const double toMm = units == OdDbPlotSettings::kInches ? 25.4 : 1.0;
    // Both sides are sorted by size, so the way round does not matter. 8.5 x 11 inches becomes
    // 215.9 x 279.4; a paper of 216 x 279 is 0.5 away and one of 210 x 297 is 23.5 away, so the
    // first is chosen.
    const double w = std::min(width, height) * toMm, h = std::max(width, height) * toMm;
    const OdString device = deviceOf(ps);
    const OdPlotMediaInfo* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const OdPlotMediaInfo& m : mediaOf(device)) {
        double mw = m.width, mh = m.height;
        if (matchPrintableArea) {
            mw -= m.left + m.right;
            mh -= m.top + m.bottom;
        }
        // Papers without a size, or whose margins leave nothing, are passed over. The one paper of
        // "None" has no size, so that device ends in eInvalidInput.
        if (!(mw > 0) || !(mh > 0))
            continue;
        const double distance = std::abs(std::min(mw, mh) - w) + std::abs(std::max(mw, mh) - h);
        // Strictly less, so of equally near papers the first listed wins.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &m;
        }
    }
    if (!best)
        return eInvalidInput;
    applyMedia(ps, *best);
    return eOk;
}

// Only empties the lists; the next call that needs them reads them again. The settings object
// plays no part.
void OdDbPlotSettingsValidator::refreshLists(OdDbPlotSettings*) {
    m_devicesRead = false;
    m_devices.clear();
    m_media.clear();
}
