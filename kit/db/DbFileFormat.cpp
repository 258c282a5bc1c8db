#include "kit/db/DbFileFormat.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbReadProgress.h"
#include "kit/runtime/OdError.h"
#include "platform/core/FileSystem.h"
#include "platform/core/PageBuffer.h"

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<OdDbFileFormatPtr> formats;
};

Registry& registry() {
    static Registry r;
    return r;
}

std::string nativePath(const OdString& path) {
    OdString p = path;
    p.replace(L'\\', L'/');
    return p.toUtf8();
}

}  // namespace

OdResult OdDbFileFormat::readView(OdDbDatabase* db, const std::uint8_t* data, std::size_t size,
                                  const std::function<void(std::size_t, std::size_t)>&, const OdString& path,
                                  OdDbAuditInfo* audit) {
    OdBinaryData bytes;
    bytes.assign(data, data + size);
    return read(db, bytes, path, audit);
}

void odDbRegisterFileFormat(OdDbFileFormat* format) {
    if (!format)
        return;
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto& f : r.formats) {
        if (f->name().iCompare(format->name()) == 0) {
            f = format;
            return;
        }
    }
    r.formats.emplace_back(format);
}

void odDbUnregisterFileFormat(const OdString& name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.formats, [&](const OdDbFileFormatPtr& f) { return f->name().iCompare(name) == 0; });
}

OdDbFileFormatPtr odDbFindFileFormat(const std::uint8_t* head, std::size_t size) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto& f : r.formats) {
        if (f->canRead(head, size))
            return f;
    }
    return OdDbFileFormatPtr();
}

OdDbFileFormatPtr odDbFileFormatFor(OdDb::SaveType type) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto& f : r.formats) {
        if (f->saveType() == type)
            return f;
    }
    return OdDbFileFormatPtr();
}

OdResult odDbReadDrawingBuffer(OdDbDatabase* db, const OdBinaryData& bytes, const OdString& path,
                               OdDbAuditInfo* audit) {
    if (!db)
        return eNullObjectPointer;
    OdDbFileFormatPtr format = odDbFindFileFormat(bytes.data(), bytes.size());
    if (!format)
        return eNotADrawingFile;
    db->setFilename(path);
    try {
        return format->read(db, bytes, path, audit);
    } catch (const std::bad_alloc&) {
        // A drawing larger than the memory left: the kit's error, never the end of the program.
        return eOutOfMemory;
    }
}

namespace {

// Drawings larger than this are refused before anything is read (no real drawing comes near it).
constexpr std::uintmax_t kMaxDrawingFileBytes = std::uintmax_t(2) << 30;
// The head that must already show a known format before the rest of the file is read.
constexpr std::size_t kFormatProbeBytes = 64 * 1024;

bool recognised(const std::uint8_t* head, std::size_t size, bool recover) {
    if (odDbFindFileFormat(head, size))
        return true;
    if (!recover)
        return false;
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto& f : r.formats) {
        if (f->canRecover(head, size))
            return true;
    }
    return false;
}

// The size of a file that may be read: only a regular file is opened (a pipe or a device would block
// or never end), and none larger than any drawing.
OdResult readableSize(const std::string& native, std::uintmax_t& size) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(native, ec);
    if (ec || !std::filesystem::is_regular_file(status))
        return eCantOpenFile;
    size = std::filesystem::file_size(native, ec);
    if (ec)
        return eFileAccessErr;
    if (size == 0)
        return eNotADrawingFile;
    return size > kMaxDrawingFileBytes ? eOutOfMemory : eOk;
}

// The file's type is told from its first bytes, and only then is the whole read, in large blocks into
// one buffer of its known size; each block is a step of the read's first phase for the host's progress.
OdResult readWhole(OdDbDatabase* db, const OdString& path, OdBinaryData& bytes, bool recover) {
    const std::string native = nativePath(path);
    std::uintmax_t size = 0;
    if (OdResult res = readableSize(native, size); res != eOk)
        return res;
    std::ifstream in(native, std::ios::binary);
    if (!in)
        return eCantOpenFile;
    bytes.resize(static_cast<unsigned>(size));
    auto readInto = [&](std::size_t from, std::size_t count) {
        in.read(reinterpret_cast<char*>(bytes.data() + from), static_cast<std::streamsize>(count));
        return from + static_cast<std::size_t>(in.gcount());
    };
    const std::size_t probe = readInto(0, std::min<std::size_t>(size, kFormatProbeBytes));
    if (in.bad())
        return eFileAccessErr;
    if (!recognised(bytes.data(), probe, recover))
        return eNotADrawingFile;
    constexpr std::size_t kBlock = 8u << 20;
    // The probe is the first step, each block after it one more.
    OdDbReadProgress progress(db, OdString(L"Loading handles from ") + path,
                              1 + static_cast<std::size_t>((size - probe + kBlock - 1) / kBlock));
    progress.step();
    std::size_t got = probe;
    while (got < size && in) {
        const std::size_t before = got;
        got = readInto(got, std::min<std::size_t>(kBlock, static_cast<std::size_t>(size) - got));
        progress.step();
        if (got == before)
            break;
    }
    if (in.bad())
        return eFileAccessErr;
    bytes.resize(static_cast<unsigned>(got));  // a file that shrank while read gives what it held
    return eOk;
}

