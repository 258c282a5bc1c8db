/*
 * Starts, watches, ends and lists processes behind the Win32 calls, and serves command lines,
 * environment variables, pipes and standard handles. ShellExecuteExW turns its request into a
 * command line for CreateProcessW, which finds the program, fills a SpawnRequest and hands it to
 * Spawn. The new pid goes into a ProcessObject whose ChildEnd is shared with the ChildReaper
 * thread, so whichever side notices the end first stores the status for both. Parent and child
 * agree through two variables: CreateProcessW writes NP_COMMAND_LINE and NP_STARTUP_SHOW, and
 * GetCommandLineW and GetStartupInfoW read them in the child.
 */
#include "platform/core/Process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/core/CodePage.h"
#include "platform/core/CrtString.h"
#include "platform/core/Environment.h"
#include "platform/core/GlobalMemory.h"
#include "platform/core/KernelHandle.h"
#include "platform/core/KernelObjects.h"
#include "platform/core/KnownFolders.h"
#include "platform/core/Module.h"
#include "platform/core/Path.h"
#include "platform/core/WinError.h"

using namespace np;

namespace {

// Never enters the handle table, so functions that accept it compare against it before they call
// ProcessOf.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

int PidfdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

// How one child of ours ended, shared by its process object and the reaper. Whoever gets there first
// reaps it, under the lock, so the status is read exactly once and never lost to the other.
struct ChildEnd {
    std::mutex lock;
    // Set before the object is shared and not changed afterwards, so it may be read without the
    // lock.
    pid_t pid = 0;
    bool reaped = false;
    bool lost = false;  // someone outside this layer reaped it: the status is gone
    int status = 0;

    // True once the child has been reaped (now or before).
    bool TryReap() {
        std::lock_guard<std::mutex> guard(lock);
        if (reaped)
            return true;
        int st = 0;
        // WNOHANG keeps this from blocking; a result of 0 means the child still runs. Once waitpid
        // has returned the status the system forgets the pid, so a second call for it must not be
        // made, and the test of reaped above prevents it.
        pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid) {
            reaped = true;
            status = st;
        } else if (r < 0 && errno == ECHILD) {
            reaped = true;
            lost = true;
        }
        return reaped;
    }
};

// Every child the program starts is reaped when it ends, whether or not anyone still holds its handle
// or ever waits for it: a thread of its own watches them (through their pidfds where the system has
// them), so that no ended child lingers as a defunct process and no caller blocks for it.
class ChildReaper {
public:
    static ChildReaper& Instance() {
        // Never destroyed: the thread watches until the process ends.
        static ChildReaper& reaper = *new ChildReaper();
        return reaper;
    }

    void Watch(const std::shared_ptr<ChildEnd>& child) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_children.push_back(child);
        if (!m_started) {
            m_started = true;
            std::thread([this] { Run(); }).detach();
        }
        m_wake.notify_one();
    }

