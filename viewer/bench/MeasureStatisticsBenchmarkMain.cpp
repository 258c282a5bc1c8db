// The measure statistics on a large drawing: one gathering over 100,000 entities of which 5,000 are length
// measures on the default category (the generated drawing plus the dimensions), printed beside ezdxf's
// walk of the same drawing saved as DXF; and a length list of 10,000 rows scrolled row by row from the
// top to the end on the headless display. Figures are printed, never asserted.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "kit/db/DbAlignedDimension.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/io/KitStartup.h"
#include "kit/testdata/LargeDrawing.h"
#include "kithost/CadLayerCacheMge.h"
#include "measure/MeasureDimensions.h"
#include "platform/win/Display.h"
#include "platform/win/TestDisplay.h"
#include "ui/controls/XScrollFrame.h"
#include "ui/core/XDockPanel.h"
#include "ui/services/SkinFiles.h"
#include "ui/services/UITask.h"
#include "ui/windows/XWindow.h"
#include "viewer/panels/measure/MCResultLists.h"
#include "viewer/panels/measure/MeasureCountData.h"

namespace {

namespace fs = std::filesystem;
namespace td = np::win::test;
using Clock = std::chrono::steady_clock;

// Returns the milliseconds since the given point with their fraction. The clock is steady, so a
// change of the system time doesn't distort a measurement.
double Ms(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

void BenchGathering(const fs::path& folder) {
    OdLargeDrawingOptions options;
    // 85,000 lines and 10,000 texts, with the 5,000 dimensions added below, make up the 100,000
    // entities named in the printed result.
    options.lines = 85000;
    options.texts = 10000;
    OdDbDatabasePtr db = odGenerateLargeDrawing(options);
    EnsureMarkApp(db.get());
    CCadLayerCacheMge layers(db, [] {});
    layers.LoadLayerCache();
    const OdDbObjectId category = layers.GetDefaultMeasureLayerId();
    {
        OdDbBlockTableRecordPtr space = OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite));
        for (int i = 0; i < 5000; ++i) {
            OdDbAlignedDimensionPtr dim = OdDbAlignedDimension::createObject();
            dim->setDatabaseDefaults(db.get());
            const double x = (i % 100) * 100.0;
            const double y = (i / 100) * 100.0;
            dim->setFieldPoint(OdDbAlignedDimension::kXLine1Point, {x, y, 0});
            dim->setFieldPoint(OdDbAlignedDimension::kXLine2Point, {x + 50, y, 0});
            dim->setFieldPoint(OdDbAlignedDimension::kDefPoint, {x, y + 10, 0});
            // The layer is what ties a dimension to a category, so this makes it a measure of the
            // default one.
            dim->setLayer(category);
            space->appendOdDbEntity(dim.get());
        }
    }
    std::vector<std::shared_ptr<TCadMeasureLayerInfoEx>> infos;
    layers.GetMeasureLayerInfos(infos);
    std::vector<OdDbObjectId> ids;
    for (const auto& info : infos) {
        ids.push_back(info->id);
    }
    // The flag stays 0 for all three rounds, so the gathering is not asked to stop early.
    std::atomic<int> stop{0};
    // The fastest of three rounds is printed, which leaves out rounds slowed by other load. The
    // start value is larger than any real time, so the first round replaces it.
    double best = 1e300;
    std::size_t found = 0;
    for (int round = 0; round < 3; ++round) {
        const auto start = Clock::now();
        auto result = GatherMeasureEntities(db.get(), ids, stop);
        best = std::min(best, Ms(start));
        found = result ? result->size() : 0;
    }
    std::printf("gathering 100,000 entities, 5,000 measures: %.1f ms (%zu found)\n", best, found);

