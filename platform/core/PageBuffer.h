// A large buffer of memory pages of its own (not the heap's) whose parts can be given back to the
// system while the rest is still in use: a file read whole and then consumed from front to back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace np {

class PageBuffer {
public:
    PageBuffer() = default;
    // Room for `bytes`; empty() when the system has no such memory to give.
    explicit PageBuffer(std::size_t bytes);
    ~PageBuffer();
    PageBuffer(PageBuffer&& other) noexcept;
    PageBuffer& operator=(PageBuffer&& other) noexcept;
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_data == nullptr; }

    // Gives back the memory of the whole pages inside [from, to): the process shrinks, and those bytes
    // read as zeros afterwards. Pages the range shares with bytes outside it stay.
    void Release(std::size_t from, std::size_t to);

private:
    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};

}  // namespace np
