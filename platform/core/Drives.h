// Drives: the places a person opens files from, as drive letters. The home folder is drive A:, the
// file system's root C: (as every "C:\" path of the program has always meant), and each further
// mounted file system of the person (removable media, network shares, other disks) D: onwards, in
// the order the system mounted them. A path on one of those letters resolves under its mount point.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/WinTypes.h"

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

// Bit n set: drive 'A' + n exists.
DWORD GetLogicalDrives();
// "A:\", "C:\", ... each ended by a zero, the list by another; the characters needed (without the
// last zero) when the buffer is too small, as Windows answers.
DWORD GetLogicalDriveStringsW(DWORD bufferChars, LPWSTR buffer);
UINT GetDriveTypeW(LPCWSTR root);
// The drive's label ("主文件夹" for the home folder, the file system's own label or its mount
// point's name otherwise), a serial number made from its device, and its file-system type.
BOOL GetVolumeInformationW(LPCWSTR root, LPWSTR label, DWORD labelChars, LPDWORD serial, LPDWORD maxComponent,
                           LPDWORD flags, LPWSTR fsName, DWORD fsNameChars);

namespace np {

struct TDrive {
    wchar_t letter = 0;
    std::string mountPoint;  // this system's path
    std::string device;
    std::string fsType;
    std::string label;
    UINT type = DRIVE_FIXED;
};

// The drives of a mount table (the text of /proc/self/mounts) for a home folder; labels is the
// content of /dev/disk/by-label as (label, device) pairs.
std::vector<TDrive> DrivesOf(std::string_view mounts, const std::string& home,
                             const std::vector<std::pair<std::string, std::string>>& labels);

// The drives of this system now (read again at most once a second).
std::vector<TDrive> CurrentDrives();

// The mount point a drive letter stands for; nothing for C: and for letters that are no drive (they
// mean the root, as before drives had mount points).
std::optional<std::string> DriveMountPoint(wchar_t letter);

}  // namespace np
