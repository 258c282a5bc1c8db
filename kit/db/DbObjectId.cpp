/*
 * Answers questions about an object id through its stub. The stub has a handle and a database of
 * its own, so these can be read even while no object is attached, and openObject then yields null.
 */
#include "kit/db/DbObjectId.h"

#include "kit/db/DbDatabaseImpl.h"
#include "kit/db/DbObject.h"

const OdDbObjectId OdDbObjectId::kNull;

bool OdDbObjectId::isValid() const {
    return m_stub && m_stub->object;
}

bool OdDbObjectId::isErased() const {
    return m_stub && m_stub->object && m_stub->object->isErased();
}

bool OdDbObjectId::isEffectivelyErased() const {
    OdDbObjectId id = *this;
    // Checks the object and up to 63 owners above it, so a loop in the ownership chain still ends.
    for (int depth = 0; !id.isNull() && depth < 64; ++depth) {
        if (id.isErased())
            return true;
        id = id.ownerId();
    }
    return false;
}

OdDbHandle OdDbObjectId::getHandle() const {
    return m_stub ? m_stub->handle : OdDbHandle();
}

OdDbDatabase* OdDbObjectId::database() const {
    return m_stub ? m_stub->database() : nullptr;
}

OdDbObjectId OdDbObjectId::ownerId() const {
    return (m_stub && m_stub->object) ? m_stub->object->ownerId() : OdDbObjectId();
}

OdDbObjectPtr OdDbObjectId::openObject(OdDb::OpenMode mode, bool openErased) const {
    if (!m_stub || !m_stub->object)
        return OdDbObjectPtr();
    OdDbObject* obj = m_stub->object.get();
    if (obj->isErased() && !openErased)
        return OdDbObjectPtr();
    OdDbObjectPtr p(obj);
    // A read open sets the mode only on an object not yet open, so it does not lower a write open.
    if (mode == OdDb::kForWrite)
        obj->upgradeOpen();
    else if (obj->openMode() == OdDb::kNotOpen)
        obj->m_openMode = mode;
    return p;
}

OdDbObjectPtr OdDbObjectId::safeOpenObject(OdDb::OpenMode mode, bool openErased) const {
    if (!m_stub)
        throw OdError(eNullObjectId);
    if (!m_stub->object)
        throw OdError(eKeyNotFound, getHandle().ascii());
    if (m_stub->object->isErased() && !openErased)
        throw OdError(eWasErased, getHandle().ascii());
    return openObject(mode, openErased);
}

bool OdDbObjectId::operator<(const OdDbObjectId& o) const {
    OdDbHandle a = getHandle(), b = o.getHandle();
    // Stub addresses break ties between equal handles, as two databases can have.
    if (a != b)
        return a < b;
    return std::less<const void*>()(m_stub, o.m_stub);
}
