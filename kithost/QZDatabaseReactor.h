// The program's reactors inside the kit: database changes and changes of watched objects reported to
// one callback each.
#pragma once

#include <functional>

#include "kit/db/DbDatabaseReactor.h"
#include "kit/db/DbObjectReactor.h"

// The kind of a database event.
enum QZDatabaseReactorType {
    kQZObjectAppended = 0,
    kQZObjectUnAppended = 1,
    kQZObjectReAppended = 2,
    kQZObjectModified = 3,
    kQZObjectErased = 4,
    kQZObjectUnErased = 5,
    // Comes with a null object; the name of the changed variable is not passed on.
    kQZHeaderSysVarChanged = 6,
};

// Each override adds an event kind to the object it was given and passes both to the callback. The
// database argument is dropped, so a callback that serves several databases must tell them apart
// by other means.
class CQZDatabaseReactor : public OdDbDatabaseReactor {
    ODRX_DECLARE_MEMBERS(CQZDatabaseReactor);

    using Callback = std::function<void(const OdRxObject* object, QZDatabaseReactorType type)>;

    CQZDatabaseReactor() = default;
    // Made through the class registry: error 255 while the class is not registered.
    static OdSmartPtr<CQZDatabaseReactor> CreateObject();
    // Replaces the previous callback; there is no list of listeners. An empty function silences
    // the reactor.
    void SetCallback(Callback callback) { m_callback = std::move(callback); }

    void objectAppended(const OdDbDatabase*, const OdDbObject* object) override;
    void objectUnAppended(const OdDbDatabase*, const OdDbObject* object) override;
    void objectReAppended(const OdDbDatabase*, const OdDbObject* object) override;
    void objectModified(const OdDbDatabase*, const OdDbObject* object) override;
    // Reported as kQZObjectErased when erased is true and as kQZObjectUnErased when it is false.
    void objectErased(const OdDbDatabase*, const OdDbObject* object, bool erased) override;
    void headerSysVarChanged(const OdDbDatabase*, const OdString& name) override;

private:
    void Report(const OdRxObject* object, QZDatabaseReactorType type);
    // Does nothing by default, so events that arrive before SetCallback are dropped.
    Callback m_callback = [](const OdRxObject*, QZDatabaseReactorType) {};
};
using CQZDatabaseReactorPtr = OdSmartPtr<CQZDatabaseReactor>;

enum QZObjectRactorType { kQZWatchedObjectModified = 0 };

// Reports changes of the objects it is attached to. Other notifications keep the base class's
// behaviour.
class CQZObjectRactor : public OdDbObjectReactor {
    ODRX_DECLARE_MEMBERS(CQZObjectRactor);

    using Callback = std::function<void(const OdDbObject* object, QZObjectRactorType type)>;

    CQZObjectRactor() = default;
    void SetCallback(Callback callback) { m_callback = std::move(callback); }
    void modified(const OdDbObject* object) override;

private:
    // Like the database reactor's default, this ignores events until a callback is set.
    Callback m_callback = [](const OdDbObject*, QZObjectRactorType) {};
};
using CQZObjectRactorPtr = OdSmartPtr<CQZObjectRactor>;
