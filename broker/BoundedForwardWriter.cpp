#include "broker/BoundedForwardWriter.h"

#include "platform/system/Descriptors.h"

namespace np::broker {

std::size_t CBoundedForwardWriter::Write(const char* data, std::size_t size) {
    if (m_destination >= 0) {
        // A destination that refuses writes never fails the run.
        sys::WriteFully(m_destination, data, size);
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
