#include <gtest/gtest.h>

#include "broker/Invocation.h"

namespace np::broker {
namespace {

struct TRefusal {
    std::vector<std::string> args;
    std::string message;
};

TEST(ParseInvocation, RefusesCommandLinesOutsideTheRules) {
    const std::vector<TRefusal> cases = {
        {{}, "exactly one fixed maintenance mode is required"},
        {{"--cleanup", "--guard"}, "exactly one fixed maintenance mode is required"},
        {{"--cleanup", "--log-file"}, "--log-file requires one value"},
        {{"--cleanup", "--LOG-FILE", ""}, "--LOG-FILE requires one value"},
        {{"--log-file", "--cleanup"}, "exactly one fixed maintenance mode is required"},
        {{"--cleanup", "--force", "--Force"}, "duplicate --force"},
        {{"--cleanup", "--log-file", "a", "--Log-File", "b"}, "duplicate --Log-File"},
        {{"--cleanup", "--brightwing-broker-elevated", "--brightwing-broker-elevated"},
         "duplicate internal broker mode"},
        {{"--cleanup", "--Elevated-Child"}, "--Elevated-Child is reserved for the protected worker boundary"},
        {{"--cleanup", "--service-child"}, "--service-child is reserved for the protected worker boundary"},
        {{"--cleanup", "--caller-profile", "x"},
         "--caller-profile is reserved for the protected worker boundary"},
        {{"--cleanup", "/force"}, "argument is not in the fixed broker allowlist: /force"},
        {{"--guard", "--brightwing-broker-elevated"}, "internal elevation is invalid for this mode"},
        {{"--export-service-worker", "--brightwing-broker-elevated"},
         "internal elevation is invalid for this mode"},
        {{"--guard", "--force"}, "guard mode received an unrelated option"},
        {{"--verify-guard", "--fallback-command", "cleanup"}, "guard mode received an unrelated option"},
        {{"--cleanup", "--service-command", "ping"}, "cleanup received an unrelated command option"},
        {{"--respond-hosts", "--force"}, "respond-hosts received an unrelated option"},
        {{"--service", "--log-file", "x"}, "service mode does not accept public options"},
        {{"--service-client"}, "service-client requires one fixed service command"},
        {{"--service-client", "--service-command", "reboot"},
         "service-client requires one fixed service command"},
        {{"--service-client", "--service-command", "ping", "--log-file", "x"},
         "service-client requires one fixed service command"},
        {{"--service-client", "--service-command", "verify", "--force"},
         "--force is valid only for service cleanup"},
        {{"--install-service", "--service-command", "ping"},
         "service install received an invalid fallback command"},
        {{"--upgrade-service", "--fallback-command", "verify"},
         "service install received an invalid fallback command"},
        {{"--install-service", "--force"}, "--force requires fallback command cleanup"},
        {{"--install-service", "--force", "--fallback-command", "respond-hosts"},
         "--force requires fallback command cleanup"},
        {{"--uninstall-service", "--force"}, "service uninstall received an unrelated option"},
        {{"--legacy-cleanup", "--log-file", "x"}, "legacy cleanup received an unrelated option"},
        {{"--legacy-respond-hosts", "--force"}, "legacy respond-hosts received an unrelated option"},
        {{"--export-service-worker", "--force"},
         "service worker export does not accept public options or elevation"},
    };
    for (const auto& c : cases) {
        TInvocation inv = ParseInvocation(c.args);
        EXPECT_EQ(inv.error, c.message) << "first argument: " << (c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_TRUE(inv.forwarded.empty());
        EXPECT_TRUE(inv.mode.empty());
    }
}

struct TAccepted {
    std::vector<std::string> args;
    std::string mode;
    bool internal;
    std::vector<std::string> forwarded;
};

TEST(ParseInvocation, AcceptsAndForwardsArgumentsAsTyped) {
    const std::vector<TAccepted> cases = {
        {{"--CLEANUP", "--Force"}, "--cleanup", false, {"--CLEANUP", "--Force"}},
        {{"--cleanup", "--log-file", "--guard"}, "--cleanup", false, {"--cleanup", "--log-file", "--guard"}},
        {{"--service-client", "--service-command", "  Ping "},
         "--service-client",
         false,
         {"--service-client", "--service-command", "  Ping "}},
        {{"--service-client", "--service-command", "CLEANUP", "--force"},
         "--service-client",
         false,
         {"--service-client", "--service-command", "CLEANUP", "--force"}},
        {{"--brightwing-broker-elevated", "--install-service", "--force", "--fallback-command", "Cleanup"},
         "--install-service",
         true,
         {"--install-service", "--force", "--fallback-command", "Cleanup"}},
        {{"--legacy-cleanup", "--FORCE"}, "--legacy-cleanup", false, {"--legacy-cleanup", "--FORCE"}},
        {{"--export-service-worker"}, "--export-service-worker", false, {"--export-service-worker"}},
        {{"--guard", "--log-file", "C:\\x\\main.log"},
         "--guard",
         false,
         {"--guard", "--log-file", "C:\\x\\main.log"}},
    };
    for (const auto& c : cases) {
        TInvocation inv = ParseInvocation(c.args);
        EXPECT_EQ(inv.error, "") << c.args[0];
        EXPECT_EQ(inv.mode, c.mode);
        EXPECT_EQ(inv.internal, c.internal);
        EXPECT_EQ(inv.forwarded, c.forwarded);
    }
}

TEST(ParseInvocation, ElevatableModesMatchTheAllowList) {
    for (const char* m : {"--cleanup", "--respond-hosts", "--install-service", "--upgrade-service",
                          "--uninstall-service", "--legacy-cleanup", "--legacy-respond-hosts"}) {
        EXPECT_TRUE(IsElevatableMode(m)) << m;
    }
    for (const char* m : {"--guard", "--verify-guard", "--service", "--service-client",
                          "--export-service-worker", "--force"}) {
        EXPECT_FALSE(IsElevatableMode(m)) << m;
    }
}

TEST(HasExactLine, FindsOnlyAWholeTrimmedLineWithMatchingCase) {
    const std::string marker = "BRIGHTWING_ELEVATION_REQUIRED";
    EXPECT_TRUE(HasExactLine("noise\r\n   BRIGHTWING_ELEVATION_REQUIRED \t\r\nmore", marker));
    EXPECT_TRUE(HasExactLine("BRIGHTWING_ELEVATION_REQUIRED", marker));
    EXPECT_TRUE(HasExactLine("x\nBRIGHTWING_ELEVATION_REQUIRED\n", marker));
    EXPECT_FALSE(HasExactLine("BRIGHTWING_ELEVATION_REQUIRED now\n", marker));
    EXPECT_FALSE(HasExactLine("brightwing_elevation_required\n", marker));
    EXPECT_FALSE(HasExactLine("", marker));
    // A lone CR is not a line end.
    EXPECT_FALSE(HasExactLine("x\rBRIGHTWING_ELEVATION_REQUIRED", marker));
}

}  // namespace
}  // namespace np::broker
