#include "kit/render/fuzz/RenderFuzzTarget.h"

#include "kit/db/DbAuditInfo.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbFileFormat.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/io/KitStartup.h"
#include "kit/render/RenderDatabase.h"
#include "kit/runtime/OdError.h"

int renderFuzzOne(const std::uint8_t* data, std::size_t size) {
    static const bool s_started = (odKitInitialize(), true);
    (void)s_started;
    OdBinaryData bytes;
    bytes.assign(data, data + size);
    OdDbDatabasePtr db = odDbCreateDatabase(false);
    OdResult read = eNotADrawingFile;
    try {
        read = odDbReadDrawingBuffer(db.get(), bytes, L"fuzz.drawing");
    } catch (const OdError&) {
        read = eDxfReadError;  // a refusal told by an error: the recovering read has its turn
    }
    if (read != eOk) {
        // Kit errors of the recovering read come back as results.
        db = odDbCreateDatabase(false);
        OdDbAuditInfo audit;
        if (odDbRecoverDrawingBuffer(db.get(), bytes, L"fuzz.drawing", &audit) != eOk)
            return 0;
    }
    // A small picture: the drawing code's conversions and grids run as for any size, at little cost.
    OdRenderOptions options;
    options.lineWeights = 1;
    int drawn = odRenderDatabaseToImage(db.get(), 48, 32, options) ? 1 : 0;
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject());
    for (const OdDbObjectId& id : blocks ? blocks->recordIds() : OdDbObjectIdArray()) {
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(id.openObject());
        if (!block || !block->isLayout())
            continue;
        options.block = id;
        drawn += odRenderDatabaseToImage(db.get(), 48, 32, options) ? 1 : 0;
    }
    return drawn;
}
