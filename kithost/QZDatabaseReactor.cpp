/*
 * Turns the kit's notifications into calls of one callback per reactor, made synchronously inside
 * the notification. The database reactor funnels its events through Report, while the object
 * reactor calls its own callback directly.
 */
#include "kithost/QZDatabaseReactor.h"

#include "kit/db/DbObject.h"
#include "kit/runtime/OdError.h"

ODRX_CONS_DEFINE_MEMBERS(CQZDatabaseReactor, OdDbDatabaseReactor)
ODRX_CONS_DEFINE_MEMBERS(CQZObjectRactor, OdDbObjectReactor)

OdSmartPtr<CQZDatabaseReactor> CQZDatabaseReactor::CreateObject() {
    return odrxCreateObjectAs<CQZDatabaseReactor>(L"CQZDatabaseReactor");
}

// SetCallback may store an empty function, and calling one would throw inside the kit's
// notification.
void CQZDatabaseReactor::Report(const OdRxObject* object, QZDatabaseReactorType type) {
    if (m_callback) {
        m_callback(object, type);
    }
}

void CQZDatabaseReactor::objectAppended(const OdDbDatabase*, const OdDbObject* object) {
    Report(object, kQZObjectAppended);
}
void CQZDatabaseReactor::objectUnAppended(const OdDbDatabase*, const OdDbObject* object) {
    Report(object, kQZObjectUnAppended);
}
void CQZDatabaseReactor::objectReAppended(const OdDbDatabase*, const OdDbObject* object) {
    Report(object, kQZObjectReAppended);
}
void CQZDatabaseReactor::objectModified(const OdDbDatabase*, const OdDbObject* object) {
    Report(object, kQZObjectModified);
}
void CQZDatabaseReactor::objectErased(const OdDbDatabase*, const OdDbObject* object, bool erased) {
    // The kit uses one notification for both directions; the flag tells erasing from its undoing.
    Report(object, erased ? kQZObjectErased : kQZObjectUnErased);
}
void CQZDatabaseReactor::headerSysVarChanged(const OdDbDatabase*, const OdString&) {
    // No object belongs to this event, so callbacks must accept a null pointer for this kind.
    Report(nullptr, kQZHeaderSysVarChanged);
}

void CQZObjectRactor::modified(const OdDbObject* object) {
    if (m_callback) {
        m_callback(object, kQZWatchedObjectModified);
    }
}
