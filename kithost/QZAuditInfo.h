// The program's audit of drawings it reads: errors are repaired and reported to the debug log only.
#pragma once

#include <memory>

#include "kit/db/DbAuditInfo.h"
#include "kit/gi/GiContextForDbDatabase.h"

class CQZAuditInfo : public OdDbAuditInfo {
public:
    void printError(const OdDbObject* object, const OdString& value, const OdString& validation,
                    const OdString& defaultValue) override;
    void printError(const OdString& name, const OdString& value, const OdString& validation,
                    const OdString& defaultValue) override;
    void printInfo(const OdString&) override {}
};

// Repairs what it finds and prints nothing to the kit's own destinations.
std::shared_ptr<CQZAuditInfo> CreateAuditInfo();

// The drawing context of the program's renderers: point line weight, wide-line ends and joins, and a
// text quality that may override the drawing's.
class CQZGiContextForDbDatabase : public OdGiContextForDbDatabase {
    ODRX_DECLARE_MEMBERS(CQZGiContextForDbDatabase);

    CQZGiContextForDbDatabase() = default;
    // Made through the class registry: error 255 while the class is not registered.
    static OdSmartPtr<CQZGiContextForDbDatabase> CreateObject();

    // 0 point line weight, 1 line cap style, 2 line join style; anything else 0.
    unsigned lineWeightConfiguration(LineWeightStyle question) const override;
    // textQualityOverride when set, else the drawing's TEXTQLTY.
    unsigned textQuality() const override;

    int pointLineWeight = 1;
    int lineCapStyle = 2;   // rounded ends
    int lineJoinStyle = 2;  // rounded joins
    int textQualityOverride = 0;
};
using CQZGiContextForDbDatabasePtr = OdSmartPtr<CQZGiContextForDbDatabase>;
