#include "app/DebugLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/PathHelpers.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Process.h"

namespace {

namespace fs = std::filesystem;

// The marker lies beside the running executable, so these tests create and remove it there.
class DebugLogMarker : public ::testing::Test {
protected:
    void SetUp() override {
        m_marker = fs::path(ToNativePath(GetExeDirPath(nullptr))) / "debug.data";
        m_sinkFile =
            fs::temp_directory_path() / ("np_debuglog_" + std::to_string(GetCurrentProcessId()) + ".txt");
        fs::remove_all(m_marker);
        fs::remove(m_sinkFile);
        np::SetDebugOutputSink(np::DebugSink::File, m_sinkFile.string());
        np_test::ResetDebugDataState();
    }
    void TearDown() override {
        fs::remove_all(m_marker);
        fs::remove(m_sinkFile);
        np::SetDebugOutputSink(np::DebugSink::Stderr);
        np_test::ResetDebugDataState();
    }
    std::string SinkText() {
        std::ifstream in(m_sinkFile, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    fs::path m_marker;
    fs::path m_sinkFile;
};

// One test: the marker sits beside the shared test executable, so two tests of it running side by
// side would remove each other's marker.
TEST_F(DebugLogMarker, MarkerDecidesOnceAndItsLinesHavePrefixAndCrLf) {
    LogDebugLine(L"x=%d", 5);
    EXPECT_FALSE(IsDebugDataPresent());
    EXPECT_EQ(SinkText(), "");
    // Created after the first line: still off for the rest of the process.
    std::ofstream(m_marker).close();
    LogDebugLine(L"later");
    EXPECT_EQ(SinkText(), "");

    // A new process (the state reset) with the marker as a folder counts too.
    fs::remove(m_marker);
    fs::create_directory(m_marker);
    np_test::ResetDebugDataState();
    LogDebugLine(L"x=%d", 5);
    LogDebugLine(L"file [%s]", L"图纸.dwg");
    EXPECT_EQ(SinkText(), "Planora--x=5\r\nPlanora--file [图纸.dwg]\r\n");
}

}  // namespace
