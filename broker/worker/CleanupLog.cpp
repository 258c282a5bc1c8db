/*
 * Chooses the file that cleanup events are logged to and appends stamped lines to it.
 * ResolveLogPath accepts a given path only in one place and shape and otherwise returns the
 * default; Append leaves the file access to AppendUnderRoot and turns its refusals into error
 * texts.
 */
#include "broker/worker/CleanupLog.h"

#include "platform/system/Entries.h"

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
    // Milliseconds within the current second: 1234567 ms since the epoch leave 567.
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
    // The prefix ends in a backslash, so a sibling folder such as "Roaming2" does not match.
    // Letter case is ignored.
    if (!parts.Ok() || Lower(*given).rfind(Lower(roaming), 0) != 0) {
        return fallback;
    }
    const auto& c = parts.value;
    // The size test comes first and keeps the three indexes from the end in range. The folder
    // above "crashpad" is not checked, so "Roaming\Other\Crashpad\reports\main.log" is accepted.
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
    const std::string line = LocalStamp() + " [SECURITY-CLEANUP] " + json + "\r\n";
    std::string error;
    // WriteFailed alone leaves the switch, because its message needs the text in error.
    switch (sys::AppendUnderRoot(m_files.SystemRoot(), parts.value, line, error)) {
        case sys::EAppendRefusal::None:
            return {};
        case sys::EAppendRefusal::ParentNotReal:
            return {"cleanup log parent escapes its path root"};
        case sys::EAppendRefusal::NotAFile:
            return {"cleanup log '" + m_path + "' is a reparse point or directory"};
        case sys::EAppendRefusal::LinkCount:
            return {"cleanup log '" + m_path + "' has an unsafe hard-link count"};
        case sys::EAppendRefusal::WriteFailed:
            break;
    }
    return {"cleanup log write failed: " + error};
}

}  // namespace np::broker::worker
