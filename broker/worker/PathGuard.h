// The translate-services path guard: the malware's service path is occupied by a harmless,
// non-executable placeholder carrying a marker and a random nonce, matched by a state file,
// made read-only and held locked by the guard process.
#pragma once

#include <string>
#include <vector>

#include "broker/worker/CleanupEvents.h"
#include "platform/system/Entries.h"

namespace np::broker::worker {

constexpr const char* kGuardMarker = "BRIGHTWING_TRANSLATE_SERVICES_GUARD_V1";
constexpr const char* kGuardStateMarker = "BRIGHTWING_TRANSLATE_SERVICES_GUARD_STATE_V1";

struct TGuardPaths {
    std::string folder;       // ...\AppData\Local\translate-services
    std::string serviceFile;  // ...\translate-services\service.exe
    std::string stateFolder;  // ...\AppData\Local\BrightwingSecurity
    std::string stateFile;    // ...\BrightwingSecurity\translate-services-guard-v1.state
};
// Host paths of the guard of a profile host path.
TGuardPaths GuardPathsOf(const std::string& profileHostPath);

struct TGuardInspection {
    bool rootPresent = false;
    bool markerValid = false;
    bool nonceMatches = false;
    bool aclValid = false;
    bool onlyExpected = false;
    bool liveLock = false;
    std::vector<std::string> detail;

    bool Valid() const { return rootPresent && markerValid && nonceMatches && aclValid; }
    std::string Detail() const;
};

// Inspects without changing anything; `uid` is the user the guard belongs to.
TGuardInspection InspectGuard(const TGuardPaths& paths, sys::UserId uid);

// "--guard": creates or reuses the guard and holds it until the process is ended (hold=false
// returns after the hold event, for callers that keep the handles themselves).
int RunPathGuard(const std::string& root, sys::UserId uid, CCleanupEvents& events, bool hold = true);
// The service's lease on a profile's guard: creates or reuses it and keeps its handles open in
// `heldFds` (beside a live guard of another instance, read handles only).
bool HoldServiceGuard(const std::string& root, const std::string& profile, sys::UserId uid, CCleanupEvents& events,
                      std::vector<int>& heldFds);
// The profile's guard is valid and someone holds its lock.
bool GuardIsLive(const std::string& root, const std::string& profile, sys::UserId uid);

// "--verify-guard": 0 when the guard is valid and live, else 2.
int RunVerifyPathGuard(const std::string& root, sys::UserId uid, CCleanupEvents& events);

}  // namespace np::broker::worker
