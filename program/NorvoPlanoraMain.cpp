// Entry point of NorvoPlanora: the work mode comes from the command line. Subsystems above the shell
// register here: the viewer, the thumbnail work mode, the dump uploader, the usage reporter, the crash handler
// and the skin classes of the CAD property controls.
#include <cstring>

#include "app/Startup.h"
#include "app/StringHelpers.h"
#include "controls/ControlClasses.h"
#include "edit/EditClasses.h"
#include "kithost/ThumImgProject.h"
#include "online/CrashHelper.h"
#include "online/DataReporter.h"
#include "online/UploadDumpMgr.h"
#include "platform/core/Module.h"
#include "platform/core/Path.h"
#include "platform/win/WinUser.h"
#include "viewer/mainframe/ViewProject.h"

int main(int argc, char** argv) {
    RegisterThumImgProject();
    RegisterViewProject();
    AddViewClassRegistration({L"RegisterEditClasses", [] { RegisterEditClasses(); }, [] { UnregisterEditClasses(); }});
    RegisterDumpUploader();
    RegisterUsageReporter();
    RegisterControlClasses();
    SetStartupHooks({[] {
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        InstallProgramCrashHandler(self);
    }});
    // One drawing path alone is the command line of a file opened from a file manager or a shell; the
    // system hands it over quoted there, and so it is quoted here whatever characters it holds.
    if (argc == 2 && argv[1][0] != '-' && argv[1][0] != '\0' && std::strchr(argv[1], '=') == nullptr) {
        return RunNorvoPlanora(L"\"" + Utf8ToWide(argv[1]) + L"\"", SW_SHOWNORMAL);
    }
    return RunNorvoPlanora(JoinCommandLine(argc, argv), SW_SHOWNORMAL);
}
