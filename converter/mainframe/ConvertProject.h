// The converter work mode ("--Project=Convert"): starts the kit, registers the program's kit classes
// and the converter's skin classes, shows the main window and runs the message loop, then shuts
// everything down in reverse order.
#pragma once

#include <string>
#include <vector>

class CProjectBase;

class CConvertProject {
public:
    static int Run(CProjectBase& project, const std::wstring& cmdLine, int showCommand);
    // The steps the last run went through, in order, for tests.
    static const std::vector<std::wstring>& Trace();
};

// Registers the work mode with the start-up.
void RegisterConvertProject();
