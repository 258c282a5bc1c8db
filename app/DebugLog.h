// The program's diagnostic channel: "Planora--" + message + "\r\n" to the debugger output, only while
// a "debug.data" marker lies beside the executable. Formats are wide printf formats with the Windows
// conventions ("%s" takes a wide string).
#pragma once

// Whether the marker existed on the first call; fixed for the rest of the process.
bool IsDebugDataPresent();
void LogDebugLine(const wchar_t* format, ...);

namespace np_test {
// Forgets the cached marker test so tests can check both states in one process.
void ResetDebugDataState();
// Sets the cached marker test without touching the marker, for tests that only need the log on
// (the marker beside the shared test executable is another test's subject).
void ForceDebugDataState(bool present);
}  // namespace np_test
