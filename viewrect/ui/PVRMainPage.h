#pragma once
// The content of the frame window: three tabs (print, PDF, images) with their settings panes, the
// recognition commands (whole drawing or a window rectangle), the preview of the recognised frames one
// per page with paging, typed page numbers and removal of a frame, and the start of the output. The
// recognition and the outputs live in the manager; the page is the controller between them and the skin.
#include <functional>
#include <memory>
#include <string>

#include "kit/db/DbDatabase.h"
#include "kit/ge/GeExtents3d.h"
#include "kit/render/GsLayoutHelper.h"
#include "kithost/CadViewDeviceHost.h"
#include "ui/controls/XAnimation.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XEdit.h"
#include "ui/controls/XStatic.h"
#include "ui/core/XDockPanel.h"
#include "viewrect/output/ViewRectManager.h"
#include "viewrect/ui/PVRPane.h"

class CCadPrintGpBitmap;
struct TViewRectOutputResult;

inline constexpr IID IID_CPVRMainPage = np::MakeGuid("A51E6D3B-8C72-4F19-B04D-2E93C7F15A86");

class CPVRMainPage : public CXDockPanel, public IPVRPaneHost {
public:
    // One recognition request; page is cleared when the page abandons it.
    struct TDiscernContext {
        CPVRMainPage* page = nullptr;
        std::shared_ptr<TSelectedWindowRect> rect;  // empty: the whole drawing
    };
    // Ties the page to the output being previewed; page is cleared when the page lets it go.
    struct TPreviewContext {
        CPVRMainPage* page = nullptr;
        std::shared_ptr<CViewRectOutput> output;
    };
    using WindowRectRequestFn = std::function<void(std::shared_ptr<CViewRectManager>, ViewRectOutputType)>;
    // An empty result: closed without output.
    using FinishedFn = std::function<void(std::shared_ptr<TViewRectOutputResult>)>;

    CPVRMainPage();
    ~CPVRMainPage() override;
    static CXElement* CreateInstance();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    // The parent takes the page as its child; then the page loads its skin and binds its controls.
    HRESULT SetParent(CXElement* parent) override;

    // A new manager for the drawing, then Init without a rectangle.
    void InitForDrawing(OdDbDatabasePtr database, const OdGeExtents3d& extents, OdGsLayoutHelperPtr device,
                        const std::wstring& drawingPath, ViewRectOutputType type,
                        WindowRectRequestFn onWindowRectRequest, FinishedFn onFinished);
    void Init(std::shared_ptr<CViewRectManager> manager, std::shared_ptr<TSelectedWindowRect> rect,
              ViewRectOutputType type, WindowRectRequestFn onWindowRectRequest, FinishedFn onFinished);

    UINT OnEvent(int id, CXElement* sender, INT_PTR param);

    void ShowPrintTab();
    void ShowToPdfTab();
    void ShowToImageTab();
    void OnDiscern();
    void OnGlobalDiscern();
    void OnRectDiscern();
    void OnDiscernFinished(const std::shared_ptr<TDiscernContext>& context);
    void StartOutput();

    // The preview region.
    void UpdatePreviewRegion();
    void UpdatePageNum();
    void MakePreviewImage();
    void OnMakePreviewImage(const std::shared_ptr<TPreviewContext>& context);
    void ShowPreviewImage(std::shared_ptr<CCadPrintGpBitmap> image);
    void OnPreviewChanged();
    void OnPageNumEdited();

    // IPVRPaneHost
    std::shared_ptr<CViewRectManager> GetPaneManager() const override { return m_pManager; }
    HWND GetPaneHostWindow() const override;

    // Read by the window and by tests.
    const std::shared_ptr<CViewRectManager>& Manager() const { return m_pManager; }
    const std::shared_ptr<TPreviewContext>& PreviewContext() const { return m_pPreviewContext; }
    const std::shared_ptr<TDiscernContext>& DiscernContext() const { return m_pDiscernContext; }
    const std::shared_ptr<CCadPrintGpBitmap>& PreviewImage() const { return m_pPreviewImage; }
    CXFrame* Control(const wchar_t* name);
    CPVRPane* Pane(ViewRectOutputType type) const;

