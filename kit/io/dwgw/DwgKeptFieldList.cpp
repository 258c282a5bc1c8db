#include "kit/io/dwgw/DwgKeptFieldList.h"

#include "kit/db/DbDatabase.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbProxyObject.h"
#include "kit/io/dwgw/DwgBitWriter.h"
#include "kit/io/dwgw/DwgOutFiler.h"

namespace kit::dwg {

namespace {

// A field is a soft pointer in the list, as a 330 group is.
constexpr int64_t kSoftPointer = 4;
// The codes a reference of the list may have (relative ones are resolved to soft pointers when read).
constexpr int64_t kLowestCode = 2, kHighestCode = 5;

// The record: BL count, B flag, and in the references a field for each. Verified on the R13 sample,
// whose list is empty: its three bits are the count and the flag, nothing after them (the R13 twin's proxy
// record of the class carries the same three bits). No other sample holds a list; the class has one
// version, so their records are read and written in this layout too.
bool fromDwg(const OdDbProxyData& kept, std::vector<DwgKeptValue>& out) {
    DwgVersion version;
    if (!dwgKeptReleaseOf(kept, version))
        return false;
    DwgKeptStreams streams(kept, version, 0);
    const uint32_t count = streams.data.readBL();
    const bool flag = streams.data.readB();
    if (!streams.data.ok() || !streams.exact() || count != kept.dwgHandles.size())
        return false;
    out.emplace_back(int64_t{count});
    out.emplace_back(int64_t{flag});
    for (size_t i = 0; i < kept.dwgHandles.size(); ++i) {
        int64_t code = i < kept.dwgHandleCodes.size() ? kept.dwgHandleCodes[i] : kSoftPointer;
        if (code > kHighestCode)
            code = kSoftPointer;
        out.emplace_back(code);
        out.emplace_back(static_cast<uint64_t>(kept.dwgHandles[i].getHandle()));
    }
    return true;
}

// The groups from the first marker on, as the DXF reference lists them: AcDbIdSet, the count and the
// flag (90, 90), a 330 for each field, AcDbFieldList. ezdxf writes one 90 only, the flag, and the
// references after the second marker; such a list's count is that of its references.
bool fromDxf(const OdResBuf* groups, std::vector<DwgKeptValue>& out) {
    std::vector<int64_t> numbers;
    std::vector<uint64_t> fields;
    int markers = 0;
    for (const OdResBuf* rb = groups; rb; rb = rb->next().get()) {
        switch (rb->restype()) {
            case 100:
                if (rb->getString() != (markers == 0 ? L"AcDbIdSet" : L"AcDbFieldList") || ++markers > 2)
                    return false;
                break;
            case 90:
                numbers.push_back(rb->getInt64());
                break;
            case 330:
                fields.push_back(
                    rb->getObjectId().isNull() ? 0 : static_cast<uint64_t>(rb->getObjectId().getHandle()));
                break;
            default:
                return false;
        }
    }
    if (markers != 2 || numbers.size() > 2 || (numbers.size() == 2 && numbers[0] != int64_t(fields.size())))
        return false;
    const int64_t flag = numbers.empty() ? 0 : numbers.back();
    if (flag != 0 && flag != 1)
        return false;
    out.emplace_back(int64_t(fields.size()));
    out.emplace_back(flag);
    for (uint64_t h : fields) {
        out.emplace_back(kSoftPointer);
        out.emplace_back(h);
    }
    return true;
}

// The count and flag, and then the code and handle of each field; false when `fields` are not that.
bool splitFields(const std::vector<DwgKeptValue>& fields, int64_t& count, bool& flag,
                 std::vector<std::pair<int64_t, uint64_t>>& refs) {
    const int64_t* n = fields.size() >= 2 ? std::get_if<int64_t>(&fields[0]) : nullptr;
    const int64_t* f = fields.size() >= 2 ? std::get_if<int64_t>(&fields[1]) : nullptr;
    if (!n || !f || *n < 0 || (*f != 0 && *f != 1) || fields.size() != size_t(2 + 2 * *n))
        return false;
    count = *n;
    flag = *f != 0;
    refs.clear();
    for (size_t i = 2; i < fields.size(); i += 2) {
        const int64_t* code = std::get_if<int64_t>(&fields[i]);
        const uint64_t* handle = std::get_if<uint64_t>(&fields[i + 1]);
        if (!code || !handle || *code < kLowestCode || *code > kHighestCode)
            return false;
        refs.emplace_back(*code, *handle);
    }
    return true;
}

}  // namespace

bool dwgIsFieldList(const OdDbObject* obj) {
    const OdDbProxyObject* proxy = OdDbProxyObject::cast(obj).get();
    return proxy && proxy->proxyData().originalDxfName == OdString(L"FIELDLIST");
}

bool dwgFieldListIsConvertible(const OdDbObject* obj) {
    const OdDbProxyData* kept = dwgIsFieldList(obj) ? odDbKeptDataOf(obj) : nullptr;
    std::vector<DwgKeptValue> fields;
    return kept && dwgFieldListFieldsFromKept(obj, *kept, fields);
}

bool dwgFieldListFieldsFromKept(const OdDbObject* obj, const OdDbProxyData& kept,
                                std::vector<DwgKeptValue>& out) {
    out.clear();
    if (!dwgIsFieldList(obj))
        return false;
    return kept.dwgVersion == OdDb::kDHL_Unknown ? fromDxf(kept.dxfGroups.get(), out) : fromDwg(kept, out);
}

bool dwgWriteFieldListFields(const std::vector<DwgKeptValue>& fields, DwgBitWriter& data,
                             DwgBitWriter& handles) {
    int64_t count = 0;
    bool flag = false;
    std::vector<std::pair<int64_t, uint64_t>> refs;
    if (!splitFields(fields, count, flag, refs))
        return false;
    data.writeBL(static_cast<uint32_t>(count));
    data.writeB(flag);
    for (const auto& [code, handle] : refs)
        handles.writeH(static_cast<uint8_t>(code), handle);
    return true;
}

OdResBufPtr dwgFieldListAsDxf(const OdDbObject* obj, const OdDbProxyData& kept) {
    std::vector<DwgKeptValue> fields;
    int64_t count = 0;
    bool flag = false;
    std::vector<std::pair<int64_t, uint64_t>> refs;
    if (kept.dwgVersion == OdDb::kDHL_Unknown || !dwgFieldListFieldsFromKept(obj, kept, fields) ||
        !splitFields(fields, count, flag, refs))
        return OdResBufPtr();
    OdResBufPtr head = OdResBuf::newRb(100, OdString(L"AcDbIdSet"));
    OdResBuf* tail = odResBufLink(head.get(), OdResBuf::newRb(90, count));
    tail = odResBufLink(tail, OdResBuf::newRb(90, int64_t{flag}));
    for (size_t i = 0; i < refs.size(); ++i)
        tail = odResBufLink(tail, OdResBuf::newRb(330, kept.dwgHandles[i]));
    odResBufLink(tail, OdResBuf::newRb(100, OdString(L"AcDbFieldList")));
    return head;
}

}  // namespace kit::dwg
