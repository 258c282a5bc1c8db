/*
 * Walks the drawing's linetype table once into a shared list and an id index, then hands out
 * copies filtered by id, so listing before Build has run appends nothing.
 */
#include "kithost/CadLineStyleCacheMge.h"

#include "kit/db/DbLinetypeTableRecord.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/runtime/OdError.h"
#include "kithost/KitDebugLog.h"

void CCadLineStyleCacheMge::Build() {
    // A list cut short by an error also counts as built and is not read again; an empty one is
    // retried on the next call.
    if (!m_records.empty() || !m_db) {
        return;
    }
    try {
        // Set before the table is opened, so these ids remain even if reading the records fails.
        m_specialIds = {m_db->getLinetypeByBlockId(), m_db->getLinetypeByLayerId(),
                        m_db->getLinetypeContinuousId()};
        OdDbSymbolTablePtr table =
            OdDbSymbolTable::cast(m_db->getLinetypeTableId().safeOpenObject(OdDb::kForRead).get());
        if (!table) {
            throw OdError(eNotThatKindOfClass);
        }
        for (OdDbSymbolTableIteratorPtr it = table->newIterator(true, false); !it->done();
             it->step(true, false)) {
            OdDbLinetypeTableRecordPtr record =
                OdDbLinetypeTableRecord::cast(it->getRecordId().safeOpenObject(OdDb::kForRead).get());
            if (!record) {
                throw OdError(eNotThatKindOfClass);
            }
            auto data = std::make_shared<TCadLineStyleCacheData>(
                TCadLineStyleCacheData{it->getRecordId(), record->getName().str(), record->comments().str()});
            m_records.push_back(data);
            m_index[data->id] = data;
        }
    } catch (const OdError& error) {
        // The error ends the whole walk, not just one record: if the third fails, two stay cached
        // and the caller sees only the log line.
        LogDebug(L"Enum linetype record error:%s", error.description().c_str());
    } catch (...) {
        LogDebug(L"Enum linetype record error: Unknown exception is caught...");
    }
}

void CCadLineStyleCacheMge::GetLineStyles(std::vector<std::shared_ptr<TCadLineStyleCacheData>>& out,
                                          int keepByBlockByLayer) const {
    const OdDbObjectId byBlock = m_db ? m_db->getLinetypeByBlockId() : OdDbObjectId();
    const OdDbObjectId byLayer = m_db ? m_db->getLinetypeByLayerId() : OdDbObjectId();
    for (const auto& record : m_records) {
        if (!keepByBlockByLayer && (record->id == byBlock || record->id == byLayer)) {
            continue;
        }
        // Appends without clearing `out`, so reusing a filled vector repeats entries.
        out.push_back(std::make_shared<TCadLineStyleCacheData>(*record));
    }
}