    // Makes the panes in place of CreatePrintPane / CreateExportPane while set (tests watch the page's
    // dealings with its panes); empty restores them.
    using PaneFactory = std::function<std::unique_ptr<CPVRPane>(IPVRPaneHost* host, ViewRectOutputType type)>;
    static void SetPaneFactoryForTesting(PaneFactory factory);

    // The controls of the page.
    XPtr<CXFrame> dpHSep, dpBottomTool, dpCtrlRegion, dpCtrlTab, dpCtrlPanel;
    XPtr<CXStatic> stBTHint;
    XPtr<CXButton> btnOutput, btnCancel;
    XPtr<CXButton> btnCTPrint, btnCTToPdf, btnCTToImage;
    XPtr<CXFrame> dpCPPrint, dpCPToPdf, dpCPToImage;
    XPtr<CXFrame> dpPreviewRegion, dpPRTopTool;
    XPtr<CXButton> btnGlobalDiscern, btnRectDiscern;
    XPtr<CXFrame> dpPRDiscern, dpPRDStart, dpPRDRunning, dpPRDEmpty;
    XPtr<CXButton> btnDiscern;
    XPtr<CXAnimation> aniPRDRunning;
    XPtr<CXStatic> stPRDEmpty;
    XPtr<CXFrame> dpPRPreviewFrame, dpPRPreview, dpPRPPaper, dpPRPImage, dpPRPreviewTool;
    XPtr<CXStatic> stMakePreviewHint;
    XPtr<CXButton> btnFirstPage, btnPriorPage, btnNextPage, btnLastPage, btnDelPage;
    XPtr<CXFrame> dpPageNum;
    XPtr<CXStatic> stPageNum;
    XPtr<CXEdit> edPageNum;

private:
    struct TTab {
        ViewRectOutputType type;
        CXButton* button;
        CXFrame* pane;
        const wchar_t* hint;
        const wchar_t* emptyText;
    };
    static void ShowFrame(CXFrame* frame, bool visible);
    static void EnableFrame(CXFrame* frame, bool enabled);
    // A label sized to its text, laid out again inside its parent.
    static void SetLabel(CXStatic* label, const std::wstring& text);
    void BindControls();
    void ShowTab(const TTab& tab);
    void StartDiscernRequest(std::shared_ptr<TSelectedWindowRect> rect);
    void AbandonDiscernContext();
    void DropPreviewContext();
    void ShowDiscernState(CXFrame* shown);
    void SetPagingEnabled(int page, int count);
    void Page(int index);
    void OnDelPage();
    void OnPageNumPressed();
    bool OnPageNumChar(TXEditChar* input);
    void ShowHint(const wchar_t* text);
    int FrameCount() const;
    std::shared_ptr<CViewRectOutput> PreviewedOutput() const;
    bool& FilledFlag(ViewRectOutputType type);

    TXEventObserverObj<CPVRMainPage> m_observer;
    XPtr<CXButton> m_pCurTabButton;
    XPtr<CXFrame> m_pCurPane;
    std::shared_ptr<CViewRectManager> m_pManager;
    std::shared_ptr<TPreviewContext> m_pPreviewContext;
    std::shared_ptr<TDiscernContext> m_pDiscernContext;
    std::shared_ptr<CCadPrintGpBitmap> m_pPreviewImage;
    WindowRectRequestFn m_onWindowRectRequest;
    FinishedFn m_onFinished;
    bool m_printPaneFilled = false;
    bool m_pdfPaneFilled = false;
    bool m_imagePaneFilled = false;
    std::unique_ptr<CPVRPane> m_printPane;
    std::unique_ptr<CPVRPane> m_pdfPane;
    std::unique_ptr<CPVRPane> m_imagePane;
    bool m_bound = false;
};
