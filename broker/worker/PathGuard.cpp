#include "broker/worker/PathGuard.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "broker/Payloads.h"
#include "broker/worker/MachineInspection.h"
#include "platform/system/Descriptors.h"
#include "platform/system/Entries.h"
#include "platform/system/SafeFiles.h"
#include "platform/system/SecureFileStore.h"

namespace np::broker::worker {

namespace fs = std::filesystem;

namespace {

constexpr unsigned kFolderMode = 0555;   // read and list, nobody writes
constexpr unsigned kServiceMode = 0444;  // read only, never executable
constexpr unsigned kStateMode = 0644;    // the owner may rewrite the state

bool ReadSmall(const std::string& path, std::string& out) {
    sys::TEntryInfo info;
    auto file = sys::OpenSingleLinkFile(path, info);
    if (!file.Ok() || info.size < 1 || info.size > 256) {
        return false;
    }
    auto content = sys::ReadToEnd(file.value.Fd());
    if (!content.Ok() || content.value.size() != info.size) {
        return false;
    }
    out = std::move(content.value);
    return true;
}

// The nonce of a well-formed guard file, upper-cased; empty when the file is not one.
std::string NonceOf(const std::string& content, const char* marker) {
    std::string text;
    for (char c : content) {
        if (c != '\r') {
            text.push_back(c);
        }
    }
    const std::string head = std::string(marker) + "\nNONCE=";
    if (text.rfind(head, 0) != 0 || text.size() != head.size() + 64 + 1 || text.back() != '\n') {
        return {};
    }
    std::string nonce = text.substr(head.size(), 64);
    for (char& c : nonce) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return {};
        }
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return nonce;
}

bool ModeOk(const std::string& path, unsigned expected, sys::UserId uid, bool directory) {
    const sys::TEntryInfo entry = sys::EntryInfo(path);
    const bool kindOk = directory ? entry.directory : entry.regular;
    return entry.exists && kindOk && (entry.owner == uid || entry.owner == 0) && entry.mode == expected;
}

std::string Kind(const std::string& path) {
    const sys::TEntryInfo entry = sys::EntryInfo(path);
    if (!entry.exists) {
        return "absent";
    }
    if (entry.link) {
        return "reparse-point";
    }
    if (entry.directory) {
        return "directory";
    }
    return entry.links == 1 ? "file" : "multiple-hard-links";
}

// A lock another process holds on the state file is the live guard.
bool ProbeLiveLock(const std::string& stateFile) {
    return sys::IsLockedElsewhere(stateFile);
}

bool WriteGuardFile(const std::string& path, const std::string& content, unsigned mode) {
    return sys::WriteNewFileDurably(path, content, mode).Ok();
}

// Removes whatever stands at `path` without following links (a read-only folder is opened up
// first so its entries can go).
void RemoveEntry(const std::string& path) {
    const sys::TEntryInfo entry = sys::EntryInfo(path);
    if (!entry.exists) {
        return;
    }
    if (entry.directory) {
        sys::SetMode(path, 0700);
    }
    std::error_code ec;
    fs::remove_all(path, ec);
}

// Ends every process whose executable is exactly the guarded path.
void EndProcessesAt(const std::string& path) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) {
            continue;
        }
        std::error_code linkError;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
        if (!linkError && exe == fs::path(path)) {
            sys::KillProcess(static_cast<sys::ProcessId>(std::stol(name)));
        }
    }
}

std::string CoordinationPath(const std::string& root, sys::UserId uid) {
    const std::string sid = "uid-" + std::to_string(uid);
    std::string hex = HexLower(Sha256(sid.data(), sid.size())).substr(0, 16);
    for (char& c : hex) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return root + "/Global/Brightwing.TranslateServicesPathGuard.v1." + hex;
}

}  // namespace

TGuardPaths GuardPathsOf(const std::string& profile) {
    TGuardPaths p;
    p.folder = profile + "/AppData/Local/translate-services";
    p.serviceFile = p.folder + "/service.exe";
    p.stateFolder = profile + "/AppData/Local/BrightwingSecurity";
    p.stateFile = p.stateFolder + "/translate-services-guard-v1.state";
    return p;
}

std::string TGuardInspection::Detail() const {
    std::string out;
    for (const auto& d : detail) {
        out += (out.empty() ? "" : "; ") + d;
    }
    return out;
}

