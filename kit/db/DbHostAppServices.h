#pragma once

#include <functional>
#include <map>

#include "kit/db/Db.h"
#include "kit/db/DbDatabase.h"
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

    OdDbHostAppServices() = default;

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
    virtual void releaseProgressMeter(OdDbHostAppProgressMeter*) {}

    // Host settings the kit reads while drawing (TEXTFILL and similar), by name.
    bool getTEXTFILL() const { return m_textFill; }
    void setTEXTFILL(bool v) { m_textFill = v; }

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

    bool m_textFill = true;
};
using OdDbHostAppServicesPtr = OdSmartPtr<OdDbHostAppServices>;

// The kit's stock host services, used unchanged where a program needs no rules of its own.
class ExHostAppServices : public OdDbHostAppServices {
    ODRX_DECLARE_MEMBERS(ExHostAppServices);
    ExHostAppServices() = default;
};
