#include "kit/db/DbStubTable.h"

#include <algorithm>
#include <bit>

namespace {

// Handles run in sequence; the multiplication spreads neighbours over the whole table.
std::size_t spread(std::uint64_t handle, unsigned bits) {
    return std::size_t((handle * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

}  // namespace

std::size_t OdDbStubTable::slotOf(std::uint64_t handle) const {
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = spread(handle, unsigned(std::countr_zero(m_slots.size())));
    while (m_slots[i] && m_slots[i]->handle.value() != handle)
        i = (i + 1) & mask;
    return i;
}

OdDbStub* OdDbStubTable::find(std::uint64_t handle) const {
    if (m_slots.empty())
        return nullptr;
    return m_slots[slotOf(handle)];
}

OdDbStub* OdDbStubTable::newStub(std::uint64_t handle, OdDbDatabase* db) {
    if (m_usedInLast == kBlockStubs) {
        m_blocks.push_back(std::make_unique<OdDbStub[]>(kBlockStubs));
        m_usedInLast = 0;
    }
    OdDbStub* stub = &m_blocks.back()[m_usedInLast++];
    stub->handle = OdDbHandle(handle);
    stub->db = db;
    return stub;
}

void OdDbStubTable::add(OdDbStub* stub) {
    // At most three quarters full, so a look-up probes few slots.
    if ((m_count + 1) * 4 > m_slots.size() * 3)
        grow();
    std::size_t i = slotOf(stub->handle.value());
    if (m_slots[i])
        return;
    m_slots[i] = stub;
    ++m_count;
    m_maxHandle = std::max(m_maxHandle, stub->handle.value());
}

void OdDbStubTable::grow() {
    std::vector<OdDbStub*> old(std::max<std::size_t>(16, m_slots.size() * 2), nullptr);
    old.swap(m_slots);
    for (OdDbStub* s : old) {
        if (s)
            m_slots[slotOf(s->handle.value())] = s;
    }
}

std::vector<OdDbStub*> OdDbStubTable::inHandleOrder() const {
    // Handles run nearly without gaps: each stub goes straight to its place among all handles, and the
    // gaps close up after. Sorting the stubs by their handles instead took a third of a second for a
    // million (each comparison reads two stubs from anywhere in memory).
    if (m_maxHandle < 2 * std::uint64_t(m_count) + 64) {
        std::vector<OdDbStub*> byHandle(std::size_t(m_maxHandle) + 1, nullptr);
        forEach([&byHandle](OdDbStub* s) { byHandle[std::size_t(s->handle.value())] = s; });
        std::erase(byHandle, nullptr);
        return byHandle;
    }
    std::vector<OdDbStub*> all;
    all.reserve(m_count);
    forEach([&all](OdDbStub* s) { all.push_back(s); });
    std::sort(all.begin(), all.end(),
              [](const OdDbStub* a, const OdDbStub* b) { return a->handle.value() < b->handle.value(); });
    return all;
}
