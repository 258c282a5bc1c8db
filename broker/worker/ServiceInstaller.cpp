#include "broker/worker/ServiceInstaller.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "broker/worker/MachineInspection.h"
#include "broker/worker/MaintenanceService.h"
#include "broker/worker/PathGuard.h"
#include "broker/worker/Persistence.h"
#include "broker/worker/ServiceProtocol.h"
#include "platform/system/Descriptors.h"
#include "platform/system/Entries.h"
#include "platform/system/SecureFileStore.h"

namespace np::broker::worker {

namespace fs = std::filesystem;

namespace {

constexpr const char* kInstallVersion = "3.2.7";

// Running, and not a zombie waiting for whoever adopted it.
bool Alive(sys::ProcessId pid) {
    return sys::ProcessRunning(pid);
}

// Whether a process still listens on the maintenance pipe. A service counts as ended once its main
// thread has, but its other threads can hold the pipe open a moment longer; a new service started
// then would find the name served and stop.
bool PipeAnswers(const std::string& root) {
    return sys::LocalSocketAnswers(PipePath(root, kMaintenancePipe));
}

bool WriteValue(const std::string& folder, const std::string& name, const std::string& value) {
    std::ofstream out(folder + "/" + name, std::ios::trunc);
    out << value << "\n";
    out.close();
    sys::SetMode(folder + "/" + name, 0644);
    return static_cast<bool>(out);
}

// A health check through the installed client's own protocol: the pipe answers and the server
// is the recorded service running the installed image as LocalSystem.
sys::TStatus HealthCheck(const std::string& root) {
    const auto connected = sys::ConnectLocalSocket(PipePath(root, kMaintenancePipe));
    if (!connected.Ok()) {
        return {"service health check failed: the maintenance pipe does not answer"};
    }
    const int fd = connected.value;
    TServiceRequest request;
    request.protocolVersion = kServiceProtocolVersion;
    request.expectedServiceVersion = kServiceVersion;
    request.requestId = sys::NewGuidHex();
    request.command = "ping";
    request.logFilePath = LogPathOf(sys::EffectiveUser());
    auto response = RequestService(fd, root, request);
    sys::CloseDescriptor(fd);
    if (!response.Ok()) {
        return {"service health check failed: " + response.error};
    }
    return {};
}

}  // namespace

bool CServiceManager::Exists() const {
    return fs::exists(ServiceRecordFolder(m_root) + "/ImagePath");
}

sys::ProcessId CServiceManager::RunningPid() const {
    // A process id alone may since belong to anybody: only the recorded executable started at the
    // recorded time is the service.
    std::ifstream in(ServiceRecordFolder(m_root) + "/ProcessId");
    const std::string record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return RecordedProcessIfSame(record, InstalledExecutable(m_root));
}

sys::TStatus CServiceManager::Configure(const std::string& imagePath) const {
    const std::string folder = ServiceRecordFolder(m_root);
    std::error_code ec;
    fs::create_directories(folder, ec);
    const bool ok = WriteValue(folder, "ImagePath", "\"" + imagePath + "\" --service") &&
                    WriteValue(folder, "DisplayName", kServiceDisplayName) &&
                    WriteValue(folder, "Description", kServiceDescription) &&
                    WriteValue(folder, "Start", "2") && WriteValue(folder, "Type", "16") &&
                    WriteValue(folder, "ObjectName", "LocalSystem") &&
                    WriteValue(folder, "FailureActions",
                               "reset=86400 actions=restart/5000/restart/30000/restart/60000") &&
                    WriteValue(folder, "FailureActionsOnNonCrashFailures", "1") &&
                    WriteValue(folder, "Security", kServiceSecurity);
    return ok ? sys::TStatus{}
              : sys::TStatus{"sc.exe config failed: the service record could not be written"};
}

sys::TStatus CServiceManager::Start(int waitMs) const {
    if (RunningPid() > 0) {
        return {};
    }
    const std::string image = InstalledExecutable(m_root);
    const std::string rootVar = "BRIGHTWING_SYSTEM_ROOT=" + m_root;
    // The service runs on its own, detached from whoever started it.
    const auto started = sys::StartDetachedService(image, {"--service"}, {rootVar});
    if (!started.Ok()) {
        return {"service start failed: " + started.error};
    }
    const sys::ProcessId service = started.value;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (RunningPid() > 0 && HealthCheck(m_root).Ok()) {
            return {};
        }
        if (!Alive(service)) {
            return {"service process ended while starting"};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {"service did not reach the running state within " + std::to_string(waitMs) + " ms"};
}

sys::TStatus CServiceManager::Stop(int waitMs) const {
    const sys::ProcessId pid = RunningPid();
    if (pid > 0) {
        sys::AskProcessToEnd(pid);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (Alive(pid) || PipeAnswers(m_root)) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return {"service did not stop within " + std::to_string(waitMs) + " ms"};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    sys::RemoveEntry(ServiceRecordFolder(m_root) + "/ProcessId");
    return {};
}

sys::TStatus CServiceManager::Delete() const {
    std::error_code ec;
    fs::remove_all(ServiceRecordFolder(m_root), ec);
    return ec ? sys::TStatus{"sc.exe delete failed: " + ec.message()} : sys::TStatus{};
}

int RunServiceInstaller(sys::ISystem& system, const std::string& root, const TWorkerArguments& args,
                        CCleanupEvents& events, int stdoutFd,
                        const std::function<int(const std::string&, bool)>& runFallback) {
    const bool uninstall = args.mode == "--uninstall-service";
    const std::string action = uninstall                          ? "uninstall"
                               : args.mode == "--upgrade-service" ? "upgrade"
                                                                  : "install";
    std::string fallback;
    if (!uninstall && args.fallbackCommand) {
        fallback = *args.fallbackCommand;
        if (fallback != "cleanup" && fallback != "respond-hosts") {
            events.Write(action, "arguments", kServiceName, "failed",
                         "fallback command is not in the fixed allowlist");
            return 64;
        }
    }
    if (!uninstall && args.force && fallback != "cleanup") {
        events.Write(action, "arguments", kServiceName, "failed",
                     "--force requires fallback command cleanup");
        return 64;
    }
    auto elevated = system.IsProcessElevated();
    if (!elevated.Ok() || !elevated.value) {
        if (args.elevatedChild) {
            events.Write(action, "elevate", kServiceName, "failed",
                         uninstall ? "elevated service remover has no administrator token"
                                   : "elevated service installer has no administrator token");
            return 2;
        }
        events.Write("environment", "elevate", "system", "required", "administrator rights are required",
                     {{"mode", CCleanupEvents::Quote(action)},
                      {"broker", CCleanupEvents::Quote("native")},
                      {"exitCode", "740"}});
        const std::string marker = "BRIGHTWING_ELEVATION_REQUIRED\n";
        sys::WriteFully(stdoutFd, marker.data(), marker.size());
        return 740;
    }

    CServiceManager scm(root);
    const std::string target = InstalledExecutable(root);
    const std::string folder = fs::path(target).parent_path().string();
    std::error_code ec;
    fs::create_directories(folder, ec);
    sys::SetMode(folder, 0755);

    if (uninstall) {
        if (scm.RunningPid() <= 0) {
            events.Write("uninstall", "stop", kServiceName, "skipped", "the service is not running");
        }
        sys::TStatus stopped = scm.Stop();
        sys::TStatus deleted = scm.Delete();
        fs::remove(target, ec);
        if (!stopped.Ok() || !deleted.Ok()) {
            events.Write("uninstall", "failed", kServiceName, "failed",
                         !stopped.Ok() ? stopped.error : deleted.error);
            return 2;
        }
        events.Write("uninstall", "ok", kServiceName, "ok",
                     std::string("service=") + kServiceName + "; deletionScheduled=false");
        return 0;
    }

    sys::CExclusiveFileLock lock;
    const bool lockOpen = lock.Open(folder + "/.install.lock").Ok();
    const auto lockDeadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (lockOpen && !lock.TryLock()) {
        if (std::chrono::steady_clock::now() >= lockDeadline) {
            events.Write(action, "failed", target, "failed",
                         "another service installation held the protected install lock for two minutes: " +
                             sys::ErrnoText(EWOULDBLOCK));
            return 2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }

    // Hand-off leases: every profile's guard stays locked while the service that holds it is
    // stopped and replaced.
    sys::CSafeFiles files(root);
    const std::vector<std::string> profiles = KnownProfiles(files);
    auto ownerOf = [&files](const std::string& profile) {
        auto host = files.HostPath(profile);
        if (!host.Ok()) {
            return sys::UserId{0};
        }
        const sys::TEntryInfo target = sys::TargetInfo(host.value);
        return target.exists ? target.owner : sys::UserId{0};
    };
    struct TLeases {
        std::vector<int> fds;
        ~TLeases() {
            for (int fd : fds) {
                sys::CloseDescriptor(fd);
            }
        }
    } leases;
    for (const auto& profile : profiles) {
        const bool held = HoldServiceGuard(root, profile, ownerOf(profile), events, leases.fds);
        events.Write("path-guard", "handoff-lease", profile, held ? "active" : "partial",
                     held ? "read-only no-write/no-delete leases remain held across service replacement"
                          : "unverified path guard");
    }

    events.Write(action, "started", target, "ok",
                 std::string("version=") + kInstallVersion + "; target=" + target);
    const bool hadService = scm.Exists();
    const bool wasRunning = scm.RunningPid() > 0;
    std::string failure;
    if (sys::TStatus st = scm.Stop(); !st.Ok()) {
        failure = st.error;
    }
    for (const auto& profile : profiles) {
        // The old service is gone: what keeps each guard locked now is the hand-off lease.
        const bool live = GuardIsLive(root, profile, ownerOf(profile));
        events.Write("path-guard", "handoff-verify", profile, live ? "active" : "partial",
                     live ? "guard stays locked while the service is replaced" : "guard is not locked");
    }
    const std::string staged = target + ".new-" + std::to_string(sys::CurrentProcess());
    const std::string rollback = target + ".rollback";
    const bool hadExecutable = fs::exists(target);
    if (failure.empty()) {
        std::error_code copyError;
        fs::copy_file("/proc/self/exe", staged, fs::copy_options::overwrite_existing, copyError);
        if (copyError) {
            failure = "copy of the running executable failed: " + copyError.message();
        } else {
            sys::SetMode(staged, 0755);
            if (hadExecutable) {
                fs::rename(target, rollback, ec);
            }
            fs::rename(staged, target, ec);
            if (ec) {
                failure = "replacement of the installed executable failed: " + ec.message();
            }
        }
    }
    if (failure.empty()) {
        if (sys::TStatus st = scm.Configure(target); !st.Ok()) {
            failure = st.error;
        } else if (sys::TStatus started = scm.Start(); !started.Ok()) {
            failure = "service health check failed: " + started.error;
        }
    }
    if (failure.empty()) {
        fs::remove(rollback, ec);
        // Started from the private update folder: that copy has done its work.
        std::error_code selfError;
        const fs::path self = fs::read_symlink("/proc/self/exe", selfError);
        if (!selfError && self.parent_path().filename() == ".service-update") {
            fs::remove_all(self.parent_path(), ec);
            events.Write(action, "self-update-staging-cleanup", self.parent_path().string(), "ok",
                         "private update folder removed after the upgrade");
        }
        events.Write(
            action, "ok", target, "ok",
            std::string("version=") + kInstallVersion + "; service=" + kServiceName + "; target=" + target);
        return 0;
    }

    events.Write(action, "failed", target, "failed", failure);
    scm.Stop();
    fs::remove(staged, ec);
    if (hadExecutable && fs::exists(rollback)) {
        fs::rename(rollback, target, ec);
        if (wasRunning) {
            scm.Start();
        }
    } else {
        fs::remove(target, ec);
        if (!hadService) {
            scm.Delete();
        }
    }
    lock.Close();
    if (fallback.empty()) {
        return 2;
    }
    const int code = runFallback(fallback, args.force);
    if (code == 0 || code == 2) {
        events.Write(action, "fallback-cleanup", fallback, code == 0 ? "ok" : "partial",
                     "fallback exitCode=" + std::to_string(code) +
                         "; service installation failed but cleanup completed in the same elevation");
        return 20;
    }
    return code;
}

}  // namespace np::broker::worker
