#include "kithost/CadTextStyleCacheMge.h"

#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kit/runtime/OdError.h"
#include "kithost/KitDebugLog.h"

void CCadTextStyleCacheMge::Build() {
    if (!m_records.empty() || !m_db) {
        return;
    }
    try {
        OdDbSymbolTablePtr table =
            OdDbSymbolTable::cast(m_db->getTextStyleTableId().safeOpenObject(OdDb::kForRead).get());
        if (!table) {
            throw OdError(eNotThatKindOfClass);
        }
        for (OdDbSymbolTableIteratorPtr it = table->newIterator(); !it->done(); it->step()) {
            OdDbTextStyleTableRecordPtr record =
                OdDbTextStyleTableRecord::cast(it->getRecordId().safeOpenObject(OdDb::kForRead).get());
            if (!record) {
                throw OdError(eNotThatKindOfClass);
            }
            AddTextStyle(it->getRecordId(), record->getName().str());
        }
    } catch (const OdError& error) {
        LogDebug(L"Enum text style record error:%s", error.description().c_str());
    } catch (...) {
        LogDebug(L"Enum text style record error: Unknown exception is caught...");
    }
}

void CCadTextStyleCacheMge::GetTextStyles(std::vector<std::shared_ptr<TCadTextStyleCacheData>>& out) const {
    for (const auto& record : m_records) {
        out.push_back(std::make_shared<TCadTextStyleCacheData>(*record));
    }
}

void CCadTextStyleCacheMge::AddTextStyle(const OdDbObjectId& id, const std::wstring& name) {
    auto data = std::make_shared<TCadTextStyleCacheData>(TCadTextStyleCacheData{id, name});
    m_records.push_back(data);
    m_index[id] = data;
    m_byName[name] = data;
}

std::shared_ptr<TCadTextStyleCacheData> CCadTextStyleCacheMge::FindByName(const std::wstring& name) const {
    const auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}
