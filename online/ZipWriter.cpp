/*
 * Builds a zip archive in one forward pass. AddEntry writes an entry's local header and payload to
 * the file at once and keeps its directory record in memory, and Finish appends the gathered
 * records and the end record. AddFile reads a file whole and hands it to AddEntry. m_bytesWritten
 * is also the offset of the next header, so archive bytes must go through WriteAll. A failed write
 * sets m_failed for good: AddEntry then refuses, and Finish discards the file.
 */
#include "online/ZipWriter.h"

#include <zlib.h>

#include <filesystem>
#include <chrono>
#include <cerrno>
#include <ctime>
#include <memory>

#include "app/StringHelpers.h"
#include "online/ArchiveReader.h"
#include "platform/core/Path.h"

namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint16_t kVersion = 20;
// Bit 11 of the zip flags, which tells readers that the entry's name is UTF-8.
constexpr std::uint16_t kUtf8Names = 0x0800;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Low byte first whatever the host's byte order, as zip requires: 0x04034B50 goes out as 50 4B 03
// 04.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

// One raw-deflate pass into a buffer as large as the input; false when the result would not be
// smaller or zlib refuses, so that the caller stores the entry instead.
bool DeflateInto(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out) {
    if (size == 0) {
        return false;
    }
    z_stream zs{};
    // Negative window bits give raw deflate without zlib's header and checksum; a zip entry
    // carries its own CRC instead.
    if (deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return false;
    }
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(size);
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    // The caller sizes out beforehand. If the result does not fit, deflate stops short of
    // Z_STREAM_END, and that is how data that does not shrink is recognised. deflateEnd runs
    // before the checks so that zlib's state is freed on each path.
    const int rc = deflate(&zs, Z_FINISH);
    const std::size_t produced = out.size() - zs.avail_out;
    const int endRc = deflateEnd(&zs);
    if (rc != Z_STREAM_END || endRc != Z_OK || produced == 0) {
        return false;
    }
    out.resize(produced);
    return true;
}

}  // namespace

FileWriteStream::FileWriteStream(const std::wstring& path) : m_path(np::ResolvePath(path)) {
    m_out.open(m_path, std::ios::binary | std::ios::trunc);
}

FileWriteStream::~FileWriteStream() {
    Close();
}

bool FileWriteStream::Write(const void* data, std::size_t size) {
    if (!m_out.is_open()) {
        return false;
    }
    // The stream's buffer is flushed at once so that a full disk shows at the write that hit it.
    return static_cast<bool>(m_out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size)).flush());
}

// Closing again is harmless and returns true. The stream's error bits persist, so the first Close
// also reports a write that failed earlier.
bool FileWriteStream::Close() {
    if (!m_out.is_open()) {
        return true;
    }
    m_out.close();
    return !m_out.fail();
}

void FileWriteStream::Discard() {
    // Asked before Close, which clears it. A stream that never opened must not delete whatever
    // stands at the path.
    const bool wasOpen = m_out.is_open();
    Close();
    if (wasOpen) {
        std::error_code error;
        std::filesystem::remove(m_path, error);
    }
}

// Example: local 2024-03-15 13:45:30 gives date 44<<9 | 3<<5 | 15 = 0x586F and time 13<<11 | 45<<5
// | 15 = 0x6DAF, together 0x586F6DAF. Seconds are stored halved, so an odd one loses a second.
// Years before 1980 cannot be expressed and give 0.
std::uint32_t ToDosDateTime(std::int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm) || tm.tm_year < 80) {
        return 0;
    }
    const std::uint32_t date =
        static_cast<std::uint32_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    const std::uint32_t time =
        static_cast<std::uint32_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    return (date << 16) | time;
}

ZipWriter::ZipWriter(const std::wstring& archivePath) : m_stream(archivePath) {
    if (!m_stream.IsOpen()) {
        m_failed = true;
    }
}

ZipWriter::~ZipWriter() {
    // An archive that was never finished is incomplete; nobody may mistake it for a good one.
    if (!m_finished) {
        m_stream.Discard();
    }
}

void ZipWriter::Fail() {
    m_failed = true;
}

bool ZipWriter::WriteAll(const void* data, std::size_t size) {
    if (!m_stream.Write(data, size)) {
        Fail();
        return false;
    }
    m_bytesWritten += size;
    return true;
}

