// What the reference windows share when they build their content in code: labels in a given font
// height and colour, and plain panels.
#pragma once

#include "ui/controls/XStatic.h"
#include "ui/core/XDockPanel.h"

// Font height (already scaled), one colour in every state, underlined for links.
void StyleXRefLabel(CXStatic* label, int fontHeight, COLORREF color, bool underline);
// A label sized to its text, docked as asked, at most maxWidth wide (0: no limit).
XPtr<CXStatic> MakeXRefLabel(const std::wstring& text, EDockType dock, int fontHeight, COLORREF color,
                             bool underline, int maxWidth);
// A panel of that size (already scaled), docked as asked, with no margins; a brush when colour >= 0.
XPtr<CXDockPanel> MakeXRefPanel(int width, int height, EDockType dock, long colour = -1);
