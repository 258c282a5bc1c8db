// A file whose read blocks until the test lets it go: a first-in-first-out special file, for tests
// that need a read to last exactly as long as they want.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>

namespace np::test {

// Makes the file; a reader that opens it waits until UnblockFile writes.
inline bool MakeBlockingFile(const std::filesystem::path& path) {
    return ::mkfifo(path.c_str(), 0600) == 0;
}

// Waits (at most 10 s) until a reader has the file open, then hands it `text` and ends the file.
inline bool UnblockFile(const std::filesystem::path& path, std::string_view text) {
    for (int i = 0; i < 1000; ++i) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            (void)!::write(fd, text.data(), text.size());
            ::close(fd);
            return true;
        }
        ::usleep(10000);
    }
    return false;
}

}  // namespace np::test
