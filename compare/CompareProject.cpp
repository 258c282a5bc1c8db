#include "compare/CompareProject.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "app/CompareParam.h"
#include "app/ConverterConfigMgrs.h"
#include "app/DebugLog.h"
#include "app/MessageLoop.h"
#include "app/PathHelpers.h"
#include "app/ProjectBase.h"
#include "app/ProjectCmdLine.h"
#include "app/StringHelpers.h"
#include "app/SystemHelpers.h"
#include "compare/PCPCadRender.h"
#include "compare/PictureFile.h"
#include "edit/QZSimpleSnapMge.h"
#include "kit/runtime/OdError.h"
#include "kithost/CadFontMge.h"
#include "kithost/ODAContext.h"
#include "kithost/QZAuditInfo.h"
#include "kithost/QZDatabaseReactor.h"
#include "kithost/QZDbHostAppServices.h"
#include "online/CrashHelper.h"
#include "platform/core/KernelObjects.h"
#include "platform/win/WinUser.h"
#include "ui/controls/ToolTipWnd.h"
#include "ui/core/DpiScale.h"
#include "ui/services/UITask.h"
#include "ui/windows/UiModule.h"
#include "view/CursorManager.h"

namespace {

std::vector<std::wstring>& Trace() {
    static std::vector<std::wstring> trace;
    return trace;
}

void Step(const std::wstring& name) {
    Trace().push_back(name);
}

// Until the compare window lands, the views it will show are this size.
constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 800;

struct TClassStep {
    const wchar_t* name;
    void (*registerClass)();
    void (*unregisterClass)();
};

// The program's kit classes in the order they are registered.
const TClassStep kClassSteps[] = {
    {L"CQZDbHostAppServices", [] { CQZDbHostAppServices::rxInit(); },
     [] { CQZDbHostAppServices::rxUninit(); }},
    {L"CQZGiContextForDbDatabase", [] { CQZGiContextForDbDatabase::rxInit(); },
     [] { CQZGiContextForDbDatabase::rxUninit(); }},
    {L"CQZDatabaseReactor", [] { CQZDatabaseReactor::rxInit(); }, [] { CQZDatabaseReactor::rxUninit(); }},
    {L"CQZObjectRactor", [] { CQZObjectRactor::rxInit(); }, [] { CQZObjectRactor::rxUninit(); }},
    {L"CQZSimpleSnapMge", [] { CQZSimpleSnapMge::rxInit(); }, [] { CQZSimpleSnapMge::rxUninit(); }},
};
// And the order they go in: snap manager, database reactor, object reactor, display context, host services.
const int kUnregisterOrder[] = {4, 2, 3, 1, 0};

// Both drawings loaded and drawn once, the second at the first one's camera, as the compare window
// will show them; the run ends when both pictures are in or a drawing failed.
class CFirstPictures : public std::enable_shared_from_this<CFirstPictures> {
public:
    explicit CFirstPictures(std::shared_ptr<TCadCompareParam> param) : m_param(std::move(param)) {}

    void Start() {
        std::weak_ptr<CFirstPictures> weak = weak_from_this();
        auto onUi = [weak](std::function<void(CFirstPictures&)> work) {
            PostUITask([weak, work = std::move(work)] {
                if (auto self = weak.lock()) {
                    work(*self);
                }
            });
        };
        for (int i = 0; i < 2; ++i) {
            const std::wstring& src = i == 0 ? m_param->srcCadFile1 : m_param->srcCadFile2;
            const std::wstring& real = i == 0 ? m_param->realCadFile1 : m_param->realCadFile2;
            std::vector<std::wstring> folders{GetDirectoryFromPath(src, true)};
            CPCPCadRender::CameraCallback camera;
            if (i == 0) {
                camera = [onUi](std::uint64_t number, std::shared_ptr<TPCPViewCameraParam> view,
                                int superseded) {
                    if (!superseded && view) {
                        onUi([number, view](CFirstPictures& self) {
                            self.m_camera = view;
                            self.m_renders[1]->Render(number, view, 0);
                        });
                    }
                };
            }
            auto result = [onUi, i](std::shared_ptr<TPCPCadRenderResult> picture) {
                onUi([i, picture](CFirstPictures& self) { self.OnPicture(i, picture); });
            };
            m_renders[i] = std::make_shared<CPCPCadRender>(real, folders, camera, result, kViewWidth,
                                                           kViewHeight, 0xFFFFFF);
        }
        for (int i = 0; i < 2; ++i) {
            m_renders[i]->Load(
                [onUi, i](int loaded) {
                    onUi([i, loaded](CFirstPictures& self) { self.OnLoaded(i, loaded); });
                },
                int(GetSystemDpi()));
        }
    }

    void Stop() {
        for (auto& render : m_renders) {
            if (render) {
                render->Stop();
            }
        }
    }

private:
    void OnLoaded(int index, int loaded) {
        const std::wstring& src = index == 0 ? m_param->srcCadFile1 : m_param->srcCadFile2;
        if (!loaded) {
            LogDebugLine(L"Compare: drawing %d [%s] could not be loaded", index + 1, src.c_str());
            Finish();
            return;
        }
        if (++m_loaded == 2) {
            m_renders[0]->RenderCurrentView(++m_requestNumber, 0);
        }
    }