private:
    // Each round copies the list, waits without holding m_lock so that Watch is not blocked, and
    // then calls TryReap on every child, whatever poll reported. That also finds children that
    // have no pidfd.
    void Run() {
        for (;;) {
            std::vector<std::shared_ptr<ChildEnd>> children;
            {
                std::unique_lock<std::mutex> guard(m_lock);
                m_wake.wait(guard, [this] { return !m_children.empty(); });
                children = m_children;
            }
            std::vector<pollfd> fds;
            for (const auto& c : children) {
                int fd = PidfdOpen(c->pid);
                // If a pidfd is missing, the counts differ and the wait drops from 250 to 50
                // milliseconds, because the end of that child cannot wake poll.
                if (fd >= 0)
                    fds.push_back(pollfd{fd, POLLIN, 0});
            }
            // Wakes when one of them ends; a child started meanwhile is seen at the next round.
            poll(fds.data(), fds.size(), fds.size() == children.size() ? 250 : 50);
            for (const pollfd& p : fds)
                close(p.fd);
            std::lock_guard<std::mutex> guard(m_lock);
            std::erase_if(m_children, [](const std::shared_ptr<ChildEnd>& c) { return c->TryReap(); });
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<std::shared_ptr<ChildEnd>> m_children;
    bool m_started = false;
};

// A process as a waitable object that stays signalled once the process has ended. A child of ours
// gives its real status through ChildEnd. Of another process only the disappearance can be seen,
// so its exit code is the one passed to Terminate here, or 0.
class ProcessObject : public KernelObject {
public:
    ProcessObject(pid_t pid, bool child) : m_pid(pid), m_child(child), m_pidfd(PidfdOpen(pid)) {
        if (m_pidfd >= 0)
            fcntl(m_pidfd, F_SETFD, FD_CLOEXEC);
        if (m_child) {
            m_end = std::make_shared<ChildEnd>();
            m_end->pid = pid;
            // Comes after the pidfd has been opened: as soon as the reaper may collect the child,
            // its pid can go to another process.
            ChildReaper::Instance().Watch(m_end);
        }
    }
    // Dropping the last handle neither ends the process nor stops the reaper, which holds its own
    // reference to the ChildEnd.
    ~ProcessObject() override {
        if (m_pidfd >= 0)
            close(m_pidfd);
    }
    KernelObjectKind Kind() const override { return KernelObjectKind::Process; }
    bool IsWaitable() const override { return true; }
    bool SignalledOnlyLocally() const override { return false; }

    DWORD TryAcquire() override { return Poll() ? WAIT_OBJECT_0 : WAIT_TIMEOUT; }

    // Looks at the state first and at the clock second, so a deadline that has already passed
    // still finds a process that has ended. It sleeps in slices of at most 100 milliseconds: with
    // 30 left the slice is 30.
    DWORD Acquire(std::uint64_t deadlineMs) override {
        for (;;) {
            if (Poll())
                return WAIT_OBJECT_0;
            std::uint64_t now = MonotonicNowMs();
            if (deadlineMs != kNoDeadline && now >= deadlineMs)
                return WAIT_TIMEOUT;
            // Without a pidfd (or for a process that is not our child) the state is polled.
            int slice = deadlineMs == kNoDeadline
                            ? 100
                            : static_cast<int>(std::min<std::uint64_t>(deadlineMs - now, 100));
            // A pidfd ends the sleep as soon as the process ends; without one the state is looked
            // at about every 10 milliseconds or sooner.
            if (m_pidfd >= 0) {
                pollfd p{m_pidfd, POLLIN, 0};
                poll(&p, 1, slice);
            } else {
                timespec ts{0, std::min(slice, 10) * 1000000L};
                nanosleep(&ts, nullptr);
            }
        }
    }

    // True once the process has ended; reaps our own children.
    bool Poll() {
        std::lock_guard<std::mutex> guard(m_lock);
        // m_done is set once and stays; from then on the exit code is fixed and NotifySignalled is
        // not called again.
        if (m_done)
            return true;
        if (m_child) {
            if (!m_end->TryReap())
                return false;
            if (m_end->lost) {
                // Someone else reaped it; the code is lost.
                m_done = true;
                m_exitCode = m_terminateCode.value_or(0);
                NotifySignalled();
            } else {
                Finish(m_end->status);
            }
            return true;
        }
        bool alive;
        if (m_pidfd >= 0) {
            pollfd p{m_pidfd, POLLIN, 0};
            alive = poll(&p, 1, 0) == 0;
        } else {
            // EPERM means that the process exists but may not be signalled by us.
            alive = kill(m_pid, 0) == 0 || errno == EPERM;
        }
        if (!alive) {
            m_done = true;
            m_exitCode = m_terminateCode.value_or(0);
            NotifySignalled();
        }
        return !alive;
    }

    DWORD ExitCode() {
        // Poll takes and releases m_lock itself, so it must run before the lock is taken here; a
        // std::mutex cannot be locked twice by one thread.
        Poll();
        std::lock_guard<std::mutex> guard(m_lock);
        return m_done ? m_exitCode : STILL_ACTIVE;
    }

    bool Terminate(UINT code) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_done) {
                SetLastError(ERROR_ACCESS_DENIED);
                return false;
            }
            // Stored before the signal goes out, since SIGKILL carries no code and whoever notices
            // the end needs to find it here.
            m_terminateCode = code;
        }
        // ESRCH means the process is gone already, which is the result asked for.
        if (kill(m_pid, SIGKILL) != 0 && errno != ESRCH) {
            SetLastErrorFromErrno(errno);
            return false;
        }
        return true;
    }

    pid_t Pid() const { return m_pid; }

private:
    // Poll calls this with m_lock held. A code given to Terminate wins over the status; a normal
    // exit gives its own code, and a signal gives 128 plus its number, as shells report it:
    // SIGSEGV, 11, becomes 139.
    void Finish(int status) {
        m_done = true;
        if (m_terminateCode) {
            m_exitCode = *m_terminateCode;
        } else if (WIFEXITED(status)) {
            m_exitCode = static_cast<DWORD>(WEXITSTATUS(status));
        } else if (WIFSIGNALED(status)) {
            m_exitCode = 128u + static_cast<DWORD>(WTERMSIG(status));
        }
        NotifySignalled();
    }

    std::mutex m_lock;
    pid_t m_pid;
    bool m_child;
    int m_pidfd;
    std::shared_ptr<ChildEnd> m_end;
    bool m_done = false;
    DWORD m_exitCode = STILL_ACTIVE;
    std::optional<DWORD> m_terminateCode;
};

std::shared_ptr<ProcessObject> ProcessOf(HANDLE h) {
    return LookupHandleAs<ProcessObject>(h, KernelObjectKind::Process);
}

std::string ExeOfPid(pid_t pid) {
    char buf[4096];
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    // readlink adds no terminating zero, so n sets the length. The result is empty when the
    // process is gone or its link may not be read.
    ssize_t n = readlink(link.c_str(), buf, sizeof(buf) - 1);
    if (n <= 0)
        return {};
    std::string path(buf, static_cast<std::size_t>(n));
    // Linux appends this to the link when the file has been removed or replaced while the program
    // runs.
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() &&
        path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0) {
        path.resize(path.size() - deleted.size());
    }
    return path;
}

