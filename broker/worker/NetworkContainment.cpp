/*
 * Keeps the registry-stored firewall rules and filtering-platform (WFP) entries in line with the
 * indicator configuration. ExpectedRules, WfpFilterKey and FilterData describe the wanted state;
 * EnsureNetworkContainment writes what differs from it, and NetworkContainmentGaps reports
 * differences from the same description without writing. Rule names and filter keys are computed
 * from the program path, so a later run finds the entries of an earlier one.
 * RemoveMaliciousFirewallRules sweeps other rules that match the indicators and must skip the
 * managed ones, which name the same endpoints. InspectFirewallRuntime separately reads whether the
 * firewall services and profiles are on.
 */
#include "broker/worker/NetworkContainment.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "broker/Payloads.h"
#include "platform/system/Entries.h"
#include "platform/system/SecureFileStore.h"

namespace np::broker::worker {

namespace {

// Each value under this key is one rule: the value name is the rule id, the data is the
// "|"-separated text that ParseFirewallRule reads.
constexpr const char* kRulesKey =
    "HKLM\\SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\FirewallRules";
// Here the value name is the GUID from WfpFilterKey and the data is the text from FilterData.
constexpr const char* kFilterKey =
    "HKLM\\SYSTEM\\CurrentControlSet\\Services\\BFE\\Parameters\\Policy\\Persistent\\Filter";
constexpr const char* kSublayerKey =
    "HKLM\\SYSTEM\\CurrentControlSet\\Services\\BFE\\Parameters\\Policy\\Persistent\\SubLayer";
constexpr const char* kLayerV4 = "c38d57d1-05a7-4c33-904f-7fbceee60e82";  // ALE_AUTH_CONNECT_V4
constexpr const char* kLayerV6 = "4a72393b-319f-44bc-84c3-ba54dcb3b6b4";  // ALE_AUTH_CONNECT_V6
// The descriptions end up in a rule's Desc field, which Valid does not compare. Rewording one
// therefore leaves existing rules in place, unlike the filter texts, which are compared whole.
constexpr const char* kC2Description = "Blocks confirmed Brightwing malware command-and-control endpoints.";
constexpr const char* kRemoteDescription =
    "Blocks confirmed Brightwing malware remote addresses on every protocol and port.";
constexpr const char* kProgramDescription =
    "Blocks all outbound traffic for confirmed Brightwing malware path: ";

// Works byte by byte. The cast to unsigned char is required because std::tolower is undefined for
// negative values, which a plain char can hold.
std::string Lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// The upper-case form is hashed into rule names and filter keys, so a change here would give
// existing entries new names and they would no longer be found.
std::string Upper(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

// Strips quotes as well as blanks, so a quoted program path compares equal to a bare one. Text
// made up of nothing else gives an empty string.
std::string Trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\"");
    std::size_t e = s.find_last_not_of(" \t\"");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Flattens repeated fields and comma or semicolon lists into one list, dropping empty pieces: {"a,
// b;", "c"} gives a, b, c. The loop ends because start moves to one past the size after the last
// piece.
std::vector<std::string> Split(const std::vector<std::string>& values) {
    std::vector<std::string> out;
    for (const auto& v : values) {
        std::size_t start = 0;
        while (start <= v.size()) {
            std::size_t end = v.find_first_of(",;", start);
            if (end == std::string::npos) {
                end = v.size();
            }
            std::string piece = Trim(v.substr(start, end - start));
            if (!piece.empty()) {
                out.push_back(piece);
            }
            start = end + 1;
        }
    }
    return out;
}

bool ParseV4(const std::string& text, std::uint32_t& out) {
    return sys::ParseIpv4(text, out);
}

// Whether one address entry of a rule includes the expected address. It tries wildcard or equal
// text, then network/prefix or network/mask, then a low-high range. Entries that cannot be parsed
// cover nothing.
bool Covers(const std::string& value, const std::string& expected) {
    const std::string v = Lower(value);
    if (v == "*" || v == "any" || v == Lower(expected)) {
        return true;
    }
    // From here on the comparison is numeric, so an expected address that is not IPv4 can match
    // only through the wildcard or equal-text test above.
    std::uint32_t addr = 0;
    if (!ParseV4(expected, addr)) {
        return false;
    }
    if (auto slash = v.find('/'); slash != std::string::npos) {
        std::uint32_t net = 0;
        if (!ParseV4(v.substr(0, slash), net)) {
            return false;
        }
        const std::string rest = v.substr(slash + 1);
        std::uint32_t mask = 0;
        if (rest.find('.') != std::string::npos) {
            if (!ParseV4(rest, mask)) {
                return false;
            }
        } else {
            // Allowing one or two digits keeps std::stoi from throwing or overflowing; values from
            // 33 to 99 are turned away after it.
            if (rest.empty() || rest.size() > 2 || !std::all_of(rest.begin(), rest.end(), ::isdigit)) {
                return false;
            }
            const int bits = std::stoi(rest);
            if (bits > 32) {
                return false;
            }
            // Prefix 0 needs its own case because shifting a 32-bit value by 32 is undefined.
            // Prefix 16 gives 0xFFFF0000 and prefix 32 gives all ones.
            mask = bits == 0 ? 0 : ~std::uint32_t(0) << (32 - bits);
        }
        return (addr & mask) == (net & mask);
    }
    if (auto dash = v.find('-'); dash != std::string::npos) {
        std::uint32_t lo = 0, hi = 0;
        // Both ends are included, and a range written high to low covers nothing.
        return ParseV4(v.substr(0, dash), lo) && ParseV4(v.substr(dash + 1), hi) && lo <= addr && addr <= hi;
    }
    return false;
}

std::string NewRuleId() {
    return "{" + Upper(sys::NewGuidHex()) + "}";
}

// Builds a blocking rule under a fresh id. An empty protocol, port, address list or app leaves its
// field out, which places no restriction on it. No Profile field is written, so the rule applies
// in every profile, as Basics demands. Each address becomes its own RA4 field.
TFirewallRule MakeRule(const std::string& name, const std::string& dir, const std::string& protocol,
                       const std::string& port, const std::vector<std::string>& addresses,
                       const std::string& app, const std::string& description) {
    TFirewallRule r;
    r.id = NewRuleId();
    r.fields.emplace("Action", "Block");
    r.fields.emplace("Active", "TRUE");
    r.fields.emplace("Dir", dir);
    if (!protocol.empty()) {
        r.fields.emplace("Protocol", protocol);
    }
    if (!port.empty()) {
        r.fields.emplace("RPort", port);
    }
    for (const auto& a : addresses) {
        r.fields.emplace("RA4", a);
    }
    if (!app.empty()) {
        r.fields.emplace("App", app);
    }
    r.fields.emplace("Name", name);
    r.fields.emplace("Desc", description);
    // The group mark by which InspectFirewallRuntime recognises the managed rules.
    r.fields.emplace("EmbedCtxt", kFirewallGroup);
    return r;
}

std::vector<TFirewallRule> LoadRules(const sys::CSystemRegistry& reg) {
    std::vector<TFirewallRule> rules;
    for (const auto& id : reg.ValueNames(kRulesKey)) {
        rules.push_back(ParseFirewallRule(id, reg.Value(kRulesKey, id).value_or("")));
    }
    return rules;
}

// Compares names without regard to case and returns every match, because callers must tell a
// single rule from duplicates. The copies keep their ids, which deletion needs.
std::vector<TFirewallRule> Named(const std::vector<TFirewallRule>& rules, const std::string& name) {
    std::vector<TFirewallRule> out;
    for (const auto& r : rules) {
        if (Lower(r.Get("Name")) == Lower(name)) {
            out.push_back(r);
        }
    }
    return out;
}

// Enabled, blocking, in every profile, the given direction and protocol ("" = any).
bool Basics(const TFirewallRule& r, const std::string& dir, const std::string& protocol) {
    // A rule for any protocol may lack the field or hold 256, the firewall's number for "any";
    // both forms are accepted. A rule with a Profile field is limited to certain profiles and
    // fails.
    const std::string proto = r.Get("Protocol");
    return Upper(r.Get("Active")) == "TRUE" && Lower(r.Get("Action")) == "block" &&
           Lower(r.Get("Dir")) == Lower(dir) && r.All("Profile").empty() &&
           (protocol.empty() ? (proto.empty() || proto == "256") : proto == protocol);
}

// One rule that should exist. A non-empty app marks a program rule, and an empty protocol means
// any. The choice of checks, event names and gap texts depends on these two fields.
struct TExpectedRule {
    std::string name;
    std::string dir;
    std::string protocol;
    bool withPort;
    std::string app;
    std::string description;
};

// The single source of wanted rules for ensuring, checking and sweeping, so a new kind of rule
// belongs here. There are four fixed rules plus one per program path: two paths give six.
std::vector<TExpectedRule> ExpectedRules(const TNetworkContext& c) {
    const auto& cfg = c.indicators.Config();
    std::vector<TExpectedRule> out = {
        {cfg.ContainmentFirewallRuleName, "Out", "6", true, "", kC2Description},
        {cfg.ContainmentUDPFirewallRuleName, "Out", "17", true, "", kC2Description},
        {kRemoteOutboundRule, "Out", "", false, "", kRemoteDescription},
        {kRemoteInboundRule, "In", "", false, "", kRemoteDescription},
    };
    for (const auto& path : c.programPaths) {
        out.push_back({ProgramRuleName(cfg.ProgramFirewallRuleNamePrefix, path), "Out", "", false, path,
                       kProgramDescription + path});
    }
    return out;
}

// Decides whether an existing rule can stay. Ports and addresses are tested for coverage, not
// equality, so a broader block such as a range containing the configured port also passes.
bool Valid(const TFirewallRule& r, const TExpectedRule& e, const TMalwareCleanupConfig& cfg) {
    if (!Basics(r, e.dir, e.protocol)) {
        return false;
    }
    if (!e.app.empty()) {
        return Lower(Trim(r.Get("App"))) == Lower(e.app);
    }
    if (e.withPort && !PortsCover(r.All("RPort"), cfg.C2RemotePort)) {
        return false;
    }
    return AddressesCover(r.All("RA4"), cfg.C2RemoteAddresses);
}

// The platform identity of a program: its device path, lower-cased, as UTF-16LE with a NUL.
std::string AppIdHex(const std::string& path) {
    std::string device = "\\device\\harddiskvolume1" + Lower(path.size() > 2 ? path.substr(2) : path);
    std::string blob;
    // Adding a zero byte after each character gives UTF-16LE for ASCII text: "a" becomes 61 00.
    // The two zero bytes appended after the loop are the terminating NUL.
    for (char ch : device) {
        blob.push_back(ch);
        blob.push_back('\0');
    }
    blob.append(2, '\0');
    return HexLower(blob);
}

// The complete text of one filter. Both the ensure step and the gap check compare it as a whole,
// so any change to the wording or field order makes existing filters count as wrong and be written
// again under the same key.
std::string FilterData(const std::string& path, const std::string& layer, const std::string& family,
                       const std::string& key) {
    return "layer=" + std::string(layer) + "|sublayer=" + kWfpSublayerKey +
           "|name=Brightwing malware path block " + family + " " + key + "|description=Blocks all outbound " +
           family + " traffic for confirmed malware path: " + path +
           "|flags=persistent,clearActionRight|weight=15|action=block|disabled=0|appId=" + AppIdHex(path);
}

// Compared whole, like the filter texts: editing it makes the next ensure run rewrite the sublayer
// and the gap check report it until then.
const char* kSublayerData =
    "name=Brightwing malware path containment|description=Persistent WFP sublayer for confirmed malware "
    "executable "
    "paths.|flags=persistent|weight=65534|provider=";

}  // namespace

// For fields that occur once; a missing field reads as an empty string, which callers treat as
// "not set". Use All for repeatable fields such as RA4.
std::string TFirewallRule::Get(const std::string& key) const {
    auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
}

std::vector<std::string> TFirewallRule::All(const std::string& key) const {
    std::vector<std::string> out;
    auto [b, e] = fields.equal_range(key);
    for (auto it = b; it != e; ++it) {
        out.push_back(it->second);
    }
    return out;
}

// Splits at "|" and then at the first "=", so a value may itself contain "=". Pieces without "="
// are dropped, which includes the leading version mark; EncodeFirewallRule puts that mark back.
TFirewallRule ParseFirewallRule(const std::string& id, const std::string& data) {
    TFirewallRule r;
    r.id = id;
    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t end = data.find('|', start);
        if (end == std::string::npos) {
            end = data.size();
        }
        const std::string piece = data.substr(start, end - start);
        if (auto eq = piece.find('='); eq != std::string::npos) {
            r.fields.emplace(piece.substr(0, eq), piece.substr(eq + 1));
        }
        start = end + 1;
    }
    return r;
}

// The reverse of ParseFirewallRule. Repeated fields are written once per value. Values must not
// contain "|", since that character ends a field.
std::string EncodeFirewallRule(const TFirewallRule& rule) {
    std::string out = "v2.31|";
    for (const auto& [k, v] : rule.fields) {
        out += k + "=" + v + "|";
    }
    return out;
}

bool AddressesCover(const std::vector<std::string>& values, const std::vector<std::string>& expected) {
    const std::vector<std::string> list = Split(values);
    // The test for emptiness matters because std::all_of is true for an empty range: without it, a
    // missing address configuration would make a rule count as valid.
    return !expected.empty() && std::all_of(expected.begin(), expected.end(), [&](const std::string& e) {
        return std::any_of(list.begin(), list.end(), [&](const std::string& v) { return Covers(v, e); });
    });
}

// One matching entry is enough. With "80,8000-9000", port 8080 fails against 80 and then passes
// because 8000 <= 8080 <= 9000.
bool PortsCover(const std::vector<std::string>& values, std::int64_t port) {
    for (const auto& v : Split(values)) {
        const std::string l = Lower(v);
        if (l == "*" || l == "any" || l == std::to_string(port)) {
            return true;
        }
        if (auto dash = l.find('-'); dash != std::string::npos) {
            // std::stoll throws on text without a leading number and on overflow. Such an entry is
            // passed over and the remaining ones are still tried.
            try {
                if (std::stoll(l.substr(0, dash)) <= port && port <= std::stoll(l.substr(dash + 1))) {
                    return true;
                }
            } catch (...) {
            }
        }
    }
    return false;
}

// The name is the prefix, a blank and the first 8 bytes of the path's SHA-256 as 16 upper-case hex
// digits. Upper-casing the path first gives two spellings of the same path one rule name.
std::string ProgramRuleName(const std::string& prefix, const std::string& programPath) {
    const std::string upper = Upper(programPath);
    return prefix + " " + Upper(HexLower(Sha256(upper.data(), upper.size()).substr(0, 8)));
}

// Derives a stable GUID from program and layer, so a filter can be looked up without storing its
// key anywhere. Changing the text, the casing or the order of the parts would orphan filters
// already written.
std::string WfpFilterKey(const std::string& programPath, const std::string& layerKey) {
    // The NUL separators keep the end of the path from running into the layer key. They are added
    // as one-character strings because a NUL inside a C literal would end the conversion to
    // std::string.
    const std::string text = std::string("Brightwing.Wfp.ProgramBlock.v1") + std::string(1, '\0') +
                             Upper(programPath) + std::string(1, '\0') + layerKey;
    std::string b = Sha256(text.data(), text.size()).substr(0, 16);
    // Sets the GUID version to 5 and, on the next line, the RFC variant. Byte 7 is used because it
    // is the high byte of the third field in this byte order: 0xAB becomes 0x5B, which prints as
    // the first two digits of the third group.
    b[7] = static_cast<char>((static_cast<unsigned char>(b[7]) & 0x0F) | 0x50);
    b[8] = static_cast<char>((static_cast<unsigned char>(b[8]) & 0x3F) | 0x80);
    // Goes through unsigned char so that bytes from 0x80 up are not sign-extended, which would
    // spoil the shifts and the two-digit output below.
    auto u = [&](int i) {
        return static_cast<unsigned>(static_cast<unsigned char>(b[static_cast<std::size_t>(i)]));
    };
    // The platform's GUID byte order: the first three fields are little endian.
    char out[40];
    // Bytes 01 02 03 04 at the front print as 04030201, while the last eight print in stored
    // order. The text takes 36 characters plus the NUL, so it fits the buffer.
    std::snprintf(out, sizeof out, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  u(0) | (u(1) << 8) | (u(2) << 16) | (u(3) << 24), u(4) | (u(5) << 8), u(6) | (u(7) << 8),
                  u(8), u(9), u(10), u(11), u(12), u(13), u(14), u(15));
    return out;
}

// Combines each profile folder with each configured relative path: two profiles and three paths
// give up to six results. No profiles, or no configured paths, gives an empty list, which the
// ensure step and the gap check both report.
std::vector<std::string> ExactProgramPaths(const CIndicators& indicators,
                                           const std::vector<std::string>& profiles) {
    std::vector<std::string> out;
    for (const auto& profile : profiles) {
        for (const auto& rel : indicators.Config().MaliciousProgramRelativePaths) {
            out.push_back(profile + "\\" + rel);
        }
    }
    // std::unique removes only neighbouring equals, so the sort must use the same case-insensitive
    // order as the comparison that follows it.
    std::sort(out.begin(), out.end(),
              [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }),
              out.end());
    return out;
}

