#include "kit/io/dwgw/DwgKeptSortents.h"

#include <cstdio>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbKeptData.h"
#include "kit/io/dwgw/DwgBitWriter.h"

namespace kit::dwg {
namespace {

// The record (verified on the 2000 sample, whose one entry names an erased entity): data BL number of
// entries, then per entry its sort handle, a handle value in the data stream; handles: the block as a
// soft pointer, then the entities as soft pointers in entry order. The record has no texts, so the
// streams of 2007 on do not change it; every release is written alike (no sample of 2004 or later holds
// one).
constexpr uint8_t kSoftPointer = 4;
constexpr uint8_t kPlainHandle = 0;
// Where the entries begin among the fields.
constexpr size_t kEntriesAt = 2;
// A block holds fewer entities than a file can count; a larger count is damage.
constexpr int64_t kMostEntries = 100000000;

uint64_t handleOf(const OdDbObjectId& id) {
    return id.isNull() ? 0 : static_cast<uint64_t>(id.getHandle());
}

bool fromDwg(const OdDbProxyData& kept, std::vector<DwgKeptValue>& out) {
    DwgVersion version;
    if (!dwgKeptReleaseOf(kept, version) || kept.dwgHandles.empty())
        return false;
    DwgKeptStreams streams(kept, version, 0);
    const uint32_t n = streams.data.readBL();
    if (!streams.data.ok() || n != kept.dwgHandles.size() - 1)
        return false;
    out.emplace_back(handleOf(kept.dwgHandles[0]));
    out.emplace_back(int64_t{n});
    for (uint32_t i = 0; i < n; ++i) {
        const DwgHandleRef sort = streams.data.readH();
        if (!streams.data.ok() || sort.code != kPlainHandle)
            return false;
        out.emplace_back(handleOf(kept.dwgHandles[i + 1]));
        out.emplace_back(sort.value);
    }
    return streams.exact();
}

// 330 the block, then per entry 331 the entity and 5 its sort handle.
bool fromDxf(const OdResBuf* rb, std::vector<DwgKeptValue>& out) {
    while (rb && rb->restype() == 100)
        rb = rb->next().get();
    if (!rb || rb->restype() != 330)
        return false;
    out.emplace_back(handleOf(rb->getObjectId()));
    out.emplace_back(int64_t{0});
    int64_t n = 0;
    for (rb = rb->next().get(); rb; rb = rb->next().get()) {
        const OdResBuf* sort = rb->next().get();
        if (rb->restype() != 331 || !sort || sort->restype() != 5 || n >= kMostEntries)
            return false;
        out.emplace_back(handleOf(rb->getObjectId()));
        out.emplace_back(static_cast<uint64_t>(sort->getHandle()));
        ++n;
        rb = sort;
    }
    out[1] = n;
    return true;
}

}  // namespace

bool dwgIsKeptSortents(const OdDbObject* obj) {
    const OdDbProxyData* kept = OdDbProxyObject::cast(obj).isNull() ? nullptr : odDbKeptDataOf(obj);
    return kept && kept->originalDxfName == OdString(L"SORTENTSTABLE");
}

bool dwgKeptSortentsFields(const OdDbProxyData& kept, std::vector<DwgKeptValue>& out) {
    out.clear();
    return kept.dwgVersion == OdDb::kDHL_Unknown ? fromDxf(kept.dxfGroups.get(), out) : fromDwg(kept, out);
}

bool dwgWriteKeptSortentsFields(const std::vector<DwgKeptValue>& fields, DwgBitWriter& data,
                                DwgBitWriter& handles) {
    const uint64_t* block = fields.size() >= kEntriesAt ? std::get_if<uint64_t>(&fields[0]) : nullptr;
    const int64_t* n = fields.size() >= kEntriesAt ? std::get_if<int64_t>(&fields[1]) : nullptr;
    if (!block || !n || *n < 0 || *n > kMostEntries || fields.size() != kEntriesAt + 2 * size_t(*n))
        return false;
    for (size_t i = kEntriesAt; i < fields.size(); ++i)
        if (!std::holds_alternative<uint64_t>(fields[i]))
            return false;
    data.writeBL(static_cast<uint32_t>(*n));
    handles.writeH(kSoftPointer, *block);
    for (size_t i = kEntriesAt; i < fields.size(); i += 2) {
        data.writeH(kPlainHandle, std::get<uint64_t>(fields[i + 1]));
        handles.writeH(kSoftPointer, std::get<uint64_t>(fields[i]));
    }
    return true;
}

OdResBufPtr dwgKeptSortentsFieldsAsDxf(const std::vector<DwgKeptValue>& fields, OdDbDatabase* db) {
    const int64_t* n = fields.size() >= kEntriesAt ? std::get_if<int64_t>(&fields[1]) : nullptr;
    if (!n || fields.size() != kEntriesAt + 2 * size_t(*n))
        return OdResBufPtr();
    auto idOf = [db](const DwgKeptValue& v) {
        const uint64_t* h = std::get_if<uint64_t>(&v);
        return h && *h && db ? db->getOdDbObjectId(OdDbHandle(*h)) : OdDbObjectId();
    };
    OdResBufPtr head = OdResBuf::newRb(100, OdString(L"AcDbSortentsTable"));
    OdResBuf* tail = head.get();
    auto add = [&tail](OdResBufPtr rb) { tail = odResBufLink(tail, std::move(rb)); };
    add(OdResBuf::newRb(330, idOf(fields[0])));
    for (size_t i = kEntriesAt; i < fields.size(); i += 2) {
        const uint64_t* sort = std::get_if<uint64_t>(&fields[i + 1]);
        if (!sort)
            return OdResBufPtr();
        char text[17];
        std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(*sort));
        add(OdResBuf::newRb(331, idOf(fields[i])));
        // The sort handle is no reference: DXF gives it as the plain handle text it is.
        add(OdResBuf::newRb(5, OdString::fromUtf8(text)));
    }
    return head;
}

}  // namespace kit::dwg
