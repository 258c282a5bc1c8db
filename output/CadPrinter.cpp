/*
 * Drives printing of one drawing layout, from plot settings and the choice of printer and paper to
 * the page and document calls on a printer device context. The constructor opens an undo record
 * and loads devices, papers and saved options; the destructor undoes the changes to the database.
 * Setters write to the layout's plot settings and to the saved configuration. Printing, previewing
 * and measuring each fill a fresh record from the current choices, open it and close it again. The
 * measured page is cached until a choice that affects it changes.
 */
#include "output/CadPrinter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/DebugLog.h"
#include "app/PVConfigMgr.h"
#include "app/ProductDef.h"
#include "kit/db/DbHostAppServices.h"
#include "platform/core/GlobalMemory.h"
#include "platform/core/WinError.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiPrinter.h"
#include "platform/print/PrintDoc.h"
#include "platform/win/MessageBox.h"

namespace {

// One drawer shared by all engines in the process. It is empty until a test sets it, and while set
// it replaces both of the real page renderers in DrawPage.
CCadPrinter::PageDrawer& TestDrawer() {
    static CCadPrinter::PageDrawer drawer;
    return drawer;
}

CPVConfigMgr* Config() {
    return CPVConfigMgr::GetInstance();
}

std::wstring Wide(const OdString& s) {
    return std::wstring(s.c_str());
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The printer device context.

TCadPrintDCInfo::~TCadPrintDCInfo() {
    // Releases whatever is still held, so a record that goes out of scope early leaks neither the
    // device context nor the global block. An open document is aborted on the way.
    if (devModeHandle || dc) {
        Close();
    }
}

// Fetches the printer's stored settings into a global block owned by the record, together with its
// driver and port names. Open must run this first: FindPaperId needs the port, and CreateDCW needs
// both names. On failure false is returned and Open does the cleaning up.
bool TCadPrintDCInfo::LoadDevMode() {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(device.c_str()), &printer, nullptr)) {
        LogDebugLine(L"Print--OpenPrinter--err:%d", static_cast<int>(GetLastError()));
        return false;
    }
    DWORD needed = 0;
    // Asking with an empty buffer is expected to fail and only to report the size needed. A
    // success here leaves nothing to read, so it counts as an error.
    if (GetPrinterW(printer, 2, nullptr, 0, &needed)) {
        LogDebugLine(L"Print--GetPrinter--1--err:%d", static_cast<int>(GetLastError()));
        ClosePrinter(printer);
        return false;
    }
    // At least one byte is allocated so that data() points to real storage even when no size came
    // back; the second call then fails and is logged.
    std::vector<BYTE> info(needed > 0 ? needed : 1, 0);
    if (!GetPrinterW(printer, 2, info.data(), needed, &needed)) {
        LogDebugLine(L"Print--GetPrinter--2--err:%d", static_cast<int>(GetLastError()));
        ClosePrinter(printer);
        return false;
    }
    auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
    // Only an answer of 0 means no colour support. A failed query returns -1, which leaves the
    // printer treated as a colour device.
    monochrome = DeviceCapabilitiesW(device.c_str(), nullptr, DC_COLORDEVICE, nullptr, nullptr) == 0 ? 1 : 0;
    DEVMODEW own;
    const DEVMODEW* mode = pi->pDevMode;
    if (!mode) {
        if (DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(device.c_str()), &own, nullptr,
                                DM_OUT_BUFFER) != IDOK) {
            LogDebugLine(L"Print--DocumentProperties--err:%d", static_cast<int>(GetLastError()));
            ClosePrinter(printer);
            return false;
        }
        mode = &own;
    }
    ClosePrinter(printer);
    const std::size_t size = sizeof(DEVMODEW) + mode->dmDriverExtra;
    devModeHandle = GlobalAlloc(GHND, size);
    if (!devModeHandle) {
        LogDebugLine(L"Print--GlobalAlloc--err:%d", static_cast<int>(GetLastError()));
        return false;
    }
    if (void* p = GlobalLock(devModeHandle)) {
        std::memcpy(p, mode, sizeof(DEVMODEW));
        GlobalUnlock(devModeHandle);
    }
    driver = pi->pDriverName ? pi->pDriverName : L"";
    port = pi->pPortName ? pi->pPortName : L"";
    return true;
}