// Brings the registry to the wanted state and may be run repeatedly: entries that already match
// are not written again. Each repair counts as both detected and changed.
void EnsureNetworkContainment(TNetworkContext& c) {
    const auto& cfg = c.indicators.Config();
    // Filtering platform first: sublayer, then two filters per program.
    if (c.registry.Value(kSublayerKey, kWfpSublayerKey).value_or("") != kSublayerData) {
        c.registry.SetValue(kSublayerKey, kWfpSublayerKey, kSublayerData);
        ++c.events.detected;
        ++c.events.changed;
        c.events.Write("network", "ensure-wfp-program-block",
                       std::string("sublayer-created:") + kWfpSublayerKey, "created",
                       "persistent ALE_AUTH_CONNECT IPv4/IPv6 block");
    }
    for (const auto& path : c.programPaths) {
        // One filter per IP version, since each layer sees connections of one version only. The
        // layer is part of the hashed key, so the two filters of a program do not overwrite each
        // other.
        for (const auto& [family, layer] : {std::pair{"IPv4", kLayerV4}, std::pair{"IPv6", kLayerV6}}) {
            const std::string key = WfpFilterKey(path, layer);
            const std::string data = FilterData(path, layer, family, key);
            if (c.registry.Value(kFilterKey, key).value_or("") != data) {
                c.registry.SetValue(kFilterKey, key, data);
                ++c.events.detected;
                ++c.events.changed;
                c.events.Write("network", "ensure-wfp-program-block",
                               std::string("filter-created:") + family + ":" + path + ":" + key, "created",
                               "persistent ALE_AUTH_CONNECT IPv4/IPv6 block");
            }
        }
    }
    // Recorded as a failure without stopping: the endpoint rules below do not depend on program
    // paths and are still attempted.
    if (cfg.ProgramFirewallRuleNamePrefix.empty() || c.programPaths.empty()) {
        ++c.events.failures;
        c.events.Write("network", "ensure-program-block", "configuration", "failed",
                       "program containment configuration is incomplete");
    }
    // Stops here because the address and port rules cannot be built without these settings; port 0
    // counts as unset. The program rules below are then not processed either, though the filters
    // above already have been.
    if (cfg.ContainmentFirewallRuleName.empty() || cfg.C2RemoteAddresses.empty() || cfg.C2RemotePort == 0) {
        ++c.events.failures;
        c.events.Write("network", "ensure-c2-block", "configuration", "failed",
                       "containment configuration is incomplete");
        return;
    }
    // Read once before the loop, so the loop does not see its own writes; each pass works on the
    // rules that existed at this point.
    const std::vector<TFirewallRule> rules = LoadRules(c.registry);
    for (const TExpectedRule& e : ExpectedRules(c)) {
        const std::vector<TFirewallRule> same = Named(rules, e.name);
        const std::string action = !e.app.empty()       ? "ensure-program-block"
                                   : e.protocol.empty() ? "ensure-remote-address-block"
                                                        : "ensure-c2-block";
        const std::string target = e.app.empty() ? e.name : e.app;
        // Exactly one valid rule is required. Two valid copies also fall through to the
        // replacement below.
        if (same.size() == 1 && Valid(same[0], e, cfg)) {
            c.events.Write("network", action, target, "ok", "one canonical rule is active");
            continue;
        }
        // Deletes by id every rule bearing the name, whether altered or duplicate, before one
        // fresh rule is written. Reversing the order and reloading by name would catch the new
        // rule too.
        for (const auto& r : same) {
            c.registry.DeleteValue(kRulesKey, r.id);
        }
        std::string addresses;
        for (const auto& a : cfg.C2RemoteAddresses) {
            addresses += (addresses.empty() ? "" : ",") + a;
        }
        // A program rule gets neither addresses nor a port, so it blocks the program's outbound
        // traffic to every destination.
        TFirewallRule canonical = MakeRule(
            e.name, e.dir, e.protocol, e.withPort ? std::to_string(cfg.C2RemotePort) : "",
            e.app.empty() ? cfg.C2RemoteAddresses : std::vector<std::string>{}, e.app, e.description);
        if (sys::TStatus st = c.registry.SetValue(kRulesKey, canonical.id, EncodeFirewallRule(canonical));
            !st.Ok()) {
            ++c.events.failures;
            c.events.Write("network", action, target, "failed", st.error);
            continue;
        }
        ++c.events.detected;
        ++c.events.changed;
        // The text for the event log: a TCP rule for port 443 reads "TCP/443 -> " followed by the
        // comma-separated addresses.
        const std::string detail = !e.app.empty() ? "outbound/all protocols/all addresses"
                                   : e.withPort   ? std::string(e.protocol == "6" ? "TCP" : "UDP") + "/" +
                                                      std::to_string(cfg.C2RemotePort) + " -> " + addresses
                                                : std::string(e.dir == "Out" ? "outbound" : "inbound") +
                                                      "/all protocols/all ports <-> " + addresses;
        c.events.Write("network", action, target, "created", detail);
    }
}

