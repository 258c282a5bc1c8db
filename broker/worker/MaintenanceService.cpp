#include "broker/worker/MaintenanceService.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "broker/worker/CleanerUpdate.h"
#include "broker/worker/CleanupEvents.h"
#include "broker/worker/HostsContainment.h"
#include "broker/worker/MachineInspection.h"
#include "broker/worker/MaintenanceQueue.h"
#include "broker/worker/PathGuard.h"
#include "broker/worker/PendingPayloads.h"
#include "broker/worker/Persistence.h"
#include "broker/worker/ProcessCleanup.h"
#include "platform/system/Descriptors.h"
#include "platform/system/Entries.h"
#include "platform/system/SafeFiles.h"
#include "platform/system/SecureFileStore.h"

namespace np::broker::worker {

namespace fs = std::filesystem;

namespace {

constexpr int kRequestReadMs = 10000;
constexpr int kAckMs = 2000;
constexpr int kResponseMs = 310000;
constexpr int kMaintenanceChildMs = 300000;
constexpr int kMaintenanceChildMinMs = 1000;
constexpr int kClientBridgeMs = 365000;

void WriteFd(int fd, const std::string& text) {
    sys::SendAll(fd, text.data(), text.size());
}

// One line (without its LF) within `limit` bytes and `timeoutMs`; empty optional on failure.
std::optional<std::string> ReadLine(int fd, std::size_t limit, int timeoutMs, std::string& error) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) {
            error = "timed out";
            return std::nullopt;
        }
        const sys::EWait waited = sys::WaitReadable(fd, static_cast<int>(left), error);
        if (waited != sys::EWait::Ready) {
            if (waited == sys::EWait::TimedOut) {
                error = "timed out";
            }
            return std::nullopt;
        }
        char c = 0;
        const long n = sys::ReadSome(fd, &c, 1);
        if (n <= 0) {
            error = line.empty() ? "empty" : "connection closed inside a line";
            return std::nullopt;
        }
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return line;
        }
        line.push_back(c);
        if (line.size() > limit) {
            error = "line exceeds the fixed size limit";
            return std::nullopt;
        }
    }
}

std::string Image(sys::ProcessId pid) {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    return ec ? std::string() : p.string();
}

std::string Lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

TServiceResponse Answer(const TServiceRequest& req, const char* status, std::int64_t code,
                        std::string detail) {
    TServiceResponse r;
    r.requestId = req.requestId;
    r.command = req.command;
    r.status = status;
    r.exitCode = code;
    r.detail = std::move(detail);
    return r;
}

// The service manager's record of the running service: only trusted when nobody but the
// administrators could have written it.
sys::ProcessId RecordedServicePid(const std::string& root) {
    const std::string path = ServiceRecordFolder(root) + "/ProcessId";
    const sys::TEntryInfo entry = sys::EntryInfo(path);
    if (!entry.exists || !entry.regular || entry.owner != 0 || (entry.mode & 022) != 0) {
        return -1;
    }
    std::ifstream in(path);
    long pid = -1;
    in >> pid;
    return static_cast<sys::ProcessId>(pid);
}

// The owner of a profile folder (root when it cannot be told).
sys::UserId OwnerOfProfile(const sys::CSafeFiles& files, const std::string& profile) {
    auto host = files.HostPath(profile);
    if (!host.Ok()) {
        return 0;
    }
    const sys::TEntryInfo target = sys::TargetInfo(host.value);
    return target.exists ? target.owner : 0;
}

std::string SettingPath(const std::string& root, const std::string& name) {
    return root + "/C/Registry/HKLM/SOFTWARE/Brightwing/Security/" + name;
}

class CBusyFlag {
public:
    explicit CBusyFlag(std::atomic<bool>& flag) : m_flag(flag), m_taken(!flag.exchange(true)) {}
    ~CBusyFlag() {
        if (m_taken) {
            m_flag = false;
        }
    }
    bool Taken() const { return m_taken; }

private:
    std::atomic<bool>& m_flag;
    bool m_taken;
};

}  // namespace

