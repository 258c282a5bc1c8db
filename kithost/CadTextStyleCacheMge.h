// The text styles of one drawing as the pickers list them; the text tools add the styles they create.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbObjectId.h"

struct TCadTextStyleCacheData {
    OdDbObjectId id;
    std::wstring name;
};

class CCadTextStyleCacheMge {
public:
    explicit CCadTextStyleCacheMge(OdDbDatabasePtr db) : m_db(std::move(db)) {}

    // Reads the table once (call Clear first for a fresh list); records read before an error stay.
    void Build();
    void Clear() {
        m_records.clear();
        m_index.clear();
        m_byName.clear();
    }
    // The record of a style name (exact, case-sensitive), or empty.
    std::shared_ptr<TCadTextStyleCacheData> FindByName(const std::wstring& name) const;
    const OdDbDatabasePtr& GetDatabase() const { return m_db; }
    // Copies of the records in table order, added ones last.
    void GetTextStyles(std::vector<std::shared_ptr<TCadTextStyleCacheData>>& out) const;
    void AddTextStyle(const OdDbObjectId& id, const std::wstring& name);

private:
    OdDbDatabasePtr m_db;
    std::vector<std::shared_ptr<TCadTextStyleCacheData>> m_records;
    std::map<OdDbObjectId, std::shared_ptr<TCadTextStyleCacheData>> m_index;
    std::map<std::wstring, std::shared_ptr<TCadTextStyleCacheData>> m_byName;
};
