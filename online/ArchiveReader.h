// Reading zip archives entry by entry (unarr), and the small whole-file helpers the archive code
// and the uploads share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ar_stream_s;
struct ar_archive_s;

class ArchiveReader {
public:
    ArchiveReader() = default;
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // Opens a zip archive; false when the file is missing or not a zip archive.
    bool OpenZip(const std::wstring& path);
    // Walks the archive once and records where each entry starts.
    void ReadEntries();
    std::size_t EntryCount() const { return m_offsets.size(); }
    // The entry's uncompressed bytes; nothing when the index is out of range or the entry cannot
    // be read.
    std::optional<std::vector<std::uint8_t>> GetEntryData(std::size_t index);
    // The entry's name as stored (UTF-8); empty when it cannot be read.
    std::string GetEntryName(std::size_t index);

private:
    bool Seek(std::size_t index);

    ar_stream_s* m_stream = nullptr;
    ar_archive_s* m_archive = nullptr;
    std::vector<std::int64_t> m_offsets;
};

// The whole file; false, with text unchanged, when it cannot be opened or read whole.
bool ReadFileToString(const std::wstring& path, std::string& text);
// The file's size, -1 when the path is empty or the file cannot be opened.
std::int64_t GetFileSizeByPath(const std::wstring& path);
// True when exactly count bytes were read from the start of the file.
bool ReadFileBytes(const std::wstring& path, void* buffer, std::size_t count);
