// The render device of one drawing view: the kit's screen device drawing the view's drawing into the
// view's native window, its palette and background, the Model layout's active tiled viewport shown
// alone, full regeneration only when zooming in past every scale regenerated so far, the OLE-frame
// refresh, and the editor through which the view's tools get input.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbEntity.h"
#include "kit/ge/GeExtents3d.h"
#include "kit/gi/GiContextForDbDatabase.h"
#include "kit/gs/GsView.h"
#include "kit/render/GsLayoutHelper.h"
#include "kithost/CadViewDeviceHost.h"
#include "kithost/GsModelByDeviation.h"
#include "kithost/VDLogger.h"
#include "platform/core/WinTypes.h"

// Colours of a device drawn another way (monochrome display, printing, compare).
class CQZColorConversionCallback : public OdColorConverterCallback {
public:
    static OdSmartPtr<CQZColorConversionCallback> createObject();
    ODCOLORREF convert(ODCOLORREF color) const override;
    // Mode: 1 red, 2 blue, 3 grey, 4 black, 5 the fixed colour, anything else unchanged.
    int m_mode = 0;
    ODCOLORREF m_fixedColor = 0xFFFFFF;
    ODCOLORREF m_backgroundColor = 0;
};
using CQZColorConversionCallbackPtr = OdSmartPtr<CQZColorConversionCallback>;

struct TViewportCameraParam {
    OdGePoint3d position;
    OdGePoint3d target;
    OdGeVector3d upVector;
    double fieldWidth = 0;
    double fieldHeight = 0;
    bool perspective = false;
};

// The Model layout's active tiled viewport shown alone: where it was, and its camera once saved.
struct TViewportRect {
    OdGePoint2d lowerLeft;
    OdGePoint2d upperRight;
    OdDbObjectId viewportId;
    std::shared_ptr<TViewportCameraParam> camera;
};

// Render results.
enum : int {
    kRenderDone = 0,
    kRenderKitError = 1,
    kRenderOtherError = -1,
    kRenderNoDevice = -2,
    kRenderStructuredError = -3,
};

// Half of the processors, as the regeneration thread count property takes it.
std::uint16_t MaxRegenThreadsFor(unsigned processors);
// The render module a settings value names: only the two display modules may be chosen; anything
// else falls back to the default with one log line.
std::wstring ChooseRenderModuleName(const std::wstring& configured);

class CVisualizeDevice {
public:
    CVisualizeDevice(HWND window, int width, int height, OdDbDatabase* database,
                     std::shared_ptr<CDocStatus> status, int onlyActiveViewport);
    ~CVisualizeDevice();
    CVisualizeDevice(const CVisualizeDevice&) = delete;
    CVisualizeDevice& operator=(const CVisualizeDevice&) = delete;

    // 1 when the kit device is ready, else 0 (then the device is as after Destroy).
    int Create(ICadViewDeviceHost* view);
    void Destroy();
    std::shared_ptr<ICadEditorBase> CreateEditor(ICadViewDeviceHost* view,
                                                 std::function<void(CadViewEventType)> viewChanged,
                                                 std::function<void(int)> toolState);
    // Drops the editor (the view detached it).
    void ReleaseEditor() { m_editor.reset(); }
    std::shared_ptr<ICadEditorBase> GetEditor() const { return m_editor; }
    int Render();
    void InvalidateModel(bool wholeModel);
    void UpdateEntityDisplay(OdDbEntity* entity);
    void OnEntityChanged(OdDbEntity* entity, ICadViewDeviceHost* view);
    void OnObjectAppended(OdDbObject* object);
    void OnObjectErased(OdDbObject* object);
    void UpdateLayout();
    int SetViewportRect(int showAlone);
    void SaveCamera(int* result);
    void RestoreCamera(int* result);
    void SetColorConverter();
    void ClearColorConverter();
    void SetBackgroundColor(ODCOLORREF color);
    OdGsView* GetActiveView() const;
    void UpdateZoomOutLimit(const OdGeExtents3d& box, ICadViewDeviceHost* view);
    void OnViewEvent(const std::function<void(CadViewEventType)>& viewChanged, CadViewEventType event);
    void RefreshVisibleOleFrames();

