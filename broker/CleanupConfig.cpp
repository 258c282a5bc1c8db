#include "broker/CleanupConfig.h"

#include <functional>

#include "broker/StrictJson.h"

namespace np::broker {

using sys::TResult;
using sys::TStatus;

namespace {

using EType = TJsonValue::EType;

std::string TypeName(EType t) {
    switch (t) {
        case EType::Null:
            return "null";
        case EType::Bool:
            return "bool";
        case EType::Number:
            return "number";
        case EType::String:
            return "string";
        case EType::Array:
            return "array";
        case EType::Object:
            return "object";
    }
    return "value";
}

std::string WrongType(const std::string& key, const TJsonValue& v, const char* want) {
    return "json: cannot unmarshal " + TypeName(v.type) + " into field " + key + " of type " + want;
}

// null leaves a field as it is, as the usual JSON decoders do.
std::string ReadText(const std::string& key, const TJsonValue& v, std::string& out) {
    if (v.type == EType::Null) {
        return {};
    }
    if (v.type != EType::String) {
        return WrongType(key, v, "string");
    }
    out = v.text;
    return {};
}

std::string ReadTextList(const std::string& key, const TJsonValue& v, std::vector<std::string>& out) {
    if (v.type == EType::Null) {
        out.clear();
        return {};
    }
    if (v.type != EType::Array) {
        return WrongType(key, v, "[]string");
    }
    std::vector<std::string> list;
    for (const auto& item : v.items) {
        if (item.type == EType::Null) {
            list.emplace_back();
            continue;
        }
        if (item.type != EType::String) {
            return WrongType(key, item, "string");
        }
        list.push_back(item.text);
    }
    out = std::move(list);
    return {};
}

std::string ReadWhole(const std::string& key, const TJsonValue& v, std::int64_t& out) {
    if (v.type == EType::Null) {
        return {};
    }
    std::int64_t n = 0;
    if (!JsonWholeNumber(v, n)) {
        return WrongType(key, v, "int");
    }
    out = n;
    return {};
}

std::string ReadWholeList(const std::string& key, const TJsonValue& v, std::vector<std::int64_t>& out) {
    if (v.type == EType::Null) {
        out.clear();
        return {};
    }
    if (v.type != EType::Array) {
        return WrongType(key, v, "[]int");
    }
    std::vector<std::int64_t> list;
    for (const auto& item : v.items) {
        std::int64_t n = 0;
        if (item.type != EType::Null && !JsonWholeNumber(item, n)) {
            return WrongType(key, item, "int");
        }
        list.push_back(n);
    }
    out = std::move(list);
    return {};
}

// The record's fields by JSON key: one table drives decoding.
using FieldReader = std::function<std::string(const std::string&, const TJsonValue&, TMalwareCleanupConfig&)>;

const std::vector<std::pair<std::string, FieldReader>>& FieldTable() {
    static const std::vector<std::pair<std::string, FieldReader>> table = {
        {"version", [](auto& k, auto& v, auto& c) { return ReadText(k, v, c.Version); }},
        {"maliciousDomains",
         [](auto& k, auto& v, auto& c) { return ReadTextList(k, v, c.MaliciousDomains); }},
        {"taskNames", [](auto& k, auto& v, auto& c) { return ReadTextList(k, v, c.TaskNames); }},
        {"textIndicators", [](auto& k, auto& v, auto& c) { return ReadTextList(k, v, c.TextIndicators); }},
        {"tempArtifactNames",
         [](auto& k, auto& v, auto& c) { return ReadTextList(k, v, c.TempArtifactNames); }},
        {"localBackdoorPorts",
         [](auto& k, auto& v, auto& c) { return ReadWholeList(k, v, c.LocalBackdoorPorts); }},
        {"c2RemoteAddresses",
         [](auto& k, auto& v, auto& c) { return ReadTextList(k, v, c.C2RemoteAddresses); }},
        {"c2RemotePort", [](auto& k, auto& v, auto& c) { return ReadWhole(k, v, c.C2RemotePort); }},
        {"containmentFirewallRuleName",
         [](auto& k, auto& v, auto& c) { return ReadText(k, v, c.ContainmentFirewallRuleName); }},
        {"containmentUdpFirewallRuleName",
         [](auto& k, auto& v, auto& c) { return ReadText(k, v, c.ContainmentUDPFirewallRuleName); }},
        {"programFirewallRuleNamePrefix",
         [](auto& k, auto& v, auto& c) { return ReadText(k, v, c.ProgramFirewallRuleNamePrefix); }},
        {"maliciousProgramRelativePaths",
         [](auto& k, auto& v, auto& c) { return ReadTextList(k, v, c.MaliciousProgramRelativePaths); }},
    };
    return table;
}

bool IsBlank(const std::string& s) {
    for (char c : s) {
        if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')) {
            return false;
        }
    }
    return true;
}

}  // namespace

