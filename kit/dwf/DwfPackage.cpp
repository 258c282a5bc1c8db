/*
 * Lets minizip read and write zip archives held in a std::string. A table of callbacks stands in
 * for file access, and each callback works on a DwfMemoryStream: a string, a position and a write
 * permission. readZipEntries walks an archive once and inflates each file entry into a map under
 * the given limits. DwfZipWriter keeps its string and stream as members, since minizip goes back
 * to them on every call; its order is construct, add, close, and only after close does the string
 * hold a finished archive.
 */
#include "kit/dwf/DwfPackage.h"

#include <cstring>

#include <minizip/unzip.h>
#include <minizip/zip.h>

// A stream over a string for minizip: reading anywhere, writing (for the writer) at the position.
struct DwfMemoryStream {
    std::string* bytes;
    std::uint64_t pos = 0;
    bool writable = false;
};

namespace {

// The stream made by the caller comes back as the "file", and minizip then passes it to the other
// callbacks; the file name plays no part.
voidpf ZCALLBACK MemoryOpen(voidpf opaque, const void*, int) {
    return opaque;
}
uLong ZCALLBACK MemoryRead(voidpf, voidpf stream, void* buf, uLong size) {
    auto* m = static_cast<DwfMemoryStream*>(stream);
    // This test comes first because a writable stream may be positioned past its end, where size
    // minus position would wrap.
    if (m->pos >= m->bytes->size())
        return 0;
    const uLong n = uLong(std::min<std::uint64_t>(size, m->bytes->size() - m->pos));
    std::memcpy(buf, m->bytes->data() + m->pos, n);
    m->pos += n;
    return n;
}
uLong ZCALLBACK MemoryWrite(voidpf, voidpf stream, const void* buf, uLong size) {
    auto* m = static_cast<DwfMemoryStream*>(stream);
    if (!m->writable)
        return 0;
    // The string only grows by what reaches past its end, so bytes minizip goes back to patch are
    // overwritten in place. With 100 bytes held, 6 bytes written at 98 make it 104 long.
    if (m->pos + size > m->bytes->size())
        m->bytes->resize(std::size_t(m->pos + size));
    std::memcpy(m->bytes->data() + m->pos, buf, size);
    m->pos += size;
    return size;
}
ZPOS64_T ZCALLBACK MemoryTell(voidpf, voidpf stream) {
    return static_cast<DwfMemoryStream*>(stream)->pos;
}
long ZCALLBACK MemorySeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* m = static_cast<DwfMemoryStream*>(stream);
    std::uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = m->pos;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = m->bytes->size();
    // A read-only position may reach the end but not pass it. The offset is tested alone first, so
    // that base + offset cannot wrap in the second test.
    if (!m->writable && (offset > m->bytes->size() || base + offset > m->bytes->size()))
        return -1;
    m->pos = base + offset;
    return 0;
}
// The string belongs to the caller, so there is nothing to release.
int ZCALLBACK NoClose(voidpf, voidpf) {
    return 0;
}
int ZCALLBACK NoError(voidpf, voidpf) {
    return 0;
}

// The table carries the stream's address, so the stream must outlive the zip handle opened with
// it.
zlib_filefunc64_def MemoryIo(DwfMemoryStream* stream) {
    zlib_filefunc64_def io{};
    io.zopen64_file = MemoryOpen;
    io.zread_file = MemoryRead;
    io.zwrite_file = MemoryWrite;
    io.ztell64_file = MemoryTell;
    io.zseek64_file = MemorySeek;
    io.zclose_file = NoClose;
    io.zerror_file = NoError;
    io.opaque = stream;
    return io;
}

}  // namespace

bool readZipEntries(const std::string& bytes, std::map<std::string, std::string>& entries, const DwfZipLimits& limits) {
    entries.clear();
    // The const_cast is never used to change the bytes: the stream is not writable, and
    // MemoryWrite then refuses.
    DwfMemoryStream memory{const_cast<std::string*>(&bytes), 0, false};
    zlib_filefunc64_def io = MemoryIo(&memory);
    unzFile zip = unzOpen2_64("memory", &io);
    if (!zip)
        return false;
    bool ok = true;
    std::uint64_t total = 0;
    std::vector<char> chunk(65536);
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        if (entries.size() >= limits.maxEntries) {
            ok = false;
            break;
        }
        unz_file_info64 info{};
        char name[1024];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.uncompressed_size > limits.maxEntryBytes) {
            ok = false;
            break;
        }
        // A name that fills the buffer has no terminating zero, so the length is bounded by the
        // buffer.
        const std::string entryName(name, strnlen(name, sizeof name));
        if (!entryName.empty() && entryName.back() == '/')
            continue;  // a folder entry
        if (unzOpenCurrentFile(zip) != UNZ_OK) {
            ok = false;
            break;
        }
        std::string data;
        while (true) {
            const int n = unzReadCurrentFile(zip, chunk.data(), unsigned(chunk.size()));
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            data.append(chunk.data(), std::size_t(n));
            total += std::uint64_t(n);
            // More than the entry declared, or more than any entry may hold: stop inflating.
            if (data.size() > info.uncompressed_size || data.size() > limits.maxEntryBytes || total > limits.maxTotalBytes) {
                ok = false;
                break;
            }
        }
        // A wrong checksum is reported when the entry is closed.
        if (unzCloseCurrentFile(zip) != UNZ_OK)
            ok = false;
        if (!ok)
            break;
        // A repeated name replaces the earlier entry.
        entries[entryName] = std::move(data);
    }
    unzClose(zip);
    if (!ok)
        entries.clear();
    return ok && !entries.empty();
}

DwfZipWriter::DwfZipWriter(const std::string& prefix) : m_buffer(prefix) {
    // The position starts behind the prefix, so the archive follows it and the prefix stays
    // untouched.
    m_stream = std::make_unique<DwfMemoryStream>(DwfMemoryStream{&m_buffer, m_buffer.size(), true});
    zlib_filefunc64_def io = MemoryIo(m_stream.get());
    m_zip = zipOpen2_64("memory", APPEND_STATUS_CREATE, nullptr, &io);
}

DwfZipWriter::~DwfZipWriter() {
    // Still open here means close() was not called; m_buffer outlives this body, so minizip can
    // write to it.
    if (m_zip)
        zipClose(m_zip, nullptr);
}

bool DwfZipWriter::add(const std::string& name, const std::string& data, bool deflate) {
    if (!m_zip)
        return false;
    zip_fileinfo info{};
    info.tmz_date.tm_year = 2026;
    info.tmz_date.tm_mday = 1;
    if (zipOpenNewFileInZip64(m_zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, deflate ? Z_DEFLATED : 0,
                              Z_DEFAULT_COMPRESSION, data.size() >= 0xFFFFFFFFu) != ZIP_OK)
        return false;
    const bool written = data.empty() || zipWriteInFileInZip(m_zip, data.data(), unsigned(data.size())) == ZIP_OK;
    // The entry is closed even after a failed write, so the writer is not left inside an open
    // entry.
    return zipCloseFileInZip(m_zip) == ZIP_OK && written;
}

bool DwfZipWriter::close() {
    if (!m_zip)
        return false;
    const bool ok = zipClose(m_zip, nullptr) == ZIP_OK;
    // Cleared whatever the result, because zipClose frees the handle; later calls to add or close
    // return false.
    m_zip = nullptr;
    return ok;
}