    const fs::path dxf = folder / "statistics.dxf";
    if (db->writeFile(OdString::fromUtf8(dxf.string()), OdDb::kDxf, OdDb::vAC32) != eOk) {
        std::printf("ezdxf walk: the drawing could not be written\n");
        return;
    }
    // The script starts its clock after readfile, so it times the walk over model space and leaves
    // out parsing the file. It picks out the measures by layer name and entity type.
    const std::string script =
        "import ezdxf,sys,time\n"
        "doc=ezdxf.readfile(sys.argv[1])\n"
        "t=time.perf_counter()\n"
        "n=sum(1 for e in doc.modelspace() if e.dxf.layer=='MIREL_MEASURE_DEFAULT' and e.dxftype()=='DIMENSION')\n"
        "print('ezdxf walk of the same model space: %.1f ms (%d found)'%((time.perf_counter()-t)*1000,n))\n";
    const fs::path py = folder / "walk.py";
    if (FILE* f = std::fopen(py.c_str(), "w")) {
        std::fputs(script.c_str(), f);
        std::fclose(f);
    }
    const std::string command = "/usr/bin/python3 " + py.string() + " " + dxf.string();
    // The child process writes to the same output. Flushing first keeps the gathering result ahead
    // of the script's line even when stdout is redirected and buffered.
    std::fflush(stdout);
    // A missing Python or ezdxf gives a non-zero status; that is reported and the run goes on, as
    // the comparison is optional.
    if (std::system(command.c_str()) != 0) {
        std::printf("ezdxf walk: not run\n");
    }
}

void BenchScrolling() {
    np::win::SelectBackend(np::win::BackendKind::Headless);
    td::SetMonitors({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1080}}});
    CreateUIAsyncWindow();
    // The window is as high as 20 rows of 28, that is 560 units; the scroll loop below depends on
    // the same two numbers.
    RECT r{100, 100, 460, 100 + 20 * 28};
    XPtr<CXWindow> window(new CXWindow());
    window->Create(nullptr, &r, L"list", WS_POPUP | WS_VISIBLE);
    XPtr<CXDockPanel> root(new CXDockPanel());
    root->SetRect(RECT{0, 0, 360, 20 * 28}, false);
    window->SetRootFrame(root.p);
    XPtr<CXScrollFrame> frame(new CXScrollFrame());
    frame->SetParent(root.p);
    frame->SetDockType(kDockFill);
    XPtr<CMCLenList> list(new CMCLenList());
    list->SetParent(frame.p);
    list->SetDockType(kDockTop);
    list->SetRect(RECT{0, 0, 360, 0}, false);
    frame->SetContent(list.p);
    TMCLenListLayout layout;
    layout.rowWidth = 360;
    layout.rowHeight = 28;
    layout.onItemEvent = [](int, MCListItemEventType) {};
    list->SetLayout(layout);
    std::vector<MCLenRow> rows;
    for (int i = 0; i < 10000; ++i) {
        auto row = std::make_shared<TMCLenListItemData>();
        row->length = i * 1.5;
        row->categoryName = L"默认分类";
        rows.push_back(row);
    }
    list->SetItems(rows);
    root->Relayout();
    td::PumpUntilIdle();
    const auto start = Clock::now();
    int most = 0;
    // The last step puts row 9,980 at the top, at offset 279,440. With the 560 units of the window
    // this reaches 280,000, the full height of 10,000 rows.
    for (int i = 0; i <= 10000 - 20; ++i) {
        frame->SetVScrollPos(i * 28);
        // Laying out in each step makes the timing include producing the rows for the new
        // position, not just moving the scroll bar.
        list->Relayout();
        // The largest number of child elements seen shows whether the list stays virtual: it
        // should remain near the 20 visible rows, far from 10,000.
        most = std::max(most, list->GetChildCount());
    }
    std::printf("scrolling 10,000 rows row by row to the end: %.1f ms (at most %d row elements)\n", Ms(start), most);
    ::DestroyWindow(window->m_hWnd);
}

}  // namespace

int main() {
    char pattern[] = "/tmp/np-statistics-bench-XXXXXX";
    const fs::path folder(::mkdtemp(pattern));
    // The kit is initialised before BenchGathering, which creates a database at once.
    odKitInitialize();
    BenchGathering(folder);
    BenchScrolling();
    // Removes the DXF file and the script together with their folder, also when the gathering
    // returned early.
    fs::remove_all(folder);
    return 0;
}
