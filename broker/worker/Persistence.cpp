/*
 * Scans the places where Windows starts programs by itself, such as Run keys, services, Startup
 * folders, scheduled tasks and WMI subscriptions, and removes entries that the context's
 * indicators match. The Remove functions share one TPersistenceContext: when c.findings is set
 * they append a label for a match and leave registry and files alone, otherwise they delete or
 * repair the entry and record the outcome in c.events. Task cache keys take a longer path that
 * checks stored key security, replaces it if deletion fails, and retries once. Their GUIDs are
 * saved in the registry first, so an interrupted run can be resumed.
 */
#include "broker/worker/Persistence.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "broker/worker/ShellLink.h"
#include "platform/system/Entries.h"

namespace np::broker::worker {

namespace fs = std::filesystem;

namespace {

// Registry side of the Task Scheduler. A key below Tree mirrors a task's path and its "Id" value
// holds a GUID, which names the matching key below Tasks and the other roots in kGuidRoots.
constexpr const char* kTaskCache =
    "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Schedule\\TaskCache";
// 2,097,152 bytes. Startup files and task files are judged on at most this much from their
// beginning, while a larger alternate data stream is reported as a failure instead of being judged
// in part.
constexpr std::size_t kStartupReadLimit = 2 * 1024 * 1024;

// Decides what happens to a matching value. Remove deletes it. The other modes each single out
// value names that are rewritten because Windows expects them to exist, and still delete any other
// matching value in the same key.
enum class EMode { Remove, AppInit, Winlogon, Environment };

struct TLocation {
    std::string key;
    EMode mode;
    // True where the values of interest sit in subkeys, as with the per-program keys of Image File
    // Execution Options.
    bool recursive;
};

// Folds case for comparing registry names, GUIDs, task paths and file extensions, which Windows
// treats without regard to case. The cast to unsigned char is needed because std::tolower is
// undefined for negative char values, which bytes above 0x7F can be.
std::string Lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// Holds this code's own state between runs: one value with the GUIDs whose task cache keys are
// still to be deleted.
constexpr const char* kCleanupKey = "HKLM\\SOFTWARE\\Brightwing\\SecurityCleanup";
constexpr const char* kPendingGuidsValue = "PendingTaskCacheGuids";
// SDDL text: owner administrators, a protected access list, full key access for administrators
// (BA) and the system (SY). It has no "(D;" entry, so DeniesAdministrators returns false for a key
// that carries it.
constexpr const char* kRepairedSecurity = "O:BAD:P(A;OICI;KA;;;BA)(A;OICI;KA;;;SY)";
// Subkeys of the task cache in which a task's GUID can appear as a key. A GUID counts as gone only
// when it has been cleared from all five.
const char* const kGuidRoots[] = {"Tasks", "Boot", "Logon", "Maintenance", "Plain"};

// The keys of a tree, the key itself first.
std::vector<std::string> KeyTree(const sys::CSystemRegistry& registry, const std::string& key) {
    // The list doubles as the work queue: subkeys are appended while the index moves on, so
    // parents come before their children. An index is used because push_back may reallocate and
    // would invalidate iterators.
    std::vector<std::string> keys = {key};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        for (const auto& sub : registry.SubKeys(keys[i])) {
            keys.push_back(keys[i] + "\\" + sub);
        }
    }
    return keys;
}

// Returns the first line without its newline, which is enough for the one-line security files
// SetRegistryKeySecurity writes. A file that is absent or cannot be opened gives an empty string,
// which DeniesAdministrators reads as no denial.
std::string ReadSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    std::getline(in, text);
    return text;
}

// An access-list entry that denies the administrators or the system everything they need to
// delete the key.
bool DeniesAdministrators(const std::string& sddl) {
    std::size_t at = 0;
    // Looks at one deny entry per pass. For "(D;;KA;;;BA)" the text cut out is "(D;;KA;;;BA"
    // without the closing bracket, so its last three characters are ";BA" and the key counts as
    // denied. A deny entry for another trustee, such as ";WD", is passed over.
    while ((at = sddl.find("(D;", at)) != std::string::npos) {
        const std::size_t end = sddl.find(')', at);
        const std::string ace = sddl.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (ace.size() > 4 && (ace.substr(ace.size() - 3) == ";BA" || ace.substr(ace.size() - 3) == ";SY")) {
            return true;
        }
        at += 3;
    }
    return false;
}

bool IsGuidText(const std::string& text) {
    // "{8-4-4-4-12}" as the task cache writes them.
    static const int kGroups[] = {8, 4, 4, 4, 12};
    // 38 characters are 32 hex digits, 4 dashes and 2 braces. Checking the length first keeps
    // every index below within the text.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') {
        return false;
    }
    std::size_t at = 1;
    for (int g = 0; g < 5; ++g) {
        for (int i = 0; i < kGroups[g]; ++i, ++at) {
            if (!std::isxdigit(static_cast<unsigned char>(text[at]))) {
                return false;
            }
        }
        // The dash is checked and stepped over in one go, and only between groups. After the last
        // group the index is 1 + 32 + 4 = 37, the closing brace already checked above.
        if (g < 4 && text[at++] != '-') {
            return false;
        }
    }
    return true;
}

