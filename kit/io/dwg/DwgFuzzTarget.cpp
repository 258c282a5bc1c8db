#include "kit/io/dwg/DwgFuzzTarget.h"

#include "kit/io/dwg/DwgDataStorage.h"
#include "kit/io/dwg/DwgFile.h"

#ifdef NP_KIT_DWG_WITH_DB
#include "kit/db/DbClasses.h"
#include "kit/db/DbDatabase.h"
#include "kit/io/dwg/db/DwgDatabaseReader.h"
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
    // Once more with the objects decoded on the worker threads, however few there are.
    OdDbDatabasePtr aside = OdDbDatabase::createObject();
    odDwgReadDatabase(aside.get(), data, size, nullptr, nullptr, nullptr, DwgReadThreads::kAlways);
#endif
    return strict;
}

}  // namespace kit::dwg
