/*
 * Checks drive paths as text, then inspects or deletes what they name under the system root. The
 * delete and identity calls share one route: SplitDrivePath validates the text, OpenAncestors
 * opens the folders one by one, and the leaf is then handled by name relative to the last open
 * folder. A target that isn't there is an ordinary result and not an error. A token from
 * CapturePinnedIdentity can be handed back later to DeletePinnedIdentity, which deletes only if a
 * token computed afresh is equal. HostPath stops after the text check and opens nothing.
 */
#include "platform/system/SafeFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>

namespace np::sys {

namespace {

// Applied to names from a caller's path and to names read from disk. Both '/' and '\' are refused,
// so a component can't add a level when paths are joined. Bytes are taken as unsigned, so UTF-8
// bytes of 128 and above aren't seen as negative and pass the control-character test.
bool ValidComponent(const std::string& c) {
    if (c.empty() || c == "." || c == "..") {
        return false;
    }
    for (unsigned char ch : c) {
        if (ch < 32 || ch == '\\' || ch == '/' || ch == ':' || ch == '"' || ch == '<' || ch == '>' ||
            ch == '|' || ch == '?' || ch == '*') {
            return false;
        }
    }
    // The early return for an empty name makes back() valid here. Windows path handling drops
    // trailing dots and spaces, so "log." and "log" could otherwise be two spellings of one file.
    return c.back() != ' ' && c.back() != '.';
}

// Sole owner of one descriptor, with -1 for none. Declaring the move operations removes the
// implicit copies, so two objects can't close the same number; a moved-from object holds -1 and
// closes nothing.
class CFd {
public:
    explicit CFd(int fd = -1) : m_fd(fd) {}
    CFd(CFd&& o) noexcept : m_fd(o.m_fd) { o.m_fd = -1; }
    CFd& operator=(CFd&& o) noexcept {
        if (this != &o) {
            Reset();
            m_fd = o.m_fd;
            o.m_fd = -1;
        }
        return *this;
    }
    ~CFd() { Reset(); }
    int Get() const { return m_fd; }
    void Reset() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = -1;
    }

private:
    int m_fd;
};

// Missing is kept apart from Failed because callers treat it as nothing to delete or identify,
// while Failed becomes an error or, in DeletePinnedIdentity, result 2.
enum class EWalk { Ok, Missing, Failed };

// Opens the drive folder and every ancestor of the leaf as real folders, in turn; the handles
// stay open (parents list) so no ancestor can be swapped while the leaf is handled.
struct TWalk {
    EWalk state = EWalk::Ok;
    std::string error;
    std::vector<CFd> chain;  // chain.back() is the leaf's parent
};

// Walks from the drive folder down to, but not including, the leaf: {"C", "a", "b"} opens root/C,
// then a relative to it, and leaves b to the caller. Each step starts at the previous descriptor,
// so a rename higher up can't redirect it. The chain may be empty or partly filled unless state is
// Ok, so check state before using chain.back().
TWalk OpenAncestors(const std::string& root, const std::vector<std::string>& comps,
                    const std::string& shown) {
    TWalk w;
    CFd drive(::open((root + "/" + comps[0]).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (drive.Get() < 0) {
        w.state = errno == ENOENT ? EWalk::Missing : EWalk::Failed;
        w.error = "open path without following reparse points: " + shown;
        return w;
    }
    w.chain.push_back(std::move(drive));
    std::string sofar = comps[0] + ":";
    // With only a drive and a leaf this loop doesn't run, and the drive folder is the leaf's
    // parent.
    for (std::size_t i = 1; i + 1 < comps.size(); ++i) {
        sofar += "\\" + comps[i];
        struct stat st {};
        if (::fstatat(w.chain.back().Get(), comps[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            w.state = errno == ENOENT || errno == ENOTDIR ? EWalk::Missing : EWalk::Failed;
            w.error = "open path without following reparse points: " + sofar;
            return w;
        }
        if (S_ISLNK(st.st_mode)) {
            w.state = EWalk::Failed;
            w.error = "ancestor is a reparse point: " + sofar;
            return w;
        }
        if (!S_ISDIR(st.st_mode)) {
            w.state = EWalk::Failed;
            w.error = "ancestor is not a directory: " + sofar;
            return w;
        }
        // The fstatat above tells the cases apart for state and message. The flags on this open
        // enforce the rule, as they also refuse an entry that became a link or a file between the
        // two calls.
        CFd next(::openat(w.chain.back().Get(), comps[i].c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.Get() < 0) {
            w.state = EWalk::Failed;
            w.error = "ancestor is a reparse point: " + sofar;
            return w;
        }
        w.chain.push_back(std::move(next));
    }
    return w;
}

// Gives the low 32 bits as exactly eight upper-case digits, so token fields have a fixed width:
// 0x1A2B3C4D5 becomes A2B3C4D5.
std::string Hex8(std::uint64_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08llX", static_cast<unsigned long long>(v & 0xFFFFFFFFull));
    return buf;
}

// Linux reuses an inode number as soon as it is free, so the file index carries the birth time
// too (the change time where the file system keeps no birth time): a new file under a reused
// number never matches a record of the old one.
std::string TokenOf(int dirFd, const std::string& leaf, const struct stat& st) {
    // Fallback value in nanoseconds. It is replaced only if statx succeeds and also sets
    // STATX_BTIME in its mask, since a successful call may still leave the birth time out.
    std::uint64_t born = static_cast<std::uint64_t>(st.st_ctim.tv_sec) * 1000000000ull +
                         static_cast<std::uint64_t>(st.st_ctim.tv_nsec);
    struct statx sx {};
    if (::statx(dirFd, leaf.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) == 0 &&
        (sx.stx_mask & STATX_BTIME)) {
        born = static_cast<std::uint64_t>(sx.stx_btime.tv_sec) * 1000000000ull + sx.stx_btime.tv_nsec;
    }
    const std::uint64_t ino = st.st_ino;
    // Folds the 64-bit time into the upper half of the inode number. For an inode below 2^32 the
    // first term is 0, so born = 0x0000000500000003 gives 3 ^ 5 = 6, printed as 00000006.
    const std::uint64_t high = (ino >> 32) ^ (born & 0xFFFFFFFFull) ^ (born >> 32);
    return Hex8(st.st_dev) + ":" + Hex8(high) + ":" + Hex8(ino) + ":" + (S_ISLNK(st.st_mode) ? "R" : "F");
}

// Deletes the entry `name` of the open folder `dirFd`; `shown` is its drive path for messages.
TResult<bool> DeleteEntry(int dirFd, const std::string& name, const std::string& shown, bool allowTree,
                          const std::vector<std::string>& evidenceRest) {
    // The order of the branches matters: links are settled first, then folders, and what remains
    // must pass the hard-link test. Without AT_SYMLINK_NOFOLLOW a link to a folder would reach the
    // folder branch.
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // Within the recursion this lets the deletion go on when a child vanishes after it was
        // listed.
        if (errno == ENOENT) {
            return TResult<bool>::Of(false);
        }
        return TResult<bool>::Fail("open path without following reparse points: " + shown);
    }
    if (S_ISLNK(st.st_mode)) {
        // The link goes; what it points at is never looked at.
        if (::unlinkat(dirFd, name.c_str(), 0) != 0) {
            return TResult<bool>::Fail(shown + ": " + ErrnoText(errno));
        }
        return TResult<bool>::Of(true);
    }
    if (S_ISDIR(st.st_mode)) {
        // Only the outermost call can be refused here, since the recursion passes true.
        if (!allowTree) {
            return TResult<bool>::Fail("non-tree deletion rejects a directory: " + shown);
        }
        int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            return TResult<bool>::Fail("open path without following reparse points: " + shown);
        }
        CFd dir(fd);
        // The names are collected and the listing is closed before anything is deleted, because
        // readdir gives no steady view of a folder that is changing.
        std::vector<std::string> children;
        {
            // closedir also closes the descriptor given to fdopendir. The stream therefore gets a
            // duplicate, and dir stays open for work on the children.
            int listFd = ::dup(dir.Get());
            DIR* d = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
            if (!d) {
                if (listFd >= 0) {
                    ::close(listFd);
                }
                return TResult<bool>::Fail(shown + ": " + ErrnoText(errno));
            }
            while (dirent* e = ::readdir(d)) {
                std::string child = e->d_name;
                if (child == "." || child == "..") {
                    continue;
                }
                // A bad name ends the call before any child of this folder is touched, though
                // siblings of this folder handled earlier are already gone.
                if (!ValidComponent(child)) {
                    ::closedir(d);
                    return TResult<bool>::Fail("path contains an invalid component: " + child);
                }
                children.push_back(child);
            }
            ::closedir(d);
        }
        std::sort(children.begin(), children.end());
        const std::string evidenceChild = evidenceRest.empty() ? std::string() : evidenceRest.front();
        if (!evidenceChild.empty()) {
            auto it = std::find(children.begin(), children.end(), evidenceChild);
            if (it != children.end()) {
                // Moves the evidence child to the end and keeps the rest sorted: {a, b, c} with
                // evidence a becomes {b, c, a}. The loop below stops at the first error, so the
                // evidence outlives a sibling that can't be removed.
                std::rotate(it, it + 1, children.end());
            }
        }
        for (const auto& child : children) {
            std::vector<std::string> rest;
            // Only the child on the evidence path receives the remaining components, which carries
            // the order down each level: {x, y} puts x last here and y last inside x.
            if (child == evidenceChild && evidenceRest.size() > 1) {
                rest.assign(evidenceRest.begin() + 1, evidenceRest.end());
            }
            auto r = DeleteEntry(dir.Get(), child, shown + "\\" + child, true, rest);
            if (!r.Ok()) {
                return r;
            }
        }
        // AT_REMOVEDIR takes only an empty folder, so an entry created after the listing makes
        // this fail instead of being lost.
        if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) {
            return TResult<bool>::Fail(shown + ": " + ErrnoText(errno));
        }
        return TResult<bool>::Of(true);
    }
    // A count above 1 means the data has another name, perhaps outside the tree. Folders have left
    // by now; their count is normally above 1 and says nothing of the kind.
    if (st.st_nlink != 1) {
        return TResult<bool>::Fail("refusing to delete an object with " + std::to_string(st.st_nlink) +
                                   " hard links: " + shown);
    }
    // Linux deletes by name: make sure the name still holds the object just inspected.
    struct stat again {};
    if (::fstatat(dirFd, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 || again.st_ino != st.st_ino ||
        again.st_dev != st.st_dev) {
        return TResult<bool>::Fail("object changed while it was being deleted: " + shown);
    }
    if (::unlinkat(dirFd, name.c_str(), 0) != 0) {
        return TResult<bool>::Fail(shown + ": " + ErrnoText(errno));
    }
    return TResult<bool>::Of(true);
}

std::string JoinDrive(const std::vector<std::string>& comps) {
    std::string out = comps[0] + ":";
    for (std::size_t i = 1; i < comps.size(); ++i) {
        out += "\\" + comps[i];
    }
    return out;
}

}  // namespace

TResult<std::vector<std::string>> SplitDrivePath(const std::string& path) {
    using R = TResult<std::vector<std::string>>;
    // rfind with position 0 matches only at the start, so this is a prefix test. The length test
    // stands before the indexing and keeps path[2] in range.
    if (path.rfind("\\\\", 0) == 0 || path.size() < 3 || !std::isalpha(static_cast<unsigned char>(path[0])) ||
        path[1] != ':' || path[2] != '\\') {
        return R::Fail("only fully-qualified local drive paths are accepted");
    }
    std::vector<std::string> comps;
    // Only the drive letter is normalised. Later components keep their case and are compared
    // exactly.
    comps.emplace_back(1, static_cast<char>(std::toupper(static_cast<unsigned char>(path[0]))));
    std::string rest = path.substr(3);
    while (!rest.empty() && rest.back() == '\\') {
        rest.pop_back();
    }
    // Because a bare drive is refused, a successful result has at least two components, and
    // callers rely on that when they take back() as the leaf.
    if (rest.empty()) {
        return R::Fail("refusing to delete a volume root");
    }
    std::size_t start = 0;
    // For a\b the rounds start at 0 and 2, and the last sets start to 4, past the size of 3.
    // Trailing backslashes are gone already, so an empty component can come only from a doubled
    // backslash inside the path, and it is refused.
    while (start <= rest.size()) {
        std::size_t end = rest.find('\\', start);
        if (end == std::string::npos) {
            end = rest.size();
        }
        std::string c = rest.substr(start, end - start);
        if (!ValidComponent(c)) {
            return R::Fail("path contains an invalid component: " + c);
        }
        comps.push_back(c);
        start = end + 1;
    }
    return R::Of(std::move(comps));
}

TResult<std::string> CSafeFiles::HostPath(const std::string& drivePath) const {
    auto comps = SplitDrivePath(drivePath);
    if (!comps.Ok()) {
        return TResult<std::string>::Fail(comps.error);
    }
    // Pure text: C:\dir\f under root /r gives /r/C/dir/f. Links on the way aren't looked at.
    std::string out = m_root;
    for (const auto& c : comps.value) {
        out += "/" + c;
    }
    return TResult<std::string>::Of(out);
}

TResult<bool> CSafeFiles::DeletePath(const std::string& drivePath, bool allowTree,
                                     const std::optional<std::string>& evidencePath) const {
    auto comps = SplitDrivePath(drivePath);
    if (!comps.Ok()) {
        return TResult<bool>::Fail(comps.error);
    }
    std::vector<std::string> evidenceRest;
    if (evidencePath) {
        auto ev = SplitDrivePath(*evidencePath);
        const auto& c = comps.value;
        // The size test comes first, which keeps std::equal in range and refuses evidence equal to
        // the tree itself. Tree {C, a} with evidence {C, a, b, c} leaves {b, c}. A bad evidence
        // path ends the call before anything is opened.
        if (!ev.Ok() || ev.value.size() <= c.size() || !std::equal(c.begin(), c.end(), ev.value.begin())) {
            return TResult<bool>::Fail("delete-last evidence must be a strict descendant of the tree root");
        }
        evidenceRest.assign(ev.value.begin() + static_cast<std::ptrdiff_t>(c.size()), ev.value.end());
    }
    const std::string shown = JoinDrive(comps.value);
    TWalk w = OpenAncestors(m_root, comps.value, shown);
    if (w.state == EWalk::Missing) {
        return TResult<bool>::Of(false);
    }
    if (w.state == EWalk::Failed) {
        return TResult<bool>::Fail(w.error);
    }
    // w must outlive this call, as it owns the descriptor passed in.
    return DeleteEntry(w.chain.back().Get(), comps.value.back(), shown, allowTree, evidenceRest);
}

TResult<std::string> CSafeFiles::CapturePinnedIdentity(const std::string& drivePath) const {
    auto comps = SplitDrivePath(drivePath);
    if (!comps.Ok()) {
        return TResult<std::string>::Fail(comps.error);
    }
    const std::string shown = JoinDrive(comps.value);
    TWalk w = OpenAncestors(m_root, comps.value, shown);
    if (w.state == EWalk::Missing) {
        return TResult<std::string>::Of("");
    }
    if (w.state == EWalk::Failed) {
        return TResult<std::string>::Fail(w.error);
    }
    struct stat st {};
    if (::fstatat(w.chain.back().Get(), comps.value.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return TResult<std::string>::Of("");
        }
        return TResult<std::string>::Fail("open path without following reparse points: " + shown);
    }
    if (S_ISDIR(st.st_mode)) {
        return TResult<std::string>::Of("");
    }
    // DeletePinnedIdentity applies the same count test, so a file gets a token only in a state in
    // which it could also be deleted.
    if (!S_ISLNK(st.st_mode) && st.st_nlink != 1) {
        return TResult<std::string>::Fail("refusing to persist an object with " +
                                          std::to_string(st.st_nlink) + " hard links: " + shown);
    }
    return TResult<std::string>::Of(TokenOf(w.chain.back().Get(), comps.value.back(), st));
}

TResult<int> CSafeFiles::DeletePinnedIdentity(const std::string& drivePath, const std::string& token) const {
    auto comps = SplitDrivePath(drivePath);
    if (!comps.Ok()) {
        return TResult<int>::Fail(comps.error);
    }
    const std::string shown = JoinDrive(comps.value);
    TWalk w = OpenAncestors(m_root, comps.value, shown);
    if (w.state == EWalk::Missing) {
        return TResult<int>::Of(0);
    }
    if (w.state == EWalk::Failed) {
        // An ancestor that is no longer a real folder: whatever is there now is not ours.
        return TResult<int>::Of(2);
    }
    const int dirFd = w.chain.back().Get();
    const std::string& leaf = comps.value.back();
    struct stat st {};
    if (::fstatat(dirFd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return TResult<int>::Of(0);
        }
        return TResult<int>::Fail("open path without following reparse points: " + shown);
    }
    // The token covers device, inode, time and the type letter, so a link put in place of the file
    // gives 2. Where the change time stands in for the birth time, a later write or chmod also
    // alters the token and gives 2.
    if (S_ISDIR(st.st_mode) || TokenOf(dirFd, leaf, st) != token) {
        return TResult<int>::Of(2);
    }
    // Tested after the token, so a foreign file with several links is reported as 2 and not as an
    // error.
    if (!S_ISLNK(st.st_mode) && st.st_nlink != 1) {
        return TResult<int>::Fail("refusing to delete an object with " + std::to_string(st.st_nlink) +
                                  " hard links: " + shown);
    }
    if (::unlinkat(dirFd, leaf.c_str(), 0) != 0) {
        return TResult<int>::Fail(shown + ": " + ErrnoText(errno));
    }
    return TResult<int>::Of(1);
}

// Checks the shape only, not whether such an object exists. Digits fill 0-7, 9-16 and 18-25,
// colons stand at 8, 17 and 26, and the type letter is at 27. Lower-case hex is refused because
// Hex8 writes upper case and tokens are compared as text.
bool CSafeFiles::IsIdentityToken(const std::string& token) {
    if (token.size() != 28) {
        return false;
    }
    for (std::size_t i = 0; i < 26; ++i) {
        const char c = token[i];
        if (i == 8 || i == 17 || i == 26) {
            if (c != ':') {
                return false;
            }
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return token[26] == ':' && (token[27] == 'F' || token[27] == 'R');
}

}  // namespace np::sys
