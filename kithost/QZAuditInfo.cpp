/*
 * Routes the kit's audit messages to the debug log and supplies a drawing context whose line and
 * text settings come from its own fields. CreateAuditInfo prepares an audit that repairs what it
 * finds and prints nothing itself, so the printError overloads are where its findings appear.
 */
#include "kithost/QZAuditInfo.h"

#include "kit/db/DbDatabase.h"
#include "kit/db/DbObject.h"
#include "kithost/KitDebugLog.h"

ODRX_CONS_DEFINE_MEMBERS(CQZGiContextForDbDatabase, OdGiContextForDbDatabase)

void CQZAuditInfo::printError(const OdDbObject* object, const OdString& value, const OdString& validation,
                              const OdString& defaultValue) {
    // An error without an object is still logged, with an empty class name.
    const OdString className = object ? object->isA()->name() : OdString();
    LogDebug(L"AuditInfo report error--Object name:%s Value:%s Validation:%s DefaultValue:%s",
             className.c_str(), value.c_str(), validation.c_str(), defaultValue.c_str());
}

void CQZAuditInfo::printError(const OdString& name, const OdString& value, const OdString& validation,
                              const OdString& defaultValue) {
    LogDebug(L"AuditInfo report error--Name:%s Value:%s Validation:%s DefaultValue:%s", name.c_str(),
             value.c_str(), validation.c_str(), defaultValue.c_str());
}

std::shared_ptr<CQZAuditInfo> CreateAuditInfo() {
    auto audit = std::make_shared<CQZAuditInfo>();
    audit->setFixErrors(true);
    audit->setPrintDest(OdDbAuditInfo::kSilent);
    return audit;
}

OdSmartPtr<CQZGiContextForDbDatabase> CQZGiContextForDbDatabase::CreateObject() {
    // Created by name through the kit's class registry, so the class must be registered before the
    // first call.
    return odrxCreateObjectAs<CQZGiContextForDbDatabase>(L"CQZGiContextForDbDatabase");
}

unsigned CQZGiContextForDbDatabase::lineWeightConfiguration(LineWeightStyle question) const {
    // The fields are read on each query, so a change to them shows in the next answer; other
    // questions get 0.
    switch (question) {
        case kPointLineWeight:
            return pointLineWeight ? 1 : 0;
        case kLineCapStyle:
            return unsigned(lineCapStyle);
        case kLineJoinStyle:
            return unsigned(lineJoinStyle);
        default:
            return 0;
    }
}

unsigned CQZGiContextForDbDatabase::textQuality() const {
    // Only a positive override counts; 0 or a negative value leaves the choice to the base class.
    if (textQualityOverride > 0) {
        return unsigned(textQualityOverride);
    }
    return OdGiContextForDbDatabase::textQuality();
}