// The read-only counterpart of EnsureNetworkContainment. An empty result means each expected rule
// exists once and is valid, and the sublayer and filters match exactly.
std::vector<std::string> NetworkContainmentGaps(const TNetworkContext& c) {
    std::vector<std::string> gaps;
    const auto& cfg = c.indicators.Config();
    const std::vector<TFirewallRule> rules = LoadRules(c.registry);
    // Needs its own entry because without program paths the loops below have no program to
    // complain about and would pass in silence.
    if (c.programPaths.empty()) {
        gaps.push_back("firewall-program-containment:missing-or-invalid:no-expected-program-rules");
    }
    for (const TExpectedRule& e : ExpectedRules(c)) {
        const std::vector<TFirewallRule> same = Named(rules, e.name);
        if (same.empty()) {
            gaps.push_back((e.app.empty() ? "firewall-containment:missing:"
                                          : "firewall-program-containment:missing-or-invalid:") +
                           e.name);
        } else if (same.size() > 1) {
            gaps.push_back("firewall-containment:duplicate:" + e.name);
        } else if (!Valid(same[0], e, cfg)) {
            gaps.push_back((e.app.empty() ? "firewall-containment:invalid:"
                                          : "firewall-program-containment:missing-or-invalid:") +
                           e.name);
        }
    }
    if (c.registry.Value(kSublayerKey, kWfpSublayerKey).value_or("") != kSublayerData) {
        gaps.push_back("wfp-containment:sublayer-missing-or-invalid");
    }
    for (const auto& path : c.programPaths) {
        for (const auto& [family, layer] : {std::pair{"IPv4", kLayerV4}, std::pair{"IPv6", kLayerV6}}) {
            const std::string key = WfpFilterKey(path, layer);
            if (c.registry.Value(kFilterKey, key).value_or("") != FilterData(path, layer, family, key)) {
                gaps.push_back("wfp-containment:filter-missing-or-invalid:" + path);
                // One gap per program is enough, even when both its IPv4 and IPv6 filters are
                // wrong.
                break;
            }
        }
    }
    return gaps;
}

