#pragma once

// Internals of the database shared by the db sources; not for other layers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "kit/db/DbObject.h"

// What an id points at: the handle and the object (null for a placeholder a reader made for a handle
// it has not met yet). Sixteen bytes: the database is named once for the block of stubs it sits in.
class OdDbStub {
public:
    OdDbHandle handle;
    OdDbObjectPtr object;

    OdDbDatabase* database() const;
};

// The stubs of a database by handle. Stubs are made in blocks of many and never move or go before the
// table does, so an id (a stub's address) stays valid for the database's life.
//
// The index is a set of pages, each of the stub pointers of 32 neighbouring handles, found through an
// open hash keyed by the page number. Files number their objects in long runs, so a reader meets its
// handles one page after another: adding and finding them touches memory in order instead of one
// cache miss an object, and listing them in handle order sorts pages rather than a million stubs. A
// drawing of a million objects pays about 33 bytes a stub; scattered handles, one to a page, some 300.
//
// Looking up is safe from several threads while nothing is added or made; newStub and add are not.
class OdDbStubTable {
public:
    // The stubs name db as their database.
    explicit OdDbStubTable(OdDbDatabase* db) : m_db(db) {}
    ~OdDbStubTable();
    OdDbStubTable(const OdDbStubTable&) = delete;
    OdDbStubTable& operator=(const OdDbStubTable&) = delete;

    // The stub indexed under the handle, null when there is none.
    OdDbStub* find(std::uint64_t handle) const;
    // A new stub for the handle, not yet indexed (a placeholder that waits elsewhere can be made here).
    OdDbStub* newStub(std::uint64_t handle);
    // Indexes a stub made by newStub; its handle must not be indexed yet.
    void add(OdDbStub* stub);
    // Makes and indexes a stub for each handle of `handles` not indexed yet (null handles skipped).
    void addAll(std::span<const std::uint64_t> handles);

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // The highest handle indexed, 0 when empty.
    std::uint64_t maxHandle() const { return m_maxHandle; }
    // Every indexed stub in rising handle order.
    std::vector<OdDbStub*> inHandleOrder() const;
    // Calls f with every indexed stub in rising handle order, without a list of them all; f must not
    // add stubs.
    template <class F>
    void forEachInHandleOrder(F&& f) const {
        for (const TPageSlot& slot : pagesInOrder()) {
            for (OdDbStub* s : slot.page->stubs) {
                if (s)
                    f(s);
            }
        }
    }
    // Every indexed stub, in no particular order.
    template <class F>
    void forEach(F&& f) const {
        for (const TPageSlot& slot : m_pageSlots) {
            if (slot.page) {
                for (OdDbStub* s : slot.page->stubs) {
                    if (s)
                        f(s);
                }
            }
        }
    }

private:
    friend class OdDbStub;
    // Stub blocks sit on addresses of their own size; each starts with its database.
    static constexpr std::size_t kBlockBytes = std::size_t(1) << 16;
    static constexpr std::size_t kBlockHead = 16;
    static constexpr std::size_t kBlockStubs = (kBlockBytes - kBlockHead) / sizeof(OdDbStub);
    static constexpr unsigned kPageBits = 5;
    static constexpr std::size_t kPageStubs = std::size_t(1) << kPageBits;
    static constexpr std::size_t kBlockPages = 256;
    // Left unset when its block is made, and cleared as the block hands it out: a small drawing
    // takes a few pages of a block.
    struct TPage {
        OdDbStub* stubs[kPageStubs];
    };
    struct TPageSlot {
        std::uint64_t number = 0;  // of the page: handle >> kPageBits
        TPage* page = nullptr;     // null: a free slot
    };

    TPage* pageOf(std::uint64_t number) const;
    std::vector<TPageSlot> pagesInOrder() const;
    // The page of the number, made when there is none.
    TPage& makePage(std::uint64_t number);
    void growPageSlots();

    OdDbDatabase* m_db;
    std::vector<std::byte*> m_blocks;
    std::size_t m_usedInLast = kBlockStubs;  // stubs made in the last block
    std::vector<std::unique_ptr<TPage[]>> m_pageBlocks;
    std::size_t m_pagesUsedInLast = kBlockPages;
    std::vector<TPageSlot> m_pageSlots;  // a power of two in size, or empty
    std::size_t m_pageCount = 0;
    std::size_t m_count = 0;
    std::uint64_t m_maxHandle = 0;
};
