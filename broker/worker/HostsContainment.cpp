#include "broker/worker/HostsContainment.h"

#include "platform/system/Entries.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>

namespace np::broker::worker {

namespace fs = std::filesystem;

namespace {

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) {
        ++b;
    }
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) {
        --e;
    }
    return s.substr(b, e - b);
}

std::string Lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

std::vector<std::string> SplitLines(const std::string& content) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) {
            end = content.size();
        }
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> Tokens(const std::string& s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) {
            ++i;
        }
        std::size_t j = i;
        while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) {
            ++j;
        }
        if (j > i) {
            out.push_back(s.substr(i, j - i));
        }
        i = j;
    }
    return out;
}

bool SafeV4(const std::string& a) {
    return a == "0.0.0.0" || a == "127.0.0.1";
}

}  // namespace

TMergeResult MergeMaliciousHostsContent(const std::string& content, const std::vector<std::string>& domains) {
    std::vector<std::string> managed;
    for (const auto& d : domains) {
        std::string t = Trim(d);
        if (!t.empty() && std::find(managed.begin(), managed.end(), t) == managed.end()) {
            managed.push_back(t);
        }
    }
    std::set<std::string> blocked4, blocked6;
    std::vector<std::string> kept;
    bool removed = false;
    for (const std::string& line : SplitLines(content)) {
        const std::size_t hash = line.find('#');
        const std::string body = hash == std::string::npos ? line : line.substr(0, hash);
        const std::string comment = hash == std::string::npos ? std::string() : line.substr(hash);
        std::vector<std::string> tokens = Tokens(body);
        if (tokens.size() < 2) {
            kept.push_back(line);
            continue;
        }
        const std::string& address = tokens[0];
        const bool v4 = SafeV4(address);
        const bool v6 = address == "::1";
        std::vector<std::string> names;
        bool lost = false;
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            const bool isManaged = std::find(managed.begin(), managed.end(), tokens[i]) != managed.end();
            if (!isManaged) {
                names.push_back(tokens[i]);
            } else if (v4 || v6) {
                names.push_back(tokens[i]);
                (v4 ? blocked4 : blocked6).insert(tokens[i]);
            } else {
                lost = true;
            }
        }
        if (!lost) {
            kept.push_back(line);
            continue;
        }
        removed = true;
        if (names.empty()) {
            if (!comment.empty()) {
                kept.push_back(comment);
            }
            continue;
        }
        std::string rewritten = address;
        for (const auto& n : names) {
            rewritten += " " + n;
        }
        if (!comment.empty()) {
            rewritten += " " + comment;
        }
        kept.push_back(rewritten);
    }
    std::vector<std::string> additions;
    for (const auto& d : managed) {
        if (!blocked4.count(d)) {
            additions.push_back("0.0.0.0 " + d);
        }
        if (!blocked6.count(d)) {
            additions.push_back("::1 " + d);
        }
    }
    if (!removed && additions.empty()) {
        return {content, false};
    }
    std::string out;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) {
            out += "\r\n";
        }
        out += kept[i];
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
        out.pop_back();
    }
    if (!out.empty()) {
        out += "\r\n";
    }
    for (std::size_t i = 0; i < additions.size(); ++i) {
        out += additions[i] + "\r\n";
    }
    return {out, true};
}

std::vector<std::string> HostsContainmentGaps(const sys::TFileSnapshot& snap,
                                              const std::vector<std::string>& domains) {
    if (!snap.exists) {
        return {"hosts-file:missing"};
    }
    if (snap.link) {
        return {"hosts-file:reparse-point"};
    }
    if (snap.linkCount != 1) {
        return {"hosts-file:multiple-hardlinks:" + std::to_string(snap.linkCount)};
    }
    if (snap.oversized) {
        return {"hosts-file:oversized:" + std::to_string(snap.size)};
    }
    std::map<std::string, int> seen;  // bit 1: IPv4 block, bit 2: IPv6 block, bit 4: other address
    for (const std::string& line : SplitLines(snap.content)) {
        const std::size_t hash = line.find('#');
        std::vector<std::string> tokens = Tokens(hash == std::string::npos ? line : line.substr(0, hash));
        if (tokens.size() < 2) {
            continue;
        }
        const int bit = SafeV4(tokens[0]) ? 1 : tokens[0] == "::1" ? 2 : 4;
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            seen[Lower(tokens[i])] |= bit;
        }
    }
    std::vector<std::string> gaps;
    for (const auto& d : domains) {
        const int bits = seen[Lower(Trim(d))];
        if (bits & 4) {
            gaps.push_back("hosts-unsafe:" + d);
        }
        if (!(bits & 1)) {
            gaps.push_back("hosts-missing:" + d + ":ipv4");
        }
        if (!(bits & 2)) {
            gaps.push_back("hosts-missing:" + d + ":ipv6");
        }
    }
    return gaps;
}

