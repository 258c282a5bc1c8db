// Shared pieces of the window-manager tests: the headless display on a test clock, a temporary
// runtime folder, and a window class that records the messages it receives.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/Display.h"
#include "platform/win/TestDisplay.h"
#include "platform/win/WinUser.h"

namespace np::win::testing {

struct Received {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message of every Recorder window, in order, on the test's thread.
std::vector<Received>& Log();
// Messages of one kind, in order.
std::vector<Received> Only(UINT msg, HWND hwnd = nullptr);
std::vector<UINT> Kinds(HWND hwnd, std::initializer_list<UINT> interesting);
// A per-window override: return true (and set result) to take the message instead of DefWindowProc.
using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>;
void SetHandler(HWND hwnd, Handler handler);
// Handler used for windows made during CreateRecorder (before the handle is known).
void SetNextHandler(Handler handler);
// Paints the client area in one colour on every WM_PAINT, counting the paints when asked.
Handler Filler(COLORREF color, int* paints = nullptr);

// The class names of the recording classes: plain, and with CS_DBLCLKS.
inline constexpr const wchar_t* kRecorder = L"NpTestRecorder";
inline constexpr const wchar_t* kRecorderDbl = L"NpTestRecorderDbl";

HWND CreateRecorder(DWORD style, int x, int y, int w, int h, HWND parent = nullptr, DWORD exStyle = 0,
                    const wchar_t* title = L"", const wchar_t* cls = kRecorder);

class WinTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::filesystem::path m_runtime;
};

}  // namespace np::win::testing
