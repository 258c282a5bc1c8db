// The maintenance pipe protocol: one JSON request line from the client, one JSON response line
// from the service, then "ACK" from the client. This part is the message format and the checks
// the service applies before any work, in their fixed order.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace np::broker::worker {

constexpr int kServiceProtocolVersion = 2;
constexpr const char* kServiceVersion = "3.2.7";
constexpr const char* kServiceName = "BrightwingSecurityMaintenance";
constexpr const char* kMaintenancePipe = "Brightwing.SecurityMaintenance.prod.v2";
constexpr const char* kStartupPipe = "Brightwing.SecurityStartup.prod.v1";
constexpr std::size_t kRequestLineLimit = 4096;
constexpr std::size_t kResponseLineLimit = 65536;

struct TServiceRequest {
    std::int64_t protocolVersion = 0;
    std::string expectedServiceVersion;
    std::string requestId;
    std::string command;
    bool force = false;
    std::string logFilePath;
};

struct TServiceResponse {
    std::int64_t protocolVersion = kServiceProtocolVersion;
    std::string serviceVersion = kServiceVersion;
    std::string requestId;
    std::string command;
    std::string status;
    std::int64_t exitCode = 0;
    std::string detail;
};

// Keys are read without regard to case, as the service's serializer does.
std::optional<TServiceRequest> ParseServiceRequest(const std::string& line, std::string& error);
std::optional<TServiceResponse> ParseServiceResponse(const std::string& line, std::string& error);
std::string EncodeServiceRequest(const TServiceRequest& request);
std::string EncodeServiceResponse(const TServiceResponse& response);

// Whether a status and an exit code belong together.
bool StatusMatchesExitCode(const std::string& status, std::int64_t exitCode);

bool IsServiceCommand(const std::string& command);
bool IsInspectionCommand(const std::string& command);
bool IsMaintenanceCommand(const std::string& command);

// The checks that need only the request: a response when the request is refused.
std::optional<TServiceResponse> ScreenServiceRequest(const TServiceRequest& request);

// Per-caller limits in a sliding window: 12 inspections and 4 maintenance requests a minute,
// at most 256 callers tracked, a caller forgotten after two idle minutes.
class CCallerRateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    // 0 when allowed, else the milliseconds until the next request would be.
    std::int64_t Admit(const std::string& caller, bool maintenance, Clock::time_point now = Clock::now());

private:
    struct TCaller {
        std::vector<Clock::time_point> inspections;
        std::vector<Clock::time_point> maintenance;
        Clock::time_point lastSeen;
    };
    std::mutex m_lock;
    std::map<std::string, TCaller> m_callers;
};

}  // namespace np::broker::worker
