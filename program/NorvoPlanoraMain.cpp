// Entry point of NorvoPlanora: the work mode comes from the command line. Subsystems above the shell
// register here: the viewer, the batch converter, the drawing compare, the thumbnail work mode, the dump uploader, the usage reporter, the crash handler,
// the skin classes of the CAD property controls, and the online services behind the font downloads, the
// cloud T3 conversion and the table recognition.
#include <cstring>

#include "app/Startup.h"
#include "app/StringHelpers.h"
#include "app/T3CadFileMge.h"
#include "compare/CompareProject.h"
#include "converter/mainframe/ConvertProject.h"
#include "controls/ControlClasses.h"
#include "edit/EditClasses.h"
#include "kit/render/PlotPrinters.h"
#include "kithost/CadFontMge.h"
#include "kithost/ThumImgProject.h"
#include "online/CloudRequest.h"
#include "online/CrashHelper.h"
#include "online/DataReporter.h"
#include "online/UploadDumpMgr.h"
#include "platform/core/HeapArenas.h"
#include "platform/core/Module.h"
#include "platform/core/Path.h"
#include "platform/win/WinUser.h"
#include "view/ViewTasks.h"
#include "viewer/mainframe/ViewProject.h"
#include "viewrect/ui/VROutputProgressWnd.h"

int main(int argc, char** argv) {
    // Two heaps: the loading and drawing threads of a large drawing would otherwise each keep one.
    np::LimitHeapArenas(2);
    RegisterThumImgProject();
    RegisterViewProject();
    RegisterCompareProject();
    RegisterConvertProject();
    AddViewClassRegistration({L"RegisterEditClasses", [] { RegisterEditClasses(); }, [] { UnregisterEditClasses(); }});
    RegisterDumpUploader();
    RegisterUsageReporter();
    RegisterControlClasses();
    RegisterViewRectWindows();
    // The font server and the cloud conversion are online services; the folders that need them
    // declare hooks, which only this composition root can fill.
    SetFontFileFetcher([](const std::wstring& serverName, const std::wstring& destPath) {
        return CRequest::Instance().DownloadFontFile(serverName, destPath);
    });
    SetT3ConversionHook({[](const std::wstring& source, const std::wstring& target, const std::wstring& deviceKey,
                            const std::string& cookie, const std::atomic<int>* stop, std::string& taskKey) {
                             return CRequest::Instance().RequestCadToT3Conversion(source, target, deviceKey, cookie,
                                                                                  stop, taskKey);
                         },
                         [](const std::string& taskKey) { CRequest::Instance().CancelCadToT3Task(taskKey); }});
    SetTableOcrHook([](const std::wstring& imagePath, const std::wstring& outputPath) {
        return CRequest::Instance().RequestTableOcr(imagePath, outputPath);
    });
    // The kit's plot devices are the platform's printers (the CUPS queues and the built-in PDF printer);
    // the thumbnail worker, which plots nothing, never links the spooler.
    odDbSetPlotDeviceSource(odPlotPrinterSource());
    SetStartupHooks({[] {
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        InstallProgramCrashHandler(self);
    }});
    // One drawing path alone is the command line of a file opened from a file manager or a shell; the
    // system hands it over quoted there, and so it is quoted here whatever characters it holds.
    if (argc == 2 && argv[1][0] != '-' && argv[1][0] != '\0' && std::strchr(argv[1], '=') == nullptr) {
        return RunNorvoPlanora(L"\"" + np::WideFromPathBytes(argv[1]) + L"\"", SW_SHOWNORMAL);
    }
    return RunNorvoPlanora(JoinCommandLine(argc, argv), SW_SHOWNORMAL);
}
