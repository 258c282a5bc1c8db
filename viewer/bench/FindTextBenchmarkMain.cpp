// The find text window on the generated large drawing (1,000,000 lines, 100,000 texts): a two-letter
// search from the typed text to the filled list, first in a fresh window (the texts are collected) and
// then again in the same window (the collected texts are only tested), printed with the number of
// matches, beside a plain walk that reads every text of the model and tests it the same way. Runs on
// the headless display.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/windows/ShellWindows.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbText.h"
#include "kit/io/KitStartup.h"
#include "kit/testdata/LargeDrawing.h"
#include "kithost/CadFontMge.h"
#include "kithost/ODAContext.h"
#include "kithost/QZDatabaseReactor.h"
#include "kithost/QZDbHostAppServices.h"
#include "platform/win/Display.h"
#include "platform/win/TestDisplay.h"
#include "ui/controls/XEdit.h"
#include "ui/services/SkinFiles.h"
#include "ui/services/UITask.h"
#include "view/CadDrawingLoader.h"
#include "view/CadView.h"
#include "viewer/mainframe/PVMainFrame.h"
#include "viewer/mainframe/ViewProject.h"
#include "viewer/panels/find/FindTextWnd.h"

namespace {

namespace fs = std::filesystem;
namespace td = np::win::test;

const fs::path& Folder() {
    static fs::path folder = [] {
        char pattern[] = "/tmp/np-find-bench-XXXXXX";
        return fs::path(::mkdtemp(pattern));
    }();
    return folder;
}

const fs::path& Drawing() {
    static fs::path file = [] {
        const fs::path path = Folder() / "large.dwg";
        odKitInitialize();
        OdDbDatabasePtr db = odGenerateLargeDrawing();
        if (db->writeFile(OdString::fromUtf8(path.string()), OdDb::kDwg, OdDb::vAC32) != eOk) {
            std::fprintf(stderr, "the drawing could not be written\n");
            std::exit(1);
        }
        return path;
    }();
    return file;
}

CCadView* OpenViewer() {
    static CCadView* view = [] {
        ::setenv("XDG_CONFIG_HOME", (Folder() / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (Folder() / "data").c_str(), 1);
        np::win::SelectBackend(np::win::BackendKind::Headless);
        td::SetMonitors({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1080}}});
        GetSkinFileManager()->Source().Open(std::wstring(NP_VIEWER_SKIN_W));
        CreateUIAsyncWindow();
        RegisterShellWindows();
        CODAContext::Initialize(CODAContext::GetInstance());
        CQZDbHostAppServices::rxInit();
        CQZDatabaseReactor::rxInit();
        CQZObjectRactor::rxInit();
        CCadFontMge::GetInstance().Init();
        RegisterCadViewElementClass();
        InstallViewerHosts();
        CCadDrawingLoader::SetFailureBox([](HWND, const std::wstring&) {});
        CPVMainFrame* frame = CPVMainFrame::GetInstance();
        frame->ShowMainFrame(std::make_shared<TProjectCmdLine>());
        td::PumpUntilIdle();
        frame->OpenFiles({Drawing().wstring()}, L"");
        CCadDoc* doc = frame->GetDocFrame()->GetActiveDocument();
        td::PumpUntil([doc] { return doc && doc->IsLoaded(); }, 600000);
        td::PumpUntilIdle();
        return doc ? doc->GetView() : nullptr;
    }();
    return view;
}

// Types the text into the window's find edit: the window searches and fills its list.
std::size_t TypeFindText(CFindTextWnd* wnd, const std::wstring& text) {
    auto* edit = dynamic_cast<CXEdit*>(wnd->Control(L"edFindText"));
    if (!edit) {
        return 0;
    }
    edit->SetText(text);
    td::PumpUntilIdle();
    return wnd->ShownMatches().size();
}

// A fresh window each time: the model's texts are collected, then tested.
void BM_FindTwoLettersInANewWindow(benchmark::State& state) {
    CCadView* view = OpenViewer();
    if (!view) {
        state.SkipWithError("the drawing was not opened");
        return;
    }
    std::size_t matches = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CFindTextWnd::Close();
        view->ShowFindTextWnd();
        td::PumpUntilIdle();
        CFindTextWnd* wnd = CFindTextWnd::Current();
        state.ResumeTiming();
        if (!wnd) {
            state.SkipWithError("the window was not made");
            break;
        }
        matches = TypeFindText(wnd, L"te");
    }
    state.counters["matches"] = double(matches);
}

// The same window again: only the collected texts are tested.
void BM_FindTwoLettersAgain(benchmark::State& state) {
    CCadView* view = OpenViewer();
    if (!view) {
        state.SkipWithError("the drawing was not opened");
        return;
    }
    CFindTextWnd::Close();
    view->ShowFindTextWnd();
    td::PumpUntilIdle();
    CFindTextWnd* wnd = CFindTextWnd::Current();
    if (!wnd) {
        state.SkipWithError("the window was not made");
        return;
    }
    TypeFindText(wnd, L"te");
    std::size_t matches = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TypeFindText(wnd, L"");
        state.ResumeTiming();
        matches = TypeFindText(wnd, L"te");
    }
    state.counters["matches"] = double(matches);
}

// The floor: every entity of the model read, every text's string upper-cased and tested.
void BM_PlainWalkOverTheTexts(benchmark::State& state) {
    CCadView* view = OpenViewer();
    OdDbDatabasePtr db = view ? view->GetDatabase() : OdDbDatabasePtr();
    if (!db) {
        state.SkipWithError("no drawing");
        return;
    }
    const std::wstring key = FindTextUpper(L"te");
    std::size_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        OdDbBlockTableRecordPtr model =
            OdDbBlockTableRecord::cast(db->getModelSpaceId().safeOpenObject(OdDb::kForRead).get());
        for (OdDbObjectIteratorPtr it = model->newIterator(); !it->done(); it->step()) {
            OdDbEntityPtr entity = it->entity(OdDb::kForRead);
            if (OdDbTextPtr text = OdDbText::cast(entity.get())) {
                matches += FindTextUpper(text->textString().str()).find(key) != std::wstring::npos;
            }
        }
    }
    state.counters["matches"] = double(matches);
}

}  // namespace

BENCHMARK(BM_FindTwoLettersInANewWindow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindTwoLettersAgain)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainWalkOverTheTexts)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
