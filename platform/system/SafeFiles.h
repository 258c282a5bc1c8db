// Files of the protected system under a system root, reached only by handles that never follow
// links: drive paths ("C:\dir\file") are checked and mapped to <root>/<drive letter>/dir/file,
// every ancestor is opened as a real folder and held while the leaf is inspected or changed.
// Hard-linked files are never deleted or persisted; a link is removed as itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/SysResult.h"

namespace np::sys {

// Checks a fully qualified local drive path and returns its components (drive letter first,
// upper-cased). Errors are the texts the cleanup reports.
TResult<std::vector<std::string>> SplitDrivePath(const std::string& path);

class CSafeFiles {
public:
    explicit CSafeFiles(std::string systemRoot) : m_root(std::move(systemRoot)) {}

    const std::string& SystemRoot() const { return m_root; }
    // The Linux path that stands for a drive path (the path is checked first).
    TResult<std::string> HostPath(const std::string& drivePath) const;

    // Deletes a file, a link or (with allowTree) a folder tree; false when nothing was there.
    // evidencePath, when given, must lie strictly inside the tree and is deleted last.
    TResult<bool> DeletePath(const std::string& drivePath, bool allowTree,
                             const std::optional<std::string>& evidencePath = std::nullopt) const;

    // "VVVVVVVV:HHHHHHHH:LLLLLLLL:F" (device, inode high and low, F file / R link); empty value when
    // the target is missing or a real folder.
    TResult<std::string> CapturePinnedIdentity(const std::string& drivePath) const;
    // 1 deleted, 0 nothing there any more, 2 something else stands there now (left alone).
    TResult<int> DeletePinnedIdentity(const std::string& drivePath, const std::string& token) const;

    static bool IsIdentityToken(const std::string& token);

private:
    std::string m_root;
};

}  // namespace np::sys
