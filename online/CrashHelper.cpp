#include "online/CrashHelper.h"

#include <execinfo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "app/PathHelpers.h"
#include "app/ProductDef.h"
#include "app/StringHelpers.h"
#include "online/DumpFile.h"
#include "platform/core/Path.h"
#include "platform/core/Utf8.h"

extern char** environ;

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kPathChars = 4096;
// Enough of each stack to walk the frames; whole stacks come with the full-memory dump.
constexpr std::uint64_t kStackBytes = 256 * 1024;
// Reserved but untouched regions (sanitizer shadows, arenas) would make a dump of terabytes.
constexpr std::uint64_t kLargestRegion = 256ull * 1024 * 1024;

struct sigaction g_previous[sizeof(kFatalSignals) / sizeof(kFatalSignals[0])];
CCrashHelper* g_handlerOwner = nullptr;
volatile sig_atomic_t g_inHandler = 0;

// Buffers of the handler: static so that a crash with a broken heap or a nearly full stack can
// still write its dump.
char g_dumpPath[kPathChars];
wchar_t g_dumpPathW[kPathChars];
char g_maps[1024 * 1024];
std::uint8_t g_copy[64 * 1024];
char g_alternateStack[64 * 1024];

void OnSignal(int sig, siginfo_t* info, void* context) {
    if (g_handlerOwner && !g_inHandler) {
        g_inHandler = 1;
        g_handlerOwner->OnFatalSignal(sig, info, context);
    }
    // Die by the same signal: the default action now runs as the fault repeats or the signal
    // is delivered again once the handler returns.
    signal(sig, SIG_DFL);
    if (sig == SIGABRT || !info || info->si_code <= 0) {
        raise(sig);
    }
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteSectionHeader(int fd, DumpSection type, std::uint64_t length) {
    std::uint32_t head[2] = {static_cast<std::uint32_t>(type), 0};
    return WriteAll(fd, head, sizeof head) && WriteAll(fd, &length, sizeof length);
}

// Copies memory of this process into the file; unreadable pages become zeros instead of a
// second fault.
bool WriteMemory(int fd, std::uint64_t address, std::uint64_t length) {
    while (length > 0) {
        const std::size_t chunk = length < sizeof g_copy ? static_cast<std::size_t>(length) : sizeof g_copy;
        iovec local{g_copy, chunk};
        iovec remote{reinterpret_cast<void*>(address), chunk};
        if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) != static_cast<ssize_t>(chunk)) {
            std::memset(g_copy, 0, chunk);
        }
        if (!WriteAll(fd, g_copy, chunk)) {
            return false;
        }
        address += chunk;
        length -= chunk;
    }
    return true;
}

std::size_t ReadSmallFile(const char* path, char* buffer, std::size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    std::size_t used = 0;
    while (used + 1 < size) {
        const ssize_t n = ::read(fd, buffer + used, size - 1 - used);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    buffer[used] = 0;
    return used;
}

struct TMapping {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    char perms[5] = {};
    const char* line = nullptr;
    std::size_t lineLength = 0;
};

// Walks the lines of the memory map read into g_maps.
template <typename F>
void ForEachMapping(std::size_t mapsLength, F&& visit) {
    std::size_t pos = 0;
    while (pos < mapsLength) {
        const char* line = g_maps + pos;
        const char* newline = static_cast<const char*>(std::memchr(line, '\n', mapsLength - pos));
        const std::size_t length = newline ? static_cast<std::size_t>(newline - line) : mapsLength - pos;
        TMapping m;
        m.line = line;
        m.lineLength = length;
        char* cursor = nullptr;
        m.start = std::strtoull(line, &cursor, 16);
        if (cursor && *cursor == '-') {
            m.end = std::strtoull(cursor + 1, &cursor, 16);
            if (cursor && *cursor == ' ') {
                std::memcpy(m.perms, cursor + 1, 4);
            }
        }
        visit(m);
        pos += length + 1;
    }
}

std::uint64_t StackLength(std::size_t mapsLength, std::uint64_t sp) {
    std::uint64_t length = 0;
    ForEachMapping(mapsLength, [&](const TMapping& m) {
        if (sp >= m.start && sp < m.end) {
            length = m.end - sp;
        }
    });
    return length < kStackBytes ? length : kStackBytes;
}

void ContextPointers(const void* context, std::uint64_t& sp, std::uint64_t& ip) {
    sp = ip = 0;
    if (!context) {
        return;
    }
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    sp = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RSP]);
    ip = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    sp = uc->uc_mcontext.sp;
    ip = uc->uc_mcontext.pc;
