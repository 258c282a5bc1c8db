/*
 * Moves coded values between a linked OdResBuf chain, a DXF filer and a flat array whose texts and
 * binary chunks lie in two shared buffers. addItem and readDxfItem fill the flat form, append
 * joins two of them, and chain and writeDxf turn it back. A text or binary item holds only a start
 * and a length, which mean something only with the buffers of the object that holds the item.
 * foldPoints is a separate step between filling and use that rewrites the items in place and
 * leaves the buffers alone.
 */
#include "kit/db/ResBufItems.h"

#include <algorithm>

#include "kit/db/DbFiler.h"

// Goes by the kind the item holds and not by its code, so a value that does not fit its code is
// kept as it is. Only rb itself is taken, not what follows it, and rb must not be null. With no
// default case, a new ValueKind needs its own case here or its items are dropped.
void OdResBufItems::addItem(const OdResBuf* rb) {
    const int c = rb->restype();
    switch (rb->valueKind()) {
        case OdResBuf::kNoValue:
            add(c, OdResBuf::kNoValue);
            break;
        case OdResBuf::kInt64Value:
            addInt64(c, rb->getInt64());
            break;
        case OdResBuf::kDoubleValue:
            addDouble(c, rb->getDouble());
            break;
        case OdResBuf::kStringValue:
            addString(c, rb->getString().str());
            break;
        case OdResBuf::kPointValue:
            addPoint(c, rb->getPoint3d());
            break;
        case OdResBuf::kHandleValue:
            addHandle(c, rb->getHandle());
            break;
        case OdResBuf::kObjectIdValue:
            addObjectId(c, rb->getObjectId());
            break;
        case OdResBuf::kBinaryValue:
            addBinary(c, rb->getBinaryChunk().data(), rb->getBinaryChunk().size());
            break;
    }
}

void OdResBufItems::reserveMore(std::size_t moreItems, std::size_t moreTexts, std::size_t moreBytes) {
    auto makeRoom = [](auto& store, std::size_t more) {
        const std::size_t need = store.size() + more;
        // Doubling keeps repeated small appends from reallocating each time: with 100 elements in
        // a full store and 1 more to come, need is 101 but 200 are reserved.
        if (store.capacity() < need)
            store.reserve(store.empty() ? need : std::max(need, 2 * store.size()));
    };
    makeRoom(items, moreItems);
    makeRoom(texts, moreTexts);
    makeRoom(bytes, moreBytes);
}

void OdResBufItems::append(const OdResBufItems& other) {
    reserveMore(other.items.size(), other.texts.size(), other.bytes.size());
    const std::size_t from = items.size();
    items.insert(items.end(), other.items.begin(), other.items.end());
    // The runs of the appended items move by what these items' storage held already.
    for (std::size_t i = from; i < items.size(); ++i) {
        TItem& it = items[i];
        if (it.kind == OdResBuf::kStringValue)
            it.run.at += texts.size();
        else if (it.kind == OdResBuf::kBinaryValue)
            it.run.at += bytes.size();
    }
    // The buffers may grow only after the loop above, which uses their old lengths as offsets:
    // with 12 characters held, an appended run at 3 moves to 15.
    texts += other.texts;
    bytes.insert(bytes.end(), other.bytes.begin(), other.bytes.end());
}

// Only handles, object ids and texts convert; an integer or any other kind gives a default handle.
OdDbHandle OdResBufItems::handle(const TItem& it) const {
    switch (it.kind) {
        case OdResBuf::kHandleValue:
            return OdDbHandle(it.handle);
        case OdResBuf::kObjectIdValue:
            return OdDbObjectId(it.id).getHandle();
        case OdResBuf::kStringValue:
            return OdDbHandle(OdString(string(it)));
        default:
            return OdDbHandle();
    }
}

OdBinaryData OdResBufItems::binary(const TItem& it) const {
    if (it.kind != OdResBuf::kBinaryValue)
        return OdBinaryData();
    // The run is turned into iterators unchecked, so it must lie within bytes. The result is a
    // copy that outlives this storage.
    const auto from = bytes.begin() + std::ptrdiff_t(it.run.at);
    return OdBinaryData(from, from + std::ptrdiff_t(it.run.size));
}

OdResBufPtr OdResBufItems::chain() const {
    OdResBufPtr head;
    OdResBuf* tail = nullptr;
    for (const TItem& it : items) {
        OdResBufPtr rb = OdResBuf::newRb(it.code);
        switch (it.kind) {
            case OdResBuf::kNoValue:
                break;
            case OdResBuf::kInt64Value:
                rb->setValue(it.integer);
                break;
            case OdResBuf::kDoubleValue:
                rb->setDouble(it.real);
                break;
            case OdResBuf::kStringValue:
                rb->setString(OdString(string(it)));
                break;
            case OdResBuf::kPointValue:
                rb->setPoint3d(point(it));
                break;
            case OdResBuf::kHandleValue:
                rb->setHandle(OdDbHandle(it.handle));
                break;
            case OdResBuf::kObjectIdValue:
                rb->setObjectId(OdDbObjectId(it.id));
                break;
            case OdResBuf::kBinaryValue:
                rb->setValue(binary(it));
                break;
        }
        // tail is a bare pointer, kept valid by head, which owns the first item and through it
        // each one linked on. Linking at the tail avoids walking the chain for every item.
        if (tail)
            tail = odResBufLink(tail, std::move(rb));
        else
            tail = (head = std::move(rb)).get();
    }
    return head;
}