    void OnPicture(int index, const std::shared_ptr<TPCPCadRenderResult>& picture) {
        if (picture->workerFailed || !picture->image) {
            LogDebugLine(L"Compare: drawing %d gave no picture", index + 1);
            Finish();
            return;
        }
        if (m_pictures[index]) {
            return;
        }
        m_pictures[index] = true;
        const TPCPViewCameraParam view = m_camera ? *m_camera : TPCPViewCameraParam();
        LogDebugLine(L"Compare: picture %d of request %llu, %d x %d, view at (%.6f, %.6f), %.6f x %.6f",
                     index + 1, static_cast<unsigned long long>(picture->requestNumber),
                     picture->image->Width(), picture->image->Height(), view.target[0], view.target[1],
                     view.fieldWidth, view.fieldHeight);
        if (const char* folder = std::getenv(kComparePictureDirVariable); folder && *folder) {
            const std::string path = std::string(folder) + "/compare-" + std::to_string(index + 1) + ".png";
            if (!WriteImageDataPng(*picture->image, path)) {
                LogDebugLine(L"Compare: cannot write %s", Utf8ToWide(path).c_str());
            }
        }
        if (m_pictures[0] && m_pictures[1]) {
            Finish();
        }
    }

    void Finish() {
        if (!m_finished) {
            m_finished = true;
            PostQuitMessage(0);
        }
    }

    std::shared_ptr<TCadCompareParam> m_param;
    std::shared_ptr<CPCPCadRender> m_renders[2];
    // The camera both pictures show: the first drawing's, which the second follows.
    std::shared_ptr<TPCPViewCameraParam> m_camera;
    int m_loaded = 0;
    bool m_pictures[2] = {false, false};
    bool m_finished = false;
    std::uint64_t m_requestNumber = 0;
};

int RunLoop() {
    CNpMessageLoop loop;
    const bool added = GetUiModule().AddMessageLoop(&loop);
    const int quitCode = loop.RunMessageLoop(!IsWin10Client());
    if (added) {
        GetUiModule().RemoveMessageLoop();
    }
    return quitCode;
}

}  // namespace

const std::vector<std::wstring>& CompareProjectTrace() {
    return Trace();
}

int RunCompareProject(CProjectBase& project, const std::wstring& cmdLine) {
    Trace().clear();
    LabelStandardToolTips = true;
    ButtonStandardToolTips = true;
    Step(L"tooltips");
    CPCPConfigMgr::GetInstance()->Load();
    Step(L"compare settings");
    CCursorManager::GetInstance()->LoadCursors();
    Step(L"cursors");
    CODAContext* context = CODAContext::GetInstance();
    CODAContext::Initialize(context);
    CCadFontMge::GetInstance().Init();
    Step(L"kit");
    bool registered[std::size(kClassSteps)] = {};
    bool classesFailed = false;
    for (std::size_t i = 0; i < std::size(kClassSteps); ++i) {
        const TClassStep& step = kClassSteps[i];
        try {
            step.registerClass();
            registered[i] = true;
            Step(std::wstring(L"register ") + step.name);
        } catch (const OdError& error) {
            LogDebugLine(L"Compare start: class registration [%s] failed:%s", step.name,
                         error.description().c_str());
            classesFailed = true;
            break;
        }
    }

    int result = 0;
    std::shared_ptr<TProjectCmdLine> parsed = ParseProjectCmdLine(cmdLine);
    std::shared_ptr<CFirstPictures> pictures;
    if (classesFailed) {
        result = kWorkModeStartFailed;
    } else if (!parsed || !parsed->HasOption("--param")) {
        LogDebugLine(L"Compare param not exist");
        Step(L"no param");
    } else if (std::shared_ptr<TCadCompareParam> param = ParseCompareParam(parsed->GetOption("--param"));
               !param) {
        Step(L"param rejected");
    } else if (!CheckCompareParamSign(param)) {
        LogDebugLine(L"Check compare param sign fail");
        Step(L"param rejected");
    } else {
        Step(L"param accepted");
        const std::wstring line =
            L"Work mode [Compare]: [" + param->srcCadFile1 + L"] against [" + param->srcCadFile2 + L"]";
        LogDebugLine(L"%s", line.c_str());
        std::fprintf(stderr, "%s\n", WideToUtf8(line).c_str());
        std::fflush(stderr);
        CreateUIAsyncWindow();
        pictures = std::make_shared<CFirstPictures>(param);
        pictures->Start();
        Step(L"renderers started");
        result = RunLoop();
        Step(L"message loop");
    }

    // A fault in the rest of the shut-down writes no dump and starts no report.
    GetCrashHelper().SetWriteDumpFlag(false);
    GetCrashHelper().SetLaunchFlag(false);
    Step(L"crash reports off");
    project.CloseInstanceMutex();
    if (pictures) {
        pictures->Stop();
        pictures.reset();
        Step(L"renderers stopped");
    }
    // Stop gives a worker only a moment; the kit goes only after every worker has ended, and their
    // ends are handled (handles closed, state released) before the classes go.
    CPCPCadRender::WaitForWorkersToEnd(INFINITE);
    ClearUIAsyncTasks(false);
    Step(L"renderers ended");
    for (int index : kUnregisterOrder) {
        if (!registered[index]) {
            continue;
        }
        try {
            kClassSteps[index].unregisterClass();
            Step(std::wstring(L"unregister ") + kClassSteps[index].name);
        } catch (const OdError& error) {
            LogDebugLine(L"Compare end: class removal [%s] failed:%s", kClassSteps[index].name,
                         error.description().c_str());
        }
    }
    context->Uninitialize();
    Step(L"kit closed");
    CCursorManager::GetInstance()->ReleaseCursors();
    Step(L"cursors released");
    LogDebugLine(L"Work mode [Compare] ends with %d", result);
    return result;
}

void RegisterCompareProject() {
    RegisterProjectRunner(L"Compare", [](CProjectBase& project, const std::wstring& cmdLine, int) {
        return RunCompareProject(project, cmdLine);
    });
}
