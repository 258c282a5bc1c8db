// The element that shows one open drawing inside a document panel: a dock panel with a native child
// window of its own in which the render device draws. The view owns the shown drawing, its render
// device, the editor the device made, the per-drawing caches, the two hint overlays at its top edge
// and the tool windows it opened, and it is the tools' view interface.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/windows/AsyncFunction.h"
#include "kit/gs/GsDefs.h"
#include "kithost/QZDbHostAppServices.h"
#include "kithost/VisualizeDevice.h"
#include "platform/win/WindowImpl.h"
#include "ui/core/UiGuids.h"
#include "ui/core/XDockPanel.h"
#include "view/CadViewWndBase.h"
#include "view/ViewEditorInterface.h"
#include "view/ViewHostWindows.h"

class CViewOperateHint;
class CSelectEntityHint;
class CCadView;
struct TPVSettingData;
class CCadPrinter;
class CQZAuditInfo;
class CQZDbHostAppServices;
class CQZDatabaseReactor;
class CCadViewContextMenu;
class CAFExtractTable;
class OdGeLineSeg3d;
class CViewRectManager;
enum ViewRectOutputType : int;

inline constexpr IID IID_CCadView = np::MakeGuid("E14CBCD6-1EF0-42C1-8143-B03E7DC6360B");

// Events the view reports to its document (besides the tool codes 0 to 65 the editor passes on).
enum QZDocViewState : int {
    kDocViewMarkupsHidden = 66,
    kDocViewMarkupsShown = 67,
    kDocViewEnableLineweight = 10001,
    kDocViewLoadFinished = 10002,
    kDocViewFullScreenEnter = 10003,
    kDocViewFullScreenEscape = 10004,
    kDocViewFirstRender = 10005,
};

// Lets skins name the view ("CCadView"); once per process.
void RegisterCadViewElementClass();

// Mouse moves the dynamic input windows forward while the cursor is over the view.
inline constexpr UINT kViewForwardedMouseMove = 0x07F0;
// Keys typed in an input field that only the running tool may see (Delete and the clipboard keys):
// they never go on to the main window's shortcuts, so Delete in a field never starts the delete tool.
inline constexpr UINT kViewToolOnlyKey = 0x07F1;

// After this many render passes in a row that failed, the view stops retrying until the next paint,
// resize or layout switch.
inline constexpr int kMaxFailedRenderPasses = 20;