bool IsDir(const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsExecutableFile(const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
}

// Finds the program: a path with a folder as given; a bare name in the program folder, then PATH.
// Windows would also look in the current folder; that is left out, so that a file dropped into
// a folder the user works in cannot stand in for a program. "x.exe" falls back to "x".
std::string FindProgram(const std::wstring& name) {
    // Each spelling is tried in every folder before the next one, so "x.exe" in a late PATH folder
    // comes before "x" in the program folder. The length test keeps a file named just ".exe" from
    // turning into an empty name.
    std::vector<std::wstring> spellings{name};
    if (name.size() > 4 && _wcsicmp(name.c_str() + name.size() - 4, L".exe") == 0) {
        spellings.push_back(name.substr(0, name.size() - 4));
    }
    for (const std::wstring& s : spellings) {
        if (s.find_first_of(L"\\/") != std::wstring::npos) {
            std::string p = ResolvePath(s);
            if (IsExecutableFile(p))
                return p;
            continue;
        }
        std::vector<std::string> dirs{Utf8FromWide(ProgramDirectory())};
        if (auto path = GetEnv("PATH")) {
            std::stringstream ss(*path);
            std::string d;
            while (std::getline(ss, d, ':')) {
                // By convention an empty PATH entry means the current folder, which is left out as
                // described above.
                if (!d.empty())
                    dirs.push_back(d);
            }
        }
        for (const std::string& d : dirs) {
            std::string p = ResolvePath(WideFromUtf8(d) + L"/" + s);
            if (IsExecutableFile(p))
                return p;
        }
    }
    return {};
}

bool IsFileManager(const std::wstring& file) {
    std::wstring name = PathFindFileNameW(file.c_str());
    return _wcsicmp(name.c_str(), L"explorer.exe") == 0 || _wcsicmp(name.c_str(), L"explorer") == 0;
}

// The block is a row of zero-terminated entries closed by an empty one, so each step skips the
// text and its zero and the loop stops at the first entry of length 0.
std::vector<std::string> EnvironmentFromBlock(LPVOID block, bool wide) {
    std::vector<std::string> env;
    if (wide) {
        for (auto* p = static_cast<const wchar_t*>(block); *p; p += std::wcslen(p) + 1)
            env.push_back(Utf8FromWide(p));
    } else {
        for (auto* p = static_cast<const char*>(block); *p; p += std::strlen(p) + 1) {
            env.push_back(Utf8FromWide(WideFromAnsi(p)));
        }
    }
    return env;
}

std::vector<std::string> CurrentEnvironment() {
    return EnvironmentEntries();
}

// Drops every entry of that name before adding one, so the child finds one value at most; nullopt
// just removes. The "=" takes part in the comparison, so "AB" leaves "ABC=1" alone.
void SetEnvEntry(std::vector<std::string>& env, const std::string& name,
                 const std::optional<std::string>& value) {
    std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
    if (value)
        env.push_back(name + "=" + *value);
}

int FdForStdHandle(HANDLE h) {
    if (!h || h == INVALID_HANDLE_VALUE)
        return -1;
    std::shared_ptr<KernelObject> o = LookupHandle(h);
    return o ? o->FileDescriptor() : -1;
}

// What Spawn needs to start a child. program is the file to run, while argv[0] keeps the name from
// the command line. stdFds is read only when redirect is set, with -1 for /dev/null; otherwise the
// child shares our standard streams.
struct SpawnRequest {
    std::string program;
    std::vector<std::string> argv;
    std::vector<std::string> env;
    std::string directory;
    int stdFds[3] = {-1, -1, -1};
    bool redirect = false;
};

// Starts the process; returns its pid, or -1 with the last error set.
pid_t Spawn(const SpawnRequest& r) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A new program inherits blocked and ignored signals. An empty mask and the default action for
    // SIGPIPE keep the calling thread's settings from changing how the child behaves.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (r.redirect) {
        for (int i = 0; i < 3; ++i) {
            if (r.stdFds[i] >= 0) {
                // The copy that dup2 makes stays open across exec even when the original is
                // close-on-exec.
                posix_spawn_file_actions_adddup2(&actions, r.stdFds[i], i);
            } else {
                posix_spawn_file_actions_addopen(&actions, i, "/dev/null", i == 0 ? O_RDONLY : O_WRONLY, 0);
            }
        }
    }
    if (!r.directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, r.directory.c_str());
    std::vector<char*> argv, envp;
    // The arrays point into the strings of r and need a closing null each, so r must outlive the
    // call.
    for (const auto& a : r.argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : r.env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    int err = posix_spawn(&pid, r.program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        SetLastError(err == ENOENT    ? ERROR_FILE_NOT_FOUND
                     : err == ENOEXEC ? ERROR_BAD_EXE_FORMAT
                                      : Win32ErrorFromErrno(err));
        return -1;
    }
    return pid;
}

// entries is filled once, when the snapshot is taken. next is the reading position and belongs to
// the snapshot, so two loops over one handle disturb each other.
struct SnapshotObject : KernelObject {
    KernelObjectKind Kind() const override { return KernelObjectKind::Snapshot; }
    std::vector<PROCESSENTRY32W> entries;
    std::size_t next = 0;
};

PROCESSENTRY32W EntryFor(pid_t pid) {
    PROCESSENTRY32W e;
    e.th32ProcessID = static_cast<DWORD>(pid);
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::string comm;
    // The name in parentheses may itself hold blanks and parentheses, so the last ")" ends it: "7
    // (a) b) S 1" gives "a) b". The text two characters further on starts with the state.
    std::size_t open = line.find('('), close = line.rfind(')');
    if (open != std::string::npos && close != std::string::npos && close > open) {
        comm = line.substr(open + 1, close - open - 1);
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        long ppid = 0;
        rest >> state >> ppid;
        e.th32ParentProcessID = static_cast<DWORD>(ppid);
        // Field 20 (num_threads) is the 18th after the name.
        std::string field;
        for (int i = 0; i < 15 && rest >> field; ++i) {
        }
        long threads = 0;
        rest >> threads;
        e.cntThreads = static_cast<DWORD>(threads);
    }
    std::string exe = ExeOfPid(pid);
    std::string name;
    // The link cannot be read for many processes of other users. Then the first argument is used,
    // and for kernel threads, whose command line is empty, the short name from stat.
    if (!exe.empty()) {
        name = exe.substr(exe.find_last_of('/') + 1);
    } else {
        std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
        std::string argv0;
        std::getline(cmdline, argv0, '\0');
        name = argv0.empty() ? comm : argv0.substr(argv0.find_last_of('/') + 1);
    }
    std::wstring w = WideFromUtf8(name);
    std::size_t n = std::min<std::size_t>(w.size(), MAX_PATH - 1);
    std::wmemcpy(e.szExeFile, w.c_str(), n);
    e.szExeFile[n] = 0;
    return e;
}