// Looks up the driver's paper number for the record's size. The driver returns numbers and sizes
// as two parallel lists, so index i in one belongs to index i in the other. If a query fails or
// nothing matches, DMPAPER_USER is returned and the explicit width and length describe the page.
short TCadPrintDCInfo::FindPaperId() const {
    const int count = DeviceCapabilitiesW(device.c_str(), port.c_str(), DC_PAPERS, nullptr, nullptr);
    if (count < 1) {
        LogDebugLine(L"Print--DeviceCapabilities--DC_PAPERS--1--err:%d", static_cast<int>(GetLastError()));
        return DMPAPER_USER;
    }
    std::vector<WORD> papers(static_cast<std::size_t>(count) + 1, 0);
    if (DeviceCapabilitiesW(device.c_str(), port.c_str(), DC_PAPERS, reinterpret_cast<LPWSTR>(papers.data()),
                            nullptr) <= 0) {
        LogDebugLine(L"Print--DeviceCapabilities--DC_PAPERS--2--err:%d", static_cast<int>(GetLastError()));
        return DMPAPER_USER;
    }
    const int sizeCount = DeviceCapabilitiesW(device.c_str(), port.c_str(), DC_PAPERSIZE, nullptr, nullptr);
    if (sizeCount <= 0) {
        LogDebugLine(L"Print--DeviceCapabilities--DC_PAPERSIZE--1--err:%d", static_cast<int>(GetLastError()));
        return DMPAPER_USER;
    }
    std::vector<POINT> sizes(static_cast<std::size_t>(sizeCount) + 1);
    if (DeviceCapabilitiesW(device.c_str(), port.c_str(), DC_PAPERSIZE, reinterpret_cast<LPWSTR>(sizes.data()),
                            nullptr) <= 0) {
        LogDebugLine(L"Print--DeviceCapabilities--DC_PAPERSIZE--2--err:%d", static_cast<int>(GetLastError()));
        return DMPAPER_USER;
    }
    // The lists are fetched separately, so the loop stops at the shorter one. Driver sizes are in
    // tenths of a millimetre: a record of 210 by 297 matches an entry of 2100 by 2970. The match
    // must be exact, is made without swapping the sides, and the first one wins.
    for (int i = 0; i < std::min(count, sizeCount); ++i) {
        if (paperWidth * 10 == sizes[static_cast<std::size_t>(i)].x &&
            paperHeight * 10 == sizes[static_cast<std::size_t>(i)].y) {
            return static_cast<short>(papers[static_cast<std::size_t>(i)]);
        }
    }
    return DMPAPER_USER;
}

// Turns the filled record into a live device context with its measurements. The caller must have
// set device, paper size, orientation and copies. Each failure goes through Close, so after false
// the record holds no handles and its measurements are zero.
bool TCadPrintDCInfo::Open() {
    if (!LoadDevMode()) {
        Close();
        return false;
    }
    auto* mode = static_cast<DEVMODEW*>(GlobalLock(devModeHandle));
    if (!mode) {
        LogDebugLine(L"Print--GlobalLock--err:%d", static_cast<int>(GetLastError()));
        Close();
        return false;
    }
    mode->dmFields |= DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COLOR;
    mode->dmCopies = static_cast<short>(copies);
    mode->dmColor = monochrome ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
    mode->dmOrientation = portrait ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
    mode->dmPaperSize = FindPaperId();
    // DEVMODE counts paper in tenths of a millimetre, so 297 becomes 2970 and 210 becomes 2100.
    // Width and length stay those of the upright sheet; dmOrientation alone turns the page.
    mode->dmPaperLength = static_cast<short>(paperHeight * 10);
    mode->dmPaperWidth = static_cast<short>(paperWidth * 10);
    // The record keeps its own copy of the finished settings, which CreateDCW reads, so the global
    // block can be unlocked before the device context is created.
    devModeCopy.assign(reinterpret_cast<unsigned char*>(mode),
                       reinterpret_cast<unsigned char*>(mode) + mode->dmSize + mode->dmDriverExtra);
    GlobalUnlock(devModeHandle);
    dc = CreateDCW(driver.c_str(), device.c_str(), port.c_str(), reinterpret_cast<DEVMODEW*>(devModeCopy.data()));
    if (!dc) {
        LogDebugLine(L"Print--CreateDC--err:%d", static_cast<int>(GetLastError()));
        Close();
        return false;
    }
    physicalWidth = GetDeviceCaps(dc, PHYSICALWIDTH);
    physicalHeight = GetDeviceCaps(dc, PHYSICALHEIGHT);
    // Zero is rejected here because the page size and margins derived below would be meaningless
    // without a physical sheet.
    if (physicalWidth == 0 || physicalHeight == 0) {
        LogDebugLine(L"Print--paper size is zero");
        Close();
        return false;
    }
    const int ox = GetDeviceCaps(dc, PHYSICALOFFSETX), oy = GetDeviceCaps(dc, PHYSICALOFFSETY);
    const int hr = GetDeviceCaps(dc, HORZRES), vr = GetDeviceCaps(dc, VERTRES);
    if (hr < 1 || vr < 1) {
        LogDebugLine(L"Print--printable size is zero");
        Close();
        return false;
    }
    // The two rectangles are read differently. printable holds corner positions on the sheet,
    // while unprintable holds four margin widths. With a sheet 4960 wide, an offset of 100 and
    // 4760 printable pixels, printable runs from 100 to 4860 and the right margin is 4960 - 100 -
    // 4760 = 100.
    printable = RECT{ox, oy, ox + hr, oy + vr};
    unprintable = RECT{ox, oy, physicalWidth - ox - hr, physicalHeight - oy - vr};
    dpiX = GetDeviceCaps(dc, LOGPIXELSX);
    dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    if (dpiX <= 0 || dpiY <= 0) {
        LogDebugLine(L"Print--dpi is zero");
        Close();
        return false;
    }
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    SetLastError(0);
    // GetClipRgn returns 1 only if the context has a clip region, which it copies into the region
    // created above. Otherwise clipBox is not set here. The region belongs to this method and is
    // deleted either way.
    if (GetClipRgn(dc, region) == 1 && GetLastError() == 0) {
        auto box = std::make_shared<RECT>();
        GetRgnBox(region, box.get());
        clipBox = box;
    }
    DeleteObject(region);
    return true;
}

// Can be called repeatedly, since each handle is cleared once it is released. A document still
// marked as started is aborted, so code that has already ended or aborted its document must clear
// docStarted first.
void TCadPrintDCInfo::Close() {
    if (dc) {
        if (docStarted) {
            AbortDoc(dc);
            docStarted = 0;
        }
        pageStarted = 0;
        // AbortDoc needs a living device context, which is why deletion comes after it.
        DeleteDC(dc);
        dc = nullptr;
    }
    if (devModeHandle) {
        GlobalFree(devModeHandle);
        devModeHandle = nullptr;
    }
    dpiX = dpiY = 0;
    physicalWidth = physicalHeight = 0;
    printable = RECT{};
    unprintable = RECT{};
}

