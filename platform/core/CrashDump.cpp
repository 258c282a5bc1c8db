/*
 * Catches the fatal signals, hands the first one to a registered handler, and writes the process
 * dump such a handler can ask for. The dump goes out front to back through one descriptor, and a
 * section states its length before its bytes, so lengths are worked out first. The memory map is
 * read once into g_maps; stack sizes, the module list and the memory regions all come from that
 * text, so the read must precede them. The static buffers are shared without locks, so two dumps
 * must not run at the same time.
 */
#include "platform/core/CrashDump.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

extern char** environ;

namespace np {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Enough of each stack to walk the frames; whole stacks come with the full-memory dump.
constexpr std::uint64_t kStackBytes = 256 * 1024;
// Reserved but untouched regions (sanitizer shadows, arenas) would make a dump of terabytes.
constexpr std::uint64_t kLargestRegion = 256ull * 1024 * 1024;

// The actions found at the first install, in the order of kFatalSignals; uninstalling puts them
// back by the same index.
struct sigaction g_previous[std::size(kFatalSignals)];
FatalFaultHandler g_handler = nullptr;
// Set once and never cleared: a second fatal signal, even one raised inside the handler, skips the
// handler and goes straight to the default action.
volatile sig_atomic_t g_inHandler = 0;

// Buffers of the dump writer: static so that a crash with a broken heap or a nearly full stack can
// still write its dump.
char g_maps[1024 * 1024];
std::uint8_t g_copy[64 * 1024];
char g_alternateStack[64 * 1024];

void OnSignal(int sig, siginfo_t* info, void* context) {
    if (g_handler && !g_inHandler) {
        g_inHandler = 1;
        TFatalFault fault;
        fault.signal = sig;
        fault.code = info ? info->si_code : 0;
        // Only a fault raised by the processor has an address; a sent signal carries the sender there.
        fault.address = info && info->si_code > 0 ? reinterpret_cast<std::uint64_t>(info->si_addr) : 0;
        fault.context = context;
        g_handler(fault);
    }
    // Die by the same signal: the default action now runs as the fault repeats or the signal
    // is delivered again once the handler returns.
    signal(sig, SIG_DFL);
    // A processor fault repeats by itself when the faulting instruction runs again. An abort or a
    // sent signal would not, so it is raised here; it stays pending while this handler blocks it
    // and is delivered on return.
    if (sig == SIGABRT || !info || info->si_code <= 0) {
        raise(sig);
    }
}

// write may take only part of the data or be interrupted, so this loops until all bytes are out. A
// size of 0 succeeds without a call.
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
        // The kernel does the copy and reports a bad address as an error or a short count instead
        // of raising a signal. Anything but a full read zeroes the whole chunk, up to 64 KiB, so
        // the bytes written still match the length announced in the section header.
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

// Reads until end of file or until size - 1 bytes are in, and adds a zero so that number parsing
// stops there. A longer file is cut without notice. If the file cannot be opened the result is 0
// and the buffer is left untouched, so callers must go by the returned length.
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

// One line of the map. line points into g_maps and is not zero-ended, so it is used with
// lineLength; the numbers and perms stay zero where the line does not parse.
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
        // For example, "1000-3000 r-xp" gives start 0x1000, end 0x3000 and perms "r-xp"; the fifth
        // byte of perms stays zero.
        if (cursor && *cursor == '-') {
            m.end = std::strtoull(cursor + 1, &cursor, 16);
            if (cursor && *cursor == ' ') {
                std::memcpy(m.perms, cursor + 1, 4);
            }
        }
        visit(m);
        // Steps over the newline. After a last line without one, pos ends up past mapsLength and
        // the loop stops.
        pos += length + 1;
    }
}

// Stacks grow downwards, so the live part runs from sp to the end of its mapping: sp 0x8000 in
// 0x7000-0x9000 gives 0x1000 bytes. An sp outside all mappings gives 0, and the result is capped
// at kStackBytes.
std::uint64_t StackLength(std::size_t mapsLength, std::uint64_t sp) {
    std::uint64_t length = 0;
    ForEachMapping(mapsLength, [&](const TMapping& m) {
        if (sp >= m.start && sp < m.end) {
            length = m.end - sp;
        }
    });
    return length < kStackBytes ? length : kStackBytes;
}

// Both values stay 0 without a context or on a processor not handled here; WriteThread then
// records no stack.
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
    // The name field has a fixed 16 bytes, padded with zeros; the newline that ends the kernel's
    // text is left out. An unreadable name stays all zeros.
    for (std::size_t i = 0; i < n && i < sizeof name && comm[i] != '\n'; ++i) {
        name[i] = comm[i];
    }
    const std::uint64_t stack = sp ? StackLength(mapsLength, sp) : 0;
    const std::uint32_t idPad[2] = {tid, 0};
    // The fixed part is 8 + 8 + 8 + 16 = 40 bytes, so a stack of 0x1000 bytes makes a section of
    // 4136. The length must equal what the writes below produce, or a reader loses its place in
    // the sections that follow.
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
        // Base 0 accepts both the decimal call number and the 0x-prefixed values after it.
        numbers[count++] = std::strtoull(cursor, &next, 0);
        if (next == cursor) {
            break;
        }
        cursor = next;
        while (*cursor == ' ') {
            ++cursor;
        }
    }
    // Counting from the end covers both forms of the line: a thread inside a system call shows the
    // call number, six arguments, then the two pointers (entries 7 and 8 of nine), while one
    // blocked elsewhere shows -1 and the two pointers.
    if (count >= 3) {
        sp = numbers[count - 2];
        ip = numbers[count - 1];
    }
}

}  // namespace

