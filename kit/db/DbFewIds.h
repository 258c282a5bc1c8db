#pragma once
// A few ids, each with a value, in a small open-addressed table of their stubs: one pass over a long
// list of ids (a block's million entities) asks every one of them in one probe, without reading its
// stub and without an index of the whole list.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kit/db/DbObjectId.h"

template <class TValue>
class OdDbFewIds {
public:
    explicit OdDbFewIds(const std::vector<OdDbObjectId>& ids) {
        while ((std::size_t{1} << m_bits) < ids.size() * 4)
            ++m_bits;
        m_slots.resize(std::size_t{1} << m_bits);
        for (const OdDbObjectId& id : ids) {
            if (id.isNull())
                continue;
            Slot& s = slotFor(id.stub());
            if (!s.stub) {
                s.stub = id.stub();
                ++m_count;
            }
        }
    }
    // How many different ids (null ones left out) were given.
    std::size_t count() const { return m_count; }
    // The value of one of the ids given; null for any other id.
    TValue* find(const OdDbObjectId& id) {
        if (id.isNull())
            return nullptr;
        Slot& s = slotFor(id.stub());
        return s.stub ? &s.value : nullptr;
    }

private:
    struct Slot {
        const void* stub = nullptr;
        TValue value{};
    };
    Slot& slotFor(const void* stub) {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t at =
            std::size_t((std::uint64_t(reinterpret_cast<std::uintptr_t>(stub)) * 0x9E3779B97F4A7C15ull) >> (64 - m_bits));
        while (m_slots[at].stub && m_slots[at].stub != stub)
            at = (at + 1) & mask;
        return m_slots[at];
    }
    unsigned m_bits = 4;
    std::size_t m_count = 0;
    std::vector<Slot> m_slots;
};
