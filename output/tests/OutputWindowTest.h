// The output windows' tests: the headless display, the program's skin at a chosen UI scale, the UI
// task window and a message loop, and settings kept in the test's own folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "app/windows/ShellWindows.h"
#include "platform/win/Display.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/TestDisplay.h"
#include "ui/core/DpiScale.h"
#include "ui/services/SkinFiles.h"
#include "ui/services/UITask.h"
#include "ui/windows/UiModule.h"

class OutputWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/np-outputwnd-XXXXXX";
        m_dir = ::mkdtemp(pattern);
        ::setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
        ASSERT_TRUE(np::win::SelectBackend(np::win::BackendKind::Headless));
        SetScale(100);
        ASSERT_TRUE(CreateUIAsyncWindow());
        m_loopAdded = GetUiModule().AddMessageLoop(&m_loop);
        RegisterShellWindows();
    }
    void TearDown() override {
        np::win::test::PumpUntilIdle();
        ClearUIAsyncTasks(true);
        if (m_loopAdded) {
            GetUiModule().RemoveMessageLoop();
        }
        *GetDpiScale() = TDpiScale{};
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    void SetScale(int percent) {
        *GetDpiScale() = TDpiScale{percent, percent != 100};
        np::win::test::SetSystemDpi(static_cast<UINT>(96 * percent / 100));
        GetSkinFileManager()->Source().Open(std::wstring(NP_OUTPUT_SKIN_W));
    }

    std::filesystem::path m_dir;
    CMessageLoop m_loop;
    bool m_loopAdded = false;
};
