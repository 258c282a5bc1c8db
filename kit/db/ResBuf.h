#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <variant>

#include "kit/db/DbHandle.h"
#include "kit/db/DbObjectId.h"
#include "kit/ge/GePoint3d.h"
#include "kit/runtime/OdArray.h"
#include "kit/runtime/RxObject.h"

class OdResBuf;
using OdResBufPtr = OdSmartPtr<OdResBuf>;

// One (group code, value) item in a chain: extended entity data, XRecord contents and proxies' kept
// DXF groups are such chains. The value kind follows the group code (OdDxfCode::_getType).
class OdResBuf final : public OdRxObject {
    ODRX_DECLARE_MEMBERS(OdResBuf);

    // Items are carved from blocks of memory each thread takes for itself, and a block goes back to the
    // heap when its last item is freed (on whatever thread): a drawing's kept groups are hundreds of
    // thousands of items read in one go, and a heap allocation each was a large part of reading them.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

    // Codes of extended entity data and their value kinds.
    enum {
        kDxfXdAsciiString = 1000,
        kDxfRegAppName = 1001,
        kDxfXdControlString = 1002,
        kDxfXdLayerName = 1003,
        kDxfXdBinaryChunk = 1004,
        kDxfXdHandle = 1005,
        kDxfXdXCoord = 1010,
        kDxfXdWorldXCoord = 1011,
        kDxfXdWorldXDisp = 1012,
        kDxfXdWorldXDir = 1013,
        kDxfXdReal = 1040,
        kDxfXdDist = 1041,
        kDxfXdScale = 1042,
        kDxfXdInteger16 = 1070,
        kDxfXdInteger32 = 1071
    };

    OdResBuf() = default;
    ~OdResBuf() override;
    void copyFrom(const OdRxObject* source) override;  // the item only, not the chain after it
    static OdResBufPtr newRb(int restype = -1);
    template <class T>
    static OdResBufPtr newRb(int restype, const T& value) {
        OdResBufPtr rb = newRb(restype);
        rb->setValue(value);
        return rb;
    }

    int restype() const { return m_restype; }
    void setRestype(int t) { m_restype = t; }

    const OdString& getString() const;
    bool getBool() const { return getInt64() != 0; }
    std::int8_t getInt8() const { return std::int8_t(getInt64()); }
    std::int16_t getInt16() const { return std::int16_t(getInt64()); }
    std::int32_t getInt32() const { return std::int32_t(getInt64()); }
    std::int64_t getInt64() const;
    double getDouble() const;
    OdGePoint3d getPoint3d() const;
    // True when the item holds a whole point (as DWG data gives it) rather than one coordinate.
    bool holdsPoint() const { return std::holds_alternative<OdGePoint3d>(m_value); }
    // What the item holds, whatever its code says: for stores that keep items in a form of their own
    // and must give each back as it was.
    enum ValueKind {
        kNoValue,
        kInt64Value,
        kDoubleValue,
        kStringValue,
        kPointValue,
        kHandleValue,
        kObjectIdValue,
        kBinaryValue
    };
    ValueKind valueKind() const { return ValueKind(m_value.index()); }
    OdDbHandle getHandle() const;
    OdDbObjectId getObjectId() const;
    const OdBinaryData& getBinaryChunk() const;

    void setValue(const OdString& v) { m_value = v; }
    void setValue(const wchar_t* v) { m_value = OdString(v); }
    void setValue(bool v) { m_value = std::int64_t(v); }
    void setValue(int v) { m_value = std::int64_t(v); }
    void setValue(std::int16_t v) { m_value = std::int64_t(v); }
    void setValue(std::int64_t v) { m_value = v; }
    void setValue(double v) { m_value = v; }
    void setValue(const OdGePoint3d& v) { m_value = v; }
    void setValue(const OdDbHandle& v) { m_value = v; }
    void setValue(const OdDbObjectId& v) { m_value = v; }
    void setValue(const OdBinaryData& v) { m_value = v; }
    void setValue(OdBinaryData&& v) { m_value = std::move(v); }
    void setString(const OdString& v) { m_value = v; }
    void setString(OdString&& v) { m_value = std::move(v); }  // readers hand over the text they made
    void setInt16(std::int16_t v) { m_value = std::int64_t(v); }
    void setInt32(std::int32_t v) { m_value = std::int64_t(v); }
    void setDouble(double v) { m_value = v; }
    void setPoint3d(const OdGePoint3d& v) { m_value = v; }
    void setHandle(const OdDbHandle& v) { m_value = v; }
    void setObjectId(const OdDbObjectId& v) { m_value = v; }

    OdResBufPtr next() const { return m_next; }
    // The item after this one without taking a reference: for walks over long chains.
    OdResBuf* nextItem() const { return m_next.get(); }
    OdResBufPtr last() const;
    // Links rb after this item and answers rb, so chains are built with rb = rb->setNext(...).
    OdResBufPtr setNext(OdResBuf* rb);
    // Inserts rb (a single item or a chain) right after this item; answers the inserted chain's last.
    OdResBufPtr insert(OdResBuf* rb);

    bool operator==(const OdResBuf& o) const { return m_restype == o.m_restype && m_value == o.m_value; }

private:
    friend void odResBufAppend(OdResBufPtr& head, OdResBuf* item);
    friend OdResBuf* odResBufLink(OdResBuf* tail, OdResBufPtr&& item);

    int m_restype = -1;
    // In the order of ValueKind.
    std::variant<std::monostate, std::int64_t, double, OdString, OdGePoint3d, OdDbHandle, OdDbObjectId,
                 OdBinaryData>
        m_value;
    template <ValueKind K>
    using Alternative = std::variant_alternative_t<K, decltype(m_value)>;
    static_assert(std::is_same_v<Alternative<kInt64Value>, std::int64_t> &&
                  std::is_same_v<Alternative<kDoubleValue>, double> &&
                  std::is_same_v<Alternative<kStringValue>, OdString> &&
                  std::is_same_v<Alternative<kPointValue>, OdGePoint3d> &&
                  std::is_same_v<Alternative<kHandleValue>, OdDbHandle> &&
                  std::is_same_v<Alternative<kObjectIdValue>, OdDbObjectId> &&
                  std::is_same_v<Alternative<kBinaryValue>, OdBinaryData>);
    OdResBufPtr m_next;
};

// What a group code carries, by the DXF code ranges.
namespace OdDxfCode {
enum Type {
    Unknown,
    Name,
    String,
    Bool,
    Integer8,
    Integer16,
    Integer32,
    Integer64,
    Double,
    Angle,
    Point,
    BinaryChunk,
    LayerName,
    Handle,
    ObjectId,
    SoftPointerId,
    HardPointerId,
    SoftOwnershipId,
    HardOwnershipId
};
Type _getType(int code);
}  // namespace OdDxfCode

// Counts the items of a chain.
unsigned odResBufChainLength(const OdResBuf* rb);
// A deep copy of a chain.
OdResBufPtr odResBufCopyChain(const OdResBuf* rb);
// Appends item (one item or a chain) to the chain at head (which it starts when null). Readers append
// item after item to one chain; the last tail is remembered so that reading n items costs n steps, not
// n*n/2.
void odResBufAppend(OdResBufPtr& head, OdResBuf* item);
// Links item after tail (whose next it replaces), taking over the caller's reference, and answers it:
// readers build chains item by item this way without counting each item up and down again.
OdResBuf* odResBufLink(OdResBuf* tail, OdResBufPtr&& item);
// Whether two chains hold the same items.
bool odResBufChainsEqual(const OdResBuf* a, const OdResBuf* b);
