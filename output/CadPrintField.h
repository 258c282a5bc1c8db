// The numeric fields of the print windows: a label that shows the value over a hidden edit that a press
// on the field swaps in; only digits and Backspace can be typed (anything with Ctrl held, so a paste
// works), and losing the focus puts the label back with the normalised text.
#pragma once

#include <string>

#include "ui/controls/XEdit.h"
#include "ui/controls/XStatic.h"

namespace np::printfield {

// Writes text into both and shows the label.
void Show(CXStatic* label, CXEdit* edit, const std::wstring& text);
// The press on the field: the edit in place of the label, focused, with the caret where the user pressed.
void StartEdit(CXStatic* label, CXEdit* edit);
// Event 500: swallows every character but digits and Backspace unless Ctrl is held. True when swallowed.
bool FilterDigits(INT_PTR param);
// A margin as the fields show it: two decimals, never below 0; empty counts as 0.
double MarginValue(const std::wstring& text);
std::wstring MarginText(double value);

}  // namespace np::printfield
