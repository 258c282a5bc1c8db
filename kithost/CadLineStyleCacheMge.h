// The linetypes of one drawing as the pickers and windows list them, read once from the linetype table.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbObjectId.h"

struct TCadLineStyleCacheData {
    OdDbObjectId id;
    std::wstring name;
    std::wstring description;
};

class CCadLineStyleCacheMge {
public:
    explicit CCadLineStyleCacheMge(OdDbDatabasePtr db) : m_db(std::move(db)) {}

    // Reads the table once; records read before an error stay cached.
    void Build();
    // Copies of the records in table order; ByBlock and ByLayer only when keepByBlockByLayer is not 0.
    void GetLineStyles(std::vector<std::shared_ptr<TCadLineStyleCacheData>>& out,
                       int keepByBlockByLayer) const;
    // ByBlock, ByLayer and Continuous, in this order.
    std::vector<OdDbObjectId> GetSpecialLinetypeIds() const { return m_specialIds; }

private:
    OdDbDatabasePtr m_db;
    std::vector<OdDbObjectId> m_specialIds;
    std::vector<std::shared_ptr<TCadLineStyleCacheData>> m_records;
    std::map<OdDbObjectId, std::shared_ptr<TCadLineStyleCacheData>> m_index;
};
