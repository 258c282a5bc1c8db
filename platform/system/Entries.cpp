#include "platform/system/Entries.h"

#include <arpa/inet.h>
#include <elf.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/system/Descriptors.h"

namespace np::sys {

UserId EffectiveUser() {
    return ::geteuid();
}

std::string UserName(UserId user) {
    if (const passwd* pw = ::getpwuid(user)) {
        return pw->pw_name;
    }
    return {};
}

namespace {

TEntryInfo InfoOf(const std::string& path, bool followLinks) {
    TEntryInfo info;
    struct stat st {};
    if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
        info.missing = errno == ENOENT;
        return info;
    }
    info.exists = true;
    info.link = S_ISLNK(st.st_mode);
    info.directory = S_ISDIR(st.st_mode);
    info.regular = S_ISREG(st.st_mode);
    info.mode = st.st_mode & 07777;
    info.size = static_cast<std::uint64_t>(st.st_size);
    info.links = static_cast<std::uint64_t>(st.st_nlink);
    info.owner = st.st_uid;
    return info;
}

sockaddr_un LocalAddress(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), std::min(path.size() + 1, sizeof addr.sun_path - 1));
    return addr;
}

}  // namespace

TEntryInfo EntryInfo(const std::string& path) {
    return InfoOf(path, false);
}

TEntryInfo TargetInfo(const std::string& path) {
    return InfoOf(path, true);
}

TStatus RemoveEntry(const std::string& path) {
    if (::unlink(path.c_str()) != 0) {
        return {errno == ENOENT ? std::string("missing") : ErrnoText(errno)};
    }
    return {};
}

TResult<bool> MakeFolder(const std::string& path, unsigned mode) {
    if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0) {
        if (errno == EEXIST) {
            return TResult<bool>::Of(false);
        }
        return TResult<bool>::Fail(ErrnoText(errno));
    }
    return TResult<bool>::Of(true);
}

TStatus SetMode(const std::string& path, unsigned mode) {
    if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) {
        return {ErrnoText(errno)};
    }
    return {};
}

TStatus RenameEntry(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return {ErrnoText(errno)};
    }
    return {};
}

TStatus WriteNewFileDurably(const std::string& path, const std::string& content, unsigned mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return {ErrnoText(errno)};
    }
    TStatus st = WriteFully(fd, content.data(), content.size());
    if (st.Ok() && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
        st = {ErrnoText(errno)};
    }
    if (st.Ok()) {
        st = SyncFile(fd);
    }
    ::close(fd);
    return st;
}

TStatus AppendNoFollow(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return {ErrnoText(errno)};
    }
    TStatus st = WriteFully(fd, text.data(), text.size());
    if (::close(fd) != 0 && st.Ok()) {
        st = {ErrnoText(errno)};
    }
    return st;
}

