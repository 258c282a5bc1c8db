// The worker's log file: the fixed "main.log" of the user's roaming data, appended to through
// folder handles that never follow links.
#pragma once

#include <optional>
#include <string>

#include "platform/system/SafeFiles.h"

namespace np::broker::worker {

// The given log path when it is the fixed log location inside the roaming data of `profile`
// ("...\Crashpad\reports\main.log"), else the default "Brightwing\Crashpad\reports\main.log".
std::string ResolveLogPath(const std::optional<std::string>& given, const std::string& profile);

class CCleanupLog {
public:
    CCleanupLog(const sys::CSafeFiles& files, std::string drivePath)
        : m_files(files), m_path(std::move(drivePath)) {}

    // Appends "yyyy-MM-dd HH:mm:ss:fff [SECURITY-CLEANUP] " + json + CRLF.
    sys::TStatus Append(const std::string& json) const;

private:
    const sys::CSafeFiles& m_files;
    std::string m_path;
};

}  // namespace np::broker::worker
