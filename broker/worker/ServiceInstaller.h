// "--install-service", "--upgrade-service" and "--uninstall-service": the running worker copied
// to its protected install location and registered with the service manager of the system
// root, started and health-checked, with rollback and the fallback cleanup when that fails.
#pragma once

#include <functional>
#include <string>

#include "broker/worker/CleanupEvents.h"
#include "broker/worker/WorkerArguments.h"
#include "platform/system/Entries.h"
#include "platform/system/System.h"

namespace np::broker::worker {

constexpr const char* kServiceDisplayName = "Brightwing Security Maintenance";
constexpr const char* kServiceDescription = "Brightwing malware containment and security maintenance";
constexpr const char* kServiceSecurity =
    "D:(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)(A;;CCLCSWRPLOCRRC;;;AU)";

// The service manager of the system root: the service's record and its process.
class CServiceManager {
public:
    explicit CServiceManager(std::string root) : m_root(std::move(root)) {}

    bool Exists() const;
    // The running service's process id, or -1.
    sys::ProcessId RunningPid() const;
    sys::TStatus Configure(const std::string& imagePath) const;
    sys::TStatus Start(int waitMs = 20000) const;
    sys::TStatus Stop(int waitMs = 45000) const;
    sys::TStatus Delete() const;

private:
    std::string m_root;
};

// Returns the worker's exit code; `runFallback` runs the fallback command in the same elevation.
int RunServiceInstaller(sys::ISystem& system, const std::string& root, const TWorkerArguments& args,
                        CCleanupEvents& events, int stdoutFd,
                        const std::function<int(const std::string&, bool)>& runFallback);

}  // namespace np::broker::worker