// ---------------------------------------------------------------------------------------------------
// The engine.

CCadPrinter::CCadPrinter(OdDbDatabasePtr database, OdGsLayoutHelperPtr layoutHelper)
    : m_database(std::move(database)), m_layoutHelper(std::move(layoutHelper)) {
    // Without a database the engine stays inert. The early returns further down likewise leave the
    // object usable but incomplete: the current paper is still empty, and measuring, previewing
    // and starting a job refuse to run in that state.
    if (m_database.isNull()) {
        return;
    }
    // Recording must be on and a record started before the first plot setting is touched, because
    // the destructor relies on one undo to take the changes back out of the drawing.
    m_database->disableUndoRecording(false);
    m_database->startUndoRecord();
    m_undoStarted = true;
    if (m_layoutHelper.isNull()) {
        return;
    }
    // The layout is opened for writing and stays open for the life of the engine; m_plotSettings
    // refers to this same object.
    OdDbObjectPtr object = m_layoutHelper->layoutId().openObject(OdDb::kForWrite);
    if (object.isNull()) {
        return;
    }
    m_layout = OdDbLayout::cast(object.get());
    if (m_layout.isNull()) {
        throw OdError_NotThatKindOfClass();
    }
    m_plotSettings = m_layout.get();
    if (!m_database->appServices() || !m_database->appServices()->plotSettingsValidator()) {
        return;
    }
    m_validator = m_database->appServices()->plotSettingsValidator();
    m_validator->refreshLists(m_plotSettings.get());
    // The order matters: the device names must be loaded before one can be selected. EnumPrinters
    // only checks that the system has a printer at all and adds nothing to the list.
    if (!LoadDeviceList() || !EnumPrinters() || !SelectInitialPrinter() || m_deviceNames.empty()) {
        return;
    }
    // The device is passed by reference and may come back as the no-device name. No similar paper
    // is sought here because SelectInitialMedia picks one right afterwards, from the list that
    // belongs to this device.
    ApplyPlotDevice(m_currentDevice, Wide(m_plotSettings->getCanonicalMediaName()), false);
    if (!LoadMediaList() || !SelectInitialMedia()) {
        return;
    }
    CPVConfigMgr* config = Config();
    m_portrait = config->isportraitofpaper ? 1 : 0;
    m_vectorPrinting = config->isusegdiprint ? 1 : 0;
    m_printLineweights = config->printenablelw ? 1 : 0;
    // Saved colour types of 5 and above fall back to 0; for example, 4 is kept and 7 becomes 0.
    m_colorType = config->printcolortype >= 5 ? 0 : config->printcolortype;
    m_validator->setCanonicalMediaName(m_plotSettings.get(), GetCanonicalMediaName(m_currentMedia));
    m_validator->setPlotRotation(m_plotSettings.get(), OdDbPlotSettings::k0degrees);
    m_validator->setPlotCentered(m_plotSettings.get(), true);
    m_validator->setPlotType(m_plotSettings.get(), OdDbPlotSettings::kDisplay);
    // Both setters also write their values back to the configuration, so even constructing the
    // engine saves it.
    if (config->isfittopaper == 1) {
        SetFitToPaper();
    } else {
        SetCustomScale(config->ismmunitforcstmscale != 0, config->numeratorforcstmscale,
                       config->denominatorforcstmscale);
    }
    m_plotSettings->setFlag(OdDbPlotSettings::kPrintLineweights, false);
    m_plotSettings->setFlag(OdDbPlotSettings::kPlotPlotStyles, true);
    m_plotSettings->setFlag(OdDbPlotSettings::kShowPlotStyles, false);
}

CCadPrinter::~CCadPrinter() {
    try {
        // The objects open for writing are let go before the undo, so that the database can
        // restore them. The database itself is released last, after the layout helper that belongs
        // to it.
        m_validator.release();
        m_plotSettings.release();
        m_layout.release();
        if (m_undoStarted && m_database) {
            m_database->disableUndoRecording(true);
            m_database->undo();
        }
    } catch (...) {
        LogDebugLine(L"Print--undo--failed");
    }
    m_pixelCache.reset();
    m_layoutHelper.release();
    m_database.release();
}

bool CCadPrinter::LoadDeviceList() {
    if (m_validator.isNull()) {
        return false;
    }
    OdArray<OdString> devices;
    m_validator->plotDeviceList(devices);
    for (const OdString& d : devices) {
        m_deviceNames.push_back(Wide(d));
    }
    return true;
}

// Tells whether the system has a local or connected printer. The first call only measures; a
// needed size of zero means there is nothing to list. The names are not kept, as the choices come
// from the validator's device list.
bool CCadPrinter::EnumPrinters() {
    DWORD needed = 0, returned = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 5, nullptr, 0, &needed, &returned);
    if (needed == 0) {
        return false;
    }
    std::vector<BYTE> buffer(needed);
    if (!EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 5, buffer.data(), needed, &needed,
                       &returned)) {
        return false;
    }
    return returned > 0;
}

