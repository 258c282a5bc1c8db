/*
 * Tests the maintenance service's request handling inside the test process, with no pipe and no
 * service process. Valid() builds a request that passes the screen, and tests alter it to provoke
 * a given refusal. The checks go from screening and the JSON messages through the status and rate
 * rules to CMaintenanceService::Handle, where screening by caller and rate come together. The rate
 * limiter takes the time as an argument, so its test needs no waiting. The last test deletes real
 * files with a second user's rights and is skipped unless it runs as root.
 */
#include <gtest/gtest.h>

#include "broker/tests/TestSupport.h"
#include "broker/worker/MaintenanceService.h"
#include "broker/worker/PendingPayloads.h"
#include "broker/worker/Worker.h"

#include "broker/worker/ServiceProtocol.h"
#include "platform/system/Entries.h"

namespace np::broker::worker {
namespace {

// The id has 32 hex digits and mixes small and capital letters, both of which pass. The unnamed
// namespace reopened further down is the same one, so this function is visible there.
TServiceRequest Valid(const std::string& command) {
    TServiceRequest r;
    r.protocolVersion = 2;
    r.expectedServiceVersion = "3.2.7";
    r.requestId = "0123456789abcdef0123456789ABCDEF";
    r.command = command;
    return r;
}

TEST(ServiceRequestScreen, RefusesInTheFixedOrder) {
    struct TCase {
        TServiceRequest request;
        std::string status;
        std::string detail;
    };
    auto with = [](auto change) {
        TServiceRequest r = Valid("cleanup");
        change(r);
        return r;
    };
    // Some rows break two rules to fix the order of checks: protocol version before command,
    // service version before request id. The bad ids fail on a single last letter g and on the
    // braces and dashes of a GUID.
    const std::vector<TCase> cases = {
        {with([](auto& r) {
             r.protocolVersion = 1;
             r.command = "PING";
         }),
         "incompatible", "unsupported protocol version 1"},
        {with([](auto& r) { r.command = "PING"; }), "rejected",
         "unsupported or non-canonical fixed service command"},
        {with([](auto& r) { r.command = "shutdown"; }), "rejected",
         "unsupported or non-canonical fixed service command"},
        {with([](auto& r) {
             r.expectedServiceVersion = "3.2.6";
             r.requestId = "x";
         }),
         "incompatible", "service version 3.2.7 does not match the expected 3.2.6"},
        {with([](auto& r) { r.requestId = "0123456789abcdef0123456789abcdeg"; }), "rejected",
         "invalid request id"},
        {with([](auto& r) { r.requestId = "{01234567-89ab-cdef-0123-456789abcdef}"; }), "rejected",
         "invalid request id"},
        {with([](auto& r) {
             r.command = "verify";
             r.force = true;
         }),
         "rejected", "force is only valid for cleanup"},
    };
    for (const auto& c : cases) {
        auto answer = ScreenServiceRequest(c.request);
        // A value means refusal and an empty result lets the request go on; ASSERT is needed
        // because the answer is dereferenced next.
        ASSERT_TRUE(answer.has_value()) << c.detail;
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->exitCode, 64);
        EXPECT_EQ(answer->detail, c.detail);
        EXPECT_EQ(answer->requestId, c.request.requestId);
    }
    TServiceRequest upgrade = Valid("upgrade");
    upgrade.expectedServiceVersion = "9.9.9";
    EXPECT_FALSE(ScreenServiceRequest(upgrade).has_value()) << "an upgrade may expect another version";
    TServiceRequest forced = Valid("cleanup");
    forced.force = true;
    EXPECT_FALSE(ScreenServiceRequest(forced).has_value());
}

TEST(ServiceMessages, KeysAreReadWithoutRegardToCaseAndRoundTrip) {
    std::string error;
    // The id "ab" is taken here though the screen would refuse it: parsing reads the fields and
    // leaves judging them to ScreenServiceRequest.
    auto r = ParseServiceRequest(
        "{\"PROTOCOLVERSION\":2,\"expectedserviceversion\":\"3.2.7\",\"RequestId\":\"ab\",\"Command\":"
        "\"ping\","
        "\"Force\":true}",
        error);
    ASSERT_TRUE(r.has_value()) << error;
    EXPECT_EQ(r->protocolVersion, 2);
    EXPECT_EQ(r->command, "ping");
    EXPECT_TRUE(r->force);
    TServiceResponse out;
    // The quote here and the newline in the detail must be escaped in the JSON to come back
    // unchanged.
    out.requestId = "id\"1";
    out.command = "verify";
    out.status = "detected";
    out.exitCode = 10;
    out.detail = "line\nbreak";
    auto back = ParseServiceResponse(EncodeServiceResponse(out), error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(back->requestId, out.requestId);
    EXPECT_EQ(back->detail, out.detail);
    EXPECT_EQ(back->exitCode, 10);
    EXPECT_FALSE(ParseServiceRequest("{} {}", error).has_value());
}

TEST(ServiceMessages, StatusAndExitCodeMustAgree) {
    // Code 2 belongs to both partial and error, so the code alone does not give the status.
    // "unavailable" is what the client prints when it cannot verify the server; it does not count
    // as a status here, even with 2.
    const std::vector<std::tuple<std::string, int, bool>> cases = {
        {"ok", 0, true},        {"ok", 2, false},           {"detected", 10, true},
        {"rejected", 64, true}, {"incompatible", 64, true}, {"partial", 2, true},
        {"busy", 11, true},     {"timeout", 124, true},     {"error", 2, true},
        {"busy", 0, false},     {"unavailable", 2, false},
    };
    for (const auto& [status, code, ok] : cases) {
        EXPECT_EQ(StatusMatchesExitCode(status, code), ok) << status << "/" << code;
    }
}

TEST(CallerRateLimiter, ThirteenthInspectionInAMinuteIsBusyUntilTheWindowMoves) {
    CCallerRateLimiter limiter;
    const auto t0 = CCallerRateLimiter::Clock::now();
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(limiter.Admit("uid-1000", false, t0 + std::chrono::seconds(i)), 0) << i;
    }
    // The first call was at 0 seconds and leaves the 60-second window at 60, so at 20 the wait is
    // 60 - 20 = 40 seconds, given in milliseconds.
    EXPECT_EQ(limiter.Admit("uid-1000", false, t0 + std::chrono::seconds(20)), 40000);
    EXPECT_EQ(limiter.Admit("uid-1001", false, t0 + std::chrono::seconds(20)), 0) << "limits are per caller";
    EXPECT_EQ(limiter.Admit("uid-1000", false, t0 + std::chrono::seconds(60)), 0);
    // Calls with true have a count of their own: at 61 seconds eleven inspections are still in the
    // window, so with a shared limit of twelve the second of these four would be refused. Here it
    // takes a fifth.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(limiter.Admit("uid-1000", true, t0 + std::chrono::seconds(61)), 0);
    }
    EXPECT_GT(limiter.Admit("uid-1000", true, t0 + std::chrono::seconds(61)), 0);
}

}  // namespace
}  // namespace np::broker::worker