EAppendRefusal AppendUnderRoot(const std::string& root, const std::vector<std::string>& components,
                               const std::string& text, std::string& errorText) {
    errorText.clear();
    if (components.empty()) {
        return EAppendRefusal::ParentNotReal;
    }
    int dir = ::open((root + "/" + components[0]).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        return EAppendRefusal::ParentNotReal;
    }
    for (std::size_t i = 1; i + 1 < components.size(); ++i) {
        int next = ::openat(dir, components[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && ::mkdirat(dir, components[i].c_str(), 0755) == 0) {
            next = ::openat(dir, components[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        ::close(dir);
        if (next < 0) {
            return EAppendRefusal::ParentNotReal;
        }
        dir = next;
    }
    const int fd = ::openat(dir, components.back().c_str(),
                            O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    ::close(dir);
    if (fd < 0) {
        return EAppendRefusal::NotAFile;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        ::close(fd);
        return EAppendRefusal::LinkCount;
    }
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const int err = errno;
    ::close(fd);
    if (!ok) {
        errorText = ErrnoText(err);
        return EAppendRefusal::WriteFailed;
    }
    return EAppendRefusal::None;
}

ProcessId CurrentProcess() {
    return ::getpid();
}

bool ProcessExists(ProcessId process) {
    return ::kill(process, 0) == 0;
}

void KillProcess(ProcessId process) {
    ::kill(process, SIGKILL);
}

void UnsetEnvironmentVariable(const std::string& name) {
    ::unsetenv(name.c_str());
}

std::vector<std::string> EnvironmentVariableNames() {
    std::vector<std::string> names;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        names.push_back(entry.substr(0, entry.find('=')));
    }
    return names;
}

std::vector<std::string> EnvironmentEntries() {
    std::vector<std::string> entries;
    for (char** e = environ; e && *e; ++e) {
        entries.emplace_back(*e);
    }
    return entries;
}

CExclusiveFileLock::~CExclusiveFileLock() {
    Close();
}

TStatus CExclusiveFileLock::Open(const std::string& path) {
    Close();
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        return {ErrnoText(errno)};
    }
    return {};
}

bool CExclusiveFileLock::TryLock() {
    m_locked = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    return m_locked;
}

void CExclusiveFileLock::Close() {
    if (m_fd >= 0) {
        if (m_locked) {
            ::flock(m_fd, LOCK_UN);
        }
        ::close(m_fd);
    }
    m_fd = -1;
    m_locked = false;
}

TResult<std::string> ReadFileNoFollow(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return TResult<std::string>::Fail(ErrnoText(errno));
    }
    auto all = ReadToEnd(fd);
    ::close(fd);
    return all;
}

TResult<CFileHandle> OpenSingleLinkFile(const std::string& path, TEntryInfo& info) {
    using R = TResult<CFileHandle>;
    info = EntryInfo(path);
    if (info.link) {
        return R::Fail("link");
    }
    // Non-blocking: a pipe planted at the path must not hold the caller at the open.
    CFileHandle file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!file.Valid() || ::fstat(file.Fd(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        return R::Fail("type");
    }
    info.exists = true;
    info.link = false;
    info.directory = false;
    info.regular = true;
    info.mode = st.st_mode & 07777;
    info.size = static_cast<std::uint64_t>(st.st_size);
    info.links = static_cast<std::uint64_t>(st.st_nlink);
    info.owner = st.st_uid;
    return R::Of(std::move(file));
}

TResult<CFileHandle> CreateNewFileWithMode(const std::string& path, unsigned mode) {
    CFileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            static_cast<mode_t>(mode)));
    if (!file.Valid()) {
        return TResult<CFileHandle>::Fail(ErrnoText(errno));
    }
    return TResult<CFileHandle>::Of(std::move(file));
}

ECopyResult CopyToNewFile(int from, const std::string& to, std::uint64_t limit, std::string& errorText) {
    errorText.clear();
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        errorText = ErrnoText(errno);
        return ECopyResult::Failed;
    }
    std::uint64_t total = 0;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(from, buf, sizeof buf)) > 0) {
        total += static_cast<std::uint64_t>(n);
        if (total > limit) {
            ::close(out);
            return ECopyResult::TooLarge;
        }
        if (::write(out, buf, static_cast<std::size_t>(n)) != n) {
            errorText = ErrnoText(errno);
            ::close(out);
            return ECopyResult::Failed;
        }
    }
    const bool ok = n == 0 && ::fsync(out) == 0;
    if (!ok) {
        errorText = ErrnoText(errno);
    }
    ::close(out);
    return ok ? ECopyResult::Copied : ECopyResult::Failed;
}

TResult<int> ExecutableMachine(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return TResult<int>::Fail(ErrnoText(errno));
    }
    Elf64_Ehdr header{};
    const ssize_t n = ::read(fd, &header, sizeof header);
    ::close(fd);
    if (n < static_cast<ssize_t>(EI_NIDENT + 4) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        return TResult<int>::Fail("header");
    }
    return TResult<int>::Of(static_cast<int>(header.e_machine));
}

int OpenReadNoFollow(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

int OpenOrCreateNoFollow(const std::string& path, unsigned mode) {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
}

void CloseDescriptor(int fd) {
    if (fd >= 0) {
        ::close(fd);
    }
}

bool TryLockShared(int fd) {
    return fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) == 0;
}

