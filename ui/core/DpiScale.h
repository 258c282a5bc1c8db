// The process-wide UI scale: every size read from a skin is multiplied by one percentage (100, 150
// or 200) so windows keep their proportions on high-DPI screens.
#pragma once

#include "platform/core/WinTypes.h"

struct TDpiScale {
    int percent = 100;
    bool enabled = false;

    // MulDiv rounding (halves away from zero); unchanged when disabled or at 100 %.
    int ScaleValue(int value) const;
    // Size first, then origin, so right/bottom = scaled origin + scaled size.
    void ScaleRect(RECT& rect) const;
    // The same with a given percent, always applied.
    static void ScaleRectBy(RECT& rect, int percent);
};

// The one record of the process, created on first use.
TDpiScale* GetDpiScale();

// Horizontal DPI of the primary monitor; 96 when the system cannot tell it per monitor.
UINT GetSystemDpi();
// True when the running system is at least version 6.minor.
bool IsWindows6xOrLater(WORD minor);

// The percent that a system DPI maps to: 100 up to 96 DPI, 150 below 176 %, 200 from there on.
int UiScalePercentForDpi(int dpi);
// The start-up step: makes the process DPI-aware and, when that works, enables the record with the
// percent of the system DPI. Runs once on the UI thread before the first window; does nothing when
// the record is already enabled.
void ApplyStartupUiScale();