namespace np::broker::worker {
namespace {

TEST(MaintenanceServiceHandle, InspectionsAreRateLimitedPerCallerAndPrivilegedWorkNeedsTheInstalledClient) {
    test::CTempRoot root;
    CMaintenanceService service(sys::LinuxSystem(), root.Root().string(),
                                CIndicators(DecodeMalwareCleanupConfig(BuiltInConfigJson()).value), -1);
    TPeer caller;
    caller.pid = sys::CurrentProcess();
    caller.uid = 1000;
    caller.image = "/usr/bin/somewhere";
    for (int i = 0; i < 12; ++i) {
        TServiceRequest r = Valid("preflight");
        EXPECT_EQ(service.Handle(r, caller).exitCode, 10) << i;  // nothing is contained on an empty root
    }
    // verify draws on the same allowance as preflight, so this thirteenth inspection is refused
    // although it is the first verify.
    TServiceResponse busy = service.Handle(Valid("verify"), caller);
    EXPECT_EQ(busy.status, "busy");
    EXPECT_EQ(busy.exitCode, 11);
    EXPECT_EQ(busy.detail.rfind("caller uid-1000 rate limit exceeded; retryAfterMs=", 0), 0u) << busy.detail;
    EXPECT_EQ(service.Handle(Valid("ping"), caller).status, "partial") << "ping is never limited";

    TServiceRequest cleanup = Valid("cleanup");
    TServiceResponse refused = service.Handle(cleanup, caller);
    EXPECT_EQ(refused.status, "rejected");
    EXPECT_EQ(refused.detail,
              "privileged service command requires the protected installed client image: /usr/bin/somewhere");
    // With the image accepted, the next check is reached: the log path, which names another user's
    // folder.
    caller.image = root.Root().string() + "/C/Program Files/Brightwing/Security/brightwing.exe";
    cleanup.logFilePath = "C:\\Users\\other\\main.log";
    EXPECT_EQ(service.Handle(cleanup, caller).detail,
              "service log path does not match the fixed Brightwing log location");
}

}  // namespace
}  // namespace np::broker::worker

