#include "kit/db/DbFileFormat.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbReadProgress.h"
#include "kit/runtime/OdError.h"
#include "platform/core/FileSystem.h"
#include "platform/core/PageBuffer.h"
#include "platform/core/Path.h"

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
    // A name of bytes that are not UTF-8 came in escaped: the system is given its bytes back.
    return np::PathBytesFromWide(p.c_str());
}

}  // namespace

OdResult OdDbFileFormat::readView(OdDbDatabase* db, const std::uint8_t* data, std::size_t size,
                                  const std::function<void(std::size_t, std::size_t)>&, const OdString& path,
                                  OdDbAuditInfo* audit) {
    OdBinaryData bytes;
    bytes.assign(data, data + size);
    return read(db, bytes, path, audit);
}

OdResult OdDbFileFormat::readStream(OdDbDatabase* db, const std::uint8_t* data, std::size_t size,
                                    const std::function<bool(std::size_t, std::size_t)>& fetch,
                                    const std::function<void(std::size_t, std::size_t)>& release,
                                    const OdString& path, OdDbAuditInfo* audit) {
    if (!fetch(0, size))
        return eFileAccessErr;
    return readView(db, data, size, release, path, audit);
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

namespace {

// Reads a drawing's bytes with the format that knows them: from the bytes where they are for a format
// that reads views, else from `array` (a copy of them when there is none).
OdResult readDrawingBytes(OdDbDatabase* db, const std::uint8_t* data, std::size_t size,
                          const OdBinaryData* array, const OdString& path, OdDbAuditInfo* audit) {
    OdDbFileFormatPtr format = odDbFindFileFormat(data, size);
    if (!format)
        return eNotADrawingFile;
    db->setFilename(path);
    OdRxObjectPool::Scope pooled(db->objectPool());
    try {
        if (!array && format->readsViews())
            return format->readView(db, data, size, {}, path, audit);
        if (!array)
            return format->read(db, OdBinaryData(data, data + size), path, audit);
        return format->read(db, *array, path, audit);
    } catch (const std::bad_alloc&) {
        // A drawing larger than the memory left: the kit's error, never the end of the program.
        return eOutOfMemory;
    }
}

}  // namespace

OdResult odDbReadDrawingBuffer(OdDbDatabase* db, const OdBinaryData& bytes, const OdString& path,
                               OdDbAuditInfo* audit) {
    if (!db)
        return eNullObjectPointer;
    return readDrawingBytes(db, bytes.data(), bytes.size(), &bytes, path, audit);
}

namespace {

// Drawings larger than this are refused before anything is read (no real drawing comes near it).
constexpr std::uintmax_t kMaxDrawingFileBytes = kOdDbMaxDrawingFileBytes;
// The head that must already show a known format before the rest of the file is read.
constexpr std::size_t kFormatProbeBytes = 64 * 1024;
// Files up to this size are read whole into one buffer (readWhole), larger ones into pages given back
// as the format is done with them (readIntoPages).
constexpr std::size_t kPagedReadBytes = 4u << 20;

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

// A file's bytes as read whole: for a format that reads views, in storage the read fills without
// filling it with zeros first (which cost as much as the read itself), else in the array such a format
// reads.
struct TWholeFile {
    OdBinaryData array;
    std::unique_ptr<std::uint8_t[]> view;
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// The file's type is told from its first bytes, and only then is the whole read, in large blocks into
// one buffer of its known size; each block is a step of the read's first phase for the host's progress.
// Read through the platform's reader of regular files, not a stream: setting up a stream (its locale
// and buffer) took longer than reading a small drawing. `asView`: the bytes may stay out of an array
// when the format of the first ones reads views.
OdResult readWhole(OdDbDatabase* db, const OdString& path, TWholeFile& bytes, bool recover, bool asView) {
    const std::string native = nativePath(path);
    np::CWholeFileReader file;
    switch (file.Open(native)) {
        case np::CWholeFileReader::EOpen::kOk:
            break;
        case np::CWholeFileReader::EOpen::kCannotTellSize:
            return eFileAccessErr;
        default:
            return eCantOpenFile;
    }
    const std::uintmax_t size = file.Size();
    if (size == 0)
        return eNotADrawingFile;
    if (size > kMaxDrawingFileBytes)
        return eOutOfMemory;
    if (asView) {
        bytes.view.reset(new std::uint8_t[static_cast<std::size_t>(size)]);
        bytes.data = bytes.view.get();
    } else {
        bytes.array.resize(static_cast<unsigned>(size));
        bytes.data = bytes.array.data();
    }
    bool bad = false;
    const std::size_t probe = file.Read(bytes.data, std::min<std::size_t>(size, kFormatProbeBytes), bad);
    if (bad)
        return eFileAccessErr;
    if (!recognised(bytes.data, probe, recover))
        return eNotADrawingFile;
    if (bytes.view) {
        if (OdDbFileFormatPtr format = odDbFindFileFormat(bytes.data, probe); !format || !format->readsViews()) {
            bytes.array.resize(static_cast<unsigned>(size));
            std::copy(bytes.data, bytes.data + probe, bytes.array.data());
            bytes.view.reset();
            bytes.data = bytes.array.data();
        }
    }
    constexpr std::size_t kBlock = 8u << 20;
    // The probe is the first step, each block after it one more.
    OdDbReadProgress progress(db, OdString(L"Loading handles from ") + path,
                              1 + static_cast<std::size_t>((size - probe + kBlock - 1) / kBlock));
    progress.step();
    std::size_t got = probe;
    bool shrank = probe < std::min<std::size_t>(size, kFormatProbeBytes);
    while (got < size && !shrank) {
        const std::size_t count = std::min<std::size_t>(kBlock, static_cast<std::size_t>(size) - got);
        const std::size_t n = file.Read(bytes.data + got, count, bad);
        got += n;
        progress.step();
        shrank = n < count;
    }
    if (bad)
        return eFileAccessErr;
    // A file that shrank while read gives what it held.
    bytes.size = got;
    if (!bytes.view)
        bytes.array.resize(static_cast<unsigned>(got));
    return eOk;
}

constexpr std::size_t kReadBlock = 8u << 20;

std::size_t blocksOf(std::size_t bytes) {
    return (bytes + kReadBlock - 1) / kReadBlock;
}

// Reads bytes [from, to) of the file into `into` in blocks, calling `afterBlock` after each; the end
// of what it read, short of `to` only for a file that shrank. `bad` tells a failed read.
std::size_t readPart(const std::string& native, std::uint8_t* into, std::size_t from, std::size_t to,
                     const std::function<void()>& afterBlock, bool& bad) {
    std::ifstream in(native, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    std::size_t got = from;
    while (got < to && in) {
        in.read(reinterpret_cast<char*>(into + got), static_cast<std::streamsize>(std::min(kReadBlock, to - got)));
        const auto n = static_cast<std::size_t>(in.gcount());
        afterBlock();
        if (n == 0)
            break;
        got += n;
    }
    bad = !in.is_open() || in.bad();
    return got;
}

// Reads bytes [from, to) of the file into `into`: a large file in parts side by side, as copying it
// out of the system's cache into fresh pages takes a good part of a large drawing's read on one
// thread. A step of `progress` for each block, all on this thread. The end of what it read: a file
// that shrank while read gives what it held up to the first part that fell short.
std::size_t readParts(const std::string& native, std::uint8_t* into, std::size_t from, std::size_t to,
                      OdDbReadProgress& progress, bool& bad) {
    if (from >= to)
        return from;  // no part to read (and no list of parts to index)
    constexpr std::size_t kPartMinimum = 32u << 20;
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    const std::size_t parts = std::clamp<std::size_t>((to - from) / kPartMinimum, 1, threads);
    // Parts of whole blocks, so that their steps add up to the blocks of the whole.
    const std::size_t partBytes = (blocksOf(to - from) + parts - 1) / parts * kReadBlock;
    std::vector<std::size_t> starts;
    for (std::size_t at = from; at < to; at += partBytes)
        starts.push_back(at);
    starts.push_back(to);
    const std::size_t count = starts.size() - 1;
    std::vector<std::size_t> ends(count, 0);
    std::unique_ptr<bool[]> failed(new bool[count]());
    std::atomic<std::size_t> blocksDone{0};
    const std::function<void()> count1 = [&blocksDone] { ++blocksDone; };
    std::vector<std::thread> others;
    others.reserve(count);
    for (std::size_t k = 1; k < count; ++k) {
        auto part = [&, k] { ends[k] = readPart(native, into, starts[k], starts[k + 1], count1, failed[k]); };
        // A part whose thread cannot be started (no memory left for its stack) is read here: a thread
        // left unjoined as the error went up would end the program.
        try {
            others.emplace_back(part);
        } catch (const std::system_error&) {
            part();
        }
    }
    // The first part here, stepping the progress as the blocks of every part come in.
    std::size_t stepped = 0;
    auto stepUp = [&] {
        for (const std::size_t done = blocksDone; stepped < done; ++stepped)
            progress.step();
    };
    ends[0] = readPart(native, into, starts[0], starts[1], [&] { count1(); stepUp(); }, failed[0]);
    for (std::thread& t : others)
        t.join();
    stepUp();
    std::size_t got = from;
    for (std::size_t k = 0; k < count; ++k) {
        bad = bad || failed[k];
        got = ends[k];
        if (ends[k] < starts[k + 1])
            break;
    }
    return got;
}

// A large file read as a format that reads streams asks for its bytes (see readIntoPages): the pages
// start out unfilled and are filled, and given back, range by range.
class CStreamedFile {
public:
    CStreamedFile(OdDbDatabase* db, const OdString& path, const std::string& native, np::PageBuffer& pages)
        : m_native(native), m_pages(pages), m_steps(1 + blocksOf(pages.size() - kFormatProbeBytes)),
          m_caller(std::this_thread::get_id()) {
        std::error_code ec;
        m_changed = std::filesystem::last_write_time(native, ec);
        m_known = !ec;
        m_phase.emplace(db, OdString(L"Loading handles from ") + path, m_steps);
        m_phase->step();
        m_stepped = 1;
    }

    // Fills bytes [from, to) in; false once the file is no longer the one the read began with
    // (another size or time of change) or a part of it cannot be read. Safe on any thread for ranges
    // that do not overlap. The file's phase of the progress follows the bytes fetched, stepped on the
    // reading thread only, and ends once as many bytes came in as the file holds.
    bool fetch(std::size_t from, std::size_t to) {
        if (!m_known || from > to || to > m_pages.size())
            return false;
        bool bad = false;
        if (from < to && (readPart(m_native, m_pages.data(), from, to, [] {}, bad) != to || bad))
            return false;
        std::error_code ec;
        if (std::filesystem::file_size(m_native, ec) != m_pages.size() || ec ||
            std::filesystem::last_write_time(m_native, ec) != m_changed || ec)
            return false;
        const std::size_t fetched = m_fetched += to - from;
        if (std::this_thread::get_id() == m_caller && m_phase) {
            const std::size_t target =
                fetched >= m_pages.size() ? m_steps : std::min(m_steps - 1, 1 + fetched / kReadBlock);
            for (; m_stepped < target; ++m_stepped)
                m_phase->step();
            if (m_stepped == m_steps)
                m_phase.reset();
        }
        return true;
    }

private:
    std::string m_native;
    np::PageBuffer& m_pages;
    std::filesystem::file_time_type m_changed;
    bool m_known = false;
    const std::size_t m_steps;
    const std::thread::id m_caller;
    std::optional<OdDbReadProgress> m_phase;
    std::size_t m_stepped = 0;
    std::atomic<std::size_t> m_fetched{0};
};

// A large file of a format that reads from a view (readsViews): read into pages of its own, which are
// given back to the system as the format is done with them, so that the file never holds its whole
// size in memory for the whole read. (The file is read, not mapped: a mapped file that another
// program cuts short while we read it would end this program.) False, with nothing done, when the
// file is none such or its format reads from memory; the caller reads it the usual way then, and
// reports what is wrong with it.
bool readIntoPages(OdDbDatabase* db, const OdString& path, OdDbAuditInfo* audit, OdResult& result) {
    const std::string native = nativePath(path);
    std::uintmax_t size = 0;
    // A file of a few megabytes is read at once, into the heap: pages of its own, mapped, faulted in
    // and unmapped for each read, cost more than holding it whole for the read saves.
    if (readableSize(native, size) != eOk || size <= kPagedReadBytes)
        return false;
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
    in.close();
    auto release = [&pages](std::size_t from, std::size_t to) { pages.Release(from, to); };
    if (format->readsStreams()) {
        db->setFilename(path);
        OdRxObjectPool::Scope pooled(db->objectPool());
        try {
            CStreamedFile file(db, path, native, pages);
            auto fetch = [&file](std::size_t from, std::size_t to) { return file.fetch(from, to); };
            result = format->readStream(db, pages.data(), pages.size(), fetch, release, path, audit);
        } catch (const std::bad_alloc&) {
            result = eOutOfMemory;
        }
        return true;
    }
    std::size_t got = kFormatProbeBytes;
    {
        OdDbReadProgress progress(db, OdString(L"Loading handles from ") + path,
                                  1 + blocksOf(pages.size() - kFormatProbeBytes));
        progress.step();
        bool bad = false;
        got = readParts(native, pages.data(), kFormatProbeBytes, pages.size(), progress, bad);
        if (bad) {
            result = eFileAccessErr;
            return true;
        }
    }
    // A file that shrank while read gives what it held.
    db->setFilename(path);
    OdRxObjectPool::Scope pooled(db->objectPool());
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
    TWholeFile bytes;
    OdResult res = readWhole(db, path, bytes, false, true);
    if (res != eOk)
        return res;
    return readDrawingBytes(db, bytes.data, bytes.size, bytes.view ? nullptr : &bytes.array, path, audit);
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
    OdRxObjectPool::Scope pooled(db->objectPool());
    try {
        return format->recover(db, bytes, path, audit);
    } catch (const std::bad_alloc&) {
        return eOutOfMemory;
    } catch (const OdError& e) {
        return e.code() == eOk ? eDwgNeedsRecovery : e.code();
    }
}

OdResult odDbRecoverDrawingFile(OdDbDatabase* db, const OdString& path, OdDbAuditInfo* audit) {
    TWholeFile bytes;
    OdResult res = readWhole(db, path, bytes, true, false);
    return res == eOk ? odDbRecoverDrawingBuffer(db, bytes.array, path, audit) : res;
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
    // Write beside and rename, so a failed save never leaves half a drawing in place of the old one.
    // The file is written while the check below reads the same bytes back; it is renamed into place
    // only once both are done.
    std::string target = nativePath(path);
    std::string temp = target + ".part";
    bool written = false;
    std::optional<std::thread> writer;
    auto writePart = [&out, &temp, &written] {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
        f.close();
        written = !f.fail();
    };
    try {
        writer.emplace(writePart);
    } catch (const std::system_error&) {
        writePart();  // no thread to be had: one after the other
    }
    // The file thread uses the bytes and the names above: it ends before they go, whatever the check does.
    struct TJoin {
        std::optional<std::thread>& thread;
        ~TJoin() {
            if (thread && thread->joinable())
                thread->join();
        }
    } join{writer};
    bool readable = false;
    {
        // What our own reader refuses is no save: the old file stays, and the caller hears of a failure.
        OdDbDatabasePtr check = OdDbDatabase::createObject();
        try {
            readable = format->read(check.get(), out, path, nullptr) == eOk;
        } catch (...) {
            if (writer && writer->joinable())
                writer->join();
            std::remove(temp.c_str());
            throw;
        }
    }
    if (writer && writer->joinable())
        writer->join();
    if (!readable || !written) {
        std::remove(temp.c_str());
        return eFileWriteError;
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        std::remove(temp.c_str());
        return eFileWriteError;
    }
    return eOk;
}
