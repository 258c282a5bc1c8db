#include "kit/db/DbStubTable.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <new>

namespace {

// Page numbers run in sequence; the multiplication spreads neighbours over the whole hash.
std::size_t spread(std::uint64_t number, unsigned bits) {
    return std::size_t((number * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

}  // namespace

OdDbStubTable::TPage* OdDbStubTable::pageOf(std::uint64_t number) const {
    if (m_pageSlots.empty())
        return nullptr;
    const std::size_t mask = m_pageSlots.size() - 1;
    for (std::size_t i = spread(number, unsigned(std::countr_zero(m_pageSlots.size())));; i = (i + 1) & mask) {
        const TPageSlot& slot = m_pageSlots[i];
        if (!slot.page)
            return nullptr;
        if (slot.number == number)
            return slot.page;
    }
}

OdDbStubTable::TPage& OdDbStubTable::makePage(std::uint64_t number) {
    // At most half full: the slots hold their keys, so a probe reads no page.
    if ((m_pageCount + 1) * 2 > m_pageSlots.size())
        growPageSlots();
    const std::size_t mask = m_pageSlots.size() - 1;
    std::size_t i = spread(number, unsigned(std::countr_zero(m_pageSlots.size())));
    while (m_pageSlots[i].page && m_pageSlots[i].number != number)
        i = (i + 1) & mask;
    TPageSlot& slot = m_pageSlots[i];
    if (!slot.page) {
        if (m_pagesUsedInLast == kBlockPages) {
            m_pageBlocks.push_back(std::make_unique_for_overwrite<TPage[]>(kBlockPages));
            m_pagesUsedInLast = 0;
        }
        slot.number = number;
        slot.page = &m_pageBlocks.back()[m_pagesUsedInLast++];
        *slot.page = TPage{};
        ++m_pageCount;
    }
    return *slot.page;
}

void OdDbStubTable::growPageSlots() {
    std::vector<TPageSlot> old(std::max<std::size_t>(16, m_pageSlots.size() * 2));
    old.swap(m_pageSlots);
    const std::size_t mask = m_pageSlots.size() - 1;
    const auto bits = unsigned(std::countr_zero(m_pageSlots.size()));
    for (const TPageSlot& slot : old) {
        if (!slot.page)
            continue;
        std::size_t i = spread(slot.number, bits);
        while (m_pageSlots[i].page)
            i = (i + 1) & mask;
        m_pageSlots[i] = slot;
    }
}

OdDbStub* OdDbStubTable::find(std::uint64_t handle) const {
    const TPage* page = pageOf(handle >> kPageBits);
    return page ? page->stubs[handle & (kPageStubs - 1)] : nullptr;
}

OdDbDatabase* OdDbStub::database() const {
    const auto block = reinterpret_cast<std::uintptr_t>(this) & ~(OdDbStubTable::kBlockBytes - 1);
    return *reinterpret_cast<OdDbDatabase* const*>(block);
}

OdDbStubTable::~OdDbStubTable() {
    for (std::size_t b = 0; b < m_blocks.size(); ++b) {
        auto* stubs = reinterpret_cast<OdDbStub*>(m_blocks[b] + kBlockHead);
        const std::size_t made = b + 1 == m_blocks.size() ? m_usedInLast : kBlockStubs;
        for (std::size_t i = 0; i < made; ++i)
            stubs[i].~OdDbStub();
        std::free(m_blocks[b]);
    }
}

OdDbStub* OdDbStubTable::newStub(std::uint64_t handle) {
    if (m_usedInLast == kBlockStubs) {
        // Stubs are built as they are handed out: a small drawing touches only what it uses.
        m_blocks.reserve(m_blocks.size() + 1);
        auto* block = static_cast<std::byte*>(std::aligned_alloc(kBlockBytes, kBlockBytes));
        if (!block)
            throw std::bad_alloc();
        *reinterpret_cast<OdDbDatabase**>(block) = m_db;
        m_blocks.push_back(block);
        m_usedInLast = 0;
    }
    auto* stub = ::new (m_blocks.back() + kBlockHead + m_usedInLast * sizeof(OdDbStub)) OdDbStub;
    ++m_usedInLast;
    stub->handle = OdDbHandle(handle);
    return stub;
}

void OdDbStubTable::add(OdDbStub* stub) {
    const std::uint64_t handle = stub->handle.value();
    OdDbStub*& entry = makePage(handle >> kPageBits).stubs[handle & (kPageStubs - 1)];
    if (entry)
        return;
    entry = stub;
    ++m_count;
    m_maxHandle = std::max(m_maxHandle, handle);
}

void OdDbStubTable::addAll(std::span<const std::uint64_t> handles) {
    // Neighbouring handles share a page: look it up once for the run of them.
    TPage* page = nullptr;
    std::uint64_t number = 0;
    for (std::uint64_t handle : handles) {
        if (handle == 0)
            continue;
        if (!page || handle >> kPageBits != number) {
            number = handle >> kPageBits;
            page = &makePage(number);
        }
        OdDbStub*& entry = page->stubs[handle & (kPageStubs - 1)];
        if (entry)
            continue;
        entry = newStub(handle);
        ++m_count;
        m_maxHandle = std::max(m_maxHandle, handle);
    }
}

std::vector<OdDbStubTable::TPageSlot> OdDbStubTable::pagesInOrder() const {
    std::vector<TPageSlot> pages;
    pages.reserve(m_pageCount);
    for (const TPageSlot& slot : m_pageSlots) {
        if (slot.page)
            pages.push_back(slot);
    }
    std::sort(pages.begin(), pages.end(),
              [](const TPageSlot& a, const TPageSlot& b) { return a.number < b.number; });
    return pages;
}

std::vector<OdDbStub*> OdDbStubTable::inHandleOrder() const {
    std::vector<OdDbStub*> all;
    all.reserve(m_count);
    forEachInHandleOrder([&all](OdDbStub* s) { all.push_back(s); });
    return all;
}
