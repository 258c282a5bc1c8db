/*
 * Checks that debug output from several threads reaches a file sink with its lines unbroken, and
 * that wide and narrow text both arrive as UTF-8. The threads are joined before the narrow line is
 * written, which makes that line the last one.
 */
#include "platform/core/DebugOutput.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/core/tests/TempDir.h"

namespace {

TEST(DebugOutput, LinesReachTheFileSinkWholeAndInUtf8) {
    np::test::TempDir dir;
    std::string path = dir / "debug.log";
    np::SetDebugOutputSink(np::DebugSink::File, path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 50; ++i)
                OutputDebugStringW(L"Planora--线程日志 line\r\n");
        });
    }
    for (auto& t : threads)
        t.join();
    OutputDebugStringA("Planora--\xD6\xD0\r\n");
    // The sink is process-wide, so it is switched back before the file is read and later output
    // does not go there.
    np::SetDebugOutputSink(np::DebugSink::Stderr);
    std::ifstream in(path);
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        // Four threads of 50 lines give the first 200; index 200 is the narrow line. getline
        // removes only the line feed, so the carriage return stays in the expected text.
        if (count < 200) {
            EXPECT_EQ(line, "Planora--\xE7\xBA\xBF\xE7\xA8\x8B\xE6\x97\xA5\xE5\xBF\x97 line\r");
        } else {
            EXPECT_EQ(line, "Planora--\xE4\xB8\xAD\r");
        }
        ++count;
    }
    EXPECT_EQ(count, 201);
}

}  // namespace