std::wstring FolderDefault(const std::wstring& name) {
    auto is = [&](const wchar_t* n) { return _wcsicmp(name.c_str(), n) == 0; };
    if (is(L"TEMP") || is(L"TMP")) {
        wchar_t buf[MAX_PATH];
        DWORD n = GetTempPathW(MAX_PATH, buf);
        std::wstring t(buf, n);
        if (t.size() > 1 && IsPathSeparator(t.back()))
            t.pop_back();
        return t;
    }
    if (is(L"APPDATA"))
        return KnownFolderPath(CSIDL_APPDATA);
    if (is(L"LOCALAPPDATA"))
        return KnownFolderPath(CSIDL_LOCAL_APPDATA);
    if (is(L"USERPROFILE"))
        return KnownFolderPath(CSIDL_PROFILE);
    if (is(L"PUBLIC"))
        return KnownFolderPath(CSIDL_COMMON_DOCUMENTS);
    if (is(L"ProgramData") || is(L"ALLUSERSPROFILE"))
        return KnownFolderPath(CSIDL_COMMON_APPDATA);
    return {};
}

// Three steps: the exact name, then an entry that differs only in case, so that "Path" finds
// "PATH", then a default folder. A variable that is set therefore hides the default.
std::optional<std::wstring> LookupEnv(const std::wstring& name) {
    if (name.empty() || name.find(L'=') != std::wstring::npos)
        return std::nullopt;
    std::string n = Utf8FromWide(name);
    if (auto v = GetEnv(n.c_str()))
        return WideFromUtf8(*v);
    for (const std::string& e : EnvironmentEntries()) {
        std::size_t eq = e.find('=');
        if (eq == std::string::npos)
            continue;
        std::wstring key = WideFromUtf8(e.substr(0, eq));
        if (_wcsicmp(key.c_str(), name.c_str()) == 0)
            return WideFromUtf8(e.substr(eq + 1));
    }
    std::wstring folder = FolderDefault(name);
    if (!folder.empty())
        return folder;
    return std::nullopt;
}

// After copying, the result is the length without the zero; for a missing or short buffer it is
// the size with the zero. For "abc" that is 3 with 4 places and 4 with fewer.
DWORD CopyOutString(const std::wstring& s, LPWSTR buffer, DWORD chars) {
    if (!buffer || chars < s.size() + 1)
        return static_cast<DWORD>(s.size() + 1);
    std::wmemcpy(buffer, s.c_str(), s.size() + 1);
    return static_cast<DWORD>(s.size());
}

}  // namespace

namespace np {

// After the program name the rules of the Windows C runtime apply: 2n backslashes before a quote
// give n, and the quote switches quoting; 2n + 1 give n and a literal quote; other backslashes
// stand for themselves. The line x "a b" c\\\"d gives x, a b and c\"d.
std::vector<std::wstring> SplitCommandLine(std::wstring_view line) {
    std::vector<std::wstring> args;
    std::size_t i = 0;
    auto space = [](wchar_t c) { return c == L' ' || c == L'\t'; };
    while (i < line.size() && space(line[i]))
        ++i;
    if (i >= line.size())
        return args;
    // The program name: quoted or up to the first blank, without escapes.
    std::wstring program;
    if (line[i] == L'"') {
        ++i;
        while (i < line.size() && line[i] != L'"')
            program.push_back(line[i++]);
        if (i < line.size())
            ++i;
    } else {
        while (i < line.size() && !space(line[i]))
            program.push_back(line[i++]);
    }
    args.push_back(program);
    for (;;) {
        while (i < line.size() && space(line[i]))
            ++i;
        if (i >= line.size())
            break;
        std::wstring arg;
        bool quoted = false;
        while (i < line.size() && (quoted || !space(line[i]))) {
            if (line[i] == L'\\') {
                std::size_t n = 0;
                while (i < line.size() && line[i] == L'\\') {
                    ++n;
                    ++i;
                }
                if (i < line.size() && line[i] == L'"') {
                    arg.append(n / 2, L'\\');
                    // With an even number the quote is left in place for the next round, which
                    // treats it as a switch.
                    if (n % 2) {
                        arg.push_back(L'"');
                        ++i;
                    }
                } else {
                    arg.append(n, L'\\');
                }
            } else if (line[i] == L'"') {
                // Inside quotes a doubled quote gives one quote and quoting goes on. Outside, the
                // pair opens and closes, which is how an empty argument arises.
                if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
                    arg.push_back(L'"');
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg.push_back(line[i++]);
            }
        }
        args.push_back(arg);
    }
    return args;
}

std::wstring QuoteArgument(std::wstring_view arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring_view::npos)
        return std::wstring(arg);
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        // Backslashes are only counted until the next character shows whether they must be
        // doubled: before a quote a count of 2 becomes 5, the fifth escaping the quote itself.
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

}  // namespace np

