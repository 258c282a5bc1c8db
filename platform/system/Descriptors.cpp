#include "platform/system/Descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <vector>

namespace np::sys {

TStatus WriteFully(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return {ErrnoText(errno)};
        }
        if (n == 0) {
            return {"short write"};
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

TResult<std::string> ReadToEnd(int fd) {
    std::string all;
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return TResult<std::string>::Fail(ErrnoText(errno));
        }
        if (n == 0) {
            break;
        }
        all.append(buf, static_cast<std::size_t>(n));
    }
    return TResult<std::string>::Of(std::move(all));
}

TStatus SyncFile(int fd) {
    if (::fsync(fd) != 0) {
        return {ErrnoText(errno)};
    }
    return {};
}

TStatus Rewind(int fd) {
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        return {ErrnoText(errno)};
    }
    return {};
}

bool StandardErrorIsOpen() {
    return ::fcntl(2, F_GETFD) != -1;
}

void IgnoreBrokenPipe() {
    ::signal(SIGPIPE, SIG_IGN);
}

TResult<EPathKind> PathKind(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return TResult<EPathKind>::Fail(ErrnoText(errno));
    }
    return TResult<EPathKind>::Of(S_ISDIR(st.st_mode) ? EPathKind::Directory : EPathKind::Other);
}

TResult<std::string> WorkingDirectory() {
    std::vector<char> buf(4096);
    if (::getcwd(buf.data(), buf.size()) == nullptr) {
        return TResult<std::string>::Fail(ErrnoText(errno));
    }
    return TResult<std::string>::Of(std::string(buf.data()));
}

}  // namespace np::sys
