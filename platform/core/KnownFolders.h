// The user's and the machine's special folders, mapped to XDG folders:
//   desktop            XDG_DESKTOP_DIR (user-dirs.dirs), else ~/Desktop
//   documents          XDG_DOCUMENTS_DIR, else ~/Documents
//   public documents   XDG_PUBLICSHARE_DIR, else ~/Public
//   roaming app data   $XDG_DATA_HOME, else ~/.local/share
//   local app data     $XDG_STATE_HOME, else ~/.local/state
//   common app data    $NP_MACHINE_DIR, else /var/lib/NorvoPlanora when writable, else
//                      <roaming app data>/NorvoPlanora-Machine
//   fonts              <roaming app data>/fonts
//   profile            $HOME
//   program files      the program folder's parent
// The user folders are created when missing, since on Windows they always exist.
#pragma once

#include <string>

#include "platform/core/Guid.h"
#include "platform/core/WinTypes.h"

constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_MYDOCUMENTS = CSIDL_PERSONAL;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_FONTS = 0x0014;
constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
constexpr int CSIDL_WINDOWS = 0x0024;
constexpr int CSIDL_SYSTEM = 0x0025;
constexpr int CSIDL_PROGRAM_FILES = 0x0026;
constexpr int CSIDL_PROFILE = 0x0028;
constexpr int CSIDL_COMMON_DOCUMENTS = 0x002E;
constexpr int CSIDL_FLAG_CREATE = 0x8000;
constexpr DWORD SHGFP_TYPE_CURRENT = 0;
constexpr DWORD KF_FLAG_CREATE = 0x00008000;

using KNOWNFOLDERID = GUID;
using REFKNOWNFOLDERID = const KNOWNFOLDERID&;
constexpr KNOWNFOLDERID FOLDERID_Desktop = np::MakeGuid("B4BFCC3A-DB2C-424C-B029-7FE99A87C641");
constexpr KNOWNFOLDERID FOLDERID_Documents = np::MakeGuid("FDD39AD0-238F-46AF-ADB4-6C85480369C7");
constexpr KNOWNFOLDERID FOLDERID_PublicDocuments = np::MakeGuid("ED4824AF-DCE4-45A8-81E2-FC7965083634");
constexpr KNOWNFOLDERID FOLDERID_RoamingAppData = np::MakeGuid("3EB685DB-65F9-4CF6-A03A-E3EF65729F3D");
constexpr KNOWNFOLDERID FOLDERID_LocalAppData = np::MakeGuid("F1B32785-6FBA-4FCF-9D55-7B8E7F157091");
constexpr KNOWNFOLDERID FOLDERID_ProgramData = np::MakeGuid("62AB5D82-FDC1-4DC3-A9DD-070D1D495D97");
constexpr KNOWNFOLDERID FOLDERID_Fonts = np::MakeGuid("FD228CB7-AE11-4AE3-864C-16F3910AB8FE");
constexpr KNOWNFOLDERID FOLDERID_Profile = np::MakeGuid("5E6C858F-0E22-4760-9AFE-EA3317B67173");

// Writes the folder (at most MAX_PATH characters, no trailing separator) into path.
// E_INVALIDARG for an unknown folder, E_FAIL when it cannot be had.
HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);
BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int folder, BOOL create);
// The path is allocated with CoTaskMemAlloc; the caller frees it with CoTaskMemFree.
HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, LPWSTR* path);

namespace np {

// The folder of a CSIDL value (flags ignored), or empty for an unknown one.
std::wstring KnownFolderPath(int csidl);

}  // namespace np