    // The device's size in pixels (the view's host rectangle; gaps not subtracted).
    void SetClientSize(int width, int height);
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    HWND GetWindow() const { return m_window; }
    bool HasKitDevice() const { return m_layoutDevice.get() != nullptr; }
    OdGsLayoutHelper* GetLayoutDevice() const { return m_layoutDevice.get(); }
    OdGsDevice* GetGsDevice() const { return m_layoutDevice ? m_layoutDevice->underlyingDevice() : nullptr; }
    OdDbObjectId GetActiveLayoutId() const { return m_activeLayout; }
    OdDbDatabase* GetDatabase() const { return m_database; }
    const OdGeExtents3d& GetViewExtents() const { return m_viewExtents; }
    std::shared_ptr<double> GetMinimumZoomScale() const { return m_minimumZoomScale; }
    double GetRegeneratedScale() const { return m_regeneratedScale; }
    int IsPlanView() const { return m_planView; }
    void SetOnlyActiveViewport(int on) { m_onlyActiveViewport = on; }
    int GetOnlyActiveViewport() const { return m_onlyActiveViewport; }
    CQZColorConversionCallback* GetColorConverter() const { return m_converter.get(); }
    std::shared_ptr<CGsModelByDeviation> GetCurrentOleCache() const { return m_currentOleCache; }
    std::shared_ptr<CDocStatus> GetDocStatus() const { return m_status; }
    // Resizes the kit device to the client size (after SetClientSize).
    void ResizeKitDevice();

    // Test hook: the module a test wants the device to load instead of the configured one.
    static void SetModuleNameOverrideForTest(const std::wstring& name);

private:
    int CreateKitDevice(ICadViewDeviceHost* view);
    void ApplyPalette(ODCOLORREF background, bool toContext);
    std::shared_ptr<CGsModelByDeviation> BuildModelCache();
    std::shared_ptr<CGsModelByDeviation> BuildLayoutCache(const OdDbObjectId& layoutId, OdGsView* overall,
                                                          const std::shared_ptr<CGsModelByDeviation>& model);
    void CollectBlockOleFrames(OdDbObjectId block, const OdGeMatrix3d* transform, CGsModelByDeviation& cache);
    void CollectLayoutOleFrames(OdDbObjectId block, const OdGeMatrix3d* transform, OdGsView* overall,
                                const std::shared_ptr<CGsModelByDeviation>& model,
                                CGsModelByDeviation& layout);
    void RemoveBlockOleFrames(OdDbObjectId block, CGsModelByDeviation& cache);
    void InvalidateOwnerChain(OdDbObjectId owner);
    void ClearCurrentOleCache();

    HWND m_window = nullptr;
    int m_width = 0;
    int m_height = 0;
    OdDbDatabase* m_database = nullptr;
    std::shared_ptr<CDocStatus> m_status;
    OdGsLayoutHelperPtr m_layoutDevice;
    OdGiContextForDbDatabasePtr m_context;
    OdDbObjectId m_activeLayout;
    int m_planView = 1;
    std::shared_ptr<ICadEditorBase> m_editor;
    std::shared_ptr<double> m_minimumZoomScale;
    double m_regeneratedScale = -1.0;
    OdGeExtents3d m_viewExtents;
    int m_onlyActiveViewport = 0;
    std::shared_ptr<TViewportRect> m_maximizedViewport;
    std::shared_ptr<TViewportCameraParam> m_pendingCamera;
    std::shared_ptr<CGsModelByDeviation> m_modelOleCache;
    std::map<OdDbObjectId, std::shared_ptr<CGsModelByDeviation>> m_layoutOleCaches;
    std::shared_ptr<CGsModelByDeviation> m_currentOleCache;
    CQZColorConversionCallbackPtr m_converter;
    CVDLogger m_logger;
};
