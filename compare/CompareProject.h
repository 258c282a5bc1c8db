// The drawing-compare work mode: the viewer starts the program again with "--Project=Compare" and a
// signed "--param" block naming the two drawings. The run checks the block, starts the kit with the
// program's classes, shows the comparison and shuts everything down in reverse, the kit only after
// both drawings' renderers have ended.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CProjectBase;

// The registered run: the message loop's quit code, 0 when the block is missing or rejected.
int RunCompareProject(CProjectBase& project, const std::wstring& cmdLine);
void RegisterCompareProject();

// The steps the last run went through, in order (tests read them).
const std::vector<std::wstring>& CompareProjectTrace();
// The environment variable that makes the run write each renderer's first picture as PNG into the
// folder it names ("compare-1.png", "compare-2.png"), and the combined picture shown last
// ("compare-combined.png").
inline constexpr char kComparePictureDirVariable[] = "NP_COMPARE_PICTURE_DIR";
// Set to 1: the compare window closes itself once it shows the first combined picture (runs without a
// person in front of them).
inline constexpr char kCompareCloseWhenComparedVariable[] = "NP_COMPARE_CLOSE_WHEN_COMPARED";
