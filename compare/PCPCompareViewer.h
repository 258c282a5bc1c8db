// The view of a comparison: one renderer per drawing and the comparer, the two views kept on one camera
// (every navigation goes to renderer 1; renderer 2 follows its camera), mouse pan and wheel zoom, the
// drawing colours, the same colour and the visibility of each drawing, the base-point correction of
// drawing 2, and the combined picture as the panel's background. Renderer and comparer callbacks come
// on their own threads and are moved to the UI thread before they touch the viewer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/CompareParam.h"
#include "compare/PCPCadRender.h"
#include "ui/core/XDockPanel.h"

class CPCPVodUvoComparer;
class CQZGpBitmap;

inline constexpr IID IID_CPCPCompareViewer = np::MakeGuid("565C898A-8BE8-40FC-AFA0-2B7BE010B5D0");

enum PCPCompareProgress { kCompareLoading = 0, kCompareComparing = 1, kCompareFinished = 2 };

inline constexpr double kZoomInFactor = 1.4285714285714286;
inline constexpr double kZoomOutFactor = 0.7;

// One call the viewer made of a renderer, as the test hook sees it.
struct TViewerRenderCall {
    int renderer = 0;  // 1 or 2
    std::string op;
    std::uint64_t number = 0;
    std::uint64_t flags = 0;
    bool withCamera = false;
    double factor = 0;
    POINT point{};
};

class CPCPCompareViewer : public CXDockPanel {
public:
    using ProgressCallback = std::function<void(PCPCompareProgress)>;
    struct TPanContext;
    struct TCorrectBasePtContext;

    CPCPCompareViewer();
    ~CPCPCompareViewer() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    LRESULT HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;

    void SetProgressCallback(ProgressCallback callback) { m_progress = std::move(callback); }
    void SetParam(std::shared_ptr<TCadCompareParam> param) { m_param = std::move(param); }
    const std::shared_ptr<TCadCompareParam>& GetParam() const { return m_param; }

    // Colours are COLORREF; show flags 1 or 0.
    void StartCompare(COLORREF cad1Color, COLORREF cad2Color, COLORREF sameColor, int show1, int show2);
    void StopCompare();
    void SetCad1Color(COLORREF color);
    void SetCad2Color(COLORREF color);
    void SetSameColor(COLORREF color);
    void RenderBoth();
    void StartCorrectBasePoint(std::function<void()> finished);
    void CancelCorrectBasePoint();
    void RestoreBasePoint();
    void ScheduleResize(int width, int height);

    bool HasRenderers() const;
    bool IsCorrecting() const { return m_correction != nullptr; }
    bool IsPanning() const { return m_leftPan || m_middlePan; }
    CQZGpBitmap* GetPicture() const { return m_picture.get(); }
    HCURSOR GetViewerCursor() const { return m_cursor; }

    // Written by the main window, which then calls RenderBoth.
    int showCad1 = 1;
    int showCad2 = 1;

    // Test hooks: every renderer call the viewer makes, and a viewer whose renderers are stand-ins
    // (calls are reported, nothing renders); the callbacks the renderers would make.
    static void SetRenderCallHookForTest(std::function<void(const TViewerRenderCall&)> hook);
    void UseStandInRenderersForTest();
    // The clock of the move and wheel throttles (the process clock when null).
    static void SetInputClockForTest(std::function<DWORD()> clock);
    void OnCamera1Changed(std::uint64_t number, std::shared_ptr<TPCPViewCameraParam> camera, int superseded);
    void OnCamera2Changed(std::uint64_t number, std::shared_ptr<TPCPViewCameraParam> camera, int superseded);
    void OnLoadResult(int index, std::shared_ptr<unsigned> counter, int result);
    void OnCompareImage(std::shared_ptr<CQZImageData> picture);
    void OnCorrectCameraForTest(std::shared_ptr<TPCPViewCameraParam> camera);
    void OnCorrectPointForTest(double x, double y, double z);
    void OnBasePointRestored(std::shared_ptr<TPCPViewCameraParam> camera);

    // The comparison's own temporary copy: differs from the path the user knows (ignoring case), and is
    // a regular ".dwg" file directly in the program's temporary folder, where the viewer writes its
    // copies. Anything else is never deleted, whatever the block says.
    static bool IsCompareTempCopy(const std::wstring& real, const std::wstring& src, const std::wstring& tempDir);

    // The test switch of the compare process: the folder named by NP_COMPARE_PICTURE_DIR gets each
    // renderer's first picture ("compare-1.png", "compare-2.png", with a log line naming its view) and
    // the combined picture shown last ("compare-combined.png").
    static std::string PictureDirForTest();

private:
    void OnRendererPictureForTest(int index, const std::shared_ptr<TPCPCadRenderResult>& result);

    using RenderFn = std::function<void(CPCPCadRender&)>;
    void Call(int renderer, TViewerRenderCall call, const RenderFn& fn);
    std::uint64_t NextNumber() { return m_requestCounter++; }
    std::uint64_t Flags(int drawing) const { return (drawing == 1 ? showCad1 : showCad2) ? 0 : 1; }
    void RenderWith(std::uint64_t number, std::shared_ptr<TPCPViewCameraParam> camera, std::uint64_t flags1,
                    std::uint64_t flags2);
    POINT CursorPoint();
    void SetViewerCursor(HCURSOR cursor);
    HCURSOR CurrentCursor() const { return m_cursor; }
    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam);
    void OnMouseWheel(WPARAM wParam);
    void OnLButtonDown();
    void OnCorrectCamera(const std::shared_ptr<TCorrectBasePtContext>& context,
                         std::shared_ptr<TPCPViewCameraParam> camera);
    void OnCorrectPoint(const std::shared_ptr<TCorrectBasePtContext>& context, double x, double y, double z);
    void KillMoveTimer();
    // Runs work on the UI thread while this viewer lives.
    std::function<void(std::function<void(CPCPCompareViewer&)>)> OnUi();

    ProgressCallback m_progress;
    std::shared_ptr<TCadCompareParam> m_param;
    std::shared_ptr<CPCPCadRender> m_render1;
    std::shared_ptr<CPCPCadRender> m_render2;
    std::shared_ptr<CPCPVodUvoComparer> m_comparer;
    std::uint64_t m_requestCounter = 1;
    std::shared_ptr<CQZGpBitmap> m_picture;
    std::shared_ptr<TPanContext> m_leftPan;
    std::shared_ptr<TPanContext> m_middlePan;
    std::shared_ptr<TCorrectBasePtContext> m_correction;
    UINT_PTR m_moveTimer = 0;
    DWORD m_lastInputTime = 0;
    int m_inDeferredMove = 0;
    DWORD m_lastWheelTime = 0;
    bool m_hasLastWheel = false;
    POINT m_lastMove{};
    bool m_hasLastMove = false;
    UINT_PTR m_resizeTimer = 0;
    HCURSOR m_cursor = nullptr;
    bool m_standIns = false;
    bool m_copiesHandled = false;
    std::shared_ptr<TPCPViewCameraParam> m_firstCamera;
    std::shared_ptr<TPCPViewCameraParam> m_lastCamera;  // renderer 1's, the view of the latest pair
    bool m_pictureWritten[2] = {false, false};
    // Reset first in the destructor: callbacks posted from other threads find the viewer gone.
    std::shared_ptr<CPCPCompareViewer*> m_alive;
};

void RegisterCompareViewerClass();