// Tries the last used printer, then the system default, then the first in the list. The first two
// count only if the device list contains exactly that name, so a printer that has since been
// removed is passed over.
bool CCadPrinter::SelectInitialPrinter() {
    if (m_deviceNames.empty()) {
        return false;
    }
    const std::wstring& saved = Config()->lastusedprintname;
    if (!saved.empty() && std::find(m_deviceNames.begin(), m_deviceNames.end(), saved) != m_deviceNames.end()) {
        m_currentDevice = saved;
        return true;
    }
    WCHAR name[512] = {};
    DWORD size = 512;
    if (GetDefaultPrinterW(name, &size) && name[0] &&
        std::find(m_deviceNames.begin(), m_deviceNames.end(), name) != m_deviceNames.end()) {
        m_currentDevice = name;
        return true;
    }
    m_currentDevice = m_deviceNames.front();
    return true;
}

// Appends the display names of the current device's papers in the order of the canonical list. The
// existing entries are not cleared, so SetPrinter empties the list before calling this again.
bool CCadPrinter::LoadMediaList() {
    if (m_validator.isNull()) {
        return false;
    }
    OdArray<OdString> media;
    m_validator->canonicalMediaNameList(m_plotSettings.get(), media);
    for (int i = 0; i < int(media.size()); ++i) {
        m_mediaNames.push_back(Wide(m_validator->getLocaleMediaName(m_plotSettings.get(), i)));
    }
    return true;
}

// Prefers the saved paper, then the first name that contains "A4". If neither exists it returns
// false and the constructor stops there, unlike SetPrinter, which falls back to the first paper.
bool CCadPrinter::SelectInitialMedia() {
    if (m_mediaNames.empty()) {
        return false;
    }
    const std::wstring& saved = Config()->lastusedppapersize;
    if (!saved.empty() && std::find(m_mediaNames.begin(), m_mediaNames.end(), saved) != m_mediaNames.end()) {
        m_currentMedia = saved;
        return true;
    }
    for (const std::wstring& name : m_mediaNames) {
        if (name.find(L"A4") != std::wstring::npos) {
            m_currentMedia = name;
            return true;
        }
    }
    return false;
}

// Translates a display name back into the canonical name the plot settings need, by walking the
// device's list again. If two papers share a display name, the first is taken. An unknown name
// gives the first canonical paper, and an empty list gives an empty string.
std::wstring CCadPrinter::GetCanonicalMediaName(const std::wstring& localeName) {
    if (m_validator.isNull()) {
        return {};
    }
    OdArray<OdString> media;
    m_validator->canonicalMediaNameList(m_plotSettings.get(), media);
    for (int i = 0; i < int(media.size()); ++i) {
        if (Wide(m_validator->getLocaleMediaName(m_plotSettings.get(), i)) == localeName) {
            return Wide(media[std::size_t(i)]);
        }
    }
    return media.empty() ? std::wstring() : Wide(media[0]);
}

// Sets the device in falling steps: device with the wanted paper, then the device alone, then no
// device. With keepPaper, the second step must also find a paper close to the previous size, or it
// ends in no device too.
void CCadPrinter::ApplyPlotDevice(std::wstring& device, const std::wstring& canonicalMedia, bool keepPaper) {
    OdDbPlotSettings* ps = m_plotSettings.get();
    if (!ps || m_validator.isNull()) {
        return;
    }
    if (keepPaper && device == Wide(ps->getPlotCfgName()) && canonicalMedia == Wide(ps->getCanonicalMediaName())) {
        return;
    }
    // The old size has to be read before the device changes, because that may replace the paper.
    // It arrives in millimetres and is converted to the settings' own units: 210 becomes about
    // 8.27 when they are inches.
    double width = 0, height = 0;
    ps->getPlotPaperSize(width, height);
    const OdDbPlotSettings::PlotPaperUnits units = ps->plotPaperUnits();
    if (units == OdDbPlotSettings::kInches) {
        width /= 25.4;
        height /= 25.4;
    }
    auto none = [&] {
        // Writes through the reference, so the engine's current device changes along with the plot
        // settings. The caller sees the no-device name instead of the one it asked for.
        device = OdDbPlotSettingsValidator::kNoDevice;
        m_validator->setPlotCfgName(ps, OdDbPlotSettingsValidator::kNoDevice, OdDbPlotSettingsValidator::kNoDeviceMedia);
    };
    if (m_validator->setPlotCfgName(ps, device.c_str(), canonicalMedia.c_str()) == eOk) {
        return;
    }
    if (m_validator->setPlotCfgName(ps, device.c_str(), OdString()) != eOk) {
        none();
        return;
    }
    if (keepPaper && m_validator->setClosestMediaName(ps, width, height, units, true) != eOk) {
        none();
    }
}

