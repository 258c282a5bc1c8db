// The renderer of one drawing of a comparison: it owns the drawing and does every kit job for it (load,
// view changes, snapping, pictures) on a kit thread of its own, one request at a time in posting order.
// A burst of view changes applies every change but renders only the last one. Results come back through
// callbacks on that thread; the caller moves them to its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/QZImageData.h"
#include "edit/QZSimpleSnapMge.h"
#include "kit/db/DbDatabase.h"
#include "kit/ge/GeExtents3d.h"
#include "kit/ge/GeMatrix3d.h"
#include "kit/gs/GsModel.h"
#include "kit/render/GsLayoutHelper.h"
#include "kithost/ODAThreadHelper.h"
#include "kithost/QZAuditInfo.h"
#include "kithost/QZDbHostAppServices.h"
#include "kithost/VisualizeDevice.h"
#include "platform/core/WinTypes.h"

// The camera of a compare view.
struct TPCPViewCameraParam {
    double target[3] = {0, 0, 0};
    double direction[3] = {0, 0, 1};  // camera position minus target
    double upVector[3] = {0, 1, 0};
    double fieldWidth = 0;
    double fieldHeight = 0;
    bool perspective = false;
    int viewSize[2] = {0, 0};  // pixels of the view the camera belongs to
};

// One numbered picture of a renderer.
struct TPCPCadRenderResult {
    std::uint64_t requestNumber = 0;
    std::uint64_t flags = 0;
    std::shared_ptr<CQZImageData> image;  // null when the flags asked for none
    // The renderer's worker ended on a kit error: no further result comes from it.
    bool workerFailed = false;
};

class CPCPCadRender {
public:
    using CameraCallback = std::function<void(std::uint64_t number,
                                              std::shared_ptr<TPCPViewCameraParam> camera, int superseded)>;
    using ResultCallback = std::function<void(std::shared_ptr<TPCPCadRenderResult> result)>;
    using DoneCallback = std::function<void(int loaded)>;
    using PointCallback = std::function<void(double x, double y, double z)>;
    using ViewCameraCallback = std::function<void(std::shared_ptr<TPCPViewCameraParam> camera)>;

    // Render flags: bit 0 applies the camera without a picture, bit 1 delivers no result at all.
    static constexpr std::uint64_t kNoImage = 1;
    static constexpr std::uint64_t kNoResult = 2;

    struct TAsyncCallData;
    struct TPanContext {
        OdGePoint3d offset;          // grabbed world point minus the camera position
        OdGePoint3d cameraPosition;  // the camera position when the offset was last taken
    };
    struct TCorrectBasePtCtx {
        std::shared_ptr<OdGePoint3d> basePoint;
        OdGePoint3d currentPoint;
        std::shared_ptr<TPCPViewCameraParam> camera;
    };

    struct TRunningData {
        std::wstring drawingPath;
        std::vector<std::wstring> searchFolders;
        CameraCallback cameraCallback;
        ResultCallback resultCallback;
        int viewSize[2] = {0, 0};
        std::uint32_t drawColor = 0;
        CQZDbHostAppServicesPtr hostServices;
        std::shared_ptr<CQZAuditInfo> auditInfo;
        OdDbDatabasePtr database;
        OdGsLayoutHelperPtr device;
        OdGiContextForDbDatabasePtr displayContext;
        double minPixelsPerUnit = -1;
        double regenScale = 0;
        OdGeExtents3d viewExtents;
        CQZColorConversionCallbackPtr colorConverter;
        OdGsModelPtr overlayModel;
        CQZSimpleSnapMgePtr snapManager;
        std::shared_ptr<TPanContext> panState;
        std::shared_ptr<TCorrectBasePtCtx> correctState;
        std::shared_ptr<OdGeMatrix3d> basePointTranslation;
        std::deque<std::shared_ptr<TAsyncCallData>> queue;
        std::mutex queueLock;
        std::shared_ptr<CODAThreadHelper> worker;
        std::atomic<int> stopFlag{1};
        // Counting semaphore (0 to 30); the worker keeps its own reference, so Stop may let go first.
        std::shared_ptr<void> wakeUp;
        // Whom to tell when the worker ends on a kit error: the load not answered yet gets 0 (both
        // under the queue lock).
        DoneCallback pendingLoadDone;
        bool loadAnswered = true;
        // Stop was called: the renderer takes no further request, a Load included.
        bool stopped = false;
    };

    struct TAsyncCallData {
        int kind = 0;
        std::function<void(std::shared_ptr<TAsyncCallData>)> call;
        int mode = 0;  // 0 plain, 1 view change that renders unless superseded, 2 render
        std::uint64_t requestNumber = 0;
    };

    CPCPCadRender(std::wstring drawingPath, std::vector<std::wstring> searchFolders, CameraCallback camera,
                  ResultCallback result, int width, int height, std::uint32_t drawColor);
    ~CPCPCadRender();
    CPCPCadRender(const CPCPCadRender&) = delete;
    CPCPCadRender& operator=(const CPCPCadRender&) = delete;

    void Load(DoneCallback done, int dpi);
    void RenderCurrentView(std::uint64_t number, std::uint64_t flags);
    void ZoomAt(POINT cursor, double factor, std::uint64_t number, std::uint64_t flags);
    void Resize(int width, int height, std::shared_ptr<std::uint64_t> number, std::uint64_t flags);
    void BeginSnap();
    void UpdateSnap(POINT cursor);
    void PickPoint(POINT cursor, PointCallback callback);
    void EndSnap();
    void BeginPan(POINT cursor);
    void PanTo(POINT cursor, std::uint64_t number, std::uint64_t flags);
    void RestartPan(POINT cursor);
    void EndPan();
    void BeginCorrectBasePoint(ViewCameraCallback callback);
    void SetCorrectBasePoint(POINT cursor);
    void MoveCorrectBasePoint(double x, double y, double z, std::uint64_t number, std::uint64_t flags);
    void CancelCorrectBasePoint(std::uint64_t number, std::uint64_t flags);
    void EndCorrectBasePoint();
    void RestoreBasePoint(ViewCameraCallback callback);
    void SetDrawColor(std::uint32_t color);
    void Render(std::uint64_t number, std::shared_ptr<TPCPViewCameraParam> camera, std::uint64_t flags);
    // Returns within 100 ms; a request already running finishes on the worker, which then unloads.
    void Stop();

    // Waits until every renderer worker of the process has ended (UI thread; the kit may be shut down
    // afterwards). False when one was still running at the time limit.
    static bool WaitForWorkersToEnd(DWORD milliseconds);

    // Pure helpers of the load.
    // Removes every font switch (\f or \F up to its ';'); true when the contents changed.
    static bool StripMTextFontCodes(OdString& contents);
    // The smallest scale at which the larger side of the extents still covers 150 pixels.
    static double MinPixelsPerUnit(const OdGeExtents3d& extents);

    // Test hooks: the display module the device is made from ("WinOpenGL.txv" when empty), a call at the
    // start of every handler (with its kind) that may raise a kit error, and the shared state.
    static void SetDeviceModuleNameForTest(const std::wstring& name);
    static void SetHandlerHookForTest(std::function<void(int kind)> hook);
    std::shared_ptr<TRunningData> GetRunningDataForTest() const { return m_data; }

private:
    using Handler =
        std::function<void(const std::shared_ptr<TRunningData>&, const std::shared_ptr<TAsyncCallData>&)>;
    void PostCall(int kind, int mode, std::uint64_t number, Handler handler);

    std::shared_ptr<TRunningData> m_data;
};