TGuardInspection InspectGuard(const TGuardPaths& paths, sys::UserId uid) {
    TGuardInspection g;
    const std::string rootKind = Kind(paths.folder);
    g.rootPresent = rootKind == "directory";
    if (!g.rootPresent) {
        g.detail.push_back("serviceRoot=" + rootKind);
        return g;
    }
    for (const auto& [label, path] :
         {std::pair{"serviceFile", paths.serviceFile}, {"stateFile", paths.stateFile}}) {
        const std::string kind = Kind(path);
        if (kind != "file") {
            g.detail.push_back(std::string(label) + "=" + kind);
        }
    }
    std::string service, state;
    const std::string a =
        ReadSmall(paths.serviceFile, service) ? NonceOf(service, kGuardMarker) : std::string();
    const std::string b =
        ReadSmall(paths.stateFile, state) ? NonceOf(state, kGuardStateMarker) : std::string();
    g.markerValid = !a.empty() && !b.empty();
    if (!g.markerValid) {
        g.detail.push_back("marker=invalid");
    }
    g.nonceMatches = g.markerValid && a == b;
    if (g.markerValid && !g.nonceMatches) {
        g.detail.push_back("nonce=mismatch");
    }
    g.aclValid = ModeOk(paths.folder, kFolderMode, uid, true) &&
                 ModeOk(paths.serviceFile, kServiceMode, uid, false) &&
                 ModeOk(paths.stateFile, kStateMode, uid, false);
    if (!g.aclValid) {
        g.detail.push_back("acl=invalid");
    }
    g.onlyExpected = true;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(paths.folder, ec)) {
        if (e.path().filename() != "service.exe") {
            g.onlyExpected = false;
        }
    }
    if (!g.onlyExpected) {
        g.detail.push_back("serviceRoot=unexpected-entries");
    }
    g.liveLock = ProbeLiveLock(paths.stateFile);
    return g;
}

// Ends squatters, creates or reuses the guard, clears the folder, takes the lock; writes the
// hold event. The open handles are returned in stateFd/serviceFd.
bool EstablishGuard(const TGuardPaths& paths, sys::UserId uid, const std::string& shown, CCleanupEvents& events,
                    int& stateFd, int& serviceFd) {
    std::error_code ec;
    EndProcessesAt(paths.serviceFile);
    TGuardInspection before = InspectGuard(paths, uid);
    if (before.Valid()) {
        events.Write("path-guard", "reuse", shown, "ok", "existing guard marker and nonce were validated");
    } else {
        RemoveEntry(paths.folder);
        RemoveEntry(paths.stateFile);
        fs::create_directories(paths.stateFolder, ec);
        const auto made = sys::MakeFolder(paths.folder, 0700);
        if (!made.Ok() || !made.value) {
            events.Write("path-guard", "hold", shown, "failed",
                         "unverified path guard: " + (made.Ok() ? sys::ErrnoText(EEXIST) : made.error));
            return false;
        }
        const std::string nonce = sys::NewGuidHex() + sys::NewGuidHex();
        const bool written =
            WriteGuardFile(paths.serviceFile, std::string(kGuardMarker) + "\nNONCE=" + nonce + "\n",
                           kServiceMode) &&
            WriteGuardFile(paths.stateFile, std::string(kGuardStateMarker) + "\nNONCE=" + nonce + "\n",
                           kStateMode);
        if (!written) {
            events.Write("path-guard", "hold", shown, "failed",
                         "unverified path guard: guard files could not be written");
            return false;
        }
        events.Write("path-guard", "create", shown, "ok",
                     "created non-PE placeholder with protected ACL and random nonce");
    }
    // Nothing else may live in the guarded folder.
    sys::SetMode(paths.folder, 0700);
    for (const auto& e : fs::directory_iterator(paths.folder, ec)) {
        if (e.path().filename() != "service.exe") {
            RemoveEntry(e.path().string());
        }
    }
    sys::SetMode(paths.folder, kFolderMode);

    stateFd = sys::OpenReadNoFollow(paths.stateFile);
    serviceFd = sys::OpenReadNoFollow(paths.serviceFile);
    // A shared lock: every holder (the user's guard, the service, an installer handing over)
    // keeps the guard live on its own, and the probe's exclusive try sees any of them.
    const bool locked = stateFd >= 0 && serviceFd >= 0 && sys::TryLockShared(stateFd);
    const TGuardInspection after = InspectGuard(paths, uid);
    const bool active = locked && after.Valid() && after.onlyExpected;
    events.Write("path-guard", "hold", shown, active ? "active" : "unverified",
                 active ? "non-PE placeholder is locked against write, delete, and rename"
                        : "unverified path guard: " + after.Detail(),
                 {{"pid", std::to_string(sys::CurrentProcess())},
                  {"markerValid", after.markerValid ? "true" : "false"},
                  {"nonceMatches", after.nonceMatches ? "true" : "false"},
                  {"aclValid", after.aclValid ? "true" : "false"}});
    return active;
}

