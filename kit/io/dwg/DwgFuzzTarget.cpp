#include "kit/io/dwg/DwgFuzzTarget.h"

#include "kit/io/dwg/DwgDataStorage.h"
#include "kit/io/dwg/DwgFile.h"

#ifdef NP_KIT_DWG_WITH_DB
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTable.h"
#include "kit/db/DbAuditInfo.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
#include "kit/io/dwg/db/DwgDatabaseRecover.h"
#endif

namespace kit::dwg {

namespace {

int readAll(const uint8_t* data, size_t size, bool verifyChecksums) {
    DwgFile file;
    if (!file.read(data, size, verifyChecksums).ok())
        return 1;
    for (const auto& location : file.objectMap()) {
        DwgObjectRecord record;
        if (!file.openRecord(location, record).ok())
            continue;
        record.readRemainingHandles();
    }
    const DwgSection& store = file.sections().dataStorage;
    dwgModelerDataRecords(store.data, store.size);
    return 0;
}

#ifdef NP_KIT_DWG_WITH_DB
// Tables and their styles decode their cells only when drawn: decode them here, as drawing would.
void decodeTables(OdDbDatabase* db) {
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject());
    for (OdDbSymbolTableIteratorPtr b = blocks ? blocks->newIterator() : OdDbSymbolTableIteratorPtr(); b && !b->done();
         b->step()) {
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(b->getRecordId().openObject());
        if (block.isNull())
            continue;
        for (const OdDbObjectId& id : block->entityIds())
            if (OdDbTablePtr table = OdDbTable::cast(id.openObject()))
                odDbTableGroups(table.get());
    }
    OdDbDictionaryPtr styles = OdDbDictionary::cast(db->getTableStyleDictionaryId().openObject());
    for (OdDbDictionaryIteratorPtr it = styles ? styles->newIterator() : OdDbDictionaryIteratorPtr(); it && !it->done();
         it->next())
        if (OdDbObjectPtr style = it->objectId().openObject())
            odDbTableGroups(style.get());
}
#endif

}  // namespace

int dwgFuzzOneInput(const uint8_t* data, size_t size) {
    // Once as a user's file would be read, once with checksums ignored so that damaged data reaches
    // the decoders behind them.
    int strict = readAll(data, size, true);
    readAll(data, size, false);
#ifdef NP_KIT_DWG_WITH_DB
    // And the whole way into a database, as the program opens a drawing.
    static const bool initialized = [] {
        odDbInitializeClasses();
        return true;
    }();
    (void)initialized;
    OdDbDatabasePtr db = OdDbDatabase::createObject();
    odDwgReadDatabase(db.get(), data, size, nullptr);
    decodeTables(db.get());
    // Once more with the objects decoded on the worker threads, however few there are.
    OdDbDatabasePtr aside = OdDbDatabase::createObject();
    odDwgReadDatabase(aside.get(), data, size, nullptr, nullptr, nullptr, DwgReadThreads::kAlways);
    // And as a damaged file is opened: the recovering read, its search of the object area and the
    // audit that mends what it kept.
    OdDbDatabasePtr recovered = OdDbDatabase::createObject();
    OdDbAuditInfo audit;
    if (odDwgRecoverDatabase(recovered.get(), data, size, &audit) == eOk)
        decodeTables(recovered.get());
#endif
    return strict;
}

}  // namespace kit::dwg
