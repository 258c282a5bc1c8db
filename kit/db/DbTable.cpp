#include "kit/db/DbTable.h"

#include <atomic>
#include <vector>

#include "kit/db/DbFiler.h"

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

namespace {

OdResBuf* append(OdResBufPtr& head, OdResBuf* tail, const OdResBuf* item) {
    OdResBufPtr copy = OdResBuf::newRb(item->restype());
    copy->copyFrom(item);
    if (!tail)
        return (head = copy).get();
    return odResBufLink(tail, std::move(copy));
}

template <class T>
OdResBuf* appendNew(OdResBufPtr& head, OdResBuf* tail, int code, const T& value) {
    OdResBufPtr rb = OdResBuf::newRb(code, value);
    return append(head, tail, rb.get());
}

bool isMarker(const OdResBuf* rb, const wchar_t* name) {
    return rb->restype() == 100 && rb->getString() == name;
}

// Whether a block reference group holds its default: a scale of one, no rotation, the world's normal.
bool isDefaultPlacement(const OdResBuf* rb) {
    const int c = rb->restype();
    if (c >= 41 && c <= 43)
        return rb->getDouble() == 1;
    if (c == 50)
        return rb->getDouble() == 0;
    if (c == 210 && rb->holdsPoint())
        return rb->getPoint3d() == OdGePoint3d(0, 0, 1);
    return false;
}

// The normal as three groups of their own: dropped together when they are the world's.
bool isDefaultNormalGroups(const OdResBuf* rb) {
    if (rb->restype() != 210 || rb->holdsPoint())
        return false;
    const OdResBuf* y = rb->next().get();
    const OdResBuf* z = y ? y->next().get() : nullptr;
    return y && z && y->restype() == 220 && z->restype() == 230 && rb->getDouble() == 0 && y->getDouble() == 0 &&
           z->getDouble() == 1;
}

// One cell's groups, from its 171 to the next cell's.
OdResBuf* appendCell(OdResBufPtr& head, OdResBuf* tail, const OdResBuf* from, const OdResBuf* to, bool valueForm) {
    const OdResBuf* rb = from;
    // Type, flags, merge, autofit and spans lead; the overrides follow them.
    for (; rb != to && rb->restype() != 177 && rb->restype() != 91 && rb->restype() != 301; rb = rb->next().get())
        tail = append(head, tail, rb);
    std::int64_t overrides = 0;
    if (rb != to && rb->restype() != 301) {
        overrides = rb->getInt64();
        rb = rb->next().get();
    }
    tail = valueForm ? appendNew(head, tail, 91, overrides) : appendNew(head, tail, 177, overrides & 0xFFFF);
    for (int code : {178, 145})
        if (rb != to && rb->restype() == code) {
            tail = append(head, tail, rb);
            rb = rb->next().get();
        }
    // The value (or the old form's text), then whatever else the cell has.
    const OdResBuf* extended = nullptr;
    std::vector<const OdResBuf*> value, rest;
    OdString text, shown;
    bool inValue = false;
    for (; rb != to; rb = rb->next().get()) {
        const int c = rb->restype();
        if (inValue) {
            value.push_back(rb);
            if (c == 302)
                shown = rb->getString();
            else if (c == 1)
                text = rb->getString();
            inValue = c != 304;
        } else if (c == 301) {
            inValue = true;
            value.push_back(rb);
        } else if (c == 92 && value.empty() && !extended) {
            extended = rb;
        } else if (c == 1 && value.empty()) {
            text = rb->getString();
        } else {
            rest.push_back(rb);
        }
    }
    if (shown.isEmpty())
        shown = text;
    if (valueForm) {
        tail = extended ? append(head, tail, extended) : appendNew(head, tail, 92, std::int64_t{0});
        if (!value.empty()) {
            for (const OdResBuf* v : value)
                tail = append(head, tail, v);
        } else {
            // A text cell of the old form: its text as a string value.
            tail = appendNew(head, tail, 301, OdString(L"CELL_VALUE"));
            tail = appendNew(head, tail, 93, std::int64_t{shown.isEmpty() ? 7 : 6});
            tail = appendNew(head, tail, 90, std::int64_t{shown.isEmpty() ? 0 : 4});
            if (!shown.isEmpty())
                tail = appendNew(head, tail, 1, shown);
            tail = appendNew(head, tail, 94, std::int64_t{0});
            tail = appendNew(head, tail, 300, OdString());
            tail = appendNew(head, tail, 302, shown);
            tail = appendNew(head, tail, 304, OdString(L"ACVALUE_END"));
        }
    } else if (from->getInt64() != 2) {
        tail = appendNew(head, tail, 1, shown);
    }
    for (const OdResBuf* r : rest)
        tail = append(head, tail, r);
    return tail;
}

}  // namespace

OdResBufPtr odDbTableGroupsForVersion(const OdResBuf* groups, OdDb::DwgVersion version) {
    const bool valueForm = version >= OdDb::vAC21;
    OdResBufPtr head;
    OdResBuf* tail = nullptr;
    const OdResBuf* rb = groups;
    // Up to the table's marker: the block reference part, without its defaults.
    for (; rb && !isMarker(rb, L"AcDbTable"); rb = rb->next().get()) {
        if (isDefaultNormalGroups(rb)) {
            rb = rb->next()->next().get();
            continue;
        }
        if (!isDefaultPlacement(rb))
            tail = append(head, tail, rb);
    }
    if (!rb)
        return head;
    tail = append(head, tail, rb);
    rb = rb->next().get();
    // The table data's version, which DXF has from 2010 on.
    std::int64_t dataVersion = 0;
    if (rb && rb->restype() == 280) {
        dataVersion = rb->getInt64();
        rb = rb->next().get();
    }
    if (version >= OdDb::vAC24)
        tail = appendNew(head, tail, 280, dataVersion);
    for (; rb && rb->restype() != 171; rb = rb->next().get())
        tail = append(head, tail, rb);
    while (rb) {
        const OdResBuf* next = rb->next().get();
        while (next && next->restype() != 171)
            next = next->next().get();
        tail = appendCell(head, tail, rb, next, valueForm);
        rb = next;
    }
    return head;
}

OdResBufPtr OdDbTable::keptDxfGroupsFor(const OdDbDxfFiler* filer) const {
    OdResBufPtr groups = OdDbKeptDataEntity::keptDxfGroupsFor(filer);
    return groups.isNull() ? groups : odDbTableGroupsForVersion(groups.get(), filer->dwgVersion());
}
