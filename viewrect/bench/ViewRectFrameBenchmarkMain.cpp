// The frame window timed on the generated drawing of many A3 sheets, printing to a private CUPS queue:
// from the start of recognition to the first preview on the print tab, then paging through 20
// previews, printed beside the print engine's own previews of the same frames at the same size in the
// same run:
//   viewrect_frame_benchmark [--sheets N] [--entities M] [--pages P]
// (500 sheets of 80 entities, 20 pages). Without cupsd and ippeveprinter there is no printer, and so no
// print preview to time: the program says so and ends. A program, not a test.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/PVConfigMgr.h"
#include "app/windows/FakeProgress.h"
#include "app/windows/ShellWindows.h"
#include "kit/gi/GiContextForDbDatabase.h"
#include "kit/io/KitStartup.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsModule.h"
#include "kit/render/PlotPrinters.h"
#include "kit/testdata/TitleBlockDrawings.h"
#include "kithost/ODAContext.h"
#include "kithost/QZDbHostAppServices.h"
#include "output/C2IContextForDbDatabase.h"
#include "output/CadPrintGpBitmap.h"
#include "output/CadPrinter.h"
#include "output/CadPrinterContext.h"
#include "platform/print/tests/CupsFixture.h"
#include "platform/win/Display.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/TestDisplay.h"
#include "ui/core/DpiScale.h"
#include "ui/services/SkinFiles.h"
#include "ui/services/UITask.h"
#include "ui/windows/UiModule.h"
#include "viewrect/kernel/ViewRectDiscernKernel.h"
#include "viewrect/ui/PVRMainFrame.h"
#include "viewrect/ui/PVRMainPage.h"
#include "viewrect/ui/VROutputProgressWnd.h"

namespace {

namespace fs = std::filesystem;
namespace td = np::win::test;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The preview on show is the one asked for last (not the hint of one still being made).
bool PreviewSettled(CPVRMainPage* page) {
    // Without a hint control this stays false and the caller waits out its limit. A visible hint
    // with any text other than the "being generated" one counts as settled, so a page that shows
    // another message does not hold up the run. The literal has to match the page's own text.
    return page->stMakePreviewHint &&
           (!page->stMakePreviewHint->IsVisible() || page->stMakePreviewHint->GetText() != L"生成中...");
}

}  // namespace

