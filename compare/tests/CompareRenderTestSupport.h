// What the compare renderer's tests share: the kit started once with the program's classes, small
// drawings written to files, and a recorder of the renderer's callbacks that waits for them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

#include "compare/PCPCadRender.h"
#include "edit/QZSimpleSnapMge.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/testdata/ScratchFolder.h"
#include "kithost/ODAContext.h"
#include "kithost/QZAuditInfo.h"
#include "kithost/QZDbHostAppServices.h"

namespace cmp_test {

namespace fs = std::filesystem;

inline void StartKit() {
    CODAContext::Initialize(CODAContext::GetInstance());
    if (!odrxIsClassRegistered(L"CQZDbHostAppServices")) {
        CQZDbHostAppServices::rxInit();
    }
    if (!odrxIsClassRegistered(L"CQZGiContextForDbDatabase")) {
        CQZGiContextForDbDatabase::rxInit();
    }
    if (!odrxIsClassRegistered(L"CQZSimpleSnapMge")) {
        CQZSimpleSnapMge::rxInit();
    }
}

inline OdDbDatabasePtr NewDrawing() {
    StartKit();
    return CQZDbHostAppServices::CreateObject()->createDatabase(true, OdDb::kMetric);
}

inline OdDbObjectId AddLine(OdDbDatabase* db, OdGePoint3d a, OdGePoint3d b, const OdDbObjectId& block = {}) {
    OdDbBlockTableRecordPtr space = OdDbBlockTableRecord::cast(
        (block.isNull() ? db->getModelSpaceId() : block).openObject(OdDb::kForWrite));
    OdDbLinePtr line = OdDbLine::createObject();
    line->setStartPoint(a);
    line->setEndPoint(b);
    return space->appendOdDbEntity(line.get());
}

// A 3000 x 1500 frame with its diagonals.
inline OdDbDatabasePtr FrameDrawing() {
    OdDbDatabasePtr db = NewDrawing();
    const OdGePoint3d p[] = {{0, 0, 0}, {3000, 0, 0}, {3000, 1500, 0}, {0, 1500, 0}};
    for (int i = 0; i < 4; ++i) {
        AddLine(db.get(), p[i], p[(i + 1) % 4]);
    }
    AddLine(db.get(), p[0], p[2]);
    AddLine(db.get(), p[1], p[3]);
    return db;
}

inline fs::path WriteDrawing(OdDbDatabase* db, const std::string& name) {
    const fs::path path = np::test::ScratchFolder("np-compare-") / name;
    EXPECT_EQ(db->writeFile(OdString(path.wstring().c_str()), OdDb::kDxf, OdDb::vAC32), eOk);
    return path;
}

struct TCameraCall {
    std::uint64_t number;
    std::shared_ptr<TPCPViewCameraParam> camera;
    int superseded;
};

// Everything the renderer told, in order, with waits for what is still to come.
class Recorder {
public:
    CPCPCadRender::CameraCallback Camera() {
        return [this](std::uint64_t n, std::shared_ptr<TPCPViewCameraParam> c, int s) {
            Add([&] { cameras.push_back({n, c, s}); });
        };
    }
    CPCPCadRender::ResultCallback Result() {
        return [this](std::shared_ptr<TPCPCadRenderResult> r) { Add([&] { results.push_back(r); }); };
    }
    CPCPCadRender::DoneCallback Done() {
        return [this](int loaded) { Add([&] { loads.push_back(loaded); }); };
    }
    CPCPCadRender::PointCallback Point() {
        return [this](double x, double y, double z) { Add([&] { points.push_back(OdGePoint3d(x, y, z)); }); };
    }
    CPCPCadRender::ViewCameraCallback ViewCamera() {
        return [this](std::shared_ptr<TPCPViewCameraParam> c) { Add([&] { viewCameras.push_back(c); }); };
    }
    // True when the condition held within the time.
    bool WaitFor(const std::function<bool()>& condition, int seconds = 60) {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, std::chrono::seconds(seconds), condition);
    }
    // Posts a pick as a fence: its answer comes after everything posted before it.
    bool Drain(CPCPCadRender& render) {
        int target;
        {
            std::lock_guard<std::mutex> hold(lock);
            target = ++fencesPosted;
        }
        render.PickPoint(POINT{0, 0}, [this](double, double, double) { Add([&] { ++fencesPassed; }); });
        return WaitFor([&] { return fencesPassed >= target; });
    }

    std::mutex lock;
    std::condition_variable changed;
    std::vector<TCameraCall> cameras;
    std::vector<std::shared_ptr<TPCPCadRenderResult>> results;
    std::vector<int> loads;
    std::vector<OdGePoint3d> points;
    std::vector<std::shared_ptr<TPCPViewCameraParam>> viewCameras;
    int fencesPosted = 0;
    int fencesPassed = 0;

private:
    void Add(const std::function<void()>& add) {
        {
            std::lock_guard<std::mutex> hold(lock);
            add();
        }
        changed.notify_all();
    }
};

// A gate a handler hook holds the worker at until the test opens it.
class Gate {
public:
    void Hold() {
        std::unique_lock<std::mutex> hold(m_lock);
        m_reached = true;
        m_changed.notify_all();
        m_changed.wait(hold, [&] { return m_open; });
    }
    // Marks the gate reached and goes on.
    void Pass() {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_reached = true;
        }
        m_changed.notify_all();
    }
    void WaitReached() {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait(hold, [&] { return m_reached; });
    }
    void Open() {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_open = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_reached = false;
    bool m_open = false;
};

// The hook is process-wide: every test leaves it empty.
struct HookGuard {
    explicit HookGuard(std::function<void(int)> hook) {
        CPCPCadRender::SetHandlerHookForTest(std::move(hook));
    }
    ~HookGuard() { CPCPCadRender::SetHandlerHookForTest(nullptr); }
};

}  // namespace cmp_test
