#include "platform/core/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "platform/core/RuntimeDir.h"

namespace np {

namespace {

std::string ParentOf(const std::string& p) {
    std::size_t slash = p.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : p.substr(0, slash);
}

bool WriteAll(int fd, const std::string& content) {
    std::size_t done = 0;
    while (done < content.size()) {
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string content;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof(buf));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            close(fd);
            errno = err;
            return std::nullopt;
        }
        if (n == 0)
            break;
        content.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    return content;
}

bool WriteFileAtomic(const std::string& path, const std::string& content, bool durable) {
    std::string dir = ParentOf(path);
    if (!MakeDirectories(dir, 0777))
        return false;
    // A fresh name beside the target; open() applies the umask itself (changing the process
    // umask to read it would race with other threads creating files).
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    // Keep the permissions of the file being replaced.
    struct stat st {};
    if (stat(path.c_str(), &st) == 0)
        fchmod(fd, st.st_mode & 07777);
    // The rename alone keeps a crashing program from leaving a half-written file; flushing to
    // the disk as well costs milliseconds per write, so only callers that must survive a power
    // cut ask for it (file systems order a replacing rename after the new data anyway).
    bool ok = WriteAll(fd, content) && (!durable || fsync(fd) == 0);
    int err = errno;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        if (ok)
            err = errno;
        unlink(temp.c_str());
        errno = err;
        return false;
    }
    if (durable) {
        int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            fsync(dfd);
            close(dfd);
        }
    }
    return true;
}

bool UpdateFileLocked(
    const std::string& path,
    const std::function<std::optional<std::string>(const std::optional<std::string>&)>& update,
    bool durable) {
    if (!MakeDirectories(ParentOf(path), 0777))
        return false;
    // The lock lives on a companion file: the target itself is replaced by every update, so a
    // lock on it would guard a file that is no longer there.
    std::string lockPath = ParentOf(path) + "/." + path.substr(path.find_last_of('/') + 1) + ".lock";
    int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lockFd < 0)
        return false;
    int r;
    do {
        r = flock(lockFd, LOCK_EX);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        int err = errno;
        close(lockFd);
        errno = err;
        return false;
    }
    std::optional<std::string> current = ReadWholeFile(path);
    bool ok = true;
    int err = 0;
    if (!current && errno != ENOENT) {
        ok = false;
        err = errno;
    } else if (std::optional<std::string> next = update(current)) {
        ok = WriteFileAtomic(path, *next, durable);
        err = errno;
    }
    close(lockFd);
    errno = err;
    return ok;
}

bool WriteFileNoFollow(const std::string& path, const void* data, std::size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, std::string(static_cast<const char*>(data), size));
    const int err = errno;
    const bool closed = close(fd) == 0;
    if (!written)
        errno = err;
    return written && closed;
}

std::optional<std::string> ReadPrivateFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return std::nullopt;
    }
    if ((st.st_mode & 077) != 0)
        fchmod(fd, 0600);
    std::string content;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        content.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    return content;
}

bool WritePrivateFile(const std::string& path, const std::string& content) {
    const std::string temp = path + ".tmp";
    unlink(temp.c_str());
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, content);
    fchmod(fd, 0600);
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        unlink(temp.c_str());
        errno = err;
        return false;
    }
    return true;
}

}  // namespace np
