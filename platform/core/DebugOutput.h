// The debugger-output channel. Windows hands these strings to an attached debugger; here they
// go to a sink chosen by the NP_DEBUG_OUTPUT environment variable: "stderr" (the default),
// "none", or a file path, which lines are appended to. Text is written as UTF-8; each call is
// one write, so lines of different threads never interleave.
#pragma once

#include <string>

#include "platform/core/WinTypes.h"

void OutputDebugStringW(LPCWSTR text);
// Narrow text is in the ANSI code page.
void OutputDebugStringA(LPCSTR text);
inline void OutputDebugString(LPCWSTR text) {
    OutputDebugStringW(text);
}

namespace np {

enum class DebugSink { Stderr, None, File };
// Overrides the environment's choice for the rest of the process (path only for File).
void SetDebugOutputSink(DebugSink sink, const std::string& path = {});

}  // namespace np
