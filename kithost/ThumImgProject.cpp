#include "kithost/ThumImgProject.h"

#include <cstdlib>
#include <memory>

#include "app/MessageLoop.h"
#include "app/ProjectBase.h"
#include "app/QZGpBitmap.h"
#include "app/StringHelpers.h"
#include "kit/runtime/OdError.h"
#include "kithost/CadFontMge.h"
#include "kithost/KitDebugLog.h"
#include "kithost/ODAContext.h"
#include "kithost/QZDatabaseReactor.h"
#include "kithost/QZDbHostAppServices.h"
#include "kithost/RenderToImage.h"
#include "platform/core/FileSystem.h"
#include "platform/core/KernelObjects.h"
#include "platform/core/Path.h"
#include "platform/win/WinUser.h"
#include "ui/services/UITask.h"

namespace {

int ParseSize(const std::string& text) {
    return std::atoi(text.c_str());
}

}  // namespace

void MakeThumnailImage(const std::wstring& drawing, const std::wstring& output, int width, int height,
                       volatile std::int64_t* result) {
    OdSmartPtr<CQZDbHostAppServices> services;
    OdDbDatabasePtr db;
    try {
        services = CQZDbHostAppServices::CreateObject();
        db = services->readFile(OdString::fromUtf8(np::ResolvePath(drawing)));
    } catch (const OdError& error) {
        LogDebug(L"MakeThumnailImage error:%s", error.description().c_str());
    } catch (...) {
        LogDebug(L"MakeThumnailImage error:Unknown");
    }
    if (!db) {
        return;
    }
    std::shared_ptr<CQZImageData> image = RenderDatabaseToImage(db.get(), width, height);
    if (image) {
        auto bitmap = std::make_shared<CQZGpBitmap>(image);
        CGpImage* element = bitmap->GetElement();
        // The flag says a picture was written: a failed save (full disk, missing folder) keeps it at 1.
        if (element && element->SaveAsPng(output) == S_OK) {
            *result = 0;
        }
    }
}

void RunThumImgTask(const TProjectCmdLine& cmdLine) {
    if (cmdLine.inputFiles.empty()) {
        return;
    }
    const std::wstring& drawing = cmdLine.inputFiles.front();
    const std::wstring output = Utf8ToWide(cmdLine.GetOption("--img").c_str());
    const std::wstring blockName = Utf8ToWide(cmdLine.GetOption("--rsn").c_str());
    const int width = ParseSize(cmdLine.GetOption("--width"));
    const int height = ParseSize(cmdLine.GetOption("--height"));
    if (output.empty() || !PathFileExistsW(drawing.c_str()) || PathIsDirectoryW(drawing.c_str()) ||
        width < 5 || height < 5) {
        return;
    }
    // No stale picture may survive a failed render.
    if (PathFileExistsW(output.c_str())) {
        DeleteFileW(output.c_str());
    }
    std::int64_t localFlag = 1;
    volatile std::int64_t* flag = &localFlag;
    HANDLE mapping = nullptr;
    void* view = nullptr;
    if (!blockName.empty()) {
        mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, blockName.c_str());
        if (!mapping) {
            LogDebug(L"Thum image project:open share buf fail[%s]", blockName.c_str());
        } else if (!(view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0))) {
            LogDebug(L"Thum image project:map view fail of share buf");
        } else {
            flag = static_cast<volatile std::int64_t*>(view);
            *flag = 1;
        }
    }
    MakeThumnailImage(drawing, output, width, height, flag);
    if (view) {
        UnmapViewOfFile(view);
    }
    if (mapping) {
        CloseHandle(mapping);
    }
}

int RunThumImgProject(const std::wstring& cmdLine) {
    CODAContext* context = CODAContext::GetInstance();
    CODAContext::Initialize(context);
    CQZDbHostAppServices::rxInit();
    CQZDatabaseReactor::rxInit();
    CQZObjectRactor::rxInit();
    CCadFontMge::GetInstance().Init();

    CreateUIAsyncWindow();
    std::shared_ptr<TProjectCmdLine> parsed = ParseProjectCmdLine(cmdLine);
    PostUITask([parsed]() {
        if (parsed) {
            RunThumImgTask(*parsed);
        }
        PostQuitMessage(0);
    });
    CNpMessageLoop loop;
    const int result = loop.RunMessageLoop(true);
    ClearUIAsyncTasks(true);
    DestroyUIAsyncWindow();

    CQZDatabaseReactor::rxUninit();
    CQZObjectRactor::rxUninit();
    CQZDbHostAppServices::rxUninit();
    context->Uninitialize();
    return result;
}

void RegisterThumImgProject() {
    RegisterProjectRunner(
        L"ThumImg",
        [](CProjectBase&, const std::wstring& cmdLine, int) { return RunThumImgProject(cmdLine); },
        /*hasUI*/ false);
}
