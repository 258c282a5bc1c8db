// ChooseColorW: the colour dialog, drawn by the platform in the program's look: basic colours, the
// custom colours (kept for the process as well as in the caller's array), a hue bar and a
// saturation/value field, red/green/blue, hue/saturation/value and hexadecimal entry, and the caller's
// hook (WM_INITDIALOG first, where callers move the dialog beside their button). Tests queue scripted
// answers, or drive the drawn dialog through the modal hook.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "platform/win/WinUser.h"

constexpr DWORD CC_RGBINIT = 0x0001;
constexpr DWORD CC_FULLOPEN = 0x0002;
constexpr DWORD CC_PREVENTFULLOPEN = 0x0004;
constexpr DWORD CC_SHOWHELP = 0x0008;
constexpr DWORD CC_ENABLEHOOK = 0x0010;
constexpr DWORD CC_ENABLETEMPLATE = 0x0020;
constexpr DWORD CC_SOLIDCOLOR = 0x0080;
constexpr DWORD CC_ANYCOLOR = 0x0100;

using LPCCHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct CHOOSECOLORW {
    DWORD lStructSize = sizeof(CHOOSECOLORW);
    HWND hwndOwner = nullptr;
    HWND hInstance = nullptr;
    COLORREF rgbResult = 0;
    COLORREF* lpCustColors = nullptr;  // 16 colours, read and written back
    DWORD Flags = 0;
    LPARAM lCustData = 0;
    LPCCHOOKPROC lpfnHook = nullptr;
    LPCWSTR lpTemplateName = nullptr;
};
using LPCHOOSECOLORW = CHOOSECOLORW*;

// TRUE with rgbResult (and the custom colours) set when the user chose; FALSE when cancelled or
// when the record is unusable (CommDlgExtendedError says which).
BOOL ChooseColorW(LPCHOOSECOLORW cc);
inline BOOL ChooseColor(LPCHOOSECOLORW cc) {
    return ChooseColorW(cc);
}

namespace np::win {

struct TColorDialogRequest {
    HWND owner = nullptr;
    COLORREF initial = 0;
    DWORD flags = 0;
    std::array<COLORREF, 16> custom{};
};

struct TColorDialogAnswer {
    bool ok = false;
    COLORREF color = 0;
};

// Test hooks: answers the next dialogs give in order (no window is shown), and what they were asked.
void PushScriptedColorDialogAnswer(TColorDialogAnswer answer);
void ClearScriptedColorDialogAnswers();
std::vector<TColorDialogRequest> TakeAnsweredColorDialogRequests();

// The custom colours the process keeps between dialogs (black where none was added).
std::array<COLORREF, 16> ProcessCustomColors();
void ForgetProcessCustomColors();

// Hue 0-359, saturation and value 0-100, as the dialog shows them.
struct Hsv {
    int h = 0;
    int s = 0;
    int v = 0;
};
Hsv HsvFromRgb(COLORREF c);
COLORREF RgbFromHsv(double h, double s, double v);  // h 0-360, s and v 0-1

}  // namespace np::win
