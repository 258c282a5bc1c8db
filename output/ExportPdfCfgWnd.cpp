/*
 * Shows and edits the settings for exporting drawings as PDF, with a preview, and registers both
 * export settings windows with the skin's class factory. Make creates the window, and a Prepare
 * function then installs the caller's parameters, fills the controls and sets up an exporter for
 * the view or the first file. Events from the paper combo and the orientation boxes update the
 * parameters through OnOwnEvent, and ApplyChange takes the change further. Previews are scheduled
 * here rather than drawn on the spot.
 */
#include "output/ExportPdfCfgWnd.h"

#include "app/PVConfigMgr.h"
#include "app/windows/WindowShadow.h"
#include "controls/XComboBox.h"
#include "output/ExportImgCfgWnd.h"
#include "platform/core/DebugOutput.h"
#include "ui/controls/XCheckBox.h"
#include "ui/core/SkinLoader.h"

namespace {

// One slot for the PDF window constructed last, separate from the image window's slot.
CExportPdfCfgWnd*& LivePdfWindow() {
    static CExportPdfCfgWnd* live = nullptr;
    return live;
}

}  // namespace

// The position in this list is the paper size type that gets stored: 0 is A4, 1 matches the
// drawing's own size and 12 is B5. Reordering or inserting entries would change the meaning of
// saved settings, and both the range check and the tests for 1 below rely on these positions.
const std::vector<std::wstring>& PdfPaperTexts() {
    static const std::vector<std::wstring> texts = {L"A4", L"自动匹配图纸尺寸", L"A0", L"A1", L"A2", L"A3", L"A5",
                                                    L"B0", L"B1", L"B2", L"B3", L"B4", L"B5"};
    return texts;
}

// Starts with the loaded parameters; a Prepare function later replaces them with the caller's
// object.
CExportPdfCfgWnd::CExportPdfCfgWnd()
    : CExportCfgWndBase(L"\\publicwnd\\exportpdfcfgwnd.xml", "ExportPdfCfgWnd"), m_params(LoadPdfExportParam()) {
    LivePdfWindow() = this;
}

CExportPdfCfgWnd::~CExportPdfCfgWnd() {
    // Releases the exporter ahead of m_params, which plain member destruction would do the other
    // way round.
    m_exporter.reset();
    // A newer window may have taken the slot, and its entry must survive.
    if (LivePdfWindow() == this)
        LivePdfWindow() = nullptr;
}

CExportPdfCfgWnd* CExportPdfCfgWnd::Live() {
    return LivePdfWindow();
}

// Answers for this window's own id with a counted CXElement pointer and leaves other ids to
// CXWindow.
HRESULT CExportPdfCfgWnd::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CExportPdfCfgWnd) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

std::vector<const wchar_t*> CExportPdfCfgWnd::OwnElementNames() const {
    return {L"dpPaperSize", L"dpPaperDirection", L"ckVertical", L"ckHorizontal"};
}

void CExportPdfCfgWnd::BindOwnElements() {
    DpPaperSize = FindControl(L"dpPaperSize");
    DpPaperDirection = FindControl(L"dpPaperDirection");
    CkVertical = FindControlAs<CXCheckBox>(L"ckVertical");
    CkHorizontal = FindControlAs<CXCheckBox>(L"ckHorizontal");
    // Both orientation boxes are required. Returning here leaves PaperCombo unset, so a refused
    // window must not go on to ApplyParamsToControls.
    if (!CkVertical || !CkHorizontal) {
        m_refused = true;
        return;
    }
    Observe(CkVertical.p, kAsyncChangeEvent);
    Observe(CkHorizontal.p, kAsyncChangeEvent);
    PaperCombo = MakeComboBox(DpPaperSize.p, PdfPaperTexts());
    // The PDF export knows lineweights only as on or off: the factor is never shown.
    DpLineWeightVRegion->SetVisible(false);
}

// Saves one field under the PDF settings, which are kept apart from the image settings. Quality
// and extension have no PDF counterpart and end in the default case without a save.
void CExportPdfCfgWnd::StoreField(Field field) {
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    switch (field) {
        case Field::kColorMode:
            config->lineclrfortopdf = m_params->m_colorMode;
            break;
        case Field::kBackground:
            config->bkgclrfortopdf = int(m_params->m_bkgColor);
            break;
        case Field::kLineWeight:
            config->lineweightfortopdf = float(m_params->m_lineWeight);
            break;
        case Field::kPaper:
            config->papersizetypefortopdf = m_params->m_paperSizeType;
            break;
        case Field::kPortrait:
            config->isportraitfortopdf = m_params->m_isPortrait;
            break;
        default:
            return;
    }
    config->Save();
}

void CExportPdfCfgWnd::ApplyParamsToControls() {
    ApplySharedParams();
    // 12 is the last index of PdfPaperTexts() and must grow with that list. A value outside the
    // range, such as 20, becomes 0 (A4) and is saved, which also keeps the lookup below within
    // bounds.
    if (m_params->m_paperSizeType < 0 || m_params->m_paperSizeType > 12) {
        m_params->m_paperSizeType = 0;
        StoreField(Field::kPaper);
    }
    PaperCombo->SetText(PdfPaperTexts()[std::size_t(m_params->m_paperSizeType)]);
    // Any value other than 1 counts as landscape, so exactly one of the two boxes is asked to be
    // checked.
    Check(CkVertical.p, m_params->m_isPortrait == 1);
    Check(CkHorizontal.p, m_params->m_isPortrait != 1);
    // Type 1 takes the size from the drawing, so the choice of direction is switched off for it.
    DpPaperDirection->SetEnable(m_params->m_paperSizeType != 1);
}

