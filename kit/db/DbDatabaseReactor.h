#pragma once

#include "kit/runtime/RxObject.h"

class OdDbDatabase;
class OdDbObject;

// Told about changes of a database. Notifications come on the thread that changes the database.
class OdDbDatabaseReactor : public OdRxObject {
    ODRX_DECLARE_MEMBERS(OdDbDatabaseReactor);

    OdDbDatabaseReactor() = default;
    virtual void objectAppended(const OdDbDatabase*, const OdDbObject*) {}
    virtual void objectUnAppended(const OdDbDatabase*, const OdDbObject*) {}  // undo of an append
    virtual void objectReAppended(const OdDbDatabase*, const OdDbObject*) {}  // redo of an append
    virtual void objectOpenedForModify(const OdDbDatabase*, const OdDbObject*) {}
    virtual void objectModified(const OdDbDatabase*, const OdDbObject*) {}
    // erased is false when an erased object is restored.
    virtual void objectErased(const OdDbDatabase*, const OdDbObject*, bool erased) { (void)erased; }
    virtual void headerSysVarWillChange(const OdDbDatabase*, const OdString&) {}
    virtual void headerSysVarChanged(const OdDbDatabase*, const OdString&) {}
    virtual void goodbye(const OdDbDatabase*) {}
};
using OdDbDatabaseReactorPtr = OdSmartPtr<OdDbDatabaseReactor>;
