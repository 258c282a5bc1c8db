// The common file dialogs: open, save and folder choice, in the shapes the program calls them. The
// platform shows no window of its own for them: the program registers a dialog provider (its skinned
// dialogs) at start-up, and tests queue scripted answers that the next dialogs give in order.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Path.h"
#include "platform/win/WinUser.h"

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;

// CommDlgExtendedError values.
constexpr DWORD CDERR_GENERALCODES = 0x0000;
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

struct OPENFILENAMEW {
    DWORD lStructSize = sizeof(OPENFILENAMEW);
    HWND hwndOwner = nullptr;
    HINSTANCE hInstance = nullptr;
    // Pairs of description and pattern ("*.dwg;*.dxf"), each ended by a zero, the list by another.
    LPCWSTR lpstrFilter = nullptr;
    LPWSTR lpstrCustomFilter = nullptr;
    DWORD nMaxCustFilter = 0;
    // 1-based; the dialog writes back the filter the user chose.
    DWORD nFilterIndex = 0;
    // In: the initial file name. Out: the full path, or with OFN_ALLOWMULTISELECT and several files the
    // folder, then each name, zero-separated, ended by two zeros.
    LPWSTR lpstrFile = nullptr;
    DWORD nMaxFile = 0;
    LPWSTR lpstrFileTitle = nullptr;
    DWORD nMaxFileTitle = 0;
    LPCWSTR lpstrInitialDir = nullptr;
    LPCWSTR lpstrTitle = nullptr;
    DWORD Flags = 0;
    WORD nFileOffset = 0;
    WORD nFileExtension = 0;
    LPCWSTR lpstrDefExt = nullptr;
    LPARAM lCustData = 0;
    void* lpfnHook = nullptr;
    LPCWSTR lpTemplateName = nullptr;
};
using LPOPENFILENAMEW = OPENFILENAMEW*;

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn);
// The reason of the calling thread's last FALSE from the two: 0 for a cancel.
DWORD CommDlgExtendedError();

// The folder choice. The item list it returns is the chosen folder's path; SHGetPathFromIDListW reads
// it and CoTaskMemFree frees it.
struct ITEMIDLIST;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using LPITEMIDLIST = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND, UINT, LPARAM, LPARAM);
constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
struct BROWSEINFOW {
    HWND hwndOwner = nullptr;
    PCIDLIST_ABSOLUTE pidlRoot = nullptr;
    LPWSTR pszDisplayName = nullptr;  // MAX_PATH characters: the chosen folder's name
    LPCWSTR lpszTitle = nullptr;
    UINT ulFlags = 0;
    BFFCALLBACK lpfn = nullptr;
    LPARAM lParam = 0;
    int iImage = 0;
};
PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* info);
// Copies the folder's path (MAX_PATH characters at most); FALSE for a null list.
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR path);

namespace np::win {

enum class FileDialogKind { Open, Save, Folder };

// What a dialog is asked, in a form a dialog window (or a test) can read.
struct TFileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    HWND owner = nullptr;
    std::wstring title;
    std::wstring initialFolder;
    std::wstring fileName;
    // Description and pattern of each filter line.
    std::vector<std::pair<std::wstring, std::wstring>> filters;
    int filterIndex = 1;
    std::wstring defaultExtension;
    DWORD flags = 0;
};

// The user's answer: the folder and the chosen names in it (one for save and folder choice; a folder
// choice gives the folder and no name).
struct TFileDialogAnswer {
    bool ok = false;
    std::wstring folder;
    std::vector<std::wstring> names;
    int filterIndex = 1;
};

using FileDialogProvider = std::function<TFileDialogAnswer(const TFileDialogRequest&)>;

// The program's dialogs; without a provider (and without scripted answers) every dialog is cancelled.
void SetFileDialogProvider(FileDialogProvider provider);
bool HasFileDialogProvider();

// Test hooks: answers given by the next dialogs in order, ahead of any provider, and the requests they
// answered.
void PushScriptedFileDialogAnswer(TFileDialogAnswer answer);
void ClearScriptedFileDialogAnswers();
std::vector<TFileDialogRequest> TakeAnsweredFileDialogRequests();

// What CommDlgExtendedError answers on this thread next; for the dialogs of other files.
void SetCommDlgExtendedError(DWORD error);

// Parses a filter list of zero-ended strings.
std::vector<std::pair<std::wstring, std::wstring>> ParseDialogFilter(LPCWSTR filter);

}  // namespace np::win