bool TryLockExclusive(int fd) {
    return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

bool IsLockedElsewhere(const std::string& path) {
    const int fd = OpenReadNoFollow(path);
    if (fd < 0) {
        return false;
    }
    const bool live = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return live;
}

bool ProcessRunning(ProcessId process) {
    if (process <= 0 || (::kill(process, 0) != 0 && errno != EPERM)) {
        return false;
    }
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

void AskProcessToEnd(ProcessId process) {
    ::kill(process, SIGTERM);
}

TProcessIdentity ProcessIdentityOf(ProcessId process) {
    TProcessIdentity identity;
    if (process <= 0) {
        return identity;
    }
    const std::string base = "/proc/" + std::to_string(process);
    std::string target(4096, '\0');
    const ssize_t n = ::readlink((base + "/exe").c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) {
        return identity;
    }
    target.resize(static_cast<std::size_t>(n));
    constexpr std::string_view kDeleted = " (deleted)";
    if (target.ends_with(kDeleted)) {
        target.resize(target.size() - kDeleted.size());
    }
    std::ifstream stat(base + "/stat");
    std::string line;
    std::getline(stat, line);
    // The name in parentheses may hold blanks; the fields after it start with the third.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) {
        return identity;
    }
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    for (int index = 3; index <= 22 && (fields >> field); ++index) {
        if (index == 22) {
            identity.startTicks = std::strtoull(field.c_str(), nullptr, 10);
            identity.executable = target;
        }
    }
    return identity;
}

TResult<ProcessId> StartDetachedService(const std::string& image, const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& environment) {
    using R = TResult<ProcessId>;
    // Everything the children use exists before the fork.
    std::vector<std::string> argStore = {image};
    argStore.insert(argStore.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envStore = environment;
    std::vector<char*> argv, envp;
    for (auto& a : argStore) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    for (auto& e : envStore) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    // The middle process tells us the service's process id, so a service that dies while starting
    // is seen at once.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return R::Fail(ErrnoText(errno));
    }
    const pid_t first = ::fork();
    if (first == 0) {
        ::setsid();
        pid_t service = ::fork();
        if (service == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        (void)!::write(report[1], &service, sizeof service);
        ::_exit(0);
    }
    const int forkError = errno;
    ::close(report[1]);
    if (first < 0) {
        ::close(report[0]);
        return R::Fail(ErrnoText(forkError));
    }
    pid_t service = -1;
    (void)!::read(report[0], &service, sizeof service);
    ::close(report[0]);
    ::waitpid(first, nullptr, 0);
    return R::Of(service);
}

TResult<int> ConnectLocalSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return TResult<int>::Fail(ErrnoText(errno));
    }
    const sockaddr_un addr = LocalAddress(path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        const int err = errno;
        ::close(fd);
        return TResult<int>::Fail(ErrnoText(err));
    }
    return TResult<int>::Of(fd);
}

bool LocalSocketAnswers(const std::string& path) {
    // Not blocking: a listener nobody accepts on any more fills its queue, and a full queue means
    // the socket is still held.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return false;
    }
    const sockaddr_un addr = LocalAddress(path);
    const bool answers =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 || errno == EAGAIN;
    ::close(fd);
    return answers;
}

TLocalListener ListenLocalSocket(const std::string& path, int backlog, bool replaceAlways) {
    using EState = TLocalListener::EState;
    TLocalListener out;
    sockaddr_un addr{};
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || path.size() >= sizeof addr.sun_path) {
        CloseDescriptor(fd);
        out.state = EState::Unusable;
        return out;
    }
    addr = LocalAddress(path);
    if (replaceAlways) {
        ::unlink(path.c_str());
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EADDRINUSE || replaceAlways) {
            out.state = EState::BindFailed;
            out.error = ErrnoText(errno);
            ::close(fd);
            return out;
        }
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool live = ::connect(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
        CloseDescriptor(probe);
        if (live) {
            out.state = EState::Served;
            ::close(fd);
            return out;
        }
        ::unlink(path.c_str());
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
            out.state = EState::BindFailed;
            out.error = ErrnoText(errno);
            ::close(fd);
            return out;
        }
    }
    if (::listen(fd, backlog) != 0) {
        out.state = EState::ListenFailed;
        out.error = ErrnoText(errno);
        ::close(fd);
        return out;
    }
    out.state = EState::Listening;
    out.fd = fd;
    return out;
}

