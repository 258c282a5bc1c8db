// Choice of the display the window manager draws on and takes input from.
#pragma once

namespace np::win {

enum class BackendKind {
    Auto,  // NP_DISPLAY_BACKEND ("headless" or "x11") when set, else X11 when $DISPLAY opens, else headless
    Headless,  // off-screen windows; input comes from the test driver (TestDisplay.h)
    X11,       // top-level and popup windows are X windows; child windows are composed by us
};

// Picks the backend. Only possible before the first window is created; later calls return false
// unless they ask for the backend already in use.
bool SelectBackend(BackendKind kind);
// The backend in use (picks the Auto one when none was chosen yet).
BackendKind ActiveBackend();

}  // namespace np::win
