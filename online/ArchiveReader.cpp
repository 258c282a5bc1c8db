#include "online/ArchiveReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unarr.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/Path.h"

namespace {

int OpenForReading(const std::wstring& path) {
    if (path.empty()) {
        return -1;
    }
    return ::open(np::ResolvePath(path).c_str(), O_RDONLY | O_CLOEXEC);
}

bool ReadExactly(int fd, void* buffer, std::size_t count) {
    auto* p = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t n = ::read(fd, p, count);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

ArchiveReader::~ArchiveReader() {
    if (m_archive) {
        ar_close_archive(m_archive);
    }
    if (m_stream) {
        ar_close(m_stream);
    }
}

bool ArchiveReader::OpenZip(const std::wstring& path) {
    if (m_archive || path.empty()) {
        return false;
    }
    m_stream = ar_open_file(np::ResolvePath(path).c_str());
    if (!m_stream) {
        return false;
    }
    m_archive = ar_open_zip_archive(m_stream, false);
    return m_archive != nullptr;
}

void ArchiveReader::ReadEntries() {
    m_offsets.clear();
    if (!m_archive) {
        return;
    }
    while (ar_parse_entry(m_archive)) {
        m_offsets.push_back(ar_entry_get_offset(m_archive));
    }
}

bool ArchiveReader::Seek(std::size_t index) {
    if (!m_archive || index >= m_offsets.size()) {
        return false;
    }
    return ar_parse_entry_at(m_archive, m_offsets[index]);
}

std::optional<std::vector<std::uint8_t>> ArchiveReader::GetEntryData(std::size_t index) {
    if (!Seek(index)) {
        return std::nullopt;
    }
    const std::size_t size = ar_entry_get_size(m_archive);
    if (size > SIZE_MAX - 3) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> data(size);
    if (size > 0 && !ar_entry_uncompress(m_archive, data.data(), size)) {
        return std::nullopt;
    }
    return data;
}

std::string ArchiveReader::GetEntryName(std::size_t index) {
    if (!Seek(index)) {
        return {};
    }
    const char* name = ar_entry_get_name(m_archive);
    return name ? name : "";
}

bool ReadFileToString(const std::wstring& path, std::string& text) {
    const int fd = OpenForReading(path);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    std::string data;
    if (ok) {
        data.resize(static_cast<std::size_t>(st.st_size));
        ok = data.empty() || ReadExactly(fd, data.data(), data.size());
    }
    ::close(fd);
    if (ok) {
        text = std::move(data);
    }
    return ok;
}

std::int64_t GetFileSizeByPath(const std::wstring& path) {
    const int fd = OpenForReading(path);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return ok ? static_cast<std::int64_t>(st.st_size) : -1;
}

bool ReadFileBytes(const std::wstring& path, void* buffer, std::size_t count) {
    const int fd = OpenForReading(path);
    if (fd < 0) {
        return false;
    }
    const bool ok = count == 0 || ReadExactly(fd, buffer, count);
    ::close(fd);
    return ok;
}
