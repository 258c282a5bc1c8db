// The shell's file operation (SHFileOperationW): delete, copy, move and rename lists of files
// and folders, with Windows wildcards in the source names. Deleting with FOF_ALLOWUNDO moves the
// items to the desktop's trash (the freedesktop.org trash in $XDG_DATA_HOME/Trash, restorable
// from the file manager) instead of removing them. No dialog is shown here: the operation runs
// as if the user had confirmed it.
#pragma once

#include <string>

#include "platform/core/WinTypes.h"

constexpr UINT FO_MOVE = 0x0001;
constexpr UINT FO_COPY = 0x0002;
constexpr UINT FO_DELETE = 0x0003;
constexpr UINT FO_RENAME = 0x0004;

using FILEOP_FLAGS = WORD;
constexpr FILEOP_FLAGS FOF_MULTIDESTFILES = 0x0001;
constexpr FILEOP_FLAGS FOF_SILENT = 0x0004;
constexpr FILEOP_FLAGS FOF_RENAMEONCOLLISION = 0x0008;
constexpr FILEOP_FLAGS FOF_NOCONFIRMATION = 0x0010;
constexpr FILEOP_FLAGS FOF_ALLOWUNDO = 0x0040;
constexpr FILEOP_FLAGS FOF_FILESONLY = 0x0080;
constexpr FILEOP_FLAGS FOF_NOCONFIRMMKDIR = 0x0200;
constexpr FILEOP_FLAGS FOF_NOERRORUI = 0x0400;

// pFrom and pTo are lists of zero-ended paths closed by an extra zero.
struct SHFILEOPSTRUCTW {
    HWND hwnd = nullptr;
    UINT wFunc = 0;
    LPCWSTR pFrom = nullptr;
    LPCWSTR pTo = nullptr;
    FILEOP_FLAGS fFlags = 0;
    BOOL fAnyOperationsAborted = FALSE;
    LPVOID hNameMappings = nullptr;
    LPCWSTR lpszProgressTitle = nullptr;
};
using LPSHFILEOPSTRUCTW = SHFILEOPSTRUCTW*;

// 0 when every item was handled; otherwise the Win32 error code of the first failure (the items
// before it stay handled). Copy and move go into the destination folder, or to the matching
// destination names with FOF_MULTIDESTFILES; an existing target is replaced.
int SHFileOperationW(LPSHFILEOPSTRUCTW operation);

namespace np {

// Moves one file or folder to the trash; the Win32 error code, 0 on success.
DWORD MoveToTrash(const std::string& posixPath);

}  // namespace np
