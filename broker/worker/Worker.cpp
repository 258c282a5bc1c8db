#include "broker/worker/Worker.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

#include "broker/CleanupConfig.h"
#include "broker/TrustedEnvironment.h"
#include "broker/worker/CleanupEvents.h"
#include "broker/worker/CleanupLog.h"
#include "broker/worker/FileArtifacts.h"
#include "broker/worker/HostsContainment.h"
#include "broker/worker/Indicators.h"
#include "broker/worker/MachineInspection.h"
#include "broker/worker/MaintenanceService.h"
#include "broker/worker/NetworkContainment.h"
#include "broker/worker/PathGuard.h"
#include "broker/worker/Persistence.h"
#include "broker/worker/PinnedRetryQueue.h"
#include "broker/worker/ProcessCleanup.h"
#include "broker/worker/ServiceInstaller.h"
#include "broker/worker/WorkerArguments.h"
#include "platform/system/Descriptors.h"
#include "platform/system/Entries.h"
#include "platform/system/SafeFiles.h"
#include "platform/system/SecureFileStore.h"

namespace np::broker::worker {

namespace fs = std::filesystem;

namespace {

constexpr const char* kElevationRequiredLine = "BRIGHTWING_ELEVATION_REQUIRED";
constexpr const char* kMutexFile = "Global/Brightwing.WindowsCleaner";

void WriteFd(int fd, const std::string& text) {
    sys::WriteFully(fd, text.data(), text.size());
}

// Runtimes read these before any of our code could check them.
void DropInstrumentationVariables() {
    for (const std::string& name : sys::EnvironmentVariableNames()) {
        for (const char* prefix : {"DOTNET_", "CORECLR_", "COR_", "COMPlus_"}) {
            if (name.rfind(prefix, 0) == 0) {
                sys::UnsetEnvironmentVariable(name);
                break;
            }
        }
    }
}

// The run state values as files of the key folder.
class CRunState {
public:
    explicit CRunState(std::string folder) : m_folder(std::move(folder)) {}

