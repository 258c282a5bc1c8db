// Drives: which mounted file systems a person sees as drives, their letters, labels and kinds, and
// paths on their letters resolving below their mount points.
#include <gtest/gtest.h>

#include "platform/core/Drives.h"
#include "platform/core/Path.h"

namespace np {
namespace {

// A mount table in the /proc/mounts format, mixing system mounts with ones a person would use. It
// holds an escaped space (\040 in the USB disk's path), /data listed twice and a /home that
// contains the home folder.
constexpr const char* kMounts =
    "overlay / overlay rw,relatime 0 0\n"
    "proc /proc proc rw 0 0\n"
    "sysfs /sys sysfs ro 0 0\n"
    "tmpfs /dev/shm tmpfs rw 0 0\n"
    "/dev/sda1 /boot/efi vfat rw 0 0\n"
    "/dev/sda3 /home ext4 rw 0 0\n"
    "/dev/sdb1 /media/user/U\\040DISK vfat rw 0 0\n"
    "//server/share /mnt/share cifs rw 0 0\n"
    "/dev/sr0 /run/media/user/CDROM iso9660 ro 0 0\n"
    "/dev/sdc1 /data ext4 rw 0 0\n"
    "/dev/sdc1 /data ext4 rw 0 0\n"
    "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
    "tmpfs /run/user/1000 tmpfs rw 0 0\n";

TEST(Drives, HomeFirstThenRootThenThePersonsFileSystems) {
    // The last argument maps a volume label to its device. /dev/sdc1 therefore shows that label,
    // while the other mounted file systems take the last part of their mount point, such as
    // "share" for /mnt/share.
    const auto drives = DrivesOf(kMounts, "/home/user", {{"资料盘", "/dev/sdc1"}});
    // A is the home folder and C the root; B is skipped and the rest count up from D in table
    // order. The proc, sysfs, tmpfs, /boot/efi and /snap mounts get no letter, and the repeated
    // /data gets just one.
    const struct {
        wchar_t letter;
        const char* mount;
        const char* label;
        UINT type;
    } expected[] = {
        {L'A', "/home/user", "主文件夹", DRIVE_FIXED},           {L'C', "/", "系统", DRIVE_FIXED},
        {L'D', "/media/user/U DISK", "U DISK", DRIVE_REMOVABLE}, {L'E', "/mnt/share", "share", DRIVE_REMOTE},
        {L'F', "/run/media/user/CDROM", "CDROM", DRIVE_CDROM},   {L'G', "/data", "资料盘", DRIVE_FIXED},
    };
    ASSERT_EQ(drives.size(), std::size(expected));
    for (size_t i = 0; i < drives.size(); ++i) {
        EXPECT_EQ(drives[i].letter, expected[i].letter);
        EXPECT_EQ(drives[i].mountPoint, expected[i].mount);
        EXPECT_EQ(drives[i].label, expected[i].label);
        EXPECT_EQ(drives[i].type, expected[i].type) << drives[i].mountPoint;
    }
    // /home holds the home folder: it is the home drive, not one of its own.
    EXPECT_EQ(DrivesOf("/dev/sda3 /home/user ext4 rw 0 0\n", "/home/user", {}).size(), 2u);
    // More file systems than letters: the letters run out at Z.
    std::string many;
    // A and C are taken, which leaves the 23 letters from D to Z for 40 mounts.
    for (int i = 0; i < 40; ++i) {
        many += "/dev/sdz" + std::to_string(i) + " /media/m" + std::to_string(i) + " vfat rw 0 0\n";
    }
    const auto lots = DrivesOf(many, "/home/user", {});
    EXPECT_EQ(lots.back().letter, L'Z');
}

TEST(Drives, TheLiveListAnswersAsWindowsDoes) {
    // Bit 0 stands for A, bit 1 for B and so on, so the masks 1 and 4 test A and C. These checks
    // run against the machine's real mounts and hold to what does not depend on them.
    const DWORD mask = GetLogicalDrives();
    EXPECT_TRUE(mask & 1u) << "the home folder is A:";
    EXPECT_TRUE(mask & 4u) << "the root is C:";
    // Each entry is four characters, as in "A:\" with its zero, and one more zero closes the list.
    // Room for 27 entries is more than the 26 letters can fill.
    wchar_t buffer[27 * 4 + 1];
    const DWORD n = GetLogicalDriveStringsW(27 * 4 + 1, buffer);
    ASSERT_GE(n, 8u);
    EXPECT_STREQ(buffer, L"A:\\");
    // The second entry follows the four characters of the first.
    EXPECT_STREQ(buffer + 4, L"C:\\");
    EXPECT_EQ(GetLogicalDriveStringsW(3, buffer), n) << "too small: the size needed";
    wchar_t label[260];
    wchar_t fs[32];
    DWORD serial = 0;
    ASSERT_TRUE(GetVolumeInformationW(L"A:\\", label, 260, &serial, nullptr, nullptr, fs, 32));
    EXPECT_STREQ(label, L"主文件夹");
    EXPECT_EQ(GetDriveTypeW(L"c:\\"), DRIVE_FIXED);
    EXPECT_EQ(GetDriveTypeW(L"B:\\"), DRIVE_NO_ROOT_DIR) << "B: is never a drive";
    EXPECT_FALSE(GetVolumeInformationW(L"nothing", label, 260, nullptr, nullptr, nullptr, nullptr, 0));
    // The label has four characters, so a buffer of two cannot hold it and the call fails.
    EXPECT_FALSE(GetVolumeInformationW(L"A:\\", label, 2, nullptr, nullptr, nullptr, nullptr, 0))
        << "label too long";
}

TEST(Drives, PathsOnADriveLieBelowItsMountPoint) {
    // The expected paths are built from HOME, since A: stands for the home folder of whoever runs
    // the test.
    const char* home = std::getenv("HOME");
    ASSERT_TRUE(home);
    EXPECT_EQ(PosixPath(L"A:\\图纸\\a.dwg"), std::string(home) + "/图纸/a.dwg");
    // A bare drive letter, here in lower case, resolves to the mount point with a closing slash.
    EXPECT_EQ(PosixPath(L"a:"), std::string(home) + "/");
    // C: and letters that are no drive stay the root, as always.
    EXPECT_EQ(PosixPath(L"C:\\x\\y.dwg"), "/x/y.dwg");
    // Bit 25 is Z. The check is skipped on a machine that has so many drives that Z is really in
    // use.
    if (!(GetLogicalDrives() & (1u << 25))) {
        EXPECT_EQ(PosixPath(L"Z:\\x"), "/x");
    }
}

}  // namespace
}  // namespace np
