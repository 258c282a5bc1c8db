#include "broker/BoundedForwardWriter.h"

#include <unistd.h>

#include <cerrno>

namespace np::broker {

std::size_t CBoundedForwardWriter::Write(const char* data, std::size_t size) {
    if (m_destination >= 0) {
        std::size_t done = 0;
        while (done < size) {
            ssize_t n = ::write(m_destination, data + done, size - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;  // a destination that refuses writes never fails the run
            }
            done += static_cast<std::size_t>(n);
        }
    }
    if (m_limit > 0) {
        if (size >= m_limit) {
            m_tail.assign(data + (size - m_limit), m_limit);
        } else {
            m_tail.append(data, size);
            if (m_tail.size() > m_limit) {
                m_tail.erase(0, m_tail.size() - m_limit);
            }
        }
    }
    return size;
}

}  // namespace np::broker