namespace np::broker::worker {
namespace {

TEST(MaintenanceServiceCallerPayloads, DeletedOnlyWithTheCallersOwnRights) {
    if (sys::EffectiveUser() != 0) {
        GTEST_SKIP() << "changing to the caller's identity needs root";
    }
    sys::UserId nobody = 0;
    unsigned nobodyGroup = 0;
    if (!sys::UserByName("nobody", nobody, nobodyGroup)) {
        GTEST_SKIP() << "no unprivileged account to act as the caller";
    }
    test::CTempRoot root;
    namespace fs = std::filesystem;
    CIndicators indicators(DecodeMalwareCleanupConfig(BuiltInConfigJson()).value);
    CMaintenanceService service(sys::LinuxSystem(), root.Root().string(), indicators, -1);
    const std::string profile = "C:\\Users\\nobody";
    const fs::path home = root.Root() / "C" / "Users" / "nobody";
    test::WriteFile(home / "own" / "a.exe", "caller's own payload");
    test::WriteFile(home / "sys" / "b.exe", "not the caller's to delete");
    // The caller must be able to pass through the temporary root, or even the file in its own
    // folder could not be reached.
    fs::permissions(root.Root(), fs::perms(0755));
    // Deleting a file needs write permission on its folder, not on the file. nobody gets own,
    // while sys stays with root, and that decides the two results.
    sys::SetOwner((home / "own").string(), nobody, nobodyGroup);
    sys::CSystemRegistry registry(root.Root().string());
    CPendingPayloads pending(registry, indicators, profile);
    // The list is kept in the registry below the root. The service was given the same root, so it
    // finds both paths without being handed this object.
    pending.AddCandidates(profile + "\\own\\a.exe " + profile + "\\sys\\b.exe", true);
    ASSERT_EQ(pending.Paths().size(), 2u);

    const auto [removed, deferred] = service.DeleteCallerPayloads(profile, nobody);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(deferred, 1);
    EXPECT_FALSE(fs::exists(home / "own" / "a.exe"));
    EXPECT_TRUE(fs::exists(home / "sys" / "b.exe"));
    // A new object reads the stored list again: the deleted path is gone from it and the one that
    // could not be deleted stays.
    EXPECT_EQ(CPendingPayloads(registry, indicators, profile).Paths(),
              std::set<std::string>{profile + "\\sys\\b.exe"});
}

}  // namespace
}  // namespace np::broker::worker
