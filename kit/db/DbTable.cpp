#include "kit/db/DbTable.h"

#include <atomic>

namespace {
std::atomic<OdDbTableGroupsDecoder> g_decoder{nullptr};
}  // namespace

void odDbSetTableGroupsDecoder(OdDbTableGroupsDecoder decoder) {
    g_decoder = decoder;
}

OdResBufPtr odDbTableGroups(const OdDbObject* obj) {
    const OdDbProxyData* kept = obj ? odDbKeptDataOf(obj) : nullptr;
    if (!kept)
        return OdResBufPtr();
    if (!kept->dxfGroups.isNull())
        return kept->dxfGroups;
    OdDbTableGroupsDecoder decode = g_decoder;
    return decode && kept->dwgVersion != OdDb::kDHL_Unknown ? decode(obj, *kept) : OdResBufPtr();
}