// Switches the printer and tries to keep the paper. Unknown names and the current one are ignored.
// The paper names belong to a device, so both the list and the current paper are dropped and
// rebuilt after the device is applied.
void CCadPrinter::SetPrinter(const std::wstring& name) {
    if (name == m_currentDevice || m_validator.isNull() ||
        std::find(m_deviceNames.begin(), m_deviceNames.end(), name) == m_deviceNames.end()) {
        return;
    }
    m_currentDevice = name;
    Config()->lastusedprintname = name;
    Config()->Save();
    ApplyPlotDevice(m_currentDevice, Wide(m_plotSettings->getCanonicalMediaName()), true);
    m_pixelCache.reset();
    m_mediaNames.clear();
    m_currentMedia.clear();
    if (!LoadMediaList() || m_mediaNames.empty()) {
        return;
    }
    // ApplyPlotDevice has left either the same paper or the closest one in the settings. If its
    // display name is in the new list it is kept, and the saved paper name stays as it was.
    const std::wstring current =
        Wide(m_validator->getLocaleMediaName(m_plotSettings.get(), m_plotSettings->getCanonicalMediaName()));
    if (std::find(m_mediaNames.begin(), m_mediaNames.end(), current) != m_mediaNames.end()) {
        m_currentMedia = current;
        return;
    }
    // Otherwise the first name containing "A4" is used, or the first paper if there is none. Here
    // the choice is saved and written to the plot settings as well.
    m_currentMedia = m_mediaNames.front();
    for (const std::wstring& paper : m_mediaNames) {
        if (paper.find(L"A4") != std::wstring::npos) {
            m_currentMedia = paper;
            break;
        }
    }
    Config()->lastusedppapersize = m_currentMedia;
    Config()->Save();
    m_validator->setCanonicalMediaName(m_plotSettings.get(), GetCanonicalMediaName(m_currentMedia));
}

// Takes a display name from the current list and ignores others, which lets ApplyDevMode pass a
// driver's form name without checking it. The cached page is dropped because its pixel size and
// margins belong to the old paper.
void CCadPrinter::SetPaper(const std::wstring& localeName) {
    if (localeName == m_currentMedia || m_validator.isNull() ||
        std::find(m_mediaNames.begin(), m_mediaNames.end(), localeName) == m_mediaNames.end()) {
        return;
    }
    m_currentMedia = localeName;
    m_pixelCache.reset();
    Config()->lastusedppapersize = localeName;
    Config()->Save();
    m_validator->setCanonicalMediaName(m_plotSettings.get(), GetCanonicalMediaName(localeName));
}

void CCadPrinter::SetPortrait(bool portrait) {
    if ((m_portrait != 0) == portrait) {
        return;
    }
    m_portrait = portrait ? 1 : 0;
    Config()->isportraitofpaper = m_portrait;
    Config()->Save();
    if (m_validator && m_plotSettings) {
        // Portrait is no rotation and landscape is 90 degrees.
        m_validator->setPlotRotation(m_plotSettings.get(),
                                     portrait ? OdDbPlotSettings::k0degrees : OdDbPlotSettings::k90degrees);
    }
    // The device is opened with the orientation, so its measured width, height and margins have to
    // be taken again.
    m_pixelCache.reset();
}

void CCadPrinter::SetColorType(int type) {
    if (type == m_colorType) {
        return;
    }
    m_colorType = type;
    Config()->printcolortype = type;
    Config()->Save();
}

void CCadPrinter::SetLineweightEnabled(bool enabled) {
    if ((m_printLineweights != 0) == enabled) {
        return;
    }
    m_printLineweights = enabled ? 1 : 0;
    Config()->printenablelw = m_printLineweights;
    Config()->Save();
}

// The flag selects the renderer in DrawPage, vector or raster. The page measurements do not depend
// on it, so the cache is kept.
void CCadPrinter::SetUseGdiPrint(bool vector) {
    if ((m_vectorPrinting != 0) == vector) {
        return;
    }
    m_vectorPrinting = vector ? 1 : 0;
    Config()->isusegdiprint = m_vectorPrinting;
    Config()->Save();
}

// Fitting is expressed as the standard scale of type 0, the same pair that IsScaleForFitToPaper
// tests. The custom scale values in the configuration are left alone, so they are still there when
// the user switches back.
void CCadPrinter::SetFitToPaper() {
    if (m_validator && m_plotSettings) {
        m_validator->setUseStandardScale(m_plotSettings.get(), true);
        m_validator->setStdScaleType(m_plotSettings.get(), 0);
    }
    Config()->isfittopaper = 1;
    Config()->Save();
}

void CCadPrinter::SetCustomScale(bool millimeters, double numerator, double denominator) {
    if (m_validator && m_plotSettings) {
        OdDbPlotSettings* ps = m_plotSettings.get();
        // While a standard scale is in use it takes precedence, so it is switched off before the
        // custom one is set.
        m_validator->setUseStandardScale(ps, false);
        const OdDbPlotSettings::PlotPaperUnits units = ps->plotPaperUnits();
        if (millimeters && units != OdDbPlotSettings::kMillimeters) {
            m_validator->setPlotPaperUnits(ps, OdDbPlotSettings::kMillimeters);
            // Changing the units does not convert the image origin, so it is done by hand: an
            // origin of 2 inches becomes 50.8 millimetres, and the other branch divides by the
            // same factor. Coming from pixels there is no fixed factor and the origin is left as
            // it is.
            if (units == OdDbPlotSettings::kInches) {
                const OdGePoint2d o = ps->getPaperImageOrigin();
                ps->setPaperImageOrigin(OdGePoint2d(o.x * 25.4, o.y * 25.4));
            }
        } else if (!millimeters && units != OdDbPlotSettings::kInches) {
            m_validator->setPlotPaperUnits(ps, OdDbPlotSettings::kInches);
            if (units == OdDbPlotSettings::kMillimeters) {
                const OdGePoint2d o = ps->getPaperImageOrigin();
                ps->setPaperImageOrigin(OdGePoint2d(o.x / 25.4, o.y / 25.4));
            }
        }
        m_validator->setCustomPrintScale(ps, numerator, denominator);
    }
    Config()->isfittopaper = 0;
    Config()->ismmunitforcstmscale = millimeters ? 1 : 0;
    // The configuration stores single precision, so a ratio read back at the next start can differ
    // slightly from the one typed in.
    Config()->numeratorforcstmscale = static_cast<float>(numerator);
    Config()->denominatorforcstmscale = static_cast<float>(denominator);
    Config()->Save();
}

