// Passes a child's output on as it comes and keeps only its last `limit` bytes.
#pragma once

#include <cstddef>
#include <string>

namespace np::broker {

constexpr std::size_t kForwardTailLimit = 64 * 1024;

class CBoundedForwardWriter {
public:
    // `destinationFd` < 0: nothing is forwarded, the tail is still kept.
    CBoundedForwardWriter(int destinationFd, std::size_t limit)
        : m_destination(destinationFd), m_limit(limit) {}

    // Forwards the whole block (its result ignored) and keeps the tail; never fails.
    std::size_t Write(const char* data, std::size_t size);
    const std::string& String() const { return m_tail; }

private:
    int m_destination;
    std::size_t m_limit;
    std::string m_tail;
};

}  // namespace np::broker
