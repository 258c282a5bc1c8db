#include "broker/worker/MachineInspection.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "broker/worker/FileArtifacts.h"
#include "broker/worker/HostsContainment.h"
#include "broker/worker/NetworkContainment.h"
#include "broker/worker/PendingPayloads.h"
#include "broker/worker/Persistence.h"
#include "broker/worker/ProcessCleanup.h"
#include "platform/system/Entries.h"
#include "platform/system/SafeFiles.h"
#include "platform/system/SecureFileStore.h"

namespace np::broker::worker {

namespace fs = std::filesystem;

namespace {

std::string UserNameOf(sys::UserId uid) {
    const std::string name = sys::UserName(uid);
    return name.empty() ? "uid-" + std::to_string(uid) : name;
}

std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string v;
    std::getline(in, v);
    return v;
}

}  // namespace

std::string ProfileOf(sys::UserId uid) {
    return "C:\\Users\\" + UserNameOf(uid);
}

std::string LogPathOf(sys::UserId uid) {
    return ProfileOf(uid) + "\\AppData\\Roaming\\Brightwing\\Crashpad\\reports\\main.log";
}

std::string HostsPath(const std::string& root) {
    return root + "/C/Windows/System32/drivers/etc/hosts";
}

std::string RunStateFolder(const std::string& root) {
    return root + "/C/Registry/HKLM/SOFTWARE/Brightwing/SecurityCleanup";
}

std::string PinnedQueueFolder(const std::string& root) {
    return RunStateFolder(root) + "/PendingPinnedFileCleanupV1";
}

std::string InstalledExecutable(const std::string& root) {
    return root + "/C/Program Files/Brightwing/Security/brightwing.exe";
}

std::string ServiceRecordFolder(const std::string& root) {
    return root + "/C/Registry/HKLM/SYSTEM/CurrentControlSet/Services/BrightwingSecurityMaintenance";
}

std::string ServiceProcessRecord(sys::ProcessId process) {
    const sys::TProcessIdentity identity = sys::ProcessIdentityOf(process);
    return std::to_string(process) + "\n" + std::to_string(identity.startTicks) + "\n" + identity.executable +
           "\n";
}

sys::ProcessId RecordedProcessIfSame(const std::string& record, const std::string& installedImage) {
    std::istringstream in(record);
    long pid = -1;
    if (!(in >> pid) || pid <= 0) {
        return -1;
    }
    const auto process = static_cast<sys::ProcessId>(pid);
    sys::TProcessIdentity recorded;
    const bool full = static_cast<bool>(in >> recorded.startTicks);
    if (full) {
        in.ignore(1);
        std::getline(in, recorded.executable);
    }
    if (!sys::ProcessRunning(process)) {
        return -1;
    }
    const sys::TProcessIdentity actual = sys::ProcessIdentityOf(process);
    if (full && recorded.Known()) {
        return actual == recorded ? process : -1;
    }
    std::error_code error;
    const std::string image = installedImage.empty() ? "" : fs::weakly_canonical(installedImage, error).string();
    return !image.empty() && !error && actual.executable == image ? process : -1;
}

std::vector<std::string> ArtifactPaths(const CIndicators& indicators, const std::string& profile) {
    std::vector<std::string> paths;
    for (const auto& rel : indicators.Config().MaliciousProgramRelativePaths) {
        paths.push_back(profile + "\\" + rel);
    }
    for (const auto& name : indicators.Config().TempArtifactNames) {
        paths.push_back("C:\\Windows\\Temp\\" + name);
        paths.push_back(profile + "\\AppData\\Local\\Temp\\" + name);
    }
    return paths;
}

TInspection InspectMachine(const std::string& root, const std::string& profile,
                           const CIndicators& indicators) {
    TInspection out;
    sys::CSecureFileStore hosts(root + "/C/Windows", HostsPath(root));
    auto snap = hosts.Read();
    out.gaps = snap.Ok() ? HostsContainmentGaps(snap.value, indicators.Config().MaliciousDomains)
                         : std::vector<std::string>{"containment-preflight:hosts:failed:" + snap.error};
    sys::CSafeFiles files(root);
    sys::CSystemRegistry registry(root);
    CCleanupEvents quiet(nullptr);
    const TNetworkContext network{registry, indicators, quiet,
                                  ExactProgramPaths(indicators, KnownProfiles(files))};
    for (const auto& gap : NetworkContainmentGaps(network)) {
        out.gaps.push_back(gap);
    }
    std::vector<std::string> labels;
    for (const auto& p : ArtifactPaths(indicators, profile)) {
        auto host = files.HostPath(p);
        std::error_code ec;
        if (host.Ok() && fs::exists(fs::symlink_status(host.value, ec))) {
            labels.push_back("path:" + p);
        }
    }
    {
        // The persistence cleaners in inspection mode: each match is a threat label.
        std::vector<std::string> findings;
        TPersistenceContext persistence{registry, files,    nullptr, indicators, quiet, KnownProfiles(files),
                                        nullptr,  &findings};
        RemoveScheduledTasks(persistence);
        RemoveMaliciousServices(persistence);
        RemoveWmiPersistence(persistence);
        RemoveRegistryPersistence(persistence);
        RemoveUninstallEntries(persistence);
        RemoveStartupItems(persistence);
        RemoveDefenderExclusions(persistence);
        TNetworkContext sweep{registry, indicators, quiet, network.programPaths, &findings};
        RemoveMaliciousFirewallRules(sweep);
        labels.insert(labels.end(), findings.begin(), findings.end());
    }
    for (const auto& label : FileThreatLabels(files, KnownProfiles(files))) {
        labels.push_back(label);
    }
    for (const auto& label : ProcessThreatLabels(root, indicators)) {
        labels.push_back(label);
    }
    out.verdict = ClassifyThreatLabels(labels);
    std::ifstream records(PinnedQueueFolder(root) + "/Records");
    std::string line;
    while (std::getline(records, line)) {
        out.pending += line.empty() ? 0 : 1;
    }
    {
        // Payload paths still pending for this profile.
        sys::CSystemRegistry registry(root);
        CPendingPayloads payloads(registry, indicators, profile);
        out.pending += payloads.Paths().size();
        // Task-cache identifiers an interrupted removal left behind.
        out.pending += ReadPendingTaskCacheGuids(registry).size();
    }
    out.runStateOk = FirstLine(RunStateFolder(root) + "/Status") == "ok" &&
                     FirstLine(RunStateFolder(root) + "/Version") == indicators.Config().Version;
    return out;
}

}  // namespace np::broker::worker
