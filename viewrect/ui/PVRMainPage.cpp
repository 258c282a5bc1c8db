#include "viewrect/ui/PVRMainPage.h"

#include "app/ProductDef.h"
#include "app/UsageEvents.h"
#include "app/windows/NormalMsgBox.h"
#include "platform/core/FileSystem.h"
#include "ui/core/SkinLoader.h"
#include "viewrect/kernel/ViewRectDiscernKernel.h"
#include "viewrect/ui/PVRMainFrame.h"
#include "viewrect/ui/VROutputProgressWnd.h"

namespace {

// Element events the page listens to.
constexpr int kClick = 0;
constexpr int kFramePressed = 604;

template <class T>
XPtr<T> FindAs(CXFrame* root, const wchar_t* name) {
    CXFrame* out = nullptr;
    if (!root || FAILED(root->FindChild(name, &out)) || !out) {
        return XPtr<T>();
    }
    XPtr<CXFrame> held;
    held.Attach(out);
    return XPtr<T>(dynamic_cast<T*>(out));
}

void SetButtonState(CXButton* button, int state) {
    if (button && button->State != state) {
        button->SetState(state);
    }
}

CPVRMainPage::PaneFactory& TestPaneFactory() {
    static CPVRMainPage::PaneFactory factory;
    return factory;
}

OdGsDCRectDouble ToDCRect(const TSelectedWindowRect& rect) {
    OdGsDCRectDouble r;
    r.m_min = OdGePoint2d(rect.first.x, rect.first.y);
    r.m_max = OdGePoint2d(rect.second.x, rect.second.y);
    return r;
}

}  // namespace

void CPVRMainPage::ShowFrame(CXFrame* frame, bool visible) {
    if (frame) {
        frame->SetVisible(visible);
    }
}

void CPVRMainPage::EnableFrame(CXFrame* frame, bool enabled) {
    if (frame) {
        frame->SetEnable(enabled);
    }
}

void CPVRMainPage::SetLabel(CXStatic* label, const std::wstring& text) {
    if (!label) {
        return;
    }
    label->SetText(text);
    const SIZE size = label->GetDesiredSize();
    label->SetRect(RECT{0, 0, size.cx, size.cy}, false);
    if (CXFrame* parent = label->GetParent()) {
        parent->Relayout();
        parent->Invalidate();
    }
}

CPVRMainPage::CPVRMainPage() : m_observer(this, &CPVRMainPage::OnEvent) {}

CPVRMainPage::~CPVRMainPage() {
    // The manager and its outputs may outlive the page: nothing late may reach it.
    AbandonDiscernContext();
    DropPreviewContext();
    m_printPane.reset();
    m_pdfPane.reset();
    m_imagePane.reset();
    m_onWindowRectRequest = nullptr;
    m_onFinished = nullptr;
    m_pManager.reset();
}

CXElement* CPVRMainPage::CreateInstance() {
    return new CPVRMainPage();
}

HRESULT CPVRMainPage::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CPVRMainPage) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

HRESULT CPVRMainPage::SetParent(CXElement* parent) {
    const HRESULT hr = parent ? CXDockPanel::SetParent(parent) : S_OK;
    if (!m_bound) {
        LoadSkinElement(L"\\ViewRect\\mainpage.xml", "mainpage", this);
        BindControls();
    }
    return hr;
}

void CPVRMainPage::SetPaneFactoryForTesting(PaneFactory factory) {
    TestPaneFactory() = std::move(factory);
}

CXFrame* CPVRMainPage::Control(const wchar_t* name) {
    CXFrame* out = nullptr;
    if (FAILED(FindChild(name, &out)) || !out) {
        return nullptr;
    }
    // The page holds every control it names; the caller gets a plain link.
    out->Release();
    return out;
}

CPVRPane* CPVRMainPage::Pane(ViewRectOutputType type) const {
    switch (type) {
        case vr_print:
            return m_printPane.get();
        case vr_topdf:
            return m_pdfPane.get();
        case vr_toimg:
            return m_imagePane.get();
        default:
            return nullptr;
    }
}

bool& CPVRMainPage::FilledFlag(ViewRectOutputType type) {
    return type == vr_topdf ? m_pdfPaneFilled : type == vr_toimg ? m_imagePaneFilled : m_printPaneFilled;
}

HWND CPVRMainPage::GetPaneHostWindow() const {
    IXWindowBase* host = const_cast<CPVRMainPage*>(this)->GetHost();
    return host ? host->GetHwnd() : nullptr;
}