// The security attributes and the inherit flag are ignored; the standard handles named in
// startupInfo are what is passed on to the child. On success the caller owns both returned
// handles.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL, DWORD creationFlags, LPVOID environment, LPCWSTR currentDirectory,
                    LPSTARTUPINFOW startupInfo, LPPROCESS_INFORMATION processInformation) {
    if ((!applicationName && !commandLine) || !startupInfo || !processInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Refused and not ignored, because the child would already be running while the caller expects
    // it to wait.
    if (creationFlags & CREATE_SUSPENDED) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    std::vector<std::wstring> args = SplitCommandLine(commandLine ? commandLine : L"");
    std::wstring programName =
        applicationName ? std::wstring(applicationName) : (args.empty() ? L"" : args[0]);
    if (args.empty())
        args.push_back(programName);
    SpawnRequest r;
    r.program = FindProgram(programName);
    if (r.program.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    for (const auto& a : args)
        r.argv.push_back(Utf8FromWide(a));
    r.env = environment ? EnvironmentFromBlock(environment, (creationFlags & CREATE_UNICODE_ENVIRONMENT) != 0)
                        : CurrentEnvironment();
    // The child's GetCommandLineW gives back the line exactly as written here.
    SetEnvEntry(r.env, "NP_COMMAND_LINE",
                Utf8FromWide(commandLine ? std::wstring(commandLine) : QuoteArgument(programName)));
    // Without the flag the entry is removed, so the child does not take over a value meant for
    // this process.
    SetEnvEntry(r.env, "NP_STARTUP_SHOW",
                (startupInfo->dwFlags & STARTF_USESHOWWINDOW)
                    ? std::optional(std::to_string(startupInfo->wShowWindow))
                    : std::nullopt);
    if (currentDirectory && *currentDirectory) {
        r.directory = ResolvePath(currentDirectory);
        // Checked here because a failing change of folder inside posix_spawn could return ENOENT,
        // which Spawn would report as a missing program.
        struct stat st {};
        if (stat(r.directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_DIRECTORY);
            return FALSE;
        }
    }
    // Keep the objects behind the standard handles alive until the child has its copies.
    std::vector<std::shared_ptr<KernelObject>> keep;
    if (startupInfo->dwFlags & STARTF_USESTDHANDLES) {
        r.redirect = true;
        HANDLE hs[3] = {startupInfo->hStdInput, startupInfo->hStdOutput, startupInfo->hStdError};
        for (int i = 0; i < 3; ++i) {
            // A null or invalid handle is allowed and leaves -1; any other handle must have a
            // descriptor, or nothing is started.
            if (hs[i] && hs[i] != INVALID_HANDLE_VALUE) {
                auto o = LookupHandle(hs[i]);
                if (!o || o->FileDescriptor() < 0) {
                    SetLastError(ERROR_INVALID_HANDLE);
                    return FALSE;
                }
                keep.push_back(o);
            }
            r.stdFds[i] = FdForStdHandle(hs[i]);
        }
    }
    pid_t pid = Spawn(r);
    if (pid < 0)
        return FALSE;
    auto object = std::make_shared<ProcessObject>(pid, true);
    // Both handles lead to the same process object, so a wait on hThread waits for the process,
    // and each needs its own CloseHandle. On Linux the main thread's id equals the process id.
    processInformation->hProcess = InsertHandle(object);
    processInformation->hThread = InsertHandle(object);
    processInformation->dwProcessId = static_cast<DWORD>(pid);
    processInformation->dwThreadId = static_cast<DWORD>(pid);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

void GetStartupInfoW(LPSTARTUPINFOW startupInfo) {
    if (!startupInfo)
        return;
    *startupInfo = STARTUPINFOW{};
    if (auto show = GetEnv("NP_STARTUP_SHOW"); show && !show->empty()) {
        startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        startupInfo->wShowWindow = static_cast<WORD>(std::atoi(show->c_str()));
    }
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
    if (!exitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (process == kCurrentProcess) {
        *exitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto p = ProcessOf(process);
    if (!p)
        return FALSE;
    *exitCode = p->ExitCode();
    return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
    if (process == kCurrentProcess)
        _exit(static_cast<int>(exitCode));
    auto p = ProcessOf(process);
    if (!p)
        return FALSE;
    return p->Terminate(exitCode) ? TRUE : FALSE;
}

// Runs atexit functions and static destructors. The parent sees only the low 8 bits of the code,
// so 256 arrives as 0.
void ExitProcess(UINT exitCode) {
    std::exit(static_cast<int>(exitCode));
}

HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
    // Signal 0 only asks whether the process exists, and any error but ESRCH still means that it
    // does. Id 0 is refused first, because kill would take it as our own process group.
    if (processId == 0 || (kill(static_cast<pid_t>(processId), 0) != 0 && errno == ESRCH)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return InsertHandle(std::make_shared<ProcessObject>(static_cast<pid_t>(processId), false));
}

DWORD GetProcessId(HANDLE process) {
    if (process == kCurrentProcess)
        return GetCurrentProcessId();
    auto p = ProcessOf(process);
    return p ? static_cast<DWORD>(p->Pid()) : 0;
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}

HANDLE GetCurrentProcess() {
    return kCurrentProcess;
}

// size holds the room with the zero on entry and the length without it on return; when the room is
// too small, buffer and size stay as they were.
BOOL QueryFullProcessImageNameW(HANDLE process, DWORD, LPWSTR buffer, LPDWORD size) {
    if (!buffer || !size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    pid_t pid = static_cast<pid_t>(GetProcessId(process));
    if (pid == 0)
        return FALSE;
    std::string exe = ExeOfPid(pid);
    if (exe.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::wstring w = WideFromUtf8(exe);
    if (*size < w.size() + 1) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::wmemcpy(buffer, w.c_str(), w.size() + 1);
    *size = static_cast<DWORD>(w.size());
    return TRUE;
}

DWORD GetModuleFileNameExW(HANDLE process, HMODULE, LPWSTR buffer, DWORD bufferChars) {
    if (!buffer || bufferChars == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    pid_t pid = static_cast<pid_t>(GetProcessId(process));
    if (pid == 0)
        return 0;
    std::string exe = ExeOfPid(pid);
    if (exe.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    std::wstring w = WideFromUtf8(exe);
    // Unlike QueryFullProcessImageNameW, this cuts a long path to bufferChars - 1 characters and
    // counts that as success.
    std::size_t n = std::min<std::size_t>(w.size(), bufferChars - 1);
    std::wmemcpy(buffer, w.c_str(), n);
    buffer[n] = 0;
    return static_cast<DWORD>(n);
}

namespace {

// A file URI of a path of this system, every byte outside the unreserved set escaped.
std::string FileUri(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

// Asks the desktop's file manager (the freedesktop FileManager1 service on the session bus) to show
// the item selected in its folder; false when there is no such service, so the caller opens the
// folder instead.
bool ShowItemInFileManager(const std::string& item) {
    const std::string sender = FindProgram(L"dbus-send");
    if (sender.empty()) {
        return false;
    }
    // --print-reply makes dbus-send wait for the answer, so its exit code tells whether the call
    // succeeded.
    const std::wstring commandLine =
        QuoteArgument(WideFromUtf8(sender)) +
        L" --session --print-reply --dest=org.freedesktop.FileManager1 --type=method_call"
        L" /org/freedesktop/FileManager1 org.freedesktop.FileManager1.ShowItems " +
        QuoteArgument(WideFromUtf8("array:string:" + FileUri(item))) + L" string:";
    STARTUPINFOW si;
    PROCESS_INFORMATION pi;
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(0);
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        return false;
    }
    // Starts as a failure, which stands if the code cannot be read. After 3 seconds the wait is
    // given up and the caller opens the folder; the sender may still run, and the reaper collects
    // it.
    DWORD code = 1;
    const bool ended = WaitForSingleObject(pi.hProcess, 3000) == WAIT_OBJECT_0;
    if (ended) {
        GetExitCodeProcess(pi.hProcess, &code);
    }
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return ended && code == 0;
}

}  // namespace

// Several routes lead to one CreateProcessW call: a program that FindProgram knows runs with
// lpParameters, a request for the Windows file manager is turned into a folder to open, and
// documents, folders and URLs go to xdg-open. Showing a selected item is the exception: when the
// bus call succeeds, the function returns early and leaves no process handle.
BOOL ShellExecuteExW(LPSHELLEXECUTEINFOW info) {
    if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW) || !info->lpFile || !*info->lpFile) {
        SetLastError(ERROR_INVALID_PARAMETER);
        if (info)
            info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_FNF));
        return FALSE;
    }
    auto fail = [&](DWORD error, int code) {
        SetLastError(error);
        info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(code));
        return FALSE;
    };
    std::wstring verb = info->lpVerb ? info->lpVerb : L"";
    const bool known = verb.empty() || _wcsicmp(verb.c_str(), L"open") == 0 ||
                       _wcsicmp(verb.c_str(), L"runas") == 0 || _wcsicmp(verb.c_str(), L"explore") == 0 ||
                       _wcsicmp(verb.c_str(), L"edit") == 0;
    if (!known)
        return fail(ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC);
    std::wstring file = info->lpFile;
    std::string program = FindProgram(file);
    if (program.empty() && IsFileManager(file)) {
        // The Windows file manager: "path" opens that folder, "/select,path" the item's folder.
        std::wstring target;
        bool select = false;
        // SplitCommandLine reads the first word as a program name, without escapes; the leading x
        // fills that place, and the arguments start at 1.
        std::vector<std::wstring> args =
            SplitCommandLine(L"x " + std::wstring(info->lpParameters ? info->lpParameters : L""));
        for (std::size_t i = 1; i < args.size(); ++i) {
            std::wstring a = args[i];
            if (_wcsnicmp(a.c_str(), L"/select", 7) == 0) {
                select = true;
                // "/select," is 8 characters long. /select,C:\a leaves C:\a here; with a blank
                // after the comma nothing is left, and the path follows as the next argument.
                a = a.size() > 8 ? a.substr(8) : L"";
            } else if (_wcsicmp(a.c_str(), L"/n,") == 0 || _wcsicmp(a.c_str(), L"/n") == 0 ||
                       _wcsicmp(a.c_str(), L"/e,") == 0 || _wcsicmp(a.c_str(), L"/e") == 0 ||
                       _wcsnicmp(a.c_str(), L"/root,", 6) == 0) {
                continue;  // switches; a path here may itself begin with "/"
            }
            while (!a.empty() && a.back() == L',')
                a.pop_back();
            if (!a.empty())
                target = a;
        }
        if (target.empty())
            return fail(ERROR_FILE_NOT_FOUND, SE_ERR_FNF);
        if (select && ShowItemInFileManager(ResolvePath(target))) {
            info->hProcess = nullptr;
            info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
            return TRUE;
        }
        if (select) {
            std::vector<wchar_t> folder(target.begin(), target.end());
            folder.push_back(0);
            if (PathRemoveFileSpecW(folder.data()))
                target = folder.data();
        }
        file = target;
    }
    std::wstring commandLine;
    if (!program.empty() && !IsDir(program)) {
        commandLine = QuoteArgument(WideFromUtf8(program));
        // Added without quoting: it is command line text already, and quotes would make it one
        // argument.
        if (info->lpParameters && *info->lpParameters)
            commandLine += L" " + std::wstring(info->lpParameters);
    } else {
        // A URL must bypass ResolvePath, which would shrink its "//" to "/".
        bool isUrl = file.find(L"://") != std::wstring::npos || file.rfind(L"mailto:", 0) == 0;
        std::string target = isUrl ? Utf8FromWide(file) : ResolvePath(file);
        struct stat st {};
        // Tested here, since a failure inside xdg-open would come too late for this call to
        // report.
        if (!isUrl && stat(target.c_str(), &st) != 0)
            return fail(ERROR_FILE_NOT_FOUND, SE_ERR_FNF);
        std::string opener = FindProgram(L"xdg-open");
        if (opener.empty())
            return fail(ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC);
        commandLine = QuoteArgument(WideFromUtf8(opener)) + L" " + QuoteArgument(WideFromUtf8(target));
    }
    STARTUPINFOW si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(info->nShow);
    PROCESS_INFORMATION pi;
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(0);
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, info->lpDirectory, &si,
                        &pi)) {
        DWORD e = GetLastError();
        return fail(e, e == ERROR_FILE_NOT_FOUND ? SE_ERR_FNF
                       : e == ERROR_DIRECTORY    ? SE_ERR_PNF
                                                 : SE_ERR_ACCESSDENIED);
    }
    CloseHandle(pi.hThread);
    // With the flag the caller gets the process handle and must close it. Without it the handle is
    // closed at once, and the reaper still collects the child.
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS) {
        info->hProcess = pi.hProcess;
    } else {
        CloseHandle(pi.hProcess);
        info->hProcess = nullptr;
    }
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
    return TRUE;
}

HINSTANCE ShellExecuteW(HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        int show) {
    SHELLEXECUTEINFOW info;
    info.hwnd = window;
    info.lpVerb = verb;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.lpDirectory = directory;
    info.nShow = show;
    ShellExecuteExW(&info);
    return info.hInstApp;
}

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD) {
    if (!(flags & TH32CS_SNAPPROCESS)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return INVALID_HANDLE_VALUE;
    }
    auto snap = std::make_shared<SnapshotObject>();
    DIR* proc = opendir("/proc");
    if (!proc) {
        SetLastErrorFromErrno(errno);
        return INVALID_HANDLE_VALUE;
    }
    while (dirent* e = readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        // Only entries that are numbers throughout are processes; "self" stops strtol at its first
        // letter and is skipped.
        if (!end || *end != '\0' || pid <= 0)
            continue;
        snap->entries.push_back(EntryFor(static_cast<pid_t>(pid)));
    }
    closedir(proc);
    std::sort(snap->entries.begin(), snap->entries.end(),
              [](const auto& a, const auto& b) { return a.th32ProcessID < b.th32ProcessID; });
    return InsertHandle(snap);
}

