// The settings windows of the drawing tools (the revision cloud's among them) join the view's window
// host chain at start-up, and their classes join the skin class registry.
#pragma once

void InstallToolCfgWindowHost();
void RegisterToolCfgWndClasses();
// Closes every open one, as the program ends while the window system still runs.
void CloseToolCfgWindows();
