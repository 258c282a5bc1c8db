/*
 * Reads, replaces, backs up and moves aside one file below an anchor folder, and provides a lease
 * that keeps writers apart. The four file operations begin with OpenParent, whose descriptor they
 * must close, and then name the entry relative to that folder. Read reports links, extra hard
 * links and excess size through snapshot flags with empty content, and UnsafeState turns the flags
 * into text. The store doesn't take the lease itself, so a caller that needs exclusion has to hold
 * a CFileLease around its calls.
 */
#include "platform/system/SecureFileStore.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace np::sys {

namespace {

// The list counts only when ok is true, since a refusal midway returns the parts collected so far.
// Anchor /etc with /etc/x/hosts gives {x, hosts}. The character after the anchor must be '/', so
// /etcetera/hosts isn't below /etc. Pass the anchor without a trailing slash, or ordinary paths
// won't match.
std::vector<std::string> SplitBelow(const std::string& anchor, const std::string& path, bool& ok) {
    std::vector<std::string> parts;
    ok = path.size() > anchor.size() + 1 && path.compare(0, anchor.size(), anchor) == 0 &&
         path[anchor.size()] == '/';
    if (!ok) {
        return parts;
    }
    std::string rest = path.substr(anchor.size() + 1);
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = rest.find('/', start);
        if (end == std::string::npos) {
            end = rest.size();
        }
        std::string c = rest.substr(start, end - start);
        // Dot components are refused and not resolved, so the text can't lead back out of the
        // anchor.
        if (c.empty() || c == "." || c == "..") {
            ok = false;
            return parts;
        }
        parts.push_back(c);
        start = end + 1;
    }
    return parts;
}

// write may take fewer bytes than asked, so each round goes on from done, and an interrupted call
// is repeated. A return of 0 counts as failure, which keeps the loop from spinning. Empty data
// succeeds without a call.
bool WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole string is returned.
std::string Leaf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

}  // namespace

// The order decides which reason is named when several apply. The folder test must precede the
// count, because a folder normally has more than one link. The result is empty exactly when Safe()
// is true.
std::string TFileSnapshot::UnsafeState() const {
    if (!exists) {
        return "missing";
    }
    if (link) {
        return "reparse-point";
    }
    if (directory) {
        return "not-a-regular-file";
    }
    if (linkCount != 1) {
        return "hardlink-count=" + std::to_string(linkCount);
    }
    if (oversized) {
        return "oversized=" + std::to_string(size);
    }
    return {};
}

std::string NewGuidHex() {
    unsigned char bytes[16] = {};
    std::size_t got = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted, so the loop fills the array
    // from got onwards.
    while (got < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        }
    }
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

CSecureFileStore::CSecureFileStore(std::string anchor, std::string path)
    : m_anchor(std::move(anchor)), m_path(std::move(path)) {}

// On success the caller owns the returned descriptor and must close it. On failure nothing stays
// open.
int CSecureFileStore::OpenParent(std::string& error) const {
    bool ok = false;
    std::vector<std::string> parts = SplitBelow(m_anchor, m_path, ok);
    if (!ok) {
        error = "operation is restricted to the exact system hosts path";
        return -1;
    }
    // O_NOFOLLOW guards only the last component of a path, so links above the anchor are followed
    // as usual. For that reason the levels below it are opened one at a time.
    int fd = ::open(m_anchor.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = "hosts parent is missing, not a directory, or a reparse point: " + m_anchor;
        return -1;
    }
    std::string sofar = m_anchor;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        sofar += "/" + parts[i];
        // The older folder is closed before next is tested, so neither outcome leaks a descriptor.
        int next = ::openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        if (next < 0) {
            error = "hosts parent is missing, not a directory, or a reparse point: " + sofar;
            return -1;
        }
        fd = next;
    }
    return fd;
}