// Builds the list afresh for each call, since the loaded user hives under HKU can differ between
// machines and runs.
std::vector<TLocation> Locations(const sys::CSystemRegistry& reg) {
    std::vector<std::string> hives = {"HKLM", "HKCU"};
    for (const auto& sid : reg.SubKeys("HKU")) {
        // Keeps the hives of ordinary accounts: "S-1-5-21-1-2-3-1001" passes, while "S-1-5-18" and
        // "S-1-5-21-1-2-3-1001_Classes" do not. The size test keeps the subtraction from wrapping
        // round.
        if (sid.rfind("S-1-5-21-", 0) == 0 && (sid.size() < 8 || sid.substr(sid.size() - 8) != "_Classes")) {
            hives.push_back("HKU\\" + sid);
        }
    }
    std::vector<TLocation> out;
    for (const auto& hive : hives) {
        for (const char* run : {"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
                                "Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run",
                                "Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\RunOnce"}) {
            out.push_back({hive + "\\" + run, EMode::Remove, false});
        }
        // The machine-wide environment lives under Session Manager instead and is added separately
        // at the end.
        if (hive != "HKLM") {
            out.push_back({hive + "\\Environment", EMode::Environment, false});
        }
    }
    out.push_back({"HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows", EMode::AppInit, false});
    out.push_back(
        {"HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", EMode::Winlogon, false});
    // These two keys hold one subkey per program, with the command to launch stored in the subkey,
    // so they must be searched recursively.
    out.push_back({"HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options",
                   EMode::Remove, true});
    out.push_back(
        {"HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\SilentProcessExit", EMode::Remove, true});
    out.push_back({"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
                   EMode::Environment, false});
    return out;
}

// Calls visit on the key first and then, if recursive, on each subkey depth first. Subkeys are
// listed only after the parent's visit has returned, so they reflect whatever that visit changed.
void ForEachKey(const sys::CSystemRegistry& reg, const std::string& key, bool recursive,
                const std::function<void(const std::string&)>& visit) {
    visit(key);
    if (recursive) {
        for (const auto& sub : reg.SubKeys(key)) {
            ForEachKey(reg, key + "\\" + sub, true, visit);
        }
    }
}

// Lets the indicators match ASCII text stored as UTF-16LE, by narrowing each byte pair to one
// character. The bytes 41 00 become "A", while E9 00 becomes "?" because it lies outside ASCII.
// Pairs are read from offset 0, and an odd last byte is ignored.
std::string Utf16LeAsText(const std::string& bytes) {
    std::string out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const unsigned u =
            static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out.push_back(u < 0x80 ? static_cast<char>(u) : '?');
    }
    return out;
}

// The buffer is allocated at full size and then cut to what was read, so a short file gives just
// its own bytes and one that cannot be opened gives an empty string.
std::string ReadLimited(const std::string& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    std::string data(limit, '\0');
    in.read(data.data(), static_cast<std::streamsize>(limit));
    data.resize(static_cast<std::size_t>(in.gcount()));
    return data;
}

// Visits the regular files below hostRoot and hands over two names for each: the real path for
// file access, and the drive path used for matching and reports. With driveRoot "C:\Tasks", the
// file "sub/a" below hostRoot is passed as "C:\Tasks\sub\a".
void Walk(const std::string& hostRoot, const std::string& driveRoot,
          const std::function<void(const std::string& host, const std::string& drive)>& file) {
    std::error_code ec;
    // symlink_status does not follow links, so a root that is itself a symbolic link is refused
    // and the walk stays inside the expected tree. A missing root ends here too.
    if (!fs::is_directory(fs::symlink_status(hostRoot, ec))) {
        return;
    }
    for (auto it = fs::recursive_directory_iterator(hostRoot, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Links are neither reported nor entered, because their target may lie outside the root
        // and callers delete what they match.
        if (it->is_symlink(ec)) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(ec)) {
            std::string rel = fs::relative(it->path(), hostRoot, ec).string();
            for (char& c : rel) {
                c = c == '/' ? '\\' : c;
            }
            file(it->path().string(), driveRoot + "\\" + rel);
        }
    }
}

}  // namespace

