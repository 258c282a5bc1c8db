#include "kit/db/DbClasses.h"

#include <map>
#include <mutex>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDatabaseReactor.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbHostAppServices.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbLinetypeTableRecord.h"
#include "kit/db/DbObjectReactor.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbProxyObject.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kit/runtime/RxDictionary.h"
#include "kit/runtime/RxModule.h"
#include "kit/runtime/RxVariantValue.h"

namespace {

std::vector<OdRxClass*> buildList() {
    return {
        OdRxObject::desc(),
        OdRxClass::desc(),
        OdRxDictionary::desc(),
        OdRxDictionaryIterator::desc(),
        OdRxVariant::desc(),
        OdRxModule::desc(),
        OdResBuf::desc(),
        OdDbObject::desc(),
        OdDbEntity::desc(),
        OdDbCurve::desc(),
        OdDbDatabase::desc(),
        OdDbDatabaseReactor::desc(),
        OdDbObjectReactor::desc(),
        OdDbHostAppServices::desc(),
        ExHostAppServices::desc(),
        OdDbSymbolTable::desc(),
        OdDbSymbolTableRecord::desc(),
        OdDbSymbolTableIterator::desc(),
        OdDbBlockTable::desc(),
        OdDbLayerTable::desc(),
        OdDbTextStyleTable::desc(),
        OdDbLinetypeTable::desc(),
        OdDbViewTable::desc(),
        OdDbUCSTable::desc(),
        OdDbViewportTable::desc(),
        OdDbRegAppTable::desc(),
        OdDbDimStyleTable::desc(),
        OdDbBlockTableRecord::desc(),
        OdDbLayerTableRecord::desc(),
        OdDbTextStyleTableRecord::desc(),
        OdDbLinetypeTableRecord::desc(),
        OdDbRegAppTableRecord::desc(),
        OdDbObjectIterator::desc(),
        OdDbBlockBegin::desc(),
        OdDbBlockEnd::desc(),
        OdDbDictionary::desc(),
        OdDbDictionaryWithDefault::desc(),
        OdDbDictionaryIterator::desc(),
        OdDbProxyEntity::desc(),
        OdDbProxyObject::desc(),
        OdDbLine::desc(),
        OdDbCircle::desc(),
    };
}

std::mutex& mutex() {
    static std::mutex m;
    return m;
}

}  // namespace

const std::vector<OdRxClass*>& odDbClasses() {
    static const std::vector<OdRxClass*> list = buildList();
    return list;
}

void odDbInitializeClasses() {
    std::lock_guard lock(mutex());
    for (OdRxClass* cls : odDbClasses()) {
        if (!odrxIsClassRegistered(cls->name()))
            odrxRegisterClass(cls);
    }
}

void odDbUninitializeClasses() {
    std::lock_guard lock(mutex());
    const auto& list = odDbClasses();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (odrxGetClass((*it)->name()) == *it)
            odrxUnregisterClass(*it);
    }
}

OdRxClass* odDbClassByDxfName(const OdString& dxfName) {
    static const std::map<OdString, OdRxClass*, OdStringLessNoCase> byName = [] {
        std::map<OdString, OdRxClass*, OdStringLessNoCase> m;
        for (OdRxClass* cls : odDbClasses()) {
            // TABLE is the name every symbol table shares; readers make tables by their table name.
            if (!cls->dxfName().isEmpty() && cls->dxfName() != L"TABLE" && cls->constructor())
                m.emplace(cls->dxfName(), cls);
        }
        return m;
    }();
    auto it = byName.find(dxfName);
    return it == byName.end() ? nullptr : it->second;
}

OdDbObjectPtr odDbCreateObjectByDxfName(const OdString& dxfName) {
    OdRxClass* cls = odDbClassByDxfName(dxfName);
    if (!cls)
        return OdDbObjectPtr();
    return OdDbObject::cast(cls->create());
}
