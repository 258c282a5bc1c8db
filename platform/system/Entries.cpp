#include "platform/system/Entries.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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

TEntryInfo EntryInfo(const std::string& path) {
    TEntryInfo info;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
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

bool ParseIpv4(const std::string& text, std::uint32_t& address) {
    in_addr a{};
    if (::inet_pton(AF_INET, text.c_str(), &a) != 1) {
        return false;
    }
    address = ntohl(a.s_addr);
    return true;
}

}  // namespace np::sys
