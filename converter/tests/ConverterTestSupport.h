// What the converter's tests share: a folder of their own, the headless display with the program's
// skin at a chosen UI scale, the UI task window and a message loop, the converter's classes, copies of
// the shared drawings, the debug lines of a step, and waiting on a condition while the UI tasks run.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/ConverterConfigMgrs.h"
#include "app/windows/ShellWindows.h"
#include "converter/panels/CadChgVersionPanel.h"
#include "kithost/KitDebugLog.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Path.h"
#include "platform/win/Display.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/TestDisplay.h"
#include "ui/core/DpiScale.h"
#include "ui/services/SkinFiles.h"
#include "ui/services/UITask.h"
#include "ui/windows/UiModule.h"

namespace np::converter::testing {

namespace fs = std::filesystem;

inline std::wstring W(const fs::path& p) {
    return np::WidePath(p.string());
}

inline fs::path DrawingsDir() {
    return fs::path(NP_TEST_DATA_DIR) / "drawings";
}

inline std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteText(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// The kit's debug lines written while step runs.
template <class F>
std::string DebugLinesOf(const fs::path& logFile, F&& step) {
    fs::remove(logFile);
    SetKitDebugLogOn(true);
    np::SetDebugOutputSink(np::DebugSink::File, logFile.string());
    step();
    np::SetDebugOutputSink(np::DebugSink::Stderr);
    SetKitDebugLogOn(false);
    return Slurp(logFile);
}

// The usage events reported since the last call ("action|status|text").
std::vector<std::wstring> TakeReportedEvents();

class ConverterTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/np-converter-XXXXXX";
        m_dir = ::mkdtemp(pattern);
        ::setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
        ASSERT_TRUE(np::win::SelectBackend(np::win::BackendKind::Headless));
        SetScale(100);
        ASSERT_TRUE(CreateUIAsyncWindow());
        m_loopAdded = GetUiModule().AddMessageLoop(&m_loop);
        RegisterShellWindows();
        RegisterConverterClasses();
        // Every test starts from the panel's default location, with no usage event seen yet.
        CPCConfigMgr::GetInstance()->cvtversiondstpath.clear();
        TakeReportedEvents();
    }
    void TearDown() override {
        SetCvtPanelServices({});
        np::win::test::PumpUntilIdle();
        ClearUIAsyncTasks(true);
        if (m_loopAdded) {
            GetUiModule().RemoveMessageLoop();
        }
        *GetDpiScale() = TDpiScale{};
        std::error_code ec;
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_dir, ec);
    }
    void SetScale(int percent) {
        *GetDpiScale() = TDpiScale{percent, percent != 100};
        np::win::test::SetSystemDpi(static_cast<UINT>(96 * percent / 100));
        GetSkinFileManager()->Source().Open(std::wstring(NP_CONVERTER_SKIN_W));
    }
    // Runs the UI tasks until the condition holds; false after the time is up.
    bool WaitFor(const std::function<bool()>& condition, int seconds = 120) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            np::win::test::PumpUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // A copy of a shared drawing under the test folder.
    fs::path Copy(const std::string& source, const fs::path& target) {
        fs::create_directories(target.parent_path());
        fs::copy_file(DrawingsDir() / source, target, fs::copy_options::overwrite_existing);
        return target;
    }

    fs::path m_dir;
    CMessageLoop m_loop;
    bool m_loopAdded = false;
};

#define NEED_DRAWINGS()                                              \
    do {                                                             \
        if (!fs::is_directory(DrawingsDir()))                        \
            GTEST_SKIP() << "shared drawings not found: skipped";    \
    } while (0)

}  // namespace np::converter::testing
