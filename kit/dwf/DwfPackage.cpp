#include "kit/dwf/DwfPackage.h"

#include <cstring>

#include <minizip/unzip.h>
#include <minizip/zip.h>

namespace {

// A read-only stream over a string for minizip.
struct ReadMemory {
    const std::string* bytes;
    std::uint64_t pos = 0;
};

voidpf ZCALLBACK ReadOpen(voidpf opaque, const void*, int) {
    return opaque;
}
uLong ZCALLBACK ReadRead(voidpf, voidpf stream, void* buf, uLong size) {
    auto* m = static_cast<ReadMemory*>(stream);
    if (m->pos >= m->bytes->size())
        return 0;
    const uLong n = uLong(std::min<std::uint64_t>(size, m->bytes->size() - m->pos));
    std::memcpy(buf, m->bytes->data() + m->pos, n);
    m->pos += n;
    return n;
}
uLong ZCALLBACK ReadWrite(voidpf, voidpf, const void*, uLong) {
    return 0;
}
ZPOS64_T ZCALLBACK ReadTell(voidpf, voidpf stream) {
    return static_cast<ReadMemory*>(stream)->pos;
}
long ZCALLBACK ReadSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* m = static_cast<ReadMemory*>(stream);
    std::uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = m->pos;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = m->bytes->size();
    if (offset > m->bytes->size() || base + offset > m->bytes->size())
        return -1;
    m->pos = base + offset;
    return 0;
}
int ZCALLBACK NoClose(voidpf, voidpf) {
    return 0;
}
int ZCALLBACK NoError(voidpf, voidpf) {
    return 0;
}

}  // namespace

bool readZipEntries(const std::string& bytes, std::map<std::string, std::string>& entries, const DwfZipLimits& limits) {
    entries.clear();
    ReadMemory memory{&bytes, 0};
    zlib_filefunc64_def io{};
    io.zopen64_file = ReadOpen;
    io.zread_file = ReadRead;
    io.zwrite_file = ReadWrite;
    io.ztell64_file = ReadTell;
    io.zseek64_file = ReadSeek;
    io.zclose_file = NoClose;
    io.zerror_file = NoError;
    io.opaque = &memory;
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
        entries[entryName] = std::move(data);
    }
    unzClose(zip);
    if (!ok)
        entries.clear();
    return ok && !entries.empty();
}

namespace {

voidpf ZCALLBACK WriteOpen(voidpf opaque, const void*, int) {
    return opaque;
}
uLong ZCALLBACK WriteRead(voidpf, voidpf stream, void* buf, uLong size) {
    auto* m = static_cast<std::pair<std::string*, std::size_t>*>(stream);
    if (m->second >= m->first->size())
        return 0;
    const uLong n = uLong(std::min<std::size_t>(size, m->first->size() - m->second));
    std::memcpy(buf, m->first->data() + m->second, n);
    m->second += n;
    return n;
}
uLong ZCALLBACK WriteWrite(voidpf, voidpf stream, const void* buf, uLong size) {
    auto* m = static_cast<std::pair<std::string*, std::size_t>*>(stream);
    if (m->second + size > m->first->size())
        m->first->resize(m->second + size);
    std::memcpy(m->first->data() + m->second, buf, size);
    m->second += size;
    return size;
}
ZPOS64_T ZCALLBACK WriteTell(voidpf, voidpf stream) {
    return static_cast<std::pair<std::string*, std::size_t>*>(stream)->second;
}
long ZCALLBACK WriteSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* m = static_cast<std::pair<std::string*, std::size_t>*>(stream);
    std::size_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = m->second;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = m->first->size();
    m->second = base + std::size_t(offset);
    return 0;
}

}  // namespace

DwfZipWriter::DwfZipWriter(const std::string& prefix) : m_buffer(prefix) {
    m_memory.second = m_buffer.size();
    zlib_filefunc64_def io{};
    io.zopen64_file = WriteOpen;
    io.zread_file = WriteRead;
    io.zwrite_file = WriteWrite;
    io.ztell64_file = WriteTell;
    io.zseek64_file = WriteSeek;
    io.zclose_file = NoClose;
    io.zerror_file = NoError;
    io.opaque = &m_memory;
    m_zip = zipOpen2_64("memory", APPEND_STATUS_CREATE, nullptr, &io);
}

DwfZipWriter::~DwfZipWriter() {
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
    return zipCloseFileInZip(m_zip) == ZIP_OK && written;
}

bool DwfZipWriter::close() {
    if (!m_zip)
        return false;
    const bool ok = zipClose(m_zip, nullptr) == ZIP_OK;
    m_zip = nullptr;
    return ok;
}