TResult<TFileSnapshot> CSecureFileStore::Read() const {
    using R = TResult<TFileSnapshot>;
    std::string error;
    int dir = OpenParent(error);
    if (dir < 0) {
        return R::Fail(error);
    }
    TFileSnapshot snap;
    const std::string leaf = Leaf(m_path);
    struct stat st {};
    if (::fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // Saved first because close may overwrite errno.
        int err = errno;
        ::close(dir);
        if (err == ENOENT) {
            return R::Of(snap);
        }
        return R::Fail("failed to inspect " + m_path + ": " + ErrnoText(err));
    }
    snap.exists = true;
    snap.link = S_ISLNK(st.st_mode);
    snap.directory = S_ISDIR(st.st_mode);
    snap.linkCount = st.st_nlink;
    snap.size = static_cast<std::uint64_t>(st.st_size);
    snap.mode = st.st_mode & 07777;
    // The flags, size and mode are filled in already, so the caller can still name the reason.
    if (snap.link || snap.linkCount != 1) {
        ::close(dir);
        return R::Of(snap);  // the content of an unsafe entry is never read
    }
    // Reached only by a folder with a link count of 1, which some file systems report. Other
    // folders left at the test above with directory set, so a caller has to expect both forms.
    if (snap.directory) {
        ::close(dir);
        return R::Fail("expected a regular file but found a directory: " + m_path);
    }
    if (snap.size > kSecureFileLimit) {
        snap.oversized = true;
        ::close(dir);
        return R::Of(snap);
    }
    // O_NONBLOCK keeps the open from waiting if the entry has become a FIFO; the S_ISREG test
    // below then refuses it.
    int fd = ::openat(dir, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    ::close(dir);
    if (fd < 0) {
        return R::Fail("failed to open " + m_path + ": " + ErrnoText(errno));
    }
    struct stat opened {};
    ::fstat(fd, &opened);
    std::string content;
    char buf[65536];
    ssize_t n;
    // The limit is enforced again while reading, since the file can grow after the size test.
    // content ends at most one buffer, 65536 bytes, above the limit, which is enough to mark it
    // oversized.
    while ((n = ::read(fd, buf, sizeof buf)) > 0 && content.size() <= kSecureFileLimit) {
        content.append(buf, static_cast<std::size_t>(n));
    }
    struct stat after {};
    ::fstat(fd, &after);
    ::close(fd);
    // Comparing opened with st shows whether the name led to another object by the time of the
    // open. Comparing after with opened shows a change of size during the read.
    if (opened.st_ino != st.st_ino || opened.st_dev != st.st_dev || after.st_size != opened.st_size ||
        !S_ISREG(opened.st_mode)) {
        return R::Fail("hosts file changed while it was being read");
    }
    if (content.size() > kSecureFileLimit) {
        snap.oversized = true;
        return R::Of(snap);
    }
    // A UTF-8 byte-order mark is not part of the text.
    if (content.rfind("\xEF\xBB\xBF", 0) == 0) {
        // snap.size keeps the size on disk, so it can be three more than the length of content.
        content.erase(0, 3);
    }
    snap.content = std::move(content);
    return R::Of(snap);
}

TStatus CSecureFileStore::Replace(const std::string& content, unsigned mode) const {
    if (content.size() > kSecureFileLimit) {
        return {"replacement hosts content exceeds the safety limit"};
    }
    std::string error;
    int dir = OpenParent(error);
    if (dir < 0) {
        return {error};
    }
    std::string temp;
    int fd = -1;
    // Only a name that is taken earns another try; other errors end the loop at once. The file is
    // made in the target's folder so that the rename stays within one file system.
    for (int attempt = 0; attempt < 10 && fd < 0; ++attempt) {
        temp = ".hosts.brightwing." + NewGuidHex() + ".tmp";
        fd = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        ::close(dir);
        return {"failed to create a unique hosts replacement file"};
    }
    // The message is built before this runs, so it still sees the errno of the failed step and not
    // that of the clean-up.
    auto fail = [&](const std::string& message) {
        ::close(fd);
        ::unlinkat(dir, temp.c_str(), 0);
        ::close(dir);
        return TStatus{message};
    };
    // Data and mode are synced before the rename, so a crash can't leave the real name on a
    // half-written file. The file stays at 0600 while it is filled; fchmod then sets the mode
    // unaffected by the umask, and the mask 0777 drops set-id and sticky bits that a mode from
    // Read may carry.
    if (!WriteAll(fd, content) || ::fsync(fd) != 0 || ::fchmod(fd, mode & 0777) != 0 || ::fsync(fd) != 0) {
        return fail("failed to write the hosts replacement: " + ErrnoText(errno));
    }
    const std::string leaf = Leaf(m_path);
    struct stat st {};
    // A missing entry is fine, as the rename then creates it. rename would refuse a folder too;
    // this test gives the clearer message.
    if (::fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        return fail("refusing to replace a regular directory at the hosts path");
    }
    // rename replaces a link itself, never the file it points at.
    if (::renameat(dir, temp.c_str(), dir, leaf.c_str()) != 0) {
        return fail("rename of the hosts replacement failed: " + ErrnoText(errno));
    }
    ::fsync(dir);
    ::close(fd);
    ::close(dir);
    // The sync of the folder just done is what puts the rename itself on disk, beyond the file's
    // own data.
    return {};
}

bool CSecureFileStore::CreateBackupIfMissing(const std::string& content) const {
    if (content.size() > kSecureFileLimit) {
        return false;
    }
    std::string error;
    int dir = OpenParent(error);
    if (dir < 0) {
        return false;
    }
    // O_EXCL makes the test for an existing backup and its creation one step, so two callers can't
    // both create it.
    int fd =
        ::openat(dir, Leaf(BackupPath()).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    ::close(dir);
    if (fd < 0) {
        return false;
    }
    bool ok = WriteAll(fd, content) && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

TResult<std::string> CSecureFileStore::MoveAside() const {
    using R = TResult<std::string>;
    std::string error;
    int dir = OpenParent(error);
    if (dir < 0) {
        return R::Fail(error);
    }
    const std::string leaf = Leaf(m_path);
    struct stat st {};
    if (::fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) {
        ::close(dir);
        return R::Fail("the hosts entry is missing or a folder and is not moved aside");
    }
    // An existing backup is an earlier original: it is never replaced.
    std::string aside = Leaf(BackupPath());
    // RENAME_NOREPLACE lets the kernel refuse a taken name with EEXIST, so no gap lies between a
    // check and the rename.
    int rc = ::renameat2(dir, leaf.c_str(), dir, aside.c_str(), RENAME_NOREPLACE);
    for (int attempt = 0; attempt < 10 && rc != 0 && errno == EEXIST; ++attempt) {
        aside = Leaf(m_path) + ".brightwing-unsafe." + NewGuidHex() + ".bak";
        rc = ::renameat2(dir, leaf.c_str(), dir, aside.c_str(), RENAME_NOREPLACE);
    }
    // Kept for the message, since fsync and close may change errno.
    const int err = errno;
    ::fsync(dir);
    ::close(dir);
    if (rc != 0) {
        return R::Fail("the unsafe hosts entry could not be moved aside: " + ErrnoText(err));
    }
    // Keeps the folder part with its slash: /etc/hosts and the aside name hosts.brightwing.bak
    // give /etc/hosts.brightwing.bak.
    return R::Of(m_path.substr(0, m_path.rfind('/') + 1) + aside);
}

bool CFileLease::Acquire(int waitMs, int pollMs, int staleMs) {
    using Clock = std::chrono::steady_clock;
    // The wait is measured on the steady clock, so setting the system time doesn't stretch or cut
    // it. The age of the lease file needs the system clock, because file times come from it.
    const auto start = Clock::now();
    while (true) {
        int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            m_token = std::to_string(::getpid()) + ":" +
                      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()) +
                      ":" + NewGuidHex();
            // Release knows its own lease by the full token, so a file with a partial one is
            // removed at once.
            if (!WriteAll(fd, m_token) || ::fsync(fd) != 0) {
                ::close(fd);
                ::unlink(m_path.c_str());
                return false;
            }
            m_fd = fd;
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
        struct stat st {};
        if (::lstat(m_path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            const auto age =
                std::chrono::system_clock::now() -
                std::chrono::system_clock::time_point(std::chrono::seconds(st.st_mtim.tv_sec) +
                                                      std::chrono::nanoseconds(st.st_mtim.tv_nsec));
            // Nothing here refreshes the file's time, so the age counts from when the token was
            // written. A holder must finish within staleMs, or a waiter may take the lease over. A
            // time in the future gives a negative age and isn't stale.
            if (age >= std::chrono::milliseconds(staleMs)) {
                ::unlink(m_path.c_str());
                // Tries to create the file again without sleeping; another waiter may still get
                // there first.
                continue;
            }
        }
        // Tested after an attempt, so even waitMs = 0 tries once. The last sleep can overrun the
        // limit by about pollMs.
        if (Clock::now() - start >= std::chrono::milliseconds(waitMs)) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
}

void CFileLease::Release() {
    // Makes a second call, or the destructor after an explicit Release, do nothing.
    if (m_fd < 0) {
        return;
    }
    ::close(m_fd);
    m_fd = -1;
    // Only our own lease is removed; a taker of a stale lease keeps theirs.
    int fd = ::open(m_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        // One byte longer than the token, so a longer file gives a larger n and isn't taken for
        // our own.
        std::string content(m_token.size() + 1, '\0');
        ssize_t n = ::read(fd, content.data(), content.size());
        ::close(fd);
        if (n == static_cast<ssize_t>(m_token.size()) && content.compare(0, m_token.size(), m_token) == 0) {
            ::unlink(m_path.c_str());
        }
    }
}

}  // namespace np::sys