void CPVRMainPage::BindControls() {
    m_bound = true;
    dpHSep = FindAs<CXFrame>(this, L"dpHSep");
    dpBottomTool = FindAs<CXFrame>(this, L"dpBottomTool");
    stBTHint = FindAs<CXStatic>(this, L"stBTHint");
    btnOutput = FindAs<CXButton>(this, L"btnOutput");
    btnCancel = FindAs<CXButton>(this, L"btnCancel");
    dpCtrlRegion = FindAs<CXFrame>(this, L"dpCtrlRegion");
    dpCtrlTab = FindAs<CXFrame>(this, L"dpCtrlTab");
    btnCTPrint = FindAs<CXButton>(this, L"btnCTPrint");
    btnCTToPdf = FindAs<CXButton>(this, L"btnCTToPdf");
    btnCTToImage = FindAs<CXButton>(this, L"btnCTToImage");
    dpCtrlPanel = FindAs<CXFrame>(this, L"dpCtrlPanel");
    dpCPPrint = FindAs<CXFrame>(this, L"dpCPPrint");
    dpCPToPdf = FindAs<CXFrame>(this, L"dpCPToPdf");
    dpCPToImage = FindAs<CXFrame>(this, L"dpCPToImage");
    dpPreviewRegion = FindAs<CXFrame>(this, L"dpPreviewRegion");
    dpPRTopTool = FindAs<CXFrame>(this, L"dpPRTopTool");
    btnGlobalDiscern = FindAs<CXButton>(this, L"btnGlobalDiscern");
    btnRectDiscern = FindAs<CXButton>(this, L"btnRectDiscern");
    dpPRDiscern = FindAs<CXFrame>(this, L"dpPRDiscern");
    dpPRDStart = FindAs<CXFrame>(this, L"dpPRDStart");
    btnDiscern = FindAs<CXButton>(this, L"btnDiscern");
    dpPRDRunning = FindAs<CXFrame>(this, L"dpPRDRunning");
    aniPRDRunning = FindAs<CXAnimation>(this, L"aniPRDRunning");
    dpPRDEmpty = FindAs<CXFrame>(this, L"dpPRDEmpty");
    stPRDEmpty = FindAs<CXStatic>(this, L"stPRDEmpty");
    dpPRPreviewFrame = FindAs<CXFrame>(this, L"dpPRPreviewFrame");
    dpPRPreview = FindAs<CXFrame>(this, L"dpPRPreview");
    stMakePreviewHint = FindAs<CXStatic>(this, L"stMakePreviewHint");
    dpPRPPaper = FindAs<CXFrame>(this, L"dpPRPPaper");
    dpPRPImage = FindAs<CXFrame>(this, L"dpPRPImage");
    dpPRPreviewTool = FindAs<CXFrame>(this, L"dpPRPreviewTool");
    btnFirstPage = FindAs<CXButton>(this, L"btnFirstPage");
    btnPriorPage = FindAs<CXButton>(this, L"btnPriorPage");
    btnNextPage = FindAs<CXButton>(this, L"btnNextPage");
    btnLastPage = FindAs<CXButton>(this, L"btnLastPage");
    btnDelPage = FindAs<CXButton>(this, L"btnDelPage");
    dpPageNum = FindAs<CXFrame>(this, L"dpPageNum");
    stPageNum = FindAs<CXStatic>(this, L"stPageNum");
    edPageNum = FindAs<CXEdit>(this, L"edPageNum");

    for (CXFrame* button : {static_cast<CXFrame*>(btnOutput.p), static_cast<CXFrame*>(btnCancel.p),
                            static_cast<CXFrame*>(btnCTPrint.p), static_cast<CXFrame*>(btnCTToPdf.p),
                            static_cast<CXFrame*>(btnCTToImage.p), static_cast<CXFrame*>(btnGlobalDiscern.p),
                            static_cast<CXFrame*>(btnRectDiscern.p), static_cast<CXFrame*>(btnDiscern.p),
                            static_cast<CXFrame*>(btnFirstPage.p), static_cast<CXFrame*>(btnPriorPage.p),
                            static_cast<CXFrame*>(btnNextPage.p), static_cast<CXFrame*>(btnLastPage.p),
                            static_cast<CXFrame*>(btnDelPage.p)}) {
        if (button) {
            button->AddEventObserver(kClick, &m_observer);
        }
    }
    if (dpPageNum) {
        dpPageNum->AddEventObserver(kFramePressed, &m_observer);
    }
    if (stPageNum) {
        // A press on the counter is a press on the page-number box.
        stPageNum->SetHitTestTransparent();
    }
    if (edPageNum) {
        edPageNum->AddEventObserver(kEditEventChar, &m_observer);
        edPageNum->AddEventObserver(kEditEventKillFocus, &m_observer);
    }

    // Each pane fills its own frame from its own skin and reports through the page's observer.
    if (const PaneFactory& factory = TestPaneFactory()) {
        m_printPane = factory(this, vr_print);
        m_pdfPane = factory(this, vr_topdf);
        m_imagePane = factory(this, vr_toimg);
    } else {
        m_printPane = CreatePrintPane(this);
        m_pdfPane = CreateExportPane(this, vr_topdf);
        m_imagePane = CreateExportPane(this, vr_toimg);
    }
    const std::pair<CPVRPane*, CXFrame*> panes[] = {
        {m_printPane.get(), dpCPPrint.p}, {m_pdfPane.get(), dpCPToPdf.p}, {m_imagePane.get(), dpCPToImage.p}};
    for (const auto& [pane, frame] : panes) {
        if (pane && frame) {
            pane->Bind(frame, &m_observer);
        }
    }

    ShowFrame(dpCPPrint.p, false);
    ShowFrame(dpCPToPdf.p, false);
    ShowFrame(dpCPToImage.p, false);
    ShowFrame(dpPRPreviewFrame.p, false);
    ShowFrame(dpPRDiscern.p, true);
    ShowFrame(dpPRDStart.p, true);
    ShowFrame(dpPRDRunning.p, false);
    ShowFrame(dpPRDEmpty.p, false);
    EnableFrame(btnOutput.p, false);
}

