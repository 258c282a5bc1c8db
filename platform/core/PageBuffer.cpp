/*
 * Reserves private anonymous pages with mmap, passes their ownership on by move, and drops page
 * ranges on request while the mapping itself stays whole until the destructor unmaps it.
 */
#include "platform/core/PageBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace np {

PageBuffer::PageBuffer(std::size_t bytes) {
    if (bytes == 0) {
        return;
    }
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
        m_data = static_cast<std::uint8_t*>(p);
        m_size = bytes;
    }
}

PageBuffer::~PageBuffer() {
    if (m_data) {
        ::munmap(m_data, m_size);
    }
}

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
    if (this != &other) {
        if (m_data) {
            ::munmap(m_data, m_size);
        }
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

void PageBuffer::Release(std::size_t from, std::size_t to) {
    to = std::min(to, m_size);
    if (!m_data || from >= to) {
        return;
    }
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, from 100 rounds up to 4096 and to 10000 rounds down to 8192, so one
    // page goes. A to equal to m_size is not rounded, which lets the partly used last page go too.
    const std::size_t first = (from + page - 1) / page * page;
    const std::size_t end = to == m_size ? to : to / page * page;
    if (end > first) {
        ::madvise(m_data + first, end - first, MADV_DONTNEED);
    }
}

}  // namespace np
