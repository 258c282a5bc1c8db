// The settings windows of the line tools join the view's window host chain at start-up, and their
// classes join the skin class registry.
#pragma once

void InstallToolCfgWindowHost();
void RegisterToolCfgWndClasses();