int RunPathGuard(const std::string& root, sys::UserId uid, CCleanupEvents& events, bool hold) {
    sys::CSafeFiles files(root);
    auto profile = files.HostPath(ProfileOf(uid));
    if (!profile.Ok()) {
        events.Write("path-guard", "hold", ProfileOf(uid), "failed",
                     "unverified path guard: " + profile.error);
        return 2;
    }
    const TGuardPaths paths = GuardPathsOf(profile.value);
    const std::string shown = ProfileOf(uid) + "\\AppData\\Local\\translate-services\\service.exe";

    std::error_code ec;
    fs::create_directories(root + "/Global", ec);
    const int coordination = sys::OpenOrCreateNoFollow(CoordinationPath(root, uid), 0644);
    if (coordination >= 0 && !sys::TryLockExclusive(coordination)) {
        const TGuardInspection existing = InspectGuard(paths, uid);
        if (existing.Valid() && existing.liveLock) {
            events.Write("path-guard", "verify-existing", shown, "already-active",
                         "another product instance owns the verified path guard");
            sys::CloseDescriptor(coordination);
            return 0;
        }
        if (existing.liveLock) {
            events.Write("path-guard", "verify-existing", shown, "unverified",
                         "unverified path guard; locked state will not be modified: " + existing.Detail());
            sys::CloseDescriptor(coordination);
            return 2;
        }
        events.Write(
            "path-guard", "acquire-coordination", shown, "degraded",
            "coordination mutex is occupied without a verified live guard; continuing to prevent lock "
            "squatting");
    }

    int stateFd = -1;
    int serviceFd = -1;
    const bool active = EstablishGuard(paths, uid, shown, events, stateFd, serviceFd);
    if (!active) {
        events.Write("path-guard", "verify", shown, "partial", "unverified path guard");
        return 2;
    }
    while (hold) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
    sys::CloseDescriptor(serviceFd);
    sys::CloseDescriptor(stateFd);
    sys::CloseDescriptor(coordination);
    return 0;
}

int RunVerifyPathGuard(const std::string& root, sys::UserId uid, CCleanupEvents& events) {
    sys::CSafeFiles files(root);
    auto profile = files.HostPath(ProfileOf(uid));
    if (!profile.Ok()) {
        events.Write("path-guard", "verify-integrity", ProfileOf(uid), "failed", profile.error);
        return 2;
    }
    const std::string shown = ProfileOf(uid) + "\\AppData\\Local\\translate-services\\service.exe";
    const TGuardInspection g = InspectGuard(GuardPathsOf(profile.value), uid);
    if (g.Valid() && g.onlyExpected && g.liveLock) {
        events.Write("path-guard", "verify-integrity", shown, "active",
                     "verified marker, ACL, container, and live lock");
        return 0;
    }
    events.Write(
        "path-guard", "verify-integrity", shown, "compromised",
        g.Detail() + (g.Detail().empty() ? "" : "; ") + "liveLockWin32Error=" + (g.liveLock ? "32" : "0"));
    return 2;
}

bool HoldServiceGuard(const std::string& root, const std::string& profile, sys::UserId uid, CCleanupEvents& events,
                      std::vector<int>& heldFds) {
    sys::CSafeFiles files(root);
    auto host = files.HostPath(profile);
    if (!host.Ok()) {
        return false;
    }
    const TGuardPaths paths = GuardPathsOf(host.value);
    const std::string shown = profile + "\\AppData\\Local\\translate-services\\service.exe";
    const TGuardInspection existing = InspectGuard(paths, uid);
    if (existing.Valid() && existing.onlyExpected && existing.liveLock) {
        // The user's own guard holds the lock: the service keeps read handles beside it.
        for (const auto& path : {paths.stateFile, paths.serviceFile}) {
            const int fd = sys::OpenReadNoFollow(path);
            if (fd >= 0) {
                if (path == paths.stateFile) {
                    // The lease keeps the guard locked should the other holder end.
                    sys::TryLockShared(fd);
                }
                heldFds.push_back(fd);
            }
        }
        events.Write("path-guard", "service-acquire", shown, "delegated",
                     "verified guard of another instance is held");
        return true;
    }
    int stateFd = -1;
    int serviceFd = -1;
    const bool active = EstablishGuard(paths, uid, shown, events, stateFd, serviceFd);
    for (int fd : {stateFd, serviceFd}) {
        if (fd >= 0) {
            heldFds.push_back(fd);
        }
    }
    return active;
}

bool GuardIsLive(const std::string& root, const std::string& profile, sys::UserId uid) {
    sys::CSafeFiles files(root);
    auto host = files.HostPath(profile);
    if (!host.Ok()) {
        return false;
    }
    const TGuardInspection g = InspectGuard(GuardPathsOf(host.value), uid);
    return g.Valid() && g.onlyExpected && g.liveLock;
}

}  // namespace np::broker::worker
