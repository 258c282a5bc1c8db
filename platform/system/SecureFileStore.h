// One protected text file at an exact path (the hosts file), read and replaced only through
// handles that never follow links: every parent up to the anchor folder must be a real folder,
// the content is read only from a single-link regular file, and a replacement is a fully
// written temporary file in the same folder renamed over the entry.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system/SysResult.h"

namespace np::sys {

constexpr std::size_t kSecureFileLimit = 4 * 1024 * 1024;

struct TFileSnapshot {
    bool exists = false;
    bool link = false;  // a symbolic link: the reparse point of this system
    bool directory = false;
    bool oversized = false;
    std::uint64_t size = 0;
    std::uint64_t linkCount = 0;
    unsigned mode = 0;
    std::string content;

    // Safe to read from and keep: exists as one regular single-link file within the limit.
    bool Safe() const { return exists && !link && !directory && !oversized && linkCount == 1; }
    // "missing", "reparse-point", "not-a-regular-file", "hardlink-count={n}", "oversized={n}" or empty.
    std::string UnsafeState() const;
};

class CSecureFileStore {
public:
    // `anchor` is the trusted folder the chain must reach; `path` lies below it.
    CSecureFileStore(std::string anchor, std::string path);

    const std::string& Path() const { return m_path; }
    std::string BackupPath() const { return m_path + ".brightwing.bak"; }
    std::string LeasePath() const { return m_path + ".brightwing-write.lock"; }

    TResult<TFileSnapshot> Read() const;
    // Atomically replaces the entry with `content`; `mode` keeps the old permission bits.
    TStatus Replace(const std::string& content, unsigned mode) const;
    // Writes the backup only when none exists; false when it existed or could not be written.
    bool CreateBackupIfMissing(const std::string& content) const;
    // Renames the entry (whatever it is except a folder: a link, a file with other names, a file too
    // large to read) to the backup name, or to a new unique backup name when that exists, without
    // opening it; the path it now has.
    TResult<std::string> MoveAside() const;

private:
    // Opens the parent folder through real folders only; -1 and an error otherwise.
    int OpenParent(std::string& error) const;

    std::string m_anchor;
    std::string m_path;
};

// The write lease beside the file: a token file created new, taken within 5 s, stale after 30 s.
class CFileLease {
public:
    explicit CFileLease(std::string path) : m_path(std::move(path)) {}
    ~CFileLease() { Release(); }
    CFileLease(const CFileLease&) = delete;
    CFileLease& operator=(const CFileLease&) = delete;

    bool Acquire(int waitMs = 5000, int pollMs = 50, int staleMs = 30000);
    void Release();
    bool Held() const { return m_fd >= 0; }
    const std::string& Token() const { return m_token; }

private:
    std::string m_path;
    std::string m_token;
    int m_fd = -1;
};

// 32 lower-case hex digits from the kernel's random source.
std::string NewGuidHex();

}  // namespace np::sys