bool CCadPrinter::IsScaleForFitToPaper() const {
    if (!m_plotSettings) {
        return true;
    }
    return m_plotSettings->useStandardScale() && m_plotSettings->stdScaleType() == 0;
}

// Reports millimetres and 1:1 when the page is fitted or there are no settings, so the outputs are
// set on each path.
void CCadPrinter::GetCustomPrintScaleParam(int& millimeters, double& numerator, double& denominator) {
    millimeters = 1;
    numerator = 1.0;
    denominator = 1.0;
    if (!m_plotSettings || IsScaleForFitToPaper()) {
        return;
    }
    const OdDbPlotSettings::PlotPaperUnits units = m_plotSettings->plotPaperUnits();
    // Reading can change the settings: pixel units are switched to millimetres, as only
    // millimetres and inches can be reported. The units variable still holds the old value, which
    // is not inches and so also yields 1.
    if (units == OdDbPlotSettings::kPixels && m_validator) {
        m_validator->setPlotPaperUnits(m_plotSettings.get(), OdDbPlotSettings::kMillimeters);
    }
    millimeters = units == OdDbPlotSettings::kInches ? 0 : 1;
    m_plotSettings->getCustomPrintScale(numerator, denominator);
}

bool CCadPrinter::IsPlotAreaTypeForDisplay() const {
    return m_plotSettings && m_plotSettings->plotType() == OdDbPlotSettings::kDisplay;
}

bool CCadPrinter::IsPlotAreaTypeForExtents() const {
    return m_plotSettings && m_plotSettings->plotType() == OdDbPlotSettings::kExtents;
}

bool CCadPrinter::IsPlotAreaTypeForWindow() const {
    return m_plotSettings && m_plotSettings->plotType() == OdDbPlotSettings::kWindow;
}

void CCadPrinter::SetPlotType(OdDbPlotSettings::PlotType type) {
    if (m_validator && m_plotSettings) {
        m_validator->setPlotType(m_plotSettings.get(), type);
    }
}

void CCadPrinter::SetPlotWindow(double xmin, double ymin, double xmax, double ymax) {
    if (m_validator && m_plotSettings) {
        // The window must be set before the plot type: the validator expects a valid area to exist
        // when the type becomes kWindow.
        m_validator->setPlotWindowArea(m_plotSettings.get(), xmin, ymin, xmax, ymax);
        m_validator->setPlotType(m_plotSettings.get(), OdDbPlotSettings::kWindow);
    }
}

// Copies the current choices into a record that has not been opened yet. The copy count is a
// parameter because measuring and previewing need one, while a real job uses the user's number.
void CCadPrinter::FillRecord(TCadPrintDCInfo& record, int recordCopies) const {
    record.device = m_currentDevice;
    double w = 0, h = 0;
    if (m_plotSettings) {
        m_plotSettings->getPlotPaperSize(w, h);
    }
    // The record holds whole millimetres; any fraction is cut off, not rounded.
    record.paperWidth = static_cast<int>(w);
    record.paperHeight = static_cast<int>(h);
    record.portrait = m_portrait;
    record.copies = recordCopies;
}

// Opens the printer briefly to measure the sheet, since that is costly to repeat. The result stays
// valid until the printer, paper or orientation changes or the properties dialog has been through.
// On failure nothing is cached, so the next call tries again.
bool CCadPrinter::FillPixelCache() {
    if (m_pixelCache) {
        return true;
    }
    if (m_validator.isNull() || m_currentDevice.empty() || m_currentMedia.empty()) {
        return false;
    }
    TCadPrintDCInfo record;
    FillRecord(record, 1);
    if (!record.Open()) {
        return false;
    }
    auto cache = std::make_shared<TCadPrintPaperSizeOfPixel>();
    cache->width = record.physicalWidth;
    cache->height = record.physicalHeight;
    cache->dpiX = record.dpiX;
    cache->dpiY = record.dpiY;
    cache->left = record.unprintable.left;
    cache->top = record.unprintable.top;
    cache->right = record.unprintable.right;
    cache->bottom = record.unprintable.bottom;
    m_pixelCache = cache;
    record.Close();
    return true;
}

// When the printer cannot be opened, the caller still gets a usable upright page instead of zeros.
// This size is not cached, so a later success replaces it.
std::pair<int, int> CCadPrinter::GetPaperSizeOfPixel() {
    if (!FillPixelCache()) {
        return {2480, 3508};
    }
    return {m_pixelCache->width, m_pixelCache->height};
}

// Converts device pixels to millimetres and rounds up to a hundredth, so that a margin is not
// reported smaller than it is. At 600 dpi, 100 pixels are 4.2333 mm and give 4.24. A resolution of
// zero or less gives 0, and negative results are raised to 0.
double CCadPrinter::MarginToMm(int pixels, int dpi) {
    if (dpi <= 0) {
        return 0;
    }
    // A hair below the exact hundredth stays on it: 150 px at 600 dpi are 6.35 mm, not 6.36.
    return std::max(0.0, std::ceil(pixels * 100.0 / (dpi / 25.4) - 1e-7) / 100.0);
}