// Works in two modes chosen by c.findings: when it is set, matching rules that do not block are
// only listed there and nothing is deleted or logged; when it is null, they are deleted and
// recorded.
void RemoveMaliciousFirewallRules(TNetworkContext& c) {
    std::vector<std::string> managed;
    for (const TExpectedRule& e : ExpectedRules(c)) {
        managed.push_back(Lower(e.name));
    }
    // Matching the prefix as well as the exact names also spares program rules whose path is no
    // longer in c.programPaths, for example after a profile has gone. The trailing blank is the
    // one ProgramRuleName inserts.
    const std::string programPrefix = Lower(c.indicators.Config().ProgramFirewallRuleNamePrefix) + " ";
    for (const TFirewallRule& r : LoadRules(c.registry)) {
        const std::string name = Lower(r.Get("Name"));
        if (std::find(managed.begin(), managed.end(), name) != managed.end() ||
            name.rfind(programPrefix, 0) == 0) {
            continue;  // our own rules are never swept
        }
        // Joins the descriptive fields, addresses and ports into one text, so a rule is caught
        // whichever of them carries the indicator.
        std::string text = r.Get("Name") + " " + r.Get("Desc") + " " + r.Get("App");
        for (const auto& a : r.All("RA4")) {
            text += " " + a;
        }
        for (const auto& p : r.All("RPort")) {
            text += " " + p;
        }
        if (!c.indicators.IsMaliciousText(text)) {
            continue;
        }
        // A block rule that names an indicator already works against it, so it is kept and not
        // counted as detected. Without findings to fill, its retention is logged.
        if (Lower(r.Get("Action")) == "block") {
            if (c.findings) {
                continue;
            }
            c.events.Write("firewall", "retain-block-rule", r.Get("Name"), "retained",
                           "IOC-matching block rule");
            continue;
        }
        if (c.findings) {
            c.findings->push_back("firewall-allow-rule:" + r.Get("Name"));
            continue;
        }
        ++c.events.detected;
        if (sys::TStatus st = c.registry.DeleteValue(kRulesKey, r.id); st.Ok()) {
            ++c.events.changed;
            c.events.Write("firewall", "remove-rule", r.Get("Name"), "removed", "rule matched IOC");
        } else {
            ++c.events.failures;
            c.events.Write("firewall", "remove-rule", r.Get("Name"), "failed", st.error);
        }
    }
}

