// Start-up and shutdown of NorvoPlanora: the fixed order in which the process-wide services are set
// up, the work mode is chosen and run, and everything is taken down again.
#pragma once

#include <functional>
#include <string>

// The UI scale in percent for a system DPI: 100 up to 96 DPI, 150 up to 175 %, 200 above.
int ComputeUiScalePercent(int systemDpi);
int GetUiScalePercent();

// Subsystems above the shell that the start-up calls at their place in the order.
struct TStartupHooks {
    // Installs the crash handler; called once the dump folder exists.
    std::function<void()> installCrashHandler;
};
void SetStartupHooks(TStartupHooks hooks);

// Opens the skin at `folder` (the folder itself, or its packed file "<folder>.skn" beside it). A
// packed file that exists but cannot be read is refused, not passed over for the folder. False with
// a message naming the problem when there is no usable skin.
bool OpenSkinAt(const std::wstring& folder, std::wstring& message);
// When the packed skin beside the folder is damaged but the folder holds the skin's files, the folder
// stands in for it: true, with `message` saying so (for the log); false otherwise.
bool SkinFolderStandsIn(const std::wstring& folder, std::wstring& message);
// A path as this system writes it ('/' between its parts), for messages.
std::wstring ShownPath(std::wstring path);

// Runs the program for one command line (without the program name) and returns the process exit code.
int RunNorvoPlanora(const std::wstring& cmdLine, int showCommand);

// Joins program arguments into one command line as the program's own parser expects it: an argument
// with blanks is quoted whole, or, for a --key=value argument, only its value is quoted.
std::wstring JoinCommandLine(int argc, const char* const* argv);