    bool Write(const std::string& status, const std::string& version) {
        std::error_code ec;
        fs::create_directories(m_folder, ec);
        const auto now = std::chrono::system_clock::now();
        const std::time_t t = std::chrono::system_clock::to_time_t(now);
        const auto ticks =
            std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count() %
            1000000000 / 100;
        char stamp[64];
        std::tm tm{};
        ::gmtime_r(&t, &tm);
        std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%07lldZ", tm.tm_year + 1900,
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                      static_cast<long long>(ticks));
        return Set("Status", status) && Set("AttemptedAtUtc", stamp) && Set("Version", version);
    }
    std::string Get(const std::string& name) const {
        std::ifstream in(m_folder + "/" + name);
        std::string v;
        std::getline(in, v);
        return v;
    }

private:
    bool Set(const std::string& name, const std::string& value) {
        std::ofstream out(m_folder + "/" + name, std::ios::trunc);
        out << value << "\n";
        return static_cast<bool>(out);
    }
    std::string m_folder;
};

// The global cleanup lock: an advisory file lock standing for the named mutex.
class CGlobalLock {
public:
    CGlobalLock(const std::string& path, CCleanupEvents& events) {
        std::error_code ec;
        fs::create_directories(fs::path(path).parent_path(), ec);
        if (const sys::TStatus opened = m_lock.Open(path); !opened.Ok()) {
            events.Write("environment", "acquire-global-mutex", "Global\\Brightwing.WindowsCleaner",
                         "degraded",
                         "mutex is unavailable; cleanup will continue to prevent lock squatting: " +
                             opened.error);
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(30000);
        while (!m_lock.TryLock()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                events.Write(
                    "environment", "acquire-global-mutex", "Global\\Brightwing.WindowsCleaner", "degraded",
                    "mutex remained owned for 30000 ms; cleanup will continue to prevent lock squatting");
                m_lock.Close();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

private:
    sys::CExclusiveFileLock m_lock;
};

class CCleanupRun {
public:
    CCleanupRun(sys::ISystem& system, const TWorkerArguments& args, const TWorkerStreams& streams,
                const std::string& root, TMalwareCleanupConfig config)
        : m_system(system),
          m_args(args),
          m_streams(streams),
          m_root(root),
          m_indicators(std::move(config)),
          m_files(root),
          m_events([this](const std::string& line) {
              WriteFd(m_streams.stdoutFd, line + "\n");
              if (m_log) {
                  m_log->Append(line);
              }
          }),
          m_queue(PinnedQueueFolder(root), m_files, m_events),
          m_runState(RunStateFolder(root)),
          m_hosts(root + "/C/Windows", HostsPath(root)) {}

    int Run();

private:
    void FindingsEvent(const std::string& phase, const std::string& action, const std::string& status,
                       const std::string& detail, const TThreatVerdict& verdict,
                       const std::vector<std::string>& gaps) {
        bool t1 = false, t2 = false, t3 = false;
        std::vector<TEventExtra> extras = {
            {"containmentGaps", CCleanupEvents::List(gaps, t1)},
            {"indicators", CCleanupEvents::List(verdict.strong, t2)},
            {"weakIndicators", CCleanupEvents::List(verdict.weak, t3)},
        };
        if (t1 || t2 || t3) {
            extras.push_back({"truncated", "true"});
        }
        m_events.Write(phase, action, "system", status, detail, extras);
    }

    void Pass(int number) {
        m_events.SetPass(number);
        m_events.ResetCounters();
        EnsureHostsContainment(m_hosts, m_indicators.Config().MaliciousDomains, m_events);
        sys::CSystemRegistry registry(m_root);
        const std::vector<std::string> profiles = KnownProfiles(m_files);
        TNetworkContext network{registry, m_indicators, m_events, ExactProgramPaths(m_indicators, profiles)};
        EnsureNetworkContainment(network);
        CPendingPayloads pending(registry, m_indicators, m_profile);
        StopMaliciousProcesses(m_root, m_indicators, m_events, &pending);
        RemoveMaliciousPortOwners(m_root, m_indicators, m_events);
        TPersistenceContext persistence{registry, m_files,  &m_queue, m_indicators,
                                        m_events, profiles, &pending};
        RemoveScheduledTasks(persistence);
        StopMaliciousProcesses(m_root, m_indicators, m_events, &pending);
        RemoveMaliciousPortOwners(m_root, m_indicators, m_events);
        RemoveMaliciousServices(persistence);
        RemoveWmiPersistence(persistence);
        RemoveRegistryPersistence(persistence);
        RemoveUninstallEntries(persistence);
        RemoveStartupItems(persistence);
        RemoveDefenderExclusions(persistence);
        RemoveMaliciousFirewallRules(network);
        if (m_args.serviceChild) {
            // Paths taken from untrusted text are deleted with the caller's own rights, by the service.
            if (!pending.Paths().empty()) {
                m_events.Write("files", "defer-generic-deletion", m_profile, "deferred",
                               "service worker defers generic deletion to the original caller token");
            }
        } else {
            pending.RemoveAll(m_files, &m_queue, m_events);
        }
        RemoveFileArtifacts(m_files, &m_queue, m_events, profiles);
        for (const auto& p : ArtifactPaths(m_indicators, m_profile)) {
            RemoveMaliciousPath(m_files, &m_queue, m_events, "files", p, "confirmed IOC path", true, true);
        }
        m_queue.RunRetries();
        m_events.Write("summary", "complete-pass", "pass-" + std::to_string(number),
                       m_events.failures > 0 ? "partial" : "ok",
                       "detected=" + std::to_string(m_events.detected) +
                           " changed=" + std::to_string(m_events.changed) +
                           " failures=" + std::to_string(m_events.failures));
        m_total += m_events.failures;
    }

    sys::ISystem& m_system;
    const TWorkerArguments& m_args;
    TWorkerStreams m_streams;
    std::string m_root;
    CIndicators m_indicators;
    sys::CSafeFiles m_files;
    CCleanupEvents m_events;
    CPinnedRetryQueue m_queue;
    CRunState m_runState;
    sys::CSecureFileStore m_hosts;
    std::string m_profile;
    std::optional<CCleanupLog> m_log;
    int m_total = 0;
};

int CCleanupRun::Run() {
    const bool cleanupMode = m_args.mode == "--cleanup";
    const bool force = cleanupMode && m_args.force;
    m_profile = m_args.serviceChild ? m_args.callerProfiles.front() : ProfileOf(sys::EffectiveUser());
    auto profileParts = sys::SplitDrivePath(m_profile);
    if (!profileParts.Ok()) {
        WriteFd(m_streams.stderrFd, "invalid caller profile: " + profileParts.error + "\n");
        return kWorkerInvalidArguments;
    }
    const std::string& version = m_indicators.Config().Version;
    if (m_args.elevatedChild || m_args.serviceChild) {
        m_log.emplace(m_files, ResolveLogPath(m_args.logFile, m_profile));
    }

    bool safeResponse = !cleanupMode;
    if (cleanupMode && !force && !m_args.elevatedChild) {
        const TFirewallRuntime firewall = InspectFirewallRuntime(sys::CSystemRegistry(m_root));
        m_events.Write("environment", "firewall-runtime", "system", firewall.Healthy() ? "ok" : "degraded",
                       firewall.Detail());
        const TInspection found = InspectMachine(m_root, m_profile, m_indicators);
        const std::vector<std::string>& gaps = found.gaps;
        const TThreatVerdict& verdict = found.verdict;
        if (!found.ActionNeeded()) {
            const bool weak = !verdict.weak.empty() || !verdict.diagnostics.empty();
            m_events.Write("environment", "start", "system", "skipped",
                           weak ? "preflight found only non-actionable weak evidence or diagnostics"
                                : "preflight found no known indicators");
            return kWorkerOk;
        }
        const bool full = found.RemediationOrPending();
        safeResponse = !full;
        FindingsEvent("environment", "preflight", "detected", full ? "full-cleanup" : "safe-response",
                      verdict, gaps);
    }

    auto elevated = m_system.IsProcessElevated();
    if (!elevated.Ok() || !elevated.value) {
        if (m_args.elevatedChild) {
            m_events.Write("environment", "elevate", "system", "failed",
                           "elevated child does not have an administrator token");
            return kWorkerPartial;
        }
        m_events.Write("environment", "elevate", "system", "required", "administrator rights are required",
                       {{"mode", CCleanupEvents::Quote(cleanupMode ? "cleanup" : "respond-hosts")},
                        {"broker", CCleanupEvents::Quote("native")},
                        {"exitCode", "740"}});
        WriteFd(m_streams.stdoutFd, std::string(kElevationRequiredLine) + "\n");
        return kWorkerElevationRequired;
    }

    CGlobalLock lock(m_root + "/" + kMutexFile, m_events);
    if (safeResponse) {
        m_events.Write(
            "environment", "start", "system", "ok", "mode=respond-hosts",
            {{"mode", CCleanupEvents::Quote("respond-hosts")}, {"version", CCleanupEvents::Quote(version)}});
        for (int n = 1; n <= 2; ++n) {
            m_events.SetPass(n);
            m_events.ResetCounters();
            EnsureHostsContainment(m_hosts, m_indicators.Config().MaliciousDomains, m_events);
            sys::CSystemRegistry registry(m_root);
            TNetworkContext network{registry, m_indicators, m_events,
                                    ExactProgramPaths(m_indicators, KnownProfiles(m_files))};
            EnsureNetworkContainment(network);
            m_events.Write("summary", "complete-containment-pass", "pass-" + std::to_string(n),
                           m_events.failures > 0 ? "partial" : "ok",
                           "detected=" + std::to_string(m_events.detected) +
                               " changed=" + std::to_string(m_events.changed) +
                               " failures=" + std::to_string(m_events.failures));
        }
        m_events.SetPass(0);
        m_events.Write("response", "full-cleanup", "system", "started",
                       "hosts integrity response always executes the complete cleanup chain");
    }
    if (!m_runState.Write("running", version)) {
        ++m_total;
        m_events.Write("environment", "write-run-state", "HKLM\\SOFTWARE\\Brightwing\\SecurityCleanup",
                       "failed", "run state could not be written");
    }
    m_events.Write("environment", "start", "system", "ok", "native cleanup started",
                   {{"version", CCleanupEvents::Quote(version)}, {"elevated", "true"}});
    for (int n = 1; n <= 2; ++n) {
        Pass(n);
    }
    m_events.SetPass(0);
    const TInspection after = InspectMachine(m_root, m_profile, m_indicators);
    const std::vector<std::string>& gaps = after.gaps;
    const TThreatVerdict& verdict = after.verdict;
    const std::size_t guids = ReadPendingTaskCacheGuids(sys::CSystemRegistry(m_root)).size();
    const std::size_t pending = after.pending - guids;
    if (pending > 0) {
        ++m_total;
        m_events.Write("postflight", "verify-pending-paths", "system", "partial",
                       "pendingPinnedFileCount=" + std::to_string(pending));
    }
    if (guids > 0) {
        ++m_total;
        m_events.Write("postflight", "verify-pending-cache-guids", "system", "partial",
                       "pendingTaskCacheGuidCount=" + std::to_string(guids));
    }
    if (!gaps.empty() || verdict.remediationRequired) {
        ++m_total;
        FindingsEvent("postflight", "verify-cleanup", "partial",
                      "known indicators or containment gaps remain", verdict, gaps);
    } else {
        m_events.Write("postflight", "verify-cleanup", "system", "ok", "no known indicators");
    }
    if (!m_runState.Write(m_total > 0 ? "partial" : "ok", version)) {
        ++m_total;
    }
    m_events.Write("environment", "finish", "system", m_total > 0 ? "partial" : "ok", "version=" + version);
    return m_total > 0 ? kWorkerPartial : kWorkerOk;
}

// A service child must be the installed worker started by the service (LocalSystem here: root).
std::string ServiceChildProblem(const std::string& root) {
    const std::string installed = InstalledExecutable(root);
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec || self != fs::path(installed)) {
        return "the Brightwing maintenance worker must run from the protected installed path";
    }
    if (sys::EffectiveUser() != 0) {
        return "the Brightwing maintenance worker token must be LocalSystem";
    }
    const fs::path parent = fs::read_symlink("/proc/" + std::to_string(::getppid()) + "/exe", ec);
    if (ec || parent != fs::path(installed)) {
        return "maintenance worker parent is not the running Brightwing own-process service: parentPid=" +
               std::to_string(::getppid());
    }
    return {};
}

}  // namespace

int RunWorker(sys::ISystem& system, const std::vector<std::string>& args, const TWorkerStreams& streams) {
    TWorkerArguments parsed = ParseWorkerArguments(args);
    if (!parsed.error.empty()) {
        WriteFd(streams.stderrFd, parsed.error + "\n");
        return kWorkerInvalidArguments;
    }
    auto windows = TrustedWindowsDirectory(system);
    if (!windows.Ok()) {
        WriteFd(streams.stderrFd, windows.error + "\n");
        return kWorkerPartial;
    }
    const std::string root = fs::path(windows.value).parent_path().parent_path().string();
    if (parsed.serviceChild) {
        if (std::string problem = ServiceChildProblem(root); !problem.empty()) {
            WriteFd(streams.stderrFd, "invalid service child: " + problem + "\n");
            return kWorkerInvalidArguments;
        }
    }
    auto config = DecodeMalwareCleanupConfig(BuiltInConfigJson());
    if (!config.Ok()) {
        WriteFd(streams.stderrFd, config.error + "\n");
        return kWorkerPartial;
    }
    if (parsed.mode == "--cleanup" || parsed.mode == "--respond-hosts") {
        CCleanupRun run(system, parsed, streams, root, std::move(config.value));
        return run.Run();
    }
    if (parsed.mode == "--service") {
        return RunServiceHost(system, root, CIndicators(std::move(config.value)), streams.stdoutFd,
                              streams.stderrFd);
    }
    if (parsed.mode == "--service-client") {
        return RunServiceClient(system, root, parsed.serviceCommand.value_or(""), parsed.force,
                                streams.stdoutFd, streams.stderrFd);
    }
    CCleanupEvents events([&](const std::string& line) { WriteFd(streams.stdoutFd, line + "\n"); });
    if (parsed.mode == "--install-service" || parsed.mode == "--upgrade-service" ||
        parsed.mode == "--uninstall-service") {
        auto fallback = [&](const std::string& command, bool force) {
            TWorkerArguments cleanup;
            cleanup.mode = "--" + command;
            cleanup.force = force;
            cleanup.elevatedChild = true;
            auto again = DecodeMalwareCleanupConfig(BuiltInConfigJson());
            CCleanupRun run(system, cleanup, streams, root, std::move(again.value));
            return run.Run();
        };
        return RunServiceInstaller(system, root, parsed, events, streams.stdoutFd, fallback);
    }
    if (parsed.mode == "--guard") {
        return RunPathGuard(root, sys::EffectiveUser(), events);
    }
    if (parsed.mode == "--verify-guard") {
        return RunVerifyPathGuard(root, sys::EffectiveUser(), events);
    }
    events.Write("environment", "start", parsed.mode.substr(2), "failed",
                 "this mode is not available on this system");
    return kWorkerPartial;
}

int WorkerMain(int argc, char** argv) {
    sys::IgnoreBrokenPipe();
    DropInstrumentationVariables();
    std::vector<std::string> args(argv + 1, argv + argc);
    return sys::ExitStatusFromCode(
        static_cast<std::uint32_t>(RunWorker(sys::LinuxSystem(), args, TWorkerStreams{})));
}

}  // namespace np::broker::worker