int MaintenanceChildTimeoutMs(const std::string& root) {
    const std::string setting = SettingPath(root, "MaintenanceTimeoutMs");
    // As with the update key: only a value nobody but the administrators could have written counts.
    const sys::TEntryInfo entry = sys::EntryInfo(setting);
    if (!entry.exists || !entry.regular || entry.owner != sys::EffectiveUser() || (entry.mode & 022) != 0 ||
        entry.size > 32) {
        return kMaintenanceChildMs;
    }
    std::ifstream in(setting);
    std::string text;
    std::getline(in, text);
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || (*end != '\0' && *end != '\r' && *end != ' ') || value < kMaintenanceChildMinMs ||
        value > kMaintenanceChildMs) {
        return kMaintenanceChildMs;
    }
    return static_cast<int>(value);
}

std::string PipePath(const std::string& root, const std::string& name) {
    return root + "/pipe/" + name;
}

bool ReadPeer(int fd, TPeer& peer) {
    if (!sys::PeerOfLocalSocket(fd, peer.pid, peer.uid)) {
        return false;
    }
    peer.image = Image(peer.pid);
    return true;
}

CMaintenanceService::CMaintenanceService(sys::ISystem& system, std::string root, CIndicators indicators,
                                         int eventsFd)
    : m_system(system),
      m_root(std::move(root)),
      m_indicators(std::move(indicators)),
      m_eventsFd(eventsFd),
      m_childTimeoutMs(MaintenanceChildTimeoutMs(m_root)) {}

TServiceResponse CMaintenanceService::Handle(const TServiceRequest& req, const TPeer& caller) {
    if (auto refused = ScreenServiceRequest(req)) {
        return *refused;
    }
    if (req.command == "ping") {
        // Ready means every profile's guard is held and the startup pipe serves.
        sys::CSafeFiles files(m_root);
        std::size_t live = 0;
        const std::vector<std::string> profiles = KnownProfiles(files);
        for (const auto& profile : profiles) {
            live += GuardIsLive(m_root, profile, OwnerOfProfile(files, profile)) ? 1 : 0;
        }
        const std::string detail = "guardedProfiles=" + std::to_string(live) + "/" +
                                   std::to_string(profiles.size()) +
                                   "; startupPipe=" + (m_startupReady ? "ready" : "unavailable");
        if (live == profiles.size() && m_startupReady) {
            return Answer(req, "ok", 0, "autonomous defence is ready; " + detail);
        }
        return Answer(req, "partial", 2, "autonomous defence is incomplete; " + detail);
    }
    if (m_updateScheduled) {
        return Answer(req, "busy", 11, "a verified service update is scheduled");
    }
    const std::string sid = "uid-" + std::to_string(caller.uid);
    const bool maintenance = IsMaintenanceCommand(req.command);
    if (std::int64_t retry = m_rates.Admit(sid, maintenance); retry > 0) {
        return Answer(req, "busy", 11,
                      "caller " + sid + " rate limit exceeded; retryAfterMs=" + std::to_string(retry));
    }
    if (IsInspectionCommand(req.command)) {
        return Inspect(req, caller);
    }
    if (caller.image != InstalledExecutable(m_root)) {
        return Answer(
            req, "rejected", 64,
            "privileged service command requires the protected installed client image: " + caller.image);
    }
    if (Lower(req.logFilePath) != Lower(LogPathOf(caller.uid))) {
        return Answer(req, "rejected", 64,
                      "service log path does not match the fixed Brightwing log location");
    }
    return req.command == "upgrade" ? Upgrade(req, caller) : Maintain(req, caller);
}

TServiceResponse CMaintenanceService::Inspect(const TServiceRequest& req, const TPeer& caller) {
    CBusyFlag gate(m_inspecting);
    if (!gate.Taken()) {
        return Answer(req, "busy", 11, "another fixed inspection command is already running");
    }
    const TInspection found = InspectMachine(m_root, ProfileOf(caller.uid), m_indicators);
    if (found.ActionNeeded()) {
        return Answer(req, "detected", 10,
                      "containmentGaps=" + std::to_string(found.gaps.size()) +
                          " strongIndicatorCount=" + std::to_string(found.verdict.strong.size()) +
                          " pending=" + std::to_string(found.pending) +
                          " runStateOk=" + (found.runStateOk ? "true" : "false"));
    }
    return Answer(req, "ok", 0, "no actionable indicators");
}