void CPVRMainPage::InitForDrawing(OdDbDatabasePtr database, const OdGeExtents3d& extents, OdGsLayoutHelperPtr device,
                                  const std::wstring& drawingPath, ViewRectOutputType type,
                                  WindowRectRequestFn onWindowRectRequest, FinishedFn onFinished) {
    // The custom folders belong to the export panes and start empty on every page.
    auto manager = std::make_shared<CViewRectManager>(std::move(database), std::move(device), extents, drawingPath,
                                                      std::wstring(), std::wstring());
    Init(std::move(manager), nullptr, type, std::move(onWindowRectRequest), std::move(onFinished));
}

void CPVRMainPage::Init(std::shared_ptr<CViewRectManager> manager, std::shared_ptr<TSelectedWindowRect> rect,
                        ViewRectOutputType type, WindowRectRequestFn onWindowRectRequest, FinishedFn onFinished) {
    m_pManager = std::move(manager);
    m_onWindowRectRequest = std::move(onWindowRectRequest);
    m_onFinished = std::move(onFinished);
    if (!m_pManager) {
        return;
    }
    if (type == vr_topdf) {
        ShowToPdfTab();
    } else if (type == vr_toimg) {
        ShowToImageTab();
    } else {
        ShowPrintTab();
    }
    if (!rect) {
        // A new manager shows dpPRDStart: nothing is recognised until the user asks.
        return;
    }
    SetButtonState(btnGlobalDiscern.p, kStateNormal);
    SetButtonState(btnRectDiscern.p, kStatePushed);
    const int state = m_pManager->GetDiscernState();
    if (state == vrds_finished) {
        m_pManager->GetKernel()->DiscernInRect(ToDCRect(*rect));
        UpdatePreviewRegion();
    } else if (state == vrds_none) {
        StartDiscernRequest(std::move(rect));
        UpdatePreviewRegion();
    }
}

