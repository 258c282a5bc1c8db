#pragma once

#include <atomic>
#include <memory>

#include "kit/db/ResBuf.h"

class OdDbDxfFiler;
class OdDbIdMapping;
struct OdResBufItems;

// The DXF groups an object of a class the kit does not model keeps as read. Reading gathers them in the
// compact form of OdResBufItems (drawings hold such objects of thousands of groups, and a chain item
// each was a large part of loading them); a chain is made from that form only when someone asks for
// it, and from then on the chain holds the groups, so that changes made through it are kept. Used
// like the chain pointer it stands for.
class OdDbKeptGroups {
public:
    OdDbKeptGroups() = default;
    // A copy shares the groups as a copy of the chain pointer did; copyUnshared() makes them its own.
    OdDbKeptGroups(const OdDbKeptGroups& other);
    OdDbKeptGroups& operator=(const OdDbKeptGroups& other);
    OdDbKeptGroups(OdDbKeptGroups&& other) noexcept;
    OdDbKeptGroups& operator=(OdDbKeptGroups&& other) noexcept;
    OdDbKeptGroups& operator=(const OdResBufPtr& chain);
    ~OdDbKeptGroups();

    bool isNull() const;
    explicit operator bool() const { return !isNull(); }
    // The chain of the groups, made on the first call (safe from several threads at once); null when
    // there are none.
    OdResBuf* get() const;
    OdResBuf* operator->() const { return get(); }
    operator OdResBufPtr() const { return OdResBufPtr(get()); }  // NOLINT(google-explicit-constructor)

    // The compact form while no chain was made, for readers that only walk the groups; else null.
    const OdResBufItems* items() const;
    // The compact form to append groups to (started when there are none), for readers; null when a
    // chain holds the groups already.
    OdResBufItems* itemsToAppend();
    // Appends one item or a chain (as odResBufAppend does), to whichever form holds the groups.
    void append(OdResBuf* item);

    // The groups written as odDbWriteDxfGroups writes their chain.
    void writeDxf(OdDbDxfFiler* filer) const;
    // Object references translated by `idMap`, in either form. kTranslate: as OdDbIdMapping::translate
    // does (a reference into another drawing that it does not map becomes null); kKeep: a reference it
    // does not map stays.
    enum class EUnmapped { kTranslate, kKeep };
    void translateIds(const OdDbIdMapping& idMap, EUnmapped unmapped);
    // Groups of their own (a copy of a chain shared with others), for copies of the object that keeps
    // them. The compact form may stay shared: nothing changes it in place while it is.
    void unshare();

private:
    OdResBuf* chain() const { return m_chain.load(std::memory_order_acquire); }
    void setChain(OdResBuf* chain);  // takes a reference of its own

    std::shared_ptr<OdResBufItems> m_items;
    // Holds one reference when set; set once from a const accessor, so atomic.
    mutable std::atomic<OdResBuf*> m_chain{nullptr};
};
