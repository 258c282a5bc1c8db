#include "platform/core/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool WriteFileAtomic(const std::string& path, const std::string& content) {
    std::string dir = ParentOf(path);
    if (!MakeDirectories(dir, 0777))
        return false;
    std::string pattern = path + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // Keep the permissions of the file being replaced (mkostemp makes 0600).
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        fchmod(fd, st.st_mode & 07777);
    } else {
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    bool ok = WriteAll(fd, content) && fsync(fd) == 0;
    int err = errno;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(name.data(), path.c_str()) != 0) {
        if (ok)
            err = errno;
        unlink(name.data());
        errno = err;
        return false;
    }
    // Make the rename itself durable.
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

bool UpdateFileLocked(
    const std::string& path,
    const std::function<std::optional<std::string>(const std::optional<std::string>&)>& update) {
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
        ok = WriteFileAtomic(path, *next);
        err = errno;
    }
    close(lockFd);
    errno = err;
    return ok;
}

}  // namespace np
