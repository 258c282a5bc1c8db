#include <gtest/gtest.h>

#include "broker/CleanupConfig.h"
#include "broker/tests/TestSupport.h"

namespace np::broker {
namespace {

const char* kValid = R"({"version":"1.0","maliciousDomains":["a.invalid"],"taskNames":["T"],
"textIndicators":["x"],"tempArtifactNames":["t.7z"],"localBackdoorPorts":[65535,1],
"c2RemoteAddresses":["192.0.2.1"],"c2RemotePort":443,"containmentFirewallRuleName":"R",
"containmentUdpFirewallRuleName":"U","programFirewallRuleNamePrefix":"P",
"maliciousProgramRelativePaths":["AppData\\Local\\x.exe"]})";

std::string With(const std::string& key, const std::string& json) {
    std::string s = kValid;
    std::size_t at = s.find("\"" + key + "\":");
    EXPECT_NE(at, std::string::npos) << key;
    std::size_t valueStart = at + key.size() + 3;
    std::size_t end = s[valueStart] == '[' ? s.find(']', valueStart) + 1 : s.find_first_of(",}", valueStart);
    return s.substr(0, valueStart) + json + s.substr(end);
}

std::string Without(const std::string& key) {
    std::string s = With(key, "null");
    std::size_t at = s.find("\"" + key + "\":null");
    std::size_t end = at + key.size() + 7;
    if (s[end] == ',') {
        ++end;
    } else if (s[at - 1] == ',') {
        --at;
    }
    return s.substr(0, at) + s.substr(end);
}

std::string Problem(const std::string& json) {
    auto r = DecodeMalwareCleanupConfig(json);
    if (!r.Ok()) {
        return r.error;
    }
    return ValidateMalwareCleanupConfig(r.value).error;
}

TEST(CleanupConfig, ShippedConfigurationDecodesAndValidates) {
    auto r = DecodeMalwareCleanupConfig(test::ReadFile(BRIGHTWING_CONFIG_JSON));
    ASSERT_TRUE(r.Ok()) << r.error;
    const TMalwareCleanupConfig& c = r.value;
    EXPECT_TRUE(ValidateMalwareCleanupConfig(c).Ok());
    EXPECT_EQ(c.Version, "3.2.7");
    EXPECT_EQ(c.MaliciousDomains.size(), 15u);
    EXPECT_EQ(c.TaskNames.size(), 6u);
    EXPECT_EQ(c.TextIndicators.size(), 49u);
    EXPECT_EQ(c.TempArtifactNames.size(), 8u);
    EXPECT_EQ(c.LocalBackdoorPorts.size(), 12u);
    EXPECT_EQ(c.C2RemoteAddresses.size(), 6u);
    EXPECT_EQ(c.MaliciousProgramRelativePaths.size(), 4u);
    EXPECT_EQ(c.ContainmentFirewallRuleName, "Brightwing Malware C2 Outbound Block");
    EXPECT_EQ(c.ContainmentUDPFirewallRuleName, "Brightwing Malware C2 UDP Outbound Block");
    EXPECT_EQ(c.ProgramFirewallRuleNamePrefix, "Brightwing Malware Program Outbound Block");
    for (const auto& p : c.MaliciousProgramRelativePaths) {
        EXPECT_EQ(p.rfind("AppData\\Local\\", 0), 0u) << p;
    }
}

TEST(CleanupConfig, StrictDecodingRefusesWhatIsNotOneKnownObject) {
    const std::string d = "decode embedded malware cleanup configuration: ";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string(kValid).insert(1, "\"extra\":1,"), d + "json: unknown field \"extra\""},
        {std::string(kValid).insert(1, "\"Version\":\"1\","), d + "json: unknown field \"Version\""},
        {std::string(kValid) + " {}", "embedded malware cleanup configuration contains trailing JSON"},
        {std::string(kValid) + "\n\"x\"", "embedded malware cleanup configuration contains trailing JSON"},
        {std::string(kValid) + " }", "decode trailing malware cleanup configuration: invalid character '}'"},
        {"[1]", d + "json: cannot unmarshal array"},
        {"{\"version\":1}", d + "json: cannot unmarshal number into field version"},
        {With("localBackdoorPorts", "[1.5]"),
         d + "json: cannot unmarshal number into field localBackdoorPorts"},
        {With("taskNames", "\"T\""), d + "json: cannot unmarshal string into field taskNames"},
        {"{\"version\":\"1\"", d + "unexpected end of JSON input"},
        {"", d + "unexpected end of JSON input"},
    };
    for (const auto& [json, error] : cases) {
        auto r = DecodeMalwareCleanupConfig(json);
        EXPECT_FALSE(r.Ok()) << json;
        EXPECT_EQ(r.error.rfind(error, 0), 0u) << "got: " << r.error << "\nwant: " << error;
    }
    auto spaced = DecodeMalwareCleanupConfig(std::string(kValid) + " \r\n\t ");
    EXPECT_TRUE(spaced.Ok()) << spaced.error;
}

TEST(CleanupConfig, ValidationNamesTheFirstBrokenField) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {kValid, ""},
        {Without("c2RemotePort"), "c2RemotePort is invalid"},
        {With("c2RemotePort", "65536"), "c2RemotePort is invalid"},
        {With("version", "\"  \""), "version is empty or invalid"},
        {Without("containmentUdpFirewallRuleName"), "containmentUdpFirewallRuleName is empty or invalid"},
        {With("programFirewallRuleNamePrefix", "\"a\\u0000b\""),
         "programFirewallRuleNamePrefix is empty or invalid"},
        {With("taskNames", "[]"), "taskNames is empty"},
        {Without("maliciousDomains"), "maliciousDomains is empty"},
        {With("taskNames", "[\"a\\nb\"]"), "taskNames contains an empty or invalid value"},
        {With("textIndicators", "[\"ok\",\" \"]"), "textIndicators contains an empty or invalid value"},
        {With("c2RemoteAddresses", "[\"1.2.3.4\\r\"]"),
         "c2RemoteAddresses contains an empty or invalid value"},
        {With("localBackdoorPorts", "[]"), "localBackdoorPorts is empty"},
        {With("localBackdoorPorts", "[0]"), "localBackdoorPorts contains an invalid port"},
        {With("localBackdoorPorts", "[80,65536]"), "localBackdoorPorts contains an invalid port"},
    };
    for (const auto& [json, error] : cases) {
        EXPECT_EQ(Problem(json), error) << json;
    }
}

TEST(CleanupConfig, LoadFailsWithEmptyRecordOnAnyStep) {
    const std::string bad = "{\"unknown\":true}";
    TEmbeddedPayload raw{reinterpret_cast<const std::uint8_t*>(bad.data()), bad.size(), "16", ""};
    auto r = LoadEmbeddedMalwareCleanupConfig(raw);
    EXPECT_EQ(r.error, "open embedded malware cleanup configuration: gzip: invalid header");
    EXPECT_TRUE(r.value.Version.empty());
    EXPECT_TRUE(r.value.MaliciousDomains.empty());
}

}  // namespace
}  // namespace np::broker
