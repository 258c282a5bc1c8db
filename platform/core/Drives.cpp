/*
 * Turns the mount table into lettered drives and answers the Windows drive queries from that list.
 * CurrentDrives gathers /proc/self/mounts, HOME and the disk labels, lets DrivesOf build the list,
 * and keeps the result for about a second in a mutex-guarded cache. The queries work on their own
 * copy of the list, so another thread may refresh the cache meanwhile. DrivesOf itself depends
 * only on its arguments.
 */
#include "platform/core/Drives.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/core/CodePage.h"
#include "platform/core/WinError.h"

namespace np {
namespace {

// /proc/self/mounts escapes blanks and a few others as \ooo.
std::string Unescape(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank. A first digit of at most 3 keeps octal
        // values within a byte (\377 is 255); a backslash with fewer than three characters after
        // it is kept as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                            (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

// Matches whole path components: "/media" covers "/media" and "/media/usb" but not "/mediaplayer".
// A prefix that ends in a slash, such as "/", covers whatever follows it.
bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix &&
           (s.size() == prefix.size() || s[prefix.size()] == '/' || prefix.back() == '/');
}

bool IsNetwork(std::string_view fs) {
    return fs == "nfs" || fs == "nfs4" || fs == "cifs" || fs == "smb3" || fs == "smbfs" || fs == "sshfs" ||
           fs == "fuse.sshfs" || fs == "9p" || fs == "afs";
}

// Places of the system itself, never a person's drive.
bool IsSystemPlace(std::string_view mount) {
    for (std::string_view p : {"/proc", "/sys", "/dev", "/run", "/boot", "/snap", "/var", "/tmp", "/usr",
                               "/etc", "/opt", "/srv", "/lib", "/bin", "/sbin"}) {
        if (StartsWith(mount, p)) {
            // Removable media are mounted below /run/media by desktops.
            return !StartsWith(mount, "/run/media");
        }
    }
    return false;
}

// The order of the tests decides: a network share or a disc mounted below /media is reported as
// remote or CD-ROM, and only other file systems there count as removable.
UINT TypeOf(std::string_view mount, std::string_view fs) {
    if (IsNetwork(fs)) {
        return DRIVE_REMOTE;
    }
    if (fs == "iso9660" || fs == "udf") {
        return DRIVE_CDROM;
    }
    if (StartsWith(mount, "/media") || StartsWith(mount, "/run/media")) {
        return DRIVE_REMOVABLE;
    }
    if (fs == "tmpfs" || fs == "ramfs") {
        return DRIVE_RAMDISK;
    }
    return DRIVE_FIXED;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The entries are links to device nodes. realpath turns each into the plain form, such as
// /dev/sdb1, which DrivesOf compares with the device column of the mount table. Without the
// directory the list is empty and labels fall back to mount point names.
std::vector<std::pair<std::string, std::string>> ReadLabels() {
    std::vector<std::pair<std::string, std::string>> labels;
    const char* dir = "/dev/disk/by-label";
    DIR* d = ::opendir(dir);
    if (!d) {
        return labels;
    }
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') {
            continue;
        }
        const std::string link = std::string(dir) + "/" + e->d_name;
        char target[PATH_MAX];
        if (::realpath(link.c_str(), target)) {
            labels.emplace_back(Unescape(e->d_name), target);
        }
    }
    ::closedir(d);
    return labels;
}

struct Cache {
    std::mutex m;
    std::vector<TDrive> drives;
    std::chrono::steady_clock::time_point read{};
    bool valid = false;
};

Cache& TheCache() {
    static Cache c;
    return c;
}

// The drive of a root path ("D:\"), by its letter.
std::optional<TDrive> DriveOfRoot(LPCWSTR root) {
    // Tested left to right, so an empty string is never read past its zero. Only the first two
    // characters count: "D:" works as well as "D:\".
    if (!root || !root[0] || root[1] != L':') {
        return std::nullopt;
    }
    const wchar_t letter = root[0] >= L'a' && root[0] <= L'z' ? static_cast<wchar_t>(root[0] - 32) : root[0];
    for (const TDrive& d : CurrentDrives()) {
        if (d.letter == letter) {
            return d;
        }
    }
    return std::nullopt;
}

}  // namespace

