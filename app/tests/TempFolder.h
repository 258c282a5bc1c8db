// A fresh temporary folder per test, and (optionally) a home of its own so that the program's
// per-user folders land inside it instead of the real user's.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Process.h"

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        m_dir = std::filesystem::temp_directory_path() /
                ("np_app_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        m_folder = m_dir.wstring() + L"/";
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Points HOME and the XDG folders into the temporary folder.
    void UseTempHome() {
        const std::string home = (m_dir / "home").string();
        std::filesystem::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
            ::unsetenv(var);
        }
    }

    void Touch(const std::filesystem::path& p, const std::string& text = "x") {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

    std::string ReadText(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::filesystem::path m_dir;
    std::wstring m_folder;
};