// Returns the profile folders as drive paths. A missing or unreadable Users folder gives an empty
// list. Links and the shared Public and Default folders are left out, and sorting gives a stable
// order because directory iteration has none.
std::vector<std::string> KnownProfiles(const sys::CSafeFiles& files) {
    std::vector<std::string> out;
    auto users = files.HostPath("C:\\Users");
    std::error_code ec;
    if (!users.Ok()) {
        return out;
    }
    for (const auto& e : fs::directory_iterator(users.value, ec)) {
        const std::string name = e.path().filename().string();
        if (e.is_directory(ec) && !e.is_symlink(ec) && name != "Public" && name != "Default") {
            out.push_back("C:\\Users\\" + name);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Checks the values in each autostart location and deletes or rewrites those that match. A rewrite
// is chosen by the location's mode together with the value's name.
void RemoveRegistryPersistence(TPersistenceContext& c) {
    for (const TLocation& loc : Locations(c.registry)) {
        if (!c.registry.KeyExists(loc.key)) {
            continue;
        }
        ForEachKey(c.registry, loc.key, loc.recursive, [&](const std::string& key) {
            for (const std::string& name : c.registry.ValueNames(key)) {
                const std::string data = c.registry.Value(key, name).value_or("");
                std::string text = data;
                for (char& ch : text) {
                    ch = ch == '\n' ? ' ' : ch;  // multi-strings are joined by spaces
                }
                // Key, name and data are judged as one text, so an indicator can match on any of
                // them, including the program name in an Image File Execution Options subkey.
                if (!c.indicators.IsMaliciousText(key + " " + name + " " + text)) {
                    continue;
                }
                const std::string target = key + "::" + name;
                if (c.findings) {
                    c.findings->push_back("registry-persistence:" + target);
                    continue;
                }
                ++c.events.detected;
                // Empty means delete the value. An optional that holds an empty string is
                // different: it means write an empty value, which is what AppInit_DLLs gets.
                std::optional<std::string> replacement;
                const std::string lname = Lower(name);
                // Path is shared with legitimate software, so only the matching entries are cut
                // out. For "C:\bad;C:\ok" with the first entry matching, the loop tests "C:\bad"
                // and then "C:\ok", and writes back "C:\ok". The order of the kept entries is
                // unchanged.
                if (loc.mode == EMode::Environment && lname == "path") {
                    std::string kept;
                    std::size_t start = 0;
                    // "<=" lets a trailing ";" produce one last empty part, so the separator at
                    // the end is kept. Setting start to end + 1 after the final part moves it past
                    // the size and ends the loop.
                    while (start <= data.size()) {
                        std::size_t end = data.find(';', start);
                        if (end == std::string::npos) {
                            end = data.size();
                        }
                        const std::string part = data.substr(start, end - start);
                        if (!c.indicators.IsMaliciousText(part)) {
                            kept += (kept.empty() ? "" : ";") + part;
                        }
                        start = end + 1;
                    }
                    replacement = kept;
                } else if (loc.mode == EMode::Winlogon && lname == "shell") {
                    // Winlogon needs Shell and Userinit to sign a user in, so both are set back to
                    // the Windows defaults instead of being deleted. The comma at the end of the
                    // Userinit default belongs to the value.
                    replacement = "explorer.exe";
                } else if (loc.mode == EMode::Winlogon && lname == "userinit") {
                    replacement = "C:\\Windows\\system32\\userinit.exe,";
                } else if (loc.mode == EMode::AppInit && lname == "appinit_dlls") {
                    replacement = "";
                }
                const std::string action = replacement ? "sanitize-value" : "remove-value";
                sys::TStatus st = replacement ? c.registry.SetValue(key, name, *replacement)
                                              : c.registry.DeleteValue(key, name);
                if (st.Ok()) {
                    ++c.events.changed;
                    // The original data, not the replacement, is passed on, since it holds the
                    // paths that the removed entry pointed to. This happens only once the value
                    // has really been changed.
                    if (c.pending) {
                        c.pending->AddCandidates(data, true);
                    }
                    c.events.Write("registry", action, target, "removed", "value matched IOC");
                } else {
                    ++c.events.failures;
                    c.events.Write("registry", "remove-value", target, "failed", st.error);
                }
            }
        });
    }
}

// Deletes matching Defender exclusions in both the native and the 32-bit registry view. The
// excluded path or process is the value's name, so the name is judged along with the data.
void RemoveDefenderExclusions(TPersistenceContext& c) {
    for (const char* view : {"SOFTWARE\\Microsoft", "SOFTWARE\\WOW6432Node\\Microsoft"}) {
        for (const char* kind : {"Paths", "Processes"}) {
            const std::string key = std::string("HKLM\\") + view + "\\Windows Defender\\Exclusions\\" + kind;
            for (const std::string& name : c.registry.ValueNames(key)) {
                const std::string data = c.registry.Value(key, name).value_or("");
                if (!c.indicators.IsMaliciousText(name + " " + data)) {
                    continue;
                }
                if (c.findings) {
                    c.findings->push_back("defender-exclusion:" + key + "::" + name);
                    continue;
                }
                ++c.events.detected;
                const std::string target = key + "::" + name;
                if (sys::TStatus st = c.registry.DeleteValue(key, name); st.Ok()) {
                    ++c.events.changed;
                    c.events.Write("defender", "remove-exclusion", target, "removed",
                                   "exclusion matched IOC");
                } else {
                    ++c.events.failures;
                    c.events.Write("defender", "remove-exclusion", target, "failed", st.error);
                }
            }
        }
    }
}

// Judges a service or driver by its key name, image path and display name together, and removes a
// match by deleting its whole key tree. The other values of the key play no part in the decision.
void RemoveMaliciousServices(TPersistenceContext& c) {
    const std::string services = "HKLM\\SYSTEM\\CurrentControlSet\\Services";
    for (const std::string& name : c.registry.SubKeys(services)) {
        const std::string key = services + "\\" + name;
        const std::string text = name + " " + c.registry.Value(key, "ImagePath").value_or("") + " " +
                                 c.registry.Value(key, "DisplayName").value_or("");
        if (!c.indicators.IsMaliciousText(text)) {
            continue;
        }
        if (c.findings) {
            c.findings->push_back("service-or-driver:" + name);
            continue;
        }
        ++c.events.detected;
        if (sys::TStatus st = c.registry.DeleteKeyTree(key); st.Ok()) {
            ++c.events.changed;
            c.events.Write("service", "stop-delete", name, "removed", "service or driver matched IOC");
        } else {
            ++c.events.failures;
            c.events.Write("service", "stop-delete", name, "failed", st.error);
        }
    }
}

// Works in two stages for each Startup folder. The walk only collects matches and streams, and
// removal follows, so the directory is not changed while it is being iterated and a stream can be
// judged by the verdict on its file.
void RemoveStartupItems(TPersistenceContext& c) {
    std::vector<std::string> roots = {"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"};
    for (const auto& profile : c.profiles) {
        roots.push_back(profile + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup");
    }
    for (const auto& root : roots) {
        auto host = c.files.HostPath(root);
        if (!host.Ok()) {
            continue;
        }
        std::vector<std::string> matches;
        struct TStream {
            std::string hostPath;
            std::string base;  // drive path of the file the stream belongs to
            std::string name;  // ":" and the stream's name
        };
        std::vector<TStream> streams;
        Walk(host.value, root, [&](const std::string& hostPath, const std::string& drivePath) {
            // "<file>:<stream>" stands for an alternate data stream of <file>: judged with its file.
            const std::size_t slash = drivePath.rfind('\\');
            // The search starts at the last backslash so that the colon of "C:" is not taken for a
            // stream. "C:\Startup\a.txt:x" splits into the base "C:\Startup\a.txt" and the name
            // ":x".
            const std::size_t colon = drivePath.find(':', slash == std::string::npos ? 0 : slash);
            if (colon != std::string::npos) {
                streams.push_back({hostPath, drivePath.substr(0, colon), drivePath.substr(colon)});
                return;
            }
            const std::string content = ReadLimited(hostPath, kStartupReadLimit);
            // The content is added twice, as raw bytes and narrowed from UTF-16LE, so that scripts
            // saved in either form can match.
            std::string text = drivePath + " " + content + " " + Utf16LeAsText(content);
            // A shortcut says what it starts in structures a plain text scan cannot read (UTF-16
            // at any offset, paths split in two).
            TShellLink link;
            // The size test must come first, because the subtraction would wrap on a shorter path.
            // A shortcut that cannot be parsed is still judged on its path and raw content.
            if (drivePath.size() > 4 && Lower(drivePath.substr(drivePath.size() - 4)) == ".lnk" &&
                ParseShellLink(content, link)) {
                text += " " + link.Text();
            }
            if (c.indicators.IsMaliciousText(text)) {
                matches.push_back(drivePath);
            }
        });
        for (const auto& path : matches) {
            if (c.findings) {
                c.findings->push_back("startup-item:" + path);
                continue;
            }
            RemoveMaliciousPath(c.files, c.queue, c.events, "startup", path, "startup item matched IOC",
                                false, true);
        }
        for (const TStream& s : streams) {
            // Both strings come from the same walk and root, so an exact comparison is enough to
            // find the stream's file.
            const bool baseMatched = std::find(matches.begin(), matches.end(), s.base) != matches.end();
            if (baseMatched) {
                // A stream goes with its file.
                if (!c.findings) {
                    sys::RemoveEntry(s.hostPath);
                }
                continue;
            }
            // Leaves out a bare ":" and names with a further colon or a slash, such as ":x:$DATA",
            // which are not plain stream names.
            if (s.name.size() < 2 || s.name.find_first_of(":\\/", 1) != std::string::npos) {
                continue;
            }
            const sys::TEntryInfo entry = sys::EntryInfo(s.hostPath);
            if (!entry.exists) {
                continue;
            }
            // A stream of exactly 2 MiB is still inspected. A larger one is recorded as a failure
            // so that the run does not pass over it in silence; in findings mode it is just
            // skipped.
            if (entry.size > kStartupReadLimit) {
                if (!c.findings) {
                    ++c.events.failures;
                    c.events.Write("startup", "scan-ads", s.base + s.name, "failed",
                                   "ADS exceeds the fixed 2 MiB inspection boundary");
                }
                continue;
            }
            const std::string content = ReadLimited(s.hostPath, kStartupReadLimit);
            if (!c.indicators.IsMaliciousText(content + " " + Utf16LeAsText(content))) {
                continue;
            }
            if (c.findings) {
                c.findings->push_back("startup-ads:" + s.base + s.name);
                continue;
            }
            ++c.events.detected;
            const sys::TStatus removed = sys::RemoveEntry(s.hostPath);
            if (removed.Ok()) {
                ++c.events.changed;
                // An entry that vanished between the scan and the removal is logged as absent. It
                // stays counted as detected but is neither a change nor a failure.
                c.events.Write("startup", "remove-ads", s.base + s.name, "removed", "ADS matched IOC");
            } else if (removed.error == "missing") {
                c.events.Write("startup", "remove-ads", s.base + s.name, "absent", "ADS disappeared first");
            } else {
                ++c.events.failures;
                c.events.Write("startup", "remove-ads", s.base + s.name, "failed", std::strerror(errno));
            }
        }
    }
}

// Key security is kept in a tree beside the keys. A folder "/r/C/Registry/HKLM/A" gives
// "/r/C/Registry/.acl/HKLM/A/key.sddl". The last marker is used, so an earlier "/C/Registry/" in
// the host path does no harm.
std::string RegistryKeySecurityPath(const sys::CSystemRegistry& registry, const std::string& key) {
    std::string folder = registry.KeyFolder(key);
    const std::string marker = "/C/Registry/";
    const std::size_t at = folder.rfind(marker);
    if (at != std::string::npos) {
        folder.insert(at + marker.size(), ".acl/");
    }
    return folder + "/key.sddl";
}

// Replaces the stored security of one key and leaves its subkeys alone, so callers go through the
// tree themselves. The error from creating the folders is not looked at here, because opening the
// file then fails and gives the status.
sys::TStatus SetRegistryKeySecurity(const sys::CSystemRegistry& registry, const std::string& key,
                                    const std::string& sddl) {
    const std::string path = RegistryKeySecurityPath(registry, key);
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << sddl << "\n";
    return out ? sys::TStatus{} : sys::TStatus{"key security could not be written: " + path};
}

std::string GetRegistryKeySecurity(const sys::CSystemRegistry& registry, const std::string& key) {
    return ReadSmallFile(RegistryKeySecurityPath(registry, key));
}

// Deletes a key tree only if no key in it denies administrators or the system. The whole tree is
// checked before anything is deleted, so a denial on a deep subkey leaves the tree complete. A
// missing key counts as success.
sys::TStatus DeleteRegistryKeyHonouringSecurity(const sys::CSystemRegistry& registry,
                                                const std::string& key) {
    if (!registry.KeyExists(key)) {
        return {};
    }
    for (const auto& k : KeyTree(registry, key)) {
        if (DeniesAdministrators(GetRegistryKeySecurity(registry, k))) {
            return {"Access is denied: " + k};
        }
    }
    sys::TStatus st = registry.DeleteKeyTree(key);
    if (st.Ok()) {
        std::error_code ec;
        // Drops the stored security of the key and its subkeys as well. Otherwise a key created
        // later under the same path would pick up the old entries.
        fs::remove_all(fs::path(RegistryKeySecurityPath(registry, key)).parent_path(), ec);
    }
    return st;
}

// Tries a normal deletion, and if that fails replaces the security on every key of the tree and
// tries once more. A key that is already gone is a success. When recovery fails, the status
// carries both the new error and the first one.
sys::TStatus RemoveRegistryKeyWithRecovery(const sys::CSystemRegistry& registry, const std::string& key,
                                           CCleanupEvents& events) {
    if (!registry.KeyExists(key)) {
        return {};
    }
    const sys::TStatus first = DeleteRegistryKeyHonouringSecurity(registry, key);
    if (first.Ok() || !registry.KeyExists(key)) {
        return {};
    }
    events.Write("task", "repair-registry-acl", key, "required", first.error);
    // Ownership to the administrators, then a protected list granting full control to them and the
    // system, key by key, before the tree is deleted.
    for (const auto& k : KeyTree(registry, key)) {
        // Every key has to be rewritten, since the retry checks the whole tree again and one
        // remaining denial would stop it.
        if (sys::TStatus st = SetRegistryKeySecurity(registry, k, kRepairedSecurity); !st.Ok()) {
            return {"ACL recovery failed for " + key + ": " + st.error + "; initialError=" + first.error};
        }
    }
    if (sys::TStatus st = DeleteRegistryKeyHonouringSecurity(registry, key); !st.Ok()) {
        return {"ACL recovery failed for " + key + ": " + st.error + "; initialError=" + first.error};
    }
    events.Write("task", "repair-registry-acl", key, "repaired",
                 "ownership and DACL replaced on exact confirmed malicious TaskCache key");
    return {};
}

// Reads the saved list, one GUID per line, and returns it sorted and without duplicates. A missing
// value gives an empty list.
std::vector<std::string> ReadPendingTaskCacheGuids(const sys::CSystemRegistry& registry) {
    std::vector<std::string> guids;
    std::istringstream in(registry.Value(kCleanupKey, kPendingGuidsValue).value_or(""));
    std::string line;
    while (std::getline(in, line)) {
        // Anything that is not a full GUID is dropped, because these strings are appended to task
        // cache paths whose whole trees are then deleted. An empty line would otherwise point at a
        // root itself.
        if (IsGuidText(line)) {
            guids.push_back(line);
        }
    }
    std::sort(guids.begin(), guids.end());
    guids.erase(std::unique(guids.begin(), guids.end()), guids.end());
    return guids;
}

// Takes the list by value so that sorting does not disturb the caller's order. An empty list
// deletes the value, leaving nothing behind once the work is done.
void SavePendingTaskCacheGuids(const sys::CSystemRegistry& registry, std::vector<std::string> guids) {
    std::sort(guids.begin(), guids.end());
    guids.erase(std::unique(guids.begin(), guids.end()), guids.end());
    if (guids.empty()) {
        registry.DeleteValue(kCleanupKey, kPendingGuidsValue);
        return;
    }
    std::string text;
    for (const auto& g : guids) {
        text += g + "\n";
    }
    registry.SetValue(kCleanupKey, kPendingGuidsValue, text);
}

namespace {

// Pending identifiers are written before their entries are touched and dropped only once every
// root is free of them, so a restart in between finds them again.
class CPendingGuids {
public:
    // Starts from what an earlier run saved. The registry is held by reference and must outlive
    // this object.
    explicit CPendingGuids(const sys::CSystemRegistry& registry)
        : m_registry(registry), m_guids(ReadPendingTaskCacheGuids(registry)) {}
    const std::vector<std::string>& Guids() const { return m_guids; }
    // Saves at once, so the GUID is recorded before the caller deletes anything. Text that is not
    // a GUID and repeats are ignored without a write.
    void Remember(const std::string& guid) {
        if (IsGuidText(guid) && std::find(m_guids.begin(), m_guids.end(), guid) == m_guids.end()) {
            m_guids.push_back(guid);
            SavePendingTaskCacheGuids(m_registry, m_guids);
        }
    }
    void Drop(const std::string& guid) {
        m_guids.erase(std::remove(m_guids.begin(), m_guids.end(), guid), m_guids.end());
        SavePendingTaskCacheGuids(m_registry, m_guids);
    }

private:
    const sys::CSystemRegistry& m_registry;
    std::vector<std::string> m_guids;
};

// Deletes the identifier from every root; the first failure is returned.
std::string DeleteGuidEverywhere(const sys::CSystemRegistry& registry, const std::string& guid,
                                 CCleanupEvents& events) {
    std::string failure;
    for (const char* rootName : kGuidRoots) {
        // The loop goes on after a failure so that as many roots as possible are cleared. A GUID
        // absent from a root counts as removed there.
        const sys::TStatus st = RemoveRegistryKeyWithRecovery(
            registry, std::string(kTaskCache) + "\\" + rootName + "\\" + guid, events);
        if (!st.Ok() && failure.empty()) {
            failure = st.error;
        }
    }
    return failure;
}

// Remembers the GUID, deletes it from the roots, and drops it only if all of them succeeded. After
// a failure it stays in the saved list and is tried again by the next run that removes tasks.
void RemoveOrphan(TPersistenceContext& c, CPendingGuids& pending, const std::string& guid) {
    ++c.events.detected;
    pending.Remember(guid);
    const std::string failure = DeleteGuidEverywhere(c.registry, guid, c.events);
    if (failure.empty()) {
        pending.Drop(guid);
        ++c.events.changed;
        c.events.Write("task", "remove-orphan-cache", guid, "removed", "registry payload matched IOC");
    } else {
        ++c.events.failures;
        c.events.Write("task", "remove-orphan-cache", guid, "failed", failure);
    }
}

}  // namespace

// Gathers targets from the task files and then from the cache tree, removes them, and finally
// looks for cache entries that no tree key refers to. The scan of the tree must finish before any
// removal, because it also records which GUIDs are in use.
void RemoveScheduledTasks(TPersistenceContext& c) {
    struct TTarget {
        std::string taskPath;  // "\Folder\Name"
        std::string file;      // drive path of the task file, may be empty
        std::string reason;
    };
    std::vector<TTarget> targets;
    // Filled only when removing. It is dereferenced only after the findings checks below, which
    // skip to the next entry in report mode. It is separate from c.pending, which takes candidates
    // found in matched text.
    std::optional<CPendingGuids> pending;
    if (!c.findings) {
        // Identifiers an interrupted run left behind go first.
        pending.emplace(c.registry);
        // A copy is needed, because RemoveOrphan drops GUIDs from the very list that Guids()
        // refers to.
        const std::vector<std::string> left = pending->Guids();
        for (const auto& guid : left) {
            RemoveOrphan(c, *pending, guid);
        }
    }
    const std::string tasksRoot = "C:\\Windows\\System32\\Tasks";
    if (auto host = c.files.HostPath(tasksRoot); host.Ok()) {
        Walk(host.value, tasksRoot, [&](const std::string& hostPath, const std::string& drivePath) {
            // Cutting off the root leaves the task path with its leading backslash:
            // "C:\Windows\System32\Tasks\Folder\Name" becomes "\Folder\Name", the form the tree
            // scan builds as well.
            const std::string rel = drivePath.substr(tasksRoot.size());
            const std::string content = ReadLimited(hostPath, kStartupReadLimit);
            const std::string text = rel + " " + content + " " + Utf16LeAsText(content);
            const bool known = c.indicators.IsKnownTaskName(rel);
            if (known || c.indicators.IsMaliciousTaskText(text)) {
                targets.push_back(
                    {rel, drivePath, known ? "known malicious task name" : "task action matched IOC"});
                if (c.pending) {
                    c.pending->AddCandidates(CIndicators::ExpandTaskText(text), true);
                }
            }
        });
    }
    // Tree keys that name a task without a file left.
    const std::string tree = std::string(kTaskCache) + "\\Tree";
    std::vector<std::string> referenced;
    // Walks the tree recursively. Only keys with an "Id" are tasks; the others are folders and are
    // just passed through. It is a std::function because the lambda has to call itself by name.
    std::function<void(const std::string&, const std::string&)> scan = [&](const std::string& key,
                                                                           const std::string& rel) {
        for (const auto& sub : c.registry.SubKeys(key)) {
            const std::string path = rel + "\\" + sub;
            const std::string id = c.registry.Value(key + "\\" + sub, "Id").value_or("");
            if (!id.empty()) {
                // Recorded for every task, matching or not, so that the orphan pass at the end
                // leaves out GUIDs that a task owned at this point, including those removed in
                // between.
                referenced.push_back(Lower(id));
                // A task already found through its file is not added again, which would count and
                // remove it twice. The comparison ignores case because file and registry spelling
                // may differ.
                const bool known = std::any_of(targets.begin(), targets.end(), [&](const TTarget& t) {
                    return Lower(t.taskPath) == Lower(path);
                });
                std::string cached;
                for (const auto& name : c.registry.ValueNames(std::string(kTaskCache) + "\\Tasks\\" + id)) {
                    cached +=
                        " " + c.registry.Value(std::string(kTaskCache) + "\\Tasks\\" + id, name).value_or("");
                }
                if (!known &&
                    (c.indicators.IsKnownTaskName(path) || c.indicators.IsMaliciousTaskText(path + cached))) {
                    targets.push_back({path, "", "task cache entry matched IOC"});
                }
            }
            scan(key + "\\" + sub, path);
        }
    };
    scan(tree, "");
    for (const TTarget& t : targets) {
        if (c.findings) {
            c.findings->push_back("task:" + t.taskPath);
            continue;
        }
        ++c.events.detected;
        const std::string treeKey = tree + t.taskPath;
        // The Id must be read and remembered before the tree key is deleted, since that key is the
        // only link from the task path to its GUID.
        const std::string id = c.registry.Value(treeKey, "Id").value_or("");
        if (!id.empty()) {
            pending->Remember(id);
        }
        std::string failure;
        if (sys::TStatus st = RemoveRegistryKeyWithRecovery(c.registry, treeKey, c.events); !st.Ok()) {
            failure = st.error;
        }
        if (!t.file.empty()) {
            auto deleted = c.files.DeletePath(t.file, false);
            if (!deleted.Ok()) {
                if (c.queue) {
                    c.queue->Queue(t.file);
                }
                // The event carries one error: a failed file deletion replaces an earlier tree
                // error, while a GUID error is used only if nothing failed before it.
                failure = deleted.error;
            }
        }
        if (!id.empty()) {
            const std::string guidFailure = DeleteGuidEverywhere(c.registry, id, c.events);
            if (guidFailure.empty()) {
                // Depends on the GUID roots alone. If only the file could not be deleted, the GUID
                // is still dropped, as no cache entry is left for it.
                pending->Drop(id);
            } else if (failure.empty()) {
                failure = guidFailure;
            }
        }
        if (failure.empty()) {
            ++c.events.changed;
            c.events.Write("task", "remove", t.taskPath, "removed", t.reason);
        } else {
            ++c.events.failures;
            c.events.Write("task", "remove", t.taskPath, "failed", failure);
        }
    }
    // Cached task definitions that no task names any more, holding the malware's task text.
    for (const auto& guid : c.registry.SubKeys(std::string(kTaskCache) + "\\Tasks")) {
        if (std::find(referenced.begin(), referenced.end(), Lower(guid)) != referenced.end()) {
            continue;
        }
        const std::string key = std::string(kTaskCache) + "\\Tasks\\" + guid;
        std::string text = guid;
        for (const auto& name : c.registry.ValueNames(key)) {
            text += " " + name + " " + c.registry.Value(key, name).value_or("");
        }
        if (!c.indicators.IsMaliciousTaskText(text)) {
            continue;
        }
        if (c.findings) {
            c.findings->push_back("task-cache-orphan:" + guid);
            continue;
        }
        if (c.pending) {
            c.pending->AddCandidates(CIndicators::ExpandTaskText(text), true);
        }
        RemoveOrphan(c, *pending, guid);
    }
}

// Deletes matching entries from the list of installed programs, in the machine hive and the user
// hives and in both registry views. An entry is judged by its key name and the data of all its
// values, then removed as a whole key.
void RemoveUninstallEntries(TPersistenceContext& c) {
    std::vector<std::string> hives = {"HKLM", "HKCU"};
    for (const auto& sid : c.registry.SubKeys("HKU")) {
        if (sid.rfind("S-1-5-21-", 0) == 0 && (sid.size() < 8 || sid.substr(sid.size() - 8) != "_Classes")) {
            hives.push_back("HKU\\" + sid);
        }
    }
    for (const auto& hive : hives) {
        for (const char* view : {"Software\\Microsoft", "Software\\WOW6432Node\\Microsoft"}) {
            const std::string root = hive + "\\" + view + "\\Windows\\CurrentVersion\\Uninstall";
            for (const auto& entry : c.registry.SubKeys(root)) {
                const std::string key = root + "\\" + entry;
                std::string text = entry;
                for (const auto& name : c.registry.ValueNames(key)) {
                    text += " " + c.registry.Value(key, name).value_or("");
                }
                if (!c.indicators.IsMaliciousText(text)) {
                    continue;
                }
                if (c.findings) {
                    c.findings->push_back("uninstall:" + key);
                    continue;
                }
                ++c.events.detected;
                if (sys::TStatus st = c.registry.DeleteKeyTree(key); st.Ok()) {
                    ++c.events.changed;
                    c.events.Write("software", "remove-uninstall-entry", key, "removed", "entry matched IOC");
                } else {
                    ++c.events.failures;
                    c.events.Write("software", "remove-uninstall-entry", key, "failed", st.error);
                }
            }
        }
    }
}

// Removes matching WMI consumers together with what ties them in. A binding links a filter, which
// says when, to a consumer, which says what to run. Bindings go first, then the consumer, then
// filters that no remaining binding uses.
void RemoveWmiPersistence(TPersistenceContext& c) {
    const std::string ns = "WMI\\root\\subscription";
    const std::string bindings = ns + "\\__FilterToConsumerBinding";
    struct TBinding {
        std::string key, consumer, filter;
    };
    // Loaded once and kept up to date as bindings are deleted, so that the later test for shared
    // filters sees only those that remain.
    std::vector<TBinding> all;
    for (const auto& name : c.registry.SubKeys(bindings)) {
        const std::string key = bindings + "\\" + name;
        all.push_back({key, c.registry.Value(key, "Consumer").value_or(""),
                       c.registry.Value(key, "Filter").value_or("")});
    }
    // Requires the class and the quoted name. The reference
    // CommandLineEventConsumer.Name="Updater" matches the name Updater but not Upd, because the
    // quotes must enclose the whole name.
    auto mentions = [](const std::string& reference, const std::string& cls, const std::string& name) {
        return reference.find(cls) != std::string::npos &&
               reference.find("\"" + name + "\"") != std::string::npos;
    };
    for (const char* cls : {"CommandLineEventConsumer", "ActiveScriptEventConsumer"}) {
        const std::string classKey = ns + "\\" + cls;
        for (const auto& name : c.registry.SubKeys(classKey)) {
            const std::string key = classKey + "\\" + name;
            std::string listing = std::string(cls) + " Name=" + name;
            for (const auto& prop : c.registry.ValueNames(key)) {
                listing += " " + prop + "=" + c.registry.Value(key, prop).value_or("");
            }
            if (!c.indicators.IsMaliciousText(listing)) {
                continue;
            }
            if (c.findings) {
                c.findings->push_back("wmi-persistence:" + std::string(cls) + "/" + name);
                continue;
            }
            ++c.events.detected;
            std::vector<std::string> filters;
            for (auto it = all.begin(); it != all.end();) {
                if (mentions(it->consumer, cls, name)) {
                    // The filter reference has to be saved before the binding is erased, as the
                    // consumer itself does not name its filter.
                    filters.push_back(it->filter);
                    c.registry.DeleteKeyTree(it->key);
                    it = all.erase(it);
                } else {
                    ++it;
                }
            }
            const std::string target = std::string(cls) + "/" + name;
            if (sys::TStatus st = c.registry.DeleteKeyTree(key); !st.Ok()) {
                ++c.events.failures;
                c.events.Write("wmi", "remove-consumer", target, "failed", st.error);
                continue;
            }
            ++c.events.changed;
            c.events.Write("wmi", "remove-consumer", target, "removed", "consumer matched IOC");
            for (const auto& filterRef : filters) {
                // A filter may serve several consumers, so it is kept while any other binding
                // still refers to it.
                const bool stillUsed = std::any_of(all.begin(), all.end(),
                                                   [&](const TBinding& b) { return b.filter == filterRef; });
                // Takes the name from between the first and last quote. In __EventFilter.Name="F1"
                // they are at 19 and 22, so two characters from position 20 give F1. A reference
                // without two quotes is skipped, which avoids building a key path without a name.
                const std::size_t open = filterRef.find('"');
                const std::size_t close = filterRef.rfind('"');
                if (stillUsed || open == std::string::npos || close <= open) {
                    continue;
                }
                const std::string filterName = filterRef.substr(open + 1, close - open - 1);
                if (c.registry.DeleteKeyTree(ns + "\\__EventFilter\\" + filterName).Ok()) {
                    c.events.Write("wmi", "remove-filter", filterName, "removed",
                                   "orphaned by malicious consumer removal");
                }
            }
        }
    }
}

}  // namespace np::broker::worker