// A: and C: are in the result even when the table has no line for them; a matching line only fills
// in their device and file system. They keep the type DRIVE_FIXED, since TypeOf is asked only
// about the other mounts.
std::vector<TDrive> DrivesOf(std::string_view mounts, const std::string& home,
                             const std::vector<std::pair<std::string, std::string>>& labels) {
    std::vector<TDrive> drives;
    TDrive homeDrive;
    homeDrive.letter = L'A';
    homeDrive.mountPoint = home.empty() ? "/" : home;
    homeDrive.label = "主文件夹";
    TDrive rootDrive;
    rootDrive.letter = L'C';
    rootDrive.mountPoint = "/";
    rootDrive.label = "系统";
    std::vector<TDrive> others;
    std::istringstream lines{std::string(mounts)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, mount, fs;
        if (!(fields >> device >> mount >> fs)) {
            continue;
        }
        device = Unescape(device);
        mount = Unescape(mount);
        if (mount == "/") {
            // A later line for the same mount point replaces the earlier one here, while for the
            // lettered mounts below the first line is kept.
            rootDrive.device = device;
            rootDrive.fsType = fs;
            continue;
        }
        if (mount == home) {
            homeDrive.device = device;
            homeDrive.fsType = fs;
            continue;
        }
        // Keeps disks and network shares; a line such as "proc /proc proc" is neither and gets no
        // letter.
        const bool real = device.rfind("/dev/", 0) == 0 || IsNetwork(fs);
        // The home folder is the path and the mount the prefix: with home "/home/u" a mount at
        // "/home" is dropped, while one at "/home/u/usb" goes on to get a letter. An empty home
        // drops nothing by this test.
        if (!real || IsSystemPlace(mount) || StartsWith(home, mount)) {
            continue;  // a pseudo file system, the system's own, or one above the home folder
        }
        if (std::any_of(others.begin(), others.end(),
                        [&](const TDrive& d) { return d.mountPoint == mount; })) {
            continue;
        }
        TDrive d;
        d.mountPoint = mount;
        d.device = device;
        d.fsType = fs;
        d.type = TypeOf(mount, fs);
        // "/media/u/STICK" is called "STICK" unless a disk label for the same device replaces it.
        d.label = BaseName(mount);
        for (const auto& [label, labelled] : labels) {
            if (labelled == device) {
                d.label = label;
            }
        }
        others.push_back(d);
    }
    drives.push_back(homeDrive);
    drives.push_back(rootDrive);
    wchar_t letter = L'D';
    for (TDrive& d : others) {
        // D to Z leaves room for 23 mounts; further ones get no drive. Letters follow the position
        // in the table, so when D: is unmounted, the former E: becomes D: at the next read.
        if (letter > L'Z') {
            break;
        }
        d.letter = letter++;
        drives.push_back(d);
    }
    return drives;
}

std::vector<TDrive> CurrentDrives() {
    Cache& c = TheCache();
    // Held while the table is read, so threads that arrive meanwhile wait and then share the new
    // list. The returned copy is also made before the lock is released.
    std::lock_guard<std::mutex> lock(c.m);
    const auto now = std::chrono::steady_clock::now();
    // The steady clock keeps the cache's age right when the system time is changed.
    if (!c.valid || now - c.read > std::chrono::seconds(1)) {
        std::ifstream in("/proc/self/mounts");
        std::stringstream text;
        text << in.rdbuf();
        const char* home = std::getenv("HOME");
        c.drives = DrivesOf(text.str(), home ? home : "", ReadLabels());
        c.read = now;
        c.valid = true;
    }
    return c.drives;
}

std::optional<std::string> DriveMountPoint(wchar_t letter) {
    const wchar_t upper = letter >= L'a' && letter <= L'z' ? static_cast<wchar_t>(letter - 32) : letter;
    // Answered without reading the mount table.
    if (upper == L'C') {
        return std::nullopt;
    }
    for (const TDrive& d : CurrentDrives()) {
        if (d.letter == upper) {
            return d.mountPoint;
        }
    }
    return std::nullopt;
}

}  // namespace np

DWORD GetLogicalDrives() {
    DWORD mask = 0;
    for (const np::TDrive& d : np::CurrentDrives()) {
        // Drives A:, C: and D: set bits 0, 2 and 3, a mask of 1 + 4 + 8 = 13.
        mask |= 1u << (d.letter - L'A');
    }
    return mask;
}

DWORD GetLogicalDriveStringsW(DWORD bufferChars, LPWSTR buffer) {
    std::wstring all;
    for (const np::TDrive& d : np::CurrentDrives()) {
        all.push_back(d.letter);
        all += L":\\";
        all.push_back(L'\0');
    }
    // Each drive takes four characters, so two drives need 8 and the final zero makes 9. A buffer
    // of 8 is left untouched and the answer is 8; one of 9 is filled and the answer is also 8. A
    // caller therefore knows the list was written when the result is below bufferChars.
    if (!buffer || bufferChars < all.size() + 1) {
        return static_cast<DWORD>(all.size());
    }
    std::copy(all.begin(), all.end(), buffer);
    buffer[all.size()] = 0;
    return static_cast<DWORD>(all.size());
}

UINT GetDriveTypeW(LPCWSTR root) {
    auto d = np::DriveOfRoot(root);
    return d ? d->type : DRIVE_NO_ROOT_DIR;
}

BOOL GetVolumeInformationW(LPCWSTR root, LPWSTR label, DWORD labelChars, LPDWORD serial, LPDWORD maxComponent,
                           LPDWORD flags, LPWSTR fsName, DWORD fsNameChars) {
    auto d = np::DriveOfRoot(root);
    if (!d) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // Reports whether the text fits with its zero; an output the caller did not ask for counts as
    // a success.
    auto copy = [](const std::wstring& text, LPWSTR out, DWORD chars) {
        if (!out || chars == 0) {
            return true;
        }
        if (text.size() + 1 > chars) {
            return false;
        }
        std::copy(text.begin(), text.end(), out);
        out[text.size()] = 0;
        return true;
    };
    // The label is copied before the file-system name is tried, so it may already be filled in
    // when the call fails with ERROR_BAD_LENGTH.
    if (!copy(np::WideFromUtf8(d->label), label, labelChars) ||
        !copy(np::WideFromUtf8(d->fsType), fsName, fsNameChars)) {
        SetLastError(ERROR_BAD_LENGTH);
        return FALSE;
    }
    if (serial) {
        // Stable for a device: its name hashed (FNV-1a).
        DWORD h = 2166136261u;
        // The mount point is hashed along with the device, so A: gets a value of its own input
        // even when its device is empty because the home folder is no separate mount.
        for (unsigned char c : d->device + d->mountPoint) {
            h = (h ^ c) * 16777619u;
        }
        *serial = h;
    }
    if (maxComponent) {
        *maxComponent = 255;
    }
    if (flags) {
        *flags = 0x3;  // names keep their case, and case matters, as on this system
    }
    return TRUE;
}
