// The message loop every work mode runs: the platform's loop with one change, the mouse wheel can be
// sent to the window under the cursor instead of the focus window.
#pragma once

#include "platform/win/MessageLoop.h"

class CNpMessageLoop : public CMessageLoop {
public:
    // Runs until WM_QUIT and returns its exit value.
    int RunMessageLoop(bool redirectWheel);
};