class CCadView : public CXDockPanel,
                 public CWindowImpl<CCadView, CWindow, CWinTraits<0x56000000, 0>>,
                 public ICadViewWndBase {
public:
    using WindowBase = CWindowImpl<CCadView, CWindow, CWinTraits<0x56000000, 0>>;
    using ViewEventCallback = std::function<void(int)>;

    // One running load; the view sets cancel to 1 when it abandons it.
    struct TLoadCADThreadData {
        std::atomic<int> cancel{0};
        std::shared_ptr<void> payload;
    };

    CCadView();
    ~CCadView() override;

    static CWndClassInfo& GetWndClassInfo();

    // Element slots.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT SetProperties(PropertyMap* map) override;
    HRESULT Relayout() override;
    HRESULT DestroyChildren() override;
    LRESULT HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    HRESULT SetVisible(bool visible) override;
    HRESULT SetParentVisible(bool visible) override;
    LRESULT OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    HRESULT SetEnable(bool enable) override;
    HRESULT SetParentEnable(bool enable) override;
    using CXFrame::AddChild;
    using CXFrame::GetParent;
    using CXFrame::Invalidate;

    // The view's own element operations.
    virtual HRESULT Create(CXFrame* parent, SIZE size, ViewEventCallback callback);
    virtual void SetGaps(RECT gaps, bool scaled);
    virtual RECT GetGaps();

    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;
    void OnPaint();
    void RenderFrame();
    LRESULT OnKeyDown(UINT msg, WPARAM key, LPARAM data, BOOL& handled);
    void CreateRenderDevice(std::shared_ptr<TLoadCADThreadData> load);
    void OnEditorEvent(CadViewEventType type);
    void SwitchLayout(const std::wstring& name);
    int GetLayoutNames(std::vector<std::wstring>& names);
    void ResizeOverlays(SIZE size);
    void SetBackgroundColor(ODCOLORREF color);
    void ShowBackgroundGrid(bool on);
    // Whether points snap to the background grid (it only snaps while the grid is shown).
    void SetGridSnap(bool on);
    void RegisterAutoBackup();
    void OnBackupEvent(int event);
    void RunAutoBackup(int phase);
    void ShowAutoBackupFailed();
    // Closes the windows this view opened beside it; the find entity window stays when told so.
    void CloseToolWindows(bool includeFindEntity);
    void CloseMeasureCfgWindows();
    // Flushes the wheel zoom and cancels the running tool.
    void FlushAndCancel();

    // Commands of the tool bar, the selector bar and the menus (CadViewCommands.cpp).
    // A tool button: starts the tool, or ends it when it is the running one (pan starts again).
    void ToolCommand(int toolId);
    // The same for the measure tools, which first close the view's tool windows.
    void MeasureToolCommand(int toolId);
    void SetCurrentLayer(const OdDbObjectId& id);
    void SetAllLayersOn();
    void LockAllLayers();
    void UnlockAllLayers();
    void FreezeAllLayers();
    void ThawAllLayers();
    // Asks "是否删除所有标记？" and erases every measure object of the drawing on confirmation.
    void DeleteAllMarkups();
    // One undo step of the kit; a running drawing or measure tool is only ended.
    void Undo();
    void Redo();
    // A copy of the drawing as DWG in the temporary folder for the compare mode; the view's camera
    // (a maximised viewport too) is put back afterwards. Empty on failure.
    std::wstring SaveTempCopy();
    // Saves the drawing through the save window; an empty path means the drawing's own DWG or DXF file
    // and is replaced by it. True when the file was written.
    bool SaveDrawing(std::wstring& path, int version, int format);
    // The drawing equals its file again: no counted changes, no pending backup.
    void MarkSaved();

    // The context menu of a right click and its commands, the command bodies the menu and the frame
    // start, and layout to model (CadViewContextMenu.cpp, CadViewCommandBodies.cpp, LayoutToModel.cpp).
    // point: screen x in the low 32 bits, screen y in the high 32 bits.
    void ShowContextMenu(std::uint64_t point);
    void OnContextMenuCommand(int command);
    CCadViewContextMenu* GetContextMenu() const { return m_contextMenu.get(); }
    void StartMeasureTool(int toolId);
    void ToggleTool(int toolId);
    void ShowMeasureCfgForTool(int toolId);
    void ShowMeasureNormalCfg(int mode);
    void ShowMeasureCircleCfg(int mode);
    void ShowMeasureRegionCfg(int mode);
    // The measure statistics window beside this live view (replacing any other view's).
    void ShowMeasureCountWnd();
    void StartTextExtraction(bool wholeDrawing);
    void OnExportTextWindowPicked(std::shared_ptr<TSelectedWindowRect> picked);
    void ExportTextInWindow(std::shared_ptr<TSelectedWindowRect> picked);
    void StartTableExtraction();
    // Exports to pictures and PDF files and the table picture (CadViewExports.cpp). rangeKind: 0 a
    // picked window, 1 the current view; option 1: the whole drawing (its model space).
    void ExportImageCommand(int rangeKind, int option);
    void ExportPdfCommand(int rangeKind, int option);
    void ExtractTableCommand();
    void StartImageExport(bool currentView, bool wholeDrawing);
    void StartPdfExport(bool currentView, bool wholeDrawing);
    void ExportImage(OdDbDatabase* db, OdGsLayoutHelper* helper, std::shared_ptr<OdGsDCRectDouble> area);
    void ExportPdf(OdDbDatabase* db, OdGsLayoutHelper* helper, std::shared_ptr<OdGsDCRectDouble> area);
    void OnExportImageWindowPicked(std::shared_ptr<TSelectedWindowRect> picked);
    void OnExportPdfWindowPicked(std::shared_ptr<TSelectedWindowRect> picked);
    void ExportImageInWindow(std::shared_ptr<TSelectedWindowRect> picked);
    void ExportPdfInWindow(std::shared_ptr<TSelectedWindowRect> picked);
    void OnExtractTableWindowPicked(std::shared_ptr<TSelectedWindowRect> picked);
    void ExtractTableInWindow(std::shared_ptr<TSelectedWindowRect> picked);
    // Pixels per drawing unit that make the smallest text of the window 15 pixels high; -1 without text.
    double GetTableImageScale(const OdGePoint3d& first, const OdGePoint3d& second);
    void OnExtractTableFinished(AsyncFunctionExecType how);
    CAFExtractTable* GetTableTask() const { return m_extractTable.get(); }
    void OnLayerCacheChanged();
    void OnLayerCacheEvent(int event, const OdDbObjectId& layerId, std::size_t value);
    void LayoutToModel();
    // Printing: the print dialog for this drawing, rerun after a window pick, then the print itself.
    void PrintCommand();
    void RunPrintDialog(std::shared_ptr<CCadPrinter> printer);
    void OnPickPrintWindowArea(std::shared_ptr<CCadPrinter> printer);
    // The print job's name: the drawing's file name without folder and extension.
    static std::wstring PrintJobName(const std::wstring& path);
    // The frame window over the main window for the drawing shown, its output tab by kind (1 print,
    // 2 PDF, 3 images; others do nothing). Its request for a window rectangle is served by the view's
    // own pick, after which a new frame window takes the same manager and the picked rectangle
    // (FrameRecognition.cpp).
    void FrameRecognitionCommand(int kind);
    void OnViewRectAreaRequest(std::shared_ptr<CViewRectManager> manager, ViewRectOutputType kind);
    void StartViewRectAreaPick(std::shared_ptr<CViewRectManager> manager, ViewRectOutputType kind);
    void OnViewRectAreaPicked(std::shared_ptr<CViewRectManager> manager, ViewRectOutputType kind,
                              std::shared_ptr<TSelectedWindowRect> picked);
    void ApplyViewRectArea(std::shared_ptr<CViewRectManager> manager, ViewRectOutputType kind,
                           std::shared_ptr<TSelectedWindowRect> picked);
    void ShowViewRectWindow(std::shared_ptr<CViewRectManager> manager, std::shared_ptr<TSelectedWindowRect> rect,
                            ViewRectOutputType kind);
    // 0 all copied, 1 written with some entities skipped, -1 nothing written.
    int WriteLayoutAsModel(const std::wstring& path);
    // The distance pick of the settings window: reopen 1 shows the settings again on page 3.
    void StartSettingsDistancePick(int reopen, std::shared_ptr<TPVSettingData> settings);
    void ApplySettingsDistance(int reopen, std::shared_ptr<TPVSettingData> settings,
                               std::shared_ptr<OdGeLineSeg3d> line);

    // The load road hands the view its drawing: a new load record becomes the current one, the read
    // database is attached to it, and the device is made for it.
    std::shared_ptr<TLoadCADThreadData> BeginLoad();
    void SetLoadedDrawing(OdDbDatabasePtr database, const std::wstring& sourcePath,
                          const std::wstring& realPath);
    // Shows a database that is already read: the early road "database -> device -> picture".
    void ShowDrawing(OdDbDatabasePtr database, const std::wstring& path);
    // Forgets the shown drawing: device, editor, hub and database.
    void CloseDrawing();
    // Later, while the view lives: asks for a new table and starts inserting it when one comes back.
    void RequestInsertTable();
    // The open dialog for a spreadsheet, then its table to the table-insert tool.
    void InsertTableFromFile();
    // The open dialog for a picture file, then the picture tool with the picture it holds.
    void InsertImageFromFile();

    // State read by the document, the tests and the tools.
    std::shared_ptr<CDocStatus> GetDocStatus() const { return m_status; }
    void SetDocStatus(std::shared_ptr<CDocStatus> status) { m_status = std::move(status); }
    std::shared_ptr<CVisualizeDevice> GetRenderDevice() const { return m_device; }
    std::shared_ptr<ICadViewEditor> GetEditor() const { return m_editor; }
    void SetLayerCache(std::shared_ptr<CCadLayerCacheMge> cache) { m_layerCache = std::move(cache); }
    void SetHighlightMge(std::shared_ptr<CCadEntityHighlightMge> mge) { m_highlight = std::move(mge); }
    void SetLineStyleCache(std::shared_ptr<CCadLineStyleCacheMge> cache) { m_lineStyles = std::move(cache); }
    void SetTextStyleCache(std::shared_ptr<CCadTextStyleCacheMge> cache) { m_textStyles = std::move(cache); }
    void SetNoOwnFile(bool on) { m_noOwnFile = on ? 1 : 0; }
    bool HasNoOwnFile() const { return m_noOwnFile != 0; }
    const std::wstring& GetSourcePath() const { return m_sourcePath; }
    // The services the drawing was read with; saving writes through them.
    void SetHostServices(OdSmartPtr<CQZDbHostAppServices> services) { m_services = std::move(services); }
    void SetT3NoticePending(bool on) { m_t3NoticePending = on ? 1 : 0; }
    RECT GetLastHostRect() const { return m_lastHostRect; }
    std::uint64_t GetOperationStamp() const { return m_operationStamp; }
    std::uint64_t AdvanceOperationStamp() { return ++m_operationStamp; }
    int GetEntitiesAdded() const { return m_entitiesAdded; }
    int GetChanges() const { return m_changes; }
    int GetEdits() const { return m_edits; }
    void ResetChangeCounters() { m_entitiesAdded = m_changes = m_edits = 0; }
    bool IsFirstRenderPending() const { return m_firstRenderPending != 0; }
    int GetFailedRenderPasses() const { return m_failedRenderPasses; }
    bool IsRenderRetryStopped() const { return m_renderRetryStopped; }
    std::uint64_t GetSerial() const { return m_serial; }
    const std::wstring& GetToolTipText() const { return m_toolTip; }
    CXFrame* GetOpenedWindow(ECadSideWindow kind) const { return m_sideWindows[int(kind)]; }
    // Test hook: the editor a test drives in place of the one the device would make.
    void SetEditorForTest(std::shared_ptr<ICadViewEditor> editor) { m_editor = std::move(editor); }

    // The live-view registry: a view is looked up by its address and the serial it was given at
    // construction, which is never given again, so a late callback never reaches a newer view at the
    // same address.
    static bool IsLive(const CCadView* view, std::uint64_t serial);
    static bool IsRegistered(const CCadView* view);
    // Runs fn on the UI thread later when the view is still the same live view then.
    void PostToView(std::function<void(CCadView*)> fn);
    void TimeoutToView(UINT ms, std::function<void(CCadView*)> fn);

    // ICadViewWndBase.
    OdDbDatabasePtr GetDatabase() override;
    std::wstring GetFilePath() override;
    OdDbObjectId GetActiveLayoutId() override;
    OdDbObjectId GetActiveLayoutBlockId() override;
    OdGsDevicePtr GetGsDevice() override;
    OdGsViewPtr GetActiveGsView() override;
    std::shared_ptr<CCadEntityHighlightMge> GetHighlightMge() override;
    std::shared_ptr<CCadLayerCacheMge> GetLayerCacheMge() override;
    std::shared_ptr<CCadLineStyleCacheMge> GetLineStyleCacheMge() override;
    std::shared_ptr<CCadTextStyleCacheMge> GetTextStyleCacheMge() override;
    OdGeExtents3d GetViewExtents() override;
    POINT GetCursorScreenPos() override;
    POINT GetCursorClientPos() override;
    HWND CaptureMouse() override;
    BOOL ReleaseMouse() override;
    BOOL ClipCursorToView(bool on) override;
    HCURSOR SetViewCursor(HCURSOR cursor) override;
    void Invalidate(bool updateNow) override;
    void InvalidateModel(bool flag) override;
    void UpdateEntityDisplay(OdDbEntityPtr entity) override;
    HWND SetFocus() override;
    HWND GetHwnd() override;
    HWND GetHostHwnd() override;
    double ScaleDpiF(double length) override;
    int ScaleDpi(int value) override;
    double GetSystemDpi() override;
    void ShowFindTextWnd() override;
    void ToggleSelectShape(std::shared_ptr<CEntityInfoCacheMge> cache, bool checkRegistered) override;
    std::uint64_t StartSelectWindowRect(SelectWindowRectCallback callback) override;
    void CancelSelectWindowRect(std::uint64_t serial) override;
    bool AreMarkupsVisible() override;
    void ShowMarkups(bool showHint, bool notify) override;
    void HideMarkups(bool notify) override;
    void ShowXRefMgeWnd() override;
    // After the first full picture: the hint over the view when a reference's file was not found.
    void ShowXRefLoadFailHint();
    // The layer manager beside the view: the open one shown again where it was, else a new one.
    void ShowLayerMgeWnd();
    // The find entry window: shown again when it is this view's, else opened below the view's top.
    void ShowFindEntityWnd();
    void AttachXRef(std::shared_ptr<TQZAddCadXRefParam> record) override;
    CViewOperateHint* GetOperateHint() override;
    CSelectEntityHint* GetSelectEntityHint() override;
    std::shared_ptr<CMeasureNormalParamMge> GetMeasureParamMge() override;
    void CloseMeasureNormalCfgWnd() override;
    void CloseMeasureCircleCfgWnd() override;
    void CloseMeasureRegionCfgWnd() override;
    CadSideWindowPtr ShowEntityAttrWnd(std::shared_ptr<void> record) override;
    CadSideWindowPtr ShowCloudLineCfgWnd(int mode) override;
    CadSideWindowPtr ShowLeaderDimCfgWnd(std::shared_ptr<TQZDrawToolParam> record) override;
    CadSideWindowPtr ShowMLeaderDimCfgWnd(std::shared_ptr<TQZDrawToolParam> record) override;
    CadSideWindowPtr ShowLTLeaderDimCfgWnd(std::shared_ptr<TQZDrawToolParam> record) override;
    CadSideWindowPtr ShowLineNormalCfgWnd(std::shared_ptr<TQZDrawToolParam> record, const std::wstring& title,
                                          int flag) override;
    CadSideWindowPtr ShowSingleLineCfgWnd(std::shared_ptr<TQZDrawToolParam> record,
                                          const std::wstring& title) override;
    CadSideWindowPtr ShowArrowheadLineCfgWnd(std::shared_ptr<TQZDrawToolParam> record, const std::wstring& title,
                                             int flag) override;
    CadSideWindowPtr ShowPolylineCfgWnd(std::shared_ptr<TQZDrawToolParam> record) override;
    XPtr<CXElement> ShowRotateViewWnd(std::shared_ptr<CRotateViewBase> rotation) override;
    CadSideWindowPtr ShowHatchClrCfgWnd(std::shared_ptr<void> record) override;
    void ShowSettingWnd() override;
    // Runs the settings window on a page with the given settings and applies what the user accepted.
    void ShowSettings(std::shared_ptr<TPVSettingData> settings, int page);
    void PostHintText(const std::wstring& text) override;
    HWND ShowMessageBox(const std::wstring& title, const std::wstring& text, bool notice) override;
    bool ShowConfirmBox(const std::wstring& title, const std::wstring& hint, bool notice) override;
    void ShowExportSuccessBox(int kind, const std::wstring& path, const std::wstring& title,
                              const std::wstring& hint, bool defer) override;
    void PromptEnableLineweight(HWND owner) override;
    void ShowOperateHintBox(const std::wstring& text, int kind) override;
    void SetToolTipText(const std::wstring& text) override;
    void ClearToolTip() override;
    std::wstring BrowseCadFiles() override;
    std::shared_ptr<TQZTextCfgResult> ShowSingleTextCfgWndForEdit(OdDbEntityPtr text,
                                                                  std::shared_ptr<TQZDrawToolParam> record,
                                                                  int options) override;
    std::shared_ptr<TQZTextCfgResult> ShowSingleTextCfgWnd(OdDbEntityPtr entity,
                                                           std::shared_ptr<TQZDrawToolParam> record) override;
    std::shared_ptr<TQZTextCfgResult> ShowMulLineTextCfgWndForEdit(OdDbEntityPtr text,
                                                                   std::shared_ptr<TQZDrawToolParam> record,
                                                                   int options) override;
    std::shared_ptr<TQZTextCfgResult> ShowMulLineTextCfgWnd(
        OdDbEntityPtr entity, std::shared_ptr<TQZDrawToolParam> record) override;
    void OnEntityAdded(OdDbEntityPtr entity) override;
    void OnEntitiesChangedById(std::vector<OdDbObjectId> ids) override;
    void OnEntitiesChanged(std::vector<OdDbEntityPtr>& entities) override;
    void OnEntitiesEdited(std::vector<OdDbEntityPtr>& entities) override;
    bool CanAddEntities() override;
    void OnLayoutChanged() override;

private:
    // The export roads' shared steps: a model-space copy of the drawing, the output file (with the
    // permission box), and a picked window as an area of the active view.
    OdDbDatabasePtr ModelSpaceCopyForExport();
    void StartExport(bool currentView, bool wholeDrawing,
                     const std::function<void(OdDbDatabase*, OdGsLayoutHelper*)>& run, SelectWindowRectCallback pick);
    bool AskExportTarget(const std::wstring& title, const std::wstring& extension, std::wstring& path);
    // The frame window's request for a rectangle, bound to this view while it lives; the window's owner.
    std::function<void(std::shared_ptr<CViewRectManager>, ViewRectOutputType)> ViewRectAreaRequestCallback();
    HWND ViewRectOwner();
    std::shared_ptr<OdGsDCRectDouble> PickedExportArea(const std::shared_ptr<TSelectedWindowRect>& picked,
                                                       bool imageOrder);

    void Redraw();
    // After the camera was put aside for a write and back: redraws when either step changed it.
    void RedrawAfterCameraSwap(int saved, int restored);
    // The device's single-viewport display set as the settings now say (layout and model made again).
    void ApplyOnlyViewportToDevice(int on);
    void OpenMeasureCfg(ECadSideWindow kind, int mode);
    bool MakeKitDevice();
    void MakeEditorAndHub(bool updateExistingHub);
    void ShowDeviceFailedBox();
    void NotifyChanged(int added, int changes, int edits);
    CadSideWindowPtr OpenSideWindow(ECadSideWindow kind, TCadSideWindowArgs args);
    void CloseSideWindow(ECadSideWindow kind);
    int SideOffset(int k);
    void ResumeRendering();
    void ApplyNativeVisibility(bool visible);
    void FollowVisibility();
    std::shared_ptr<TQZTextCfgResult> ShowTextCfgWnd(bool multiLine, bool forEdit, OdDbEntityPtr text,
                                                     std::shared_ptr<TQZDrawToolParam> record, int options);

    ViewEventCallback m_viewEvent;
    RECT m_viewGaps{};
    std::shared_ptr<CDocStatus> m_status;
    RECT m_lastHostRect{};
    XPtr<CViewOperateHint> m_operateHint;
    XPtr<CSelectEntityHint> m_selectHint;
    int m_trackingArmed = 0;
    TRACKMOUSEEVENT m_track{};
    std::shared_ptr<TLoadCADThreadData> m_currentLoad;
    UINT_PTR m_loadPollTimer = 0;
    std::wstring m_sourcePath;
    std::wstring m_realPath;
    int m_noOwnFile = 0;
    OdSmartPtr<CQZDbHostAppServices> m_services;
    OdDbDatabasePtr m_database;
    std::shared_ptr<CVisualizeDevice> m_device;
    std::shared_ptr<ICadViewEditor> m_editor;
    std::shared_ptr<CCadEntityHighlightMge> m_highlight;
    OdGsView* m_highlightView = nullptr;  // the view m_highlight draws in; not owned
    std::shared_ptr<CCadLayerCacheMge> m_layerCache;
    std::shared_ptr<CCadLineStyleCacheMge> m_lineStyles;
    std::shared_ptr<CCadTextStyleCacheMge> m_textStyles;
    int m_t3NoticePending = 0;
    std::shared_ptr<CMeasureNormalParamMge> m_hub;
    int m_firstRenderPending = 1;
    std::uint64_t m_operationStamp = 0;
    CXFrame* m_sideWindows[int(ECadSideWindow::Count)] = {};
    // The rotation window this view opened (not held: the rotate-view tool holds it).
    CXElement* m_rotateWindow = nullptr;
    int m_entitiesAdded = 0;
    int m_changes = 0;
    int m_edits = 0;
    std::wstring m_toolTip;
    bool m_backupRegistered = false;
    std::uint64_t m_serial = 0;
    int m_failedRenderPasses = 0;
    bool m_renderRetryStopped = false;
    bool m_cannotDrawReported = false;
    bool m_renderPosted = false;
    std::optional<MSG> m_passedKey;
    std::shared_ptr<CCadViewContextMenu> m_contextMenu;
    std::shared_ptr<CAFExtractTable> m_extractTable;
};
