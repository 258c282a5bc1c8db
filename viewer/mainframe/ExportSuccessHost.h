// The export-success box of the drawing views: drawings written by an export open in this program's
// own main window, everything else in the desktop's program for it.
#pragma once

#include <functional>
#include <string>

// Chains the box in front of the window hosts installed so far.
void InstallExportSuccessHost();
// How a written drawing is opened; null restores the main window's open.
void SetExportedDrawingOpener(std::function<void(const std::wstring& path)> open);