#else
    (void)uc;
#endif
}

bool WriteThread(int fd, std::size_t mapsLength, std::uint32_t tid, std::uint64_t sp, std::uint64_t ip) {
    char path[64];
    char name[16] = {};
    std::snprintf(path, sizeof path, "/proc/self/task/%u/comm", tid);
    char comm[32];
    const std::size_t n = ReadSmallFile(path, comm, sizeof comm);
    for (std::size_t i = 0; i < n && i < sizeof name && comm[i] != '\n'; ++i) {
        name[i] = comm[i];
    }
    const std::uint64_t stack = sp ? StackLength(mapsLength, sp) : 0;
    const std::uint32_t idPad[2] = {tid, 0};
    return WriteSectionHeader(fd, DumpSection::Thread, 8 + 8 + 8 + sizeof name + stack) &&
           WriteAll(fd, idPad, sizeof idPad) && WriteAll(fd, &sp, 8) && WriteAll(fd, &ip, 8) &&
           WriteAll(fd, name, sizeof name) && WriteMemory(fd, sp, stack);
}

// A blocked thread's stack and instruction pointers are the last two numbers of its "syscall"
// file; a running one reports "running" and is recorded without a stack.
void BlockedThreadPointers(std::uint32_t tid, std::uint64_t& sp, std::uint64_t& ip) {
    sp = ip = 0;
    char path[64];
    char text[512];
    std::snprintf(path, sizeof path, "/proc/self/task/%u/syscall", tid);
    const std::size_t n = ReadSmallFile(path, text, sizeof text);
    if (n == 0 || text[0] == 'r') {
        return;
    }
    std::uint64_t numbers[16];
    std::size_t count = 0;
    char* cursor = text;
    while (count < 16 && *cursor && *cursor != '\n') {
        char* next = nullptr;
        numbers[count++] = std::strtoull(cursor, &next, 0);
        if (next == cursor) {
            break;
        }
        cursor = next;
        while (*cursor == ' ') {
            ++cursor;
        }
    }
    if (count >= 3) {
        sp = numbers[count - 2];
        ip = numbers[count - 1];
    }
}

std::string ToNarrow(const std::wstring& text) {
    return WideToUtf8(text);
}

// UTF-8 to wide text without allocating.
void DecodeInto(const char* in, wchar_t* out, std::size_t outChars) {
    const std::string_view text(in);
    std::size_t o = 0;
    for (std::size_t pos = 0; pos < text.size() && o + 1 < outChars;)
        out[o++] = static_cast<wchar_t>(np::NextUtf8(text, pos));
    out[o] = 0;
}

}  // namespace

CCrashHelper::CCrashHelper() {
    m_dumpFolder = GetExeDirPath(L"");
    if (!m_dumpFolder.empty() && !np::IsPathSeparator(m_dumpFolder.back())) {
        m_dumpFolder += L"\\";
    }
    // Executables here carry no version resource; the product's version stands in for it.
    m_namePrefix = GetProductDef()->GetMainExeName() + L"_" + GetProductDef()->GetVersion();
    RefreshNarrow();
}

CCrashHelper::~CCrashHelper() {
    Uninstall();
}