namespace {

// Maps the service's Start value: 4 is disabled and 3 is manual. Anything else, including a key
// without the value, reads as automatic; "absent" means the service key itself does not exist.
std::string StartType(const sys::CSystemRegistry& registry, const std::string& service) {
    const std::string key = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\" + service;
    if (!registry.KeyExists(key)) {
        return "absent";
    }
    const std::string start = registry.Value(key, "Start").value_or("");
    return start == "4" ? "disabled" : start == "3" ? "manual" : "automatic";
}

}  // namespace

bool TFirewallRuntime::Healthy() const {
    // Starting from "not empty" keeps a result that was never filled in from counting as healthy.
    // After that, a single profile that is off makes the answer false.
    bool on = !profiles.empty();
    for (const auto& [name, enabled] : profiles) {
        on = on && enabled;
    }
    // A manual start type is accepted for both services. localPolicy and managedGroupEnabled
    // appear in Detail but do not affect this verdict.
    return bfe != "disabled" && bfe != "absent" && mpsSvc != "disabled" && mpsSvc != "absent" && on;
}

std::string TFirewallRuntime::Detail() const {
    std::string text = "bfe=" + bfe + " mpssvc=" + mpsSvc + " profiles=";
    bool first = true;
    for (const auto& [name, enabled] : profiles) {
        text += (first ? "" : ",") + name + ":" + (enabled ? "on" : "off");
        first = false;
    }
    return text + " policy=" + (localPolicy ? "local" : "none") +
           " managedGroupEnabled=" + (managedGroupEnabled ? "true" : "false");
}

