#include "platform/core/NamedSegment.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/core/CodePage.h"
#include "platform/core/RuntimeDir.h"
#include "platform/core/WinError.h"

namespace np {

namespace {

constexpr std::uint32_t kMagic = 0x4F4B504E;  // "NPKO"
constexpr std::size_t kMaxNameLength = 260;

struct Header {
    std::uint32_t magic;
    std::uint32_t kind;
    std::uint64_t dataSize;
};

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    ~UniqueFd() {
        if (m_fd >= 0)
            close(m_fd);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    void reset(int fd) {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = fd;
    }
    int get() const { return m_fd; }
    int release() {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

bool StartsWithNoCase(const std::wstring& s, const wchar_t* prefix) {
    std::size_t n = std::wcslen(prefix);
    if (s.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        wchar_t a = s[i], b = prefix[i];
        if (a >= L'A' && a <= L'Z')
            a = static_cast<wchar_t>(a - L'A' + L'a');
        if (b >= L'A' && b <= L'Z')
            b = static_cast<wchar_t>(b - L'A' + L'a');
        if (a != b)
            return false;
    }
    return true;
}

std::wstring StripNamespace(std::wstring name) {
    if (StartsWithNoCase(name, L"Global\\"))
        return name.substr(7);
    if (StartsWithNoCase(name, L"Local\\"))
        return name.substr(6);
    if (StartsWithNoCase(name, L"Session\\")) {
        std::size_t slash = name.find(L'\\', 8);
        if (slash != std::wstring::npos)
            return name.substr(slash + 1);
    }
    return name;
}

int RetryFlock(int fd, int op) {
    int r;
    do {
        r = flock(fd, op);
    } while (r == -1 && errno == EINTR);
    return r;
}

}  // namespace

std::string NamedSegment::EncodeName(LPCWSTR name) {
    std::string utf8 = Utf8FromWide(StripNamespace(name));
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : utf8) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                     c == '-' || (c == '.' && !out.empty());
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    // File names are limited to 255 bytes; long names keep a readable head and a hash of the whole.
    if (out.size() > 180) {
        std::uint64_t h = 1469598103934665603ULL;
        for (unsigned char c : utf8) {
            h ^= c;
            h *= 1099511628211ULL;
        }
        char tail[24];
        std::snprintf(tail, sizeof(tail), "~%016llX", static_cast<unsigned long long>(h));
        out = out.substr(0, 120) + tail;
    }
    return "k." + out;
}

std::shared_ptr<NamedSegment> NamedSegment::Open(LPCWSTR name, std::uint32_t kind, Mode mode,
                                                 std::uint64_t dataSize,
                                                 const std::function<void(void* state)>& init,
                                                 bool& existed) {
    existed = false;
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (std::wcslen(name) > kMaxNameLength) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    std::string dir = RuntimeSubdirectory("objects");
    if (dir.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    std::string path = dir + "/" + EncodeName(name);

    UniqueFd guard(open((dir + "/.guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (guard.get() < 0 || RetryFlock(guard.get(), LOCK_EX) != 0) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    UniqueFd fd(open(path.c_str(), O_RDWR | O_CLOEXEC | (mode == Mode::CreateOrOpen ? O_CREAT : 0), 0600));
    if (fd.get() < 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : Win32ErrorFromErrno(errno));
        return nullptr;
    }
    bool live = RetryFlock(fd.get(), LOCK_EX | LOCK_NB) != 0;
    if (!live && mode == Mode::OpenOnly) {
        // A file left behind by holders that are all gone: the object no longer exists.
        unlink(path.c_str());
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    std::shared_ptr<NamedSegment> seg(new NamedSegment);
    if (!live) {
        // A new object gets a new file: a process may still have the old one mapped (a mutex
        // kept for its owner's end), and that memory must not change under it.
        unlink(path.c_str());
        fd.reset(open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        std::uint64_t total = kDataOffset + dataSize;
        if (fd.get() < 0 || RetryFlock(fd.get(), LOCK_EX | LOCK_NB) != 0 ||
            ftruncate(fd.get(), static_cast<off_t>(total)) != 0) {
            SetLastErrorFromErrno(errno);
            return nullptr;
        }
    } else {
        struct stat st {};
        if (fstat(fd.get(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) < kDataOffset) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
    }
    void* base = mmap(nullptr, kDataOffset, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
    if (base == MAP_FAILED) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    seg->m_base = static_cast<std::uint8_t*>(base);
    auto* header = reinterpret_cast<Header*>(seg->m_base);
    if (!live) {
        header->kind = kind;
        header->dataSize = dataSize;
        if (init)
            init(seg->State());
        header->magic = kMagic;
    } else if (header->magic != kMagic || header->kind != kind) {
        munmap(base, kDataOffset);
        seg->m_base = nullptr;
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    seg->m_dataSize = header->dataSize;
    // Converting to a shared lock marks this process as a holder; the guard keeps another
    // creator from slipping in while the exclusive lock is released.
    if (RetryFlock(fd.get(), LOCK_SH) != 0) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    seg->m_fd = fd.release();
    existed = live;
    return seg;
}

void NamedSegment::ReleaseName() {
    // Mappings hold the open file too, so closing alone would keep the holder lock while any
    // view or state mapping lives: the lock is dropped explicitly.
    if (m_fd >= 0) {
        flock(m_fd, LOCK_UN);
        close(m_fd);
    }
    m_fd = -1;
}

NamedSegment::~NamedSegment() {
    ReleaseName();
    if (m_base)
        munmap(m_base, kDataOffset);
}

}  // namespace np
