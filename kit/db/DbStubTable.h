#pragma once

// Internals of the database shared by the db sources; not for other layers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kit/db/DbObject.h"

// What an id points at: the handle, the database and the object (null for a placeholder a reader made
// for a handle it has not met yet).
class OdDbStub {
public:
    OdDbHandle handle;
    OdDbDatabase* db = nullptr;
    OdDbObjectPtr object;
};

// The stubs of a database by handle. Stubs are made in blocks of many and never move or go before the
// table does, so an id (a stub's address) stays valid for the database's life; the index is an open
// hash of stub pointers keyed by their handles. A drawing of a million objects pays about 40 bytes a
// stub here, where a tree of single allocations took three times that.
//
// Looking up is safe from several threads while nothing is added or made; newStub and add are not.
class OdDbStubTable {
public:
    OdDbStubTable() = default;
    OdDbStubTable(const OdDbStubTable&) = delete;
    OdDbStubTable& operator=(const OdDbStubTable&) = delete;

    // The stub indexed under the handle, null when there is none.
    OdDbStub* find(std::uint64_t handle) const;
    // A new stub for the handle, not yet indexed (a placeholder that waits elsewhere can be made here).
    OdDbStub* newStub(std::uint64_t handle, OdDbDatabase* db);
    // Indexes a stub made by newStub; its handle must not be indexed yet.
    void add(OdDbStub* stub);

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // The highest handle indexed, 0 when empty.
    std::uint64_t maxHandle() const { return m_maxHandle; }
    // Every indexed stub in rising handle order.
    std::vector<OdDbStub*> inHandleOrder() const;
    // Every indexed stub, in no particular order.
    template <class F>
    void forEach(F&& f) const {
        for (OdDbStub* s : m_slots) {
            if (s)
                f(s);
        }
    }

private:
    static constexpr std::size_t kBlockStubs = 4096;
    std::size_t slotOf(std::uint64_t handle) const;
    void grow();

    std::vector<std::unique_ptr<OdDbStub[]>> m_blocks;
    std::size_t m_usedInLast = kBlockStubs;  // stubs handed out of the last block
    std::vector<OdDbStub*> m_slots;           // a power of two in size, or empty
    std::size_t m_count = 0;
    std::uint64_t m_maxHandle = 0;
};