// A large file of a format that reads from a view (readsViews): read into pages of its own, which are
// given back to the system as the format is done with them, so that the file never holds its whole
// size in memory for the whole read. (The file is read, not mapped: a mapped file that another
// program cuts short while we read it would end this program.) False, with nothing done, when the
// file is none such or its format reads from memory; the caller reads it the usual way then, and
// reports what is wrong with it.
bool readIntoPages(OdDbDatabase* db, const OdString& path, OdDbAuditInfo* audit, OdResult& result) {
    const std::string native = nativePath(path);
    std::uintmax_t size = 0;
    if (readableSize(native, size) != eOk || size < kFormatProbeBytes)
        return false;  // small files are read at once
    std::ifstream in(native, std::ios::binary);
    if (!in)
        return false;
    std::uint8_t head[kFormatProbeBytes];
    in.read(reinterpret_cast<char*>(head), static_cast<std::streamsize>(kFormatProbeBytes));
    if (in.gcount() != static_cast<std::streamsize>(kFormatProbeBytes))
        return false;
    OdDbFileFormatPtr format = odDbFindFileFormat(head, kFormatProbeBytes);
    if (!format || !format->readsViews())
        return false;
    np::PageBuffer pages(static_cast<std::size_t>(size));
    if (pages.empty()) {
        result = eOutOfMemory;
        return true;
    }
    std::copy(head, head + kFormatProbeBytes, pages.data());
    constexpr std::size_t kBlock = 8u << 20;
    std::size_t got = kFormatProbeBytes;
    {
        OdDbReadProgress progress(db, OdString(L"Loading handles from ") + path,
                                  1 + static_cast<std::size_t>((pages.size() - got + kBlock - 1) / kBlock));
        progress.step();
        while (got < pages.size() && in) {
            in.read(reinterpret_cast<char*>(pages.data() + got),
                    static_cast<std::streamsize>(std::min(kBlock, pages.size() - got)));
            const auto n = static_cast<std::size_t>(in.gcount());
            progress.step();
            if (n == 0)
                break;
            got += n;
        }
    }
    if (in.bad()) {
        result = eFileAccessErr;
        return true;
    }
    // A file that shrank while read gives what it held.
    auto release = [&pages](std::size_t from, std::size_t to) { pages.Release(from, to); };
    db->setFilename(path);
    try {
        result = format->readView(db, pages.data(), got, release, path, audit);
    } catch (const std::bad_alloc&) {
        result = eOutOfMemory;
    }
    return true;
}

}  // namespace

OdResult odDbReadDrawingFile(OdDbDatabase* db, const OdString& path, OdDbAuditInfo* audit) {
    if (!db)
        return eNullObjectPointer;
    if (OdResult res = eOk; readIntoPages(db, path, audit, res))
        return res;
    OdBinaryData bytes;
    OdResult res = readWhole(db, path, bytes, false);
    return res == eOk ? odDbReadDrawingBuffer(db, bytes, path, audit) : res;
}

OdResult odDbRecoverDrawingBuffer(OdDbDatabase* db, const OdBinaryData& bytes, const OdString& path,
                                  OdDbAuditInfo* audit) {
    if (!db)
        return eNullObjectPointer;
    OdDbFileFormatPtr format = odDbFindFileFormat(bytes.data(), bytes.size());
    if (!format) {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        for (auto& f : r.formats) {
            if (f->canRecover(bytes.data(), bytes.size())) {
                format = f;
                break;
            }
        }
    }
    if (!format)
        return eNotADrawingFile;
    db->setFilename(path);
    try {
        return format->recover(db, bytes, path, audit);
    } catch (const std::bad_alloc&) {
        return eOutOfMemory;
    } catch (const OdError& e) {
        return e.code() == eOk ? eDwgNeedsRecovery : e.code();
    }
}

OdResult odDbRecoverDrawingFile(OdDbDatabase* db, const OdString& path, OdDbAuditInfo* audit) {
    OdBinaryData bytes;
    OdResult res = readWhole(db, path, bytes, true);
    return res == eOk ? odDbRecoverDrawingBuffer(db, bytes, path, audit) : res;
}

OdResult odDbWriteDrawingFile(const OdDbDatabase* db, const OdString& path, OdDb::SaveType type,
                              OdDb::DwgVersion version) {
    if (!db)
        return eNullObjectPointer;
    OdDbFileFormatPtr format = odDbFileFormatFor(type);
    if (!format)
        return eUnsupportedFileFormat;
    if (!format->canWrite(version))
        return eInvalidDwgVersion;
    OdBinaryData out;
    OdResult res = format->write(db, out, version);
    if (res != eOk)
        return res;
    // What our own reader refuses is no save: the old file stays, and the caller hears of a failure.
    {
        OdDbDatabasePtr check = OdDbDatabase::createObject();
        if (format->read(check.get(), out, path, nullptr) != eOk)
            return eFileWriteError;
    }
    // Write beside and rename, so a failed save never leaves half a drawing in place of the old one.
    std::string target = nativePath(path);
    std::string temp = target + ".part";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        if (!f)
            return eFileWriteError;
        f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
        if (!f) {
            std::remove(temp.c_str());
            return eFileWriteError;
        }
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        std::remove(temp.c_str());
        return eFileWriteError;
    }
    return eOk;
}
