// What the home page asks of each of its three panels.
#pragma once

struct IDocFileMgePanelBase {
    // Makes the panel visible, then reloads it.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Reads again what the panel lists.
    virtual void Reload() = 0;

protected:
    ~IDocFileMgePanelBase() = default;
};
