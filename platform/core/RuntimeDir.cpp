#include "platform/core/RuntimeDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/core/Environment.h"
namespace np {

bool MakeDirectories(const std::string& path, unsigned mode) {
    if (path.empty())
        return false;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        if (!MakeDirectories(path.substr(0, slash), mode))
            return false;
    }
    if (mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0)
        return true;
    return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string RuntimeDirectory() {
    std::string dir;
    if (auto over = GetEnv("NP_RUNTIME_DIR"); over && !over->empty()) {
        dir = *over;
    } else if (auto xdg = GetEnv("XDG_RUNTIME_DIR"); xdg && !xdg->empty()) {
        dir = *xdg + "/NorvoPlanora";
    } else {
        // Processes started outside the login session (no XDG_RUNTIME_DIR) still meet the
        // session's processes when the session folder exists.
        std::string session = "/run/user/" + std::to_string(getuid());
        struct stat st {};
        if (lstat(session.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid()) {
            dir = session + "/NorvoPlanora";
        } else {
            dir = "/tmp/NorvoPlanora-" + std::to_string(getuid());
        }
    }
    if (!MakeDirectories(dir, 0700))
        return {};
    // Under a shared /tmp another user could have made the folder first (or put a link there)
    // to reach our kernel objects and sockets: only a real folder of ours, closed to others, is
    // used.
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return {};
    if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0)
        return {};
    return dir;
}

std::string RuntimeSubdirectory(const char* name) {
    std::string dir = RuntimeDirectory();
    if (dir.empty())
        return {};
    dir += "/";
    dir += name;
    if (!MakeDirectories(dir, 0700))
        return {};
    return dir;
}

}  // namespace np
