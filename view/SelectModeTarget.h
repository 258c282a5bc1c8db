// The selection modes the chooser offers, and the selector it switches between them.
#pragma once

enum : int {
    kSelectModeFree = 0,
    kSelectModeSingle = 1,
    kSelectModeLayer = 2,
    kSelectModeBlock = 3,
};

class ISelectModeTarget {
public:
    virtual ~ISelectModeTarget() = default;
    // The current mode, 0 when none is active.
    virtual int GetSelectMode() = 0;
    virtual void SetSelectMode(int mode) = 0;
};
