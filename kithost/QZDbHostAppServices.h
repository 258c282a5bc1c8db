// The program's answers to the CAD kit's questions while it reads, draws and writes drawings: where a
// named file is (fonts through the font manager, plot styles beside the program, extra folders of the
// caller), which font stands in for a missing one, which module makes bitmap devices, progress.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit/db/DbHostAppServices.h"
#include "kit/gs/GsDevice.h"
#include "kit/runtime/OdMutex.h"

#include "platform/core/WinTypes.h"

// The text of a registry value (REG_SZ or REG_EXPAND_SZ, at most 1024 bytes), or else the name of the
// key's first sub-key, cut to `capacity` characters with its terminator; false when neither is there.
bool ReadRegistryText(HKEY root, const std::wstring& keyPath, const std::wstring& valueName, wchar_t* buffer,
                      std::size_t capacity);
// Key of the current profile of the other CAD program
// ("SOFTWARE\Autodesk\AutoCAD\<ver>\<ver>\Profiles\<name>"), or empty when the machine has none.
std::wstring GetAcadProfileKey();
// The file in the folder that value of the profile's "\General" key names, when it is readable; else empty.
std::wstring FindInAcadProfileFolder(const std::wstring& valueName, const std::wstring& fileName);

class CQZDbHostAppServices : public ExHostAppServices {
    ODRX_DECLARE_MEMBERS(CQZDbHostAppServices);

    CQZDbHostAppServices() = default;
    // Made through the class registry: error 255 while the class is not registered.
    static OdSmartPtr<CQZDbHostAppServices> CreateObject();

    // Kit bitmap-device flags.
    enum { kBitmapDeviceForScreen = 2, kBitmapDeviceNone = 4, kBitmapDeviceOffscreen = 8 };

    OdString findFile(const OdString& fileName, OdDbDatabase* db = nullptr,
                      FindFileHint hint = kDefault) override;
    OdString getFontMapFileName() const override;
    OdString getSubstituteFont(const OdString& fontName, FontType type) override;
    OdString getSubstituteFontByChar(const OdString& fontName, wchar_t ch, OdDbDatabase* db) override;
    OdString product() override { return L"Mirel Planora Application"; }
    void warning(const char* warnVisGroup, const OdString& message) override;
    using ExHostAppServices::warning;

    void start(const OdString& displayString = OdString()) override;
    void stop() override;
    void meterProgress() override;
    void setLimit(int max) override;

    // The drawing at path; one the strict read refuses is taken by the recovering read, as a person
    // opening a damaged drawing expects of a CAD viewer. A missing or unreadable file and a lack of
    // memory are not retried (the recovering read would fail the same way, or worse): their OdError
    // goes on, as does the recovering read's. A recovered drawing with nothing left to show (no entity
    // but viewports in any layout) is no drawing to open: the strict read's OdError goes on, unless
    // `emptyRecovered` takes it as it is (a picture of it is a picture of the drawing, blank like that of
    // a sound empty drawing). Each read's outcome goes to the debug log.
    OdDbDatabasePtr ReadOrRecoverFile(const OdString& path, bool emptyRecovered = false);

    // A new bitmap device of the graphics module the flags choose, or null.
    OdGsDevicePtr gsBitmapDevice(OdRxObject* view, OdDbDatabase* db, std::uint32_t flags);

    void AddSearchFolders(const std::vector<std::wstring>& folders);
    void SetProgressCallback(std::function<void(int phaseKind, int percent)> callback) {
        m_progress = std::move(callback);
    }

    // The phase kind of a progress text (1 loading handles ... 6 DWF package loading, 0 other).
    static int PhaseKindOf(const std::wstring& text);

private:
    std::function<void(int, int)> m_progress;
    int m_meterLimit = 0;
    int m_meterPos = 0;
    int m_lastPercent = 0;
    int m_phaseKind = 0;
    OdMutex m_meterLock;
    std::vector<std::wstring> m_searchFolders;
};
using CQZDbHostAppServicesPtr = OdSmartPtr<CQZDbHostAppServices>;
