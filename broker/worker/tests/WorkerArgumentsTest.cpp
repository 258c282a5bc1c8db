#include <gtest/gtest.h>

#include "broker/worker/WorkerArguments.h"

namespace np::broker::worker {
namespace {

TEST(WorkerArguments, RefusesCombinationsOutsideTheRules) {
    const std::string oneMode =
        "brightwing requires exactly one maintenance, guard, service, service-client, install, upgrade, or "
        "uninstall "
        "mode";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, oneMode},
        {{"--cleanup", "--guard"}, oneMode},
        {{"--cleanup", "--elevated-child", "--service-child", "--caller-profile", "C:\\Users\\a"},
         "--elevated-child and --service-child cannot be combined"},
        {{"--guard", "--service-child"}, "--service-child is only valid for cleanup or hosts response"},
        {{"--service", "--elevated-child"}, "--elevated-child is not valid for this mode"},
        {{"--verify-guard", "--elevated-child"}, "--elevated-child is not valid for this mode"},
        {{"--cleanup", "--service-child"},
         "--service-child requires exactly one service-supplied --caller-profile"},
        {{"--cleanup", "--service-child", "--caller-profile", "C:\\a", "--caller-profile", "C:\\b"},
         "--service-child requires exactly one service-supplied --caller-profile"},
        {{"--cleanup", "--caller-profile", "C:\\Users\\a"},
         "--caller-profile is reserved for a verified maintenance service child"},
        {{"--cleanup", "--log-file"}, "--log-file requires one value"},
        {{"--cleanup", "--bogus"}, "unsupported argument: --bogus"},
    };
    for (const auto& [args, error] : cases) {
        EXPECT_EQ(ParseWorkerArguments(args).error, error);
    }
}

TEST(WorkerArguments, AcceptsTheBrokersForwardedForms) {
    TWorkerArguments a =
        ParseWorkerArguments({"--CLEANUP", "--Force", "--log-file", "x", "--elevated-child"});
    EXPECT_EQ(a.error, "");
    EXPECT_EQ(a.mode, "--cleanup");
    EXPECT_TRUE(a.force);
    EXPECT_TRUE(a.elevatedChild);
    EXPECT_EQ(a.logFile.value_or(""), "x");
    TWorkerArguments s =
        ParseWorkerArguments({"--respond-hosts", "--service-child", "--caller-profile", "C:\\Users\\b"});
    EXPECT_EQ(s.error, "");
    EXPECT_EQ(s.callerProfiles, std::vector<std::string>{"C:\\Users\\b"});
    EXPECT_EQ(ParseWorkerArguments({"--uninstall-service", "--elevated-child"}).error, "");
}

}  // namespace
}  // namespace np::broker::worker
