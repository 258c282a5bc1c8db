#pragma once

#include <algorithm>
#include <cstdint>

#include <functional>
#include <map>

#include "kit/db/Db.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbPlotSettingsValidator.h"
#include "kit/runtime/OdMutex.h"
#include "kit/runtime/RxObject.h"

class OdDbAuditInfo;

// Progress of a long kit operation (reading, saving, converting).
class OdDbHostAppProgressMeter {
public:
    virtual ~OdDbHostAppProgressMeter() = default;
    virtual void start(const OdString& displayString = OdString()) { (void)displayString; }
    virtual void stop() {}
    virtual void meterProgress() {}
    virtual void setLimit(int max) { (void)max; }
};

// What the kit asks its host: where files are, which font stands in for a missing one, where
// warnings go, progress. The stock answers below suit a host without its own rules.
class OdDbHostAppServices : public OdRxObject, public OdDbHostAppProgressMeter {
    ODRX_DECLARE_MEMBERS(OdDbHostAppServices);

    // Hints of findFile.
    enum FindFileHint {
        kDefault = 0,
        kFontFile = 1,
        kCompiledShapeFile = 2,
        kTrueTypeFontFile = 3,
        kEmbeddedImageFile = 4,
        kXRefDrawing = 5,
        kPatternFile = 6,
        kTXApplication = 7,
        kFontMapFile = 8,
        kUnderlayFile = 9,
        kTextureMapFile = 10
    };
    // Types of getSubstituteFont.
    enum FontType {
        kFontTypeUnknown = 0,
        kFontTypeShx = 1,
        kFontTypeTrueType = 2,
        kFontTypeShape = 3,
        kFontTypeBig = 4
    };

    OdDbHostAppServices();
    OdDbHostAppServices(const OdDbHostAppServices& other);
    OdDbHostAppServices& operator=(const OdDbHostAppServices&) = default;
    ~OdDbHostAppServices() override;
    // Whether `services` still exists. A database keeps a plain pointer to the services it was made
    // or read with, and a caller may let them go before it saves the drawing: the save's progress
    // then goes to no one, never to freed memory.
    static bool isLive(const OdDbHostAppServices* services);

    // The full path of a file, or empty. The stock search tries the name as given, then beside the
    // drawing of db.
    virtual OdString findFile(const OdString& fileName, OdDbDatabase* db = nullptr,
                              FindFileHint hint = kDefault);
    virtual OdString getFontMapFileName() const { return OdString(); }
    virtual OdString getSubstituteFont(const OdString& fontName, FontType type) {
        (void)fontName;
        (void)type;
        return OdString();
    }
    virtual OdString getSubstituteFontByChar(const OdString& fontName, wchar_t ch, OdDbDatabase* db) {
        (void)fontName;
        (void)ch;
        (void)db;
        return OdString();
    }
    virtual OdString product() { return L"NorvoPlanora"; }
    virtual OdString getTempPath() const;
    virtual void warning(const char* warnVisGroup, const OdString& message) {
        (void)warnVisGroup;
        (void)message;
    }
    virtual void warning(OdResult code) { warning("", odResultDescription(code)); }
    virtual OdDbHostAppProgressMeter* newProgressMeter() { return this; }
    // The validator of these services' plot settings, made on first use.
    virtual OdDbPlotSettingsValidator* plotSettingsValidator();
    virtual void releaseProgressMeter(OdDbHostAppProgressMeter*) {}

    // Host settings the kit reads while drawing (TEXTFILL and similar), by name.
    bool getTEXTFILL() const { return m_textFill; }
    void setTEXTFILL(bool v) { m_textFill = v; }
    // Snapping and grips: the half size of the snap box in pixels, whether grips show, their half
    // size in pixels, the colours (colour indexes) of plain, hovered and picked grips, and the number
    // of selected entities above which no grips are shown. A host keeps its own values by overriding.
    virtual std::int16_t getAPERTURE() const { return m_aperture; }
    virtual void setAPERTURE(std::int16_t v) { m_aperture = std::int16_t(std::clamp<int>(v, 1, 50)); }
    virtual std::int16_t getGRIPS() const { return m_grips; }
    virtual void setGRIPS(std::int16_t v) { m_grips = v; }
    virtual std::int16_t getGRIPSIZE() const { return m_gripSize; }
    virtual void setGRIPSIZE(std::int16_t v) { m_gripSize = std::int16_t(std::clamp<int>(v, 1, 255)); }
    virtual std::int16_t getGRIPCOLOR() const { return m_gripColor; }
    virtual void setGRIPCOLOR(std::int16_t v) { m_gripColor = std::int16_t(std::clamp<int>(v, 1, 255)); }
    virtual std::int16_t getGRIPHOVER() const { return m_gripHover; }
    virtual void setGRIPHOVER(std::int16_t v) { m_gripHover = std::int16_t(std::clamp<int>(v, 1, 255)); }
    virtual std::int16_t getGRIPHOT() const { return m_gripHot; }
    virtual void setGRIPHOT(std::int16_t v) { m_gripHot = std::int16_t(std::clamp<int>(v, 1, 255)); }
    virtual std::int16_t getGRIPOBJLIMIT() const { return m_gripObjLimit; }
    virtual void setGRIPOBJLIMIT(std::int16_t v) { m_gripObjLimit = std::int16_t(std::clamp<int>(v, 0, 32767)); }

    // Drawings made through these services.
    virtual OdDbDatabasePtr createDatabase(bool defaultObjects = true,
                                           OdDb::MeasurementValue measurement = OdDb::kEnglish);
    // Reads a drawing by path through the file-format registry. Failures raise OdError with the code
    // (eCantOpenFile for a missing file, eNotADrawingFile for an unknown format, the reader's code
    // otherwise); never an empty drawing.
    virtual OdDbDatabasePtr readFile(const OdString& path, OdDbAuditInfo* audit = nullptr);
    // Reads a drawing the strict read refuses through its format's recovering read: what the file
    // still holds, with every repair reported to `audit` (its numFixes() tells the host the drawing was
    // recovered). Failures raise OdError as readFile does.
    virtual OdDbDatabasePtr recoverFile(const OdString& path, OdDbAuditInfo* audit);

private:
    using ReadFunction = OdResult (*)(OdDbDatabase*, const OdString&, OdDbAuditInfo*);
    OdDbDatabasePtr readWith(ReadFunction read, const OdString& path, OdDbAuditInfo* audit);

    OdDbPlotSettingsValidatorPtr m_validator;
    bool m_textFill = true;
    std::int16_t m_aperture = 10, m_grips = 2, m_gripSize = 5, m_gripColor = 150, m_gripHover = 11,
                 m_gripHot = 12, m_gripObjLimit = 100;
};
using OdDbHostAppServicesPtr = OdSmartPtr<OdDbHostAppServices>;

// The kit's stock host services, used unchanged where a program needs no rules of its own.
class ExHostAppServices : public OdDbHostAppServices {
    ODRX_DECLARE_MEMBERS(ExHostAppServices);
    ExHostAppServices() = default;
};
