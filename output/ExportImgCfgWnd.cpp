/*
 * Shows and edits the settings for exporting drawings as pictures, with a preview, for one view or
 * a list of files. A run creates the window with Make, then PrepareViewMode or PrepareFileMode
 * swaps in the caller's parameter object, fills the controls from it and sets up the exporter.
 * User input arrives in OnOwnEvent, which changes that same object, and StoreField copies the
 * changed value to the configuration. The controls and the exporter are both set up from m_params,
 * so it has to be replaced before either of them.
 */
#include "output/ExportImgCfgWnd.h"

#include <cwctype>

#include "app/PVConfigMgr.h"
#include "app/windows/WindowShadow.h"
#include "controls/XComboBox.h"
#include "output/ExportPdfCfgWnd.h"
#include "ui/controls/XCheckBox.h"

namespace {

// Holds the window that was constructed last, or null. It returns a reference so that the
// constructor and destructor can write the slot that Live() reads.
CExportImgCfgWnd*& LiveImgWindow() {
    static CExportImgCfgWnd* live = nullptr;
    return live;
}

// The size check comes first because the loop uses one index for both strings. "JPG" equals "jpg",
// while "jpg" and "jpeg" differ at once by length.
bool SameNoCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return true;
}

}  // namespace

// Row 0 is the fallback for an unknown extension, so the order matters. The texts also serve as
// lookup keys in OnFormatPicked and must stay distinct. Extensions are written without a dot, in
// the form the configuration stores.
const std::vector<TImageFormatRow>& ImageFormatRows() {
    static const std::vector<TImageFormatRow> rows = {
        {L"JPEG格式(*.jpg)", L"jpg"}, {L"PNG格式(*.png)", L"png"}, {L"GIF格式(*.gif)", L"gif"},
        {L"BMP格式(*.bmp)", L"bmp"},  {L"EMF格式(*.emf)", L"emf"}, {L"TIFF格式(*.tif;*.tiff)", L"tif"},
        {L"TGA格式(*.tga)", L"tga"},
    };
    return rows;
}

CExportImgCfgWnd::CExportImgCfgWnd()
    : CExportCfgWndBase(L"\\publicwnd\\exportimgcfgwnd.xml", "ExportImgCfgWnd"), m_params(LoadImageExportParam()) {
    LiveImgWindow() = this;
}

CExportImgCfgWnd::~CExportImgCfgWnd() {
    // Members are destroyed in reverse order of declaration, which would release m_params before
    // m_exporter. The reset drops this window's hold on the exporter first.
    m_exporter.reset();
    // If window A is followed by window B, the slot names B, and destroying A must leave it alone.
    if (LiveImgWindow() == this)
        LiveImgWindow() = nullptr;
}

CExportImgCfgWnd* CExportImgCfgWnd::Live() {
    return LiveImgWindow();
}

// The pointer handed out is the CXElement base, so a caller has to read it back as that type. It
// carries its own reference, which the caller releases. A null object pointer goes on to the base
// class.
HRESULT CExportImgCfgWnd::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CExportImgCfgWnd) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

// These are the names BindOwnElements looks up; a control renamed in the skin has to change in
// both places.
std::vector<const wchar_t*> CExportImgCfgWnd::OwnElementNames() const {
    return {L"ckIQNormal", L"ckIQ4K", L"ckIQ8K", L"dpDstImgExt"};
}

void CExportImgCfgWnd::BindOwnElements() {
    CkIQNormal = FindControlAs<CXCheckBox>(L"ckIQNormal");
    CkIQ4K = FindControlAs<CXCheckBox>(L"ckIQ4K");
    CkIQ8K = FindControlAs<CXCheckBox>(L"ckIQ8K");
    DpDstImgExt = FindControl(L"dpDstImgExt");
    // Without all three quality boxes the window marks itself refused and stops here, which leaves
    // FormatCombo unset.
    if (!CkIQNormal || !CkIQ4K || !CkIQ8K) {
        m_refused = true;
        return;
    }
    for (CXCheckBox* box : {CkIQNormal.p, CkIQ4K.p, CkIQ8K.p})
        Observe(box, kAsyncChangeEvent);
    std::vector<std::wstring> texts;
    for (const TImageFormatRow& row : ImageFormatRows())
        texts.push_back(row.text);
    FormatCombo = MakeComboBox(DpDstImgExt.p, texts);
}

// Copies one value from m_params to the configuration and saves, so m_params must already hold the
// new value. Colour and weight are narrowed to int and float on the way. Fields that belong to the
// PDF window reach the default case and return without saving.
void CExportImgCfgWnd::StoreField(Field field) {
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    switch (field) {
        case Field::kColorMode:
            config->lineclrfortoimg = m_params->m_colorMode;
            break;
        case Field::kBackground:
            config->bkgclrfortoimg = int(m_params->m_bkgColor);
            break;
        case Field::kLineWeight:
            config->lineweightfortoimg = float(m_params->m_lineWeight);
            break;
        case Field::kQuality:
            config->qualityfortoimg = m_params->m_quality;
            break;
        case Field::kExtension:
            config->imgfileextfortoimg = m_params->m_fileExt;
            break;
        default:
            return;
    }
    config->Save();
}

