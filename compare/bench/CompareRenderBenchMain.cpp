// The compare renderer on the large drawing (a million lines, a hundred thousand texts) at 1920 x 1080:
// load and first picture, then bursts of 20 wheel zooms and 20 pans posted at once, at extents and zoomed
// in, each printed with the number of pictures actually rendered and the time per picture, beside the
// kit's plain bitmap rendering of the same view in the same run. Targets: a burst renders at most two
// pictures, each under 100 ms zoomed in.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "compare/PCPCadRender.h"
#include "compare/bench/LargeDrawingFile.h"
#include "kit/db/CmColor.h"
#include "kit/gi/GiContextForDbDatabase.h"
#include "platform/core/KernelObjects.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct TWaiter {
    std::mutex lock;
    std::condition_variable changed;
    int results = 0;
    std::uint64_t lastNumber = 0;
    int loads = 0;
    int loaded = 0;
    std::shared_ptr<TPCPViewCameraParam> camera;
    Clock::time_point lastResult;
    void WaitResults(int n) {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return results >= n; });
    }
    void WaitNumber(std::uint64_t number) {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return lastNumber == number; });
    }
};

// The kit's plain bitmap device at the camera: time of one complete picture.
double PlainRender(const std::filesystem::path& path, const TPCPViewCameraParam& camera) {
    CQZDbHostAppServicesPtr services = CQZDbHostAppServices::CreateObject();
    OdDbDatabasePtr db = services->readFile(OdString(path.wstring().c_str()));
    OdGsDevicePtr device = services->gsBitmapDevice(
        nullptr, db.get(),
        CQZDbHostAppServices::kBitmapDeviceForScreen | CQZDbHostAppServices::kBitmapDeviceOffscreen);
    OdGiContextForDbDatabasePtr context = OdGiContextForDbDatabase::createObject();
    context->setDatabase(db.get());
    device->onSize(OdGsDCRect(0, camera.viewSize[0], camera.viewSize[1], 0));
    OdGsLayoutHelperPtr helper = OdDbGsManager::setupActiveLayoutViews(device.get(), context.get());
    device->setLogicalPalette(odcmAcadPalette(0), 256);
    OdGePoint3d target(camera.target[0], camera.target[1], camera.target[2]);
    helper->activeView()->setView(
        target + OdGeVector3d(camera.direction[0], camera.direction[1], camera.direction[2]), target,
        OdGeVector3d(camera.upVector[0], camera.upVector[1], camera.upVector[2]), camera.fieldWidth,
        camera.fieldHeight);
    device->update();  // the first picture builds the display lists
    helper->activeView()->zoom(1.0001);
    const auto start = Clock::now();
    device->update();
    return Ms(Clock::now() - start);
}

}  // namespace

int main() {
    StartKitForCompareBenchmark();
    const std::filesystem::path path = WriteLargeDrawingForCompare("np-compare-bench-large.dwg");
    TWaiter w;
    auto camera = [&](std::uint64_t, std::shared_ptr<TPCPViewCameraParam> c, int superseded) {
        std::lock_guard<std::mutex> hold(w.lock);
        if (!superseded) {
            w.camera = c;
        }
    };
    auto result = [&](std::shared_ptr<TPCPCadRenderResult> r) {
        {
            std::lock_guard<std::mutex> hold(w.lock);
            ++w.results;
            w.lastNumber = r->requestNumber;
            w.lastResult = Clock::now();
        }
        w.changed.notify_all();
    };
    CPCPCadRender render(path.wstring(), {}, camera, result, 1920, 1080, 0xFFFFFF);
    const auto start = Clock::now();
    render.Load(
        [&](int loaded) {
            std::lock_guard<std::mutex> hold(w.lock);
            w.loaded = loaded;
        },
        96);
    render.RenderCurrentView(1, 0);
    w.WaitResults(1);
    std::printf("load and first picture: %.0f ms (loaded %d)\n", Ms(w.lastResult - start), w.loaded);
    // The drawing has no saved view: show all of it (10000 x 5000 units) before the bursts.
    {
        auto extents = std::make_shared<TPCPViewCameraParam>();
        extents->target[0] = 5000;
        extents->target[1] = 2500;
        extents->fieldWidth = std::max(10200.0, 5100.0 * 16.0 / 9.0);
        extents->fieldHeight = extents->fieldWidth * 9.0 / 16.0;
        extents->viewSize[0] = 1920;
        extents->viewSize[1] = 1080;
        {
            std::lock_guard<std::mutex> hold(w.lock);
            w.camera = extents;
        }
        const auto at = Clock::now();
        render.Render(1, extents, 0);
        w.WaitResults(2);
        std::printf("first picture at extents: %.0f ms\n", Ms(w.lastResult - at));
    }

    std::uint64_t number = 1;
    for (const char* where : {"at extents", "zoomed in"}) {
        if (std::string(where) == "zoomed in") {
            render.ZoomAt(POINT{960, 540}, 40.0, ++number, 0);
            w.WaitResults(w.results + 1);
        }
        const int before = w.results;
        const auto burst = Clock::now();
        for (int i = 0; i < 20; ++i) {
            render.ZoomAt(POINT{900 + i, 500}, i % 2 ? 1.1 : 1 / 1.1, ++number, 0);
        }
        render.BeginPan(POINT{960, 540});
        for (int i = 0; i < 20; ++i) {
            render.PanTo(POINT{960 + 5 * i, 540 + 3 * i}, ++number, 0);
        }
        render.EndPan();
        // The last pan is superseded by nothing: its picture ends the burst.
        w.WaitNumber(number);
        int rendered;
        Clock::time_point last;
        {
            std::lock_guard<std::mutex> hold(w.lock);
            rendered = w.results - before;
            last = w.lastResult;
        }
        const double total = Ms(last - burst);
        std::shared_ptr<TPCPViewCameraParam> view;
        {
            std::lock_guard<std::mutex> hold(w.lock);
            view = w.camera;
        }
        const double plain = view ? PlainRender(path, *view) : -1;
        std::printf(
            "burst of 20 zooms and 20 pans %s: %d picture(s) rendered, %.0f ms in all, %.1f ms per picture; "
            "kit's plain bitmap rendering of the same view: %.1f ms (target: at most 2 pictures, each under "
            "100 ms zoomed in)\n",
            where, rendered, total, total / std::max(1, rendered), plain);
    }
    render.Stop();
    CPCPCadRender::WaitForWorkersToEnd(INFINITE);
    std::filesystem::remove(path);
    return 0;
}