// Finds the picked text in the list and stores its index; picking "A3" gives 5. The direction area
// follows at once, being disabled only for index 1. A text outside the list changes nothing.
void CExportPdfCfgWnd::OnPaperPicked() {
    const std::wstring text = PaperCombo->GetText();
    const auto& texts = PdfPaperTexts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == text) {
            m_params->m_paperSizeType = int(i);
            DpPaperDirection->SetEnable(i != 1);
            ApplyChange(Field::kPaper);
            return;
        }
    }
}

bool CExportPdfCfgWnd::OnOwnEvent(int id, CXElement* sender, INT_PTR) {
    if (id == kComboTextChanged && Is(PaperCombo, sender)) {
        OnPaperPicked();
        return true;
    }
    if (id == kAsyncChangeEvent && (Is(CkVertical, sender) || Is(CkHorizontal, sender))) {
        const bool portrait = Is(CkVertical, sender);
        // OnPairBox gets the clicked box first and its partner second. The value is compared as
        // well, so choosing the orientation already set causes no save and no new preview.
        if (OnPairBox(portrait ? CkVertical.p : CkHorizontal.p, portrait ? CkHorizontal.p : CkVertical.p) &&
            m_params->m_isPortrait != (portrait ? 1 : 0)) {
            m_params->m_isPortrait = portrait ? 1 : 0;
            ApplyChange(Field::kPortrait);
        }
        return true;
    }
    return false;
}

// Expects an index within m_pages. The previous page's exporter is released first, and the preview
// is left to the scheduled call.
void CExportPdfCfgWnd::MakePageExporter(int index) {
    m_exporter.reset();
    m_exporter = CreatePdfExporterForFile(m_pages[std::size_t(index)], m_params, [](float) {});
    SchedulePreview(1);
}

// Without an exporter there is no picture, and the result is null.
std::shared_ptr<CQZImageData> CExportPdfCfgWnd::RenderPicture(int width, int height) {
    return m_exporter ? m_exporter->RenderPreviewImage(width, height) : nullptr;
}

XPtr<CExportPdfCfgWnd> CExportPdfCfgWnd::Make(HWND parent) {
    // The window classes are registered before the first window is built.
    RegisterExportCfgWindows();
    XPtr<CExportPdfCfgWnd> wnd(new CExportPdfCfgWnd());
    ApplyWindowShadow(wnd.p);
    const RECT r = wnd->GetInitialRect();
    wnd->Create(parent, &r, nullptr, WS_POPUP, WS_EX_TOOLWINDOW);
    return wnd;
}

// The params must be non-null and in place before the controls are filled. With a null db the
// window still opens, but without an exporter.
void CExportPdfCfgWnd::PrepareViewMode(OdDbDatabase* db, OdRxObject* device, std::shared_ptr<OdGsDCRectDouble> area,
                                       std::shared_ptr<TCad2PdfExportParam> params) {
    m_params = std::move(params);
    ApplyParamsToControls();
    DpPageTool->SetEnable(false);
    m_pageIndex = 0;
    UpdatePageLabel();
    // The device is cast at run time: an object that is not an OdGsLayoutHelper reaches the
    // exporter as null.
    if (db)
        m_exporter = std::make_shared<CCadToPdfExporter>(db, dynamic_cast<OdGsLayoutHelper*>(device), std::move(area),
                                                         m_params);
    SchedulePreview(10);
}

void CExportPdfCfgWnd::PrepareFileMode(const std::vector<std::wstring>& files,
                                       std::shared_ptr<TCad2PdfExportParam> params) {
    m_params = std::move(params);
    // Has to precede ShowPage(0), because MakePageExporter picks its file from this list.
    m_pages = files;
    BtnDiscernViewRect->SetVisible(false);
    ApplyParamsToControls();
    PreparePageTool(true);
    ShowPage(0);
}

int CExportPdfCfgWnd::ShowModal(HWND parent, OdDbDatabase* db, OdRxObject* device,
                                std::shared_ptr<OdGsDCRectDouble> area, std::shared_ptr<TCad2PdfExportParam> params,
                                XPtr<CExportPdfCfgWnd>* out) {
    // References to this call's arguments are captured, so the lambda must not be kept beyond it.
    return RunExportCfgWnd<CExportPdfCfgWnd>(parent, out, [&](CExportPdfCfgWnd* wnd) {
        wnd->PrepareViewMode(db, device, area, params);
    });
}

int CExportPdfCfgWnd::ShowModalForFiles(HWND parent, const std::vector<std::wstring>& files,
                                        std::shared_ptr<TCad2PdfExportParam> params, XPtr<CExportPdfCfgWnd>* out) {
    return RunExportCfgWnd<CExportPdfCfgWnd>(parent, out,
                                             [&](CExportPdfCfgWnd* wnd) { wnd->PrepareFileMode(files, params); });
}

void RegisterExportCfgWindows() {
    // The static's initializer runs once per process, so every Make can call this function without
    // registering twice.
    static const bool registered = [] {
        RegisterElementClass("CExportPdfCfgWnd",
                             []() -> CXElement* { return static_cast<CXElement*>(new CExportPdfCfgWnd()); });
        RegisterElementClass("CExportImgCfgWnd",
                             []() -> CXElement* { return static_cast<CXElement*>(new CExportImgCfgWnd()); });
        return true;
    }();
    (void)registered;
}
