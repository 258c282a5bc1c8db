// Free helpers the work modes' windows share: folder paths shortened to a pixel width, skin pictures,
// skinned pop-up menus built the program's way, files opened for writing, the file manager and the
// folder browser.
#pragma once

#include <string>

#include "platform/core/WinTypes.h"
#include "ui/controls/XMenuEx.h"

// The text to show for a folder path followed by a suffix in width pixels (the UI font at 12 pixels):
// whole when it fits, else with parts after the first replaced by "..." one after another, else with
// the last folder but one replaced, else only the last part and the suffix.
std::wstring CompactPathToWidth(const std::wstring& path, int width, const std::wstring& suffix);

// A picture of the skin (a path below the skin folder) drawn as `drawType`; nine-grid pictures keep
// `tile` as their fixed edges.
XPtr<CSDImage> SkinImage(const wchar_t* file, int drawType = kDrawNatural, RECT tile = RECT{});

// Gives a new menu the program's look (layered, background, hover, arrow, 28-pixel items) and the
// style its items are built with (non-zero: items without icon places). Gives up the reference it is
// handed; E_POINTER for an empty one.
HRESULT CreateSkinMenu(XPtr<CXMenuEx> menu, int style);
// Builds an item, links it to the menu and appends it; null without a menu.
CXMenuItem2* AddSkinMenuItem(CXMenuEx* menu, RECT margin, const wchar_t* text, int command,
                             const wchar_t* icon, int unused, const wchar_t* shortcut);

// Opens a file for reading and writing, created when missing, kept as it is when present, not
// inherited by child processes. The descriptor, or -1.
int OpenFileForWriting(const std::wstring& path);

// Opens the desktop's file manager on the path: with select, on the file's folder with the file
// selected. False when nothing could be started.
bool ShowInExplorer(const std::wstring& path, bool select);

// The system folder browser over the file-system folders, with an edit field for a typed path: the
// chosen folder's path, empty when cancelled or when the chosen item has no path.
std::wstring BrowseForFolder(HWND owner, const wchar_t* title);
