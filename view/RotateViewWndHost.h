// The rotation window that floats over the view while the rotate-view tool runs. It lives in the
// viewer; the view opens and closes it through this interface, which the viewer installs at start-up.
// Until then every call logs one line and nothing opens.
#pragma once

#include <memory>

#include "kit/db/CmColor.h"
#include "platform/core/WinTypes.h"
#include "view/CadViewWndBase.h"

class CRotateViewBase;

class IRotateViewWndHost {
public:
    virtual ~IRotateViewWndHost() = default;
    // Opens the process's one rotation window for the view (closing one already open), placed against
    // the owner's top right corner topOffset pixels below the owner's top, on the drawing's background
    // colour; null when it could not be made.
    virtual CadSideWindowPtr Show(HWND owner, ICadViewWndBase* view, ODCOLORREF background,
                                  std::shared_ptr<CRotateViewBase> rotation, int topOffset) = 0;
    // Closes the open rotation window when it is this one (or any with null).
    virtual void Close(CXFrame* window) = 0;
    // The open rotation window, null when none is open.
    virtual CXFrame* Current() = 0;
};

// Null uninstalls. The getter never returns null.
void SetRotateViewWndHost(IRotateViewWndHost* host);
IRotateViewWndHost* GetRotateViewWndHost();
