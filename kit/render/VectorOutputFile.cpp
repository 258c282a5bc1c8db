/*
 * Sends bytes to a stdio file or a caller's string, one at a time. A failure sticks until the next
 * open: later writes are ignored, and close() reports it and discards the output. The destructor
 * just releases the handle, so the result has to be taken from close().
 */
#include "kit/render/VectorOutputFile.h"

#include <filesystem>

OdVectorOutputFile::~OdVectorOutputFile() {
    if (m_file)
        std::fclose(m_file);
}

bool OdVectorOutputFile::open(const std::string& path) {
    if (isOpen())
        return false;
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file)
        return false;
    std::error_code ec;
    m_path = path;
    // Asked after fopen, when a new file exists; an error gives false, and the path is then never
    // removed.
    m_ownFile = std::filesystem::is_regular_file(path, ec);
    m_failed = false;
    m_offset = 0;
    return true;
}

bool OdVectorOutputFile::openMemory(std::string* sink) {
    if (isOpen() || !sink)
        return false;
    sink->clear();
    m_memory = sink;
    m_failed = false;
    m_offset = 0;
    return true;
}

void OdVectorOutputFile::write(const char* data, std::size_t n) {
    if (m_memory && !m_failed && n) {
        m_memory->append(data, n);
        m_offset += static_cast<long long>(n);
        return;
    }
    if (!m_file || m_failed || n == 0)
        return;
    if (std::fwrite(data, 1, n, m_file) != n)
        m_failed = true;
    m_offset += static_cast<long long>(n);
}

bool OdVectorOutputFile::close() {
    if (m_memory) {
        bool ok = !m_failed;
        if (!ok)
            m_memory->clear();
        m_memory = nullptr;
        return ok;
    }
    if (!m_file)
        return false;
    bool ok = !m_failed;
    // fclose writes out buffered bytes, so a full disk may show first here.
    if (std::fclose(m_file) != 0)
        ok = false;
    m_file = nullptr;
    if (!ok && m_ownFile) {
        std::error_code ec;
        std::filesystem::remove(m_path, ec);
    }
    return ok;
}