TServiceResponse CMaintenanceService::Maintain(const TServiceRequest& req, const TPeer& caller) {
    CBusyFlag gate(m_maintaining);
    if (!gate.Taken()) {
        return Answer(req, "busy", 11, "another fixed maintenance command is already running");
    }
    std::string error;
    const int code = RunMaintenanceChild(req.command, ProfileOf(caller.uid), caller.uid, req.force, error);
    if (code < 0) {
        if (error == sys::kProcessTimedOut) {
            return Answer(req, "timeout", 124,
                          "maintenance worker exceeded " + std::to_string(m_childTimeoutMs) + " ms");
        }
        return Answer(req, "error", 2, "failed to start the maintenance worker: " + error);
    }
    const auto [removed, deferred] = DeleteCallerPayloads(ProfileOf(caller.uid), caller.uid);
    const std::string detail = "maintenance worker exited with " + std::to_string(code) +
                               "; callerGenericRemoved=" + std::to_string(removed) +
                               "; callerGenericDeferred=" + std::to_string(deferred);
    return code == 0 ? Answer(req, "ok", 0, detail) : Answer(req, "partial", 2, detail);
}

TServiceResponse CMaintenanceService::HandleStartup(const TServiceRequest& req) {
    if (req.protocolVersion != 1) {
        return Answer(req, "incompatible", 64,
                      "unsupported protocol version " + std::to_string(req.protocolVersion));
    }
    if (req.command != "app-startup") {
        return Answer(req, "rejected", 64, "unsupported or non-canonical fixed startup command");
    }
    if (req.expectedServiceVersion != kServiceVersion) {
        return Answer(req, "incompatible", 64, "service version mismatch");
    }
    if (req.requestId.size() != 32 || !std::all_of(req.requestId.begin(), req.requestId.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c));
        })) {
        return Answer(req, "rejected", 64, "invalid request id");
    }
    m_startupAudit = true;  // the monitor inspects the hosts file on its next round
    return Answer(req, "ok", 0, "fixed LocalSystem startup audit was queued without blocking the app");
}

std::pair<int, int> CMaintenanceService::DeleteCallerPayloads(const std::string& profile, sys::UserId uid) {
    sys::CSystemRegistry registry(m_root);
    CPendingPayloads pending(registry, m_indicators, profile);
    const std::vector<std::string> paths(pending.Paths().begin(), pending.Paths().end());
    if (paths.empty()) {
        return {0, 0};
    }
    // The deletion runs in a child that carries only the caller's identity, so a path the
    // caller could not delete itself is never deleted for it. One outcome per path comes back.
    const std::string outcomes = sys::RunAsUser(uid, [&](const sys::EmitFn& emit) {
        sys::CSafeFiles files(m_root);
        for (const std::string& path : paths) {
            emit(files.DeletePath(path, false).Ok() ? "R" : "D");
        }
    });
    int removed = 0;
    std::vector<std::string> left;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i < outcomes.size() && outcomes[i] == 'R') {
            ++removed;
        } else {
            left.push_back(paths[i]);
        }
    }
    pending.Replace(left);
    return {removed, static_cast<int>(left.size())};
}

int CMaintenanceService::RunMaintenanceChild(const std::string& command, const std::string& profile,
                                             sys::UserId uid, bool force, std::string& error) {
    sys::TProcessSpec spec;
    spec.program = InstalledExecutable(m_root);
    spec.arguments = {"--" + command, "--service-child",  "--log-file",
                      LogPathOf(uid), "--caller-profile", profile};
    if (force) {
        spec.arguments.emplace_back("--force");
    }
    spec.environment = m_system.InheritedEnvironment();
    spec.timeoutMs = m_childTimeoutMs;
    spec.creationFlags = sys::kCreateNoWindow;
    spec.standardOutput = [&](const char* d, std::size_t n) { WriteFd(m_eventsFd, std::string(d, n)); };
    auto run = m_system.RunProcess(spec);
    if (!run.Ok()) {
        error = run.error;
        return -1;
    }
    return static_cast<int>(run.value);
}

