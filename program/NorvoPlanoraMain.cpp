// Entry point of NorvoPlanora: the work mode comes from the command line. Subsystems above the shell
// register here: the thumbnail work mode, the dump uploader, the usage reporter, the crash handler and the
// skin classes of the CAD property controls.
#include "app/Startup.h"
#include "controls/ControlClasses.h"
#include "kithost/ThumImgProject.h"
#include "online/CrashHelper.h"
#include "online/DataReporter.h"
#include "online/UploadDumpMgr.h"
#include "platform/core/Module.h"
#include "platform/core/Path.h"
#include "platform/win/WinUser.h"

int main(int argc, char** argv) {
    RegisterThumImgProject();
    RegisterDumpUploader();
    RegisterUsageReporter();
    RegisterControlClasses();
    SetStartupHooks({[] {
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        InstallProgramCrashHandler(self);
    }});
    return RunNorvoPlanora(JoinCommandLine(argc, argv), SW_SHOWNORMAL);
}