UINT CPVRMainPage::OnEvent(int id, CXElement* sender, INT_PTR param) {
    TKeepAlive<CXElement> keep(this);
    if (id == kClick) {
        if (sender == btnOutput.p) {
            if (PreviewedOutput()) {
                StartOutput();
            }
            return 0;
        }
        if (sender == btnCancel.p) {
            if (m_onFinished) {
                FinishedFn finished = m_onFinished;
                finished(nullptr);
            }
            return 0;
        }
        if (sender == btnCTPrint.p) {
            ShowPrintTab();
            return 0;
        }
        if (sender == btnCTToPdf.p) {
            ShowToPdfTab();
            return 0;
        }
        if (sender == btnCTToImage.p) {
            ShowToImageTab();
            return 0;
        }
        if (sender == btnGlobalDiscern.p) {
            OnGlobalDiscern();
            return 0;
        }
        if (sender == btnDiscern.p) {
            OnDiscern();
            return 0;
        }
        if (sender == btnRectDiscern.p) {
            OnRectDiscern();
            return 0;
        }
        if (sender == btnFirstPage.p || sender == btnPriorPage.p || sender == btnNextPage.p ||
            sender == btnLastPage.p) {
            const std::shared_ptr<CViewRectOutput> output = PreviewedOutput();
            const int n = FrameCount();
            if (output && n > 0) {
                const int current = output->GetCurIndex();
                int target = current;
                if (sender == btnFirstPage.p) {
                    target = 0;
                } else if (sender == btnPriorPage.p) {
                    target = current > 0 ? current - 1 : current;
                } else if (sender == btnNextPage.p) {
                    target = current < n - 1 ? current + 1 : current;
                } else {
                    target = n - 1;
                }
                Page(target);
            }
            return 0;
        }
        if (sender == btnDelPage.p) {
            OnDelPage();
            return 0;
        }
    }
    if (id == kFramePressed && sender == dpPageNum.p) {
        OnPageNumPressed();
        return 0;
    }
    if (edPageNum && sender == edPageNum.p) {
        if (id == kEditEventChar) {
            OnPageNumChar(reinterpret_cast<TXEditChar*>(param));
            return 0;
        }
        if (id == kEditEventKillFocus) {
            OnPageNumEdited();
            return 0;
        }
    }
    // Whatever is not the page's own belongs to a pane.
    for (CPVRPane* pane : {m_printPane.get(), m_pdfPane.get(), m_imagePane.get()}) {
        if (pane && pane->OnEvent(id, static_cast<CXElement*>(sender), param)) {
            return 0;
        }
    }
    return 0;
}

void CPVRMainPage::ShowPrintTab() {
    ShowTab({vr_print, btnCTPrint.p, dpCPPrint.p, L"预览（以实际打印效果为准）", L"没有识别到图框，请选择普通打印"});
}

void CPVRMainPage::ShowToPdfTab() {
    ShowTab({vr_topdf, btnCTToPdf.p, dpCPToPdf.p, L"预览（以实际转出效果为准）", L"没有识别到图框，请选择普通转PDF"});
}

void CPVRMainPage::ShowToImageTab() {
    ShowTab({vr_toimg, btnCTToImage.p, dpCPToImage.p, L"预览（以实际转出效果为准）",
             L"没有识别到图框，请选择普通转图片"});
}

void CPVRMainPage::ShowTab(const TTab& tab) {
    if (tab.button && tab.button->State == kStatePushed) {
        return;
    }
    SetButtonState(m_pCurTabButton.p, kStateNormal);
    SetButtonState(tab.button, kStatePushed);
    m_pCurTabButton = tab.button;
    SetLabel(stBTHint.p, tab.hint);
    ShowFrame(m_pCurPane.p, false);
    ShowFrame(tab.pane, true);
    m_pCurPane = tab.pane;
    if (m_pManager) {
        CPVRPane* pane = Pane(tab.type);
        bool& filled = FilledFlag(tab.type);
        if (filled) {
            m_pManager->SetCurrentOutput(tab.type);
            // The output may have made a new engine: it takes over what the pane shows.
            if (pane && m_pManager->GetCurrentOutput()) {
                pane->Reapply(m_pManager->GetCurrentOutput());
            }
        } else {
            bool made = false;
            if (tab.type == vr_toimg) {
                made = m_pManager->GetImageOutput() != nullptr;
            } else {
                made = m_pManager->GetOutput(tab.type) || m_pManager->CreateOutput(tab.type);
            }
            if (made) {
                m_pManager->SetCurrentOutput(tab.type);
                if (pane && m_pManager->GetCurrentOutput()) {
                    pane->Fill(m_pManager->GetCurrentOutput());
                }
                filled = true;
            }
        }
        if (btnOutput && m_pManager->GetCurrentOutput()) {
            btnOutput->SetTextAll(m_pManager->GetCurrentOutput()->GetOutputName());
        }
    }
    SetLabel(stPRDEmpty.p, tab.emptyText);
    UpdatePreviewRegion();
}

void CPVRMainPage::AbandonDiscernContext() {
    if (m_pDiscernContext) {
        m_pDiscernContext->page = nullptr;
        m_pDiscernContext->rect.reset();
        m_pDiscernContext.reset();
    }
}