void CCrashHelper::RefreshNarrow() {
    m_reportProgramA = m_reportProgram.empty() ? std::string() : np::ResolvePath(m_reportProgram);
    m_switchNameA = ToNarrow(m_switchName);
    m_dumpFolderA = np::ResolvePath(m_dumpFolder);
    m_namePrefixA = ToNarrow(m_namePrefix);
    m_nameSuffixA = ToNarrow(m_nameSuffix);
    m_debugMarkerA = np::ResolvePath(GetExeDirPath(L"debug.data"));
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) {
        m_utcOffsetSeconds = local.tm_gmtoff;
    }
}

void CCrashHelper::SetReportProgram(const std::wstring& path) {
    m_reportProgram = path;
    RefreshNarrow();
}
void CCrashHelper::SetSwitchName(const std::wstring& name) {
    m_switchName = name;
    RefreshNarrow();
}
void CCrashHelper::SetDumpFolder(const std::wstring& folder) {
    m_dumpFolder = folder;
    RefreshNarrow();
}
void CCrashHelper::SetNamePrefix(const std::wstring& prefix) {
    m_namePrefix = prefix;
    RefreshNarrow();
}
void CCrashHelper::SetNameSuffix(const std::wstring& suffix) {
    m_nameSuffix = suffix;
    RefreshNarrow();
}
void CCrashHelper::SetMessage(const std::wstring& caption, const std::wstring& text) {
    m_caption = caption;
    m_text = text;
}

HRESULT CCrashHelper::Install() {
    if (g_handlerOwner && g_handlerOwner != this) {
        return E_FAIL;
    }
    // The unwinder loads its library on first use; do that now, not inside the handler.
    void* frames[4];
    backtrace(frames, 4);
    RefreshNarrow();

    stack_t alt{};
    alt.ss_sp = g_alternateStack;
    alt.ss_size = sizeof g_alternateStack;
    sigaltstack(&alt, nullptr);

    struct sigaction sa {};
    sa.sa_sigaction = OnSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    g_handlerOwner = this;
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
        if (sigaction(kFatalSignals[i], &sa, m_installed ? nullptr : &g_previous[i]) != 0) {
            return E_FAIL;
        }
    }
    m_installed = true;
    return S_OK;
}

void CCrashHelper::Uninstall() {
    if (!m_installed) {
        return;
    }
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
        sigaction(kFatalSignals[i], &g_previous[i], nullptr);
    }
    m_installed = false;
    if (g_handlerOwner == this) {
        g_handlerOwner = nullptr;
    }
}

std::size_t CCrashHelper::FormatDumpPath(char* out, std::size_t size) const {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const std::time_t local = static_cast<std::time_t>(ts.tv_sec + m_utcOffsetSeconds);
    std::tm tm{};
    gmtime_r(&local, &tm);
    const char* folder = m_dumpFolderA.c_str();
    const std::size_t folderLength = m_dumpFolderA.size();
    const char* sep = folderLength && folder[folderLength - 1] != '/' ? "/" : "";
    const int n =
        std::snprintf(out, size, "%s%s%s_%04d%02d%02d-%02d%02d%02d-%03d_%s.dmp", folder, sep,
                      m_namePrefixA.c_str(), tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                      tm.tm_min, tm.tm_sec, static_cast<int>(ts.tv_nsec / 1000000), m_nameSuffixA.c_str());
    return n > 0 && static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : 0;
}

std::wstring CCrashHelper::BuildDumpPath() const {
    char path[kPathChars];
    return FormatDumpPath(path, sizeof path) ? np::WidePath(path) : std::wstring();
}

