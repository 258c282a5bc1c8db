// Zip archives as the cloud conversion packs them: local headers, central directory and end record;
// names in UTF-8, entries deflated (or stored when deflating does not pay); no ZIP64, no
// encryption, no comments.
// The writer never leaves a damaged archive behind: an entry whose bytes did not reach the file is
// not put into the directory, and an archive with any failed write is reported by Finish and
// removed.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// A write-only stream over a file; the file is created (an existing one replaced) on construction.
class FileWriteStream {
public:
    explicit FileWriteStream(const std::wstring& path);
    ~FileWriteStream();
    FileWriteStream(const FileWriteStream&) = delete;
    FileWriteStream& operator=(const FileWriteStream&) = delete;

    bool IsOpen() const { return m_out.is_open(); }
    // True when every byte was written.
    bool Write(const void* data, std::size_t size);
    // Closes the file and deletes it.
    void Discard();
    bool Close();

private:
    std::ofstream m_out;
    std::string m_path;
};

class ZipWriter {
public:
    explicit ZipWriter(const std::wstring& archivePath);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // dosDateTime: the DOS date in the high 16 bits, the DOS time in the low 16 bits.
    bool AddEntry(const std::string& utf8Name, const void* data, std::size_t size, std::uint32_t dosDateTime);
    // The whole file under its base name (a relative path is kept as given), with its
    // last-write time.
    bool AddFile(const std::wstring& path);
    // Writes the central directory and the end record and closes the file. False, with the file
    // removed, when that fails or when any earlier write failed.
    bool Finish();

    std::uint64_t EntryCount() const { return m_entryCount; }

private:
    bool WriteAll(const void* data, std::size_t size);
    void Fail();

    FileWriteStream m_stream;
    std::vector<std::uint8_t> m_centralDirectory;
    std::uint64_t m_bytesWritten = 0;
    std::uint64_t m_entryCount = 0;
    bool m_failed = false;
    bool m_finished = false;
};

// DOS date (high half) and time (low half) of a local time given as seconds since 1970.
std::uint32_t ToDosDateTime(std::int64_t unixSeconds);
