#include "platform/core/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

// How a child ended is told apart: an exit code, or the signal that ended it; output and the
// environment it was given come through.
TEST(ChildProcess, ReportsExitCodesSignalsOutputAndEnvironment) {
    struct Case {
        const char* script;
        bool exited;
        int code;
        int signal;
        const char* output;
    };
    const Case cases[] = {
        {"printf 'a\\nb'; exit 3", true, 3, 0, "a\nb"},
        {"printf \"$NP_CHILD_TEST\"", true, 0, 0, "given"},
        {"printf \"${HOME:+home}\"", true, 0, 0, ""},  // the whole environment was replaced
        {"kill -TERM $$", false, -1, SIGTERM, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        np::TChildOptions options;
        options.environment = {"NP_CHILD_TEST=given"};
        options.replaceEnvironment = true;
        const np::TProgramRun run = np::RunProgram({"/bin/sh", "-c", c.script}, options);
        EXPECT_EQ(run.exit.exited, c.exited);
        EXPECT_EQ(run.exit.code, c.code);
        EXPECT_EQ(run.exit.signal, c.signal);
        EXPECT_EQ(run.output, c.output);
    }
    np::CChildProcess missing;
    EXPECT_FALSE(missing.Start({"/nonexistent/program"}));
}

TEST(ChildProcess, ReadsLineByLineAndEndsAChildStillRunning) {
    np::TChildOptions options;
    options.captureOutput = true;
    np::CChildProcess child;
    ASSERT_TRUE(child.Start({"/bin/sh", "-c", "echo 4711; exec sleep 60"}, options));
    EXPECT_EQ(child.ReadOutputLine(), "4711");
    child.Signal(SIGKILL);
    const np::TChildExit end = child.Wait();
    EXPECT_FALSE(end.exited);
    EXPECT_EQ(end.signal, SIGKILL);
    EXPECT_EQ(child.Wait().signal, SIGKILL);  // asked again, the same answer
}

}  // namespace