bool CCrashHelper::WriteDumpTo(const char* path, int sig, const siginfo_t* info, const void* context,
                               bool full) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    std::uint8_t header[64] = {};
    std::size_t at = 0;
    auto put = [&](const void* v, std::size_t n) {
        std::memcpy(header + at, v, n);
        at += n;
    };
    const std::uint32_t version = kDumpVersion;
    const std::uint32_t flags = full ? kDumpFlagFullMemory : 0;
    const std::uint32_t signalNumber = static_cast<std::uint32_t>(sig);
    const std::int32_t code = info ? info->si_code : 0;
    // Only a fault raised by the processor has an address; a sent signal carries the sender there.
    const std::uint64_t faultAddress =
        info && info->si_code > 0 ? reinterpret_cast<std::uint64_t>(info->si_addr) : 0;
    const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
    const std::uint32_t tid = static_cast<std::uint32_t>(syscall(SYS_gettid));
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const std::int64_t timeMs = static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    put(kDumpMagic, 8);
    put(&version, 4);
    put(&flags, 4);
    put(&signalNumber, 4);
    put(&code, 4);
    put(&faultAddress, 8);
    put(&pid, 4);
    put(&tid, 4);
    put(&timeMs, 8);
    bool ok = WriteAll(fd, header, sizeof header);

    if (ok && context) {
        const auto* uc = static_cast<const ucontext_t*>(context);
        ok = WriteSectionHeader(fd, DumpSection::Registers, sizeof uc->uc_mcontext) &&
             WriteAll(fd, &uc->uc_mcontext, sizeof uc->uc_mcontext);
    }
    if (ok) {
        void* frames[128];
        const int count = backtrace(frames, 128);
        ok = WriteSectionHeader(fd, DumpSection::Backtrace, static_cast<std::uint64_t>(count) * 8);
        for (int i = 0; ok && i < count; ++i) {
            const std::uint64_t address = reinterpret_cast<std::uint64_t>(frames[i]);
            ok = WriteAll(fd, &address, 8);
        }
    }

    const std::size_t mapsLength = ReadSmallFile("/proc/self/maps", g_maps, sizeof g_maps);
    if (ok) {
        std::uint64_t sp = 0, ip = 0;
        ContextPointers(context, sp, ip);
        if (!context) {
            // A dump on request: our own stack from here.
            sp = reinterpret_cast<std::uint64_t>(&sp);
        }
        ok = WriteThread(fd, mapsLength, tid, sp, ip);
    }
    // Every other thread, from the task folder read with raw directory reads (no allocation).
    const int taskFd = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (taskFd >= 0) {
        alignas(8) char entries[4096];
        for (;;) {
            const long n = syscall(SYS_getdents64, taskFd, entries, sizeof entries);
            if (n <= 0 || !ok) {
                break;
            }
            for (long pos = 0; pos < n && ok;) {
                struct LinuxDirent {
                    std::uint64_t ino;
                    std::int64_t off;
                    unsigned short reclen;
                    unsigned char type;
                    char name[1];
                };
                const auto* entry = reinterpret_cast<const LinuxDirent*>(entries + pos);
                pos += entry->reclen;
                const std::uint32_t other =
                    static_cast<std::uint32_t>(std::strtoul(entry->name, nullptr, 10));
                if (other == 0 || other == tid) {
                    continue;
                }
                std::uint64_t sp = 0, ip = 0;
                BlockedThreadPointers(other, sp, ip);
                ok = WriteThread(fd, mapsLength, other, sp, ip);
            }
        }
        ::close(taskFd);
    }

    if (ok) {
        std::uint64_t modulesLength = 0;
        ForEachMapping(mapsLength, [&](const TMapping& m) {
            if (m.perms[2] == 'x') {
                modulesLength += m.lineLength + 1;
            }
        });
        ok = WriteSectionHeader(fd, DumpSection::Modules, modulesLength);
        ForEachMapping(mapsLength, [&](const TMapping& m) {
            if (ok && m.perms[2] == 'x') {
                ok = WriteAll(fd, m.line, m.lineLength) && WriteAll(fd, "\n", 1);
            }
        });
    }
    if (ok && full) {
        ForEachMapping(mapsLength, [&](const TMapping& m) {
            const std::uint64_t length = m.end - m.start;
            if (!ok || m.perms[0] != 'r' || m.perms[1] != 'w' || length == 0 || length > kLargestRegion) {
                return;
            }
            ok = WriteSectionHeader(fd, DumpSection::Memory, 8 + length) && WriteAll(fd, &m.start, 8) &&
                 WriteMemory(fd, m.start, length);
        });
    }
    return ::close(fd) == 0 && ok;
}

