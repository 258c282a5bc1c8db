/*
 * Searches fixed folders of each profile, and one machine-wide folder, for known file names and
 * paths. FileThreatLabels only reports what it finds, while RemoveFileArtifacts deletes it and
 * writes events; both rest on InspectRuntimeFolder, LooseNamedFiles and InspectGuard. The two
 * folder walks are bounded in entries and depth and do not enter links. A finding that is only
 * suspected in the runtime folder is reported but not deleted.
 */
#include "broker/worker/FileArtifacts.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <deque>
#include <filesystem>

#include "broker/worker/PathGuard.h"
#include "platform/system/Entries.h"

namespace np::broker::worker {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s) {
    for (char& c : s) {
        // tolower is undefined for negative values other than EOF, so bytes from 0x80 up need the
        // unsigned cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

bool IsRuntimeIndicatorName(const std::string& name) {
    const std::string n = Lower(name);
    // Four names must match whole, while the last is a prefix: "Python-NB2-x" matches,
    // "my-python-nb2" does not.
    return n == "zippal" || n == "pytorch_rua" || n == "winwheel" || n == "sitecustomize.pyc" ||
           n.rfind("python-nb2", 0) == 0;
}

std::string Kind(const std::string& host) {
    const sys::TEntryInfo entry = sys::EntryInfo(host);
    if (!entry.exists) {
        // "error" means the entry could be shown neither to exist nor to be missing. Callers
        // compare with "absent", so such an entry counts as present.
        return entry.missing ? "absent" : "error";
    }
    // Tested before the directory flag so that a link is reported as a link whatever else the
    // entry says.
    if (entry.link) {
        return "link";
    }
    return entry.directory ? "dir" : "file";
}

// Folders that ordinary programs use too, so single files in them are matched by name and the
// folders themselves are kept.
std::vector<std::string> LooseRoots(const std::string& profile) {
    return {profile + "\\AppData\\Local\\pip", profile + "\\AppData\\Local\\Microsoft\\Vault",
            profile + "\\AppData\\Local\\Temp",
            profile + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"};
}

}  // namespace

// The result has three grades. confirmed means an indicator was found and indicatorPath names it;
// strong without confirmed means the inspection could not finish, with the reason in error; exists
// alone means the whole tree was walked and nothing matched. RemoveFileArtifacts deletes only on
// confirmed, so a new failure exit here must set strong and leave confirmed false.
TRuntimeInspection InspectRuntimeFolder(const sys::CSafeFiles& files, const std::string& profile) {
    TRuntimeInspection r;
    const std::string root = profile + "\\AppData\\Local\\Common\\python";
    auto host = files.HostPath(root);
    if (!host.Ok()) {
        r.strong = true;
        r.error = "root inspection failed: " + host.error;
        return r;
    }
    const std::string kind = Kind(host.value);
    if (kind == "absent") {
        return r;
    }
    r.exists = true;
    if (kind != "dir") {
        r.strong = true;
        r.error = kind == "link" ? "root is a reparse point" : "root is not a directory";
        return r;
    }
    // These two exact paths are tried before the walk, so its limits cannot hide them. A folder or
    // link under either name also confirms, with error filled in as well.
    for (const char* exe : {"python.exe", "pythonw.exe"}) {
        const std::string k = Kind(host.value + "/" + exe);
        if (k != "absent") {
            r.strong = true;
            r.confirmed = true;
            r.indicatorPath = root + "\\" + exe;
            if (k != "file") {
                r.error = "exact known executable path is not one regular file: " + r.indicatorPath;
            }
            return r;
        }
    }
    // Breadth-first walk over paths relative to the root. The root is the empty string and
    // children start with a slash, so host.value + rel is a usable path at each level.
    std::deque<std::pair<std::string, int>> queue = {{"", 0}};
    std::size_t entries = 0;
    while (!queue.empty()) {
        auto [rel, depth] = queue.front();
        queue.pop_front();
        std::error_code ec;
        fs::directory_iterator it(host.value + rel, ec);
        if (ec) {
            r.strong = true;
            r.error = "directory enumeration failed at " + root + rel + ": " + ec.message();
            return r;
        }
        for (const auto& e : it) {
            // Counted over the whole tree, not per folder; the entry that equals the limit is
            // still inspected and the next one ends the walk.
            if (++entries > kRuntimeEntryLimit) {
                r.strong = true;
                r.error = "inspection limit exceeded (10000 entries)";
                return r;
            }
            const std::string name = e.path().filename().string();
            std::string childRel = rel + "/" + name;
            // Builds the drive form for messages: "/lib/zippal" becomes
            // "...\Common\python\lib\zippal".
            std::string drive = root;
            for (char ch : childRel) {
                drive.push_back(ch == '/' ? '\\' : ch);
            }
            // The name is tested before the link check, so a link that bears an indicator name is
            // confirmed rather than merely strong.
            if (IsRuntimeIndicatorName(name)) {
                r.strong = true;
                r.confirmed = true;
                r.indicatorPath = drive;
                return r;
            }
            // is_directory follows links, so this test has to come before it. What lies behind a
            // link stays uninspected, hence the inspection ends as unfinished.
            if (e.is_symlink(ec)) {
                r.strong = true;
                r.error = "reparse point encountered during inspection: " + drive;
                return r;
            }
            if (e.is_directory(ec)) {
                // With the limit of 12 given in the message, a folder at depth 12 is still listed
                // and one at depth 13 ends the walk.
                if (depth + 1 > kRuntimeDepthLimit) {
                    r.strong = true;
                    r.error = "inspection depth limit exceeded (12): " + drive;
                    return r;
                }
                queue.push_back({childRel, depth + 1});
            }
        }
    }
    return r;
}

// Returns the drive paths of matching files below root. An absent root is a success with an empty
// list, while a root that is a link, a file or unreadable is a failure. When a limit is exceeded,
// the matches found so far are dropped and only the error is returned.
sys::TResult<std::vector<std::string>> LooseNamedFiles(const sys::CSafeFiles& files, const std::string& root,
                                                       bool withUnityPlayer) {
    using R = sys::TResult<std::vector<std::string>>;
    auto host = files.HostPath(root);
    if (!host.Ok()) {
        return R::Fail(host.error);
    }
    const std::string kind = Kind(host.value);
    if (kind == "absent") {
        return R::Of({});
    }
    if (kind != "dir") {
        return R::Fail("fixed cleanup root is not one non-reparse directory: " + root);
    }
    std::vector<std::string> found;
    std::deque<std::pair<std::string, int>> queue = {{"", 0}};
    std::size_t entries = 0;
    while (!queue.empty()) {
        auto [rel, depth] = queue.front();
        queue.pop_front();
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(host.value + rel, ec)) {
            if (++entries > kLooseEntryLimit) {
                return R::Fail("fixed cleanup root inspection limit exceeded (20000 entries): " + root);
            }
            const std::string name = e.path().filename().string();
            const std::string childRel = rel + "/" + name;
            std::string drive = root;
            for (char ch : childRel) {
                drive.push_back(ch == '/' ? '\\' : ch);
            }
            // Has to precede is_directory, which would follow the link. Unlike in
            // InspectRuntimeFolder, a link here does not end the walk.
            if (e.is_symlink(ec)) {
                continue;  // never entered
            }
            // A folder is walked even when its own name matches; only entries that are not folders
            // are listed.
            if (e.is_directory(ec)) {
                if (depth + 1 > kLooseDepthLimit) {
                    return R::Fail("fixed cleanup root inspection depth exceeded (16): " + drive);
                }
                queue.push_back({childRel, depth + 1});
            } else if (CIndicators::IsMaliciousProgramName(name) ||
                       (withUnityPlayer && Lower(name) == "unityplayer.dll")) {
                found.push_back(drive);
            }
        }
    }
    // Directory order is unspecified, so sorting gives repeated runs the same order.
    std::sort(found.begin(), found.end());
    return R::Of(found);
}

// Read-only counterpart of RemoveFileArtifacts: each finding becomes "path:" plus a drive path,
// and nothing is changed on disk.
std::vector<std::string> FileThreatLabels(const sys::CSafeFiles& files,
                                          const std::vector<std::string>& profiles) {
    std::vector<std::string> labels;
    for (const auto& profile : profiles) {
        const TRuntimeInspection rt = InspectRuntimeFolder(files, profile);
        if (rt.strong) {
            // An unfinished inspection has no indicator path, so the label names the runtime root
            // instead.
            labels.push_back("path:" + (rt.indicatorPath.empty()
                                            ? profile + "\\AppData\\Local\\Common\\python"
                                            : rt.indicatorPath));
        }
        auto guardHost = files.HostPath(profile);
        const std::string service = profile + "\\AppData\\Local\\translate-services";
        if (auto host = files.HostPath(service); host.Ok() && Kind(host.value) != "absent") {
            const TGuardInspection g = InspectGuard(GuardPathsOf(guardHost.value), sys::EffectiveUser());
            // A valid guard with additional entries beside it is still labelled, which matches the
            // removal pass, where those entries are deleted.
            if (!(g.Valid() && g.onlyExpected)) {
                labels.push_back("path:" + service);
            }
        }
        for (const auto& root : LooseRoots(profile)) {
            auto loose = LooseNamedFiles(files, root, false);
            for (const auto& f : loose.value) {
                labels.push_back("path:" + f);
            }
        }
        const std::string logi = profile + "\\AppData\\Local\\LogiOptionsPlus\\features_cache.json";
        if (auto host = files.HostPath(logi); host.Ok() && Kind(host.value) != "absent") {
            labels.push_back("path:" + logi);
        }
    }
    // Belongs to the machine rather than to a profile, so it is searched once, after the loop.
    // Only here does unityplayer.dll count as a match.
    auto uso = LooseNamedFiles(files, "C:\\ProgramData\\USOShared", true);
    for (const auto& f : uso.value) {
        labels.push_back("path:" + f);
    }
    return labels;
}

// Handles each profile in turn, then the shared folder. The runtime root is deleted directly, so
// its counters and events are kept here; the other paths go through RemoveMaliciousPath, which
// receives the queue and the events.
void RemoveFileArtifacts(const sys::CSafeFiles& files, CPinnedRetryQueue* queue, CCleanupEvents& events,
                         const std::vector<std::string>& profiles) {
    for (const auto& profile : profiles) {
        const std::string runtime = profile + "\\AppData\\Local\\Common\\python";
        const TRuntimeInspection rt = InspectRuntimeFolder(files, profile);
        // A confirmed result has strong set too, so this branch must stay ahead of the strong one,
        // or confirmed folders would be left as pending.
        if (rt.confirmed) {
            if (!rt.error.empty()) {
                events.Write("files", "inspect-common-python", runtime, "detected", rt.error);
            }
            // The target is the whole runtime root, not just the indicator inside it.
            auto deleted = files.DeletePath(runtime, true, rt.indicatorPath);
            ++events.detected;
            if (deleted.Ok()) {
                ++events.changed;
                events.Write("files", "remove-path", runtime, "removed",
                             "Common Python root contains confirmed IOC: " + rt.indicatorPath);
            } else {
                ++events.failures;
                events.Write("files", "remove-path", runtime, "failed", deleted.error);
            }
        } else if (rt.strong) {
            // Counted as detected and failed at once: the folder stays in place, and the failure
            // count shows that the question is still open.
            ++events.detected;
            ++events.failures;
            events.Write("files", "inspect-common-python", runtime, "pending",
                         "bounded inspection could not safely prove absence of the exact IOC: " + rt.error);
        } else if (rt.exists) {
            events.Write("files", "retain-common-python", runtime, "retained",
                         "bounded inspection found no confirmed IOC");
        }

        const std::string service = profile + "\\AppData\\Local\\translate-services";
        auto profileHost = files.HostPath(profile);
        const TGuardInspection g = InspectGuard(GuardPathsOf(profileHost.value), sys::EffectiveUser());
        if (g.Valid()) {
            auto host = files.HostPath(service);
            std::error_code ec;
            // Removing an entry needs write permission on the folder that holds it, so the owner
            // gets it for the length of this loop.
            sys::SetMode(host.value, 0755);
            for (const auto& e : fs::directory_iterator(host.value, ec)) {
                if (e.path().filename() != "service.exe") {
                    RemoveMaliciousPath(files, queue, events, "files",
                                        service + "\\" + e.path().filename().string(),
                                        "unexpected entry beside validated path guard", true, true);
                }
            }
            // Puts the guard folder back to read-only. An early exit added between the two mode
            // changes would leave it writable.
            sys::SetMode(host.value, 0555);
            events.Write("files", "retain-path-guard", service, "retained",
                         "validated marker, nonce, non-reparse state, and protected read-only ACL");
        } else {
            // Without a valid guard the whole folder is the target, service.exe included. Its
            // existence is not checked first, so RemoveMaliciousPath has to deal with an absent
            // path, as it does for the cache file below.
            RemoveMaliciousPath(files, queue, events, "files", service, "exact known malware service root",
                                true, false);
        }

        for (const auto& root : LooseRoots(profile)) {
            auto loose = LooseNamedFiles(files, root, false);
            if (!loose.Ok()) {
                // One root that cannot be searched counts as a failure, and the remaining roots
                // are still handled.
                ++events.failures;
                events.Write("files", "remove-loose-named-program", root, "failed", loose.error);
                continue;
            }
            for (const auto& f : loose.value) {
                RemoveMaliciousPath(files, queue, events, "files", f,
                                    "filename matched a known malicious program", false, true);
            }
        }
        RemoveMaliciousPath(files, queue, events, "files",
                            profile + "\\AppData\\Local\\LogiOptionsPlus\\features_cache.json",
                            "exact known maliciously modified LogiOptionsPlus cache", false, true);
    }
    auto uso = LooseNamedFiles(files, "C:\\ProgramData\\USOShared", true);
    if (!uso.Ok()) {
        ++events.failures;
        events.Write("files", "remove-usoshared-artifacts", "C:\\ProgramData\\USOShared", "failed",
                     uso.error);
        // Leaving is fine only because this is the last step; work added after the loop below
        // would be skipped on this path.
        return;
    }
    for (const auto& f : uso.value) {
        // Takes the name after the last backslash, so "C:\ProgramData\USOShared\a\UnityPlayer.dll"
        // gives "unityplayer.dll". It affects only the reason text; both kinds are removed alike.
        const bool unity = Lower(f.substr(f.rfind('\\') + 1)) == "unityplayer.dll";
        RemoveMaliciousPath(
            files, queue, events, "files", f,
            unity ? "exact known USOShared companion artifact" : "filename matched a known malicious program",
            false, true);
    }
}

}  // namespace np::broker::worker
