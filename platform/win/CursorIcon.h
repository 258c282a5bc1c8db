// Icons and cursors made from pictures (icon and cursor files): the handles and the pictures behind
// them. Private to platform/win; the program uses LoadCursorFromFileW, LoadImageW and friends.
#pragma once

#include <memory>

#include "platform/gdi/IconFile.h"
#include "platform/win/WinUser.h"

namespace np::win {

// Makes a handle for a picture; the handle lives until DestroyIcon/DestroyCursor.
HICON MakeIconHandle(np::gdi::IconPicture picture);
// The picture of an icon or cursor made from one; null for the system cursors and for unknown handles.
std::shared_ptr<const np::gdi::IconPicture> IconPictureOf(HICON icon);
// True for the handles of the system cursors (LoadCursorW with a null instance).
bool IsSystemCursor(HCURSOR cursor);

}  // namespace np::win