// Builds the drawing and a layout helper, times the window from inside its modal run, then times a
// separate engine on the frames the window recognised. The window has to go first: the kernel and
// the preview size used for the engine come from it.
int main(int argc, char** argv) {
    int sheets = 500, entities = 80, pages = 20;
    // Options are read in pairs. A last option without a value is ignored, an unknown one is
    // skipped with its value, and text that is no number counts as 0.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--sheets"))
            sheets = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--entities"))
            entities = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--pages"))
            pages = std::atoi(argv[i + 1]);
    }
    // Tested before any folder or server is made, so there is nothing to clean up. The exit status
    // is 0, since a missing printer is no failure.
    if (!fs::exists("/usr/sbin/cupsd") || !fs::exists("/usr/sbin/ippeveprinter")) {
        std::printf("cupsd or ippeveprinter is not installed: no printer, no print preview to time\n");
        return 0;
    }
    std::string pattern = (fs::temp_directory_path() / "np-vrframebench-XXXXXX").string();
    // The environment is pointed here before the print server, kit and settings start, so that
    // they find this folder and not the user's.
    const fs::path home = ::mkdtemp(pattern.data());
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    // Lives until main returns, so the queue serves both the window and the engine run after it.
    np::print::testing::CupsServer printers;
    printers.AddEverywhereQueue();

    odKitInitialize();
    // The backend is chosen before the first window is created; if that fails, the second call is
    // not made.
    if (!np::win::SelectBackend(np::win::BackendKind::Headless) || !CreateUIAsyncWindow()) {
        std::printf("no headless desktop\n");
        return 1;
    }
    *GetDpiScale() = TDpiScale{100, false};
    GetSkinFileManager()->Source().Open(std::wstring(NP_VIEWRECT_SKIN_W));
    CMessageLoop loop;
    GetUiModule().AddMessageLoop(&loop);
    RegisterShellWindows();
    RegisterViewRectWindows();
    CODAContext::Initialize(CODAContext::GetInstance());
    CQZDbHostAppServices::rxInit();
    CC2IContextForDbDatabase::rxInit();
    odRenderRegisterModules();
    odDbSetPlotDeviceSource(odPlotPrinterSource());
    // The class may already be registered by the steps above, so it is added only when absent.
    if (!odrxIsClassRegistered(L"CCPContextForDbDatabase")) {
        CCPContextForDbDatabase::rxInit();
    }
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    // Set before the window opens and before the engine is built, so both start from the same
    // print settings.
    config->lastusedprintname = L"Office";
    config->lastusedppapersize.clear();
    config->isportraitofpaper = 0;
    config->isfittopaper = 1;

    // Declared before the database and therefore released after it; the database is given the
    // plain pointer.
    OdSmartPtr<CQZDbHostAppServices> services = CQZDbHostAppServices::CreateObject();
    OdDbDatabasePtr db = odGenerateManySheets(sheets, entities);
    db->setAppServices(services.get());
    OdGeExtents3d extents;
    db->computeExtents(extents, false);
    // The screen of a drawing view over the sheets: what the print engine prints.
    OdGsBitmapDevicePtr screen = OdGsBitmapDevice::createObject();
    OdGiContextForDbDatabasePtr context = OdGiContextForDbDatabase::createObject();
    context->setDatabase(db.get());
    OdGsLayoutHelperPtr helper = OdDbGsManager::setupActiveLayoutViews(screen.get(), context.get());
    // The device gets its size before the zoom, which fits the extents to the view. Window and
    // engine share this helper, and the engine run maps frames to device coordinates through it.
    helper->onSize(OdGsDCRect(0, 1280, 0, 800));
    if (OdGsView* view = helper->activeView()) {
        view->zoomExtents(extents.minPoint(), extents.maxPoint());
    }

    // A value of -1 in the printed result means that step never ran.
    double firstPreview = -1, paging = -1;
    int shownPages = 0;
    std::size_t frames = 0;
    SIZE asked{0, 0};
    std::shared_ptr<CViewRectDiscernKernel> kernel;
    // Armed before ShowForDrawing, which runs it inside the modal window. Capturing by reference
    // works because main is still waiting in that call.
    CPVRMainFrame::OnNextModalRun([&](CPVRMainFrame* frame) {
        CPVRMainPage* page = frame->Page();
        // Lets the work of opening the window finish, so it is not counted as recognition.
        td::PumpUntilIdle();
        const Clock::time_point start = Clock::now();
        page->OnEvent(0, page->btnDiscern.p, 0);
        // The context is tested as well because the hint may be hidden before recognition has
        // begun, and PreviewSettled alone would then end the wait at once.
        td::PumpUntil([&] { return page->PreviewContext() && PreviewSettled(page); }, 600000);
        firstPreview = Since(start);
        // The shared pointer keeps the kernel alive after the window has closed.
        kernel = page->Manager()->GetKernel();
        frames = kernel->GetViewRectCount();
        if (page->dpPRPreview && page->dpPRPreview->GetParent()) {
            CXFrame* area = page->dpPRPreview->GetParent();
            const int m = GetDpiScale()->ScaleValue(8);
            // The margin comes off both sides: at 100 percent an area of 600 x 800 leaves 584 x
            // 784.
            asked = SIZE{area->GetWidth() - 2 * m, area->GetHeight() - 2 * m};
        }
        const Clock::time_point pagingStart = Clock::now();
        // The first frame is already on show, so paging stops one short of the count: 5 frames
        // allow 4 steps.
        for (int i = 0; i < pages && i + 1 < static_cast<int>(frames); ++i) {
            page->OnEvent(0, page->btnNextPage.p, 0);
            // This relies on the press having put up the hint before OnEvent returns; otherwise
            // the wait would end on the previous preview.
            td::PumpUntil([&] { return PreviewSettled(page); }, 600000);
            shownPages += page->PreviewImage() ? 1 : 0;
        }
        paging = Since(pagingStart);
        frame->ModalResult = kVRFrameClosed;
        frame->EndModal = 1;
    });
    CPVRMainFrame::ShowForDrawing(nullptr, L"Pictora", db, helper, extents, (home / "sheets.dwg").wstring(), {},
                                  vr_print);

    // The engine on its own: the same frames at the same size, from a fresh engine.
    double engineFirst = -1, enginePaging = -1;
    int engineImages = 0;
    // If the window gave no kernel, frames or area, the engine is skipped, its times stay at -1
    // and the ratio prints as 0.
    if (kernel && frames > 0 && asked.cx > 0 && asked.cy > 0) {
        CCadPrinter engine(db, helper);
        // Draws one frame: its rectangle is mapped to device coordinates and becomes the plot
        // window, and the resulting paper size decides the scale. False means no image was made,
        // and the caller does not count it.
        const auto render = [&](unsigned index) {
            const std::shared_ptr<TDViewRectInfo> f = kernel->GetViewRectInfo(index);
            OdGsDCRectDouble rect;
            if (!f || !CVRFrameMapper(helper.get(), db.get()).ToDeviceRect(*f, rect)) {
                return false;
            }
            engine.SetPlotWindow(rect.m_min.x, rect.m_min.y, rect.m_max.x, rect.m_max.y);
            engine.SetPlotType(OdDbPlotSettings::kWindow);
            const std::pair<int, int> paper = engine.GetPaperSizeOfPixel();
            if (paper.first <= 0 || paper.second <= 0) {
                return false;
            }
            // Fits the width first, then the height if it is still too tall. For 600 x 400 asked
            // and paper of 1000 x 1600, 0.6 would give a height of 960, so the scale becomes 400 /
            // 1600 = 0.25, passed on as 25000.
            double scale = static_cast<double>(asked.cx) / paper.first;
            if (static_cast<int>(paper.second * scale) > asked.cy) {
                scale = static_cast<double>(asked.cy) / paper.second;
            }
            return static_cast<bool>(engine.MakePrintData(static_cast<int>(scale * 100000)));
        };
        // Starts after the engine has been built, so neither its construction nor any recognition
        // is in this time, whereas the window's first figure includes recognition.
        Clock::time_point start = Clock::now();
        engineImages += render(0) ? 1 : 0;
        engineFirst = Since(start);
        start = Clock::now();
        // The same bound as the window's paging, so both figures cover the same frames.
        for (int i = 0; i < pages && i + 1 < static_cast<int>(frames); ++i) {
            engineImages += render(static_cast<unsigned>(i + 1)) ? 1 : 0;
        }
        enginePaging = Since(start);
    }

    std::printf("%d sheets of %d entities, %zu frames, previews of %ld x %ld px\n", sheets, entities, frames,
                static_cast<long>(asked.cx), static_cast<long>(asked.cy));
    std::printf("%-44s %9.3f s   (engine's first preview %.3f s)\n", "window: recognition to the first preview",
                firstPreview, engineFirst);
    // The engine's count includes frame 0, timed separately, so one is taken off: 21 images are 20
    // paging previews.
    std::printf("%-44s %9.3f s   (engine's %d previews %.3f s, ratio %.2f)\n", "window: paging through the previews",
                paging, engineImages > 0 ? engineImages - 1 : 0, enginePaging,
                enginePaging > 0 ? paging / enginePaging : 0.0);
    std::printf("pages shown %d of %d\n", shownPages, pages);
    ClearUIAsyncTasks(true);
    // The loop is a local of main and has to be unregistered before it goes out of scope.
    GetUiModule().RemoveMessageLoop();
    std::error_code ec;
    fs::remove_all(home, ec);
    return 0;
}
