#include "broker/worker/ServiceProtocol.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "broker/StrictJson.h"
#include "broker/worker/CleanupEvents.h"

namespace np::broker::worker {

namespace {

constexpr std::array<const char*, 6> kCommands{"ping",          "preflight", "cleanup",
                                               "respond-hosts", "verify",    "upgrade"};

std::string Lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

const TJsonValue* Member(const TJsonValue& object, const char* name) {
    const TJsonValue* found = nullptr;
    for (const auto& [key, value] : object.members) {
        if (Lower(key) == Lower(name)) {
            found = &value;
        }
    }
    return found;
}

bool ParseObject(const std::string& line, TJsonValue& root, std::string& error) {
    std::size_t pos = 0;
    error = ParseJsonValue(line, pos, root);
    if (!error.empty()) {
        return false;
    }
    SkipJsonSpace(line, pos);
    if (pos != line.size() || root.type != TJsonValue::EType::Object) {
        error = "message is not one JSON object";
        return false;
    }
    return true;
}

std::string Text(const TJsonValue& root, const char* name) {
    const TJsonValue* v = Member(root, name);
    return v && v->type == TJsonValue::EType::String ? v->text : std::string();
}

std::int64_t Number(const TJsonValue& root, const char* name) {
    const TJsonValue* v = Member(root, name);
    std::int64_t n = 0;
    return v && JsonWholeNumber(*v, n) ? n : 0;
}

bool IsGuid32(const std::string& s) {
    return s.size() == 32 && std::all_of(s.begin(), s.end(),
                                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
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

}  // namespace

bool IsServiceCommand(const std::string& command) {
    return std::find(kCommands.begin(), kCommands.end(), command) != kCommands.end();
}

bool IsInspectionCommand(const std::string& command) {
    return command == "preflight" || command == "verify";
}

bool IsMaintenanceCommand(const std::string& command) {
    return command == "cleanup" || command == "respond-hosts" || command == "upgrade";
}

std::optional<TServiceRequest> ParseServiceRequest(const std::string& line, std::string& error) {
    TJsonValue root;
    if (!ParseObject(line, root, error)) {
        return std::nullopt;
    }
    TServiceRequest r;
    r.protocolVersion = Number(root, "protocolVersion");
    r.expectedServiceVersion = Text(root, "expectedServiceVersion");
    r.requestId = Text(root, "requestId");
    r.command = Text(root, "command");
    const TJsonValue* force = Member(root, "force");
    r.force = force && force->type == TJsonValue::EType::Bool && force->boolean;
    r.logFilePath = Text(root, "logFilePath");
    return r;
}

std::optional<TServiceResponse> ParseServiceResponse(const std::string& line, std::string& error) {
    TJsonValue root;
    if (!ParseObject(line, root, error)) {
        return std::nullopt;
    }
    TServiceResponse r;
    r.protocolVersion = Number(root, "protocolVersion");
    r.serviceVersion = Text(root, "serviceVersion");
    r.requestId = Text(root, "requestId");
    r.command = Text(root, "command");
    r.status = Text(root, "status");
    r.exitCode = Number(root, "exitCode");
    r.detail = Text(root, "detail");
    return r;
}

std::string EncodeServiceRequest(const TServiceRequest& q) {
    return "{\"protocolVersion\":" + std::to_string(q.protocolVersion) +
           ",\"expectedServiceVersion\":" + CCleanupEvents::Quote(q.expectedServiceVersion) +
           ",\"requestId\":" + CCleanupEvents::Quote(q.requestId) +
           ",\"command\":" + CCleanupEvents::Quote(q.command) + ",\"force\":" + (q.force ? "true" : "false") +
           ",\"logFilePath\":" + CCleanupEvents::Quote(q.logFilePath) + "}";
}

std::string EncodeServiceResponse(const TServiceResponse& r) {
    return "{\"protocolVersion\":" + std::to_string(r.protocolVersion) +
           ",\"serviceVersion\":" + CCleanupEvents::Quote(r.serviceVersion) +
           ",\"requestId\":" + CCleanupEvents::Quote(r.requestId) +
           ",\"command\":" + CCleanupEvents::Quote(r.command) +
           ",\"status\":" + CCleanupEvents::Quote(r.status) + ",\"exitCode\":" + std::to_string(r.exitCode) +
           ",\"detail\":" + CCleanupEvents::Quote(r.detail) + "}";
}

bool StatusMatchesExitCode(const std::string& status, std::int64_t code) {
    if (status == "ok") {
        return code == 0;
    }
    if (status == "detected") {
        return code == 10;
    }
    if (status == "rejected" || status == "incompatible") {
        return code == 64;
    }
    if (status == "partial" || status == "error") {
        return code == 2;
    }
    if (status == "timeout") {
        return code == 124;
    }
    if (status == "busy") {
        return code == 11;
    }
    return false;
}

std::optional<TServiceResponse> ScreenServiceRequest(const TServiceRequest& req) {
    if (req.protocolVersion != kServiceProtocolVersion) {
        return Answer(req, "incompatible", 64,
                      "unsupported protocol version " + std::to_string(req.protocolVersion));
    }
    if (!IsServiceCommand(req.command)) {
        return Answer(req, "rejected", 64, "unsupported or non-canonical fixed service command");
    }
    if (req.command != "upgrade" && req.expectedServiceVersion != kServiceVersion) {
        return Answer(req, "incompatible", 64,
                      "service version " + std::string(kServiceVersion) + " does not match the expected " +
                          req.expectedServiceVersion);
    }
    if (!IsGuid32(req.requestId)) {
        return Answer(req, "rejected", 64, "invalid request id");
    }
    if (req.force && req.command != "cleanup") {
        return Answer(req, "rejected", 64, "force is only valid for cleanup");
    }
    return std::nullopt;
}

std::int64_t CCallerRateLimiter::Admit(const std::string& caller, bool maintenance, Clock::time_point now) {
    constexpr auto kWindow = std::chrono::milliseconds(60000);
    constexpr auto kIdle = std::chrono::milliseconds(120000);
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_callers.begin(); it != m_callers.end();) {
        it = now - it->second.lastSeen > kIdle ? m_callers.erase(it) : std::next(it);
    }
    if (!m_callers.count(caller) && m_callers.size() >= 256) {
        // Too many distinct callers at once: the oldest is forgotten first.
        auto oldest = std::min_element(m_callers.begin(), m_callers.end(), [](const auto& a, const auto& b) {
            return a.second.lastSeen < b.second.lastSeen;
        });
        m_callers.erase(oldest);
    }
    TCaller& c = m_callers[caller];
    c.lastSeen = now;
    auto& list = maintenance ? c.maintenance : c.inspections;
    const std::size_t limit = maintenance ? 4 : 12;
    list.erase(std::remove_if(list.begin(), list.end(), [&](auto t) { return now - t >= kWindow; }),
               list.end());
    if (list.size() >= limit) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(list.front() + kWindow - now).count();
    }
    list.push_back(now);
    return 0;
}

}  // namespace np::broker::worker
