#include "broker/worker/CleanupLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace np::broker::worker {

namespace {

std::string Lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

std::string LocalStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d:%03lld", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<long long>(ms));
    return buf;
}

}  // namespace

std::string ResolveLogPath(const std::optional<std::string>& given, const std::string& profile) {
    const std::string roaming = profile + "\\AppData\\Roaming\\";
    const std::string fallback = roaming + "Brightwing\\Crashpad\\reports\\main.log";
    if (!given) {
        return fallback;
    }
    auto parts = sys::SplitDrivePath(*given);
    if (!parts.Ok() || Lower(*given).rfind(Lower(roaming), 0) != 0) {
        return fallback;
    }
    const auto& c = parts.value;
    if (c.size() < 4 || Lower(c[c.size() - 1]) != "main.log" || Lower(c[c.size() - 2]) != "reports" ||
        Lower(c[c.size() - 3]) != "crashpad") {
        return fallback;
    }
    return *given;
}

sys::TStatus CCleanupLog::Append(const std::string& json) const {
    auto parts = sys::SplitDrivePath(m_path);
    if (!parts.Ok()) {
        return {"cleanup log path is not fully qualified"};
    }
    const auto& c = parts.value;
    int dir =
        ::open((m_files.SystemRoot() + "/" + c[0]).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        return {"cleanup log parent escapes its path root"};
    }
    for (std::size_t i = 1; i + 1 < c.size(); ++i) {
        int next = ::openat(dir, c[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && ::mkdirat(dir, c[i].c_str(), 0755) == 0) {
            next = ::openat(dir, c[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        ::close(dir);
        if (next < 0) {
            return {"cleanup log parent escapes its path root"};
        }
        dir = next;
    }
    int fd = ::openat(dir, c.back().c_str(),
                      O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    ::close(dir);
    if (fd < 0) {
        return {"cleanup log '" + m_path + "' is a reparse point or directory"};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        ::close(fd);
        return {"cleanup log '" + m_path + "' has an unsafe hard-link count"};
    }
    const std::string line = LocalStamp() + " [SECURITY-CLEANUP] " + json + "\r\n";
    const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    return ok ? sys::TStatus{} : sys::TStatus{"cleanup log write failed: " + sys::ErrnoText(errno)};
}

}  // namespace np::broker::worker
