// The maintenance service host ("--service") and its client ("--service-client"). The named
// pipe of the service is a Unix stream socket in the system root's pipe folder; callers and
// the server are identified by the kernel's peer credentials, never by what they send.
#pragma once

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "broker/worker/Indicators.h"
#include "broker/worker/ServiceProtocol.h"
#include "platform/system/Entries.h"
#include "platform/system/System.h"

namespace np::broker::worker {

std::string PipePath(const std::string& root, const std::string& name);

// How long a maintenance child may run before the service ends it (answer "timeout", 124):
// 300,000 ms, or the administrators' setting "MaintenanceTimeoutMs" under the product's machine key
// when it holds a whole number from 1,000 to 300,000.
int MaintenanceChildTimeoutMs(const std::string& root);

// Who is at the other end of a connection.
struct TPeer {
    sys::ProcessId pid = -1;
    sys::UserId uid = static_cast<sys::UserId>(-1);
    std::string image;  // the process's executable
};
bool ReadPeer(int fd, TPeer& peer);

class CMaintenanceService {
public:
    CMaintenanceService(sys::ISystem& system, std::string root, CIndicators indicators, int eventsFd);

    // The answer to one request from `caller` (all checks, then the work).
    TServiceResponse Handle(const TServiceRequest& request, const TPeer& caller);
    // Reads one request, answers it, waits for the acknowledgement; closes the connection.
    void Serve(int connection);

    // The autonomous defence: watches the hosts file (a change is inspected 750 ms after the
    // last write) and polls for the malware's processes every 2 s; what it finds is answered
    // with a maintenance child for the owning profile. Runs until the process ends.
    int PrepareMonitor();
    // Creates or re-holds the path guard of every profile that lacks a live one.
    void HoldGuards();
    // Deletes the payload paths left pending for the caller's profile with the caller's rights;
    // returns how many were removed and how many stay pending.
    std::pair<int, int> DeleteCallerPayloads(const std::string& profile, sys::UserId uid);
    // Set once the startup pipe serves.
    void SetStartupPipeReady() { m_startupReady = true; }
    // Answers one request of the startup pipe.
    TServiceResponse HandleStartup(const TServiceRequest& request);
    void MonitorForever(int hostsWatch);

private:
    // Runs one maintenance child ("cleanup" or "respond-hosts") for a profile, as the service.
    int RunMaintenanceChild(const std::string& command, const std::string& profile, sys::UserId uid, bool force,
                            std::string& error);
    TServiceResponse Inspect(const TServiceRequest& request, const TPeer& caller);
    TServiceResponse Maintain(const TServiceRequest& request, const TPeer& caller);
    TServiceResponse Upgrade(const TServiceRequest& request, const TPeer& caller);
    // Starts the verified worker of a scheduled update ("--upgrade-service"), detached.
    void LaunchScheduledUpdate();

    sys::ISystem& m_system;
    std::string m_root;
    CIndicators m_indicators;
    int m_eventsFd;
    int m_childTimeoutMs;
    CCallerRateLimiter m_rates;
    std::atomic<bool> m_inspecting{false};
    std::atomic<bool> m_maintaining{false};
    std::atomic<bool> m_startupReady{false};
    std::atomic<bool> m_startupAudit{false};
    std::atomic<bool> m_updateScheduled{false};
    std::mutex m_guardLock;
    std::vector<int> m_guardHandles;       // held for the service's life
    std::set<std::string> m_heldProfiles;  // profiles whose lease the service holds itself
    std::mutex m_updateLock;
    std::string m_scheduledWorker;
    std::string m_scheduledFolder;
    std::string m_scheduledVersion;
};

// "--service": runs until the process is ended. Returns the exit code on failure to start.
int RunServiceHost(sys::ISystem& system, const std::string& root, CIndicators indicators, int stdoutFd,
                   int stderrFd);

// "--service-client": sends one command and prints the response; exit code from the response.
int RunServiceClient(sys::ISystem& system, const std::string& root, const std::string& command, bool force,
                     int stdoutFd, int stderrFd);

// The client's half of a request on an open connection: checks the server's identity before
// writing anything, then the response. Errors are the texts the client reports.
sys::TResult<TServiceResponse> RequestService(int connection, const std::string& root,
                                              const TServiceRequest& request);

}  // namespace np::broker::worker
