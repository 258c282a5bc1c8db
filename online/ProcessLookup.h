// Process lookup by executable, and the version resource of an executable read straight from the
// file (no loading, no version library).
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "platform/core/WinTypes.h"

// Every running process started from this executable (the caller included); false when none, when
// the path is empty or names no file.
bool FindProcessesByImagePath(const std::wstring& path, std::set<DWORD>& ids);

// Bytes a caller must provide for the version block; 0 when the file has none (last error 0) or
// is not an executable image or holds a damaged block (last error 13): a Windows image's version
// resource or the version section of one of our programs. handle is set to 0.
DWORD GetVersionResourceSize(const std::wstring& path, DWORD* handle);
// Copies the version block, cut to the buffer when it is short, followed by "FE2X"; false for a
// buffer under 8 bytes (last error 122) or a file without a version block.
bool ReadVersionResource(const std::wstring& path, DWORD handle, DWORD size, void* buffer);