bool CCrashHelper::WriteMiniDump(const siginfo_t* info, const void* context, const std::wstring& path) {
    if (path.empty()) {
        return false;
    }
    return WriteDumpTo(np::ResolvePath(path).c_str(), info ? info->si_signo : 0, info, context,
                       HasDebugDataFile());
}

bool CCrashHelper::SpawnReporter(const char* dumpPath) {
    if (!dumpPath || !*dumpPath || ::access(dumpPath, F_OK) != 0 || m_reportProgramA.empty() ||
        ::access(m_reportProgramA.c_str(), X_OK) != 0) {
        return false;
    }
    char argument[kPathChars + 300];
    if (m_switchNameA.empty()) {
        std::snprintf(argument, sizeof argument, "%s", dumpPath);
    } else {
        std::snprintf(argument, sizeof argument, "/%s=%s", m_switchNameA.c_str(), dumpPath);
    }
    char* argv[] = {const_cast<char*>(m_reportProgramA.c_str()), argument, nullptr};
    pid_t pid = 0;
    return posix_spawn(&pid, m_reportProgramA.c_str(), nullptr, nullptr, argv, environ) == 0;
}

bool CCrashHelper::LaunchReporter(const std::wstring& dumpPath) {
    return !dumpPath.empty() && SpawnReporter(np::ResolvePath(dumpPath).c_str());
}

void CCrashHelper::OnFatalSignal(int sig, siginfo_t* info, void* context) {
    int messageBox = m_messageBox;
    int writeDump = m_writeDump;
    int launch = m_launch;
    if (!FormatDumpPath(g_dumpPath, sizeof g_dumpPath)) {
        g_dumpPath[0] = 0;
    }
    DecodeInto(g_dumpPath, g_dumpPathW, kPathChars);
    if (m_before) {
        m_before(m_caption.c_str(), m_text.c_str(), g_dumpPathW, &messageBox, &writeDump, &launch);
    }
    bool written = false;
    if (writeDump && g_dumpPath[0]) {
        const bool full = ::access(m_debugMarkerA.c_str(), F_OK) == 0;
        written = WriteDumpTo(g_dumpPath, sig, info, context, full);
    }
    if (messageBox) {
        // No desktop to show a box on from a dying process: the text goes to standard error.
        char line[2200];
        const int n = std::snprintf(line, sizeof line, "%ls: %ls\n", m_caption.c_str(), m_text.c_str());
        if (n > 0) {
            WriteAll(
                2, line,
                static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n) : sizeof line - 1);
        }
    }
    if (written && launch) {
        SpawnReporter(g_dumpPath);
    }
    if (m_after) {
        m_after(m_caption.c_str(), m_text.c_str(), g_dumpPathW, messageBox, writeDump, launch);
    }
}

CCrashHelper& GetCrashHelper() {
    static CCrashHelper helper;
    return helper;
}

bool HasDebugDataFile() {
    return PathFileExistsW(GetExeDirPath(L"debug.data").c_str()) != FALSE;
}

HRESULT InstallProgramCrashHandler(const std::wstring& reportProgram) {
    CCrashHelper& helper = GetCrashHelper();
    if (PathFileExistsW(reportProgram.c_str())) {
        helper.SetReportProgram(reportProgram);
    }
    helper.SetSwitchName(L"ud");
    const std::wstring dumpFolder = GetDataDirPath(L"Dump");
    const std::string native = np::ResolvePath(dumpFolder);
    struct stat st {};
    if (::lstat(native.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        ::unlink(native.c_str());
    }
    ::mkdir(native.c_str(), 0700);
    if (dumpFolder.size() < MAX_PATH) {
        helper.SetDumpFolder(dumpFolder);
    }
    helper.SetMessageBoxFlag(false);
    return helper.Install();
}
