#pragma once

#include <cstdint>
#include <functional>

#include "kit/db/Db.h"
#include "kit/db/DbHandle.h"
#include "kit/runtime/OdArray.h"
#include "kit/runtime/SmartPtr.h"

class OdDbDatabase;
class OdDbObject;
class OdDbStub;
using OdDbObjectPtr = OdSmartPtr<OdDbObject>;

// Names an object of a database for the session: it stays the same while the object is erased,
// unerased, read back by undo or written and read by a reader that keeps handles. Copies are cheap.
class OdDbObjectId {
public:
    constexpr OdDbObjectId() = default;
    explicit OdDbObjectId(OdDbStub* stub) : m_stub(stub) {}
    static const OdDbObjectId kNull;

    bool isNull() const { return m_stub == nullptr; }
    // Not null and naming an object that exists (possibly erased).
    bool isValid() const;
    bool isErased() const;
    // Erased itself or owned (directly or not) by an erased object.
    bool isEffectivelyErased() const;
    OdDbHandle getHandle() const;
    OdDbDatabase* database() const;
    OdDbObjectId ownerId() const;

    // The object, or null when the id is null, has no object, or the object is erased and openErased is
    // false. Opening for write while another write pointer is alive is allowed: the database is not
    // multi-writer safe and leaves locking to the caller.
    OdDbObjectPtr openObject(OdDb::OpenMode mode = OdDb::kForRead, bool openErased = false) const;
    // The same, raising the kit's error (eNullObjectId, eKeyNotFound, eWasErased) instead of null.
    OdDbObjectPtr safeOpenObject(OdDb::OpenMode mode = OdDb::kForRead, bool openErased = false) const;

    OdDbStub* stub() const { return m_stub; }
    void setNull() { m_stub = nullptr; }

    bool operator==(const OdDbObjectId& o) const { return m_stub == o.m_stub; }
    bool operator!=(const OdDbObjectId& o) const { return m_stub != o.m_stub; }
    // Orders by handle, so sorted id lists follow the drawing's order of creation.
    bool operator<(const OdDbObjectId& o) const;

private:
    OdDbStub* m_stub = nullptr;
};

using OdDbObjectIdArray = OdArray<OdDbObjectId>;

template <>
struct std::hash<OdDbObjectId> {
    std::size_t operator()(const OdDbObjectId& id) const noexcept {
        return std::hash<const void*>()(id.stub());
    }
};