namespace {

// The caller must set dwSize beforehand. At the end next stays where it is, so further calls keep
// failing with ERROR_NO_MORE_FILES until Process32FirstW starts again.
BOOL NextEntry(HANDLE snapshot, LPPROCESSENTRY32W entry, bool first) {
    auto snap = LookupHandleAs<SnapshotObject>(snapshot, KernelObjectKind::Snapshot);
    if (!snap)
        return FALSE;
    if (!entry || entry->dwSize != sizeof(PROCESSENTRY32W)) {
        SetLastError(ERROR_BAD_LENGTH);
        return FALSE;
    }
    if (first)
        snap->next = 0;
    if (snap->next >= snap->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *entry = snap->entries[snap->next++];
    return TRUE;
}

}  // namespace

BOOL Process32FirstW(HANDLE snapshot, LPPROCESSENTRY32W entry) {
    return NextEntry(snapshot, entry, true);
}

BOOL Process32NextW(HANDLE snapshot, LPPROCESSENTRY32W entry) {
    return NextEntry(snapshot, entry, false);
}

LPWSTR GetCommandLineW() {
    // Built at the first call and never freed, so the pointer stays valid for the life of the
    // process and all callers share one buffer.
    static std::wstring* line = [] {
        std::vector<std::wstring> argv;
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string arg;
        // Arguments are mostly paths: bytes that are not UTF-8 are kept (see WideFromPathBytes).
        while (std::getline(in, arg, '\0'))
            argv.push_back(np::WideFromPathBytes(arg));
        // A parent that started us with CreateProcessW left the line as it wrote it; it is used
        // when it still describes our arguments (another starter may have passed the variable on).
        if (auto given = GetEnv("NP_COMMAND_LINE"); given && !given->empty()) {
            std::wstring verbatim = WideFromUtf8(*given);
            if (SplitCommandLine(verbatim) == argv)
                return new std::wstring(verbatim);
        }
        auto* s = new std::wstring;
        for (std::size_t i = 0; i < argv.size(); ++i) {
            if (i > 0)
                s->push_back(L' ');
            const std::wstring& w = argv[i];
            // The program name is quoted whole when it has blanks; it takes no escapes.
            *s += i == 0 ? (w.find_first_of(L" \t") != std::wstring::npos ? L"\"" + w + L"\"" : w)
                         : QuoteArgument(w);
        }
        return s;
    }();
    return line->data();
}

LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* argc) {
    if (!argc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::wstring> args;
    if (!commandLine || !*commandLine) {
        wchar_t path[4096];
        DWORD n = GetModuleFileNameW(nullptr, path, 4096);
        args.emplace_back(path, n);
    } else {
        args = SplitCommandLine(commandLine);
    }
    // One block holds the pointers, a closing null and the texts, so a single LocalFree releases
    // it all. With 8-byte pointers and 4-byte characters, "ab" and "c" take 24 + 12 + 8 = 44
    // bytes. The pointers go first because they need the stricter alignment.
    std::size_t bytes = (args.size() + 1) * sizeof(LPWSTR);
    for (const auto& a : args)
        bytes += (a.size() + 1) * sizeof(wchar_t);
    auto* block = static_cast<LPWSTR*>(LocalAlloc(LMEM_FIXED, bytes));
    if (!block)
        return nullptr;
    auto* text = reinterpret_cast<wchar_t*>(block + args.size() + 1);
    for (std::size_t i = 0; i < args.size(); ++i) {
        block[i] = text;
        std::wmemcpy(text, args[i].c_str(), args[i].size() + 1);
        text += args[i].size() + 1;
    }
    block[args.size()] = nullptr;
    *argc = static_cast<int>(args.size());
    return block;
}

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD bufferChars) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto value = LookupEnv(name);
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    return CopyOutString(*value, buffer, bufferChars);
}

BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
    if (!name || !*name || std::wcschr(name, L'=')) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string n = Utf8FromWide(name);
    if (!SetEnv(n.c_str(), value ? std::optional<std::string>(Utf8FromWide(value)) : std::nullopt)) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD destinationChars) {
    if (!source) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring in(source), out;
    std::size_t i = 0;
    while (i < in.size()) {
        if (in[i] == L'%') {
            std::size_t close = in.find(L'%', i + 1);
            // An empty name is no variable: the first "%" of "%%" is copied as text, and the
            // second may open a name.
            if (close != std::wstring::npos && close > i + 1) {
                if (auto v = LookupEnv(in.substr(i + 1, close - i - 1))) {
                    out += *v;
                    i = close + 1;
                    continue;
                }
                // Unknown: the text stays, and scanning resumes at the closing "%".
                out += in.substr(i, close - i);
                // In "%a%TEMP%" with a unknown, "%a" is copied and the second "%" then opens TEMP.
                i = close;
                continue;
            }
        }
        out.push_back(in[i++]);
    }
    if (destination && destinationChars >= out.size() + 1)
        std::wmemcpy(destination, out.c_str(), out.size() + 1);
    return static_cast<DWORD>(out.size() + 1);
}

LPWSTR GetEnvironmentStringsW() {
    std::wstring block;
    for (const std::string& e : EnvironmentEntries()) {
        block += WideFromUtf8(e);
        block.push_back(0);
    }
    // The extra zero closes the block, the form that EnvironmentFromBlock reads. The block has
    // zeros inside, so it is copied by its size and not as a string.
    block.push_back(0);
    auto* out = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, block.size() * sizeof(wchar_t)));
    if (out)
        std::wmemcpy(out, block.data(), block.size());
    return out;
}

