// The busy cursor for the length of a scope: work on the UI thread that may take a noticeable while
// (a window over a large drawing, its erase, an undo of it) shows it is under way instead of a frozen
// arrow. The cursor shown before comes back when the scope ends.
#pragma once

#include "platform/win/WinUser.h"

class CBusyCursor {
public:
    CBusyCursor();
    ~CBusyCursor();
    CBusyCursor(const CBusyCursor&) = delete;
    CBusyCursor& operator=(const CBusyCursor&) = delete;

private:
    HCURSOR m_previous;
};