CRectDB CCadPrinter::GetPrinterMargins() {
    CRectDB margins;
    if (!FillPixelCache()) {
        return margins;
    }
    margins.left = MarginToMm(m_pixelCache->left, m_pixelCache->dpiX);
    margins.right = MarginToMm(m_pixelCache->right, m_pixelCache->dpiX);
    margins.top = MarginToMm(m_pixelCache->top, m_pixelCache->dpiY);
    margins.bottom = MarginToMm(m_pixelCache->bottom, m_pixelCache->dpiY);
    return margins;
}

// Takes paper, copies and orientation from a driver's settings. It goes through the normal
// setters, so the choices are also saved and the cache is dropped where needed. A copy count of
// zero or less is ignored.
void CCadPrinter::ApplyDevMode(const DEVMODEW* devMode) {
    if (!devMode) {
        return;
    }
    SetPaper(devMode->dmFormName);
    if (devMode->dmCopies > 0 && devMode->dmCopies != copies) {
        copies = devMode->dmCopies;
    }
    SetPortrait(devMode->dmOrientation == DMORIENT_PORTRAIT);
}

// Opens the driver's own settings dialog and carries the result into the engine. Exceptions are
// turned into false, so the caller has a single kind of failure to handle.
bool CCadPrinter::ShowPrinterProperties(HWND owner) {
    try {
        HANDLE printer = nullptr;
        if (!OpenPrinterW(const_cast<LPWSTR>(m_currentDevice.c_str()), &printer, nullptr)) {
            return false;
        }
        DWORD needed = 0;
        const BOOL sized = GetPrinterW(printer, 2, nullptr, 0, &needed);
        if ((!sized && GetLastError() != ERROR_INSUFFICIENT_BUFFER) || needed == 0) {
            ClosePrinter(printer);
            return false;
        }
        std::vector<BYTE> info(needed, 0);
        if (!GetPrinterW(printer, 2, info.data(), needed, &needed)) {
            ClosePrinter(printer);
            return false;
        }
        auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
        DEVMODEW own;
        if (!pi->pDevMode) {
            if (DocumentPropertiesW(owner, printer, const_cast<LPWSTR>(m_currentDevice.c_str()), &own, nullptr,
                                    DM_OUT_BUFFER) != IDOK) {
                ClosePrinter(printer);
                return false;
            }
            pi->pDevMode = &own;
        }
        if (pi->pDevMode->dmFields & DM_ORIENTATION) {
            // The engine takes on the printer's stored settings before the dialog shows them, and
            // again after it is confirmed. Only a confirmed dialog is written back to the printer,
            // but the first adoption stays in force even if the user cancels.
            ApplyDevMode(pi->pDevMode);
            if (DocumentPropertiesW(owner, printer, const_cast<LPWSTR>(m_currentDevice.c_str()), pi->pDevMode,
                                    pi->pDevMode, DM_UPDATE | DM_OUT_BUFFER | DM_IN_PROMPT | DM_IN_BUFFER) == IDOK) {
                ApplyDevMode(pi->pDevMode);
                SetPrinterW(printer, 2, info.data(), 0);
            }
        }
        ClosePrinter(printer);
        // The driver may now report another sheet size or other margins, even if none of the
        // engine's own choices changed.
        m_pixelCache.reset();
        return true;
    } catch (...) {
        return false;
    }
}

// Renders the current page into a bitmap for the preview, always as a raster and for a single
// copy, whichever print mode is chosen. Null means that no printer or paper is set, that the
// device did not open or that rendering raised. No document is started on the device.
std::shared_ptr<CCadPrintGpBitmap> CCadPrinter::MakePrintData(int ratio) {
    if (m_validator.isNull() || m_currentDevice.empty() || m_currentMedia.empty()) {
        return nullptr;
    }
    TCadPrintDCInfo record;
    FillRecord(record, 1);
    if (!record.Open()) {
        return nullptr;
    }
    std::shared_ptr<CCadPrintGpBitmap> result;
    std::atomic<int> cancel{0};
    try {
        result = RenderRasterImage(record, ratio, &cancel, nullptr);
    } catch (const OdError& e) {
        LogDebugLine(L"Make print data err:%s", e.description().c_str());
        result.reset();
    } catch (...) {
        LogDebugLine(L"Make print data err: Unknown exception is caught...");
        result.reset();
    }
    record.Close();
    return result;
}

void CCadPrinter::SetPageDrawerForTesting(PageDrawer drawer) {
    TestDrawer() = std::move(drawer);
}

bool CCadPrinter::DrawPage(TCadPrintDCInfo& record, std::atomic<int>* cancel, TPrintProgress progress) {
    // A test drawer takes precedence over the print mode and receives the same open record, so the
    // job handling around it runs as usual.
    if (TestDrawer()) {
        return TestDrawer()(*this, record, cancel, std::move(progress));
    }
    return m_vectorPrinting ? PrintPageVector(record, cancel, std::move(progress))
                            : PrintPageRaster(record, cancel, std::move(progress));
}

namespace {

// A page whose drawing raised counts as failed: a job with a page missing is no success.
template <class F>
bool GuardedPage(F&& draw) {
    // The exception must stop here, because the callers still have to end or abort the page and
    // document and close the record.
    try {
        return draw();
    } catch (const OdError& e) {
        LogDebugLine(L"Draw print image:%s", e.description().c_str());
    } catch (const std::exception& e) {
        LogDebugLine(L"Draw print image:%s", OdString::fromUtf8(e.what()).c_str());
    } catch (...) {
        LogDebugLine(L"Draw print image err: Unknown exception is caught...");
    }
    return false;
}

bool Cancelled(const std::atomic<int>* cancel) {
    // A null flag means the job cannot be cancelled. The flag is atomic so that another thread can
    // set it while a page is being drawn.
    return cancel && cancel->load() != 0;
}

void SetFailed(int* failed) {
    // The result is only ever raised to 1 and never cleared, so the caller has to set it to 0
    // before starting. A null pointer means nobody is asking.
    if (failed) {
        *failed = 1;
    }
}

}  // namespace

