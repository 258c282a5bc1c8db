#include "online/ArchiveReader.h"

#include <unarr.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Path.h"

namespace {

// A regular file of the path, for reading; not open when the path is empty or names no such file.
std::ifstream OpenForReading(const std::wstring& path, std::uintmax_t& size) {
    size = 0;
    if (path.empty()) {
        return std::ifstream();
    }
    const std::filesystem::path native(np::ResolvePath(path));
    std::error_code error;
    if (!std::filesystem::is_regular_file(native, error)) {
        return std::ifstream();
    }
    size = std::filesystem::file_size(native, error);
    if (error) {
        return std::ifstream();
    }
    return std::ifstream(native, std::ios::binary);
}

bool ReadExactly(std::ifstream& in, void* buffer, std::size_t count) {
    return static_cast<bool>(in.read(static_cast<char*>(buffer), static_cast<std::streamsize>(count)));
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
    std::uintmax_t size = 0;
    std::ifstream in = OpenForReading(path, size);
    if (!in.is_open()) {
        return false;
    }
    std::string data(static_cast<std::size_t>(size), '\0');
    if (!data.empty() && !ReadExactly(in, data.data(), data.size())) {
        return false;
    }
    text = std::move(data);
    return true;
}

std::int64_t GetFileSizeByPath(const std::wstring& path) {
    std::uintmax_t size = 0;
    return OpenForReading(path, size).is_open() ? static_cast<std::int64_t>(size) : -1;
}

bool ReadFileBytes(const std::wstring& path, void* buffer, std::size_t count) {
    std::uintmax_t size = 0;
    std::ifstream in = OpenForReading(path, size);
    return in.is_open() && (count == 0 || ReadExactly(in, buffer, count));
}