TResult<TMalwareCleanupConfig> DecodeMalwareCleanupConfig(const std::string& json) {
    using R = TResult<TMalwareCleanupConfig>;
    const std::string prefix = "decode embedded malware cleanup configuration: ";
    std::size_t pos = 0;
    TJsonValue root;
    if (std::string err = ParseJsonValue(json, pos, root); !err.empty()) {
        return R::Fail(prefix + err);
    }
    if (root.type != EType::Object) {
        return R::Fail(prefix + "json: cannot unmarshal " + TypeName(root.type) +
                       " into a malware cleanup configuration object");
    }
    TMalwareCleanupConfig config;
    for (const auto& [key, value] : root.members) {
        const FieldReader* reader = nullptr;
        for (const auto& [name, fn] : FieldTable()) {
            if (name == key) {
                reader = &fn;
                break;
            }
        }
        if (!reader) {
            return R::Fail(prefix + "json: unknown field \"" + key + "\"");
        }
        if (std::string err = (*reader)(key, value, config); !err.empty()) {
            return R::Fail(prefix + err);
        }
    }
    SkipJsonSpace(json, pos);
    if (pos < json.size()) {
        TJsonValue extra;
        if (std::string err = ParseJsonValue(json, pos, extra); !err.empty()) {
            return R::Fail("decode trailing malware cleanup configuration: " + err);
        }
        return R::Fail("embedded malware cleanup configuration contains trailing JSON");
    }
    return R::Of(std::move(config));
}

TStatus ValidateMalwareCleanupConfig(const TMalwareCleanupConfig& c) {
    const std::pair<const char*, const std::string*> texts[] = {
        {"version", &c.Version},
        {"containmentFirewallRuleName", &c.ContainmentFirewallRuleName},
        {"containmentUdpFirewallRuleName", &c.ContainmentUDPFirewallRuleName},
        {"programFirewallRuleNamePrefix", &c.ProgramFirewallRuleNamePrefix},
    };
    for (const auto& [key, value] : texts) {
        if (IsBlank(*value) || value->find('\0') != std::string::npos) {
            return {std::string(key) + " is empty or invalid"};
        }
    }
    const std::pair<const char*, const std::vector<std::string>*> lists[] = {
        {"maliciousDomains", &c.MaliciousDomains},
        {"taskNames", &c.TaskNames},
        {"textIndicators", &c.TextIndicators},
        {"tempArtifactNames", &c.TempArtifactNames},
        {"c2RemoteAddresses", &c.C2RemoteAddresses},
        {"maliciousProgramRelativePaths", &c.MaliciousProgramRelativePaths},
    };
    for (const auto& [key, list] : lists) {
        if (list->empty()) {
            return {std::string(key) + " is empty"};
        }
        for (const auto& item : *list) {
            // The lists reach the script as line-separated text: an item may not hold a line break.
            if (IsBlank(item) || item.find_first_of(std::string("\0\r\n", 3)) != std::string::npos) {
                return {std::string(key) + " contains an empty or invalid value"};
            }
        }
    }
    if (c.LocalBackdoorPorts.empty()) {
        return {"localBackdoorPorts is empty"};
    }
    for (auto port : c.LocalBackdoorPorts) {
        if (port < 1 || port > 65535) {
            return {"localBackdoorPorts contains an invalid port"};
        }
    }
    if (c.C2RemotePort < 1 || c.C2RemotePort > 65535) {
        return {"c2RemotePort is invalid"};
    }
    return {};
}

TResult<TMalwareCleanupConfig> LoadEmbeddedMalwareCleanupConfig(const TEmbeddedPayload& payload) {
    using R = TResult<TMalwareCleanupConfig>;
    auto bytes = DecompressEmbeddedPayload(kConfigPayloadName, payload.data, payload.size, kConfigPayloadCap,
                                           payload.expectedLength, payload.expectedSha256);
    if (!bytes.Ok()) {
        return R::Fail(bytes.error);
    }
    auto config = DecodeMalwareCleanupConfig(bytes.value);
    if (!config.Ok()) {
        return R::Fail(config.error);
    }
    if (TStatus st = ValidateMalwareCleanupConfig(config.value); !st.Ok()) {
        return R::Fail("validate embedded malware cleanup configuration: " + st.error);
    }
    return config;
}

}  // namespace np::broker