void CPVRMainPage::StartDiscernRequest(std::shared_ptr<TSelectedWindowRect> rect) {
    AbandonDiscernContext();
    auto context = std::make_shared<TDiscernContext>();
    context->page = this;
    context->rect = std::move(rect);
    m_pDiscernContext = context;
    // The completion holds the request, not the page: a request the page let go finds no page in it.
    m_pManager->StartDiscern([context] {
        if (context->page) {
            context->page->OnDiscernFinished(context);
        }
    });
}

void CPVRMainPage::OnDiscern() {
    if (!m_pManager) {
        return;
    }
    if (m_pManager->GetDiscernState() != vrds_none) {
        OnGlobalDiscern();
        return;
    }
    SetButtonState(btnGlobalDiscern.p, kStatePushed);
    SetButtonState(btnRectDiscern.p, kStateNormal);
    StartDiscernRequest(nullptr);
    UpdatePreviewRegion();
}

void CPVRMainPage::OnGlobalDiscern() {
    if (!m_pManager) {
        return;
    }
    SetButtonState(btnGlobalDiscern.p, kStatePushed);
    if (btnRectDiscern && btnRectDiscern->State == kStatePushed) {
        btnRectDiscern->SetState(kStateNormal);
    }
    switch (m_pManager->GetDiscernState()) {
        case vrds_none:
            OnDiscern();
            break;
        case vrds_finished: {
            const std::shared_ptr<CViewRectDiscernKernel>& kernel = m_pManager->GetKernel();
            if (kernel &&
                (kernel->SelectedRect() || kernel->GetViewRectCount() < kernel->GetDiscernCount())) {
                kernel->ResetViewRects();
                UpdatePreviewRegion();
            }
            break;
        }
        case vrds_running:
            // The running request ends as a whole-drawing result.
            if (m_pDiscernContext) {
                m_pDiscernContext->rect.reset();
            }
            break;
        default:
            break;
    }
}

void CPVRMainPage::OnRectDiscern() {
    if (!m_pManager) {
        return;
    }
    if (m_pManager->GetDiscernState() == vrds_running) {
        AbandonDiscernContext();
        m_pManager->StopDiscern();
    }
    if (m_onWindowRectRequest) {
        WindowRectRequestFn request = m_onWindowRectRequest;
        request(m_pManager, m_pManager->GetOutputType());
    }
}

void CPVRMainPage::OnDiscernFinished(const std::shared_ptr<TDiscernContext>& context) {
    if (!context || context->page != this) {
        return;
    }
    if (context->rect && m_pManager && m_pManager->GetKernel()) {
        m_pManager->GetKernel()->DiscernInRect(ToDCRect(*context->rect));
    }
    context->page = nullptr;
    context->rect.reset();
    if (m_pDiscernContext == context) {
        m_pDiscernContext.reset();
    }
    UpdatePreviewRegion();
}

void CPVRMainPage::StartOutput() {
    const std::shared_ptr<CViewRectOutput> output = PreviewedOutput();
    if (!output || !m_pManager) {
        return;
    }
    const ViewRectOutputType type = m_pManager->GetOutputType();
    if (type == vr_print) {
        ReportEvent(L"vr_print", L"none", L"");
    } else if (type == vr_topdf) {
        ReportEvent(L"vr_topdf", L"none", L"");
    } else if (type == vr_toimg) {
        ReportEvent(L"vr_toimg", L"none", L"");
    }
    auto param = std::make_shared<TViewRectOutputParam>();
    param->pOutput = output;
    const HWND host = GetPaneHostWindow();
    CVROutputProgressWnd::RunOutput(host, param);

    if (param->failed || param->cancel.load()) {
        // Nothing of a broken or cancelled run stays behind.
        for (const std::wstring& file : param->files) {
            DeleteFileW(file.c_str());
        }
        if (param->failed) {
            const std::wstring name = output->GetOutputName();
            ShowNormalMsgBox(host, CStringW((name + L"错误").c_str()),
                             CStringW((name + L"错误，请稍后重试，如还报错请联系我司客服。").c_str()), 1);
        }
        return;
    }
    auto result = std::make_shared<TViewRectOutputResult>();
    result->type = type;
    result->title = GetProductDef() ? GetProductDef()->GetProductName() : std::wstring();
    if (type == vr_topdf || type == vr_toimg) {
        if (param->files.empty()) {
            result.reset();
        } else {
            result->kind = type == vr_topdf ? 2 : 1;
            result->files = param->files;
            result->message = type == vr_topdf ? L"CAD转PDF文件成功" : L"CAD转图片文件成功";
        }
    }
    if (m_onFinished) {
        FinishedFn finished = m_onFinished;
        finished(std::move(result));
    }
}