BOOL FreeEnvironmentStringsW(LPWSTR block) {
    return LocalFree(block) == nullptr ? TRUE : FALSE;
}

BOOL CreatePipe(HANDLE* readPipe, HANDLE* writePipe, LPSECURITY_ATTRIBUTES, DWORD size) {
    if (!readPipe || !writePipe) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int fds[2];
    // Set at creation, so that a child started by another thread at this moment cannot inherit an
    // end. A write end left open elsewhere would keep the reader from seeing the end of the data.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    // The size is only a wish; if it cannot be set, the pipe keeps its default capacity.
    if (size > 0)
        fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(size));
    *readPipe = InsertHandle(std::make_shared<FdObject>(fds[0], KernelObjectKind::Pipe));
    *writePipe = InsertHandle(std::make_shared<FdObject>(fds[1], KernelObjectKind::Pipe));
    return TRUE;
}

BOOL PeekNamedPipe(HANDLE pipe, LPVOID buffer, DWORD, LPDWORD bytesRead, LPDWORD totalBytesAvail,
                   LPDWORD bytesLeftThisMessage) {
    auto o = LookupHandle(pipe);
    if (!o)
        return FALSE;
    if (o->Kind() != KernelObjectKind::Pipe || buffer) {
        SetLastError(o->Kind() != KernelObjectKind::Pipe ? ERROR_INVALID_HANDLE : ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    int avail = 0;
    if (ioctl(o->FileDescriptor(), FIONREAD, &avail) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    if (avail == 0) {
        // No data and no writer left: the pipe is broken, as Windows reports it.
        pollfd p{o->FileDescriptor(), POLLIN, 0};
        // Asked only when no bytes are waiting, so that data from a writer that has closed can
        // still be fetched.
        if (poll(&p, 1, 0) > 0 && (p.revents & POLLHUP)) {
            SetLastError(ERROR_BROKEN_PIPE);
            return FALSE;
        }
    }
    if (bytesRead)
        *bytesRead = 0;
    if (totalBytesAvail)
        *totalBytesAvail = static_cast<DWORD>(avail);
    if (bytesLeftThisMessage)
        *bytesLeftThisMessage = 0;
    return TRUE;
}

HANDLE GetStdHandle(DWORD id) {
    static std::mutex lock;
    static HANDLE handles[3] = {};
    int fd = id == STD_INPUT_HANDLE ? 0 : id == STD_OUTPUT_HANDLE ? 1 : id == STD_ERROR_HANDLE ? 2 : -1;
    if (fd < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::lock_guard<std::mutex> guard(lock);
    // The handle is shared by all callers and made anew once it has been closed. The copy gets
    // number 3 or higher, so it cannot take the place of a closed standard stream.
    if (!handles[fd] || !LookupHandle(handles[fd])) {
        // A duplicate, so that closing the handle leaves the stream itself open.
        int copy = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        if (copy < 0) {
            SetLastErrorFromErrno(errno);
            return INVALID_HANDLE_VALUE;
        }
        struct stat st {};
        fstat(copy, &st);
        // Marks a redirected stream as a pipe, so that PeekNamedPipe accepts it.
        KernelObjectKind kind = S_ISFIFO(st.st_mode) ? KernelObjectKind::Pipe : KernelObjectKind::File;
        handles[fd] = InsertHandle(std::make_shared<FdObject>(copy, kind));
    }
    return handles[fd];
}

BOOL SetHandleInformation(HANDLE object, DWORD, DWORD) {
    // Inheritance is decided per start (standard handles only), so the flag has nothing to change.
    return LookupHandle(object) ? TRUE : FALSE;
}
