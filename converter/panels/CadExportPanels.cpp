/*
 * Converts listed DWG and DXF drawings to pictures or PDF files through two panels that share one
 * base for the format box. Each panel loads a settings record when it is built, lets the settings
 * window edit that record in place, and copies it into an output parameter for a batch. The
 * matching threader gets the parameter back with each file, builds an exporter from it and answers
 * whether the file was written. The format box supplies the extension, and for pictures it also
 * overrides the format in the copied record.
 */
#include "converter/panels/CadExportPanels.h"

#include "app/ConverterConfigMgrs.h"
#include "output/C2IContextForDbDatabase.h"
#include "output/ExportImgCfgWnd.h"
#include "output/ExportPdfCfgWnd.h"

namespace {

// The kit's thread attribute of workers that render views.
constexpr int kRendersViews = 3;
// Loading and exporting share one progress range. With 0.3, a load that is half done reports 0.15,
// and an export that is half done reports 0.3 + 0.7 * 0.5 = 0.65.
constexpr float kPdfLoadShare = 0.3f;

// The pointer to member ties the panel to its own destination field in the configuration, so one
// definition type can serve panels that store their choice in different fields.
const TCvtPanelDef kToImgDef{
    "toimage",
    L"\\Converter\\toimage\\toimage.xml",
    L"*.dwg;*.dxf;",
    L"所有支持的CAD文件(*.dwg;*.dxf)",
    L"*.dwg;*.dxf",
    &CPCConfigMgr::toimgdstpath,
    L"export_img",
    1,
    -1,
    L"DWG文件(*.dwg)|*.dwg|DXF文件(*.dxf)|*.dxf",
};

const TCvtPanelDef kToPdfDef{
    "topdf",
    L"\\Converter\\topdf\\topdf.xml",
    L"*.dwg;*.dxf;",
    L"所有支持的CAD文件(*.dwg;*.dxf)",
    L"*.dwg;*.dxf",
    &CPCConfigMgr::topdfdstpath,
    L"export_pdf",
    1,
    -1,
    L"DWG文件(*.dwg)|*.dwg|DXF文件(*.dxf)|*.dxf",
};

// A function-local static is built on the first call, so it is ready whatever order the static
// objects of other files are set up in.
TExportCfgWindowRunners& Runners() {
    static TExportCfgWindowRunners runners;
    return runners;
}

// A replacement runner gets the same shared record as the real window, so edits land in the
// caller's object either way.
int RunImageWindow(HWND owner, const std::vector<std::wstring>& paths, const std::shared_ptr<TCad2ImgExportParam>& p) {
    if (Runners().image) {
        return Runners().image(owner, paths, p);
    }
    return CExportImgCfgWnd::ShowModalForFiles(owner, paths, p, nullptr);
}

int RunPdfWindow(HWND owner, const std::vector<std::wstring>& paths, const std::shared_ptr<TCad2PdfExportParam>& p) {
    if (Runners().pdf) {
        return Runners().pdf(owner, paths, p);
    }
    return CExportPdfCfgWnd::ShowModalForFiles(owner, paths, p, nullptr);
}

// Answers for one interface id and takes a reference for the caller, who must release it. On any
// other id, or a null object, nothing is written, so the caller can pass the same arguments on to
// its base class. The template keeps the exact type: the void pointer holds a Panel*, not a
// pointer to one of its bases.
template <class Panel>
HRESULT QueryPanel(Panel* panel, REFIID wanted, REFIID iid, void** object) {
    if (object && iid == wanted) {
        *object = panel;
        panel->AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

}  // namespace

// Replaces both runners together; a default-constructed argument brings the program's own windows
// back.
void SetExportCfgWindowRunners(TExportCfgWindowRunners runners) {
    Runners() = std::move(runners);
}

CCadToImgThreader::CCadToImgThreader(std::uint64_t id, CvtProgressCallback progress, CvtResultCallback result,
                                     CvtIdleCallback idle)
    : CCadCvtNormalThreader(id, std::move(progress), std::move(result), std::move(idle), kRendersViews) {}

bool CCadToImgThreader::ConvertWithParam(const TPCDocFileInfoPtr& file, const std::wstring& path,
                                         const TCadCvtOutputNormalParam& param,
                                         const std::function<void(float)>& progress, const TRunningDataPtr&) {
    // The pointer form of the cast gives null for a parameter of another kind, so a wrong or
    // incomplete parameter fails this one file instead of throwing.
    const auto* batch = dynamic_cast<const TCadToImgOutputParam*>(&param);
    if (!batch || !batch->spExportParam) {
        return false;
    }
    // The progress callback goes in here, at creation; the export call below takes none.
    std::shared_ptr<CCadToImgExporter> exporter = CreateImgExporterForFile(file->strFilePath, batch->spExportParam, progress);
    // Scale and longest side below 1: the quality's pixel budget sizes the picture.
    return exporter && exporter->ExportToFile(path, -1.0, -1) != 0;
}

CCadToPdfThreader::CCadToPdfThreader(std::uint64_t id, CvtProgressCallback progress, CvtResultCallback result,
                                     CvtIdleCallback idle)
    : CCadCvtNormalThreader(id, std::move(progress), std::move(result), std::move(idle), kRendersViews) {}

bool CCadToPdfThreader::ConvertWithParam(const TPCDocFileInfoPtr& file, const std::wstring& path,
                                         const TCadCvtOutputNormalParam& param,
                                         const std::function<void(float)>& progress, const TRunningDataPtr&) {
    const auto* batch = dynamic_cast<const TCadToPdfOutputParam*>(&param);
    if (!batch || !batch->spExportParam) {
        return false;
    }
    // Both lambdas hold their own copy of the callback, so they stay usable if the exporter keeps
    // them. Calling an empty std::function throws, hence the test before each call.
    auto load = [progress](float f) {
        if (progress) {
            progress(kPdfLoadShare * f);
        }
    };
    auto exporting = [progress](float f) {
        if (progress) {
            progress(kPdfLoadShare + (1.0f - kPdfLoadShare) * f);
        }
    };
    std::shared_ptr<CCadToPdfExporter> exporter = CreatePdfExporterForFile(file->strFilePath, batch->spExportParam, load);
    // A running export is let finish: nothing sets its cancel flag.
    const int cancel = 0;
    if (!exporter || exporter->ExportToFile(path, &cancel, exporting) == 0) {
        return false;
    }
    // The page is written whole: the file's share ends complete even when the export reported less.
    exporting(1.0f);
    return true;
}

// The table is kept by pointer, not copied, so it must outlive the panel, and it needs at least
// one row because GetDstExt falls back to row 0.
CCadExportPanel::CCadExportPanel(const TCvtPanelDef& def, const TExportFormatEntry* formats, size_t count)
    : CCadConvertPanelBase(def), m_formats(formats), m_formatCount(count) {}

// The whole text must match a row. Before the box exists the text is empty and matches none, so an
// image panel answers "jpg".
std::wstring CCadExportPanel::GetDstExt() const {
    const std::wstring text = m_cbDstFormat ? m_cbDstFormat->GetText() : std::wstring();
    for (size_t i = 0; i < m_formatCount; ++i) {
        if (text == m_formats[i].text) {
            return m_formats[i].extension;
        }
    }
    return m_formats[0].extension;
}

void CCadExportPanel::InitOptionControls() {
    if (m_btnSetAndPreview) {
        m_btnSetAndPreview->SetVisible(true);
    }
    // Without this holder no box is made, and the panel stays usable with the first format of its
    // table.
    m_dpDstFormat = Control(L"dpDstFormat");
    if (!m_dpDstFormat) {
        return;
    }
    m_cbDstFormat = new CXComboBox();
    m_cbDstFormat->SetParent(m_dpDstFormat.p);
    m_cbDstFormat->SetDockType(kDockFill);
    for (size_t i = 0; i < m_formatCount; ++i) {
        m_cbDstFormat->AddString(m_formats[i].text);
    }
    ApplyComboBoxLook(m_cbDstFormat.p);
    // Not remembered: every new panel starts at the first format.
    m_cbDstFormat->SetText(m_formats[0].text);
}

std::vector<std::wstring> CCadExportPanel::ListedPaths() const {
    std::vector<std::wstring> paths;
    paths.reserve(m_files.size());
    for (const auto& f : m_files) {
        paths.push_back(f->strFilePath);
    }
    return paths;
}

CCadToImgPanel::CCadToImgPanel()
    : CCadExportPanel(kToImgDef, kImgFormatEntries, std::size(kImgFormatEntries)),
      m_spExportParam(LoadImageExportParam()) {
    // The picture device draws through this context class; made known here, on the UI thread, before
    // any worker renders.
    if (!odrxIsClassRegistered(L"CC2IContextForDbDatabase")) {
        // A later panel finds the class registered and skips this call.
        CC2IContextForDbDatabase::rxInit();
    }
}

HRESULT STDMETHODCALLTYPE CCadToImgPanel::QueryInterface(REFIID iid, void** object) {
    const HRESULT hr = QueryPanel(this, IID_CCadToImgPanel, iid, object);
    return hr == S_OK ? hr : CCadExportPanel::QueryInterface(iid, object);
}

CXElement* CCadToImgPanel::CreateInstance() {
    return new CCadToImgPanel();
}

// The base call comes first because it creates and fills the box that GetDstImageExt reads.
void CCadToImgPanel::InitOptionControls() {
    CCadExportPanel::InitOptionControls();
    // A fresh panel starts at the box's format, whatever the viewer's configuration holds.
    if (m_spExportParam) {
        m_spExportParam->m_fileExt = GetDstImageExt();
    }
}

void CCadToImgPanel::OnSetAndPreviewClicked() {
    if (m_files.empty() || !m_spExportParam) {
        return;
    }
    // The window is modal and messages go on being handled while it is open, so the panel holds
    // itself until the members below have been read.
    TKeepAlive<CXFrame> keep(this);
    // Taken as a copy, because the window writes into this same record.
    const std::wstring old = m_spExportParam->m_fileExt;
    if (RunImageWindow(OwnerWindow(), ListedPaths(), m_spExportParam) != 1) {
        return;
    }
    // Only a format chosen in the window and confirmed with OK moves the box.
    const std::wstring chosen = m_spExportParam->m_fileExt;
    // The comparison is with the record, not with the box. If the record says jpg and the box
    // shows PNG, confirming without changing the format leaves the box at PNG.
    if (chosen == old || !m_cbDstFormat) {
        return;
    }
    // The extension is lowered first, so "PNG" finds the png row. An extension that no row has
    // leaves the box as it was.
    for (const TExportFormatEntry& entry : kImgFormatEntries) {
        if (LowerText(chosen) == entry.extension) {
            m_cbDstFormat->SetTextAll(entry.text);
            break;
        }
    }
}

std::shared_ptr<CCadCvtNormalThreader> CCadToImgPanel::CreateThreader(std::uint64_t id, CvtProgressCallback progress,
                                                                      CvtResultCallback result, CvtIdleCallback idle) {
    return std::make_shared<CCadToImgThreader>(id, std::move(progress), std::move(result), std::move(idle));
}

TCadCvtOutputNormalParamPtr CCadToImgPanel::MakeOutputParam(const std::wstring& dstDir) {
    auto param = std::make_shared<TCadToImgOutputParam>();
    param->strDstDir = dstDir;
    param->strExt = GetDstImageExt();
    // A new record is built from the panel's one, or from defaults if there is none, so the batch
    // parameter never carries a null record into ConvertWithParam.
    param->spExportParam = std::make_shared<TCad2ImgExportParam>(m_spExportParam ? *m_spExportParam : TCad2ImgExportParam{});
    // The box decides the format written, not the record.
    param->spExportParam->m_fileExt = param->strExt;
    return param;
}

CCadToPdfPanel::CCadToPdfPanel()
    : CCadExportPanel(kToPdfDef, kPdfFormatEntries, std::size(kPdfFormatEntries)),
      m_spExportParam(LoadPdfExportParam()) {}

HRESULT STDMETHODCALLTYPE CCadToPdfPanel::QueryInterface(REFIID iid, void** object) {
    const HRESULT hr = QueryPanel(this, IID_CCadToPdfPanel, iid, object);
    return hr == S_OK ? hr : CCadExportPanel::QueryInterface(iid, object);
}

CXElement* CCadToPdfPanel::CreateInstance() {
    return new CCadToPdfPanel();
}

// The window's answer is not needed here: the PDF table has a single row, so there is no box to
// bring into line.
void CCadToPdfPanel::OnSetAndPreviewClicked() {
    if (m_files.empty() || !m_spExportParam) {
        return;
    }
    TKeepAlive<CXFrame> keep(this);
    // The window edits the panel's record in place, whichever way it is closed.
    RunPdfWindow(OwnerWindow(), ListedPaths(), m_spExportParam);
}

std::shared_ptr<CCadCvtNormalThreader> CCadToPdfPanel::CreateThreader(std::uint64_t id, CvtProgressCallback progress,
                                                                      CvtResultCallback result, CvtIdleCallback idle) {
    return std::make_shared<CCadToPdfThreader>(id, std::move(progress), std::move(result), std::move(idle));
}

TCadCvtOutputNormalParamPtr CCadToPdfPanel::MakeOutputParam(const std::wstring& dstDir) {
    auto param = std::make_shared<TCadToPdfOutputParam>();
    param->strDstDir = dstDir;
    param->strExt = GetDstExt();
    param->spExportParam = std::make_shared<TCad2PdfExportParam>(m_spExportParam ? *m_spExportParam : TCad2PdfExportParam{});
    return param;
}