namespace {
constexpr const char* kStandardHostsLines = "127.0.0.1 localhost\r\n::1 localhost\r\n";
}  // namespace

bool EnsureHostsContainment(const sys::CSecureFileStore& store, const std::vector<std::string>& domains,
                            CCleanupEvents& events, const std::string& shown) {
    sys::CFileLease lease(store.LeasePath());
    if (!lease.Acquire()) {
        events.Write(
            "hosts", "coordinate-write", store.LeasePath(), "degraded",
            "hosts write lock remained unavailable; continuing with a full-content merge to prevent lock "
            "squatting");
    }
    auto snap = store.Read();
    if (!snap.Ok()) {
        ++events.failures;
        events.Write("hosts", "ensure-block", shown, "failed", snap.error);
        return false;
    }
    const bool safe = snap.value.Safe();
    // A new file (in place of a missing or an unsafe entry) still names this machine the usual way.
    TMergeResult merged = MergeMaliciousHostsContent(safe ? snap.value.content : std::string(kStandardHostsLines),
                                                     domains);
    if (safe && !merged.changed) {
        events.Write("hosts", "ensure-block", shown, "ok", "malicious domains already blocked");
        return true;
    }
    ++events.detected;
    if (snap.value.exists && !safe) {
        events.Write("hosts", "replace-unsafe-entry", shown, "detected",
                     "unsafe hosts entry atomically replaced (" + snap.value.UnsafeState() +
                         "); malicious domains mapped to local addresses");
        // The entry is kept by its name alone, never read through: a link stays a link, a file with
        // other names keeps them.
        if (!snap.value.directory) {
            auto aside = store.MoveAside();
            if (!aside.Ok()) {
                ++events.failures;
                events.Write("hosts", "create-backup", shown, "failed", aside.error);
                return false;
            }
            events.Write("hosts", "create-backup", aside.value, "ok", "unsafe hosts entry moved aside");
        }
    }
    if (safe && !store.CreateBackupIfMissing(snap.value.content)) {
        // An existing backup is the original to restore from; only a real write failure is news.
        if (!sys::EntryInfo(store.BackupPath()).exists) {
            events.Write("hosts", "create-backup", store.BackupPath(), "failed",
                         "hosts backup could not be written");
        }
    }
    const unsigned mode = safe ? snap.value.mode : 0644;
    if (sys::TStatus st = store.Replace(merged.content, mode); !st.Ok()) {
        ++events.failures;
        events.Write("hosts", "ensure-block", shown, "failed", st.error);
        return false;
    }
    auto back = store.Read();
    if (!back.Ok() || !back.value.Safe() || back.value.content != merged.content) {
        ++events.failures;
        events.Write("hosts", "ensure-block", shown, "failed",
                     "hosts replacement verification failed: " +
                         (back.Ok() ? back.value.UnsafeState() + (back.value.Safe() ? "content-mismatch" : "")
                                    : back.error));
        return false;
    }
    ++events.changed;
    events.Write("hosts", "ensure-block", shown, "updated",
                 "missing domain entries merged into the complete hosts file using an atomic regular-file "
                 "replacement");
    // Names resolved before the change must not keep pointing at the malware's servers.
    const std::string system32 = fs::path(store.Path()).parent_path().parent_path().parent_path().string();
    const int code = FlushDnsCache(system32);
    events.Write("hosts", "flush-dns", "ipconfig.exe", code == 0 ? "ok" : "failed",
                 "exitCode=" + std::to_string(code));
    return true;
}

std::string DnsFlushRecordPath(const std::string& system32) {
    return system32 + "/dnscache/flush-requests";
}

int FlushDnsCache(const std::string& system32) {
    std::error_code ec;
    fs::create_directories(fs::path(DnsFlushRecordPath(system32)).parent_path(), ec);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    const std::string line = "ipconfig.exe /flushdns " + std::to_string(ms) + "\n";
    return sys::AppendNoFollow(DnsFlushRecordPath(system32), line).Ok() ? 0 : 1;
}

}  // namespace np::broker::worker
