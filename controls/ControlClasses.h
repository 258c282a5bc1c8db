// The controls and windows of this area join the UI framework's class registry by an explicit call at
// start-up, so skins and callers can create them by name and the linker drops none of them.
#pragma once

// Idempotent; the start-up calls it before the first window, the windows of this area call it too.
void RegisterControlClasses();