// Opens the device and starts the document for both print methods. After true the caller must end
// or abort the document; after false the record holds no open device and there is nothing to undo.
// An empty job name is replaced by the product name if a product definition exists.
bool CCadPrinter::StartJob(const std::wstring& jobName, TCadPrintDCInfo& record, int* failed) {
    const std::wstring name = jobName.empty() && GetProductDef() ? GetProductDef()->GetProductName() : jobName;
    if (m_validator.isNull() || m_currentDevice.empty() || m_currentMedia.empty()) {
        SetFailed(failed);
        return false;
    }
    FillRecord(record, copies);
    if (!record.Open()) {
        SetFailed(failed);
        return false;
    }
    DOCINFOW doc;
    doc.cbSize = 40;
    doc.lpszDocName = name.c_str();
    if (StartDocW(record.dc, &doc) <= 0) {
        // A cancelled save dialog of the built-in printer is the user's choice, not a failure.
        if (GetLastError() != ERROR_CANCELLED) {
            LogDebugLine(L"Print--StartDoc--err:%d", static_cast<int>(GetLastError()));
            SetFailed(failed);
        }
        record.Close();
        return false;
    }
    // From here on Close aborts the document, unless the flag is cleared first.
    record.docStarted = 1;
    return true;
}

// Prints the current plot area as a one-page document. Failure and cancelling both set failed and
// discard the whole document, since there is no other page worth keeping.
void CCadPrinter::Print(const std::wstring& jobName, std::atomic<int>* cancel, int* failed, TPrintProgress progress) {
    TCadPrintDCInfo record;
    if (!StartJob(jobName, record, failed)) {
        return;
    }
    if (StartPage(record.dc) <= 0) {
        SetFailed(failed);
        record.Close();
        return;
    }
    record.pageStarted = 1;
    const bool drawn = GuardedPage([&] { return DrawPage(record, cancel, progress); });
    // A cancelled page is not finished with EndPage; AbortDoc below drops it together with the
    // document.
    if (!Cancelled(cancel)) {
        EndPage(record.dc);
        record.pageStarted = 0;
    }
    if (!drawn || Cancelled(cancel)) {
        SetFailed(failed);
        AbortDoc(record.dc);
    } else if (EndDoc(record.dc) <= 0) {
        LogDebugLine(L"Print--EndDoc--err:%d", static_cast<int>(GetLastError()));
        SetFailed(failed);
    }
    // The document has been ended or aborted by now, and clearing the flag keeps Close from
    // aborting it a second time.
    record.docStarted = 0;
    record.Close();
}

// Prints one page for each rectangle, given as xmin, ymin, xmax, ymax, all in a single document.
// Each one becomes the plot window, so the last rectangle reached remains the plot area
// afterwards.
void CCadPrinter::PrintMoreRect(const std::wstring& jobName, const std::vector<std::array<double, 4>>& rects,
                                std::atomic<int>* cancel, int* failed, TPrintProgress progress) {
    TCadPrintDCInfo record;
    if (!StartJob(jobName, record, failed)) {
        return;
    }
    const int count = static_cast<int>(rects.size());
    int current = 0;
    // Maps the progress of one page onto the whole job. Halfway through page 2 of 4 this reports
    // (0.5 + 2 - 1) / 4 = 0.375. current is captured by reference, so the one function follows the
    // loop.
    TPrintProgress bound = [progress, count, &current](float x) {
        if (progress && count > 0) {
            progress((x + static_cast<float>(current) - 1.0f) / static_cast<float>(count));
        }
    };
    int printed = 0;
    // An empty list counts as a failure: no page is printed, and the document just started is
    // aborted below.
    bool anyFailed = count == 0;
    for (int i = 0; i < count; ++i) {
        current = i + 1;
        if (Cancelled(cancel)) {
            break;
        }
        const auto& r = rects[std::size_t(i)];
        SetPlotWindow(r[0], r[1], r[2], r[3]);
        if (StartPage(record.dc) <= 0) {
            anyFailed = true;
            // One page that cannot be started does not stop the job; the remaining rectangles are
            // still tried.
            continue;
        }
        record.pageStarted = 1;
        const bool drawn = GuardedPage([&] { return DrawPage(record, cancel, bound); });
        if (!Cancelled(cancel)) {
            EndPage(record.dc);
        }
        record.pageStarted = 0;
        if (drawn) {
            // A page that finished drawing counts as printed. One that stopped because of the
            // cancel flag is not counted as a failure.
            ++printed;
        } else if (!Cancelled(cancel)) {
            anyFailed = true;
        }
    }
    // Cancelling comes first and drops the whole document, including pages already drawn, without
    // setting failed. The document is also dropped if pages failed and none was drawn.
    if (Cancelled(cancel)) {
        AbortDoc(record.dc);
    } else if (anyFailed && printed == 0) {
        SetFailed(failed);
        AbortDoc(record.dc);
    } else {
        // The pages that came out still go to the printer; a missing one makes the job a failure.
        if (anyFailed) {
            SetFailed(failed);
        }
        if (EndDoc(record.dc) <= 0) {
            SetFailed(failed);
        }
    }
    record.docStarted = 0;
    record.Close();
}