bool InstallFatalFaultHandler(FatalFaultHandler handler) {
    // Installing the same handler again is allowed; a different one must wait until the current
    // one is uninstalled.
    if (!handler || (g_handler && g_handler != handler)) {
        return false;
    }
    // The unwinder loads its library on first use; do that now, not inside the handler.
    void* frames[4];
    backtrace(frames, 4);

    // A stack overflow leaves no room for a signal frame on the normal stack, hence the separate
    // one. sigaltstack applies to the calling thread only.
    stack_t alt{};
    alt.ss_sp = g_alternateStack;
    alt.ss_size = sizeof g_alternateStack;
    sigaltstack(&alt, nullptr);

    struct sigaction sa {};
    sa.sa_sigaction = OnSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    // Previous actions are saved only on the first install; a repeat would store OnSignal as its
    // own predecessor, and uninstalling would then restore it.
    const bool first = g_handler == nullptr;
    // Set before the signals are taken, so a fault during the loop already finds its handler.
    g_handler = handler;
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
        if (sigaction(kFatalSignals[i], &sa, first ? &g_previous[i] : nullptr) != 0) {
            return false;
        }
    }
    return true;
}

void UninstallFatalFaultHandler(FatalFaultHandler handler) {
    if (!g_handler || g_handler != handler) {
        return;
    }
    // The signals go back first and g_handler is cleared last, so OnSignal does not run without a
    // handler in between.
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
        sigaction(kFatalSignals[i], &g_previous[i], nullptr);
    }
    g_handler = nullptr;
}

// A failed write stops the later sections and makes the result false, but the partial file stays
// on disk. An existing file at path is overwritten.
bool WriteCrashDump(const char* path, const TFatalFault* fault, bool full) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    std::uint8_t header[64] = {};
    std::size_t at = 0;
    // Appends fields without padding. The calls below add up to 48 bytes, and the remaining 16 of
    // the header stay zero.
    auto put = [&](const void* v, std::size_t n) {
        std::memcpy(header + at, v, n);
        at += n;
    };
    const std::uint32_t version = kDumpVersion;
    const std::uint32_t flags = full ? kDumpFlagFullMemory : 0;
    const std::uint32_t signalNumber = fault ? static_cast<std::uint32_t>(fault->signal) : 0;
    const std::int32_t code = fault ? fault->code : 0;
    const std::uint64_t faultAddress = fault ? fault->address : 0;
    const void* context = fault ? fault->context : nullptr;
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
        // At most 128 frames are kept, in a local array. The walk starts here, so it also lists
        // the frames of the dump code itself.
        void* frames[128];
        const int count = backtrace(frames, 128);
        ok = WriteSectionHeader(fd, DumpSection::Backtrace, static_cast<std::uint64_t>(count) * 8);
        for (int i = 0; ok && i < count; ++i) {
            const std::uint64_t address = reinterpret_cast<std::uint64_t>(frames[i]);
            ok = WriteAll(fd, &address, 8);
        }
    }

    // Done before the first thread section, which needs the map to size its stack.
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
            // n counts bytes, not entries, and entries differ in size, so reclen leads from one to
            // the next.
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
                // "." and ".." parse as 0 and are skipped; the current thread was already written
                // above.
                if (other == 0 || other == tid) {
                    continue;
                }
                std::uint64_t sp = 0, ip = 0;
                // The other threads are not stopped, so the pointers and the stack bytes are read
                // at slightly different moments.
                BlockedThreadPointers(other, sp, ip);
                ok = WriteThread(fd, mapsLength, other, sp, ip);
            }
        }
        ::close(taskFd);
    }

    if (ok) {
        // Two passes over the same text: the first adds up the executable lines, one byte extra
        // for each newline, and the second writes exactly those lines.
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
            // Lines that did not parse have empty perms and drop out here too.
            if (!ok || m.perms[0] != 'r' || m.perms[1] != 'w' || length == 0 || length > kLargestRegion) {
                return;
            }
            // The length covers the 8-byte start address as well as the region's bytes.
            ok = WriteSectionHeader(fd, DumpSection::Memory, 8 + length) && WriteAll(fd, &m.start, 8) &&
                 WriteMemory(fd, m.start, length);
        });
    }
    // close can report a write error that was delayed until then, so its result counts too.
    return ::close(fd) == 0 && ok;
}

bool StartDetachedProgram(const char* program, const char* argument) {
    if (!program || !*program || ::access(program, X_OK) != 0) {
        return false;
    }
    // A null argument simply ends the list early, and the program gets no argument.
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
    pid_t pid = 0;
    return posix_spawn(&pid, program, nullptr, nullptr, argv, environ) == 0;
}

bool CrashPathExists(const char* path) {
    return path && *path && ::access(path, F_OK) == 0;
}

// The result is dropped: there is nowhere left to report a failure.
void WriteStandardError(const char* text, std::size_t length) {
    WriteAll(2, text, length);
}

}  // namespace np