// The folded coordinates' texts, which no group of a point carries but a z of an odd code may, stay
// unused in the storage.
void OdResBufItems::foldPoints() {
    // A point starts where a Point code c is followed directly by c + 10; a lone coordinate stays
    // a double, and an item already whole is left alone.
    auto folds = [this](std::size_t i) {
        const int c = items[i].code;
        return i + 1 < items.size() && items[i + 1].code == c + 10 && OdDxfCode::_getType(c) == OdDxfCode::Point &&
               items[i].kind != OdResBuf::kPointValue;
    };
    // Most runs hold no point: the items stay where they are up to the first that folds.
    std::size_t i = 0;
    while (i < items.size() && !folds(i))
        ++i;
    if (i == items.size())
        return;
    // to never passes i, so a write cannot overwrite an item still to be read. Codes 10, 20, 30,
    // 40 end as a point in slot 0 and the 40 in slot 1, and the resize cuts the rest.
    std::size_t to = i;
    for (; i < items.size(); ++to) {
        TItem it = items[i];
        if (folds(i)) {
            const int c = it.code;
            const bool hasZ = i + 2 < items.size() && items[i + 2].code == c + 20;
            // All coordinates are read before it.point is written, since point and real share the
            // same union memory. A pair without a third coordinate gets z 0 and advances i by 2.
            const OdGePoint3d p(real(it), real(items[i + 1]), hasZ ? real(items[i + 2]) : 0.0);
            it.kind = OdResBuf::kPointValue;
            it.point[0] = p.x;
            it.point[1] = p.y;
            it.point[2] = p.z;
            i += hasZ ? 3 : 2;
        } else {
            ++i;
        }
        items[to] = it;
    }
    items.resize(to);
}

// Here the code's type picks the kind. Point codes are stored as single doubles, one coordinate
// per call, until foldPoints joins them; integers and bools widen to 64 bits, and types not listed
// are kept as text.
void OdResBufItems::readDxfItem(OdDbDxfFiler* filer, int code) {
    switch (OdDxfCode::_getType(code)) {
        case OdDxfCode::Double:
        case OdDxfCode::Angle:
        case OdDxfCode::Point:
            addDouble(code, filer->rdDouble());
            break;
        case OdDxfCode::Bool:
        case OdDxfCode::Integer8:
        case OdDxfCode::Integer16:
        case OdDxfCode::Integer32:
        case OdDxfCode::Integer64:
            addInt64(code, filer->rdInt64());
            break;
        case OdDxfCode::BinaryChunk: {
            const OdBinaryData b = filer->rdBinaryChunk();
            addBinary(code, b.data(), b.size());
            break;
        }
        case OdDxfCode::SoftPointerId:
        case OdDxfCode::HardPointerId:
        case OdDxfCode::SoftOwnershipId:
        case OdDxfCode::HardOwnershipId:
            addObjectId(code, filer->rdObjectId());
            break;
        default:
            // The length is unknown until the filer has appended, so the run opens empty and is
            // closed afterwards: with 5 characters held and 4 read it becomes start 5, size 4.
            add(code, OdResBuf::kStringValue).run = {texts.size(), 0};
            filer->rdStringAppend(texts);
            items.back().run.size = texts.size() - items.back().run.at;
            break;
    }
}

// The code's type picks the write call and the getters convert what is held: a double 3.7 under a
// 16-bit code goes out as 3.
void OdResBufItems::writeDxf(OdDbDxfFiler* filer) const {
    for (const TItem& it : items) {
        const int c = it.code;
        switch (OdDxfCode::_getType(c)) {
            case OdDxfCode::Double:
            case OdDxfCode::Angle:
            case OdDxfCode::Point:
                // A whole point goes out in one call under its first code; coordinates never
                // folded go out as separate doubles, each under its own code.
                if (it.kind == OdResBuf::kPointValue)
                    filer->wrPoint3d(c, point(it));
                else
                    filer->wrDouble(c, real(it));
                break;
            case OdDxfCode::Bool:
                filer->wrBool(c, int64(it) != 0);
                break;
            case OdDxfCode::Integer8:
                filer->wrInt8(c, std::int8_t(int64(it)));
                break;
            case OdDxfCode::Integer16:
                filer->wrInt16(c, std::int16_t(int64(it)));
                break;
            case OdDxfCode::Integer32:
                filer->wrInt32(c, std::int32_t(int64(it)));
                break;
            case OdDxfCode::Integer64:
                filer->wrInt64(c, int64(it));
                break;
            case OdDxfCode::BinaryChunk:
                filer->wrBinaryChunk(c, binary(it));
                break;
            case OdDxfCode::SoftPointerId:
            case OdDxfCode::HardPointerId:
            case OdDxfCode::SoftOwnershipId:
            case OdDxfCode::HardOwnershipId:
                filer->wrObjectId(c, objectId(it));
                break;
            default:
                filer->wrString(c, OdString(string(it)));
                break;
        }
    }
}