void CMaintenanceService::HoldGuards() {
    CCleanupEvents events([this](const std::string& l) { WriteFd(m_eventsFd, l + "\n"); });
    sys::CSafeFiles files(m_root);
    std::lock_guard<std::mutex> guard(m_guardLock);
    for (const auto& profile : KnownProfiles(files)) {
        const sys::UserId owner = OwnerOfProfile(files, profile);
        // Live because of someone else's lease (an installer handing over) is not enough: the
        // service keeps a lease of its own on every profile.
        if (m_heldProfiles.count(profile) != 0 && GuardIsLive(m_root, profile, owner)) {
            continue;
        }
        if (HoldServiceGuard(m_root, profile, owner, events, m_guardHandles)) {
            m_heldProfiles.insert(profile);
        } else {
            events.Write("path-guard", "service-poll", profile, "partial", "unverified path guard");
        }
    }
}

int CMaintenanceService::PrepareMonitor() {
    const std::string etc = m_root + "/C/Windows/System32/drivers/etc";
    std::error_code ec;
    fs::create_directories(etc, ec);
    return sys::WatchFolder(etc);
}

void CMaintenanceService::MonitorForever(int watch) {
    CCleanupEvents events([this](const std::string& l) { WriteFd(m_eventsFd, l + "\n"); });
    using Clock = std::chrono::steady_clock;
    bool hostsPending = false;
    Clock::time_point hostsDue = Clock::now();
    auto nextProcessPoll = Clock::now();
    auto nextDefencePoll = Clock::now() + std::chrono::milliseconds(30000);
    // The watchers only queue; the queue runs one maintenance child at a time, after any a client
    // asked for, so the watchers keep watching while a child runs.
    CMaintenanceQueue queue([this](const TQueuedMaintenance& item) {
        while (true) {
            CBusyFlag gate(m_maintaining);
            if (gate.Taken()) {
                std::string error;
                RunMaintenanceChild(item.command, item.profile, item.uid, false, error);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    });
    auto runQueued = [&](const std::string& command, const std::string& profile, sys::UserId uid) {
        const bool queued = queue.Enqueue({command, profile, uid, ""});
        events.Write("maintenance-queue", queued ? "queue" : "merge", profile, queued ? "queued" : "merged",
                     command);
    };
    while (true) {
        auto wake = std::min(nextProcessPoll, nextDefencePoll);
        if (hostsPending && hostsDue < wake) {
            wake = hostsDue;
        }
        const int waitMs = static_cast<int>(std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count()));
        if (watch >= 0) {
            if (sys::WaitForFolderChange(watch, waitMs)) {
                hostsPending = true;
                hostsDue = Clock::now() + std::chrono::milliseconds(750);
                continue;
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        }
        if (m_startupAudit.exchange(false)) {
            hostsPending = true;
            hostsDue = Clock::now();
        }
        if (hostsPending && Clock::now() >= hostsDue) {
            hostsPending = false;
            sys::CSecureFileStore hosts(m_root + "/C/Windows", HostsPath(m_root));
            auto snap = hosts.Read();
            const std::vector<std::string> gaps =
                snap.Ok() ? HostsContainmentGaps(snap.value, m_indicators.Config().MaliciousDomains)
                          : std::vector<std::string>{"hosts-file:unreadable"};
            if (!gaps.empty()) {
                events.Write("hosts-monitor", "detect", "C:\\Windows\\System32\\drivers\\etc\\hosts",
                             "detected", gaps.front());
                runQueued("respond-hosts", ProfileOf(0), 0);
            }
        }
        if (Clock::now() >= nextDefencePoll) {
            // Every 30 s: the guards of all profiles again, and the hosts file again.
            nextDefencePoll = Clock::now() + std::chrono::milliseconds(30000);
            HoldGuards();
            hostsPending = true;
            hostsDue = Clock::now();
        }
        if (Clock::now() >= nextProcessPoll) {
            nextProcessPoll = Clock::now() + std::chrono::milliseconds(2000);
            for (const auto& proc : ListSystemProcesses(m_root)) {
                if (!CIndicators::IsMaliciousProgramName(proc.name)) {
                    continue;
                }
                const sys::TEntryInfo process = sys::TargetInfo("/proc/" + std::to_string(proc.pid));
                const sys::UserId owner = process.exists ? process.owner : 0;
                events.Write("process-monitor", "detect", ProfileOf(owner), "detected", "process-name-poll");
                runQueued("cleanup", ProfileOf(owner), owner);
                break;
            }
        }
    }
}

TServiceResponse CMaintenanceService::Upgrade(const TServiceRequest& req, const TPeer& caller) {
    CBusyFlag gate(m_maintaining);
    if (!gate.Taken()) {
        return Answer(req, "busy", 11, "another fixed maintenance command is already running");
    }
    sys::CSafeFiles files(m_root);
    auto update =
        StageAndVerifyCleanerUpdate(m_system, files, ProfileOf(caller.uid),
                                    "C:\\Program Files\\Brightwing\\Security", UpdatePublicKey(m_root));
    if (!update.Ok()) {
        return Answer(req, "rejected", 64, update.error);
    }
    std::error_code ec;
    auto drop = [&] { fs::remove_all(update.value.folder, ec); };
    const TVersion current = ParseStrictVersion(kServiceVersion).value;
    const TVersion next = ParseStrictVersion(update.value.version).value;
    if (next < current) {
        drop();
        return Answer(
            req, "rejected", 64,
            "signed cleaner downgrade " + update.value.version + " < " + kServiceVersion + " was rejected");
    }
    if (next == current) {
        drop();
        return Answer(req, "ok", 0,
                      "signed cleaner version " + update.value.version +
                          " is already current; no replacement scheduled");
    }
    // The verified worker installs itself once this answer has reached the client.
    {
        std::lock_guard<std::mutex> guard(m_updateLock);
        m_scheduledWorker = update.value.workerPath;
        m_scheduledFolder = update.value.folder;
        m_scheduledVersion = update.value.version;
    }
    m_updateScheduled = true;
    return Answer(req, "ok", 0,
                  "verified protected service update " + std::string(kServiceVersion) + " -> " +
                      update.value.version + " scheduled");
}

void CMaintenanceService::LaunchScheduledUpdate() {
    std::string worker, folder, version;
    {
        std::lock_guard<std::mutex> guard(m_updateLock);
        worker.swap(m_scheduledWorker);
        folder.swap(m_scheduledFolder);
        version.swap(m_scheduledVersion);
    }
    if (worker.empty()) {
        return;
    }
    CCleanupEvents events([this](const std::string& l) { WriteFd(m_eventsFd, l + "\n"); });
    // Detached: the update stops this service while it replaces it.
    const std::string rootVar = "BRIGHTWING_SYSTEM_ROOT=" + m_root;
    const std::string log = LogPathOf(0);
    const auto started =
        sys::StartDetachedService(worker, {"--upgrade-service", "--elevated-child", "--log-file", log}, {rootVar});
    if (!started.Ok()) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        m_updateScheduled = false;
        events.Write(
            "self-update-launch", "launch", worker, "failed",
            "targetVersion=" + version + "; failed to start verified protected service update worker");
    }
}

void CMaintenanceService::Serve(int connection) {
    TPeer caller;
    std::string error;
    if (ReadPeer(connection, caller)) {
        if (auto line = ReadLine(connection, kRequestLineLimit, kRequestReadMs, error)) {
            std::string parseError;
            TServiceResponse response;
            if (auto request = ParseServiceRequest(*line, parseError)) {
                response = Handle(*request, caller);
            } else {
                TServiceRequest empty;
                response = Answer(empty, "rejected", 64, "malformed service request");
            }
            WriteFd(connection, EncodeServiceResponse(response) + "\n");
            std::string ackError;
            auto ack = ReadLine(connection, 16, kAckMs, ackError);
            (void)ack;
            if (m_updateScheduled) {
                LaunchScheduledUpdate();
            }
        }
    }
    sys::CloseDescriptor(connection);
}

sys::TResult<TServiceResponse> RequestService(int fd, const std::string& root,
                                              const TServiceRequest& request) {
    using R = sys::TResult<TServiceResponse>;
    TPeer server;
    if (!ReadPeer(fd, server)) {
        return R::Fail("pipe server identity is unavailable");
    }
    const sys::ProcessId servicePid = RecordedServicePid(root);
    if (servicePid <= 0 || server.pid != servicePid) {
        return R::Fail(
            "pipe server is not the running own-process SCM service: pipePid=" + std::to_string(server.pid) +
            "; servicePid=" + std::to_string(servicePid) + "; state=" + (servicePid > 0 ? "4" : "1"));
    }
    if (server.image != InstalledExecutable(root)) {
        return R::Fail("pipe server image is not the protected service path: " + server.image);
    }
    if (server.uid != 0) {
        return R::Fail("pipe server token is not LocalSystem");
    }
    const std::string line = EncodeServiceRequest(request) + "\n";
    if (line.size() > kRequestLineLimit) {
        return R::Fail("service request exceeds the fixed size limit");
    }
    WriteFd(fd, line);
    std::string error;
    auto reply = ReadLine(fd, kResponseLineLimit, kResponseMs, error);
    if (!reply) {
        return R::Fail(error == "empty" ? "empty service response" : "service response failed: " + error);
    }
    auto response = ParseServiceResponse(*reply, error);
    if (!response) {
        return R::Fail("invalid service response: " + error);
    }
    if (response->protocolVersion != kServiceProtocolVersion) {
        return R::Fail("service protocol version mismatch");
    }
    const bool versionOk =
        response->serviceVersion == kServiceVersion ||
        (request.command == "upgrade" && ParseStrictVersion(response->serviceVersion).Ok() &&
         ParseStrictVersion(kServiceVersion).value < ParseStrictVersion(response->serviceVersion).value);
    if (!versionOk) {
        return R::Fail("service version mismatch: " + response->serviceVersion);
    }
    if (response->requestId != request.requestId) {
        return R::Fail("service response does not echo the request id");
    }
    if (!StatusMatchesExitCode(response->status, response->exitCode)) {
        return R::Fail("invalid status/exitCode pair " + response->status + "/" +
                       std::to_string(response->exitCode));
    }
    WriteFd(fd, "ACK\n");
    return R::Of(*response);
}

int RunServiceHost(sys::ISystem& system, const std::string& root, CIndicators indicators, int stdoutFd,
                   int stderrFd) {
    CCleanupEvents events([&](const std::string& l) { WriteFd(stdoutFd, l + "\n"); });
    if (sys::EffectiveUser() != 0 || Image(sys::CurrentProcess()) != InstalledExecutable(root)) {
        events.Write(
            "service", "start", kServiceName, "failed",
            "the maintenance service host must run as LocalSystem from the protected installed path");
        return 2;
    }
    std::error_code ec;
    fs::create_directories(root + "/pipe", ec);
    sys::SetMode(root + "/pipe", 0755);
    const std::string path = PipePath(root, kMaintenancePipe);
    // First instance only: a name another process is serving is never shared; a dead socket
    // file left by an ended service is replaced.
    const sys::TLocalListener listening = sys::ListenLocalSocket(path, 4, false);
    using EListen = sys::TLocalListener::EState;
    switch (listening.state) {
        case EListen::Listening:
            break;
        case EListen::Unusable:
            WriteFd(stderrFd, "maintenance pipe path is unusable\n");
            return 2;
        case EListen::Served:
            events.Write("service", "start", kServiceName, "failed", "maintenance pipe is already served");
            return 2;
        case EListen::BindFailed:
            WriteFd(stderrFd, "maintenance pipe could not be created: " + listening.error + "\n");
            return 2;
        case EListen::ListenFailed:
            WriteFd(stderrFd, "maintenance pipe could not listen: " + listening.error + "\n");
            return 2;
    }
    const int listener = listening.fd;
    sys::SetMode(path, 0666);  // authenticated users may read and write; identity comes from the kernel
    fs::create_directories(ServiceRecordFolder(root), ec);
    {
        std::ofstream(ServiceRecordFolder(root) + "/ProcessId") << ServiceProcessRecord(sys::CurrentProcess());
        sys::SetMode(ServiceRecordFolder(root) + "/ProcessId", 0644);
    }
    CMaintenanceService service(system, root, std::move(indicators), stdoutFd);
    // Every profile's path guard is held for the service's life.
    service.HoldGuards();
    // The startup pipe: one fixed request, answered at once.
    const std::string startupPath = PipePath(root, kStartupPipe);
    const sys::TLocalListener startup = sys::ListenLocalSocket(startupPath, 2, true);
    if (startup.state == sys::TLocalListener::EState::Listening) {
        const int startupListener = startup.fd;
        sys::SetMode(startupPath, 0666);
        service.SetStartupPipeReady();
        std::thread([&service, startupListener] {
            while (true) {
                const int c = sys::AcceptConnection(startupListener);
                if (c < 0) {
                    return;
                }
                std::string error;
                if (auto line = ReadLine(c, kRequestLineLimit, kRequestReadMs, error)) {
                    std::string parseError;
                    TServiceRequest request;
                    if (auto parsed = ParseServiceRequest(*line, parseError)) {
                        request = *parsed;
                    }
                    WriteFd(c, EncodeServiceResponse(service.HandleStartup(request)) + "\n");
                }
                sys::CloseDescriptor(c);
            }
        }).detach();
    }
    // The hosts watch is in place before the service reports that it runs.
    const int watch = service.PrepareMonitor();
    std::thread([&service, watch] { service.MonitorForever(watch); }).detach();
    events.Write("service", "start", kServiceName, "running",
                 "maintenance pipe " + std::string(kMaintenancePipe));
    std::atomic<int> active{0};
    while (true) {
        const int connection = sys::AcceptConnection(listener);
        if (connection < 0) {
            return 2;
        }
        if (active.load() >= 4) {
            sys::CloseDescriptor(connection);  // all four instances are busy
            continue;
        }
        ++active;
        std::thread([&service, &active, connection] {
            service.Serve(connection);
            --active;
        }).detach();
    }
}

int RunServiceClient(sys::ISystem& system, const std::string& root, const std::string& rawCommand, bool force,
                     int stdoutFd, int stderrFd) {
    std::string command = rawCommand;
    while (!command.empty() && std::isspace(static_cast<unsigned char>(command.back()))) {
        command.pop_back();
    }
    command.erase(0, command.find_first_not_of(" \t\r\n"));
    command = Lower(command);
    if (!IsServiceCommand(command)) {
        WriteFd(stderrFd, "service client command is not in the fixed allowlist\n");
        return 64;
    }
    if (force && command != "cleanup") {
        WriteFd(stderrFd, "--force is only valid for the fixed cleanup command\n");
        return 64;
    }
    const std::string installed = InstalledExecutable(root);
    if (Image(sys::CurrentProcess()) != installed) {
        // Only the protected installed client may speak to the service.
        if (!sys::TargetInfo(installed).exists) {
            WriteFd(stderrFd, "installed security service client is unavailable\n");
            return 2;
        }
        sys::TProcessSpec spec;
        spec.program = installed;
        spec.arguments = {"--service-client", "--service-command", command};
        if (force) {
            spec.arguments.emplace_back("--force");
        }
        spec.environment = system.InheritedEnvironment();
        spec.timeoutMs = kClientBridgeMs;
        spec.standardOutput = [&](const char* d, std::size_t n) { WriteFd(stdoutFd, std::string(d, n)); };
        spec.standardError = [&](const char* d, std::size_t n) { WriteFd(stderrFd, std::string(d, n)); };
        auto run = system.RunProcess(spec);
        if (!run.Ok()) {
            WriteFd(stderrFd, run.error == sys::kProcessTimedOut
                                  ? "installed service client exceeded 365000 ms\n"
                                  : "failed to start the protected installed service client\n");
            return 2;
        }
        return static_cast<int>(run.value);
    }
    TServiceRequest request;
    request.protocolVersion = kServiceProtocolVersion;
    request.expectedServiceVersion = kServiceVersion;
    request.requestId = sys::NewGuidHex();
    request.command = command;
    request.force = force;
    request.logFilePath = LogPathOf(sys::EffectiveUser());
    auto fail = [&](const std::string& message) {
        WriteFd(stderrFd, "verified service request failed: " + message + "\n");
        TServiceResponse r;
        r.requestId = request.requestId;
        r.command = command;
        r.status = "unavailable";
        r.exitCode = 2;
        r.detail = message;
        WriteFd(stdoutFd, EncodeServiceResponse(r) + "\n");
        return 2;
    };
    const auto connected = sys::ConnectLocalSocket(PipePath(root, kMaintenancePipe));
    if (!connected.Ok()) {
        return fail("connect to the maintenance pipe: " + connected.error);
    }
    auto response = RequestService(connected.value, root, request);
    sys::CloseDescriptor(connected.value);
    if (!response.Ok()) {
        return fail(response.error);
    }
    WriteFd(stdoutFd, EncodeServiceResponse(response.value) + "\n");
    return static_cast<int>(response.value.exitCode);
}

}  // namespace np::broker::worker