bool ZipWriter::AddEntry(const std::string& utf8Name, const void* data, std::size_t size,
                         std::uint32_t dosDateTime) {
    // These refusals leave m_failed alone, so the archive can still be finished with the entries
    // it has. Null data is accepted only for an empty entry.
    if (m_failed || m_finished || size > 0xFFFFFFFEu || utf8Name.size() > 0xFFFE || (size > 0 && !data)) {
        return false;
    }
    // A later write fails on a full offset anyway; stop before the 32-bit fields overflow.
    if (m_bytesWritten >= 0xFFFFFFFFu || m_entryCount >= 0xFFFF) {
        return false;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const std::uint32_t crc =
        size ? static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), bytes, static_cast<uInt>(size))) : 0;

    std::vector<std::uint8_t> packed(size);
    std::uint16_t method = kMethodDeflated;
    // Taken before DeflateInto, yet still valid after it: packed is only ever resized downwards,
    // which does not reallocate.
    const std::uint8_t* payload = packed.data();
    std::size_t payloadSize = 0;
    if (DeflateInto(bytes, size, packed)) {
        payloadSize = packed.size();
    } else {
        // Tiny, incompressible and empty entries land here. One byte, for instance, needs three
        // when deflated, so it is stored as it is.
        method = kMethodStored;
        payload = bytes;
        payloadSize = size;
    }

    // Must be read before WriteAll moves m_bytesWritten past this entry's header.
    const std::uint32_t offset = static_cast<std::uint32_t>(m_bytesWritten);
    const std::uint16_t time = static_cast<std::uint16_t>(dosDateTime & 0xFFFF);
    const std::uint16_t date = static_cast<std::uint16_t>(dosDateTime >> 16);
    std::vector<std::uint8_t> header;
    header.reserve(30 + utf8Name.size());
    Put32(header, kLocalHeaderSignature);
    Put16(header, kVersion);
    Put16(header, kUtf8Names);
    Put16(header, method);
    Put16(header, time);
    Put16(header, date);
    Put32(header, crc);
    // Packed size first, then original size; the two are equal for a stored entry.
    Put32(header, static_cast<std::uint32_t>(payloadSize));
    Put32(header, static_cast<std::uint32_t>(size));
    Put16(header, static_cast<std::uint16_t>(utf8Name.size()));
    Put16(header, 0);
    header.insert(header.end(), utf8Name.begin(), utf8Name.end());
    if (!WriteAll(header.data(), header.size()) || (payloadSize && !WriteAll(payload, payloadSize))) {
        // The entry's bytes are incomplete: leave it out of the directory.
        return false;
    }

    // The fields from the flags to the name length repeat the local header, so a change to one
    // must be made in both.
    auto& cd = m_centralDirectory;
    Put32(cd, kCentralSignature);
    Put16(cd, kVersion);
    Put16(cd, kVersion);
    Put16(cd, kUtf8Names);
    Put16(cd, method);
    Put16(cd, time);
    Put16(cd, date);
    Put32(cd, crc);
    Put32(cd, static_cast<std::uint32_t>(payloadSize));
    Put32(cd, static_cast<std::uint32_t>(size));
    Put16(cd, static_cast<std::uint16_t>(utf8Name.size()));
    // The zeros stand for extra-field length, comment length, disk number, internal attributes and
    // external attributes.
    Put16(cd, 0);
    Put16(cd, 0);
    Put16(cd, 0);
    Put16(cd, 0);
    Put32(cd, 0);
    Put32(cd, offset);
    cd.insert(cd.end(), utf8Name.begin(), utf8Name.end());
    ++m_entryCount;
    return true;
}

bool ZipWriter::AddFile(const std::wstring& path) {
    const std::int64_t size = GetFileSizeByPath(path);
    if (size < 0 || static_cast<std::uint64_t>(size) > 0xFFFFFFFEu) {
        return false;
    }
    // The spare bytes give even an empty file a non-null buffer; only size bytes are passed on.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size) + 3, 0);
    if (!ReadFileBytes(path, data.data(), static_cast<std::size_t>(size))) {
        return false;
    }
    std::uint32_t dosTime = 0;
    std::error_code error;
    const auto written = std::filesystem::last_write_time(np::ResolvePath(path), error);
    // An unreadable time does not stop the entry; it is added with a zero timestamp.
    const std::int64_t seconds =
        error ? 0
              : std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(written).time_since_epoch())
                    .count();
    if (seconds != 0) {
        dosTime = ToDosDateTime(seconds);
    }
    std::wstring name = path;
    // An absolute path such as C:\docs\a.txt is cut to a.txt, while a relative docs\a.txt keeps
    // its folder and becomes docs/a.txt below.
    if (!PathIsRelativeW(path.c_str())) {
        const auto cut = path.find_last_of(L"\\/");
        name = cut == std::wstring::npos ? path : path.substr(cut + 1);
    }
    std::string utf8 = WideToUtf8(name);
    // Zip names use forward slashes. Replacing bytes after the conversion is sound because UTF-8
    // never uses the backslash byte inside a longer character.
    for (char& c : utf8) {
        if (c == '\\') {
            c = '/';
        }
    }
    return AddEntry(utf8, data.data(), static_cast<std::size_t>(size), dosTime);
}

bool ZipWriter::Finish() {
    if (m_finished) {
        return false;
    }
    // Set even when finishing fails, so a second call returns false and writes nothing.
    m_finished = true;
    bool ok = !m_failed && m_bytesWritten < 0xFFFFFFFFu && m_entryCount < 0xFFFF;
    if (ok) {
        // The directory starts where the last payload ended; read this before WriteAll advances
        // the counter.
        const std::uint32_t cdOffset = static_cast<std::uint32_t>(m_bytesWritten);
        std::vector<std::uint8_t> end;
        Put32(end, kEndSignature);
        Put16(end, 0);
        Put16(end, 0);
        Put16(end, static_cast<std::uint16_t>(m_entryCount));
        Put16(end, static_cast<std::uint16_t>(m_entryCount));
        Put32(end, static_cast<std::uint32_t>(m_centralDirectory.size()));
        Put32(end, cdOffset);
        Put16(end, 0);
        // The order is fixed by cdOffset: directory, then end record. Without entries the archive
        // is just the 22-byte end record.
        ok = (m_centralDirectory.empty() || WriteAll(m_centralDirectory.data(), m_centralDirectory.size())) &&
             WriteAll(end.data(), end.size()) && m_stream.Close();
    }
    if (!ok) {
        m_stream.Discard();
    }
    return ok;
}