void CExportImgCfgWnd::ApplyParamsToControls() {
    ApplySharedParams();
    // Valid qualities are 0 to 2. A stored 5, for example, becomes 0 and is written back, so the
    // configuration agrees with the box shown.
    if (m_params->m_quality < 0 || m_params->m_quality > 2) {
        m_params->m_quality = 0;
        StoreField(Field::kQuality);
    }
    CXCheckBox* quality = m_params->m_quality == 1 ? CkIQ4K.p : m_params->m_quality == 2 ? CkIQ8K.p : CkIQNormal.p;
    Check(quality, true);
    // Remembered for OnOwnEvent, which passes it to OnGroupBox as the box currently chosen.
    m_currentQualityBox = quality;
    // The comparison ignores case, so "PNG" finds the png row and m_fileExt keeps its spelling. An
    // extension outside the table, such as "webp", is replaced by that of row 0, "jpg", and saved.
    const TImageFormatRow* row = nullptr;
    for (const TImageFormatRow& r : ImageFormatRows())
        if (SameNoCase(r.extension, m_params->m_fileExt))
            row = &r;
    if (!row) {
        row = &ImageFormatRows()[0];
        m_params->m_fileExt = row->extension;
        StoreField(Field::kExtension);
    }
    FormatCombo->SetText(row->text);
    // Pictures use the lineweight factor, unlike the PDF window, which hides this region.
    DpLineWeightVRegion->SetVisible(true);
}

// Maps the shown text back to its extension by exact comparison. A text that matches no row leaves
// the setting unchanged.
void CExportImgCfgWnd::OnFormatPicked() {
    const std::wstring text = FormatCombo->GetText();
    for (const TImageFormatRow& row : ImageFormatRows()) {
        if (text == row.text) {
            m_params->m_fileExt = row.extension;
            // The format changes the file only, not the picture: no new preview.
            StoreField(Field::kExtension);
            return;
        }
    }
}

bool CExportImgCfgWnd::OnOwnEvent(int id, CXElement* sender, INT_PTR) {
    if (id == kComboTextChanged && Is(FormatCombo, sender)) {
        OnFormatPicked();
        return true;
    }
    if (id == kAsyncChangeEvent && (Is(CkIQNormal, sender) || Is(CkIQ4K, sender) || Is(CkIQ8K, sender))) {
        CXCheckBox* box = Is(CkIQ4K, sender) ? CkIQ4K.p : Is(CkIQ8K, sender) ? CkIQ8K.p : CkIQNormal.p;
        // The quality changes only when OnGroupBox returns true; the event counts as handled
        // either way.
        if (OnGroupBox(box, m_currentQualityBox)) {
            // Must stay the inverse of the choice in ApplyParamsToControls: 4K is 1, 8K is 2,
            // normal is 0.
            m_params->m_quality = box == CkIQ4K.p ? 1 : box == CkIQ8K.p ? 2 : 0;
            ApplyChange(Field::kQuality);
        }
        return true;
    }
    return false;
}

// The index must lie within m_pages, as it is not checked here. The old exporter is released
// before the next one is made, and the preview is drawn at once.
void CExportImgCfgWnd::MakePageExporter(int index) {
    m_exporter.reset();
    m_exporter = CreateImgExporterForFile(m_pages[std::size_t(index)], m_params, [](float) {});
    RenderAndShowPreview();
}

// Gives null while there is no exporter, as in view mode without a database.
std::shared_ptr<CQZImageData> CExportImgCfgWnd::RenderPicture(int width, int height) {
    return m_exporter ? m_exporter->RenderImage(width, height) : nullptr;
}

XPtr<CExportImgCfgWnd> CExportImgCfgWnd::Make(HWND parent) {
    RegisterExportCfgWindows();
    XPtr<CExportImgCfgWnd> wnd(new CExportImgCfgWnd());
    ApplyWindowShadow(wnd.p);
    const RECT r = wnd->GetInitialRect();
    wnd->Create(parent, &r, nullptr, WS_POPUP, WS_EX_TOOLWINDOW);
    return wnd;
}

// The params must not be null, since filling the controls reads them. A null db leaves the
// exporter unset. There is one page only, so the page tool is disabled.
void CExportImgCfgWnd::PrepareViewMode(OdDbDatabase* db, OdRxObject* device, std::shared_ptr<OdGsDCRectDouble> area,
                                       std::shared_ptr<TCad2ImgExportParam> params) {
    m_params = std::move(params);
    ApplyParamsToControls();
    DpPageTool->SetEnable(false);
    m_pageIndex = 0;
    UpdatePageLabel();
    if (db)
        m_exporter = CCadToImgExporter::Create(db, device, std::move(area), m_params);
    SchedulePreview(10);
}

// The page list is set before ShowPage(0) because page exporters are made from m_pages. The view
// rectangle button is hidden, as there is no view to pick from.
void CExportImgCfgWnd::PrepareFileMode(const std::vector<std::wstring>& files,
                                       std::shared_ptr<TCad2ImgExportParam> params) {
    m_params = std::move(params);
    m_pages = files;
    BtnDiscernViewRect->SetVisible(false);
    ApplyParamsToControls();
    PreparePageTool(true);
    ShowPage(0);
}

int CExportImgCfgWnd::ShowModal(HWND parent, OdDbDatabase* db, OdRxObject* device,
                                std::shared_ptr<OdGsDCRectDouble> area, std::shared_ptr<TCad2ImgExportParam> params,
                                XPtr<CExportImgCfgWnd>* out) {
    // The lambda captures the arguments by reference, so it may only run while this call lasts.
    return RunExportCfgWnd<CExportImgCfgWnd>(parent, out, [&](CExportImgCfgWnd* wnd) {
        wnd->PrepareViewMode(db, device, area, params);
    });
}

int CExportImgCfgWnd::ShowModalForFiles(HWND parent, const std::vector<std::wstring>& files,
                                        std::shared_ptr<TCad2ImgExportParam> params, XPtr<CExportImgCfgWnd>* out) {
    return RunExportCfgWnd<CExportImgCfgWnd>(parent, out,
                                             [&](CExportImgCfgWnd* wnd) { wnd->PrepareFileMode(files, params); });
}
