// The rotation window that floats over the view while the rotate-view tool runs. It lives in the
// viewer; the view opens and closes it through this interface, which the viewer installs at start-up.
// Until then every call logs one line and nothing opens.
#pragma once

#include <memory>

#include "kit/db/CmColor.h"
#include "platform/core/WinTypes.h"
#include "ui/core/XElement.h"
#include "ui/core/XPtr.h"
#include "view/CadViewWndBase.h"

class CRotateViewBase;

class IRotateViewWndHost {
public:
    virtual ~IRotateViewWndHost() = default;
    // Opens the process's one rotation window for the view (closing one already open), placed against
    // the owner's top right corner topOffset pixels below the owner's top, on the drawing's background
    // colour; null when it could not be made.
    virtual XPtr<CXElement> Show(HWND owner, ICadViewWndBase* view, ODCOLORREF background,
                                 std::shared_ptr<CRotateViewBase> rotation, int topOffset) = 0;
    // Closes the open rotation window when it is this one.
    virtual void Close(CXElement* window) = 0;
    // The open rotation window, null when none is open.
    virtual CXElement* Current() = 0;
    // The drawing's background changed: the open window, when it is this one, takes the colour.
    virtual void SetBackgroundColor(CXElement* window, ODCOLORREF background) = 0;
};

// Null uninstalls. The getter never returns null.
void SetRotateViewWndHost(IRotateViewWndHost* host);
IRotateViewWndHost* GetRotateViewWndHost();
