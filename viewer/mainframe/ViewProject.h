// The viewer work mode: brings up the services the viewer needs in a fixed order, registers the
// program's kit classes, shows the main window, runs the message loop and takes everything down again
// in the reverse order.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CProjectBase;

// Registers "View" (the default work mode) with the shell.
void RegisterViewProject();
// Runs the viewer; the loop's quit code, or kWorkModeStartFailed when the start could not be completed.
int RunViewProject(CProjectBase& project, const std::wstring& cmdLine);

// Installs the viewer's windows behind the hooks the document panels call (tabs, opening popup, save).
void InstallViewerHosts();
// The steps of the last start-up and shut-down, in the order they ran (for the instrumented test).
const std::vector<std::wstring>& ViewProjectTrace();
// Replaces the message loop (tests drive their own; the default runs the shell's loop).
void SetViewProjectLoop(std::function<int()> runLoop);
// The box shown when the start fails; replaceable for tests.
void SetViewStartFailureBox(std::function<void(const std::wstring& text)> box);
// The one class registration step that a later area adds at its place in the order.
struct TViewClassRegistration {
    std::wstring name;
    std::function<void()> registerClasses;
    std::function<void()> unregisterClasses;
};
void AddViewClassRegistration(TViewClassRegistration registration);