int AcceptConnection(int listener) {
    while (true) {
        const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0 && errno == EINTR) {
            continue;
        }
        return c;
    }
}

bool PeerOfLocalSocket(int fd, ProcessId& process, UserId& user) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
        return false;
    }
    process = cred.pid;
    user = cred.uid;
    return true;
}

void SendAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::send(fd, p + done, size - done, MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK) {
            n = ::write(fd, p + done, size - done);
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

EWait WaitReadable(int fd, int timeoutMs, std::string& error) {
    while (true) {
        pollfd p{fd, POLLIN, 0};
        const int rc = ::poll(&p, 1, timeoutMs);
        if (rc < 0 && errno == EINTR) {
            continue;
        }
        if (rc < 0) {
            error = ErrnoText(errno);
            return EWait::Failed;
        }
        return rc == 0 ? EWait::TimedOut : EWait::Ready;
    }
}

long ReadSome(int fd, void* buffer, std::size_t size) {
    return static_cast<long>(::read(fd, buffer, size));
}

int WatchFolder(const std::string& folder) {
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch >= 0) {
        ::inotify_add_watch(watch, folder.c_str(),
                            IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_ATTRIB);
    }
    return watch;
}

bool WaitForFolderChange(int watch, int timeoutMs) {
    pollfd p{watch, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) {
        return false;
    }
    char buf[4096];
    while (::read(watch, buf, sizeof buf) > 0) {
    }
    return true;
}

std::string RunAsUser(UserId user, const std::function<void(const EmitFn& emit)>& work) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return {};
    }
    const passwd* pw = ::getpwuid(user);
    const gid_t group = pw ? pw->pw_gid : static_cast<gid_t>(user);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        if (::setgroups(0, nullptr) != 0 && ::geteuid() == 0 && user != 0) {
            ::_exit(1);
        }
        if (::setresgid(group, group, group) != 0 || ::setresuid(user, user, user) != 0) {
            ::_exit(1);
        }
        work([&](const std::string& bytes) { (void)!::write(report[1], bytes.data(), bytes.size()); });
        ::_exit(0);
    }
    ::close(report[1]);
    std::string out;
    if (child > 0) {
        auto all = ReadToEnd(report[0]);
        if (all.Ok()) {
            out = std::move(all.value);
        }
    }
    ::close(report[0]);
    if (child > 0) {
        ::waitpid(child, nullptr, 0);
    }
    return out;
}

bool UserByName(const std::string& name, UserId& user, unsigned& group) {
    const passwd* pw = ::getpwnam(name.c_str());
    if (!pw) {
        return false;
    }
    user = pw->pw_uid;
    group = pw->pw_gid;
    return true;
}

TStatus SetOwner(const std::string& path, UserId user, unsigned group) {
    if (::chown(path.c_str(), user, static_cast<gid_t>(group)) != 0) {
        return {ErrnoText(errno)};
    }
    return {};
}

unsigned CreationMask() {
    // Reading the mask means setting it: put it straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<unsigned>(mask);
}

long long DescriptorOffset(int fd) {
    return static_cast<long long>(::lseek(fd, 0, SEEK_CUR));
}

bool OpenedReadOnly(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) == O_RDONLY;
}

long ReadAt(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
    return static_cast<long>(::pread(fd, buffer, size, static_cast<off_t>(offset)));
}

TResult<CFileHandle> CreateUniqueFile(const std::string& prefix, std::string& path) {
    path = prefix + "XXXXXX";
    CFileHandle file(::mkostemp(path.data(), O_CLOEXEC));
    if (!file.Valid()) {
        return TResult<CFileHandle>::Fail(ErrnoText(errno));
    }
    return TResult<CFileHandle>::Of(std::move(file));
}

bool ParseIpv4(const std::string& text, std::uint32_t& address) {
    in_addr a{};
    if (::inet_pton(AF_INET, text.c_str(), &a) != 1) {
        return false;
    }
    address = ntohl(a.s_addr);
    return true;
}

}  // namespace np::sys
