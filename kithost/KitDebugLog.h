// The program-wide debug log: "Planora--" + message + "\r\n" to the debugger output, only when the
// "debug.data" marker lay in the program folder when the kit context was created. Formats follow the
// Windows conventions ("%s" takes a wide string in LogDebug, a narrow one in LogDebugA).
#pragma once

void LogDebug(const wchar_t* format, ...);
void LogDebugA(const char* format, ...);

// Whether lines are written; set once by the kit context's creation.
bool IsKitDebugLogOn();
void SetKitDebugLogOn(bool on);
