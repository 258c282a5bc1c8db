// The cleanup configuration: the indicators of the one malware family the cleanup removes and
// the names of the firewall rules that contain it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "broker/Payloads.h"
#include "platform/system/SysResult.h"

namespace np::broker {

struct TMalwareCleanupConfig {
    std::string Version;
    std::vector<std::string> MaliciousDomains;
    std::vector<std::string> TaskNames;
    std::vector<std::string> TextIndicators;
    std::vector<std::string> TempArtifactNames;
    std::vector<std::int64_t> LocalBackdoorPorts;
    std::vector<std::string> C2RemoteAddresses;
    std::int64_t C2RemotePort = 0;
    std::string ContainmentFirewallRuleName;
    std::string ContainmentUDPFirewallRuleName;
    std::string ProgramFirewallRuleNamePrefix;
    std::vector<std::string> MaliciousProgramRelativePaths;
};

// Decodes exactly one JSON object with only the known keys, then nothing but white space.
sys::TResult<TMalwareCleanupConfig> DecodeMalwareCleanupConfig(const std::string& json);

// The first rule the record breaks, or success.
sys::TStatus ValidateMalwareCleanupConfig(const TMalwareCleanupConfig& config);

// Verified payload, strict decoding and validation; an empty record on any failure.
sys::TResult<TMalwareCleanupConfig> LoadEmbeddedMalwareCleanupConfig(const TEmbeddedPayload& payload);

}  // namespace np::broker