// Judges by registry configuration alone: it reads start types and switches and does not ask
// whether the services are running at the moment.
TFirewallRuntime InspectFirewallRuntime(const sys::CSystemRegistry& registry) {
    TFirewallRuntime r;
    r.bfe = StartType(registry, "BFE");
    r.mpsSvc = StartType(registry, "MpsSvc");
    const std::string policy =
        "HKLM\\SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy";
    r.localPolicy = registry.KeyExists(policy);
    // The first name is the one shown in Detail, the second is the registry subkey. Windows keeps
    // the private profile under "StandardProfile".
    const std::pair<const char*, const char*> profiles[] = {
        {"domain", "DomainProfile"}, {"private", "StandardProfile"}, {"public", "PublicProfile"}};
    for (const auto& [name, key] : profiles) {
        // A profile without the value has the firewall on, as the system's default is.
        r.profiles[name] = registry.Value(policy + "\\" + key, "EnableFirewall").value_or("1") != "0";
    }
    bool any = false;
    bool allActive = true;
    for (const TFirewallRule& rule : LoadRules(registry)) {
        if (rule.Get("EmbedCtxt") == kFirewallGroup) {
            any = true;
            allActive = allActive && Lower(rule.Get("Active")) == "true";
        }
    }
    // Requires at least one rule of the group, since allActive stays true when there are none. One
    // inactive rule among several makes it false.
    r.managedGroupEnabled = any && allActive;
    return r;
}

}  // namespace np::broker::worker
