/*
 * Works out a page for each layout from paper, area and orientation, and runs the kit's PDF module
 * over the result. ExportPdf is the common path: ExportToFile gives it a temporary file name,
 * while RenderPreviewImage gives it a memory string that is then rasterised. With layout names,
 * ExportPdf only computes the pages and passes this object as page reactor, so the plot settings
 * are written in PreparePage and BeginPage; without names it sets up the current layout at once.
 * m_layoutNames and m_areas run in parallel, and the page index of the reactor calls indexes both.
 */
#include "output/CadToPdfExporter.h"

#include <cmath>
#include <filesystem>

#include "app/PVConfigMgr.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbHostAppServices.h"
#include "kit/pdfimport/PdfToRaster.h"
#include "kit/runtime/OdError.h"
#include "kithost/KitDebugLog.h"
#include "kithost/KitFileOutput.h"
#include "kithost/ODAContext.h"
#include "kithost/QZDbHostAppServices.h"
#include "kithost/RenderToImage.h"
#include "output/ExportDrawingUndo.h"

namespace {

// The row index is the paper size type kept in the configuration, so rows must keep their places:
// 0 is A4, 2 is A0, 12 is B5.
struct TPaperRow {
    const wchar_t* name;
    double width, height;
};

// Upright sizes in millimetres; the automatic paper (row 1) has none.
constexpr TPaperRow kPapers[] = {
    {L"A4", 210, 297},   {L"CustomPaperSize", 0, 0}, {L"A0", 841, 1189}, {L"A1", 594, 841},
    {L"A2", 420, 594},   {L"A3", 297, 420},          {L"A5", 148, 210},  {L"B0", 1000, 1414},
    {L"B1", 707, 1000},  {L"B2", 500, 707},          {L"B3", 353, 500},  {L"B4", 250, 353},
    {L"B5", 176, 250},
};
// Follows the table, so the range tests below move with it when rows are appended.
constexpr int kPaperTypes = int(sizeof(kPapers) / sizeof(kPapers[0]));
// The automatic paper has the area of an A2 sheet.
constexpr double kAutoPaperArea = 420.0 * 594.0;

// Drops the folder and then the last extension: "C:\plans\house.v2.dwg" gives "house.v2". A
// forward slash is looked for only when the name has no backslash.
std::wstring CutName(const std::wstring& name) {
    std::wstring s = name;
    std::size_t slash = s.rfind(L'\\');
    if (slash == std::wstring::npos)
        slash = s.rfind(L'/');
    if (slash != std::wstring::npos)
        s = s.substr(slash + 1);
    const std::size_t dot = s.rfind(L'.');
    if (dot != std::wstring::npos)
        s = s.substr(0, dot);
    return s;
}

}  // namespace

std::wstring TCad2PdfExportParam::GetPaperName() const {
    std::wstring name = L"CustomPaperSize";
    // Row 1 carries the same name as the default, so only the other rows are read; the range test
    // keeps an unknown type from indexing outside the table.
    if (m_paperSizeType == 0 || (m_paperSizeType >= 2 && m_paperSizeType < kPaperTypes))
        name = kPapers[m_paperSizeType].name;
    return name;
}

std::shared_ptr<CSizeDB> GetPaperSizeOfType(int paperSizeType) {
    // ComputePageLayout reads the null as "automatic paper", so a type outside the table is laid
    // out like type 1.
    if (paperSizeType < 0 || paperSizeType >= kPaperTypes || paperSizeType == 1)
        return nullptr;
    auto size = std::make_shared<CSizeDB>();
    size->m_width = kPapers[paperSizeType].width;
    size->m_height = kPapers[paperSizeType].height;
    return size;
}

std::shared_ptr<TCad2PdfExportParam> LoadPdfExportParam() {
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    auto params = std::make_shared<TCad2PdfExportParam>();
    bool changed = false;
    // A mode outside the range leaves the struct's default in place, and that default is written
    // back, so configuration and settings agree afterwards.
    if (config->lineclrfortopdf >= 0 && config->lineclrfortopdf <= 2) {
        params->m_colorMode = config->lineclrfortopdf;
    } else {
        config->lineclrfortopdf = params->m_colorMode;
        changed = true;
    }
    params->m_bkgColor = ODCOLORREF(config->bkgclrfortopdf);
    params->m_lineWeight = double(config->lineweightfortopdf);
    params->m_isPortrait = config->isportraitfortopdf;
    // The rejected type is replaced by 0, which is also the struct's default, so params needs no
    // assignment in the other branch.
    if (config->papersizetypefortopdf >= 0 && config->papersizetypefortopdf < kPaperTypes) {
        params->m_paperSizeType = config->papersizetypefortopdf;
    } else {
        config->papersizetypefortopdf = 0;
        changed = true;
    }
    if (changed)
        config->Save();
    return params;
}

// The file case: the exporter reads the drawing itself and keeps the host services it was read
// with. If either step fails to give a database, the object still exists and ExportPdf answers 0.
CCadToPdfExporter::CCadToPdfExporter(const std::wstring& drawingPath, std::shared_ptr<TCad2PdfExportParam> params,
                                     const std::function<void(float)>& progress)
    : m_params(std::move(params)) {
    try {
        // m_services is declared before m_db, so on destruction the database reference is released
        // first and the services after it.
        m_services = CQZDbHostAppServices::CreateObject();
    } catch (const OdError& error) {
        LogDebug(L"Open cad file fail:%s", error.description().c_str());
        return;
    }
    m_db = ReadExportDrawing(m_services.get(), drawingPath, progress, L"Open cad file fail");
}

CCadToPdfExporter::CCadToPdfExporter(OdDbDatabase* db, OdGsLayoutHelper* helper,
                                     std::shared_ptr<OdGsDCRectDouble> area,
                                     std::shared_ptr<TCad2PdfExportParam> params)
    : m_db(db), m_helper(helper), m_params(std::move(params)) {
    // A null area is left out instead of stored: an empty m_areas is what FillParams and ExportPdf
    // take as "the whole layout".
    if (area)
        m_areas.push_back(std::move(area));
    // The returned state goes back to EndExportUndo in the destructor, which closes what is begun
    // here.
    if (m_db)
        m_undoWasDisabled = BeginExportUndo(m_db.get());
}

// One page per name, with the area at the same position. A null area inside the list is allowed
// and means that layout's extents.
CCadToPdfExporter::CCadToPdfExporter(OdDbDatabase* db, OdGsLayoutHelper* helper,
                                     const std::vector<std::wstring>& layoutNames,
                                     const std::vector<std::shared_ptr<OdGsDCRectDouble>>& areas,
                                     std::shared_ptr<TCad2PdfExportParam> params)
    : m_db(db), m_helper(helper), m_layoutNames(layoutNames), m_areas(areas), m_params(std::move(params)) {
    if (m_db)
        m_undoWasDisabled = BeginExportUndo(m_db.get());
}

CCadToPdfExporter::~CCadToPdfExporter() {
    // m_services is set only by the constructor that reads a file, and that one begins no undo;
    // only a database handed in from outside has changes to take back.
    if (m_db && !m_services)
        EndExportUndo(m_db.get(), m_undoWasDisabled);
}

std::shared_ptr<CCadToPdfExporter> CreatePdfExporterForFile(const std::wstring& drawingPath,
                                                            std::shared_ptr<TCad2PdfExportParam> params,
                                                            const std::function<void(float)>& progress) {
    return std::make_shared<CCadToPdfExporter>(drawingPath, std::move(params), progress);
}

std::wstring CCadToPdfExporter::TitleOfFileName(const std::wstring& fileName) {
    // Two passes remove two extensions: "plan.dwg.tmp" becomes "plan", and "house.v2.dwg" becomes
    // "house". A name such as ".dwg" leaves nothing and gets the fixed title.
    const std::wstring title = CutName(CutName(fileName));
    return title.empty() ? L"Cad export pdf file" : title;
}

// Gives the short side of any paper the same number of pixels, 300 * 297 / 25.4, about 3508. A4
// (210 mm) gets about 424 dots per inch, A0 (841 mm) about 106.
double CCadToPdfExporter::PlotWindowResolution(double paperWidth, double paperHeight) {
    return 300.0 * 297.0 / std::min(paperWidth, paperHeight);
}

int CCadToPdfExporter::PreviewResolution(int pw, int ph, int width, int height) {
    if (pw <= 0 || ph <= 0)
        return 0;
    // Fits the width first and turns to the height when that overflows. A page of 595 x 842 points
    // for 800 x 600 pixels: 800 / 595 = 1.34 would be 1132 high, so s = 600 / 842 = 0.71 and the
    // result is 51. A point is 1/72 inch, hence the 72; cutting off the fraction keeps the picture
    // inside the box.
    double s = double(width) / pw;
    if (int(s * ph) > height)
        s = double(height) / ph;
    return int(s * 72);
}

CCadToPdfExporter::TPageLayout CCadToPdfExporter::ComputePageLayout(OdDbLayout* layout, const OdGsDCRectDouble* area,
                                                                    const TCad2PdfExportParam& params) {
    TPageLayout page;
    page.portrait = params.m_isPortrait;
    const std::shared_ptr<CSizeDB> paper = GetPaperSizeOfType(params.m_paperSizeType);
    if (!paper) {
        double w = 0, h = 0;
        if (area) {
            w = std::fabs(area->m_max.x - area->m_min.x);
            h = std::fabs(area->m_max.y - area->m_min.y);
        } else if (layout && layout->database()) {
            // The box starts inverted, minimum above maximum, which is the empty state of a box
            // that grows as points are added.
            OdGeExtents3d ext(OdGePoint3d(1e20, 1e20, 1e20), OdGePoint3d(-1e20, -1e20, -1e20));
            OdDbDatabase* db = layout->database();
            if (db->computeExtents(ext, layout->getBlockTableRecordId() != db->getModelSpaceId())) {
                w = ext.maxPoint().x - ext.minPoint().x;
                h = ext.maxPoint().y - ext.minPoint().y;
            }
        }
        // Scales the drawing's own proportions to the area of the automatic paper. For w = 200 and
        // h = 100, k is about 3.53 and the page becomes 706 x 353 mm.
        const double k = std::sqrt(kAutoPaperArea / (w * h));
        page.width = double(std::lround(k * w));
        page.height = double(std::lround(k * h));
        // The page already has the drawing's shape, so it is never turned, whatever orientation
        // the settings ask for; the margins stay 0.
        page.portrait = 1;
        return page;
    }
    page.width = paper->m_width;
    page.height = paper->m_height;
    if (!area)
        return page;
    const double W = page.width, H = page.height;
    // b is the area's width and a its height, both in drawing units; only their ratio matters for
    // the margins.
    const double b = std::fabs(area->m_max.x - area->m_min.x), a = std::fabs(area->m_max.y - area->m_min.y);
    if (page.portrait) {
        // W / b * a is the height the area takes when it fills the paper's width. On A4, an area
        // of 100 x 200 would need 420 mm of the 297, so the height limits the scale and the spare
        // width is shared: (210 - 148.5) / 2 = 30.75 left and right.
        if (H < W / b * a) {
            const double m = (W - H / a * b) / 2;
            if (m != 0)
                page.left = page.right = m;
        } else {
            // Here the width limits the scale: an area of 200 x 100 on A4 is 105 mm high, which
            // leaves (297 - 105) / 2 = 96 at top and bottom.
            const double m = (H - W / b * a) / 2;
            if (m > 0)
                page.top = page.bottom = m;
        }
    } else {
        // The turned paper: the area's width runs along the paper's height.
        if (W < H / b * a) {
            // These margins still belong to the upright paper; PageEntryOf turns them. On A4 a
            // square area is limited by the 210 mm side, so (297 - 210) / 2 = 43.5 goes to top and
            // bottom.
            const double m = (H - W / a * b) / 2;
            if (m > 0)
                page.top = page.bottom = m;
        } else {
            // A wide area fills the paper's height of 297 mm: 400 x 100 is then 74.25 mm across,
            // leaving (210 - 74.25) / 2 = 67.875 left and right.
            const double m = (W - H / b * a) / 2;
            if (m > 0)
                page.left = page.right = m;
        }
    }
    return page;
}

OdGsPageParams CCadToPdfExporter::PageEntryOf(const TPageLayout& page) {
    const double tol = 1e-10;
    // The last two tests are written as "not less than" on purpose of their result with NaN: such
    // a comparison is false, so a size or margin that is no number counts as bad. A zero width or
    // height fails them as well.
    const bool bad = page.width < -tol || page.height < -tol || page.left < -tol || page.right < -tol ||
                     page.top < -tol || page.bottom < -tol || !(page.left + page.right < page.width - tol) ||
                     !(page.top + page.bottom < page.height - tol);
    if (bad)
        return OdGsPageParams(210, 297);
    if (!page.portrait) {
        // An upright 210 x 297 page becomes 297 x 210. setMargins takes left, right, top, bottom,
        // so the upright top and bottom become left and right, and the upright right and left
        // become top and bottom.
        OdGsPageParams turned(page.height, page.width);
        turned.setMargins(page.top, page.bottom, page.right, page.left);
        return turned;
    }
    OdGsPageParams entry(page.width, page.height);
    entry.setMargins(page.left, page.right, page.top, page.bottom);
    return entry;
}

CCadToPdfExporter::TPageLayout CCadToPdfExporter::SetupLayoutPlotSettings(OdDbLayout* layout,
                                                                          const OdGsDCRectDouble* area) {
    TPageLayout page;
    OdDbPlotSettingsValidator* validator =
        m_db && m_db->appServices() ? m_db->appServices()->plotSettingsValidator() : nullptr;
    // The page returned here has zero size, which PageEntryOf replaces by its A4 entry.
    if (!validator || !layout)
        return page;
    // The paper size is not written to the layout in this method; ExportPdf passes it to the kit
    // in the page entry built from the returned page.
    page = ComputePageLayout(layout, area, *m_params);
    validator->refreshLists(layout);
    validator->setPlotCentered(layout, true);
    validator->setPlotRotation(layout, page.portrait ? OdDbPlotSettings::k0degrees : OdDbPlotSettings::k90degrees);
    if (area) {
        const double W = page.width, H = page.height;
        const double R = PlotWindowResolution(W, H);
        const double pw = (W - page.left - page.right) / 25.4 * R, ph = (H - page.top - page.bottom) / 25.4 * R;
        const double x0 = area->m_min.x, y0 = area->m_min.y, x1 = area->m_max.x, y1 = area->m_max.y;
        // One pixel in drawing units: the area's extent divided by the pixels it covers. An area
        // 2100 wide on upright A4 without margins covers about 3508 pixels, so the window grows by
        // about 0.6 on each side. On landscape pages the area's width runs along the paper's
        // height, so pw and ph change places.
        const double dx = std::fabs(x1 - x0) / (page.portrait ? pw : ph);
        const double dy = std::fabs(y1 - y0) / (page.portrait ? ph : pw);
        // The window goes in before the plot type, because kWindow plots the window stored in the
        // layout.
        validator->setPlotWindowArea(layout, x0 - dx, y0 - dy, x1 + dx, y1 + dy);
        validator->setPlotType(layout, OdDbPlotSettings::kWindow);
    } else {
        validator->setPlotType(layout, OdDbPlotSettings::kExtents);
    }
    validator->setStdScaleType(layout, 0);
    // The same 0.1 limit decides the lineweight scale in FillParams; the two have to change
    // together.
    if (m_params->m_lineWeight >= 0.1) {
        layout->setFlag(OdDbPlotSettings::kPrintLineweights, true);
        layout->setFlag(OdDbPlotSettings::kScaleLineweights, true);
    } else {
        layout->setFlag(OdDbPlotSettings::kPrintLineweights, false);
    }
    layout->setFlag(OdDbPlotSettings::kPlotPlotStyles, true);
    layout->setFlag(OdDbPlotSettings::kShowPlotStyles, false);
    return page;
}

// Works the page out anew from the stored name, area and settings, so both PreparePage and
// BeginPage can run it for the same page.
bool CCadToPdfExporter::SetupPageLayout(int index) {
    if (index < 0 || index >= int(m_layoutNames.size()) || !m_db)
        return false;
    const OdDbObjectId id = m_db->findLayoutNamed(OdString(m_layoutNames[std::size_t(index)].c_str()));
    OdDbLayoutPtr layout = OdDbLayout::cast(id.openObject(OdDb::kForWrite));
    if (!layout)
        return false;
    // A missing or null area makes SetupLayoutPlotSettings plot the layout's extents.
    const OdGsDCRectDouble* area = index < int(m_areas.size()) ? m_areas[std::size_t(index)].get() : nullptr;
    SetupLayoutPlotSettings(layout.get(), area);
    return true;
}

void CCadToPdfExporter::PreparePage(int index) {
    // The result is dropped here because this callback returns nothing; BeginPage repeats the
    // set-up and reports a failure.
    SetupPageLayout(index);
}

bool CCadToPdfExporter::BeginPage(int index, const OdGsPageParams&, bool) {
    // m_cancel is set only while ExportToFile runs, so a preview rendered through ExportPdf is not
    // stopped by it.
    if (m_cancel && *m_cancel)
        return false;
    return SetupPageLayout(index);
}

void CCadToPdfExporter::FillParams(PDFExportParams& kit, bool preview) const {
    kit.setDatabase(m_db.get());
    const int mode = m_params->m_colorMode;
    // Any mode other than 1 and 2 keeps the drawing's colours.
    kit.setColorPolicy(mode == 1 ? PDFExportParams::kGrayscale
                                 : mode == 2 ? PDFExportParams::kMono : PDFExportParams::kNoPolicy);
    kit.setBackground(m_params->m_bkgColor);
    const bool wholeLayout = m_areas.empty();
    // Files embed their fonts; previews draw all text as geometry; only whole layouts zoom to extents.
    kit.setExportFlags(preview ? (wholeLayout ? 0xD0E : 0x50E) : (wholeLayout ? 0xD49 : 0x549));
    kit.setTitle(OdString(TitleOfFileName(m_db->getFilename().str()).c_str()));
    kit.setAuthor(L"QZPlanora");
    kit.setCreator(L"QZPlanora");
    kit.setGeomDPI(600);
    kit.setLineWeightScale(m_params->m_lineWeight >= 0.1 ? 1.0 : 0.0);
}

int CCadToPdfExporter::ExportPdf(const std::wstring& path, std::string* sink, bool preview,
                                 const std::function<void(float)>& progress) {
    (void)progress;  // an export reports no progress of its own
    if (!m_db || !m_params)
        return 0;
    OdSmartPtr<OdPdfExportModule> module(
        dynamic_cast<OdPdfExportModule*>(odrxDynamicLinker()->loadModule(L"TD_PdfExport", true).get()));
    if (!module)
        return 0;
    // The views go into the database first, since the pages are computed and exported from the
    // database and not from the helper.
    if (m_helper)
        m_helper->writeViewsToDatabase();
    PDFExportParams kit;
    FillParams(kit, preview);
    // Stays null for a single page: its plot settings are written directly below, and no page
    // callback, and so no cancel test, takes part.
    OdPdfExportPageReactor* reactor = nullptr;
    if (!m_layoutNames.empty()) {
        // Only positions that have both a name and an area become pages; the longer list is cut.
        const std::size_t n = std::min(m_layoutNames.size(), m_areas.size());
        std::vector<std::wstring> names;
        std::vector<std::shared_ptr<OdGsDCRectDouble>> areas;
        for (std::size_t i = 0; i < n; ++i) {
            const OdDbObjectId id = m_db->findLayoutNamed(OdString(m_layoutNames[i].c_str()));
            OdDbLayoutPtr layout = OdDbLayout::cast(id.openObject(OdDb::kForWrite));
            // A name that no longer opens as a layout is skipped and the rest still go out.
            if (!layout)
                continue;
            const TPageLayout page = ComputePageLayout(layout.get(), m_areas[i].get(), *m_params);
            names.push_back(m_layoutNames[i]);
            areas.push_back(m_areas[i]);
            // layouts() and pageParams() get one entry each per page and must stay the same length
            // and in the same order.
            kit.layouts().push_back(OdString(m_layoutNames[i].c_str()));
            kit.pageParams().push_back(PageEntryOf(page));
        }
        if (names.empty())
            return 0;
        // The stored lists shrink to the pages really passed on, so the reactor's index fits them.
        // With F1, F2, F3 and F2 missing, page 1 is F3; the old list would set up F2 for it.
        m_layoutNames = std::move(names);
        m_areas = std::move(areas);
        reactor = this;
    } else {
        // Opened for writing because its plot settings are changed; the pointer is released at the
        // end of this block, before the exporter runs.
        OdDbLayoutPtr layout = OdDbLayout::cast(m_db->currentLayoutId().openObject(OdDb::kForWrite));
        if (!layout)
            return 0;
        const TPageLayout page = SetupLayoutPlotSettings(layout.get(), m_areas.empty() ? nullptr : m_areas[0].get());
        kit.layouts().push_back(layout->getLayoutName());
        kit.pageParams().push_back(PageEntryOf(page));
    }
    OdPdfExportPtr exporter = module->create();
    if (!exporter) {
        LogDebug(L"Cannot create Pdf Exporter");
        return 0;
    }
    if (sink)
        kit.setOutputBuffer(sink);
    else
        kit.setOutput(OdString(path.c_str()));
    unsigned result = 0;
    try {
        // The context's kit lock covers just the kit call. It is released on leaving the try
        // block, also by an exception, so the handler logs without holding it.
        std::lock_guard lock(CODAContext::GetInstance()->m_kitLock);
        result = exporter->exportPdf(kit, reactor);
    } catch (const OdError& error) {
        LogDebug(L"CAD convert PDF faile:%s", error.description().c_str());
        return 0;
    }
    // The kit answers 0 for success, the opposite of this method's own result.
    if (result != 0) {
        LogDebug(L"ExportPdf error returned:%s", exporter->exportErrorToString(result).c_str());
        return 0;
    }
    return 1;
}

int CCadToPdfExporter::ExportToFile(const std::wstring& path, const int* cancel,
                                    const std::function<void(float)>& progress) {
    m_cancel = cancel;
    int result = 0;
    try {
        // The earlier file stays until the new one is complete.
        WriteFileReplacing(path, [&](const std::wstring& temp) {
            result = ExportPdf(temp, nullptr, false, progress);
            // Turns the plain 0 into an exception, which makes WriteFileReplacing leave without
            // putting the temporary file in place.
            if (!result)
                throw OdError(eFileWriteError);
        });
    } catch (const OdError&) {
        // Also covers a failure after a good export, when result is already 1 but the file could
        // not be put in place.
        result = 0;
    }
    // The flag belongs to the caller and may be gone after this call, so the pointer is not kept.
    m_cancel = nullptr;
    return result;
}

std::shared_ptr<CQZImageData> CCadToPdfExporter::RenderPreviewImage(int width, int height) {
    // The module held by the context is used when there is one; otherwise it is loaded for this
    // call.
    OdRxModulePtr module = CODAContext::GetInstance()->m_pdfToRasterModule;
    if (!module)
        module = odrxDynamicLinker()->loadModule(L"RxPdfToRasterServices", true);
    OdPdfToRasterServicesPtr service = OdPdfToRasterServices::cast(module.get());
    if (!service)
        return nullptr;
    // The converter is obtained before the export, so a missing raster service ends the call
    // before the costly part.
    OdPdf2ImageConverterPtr converter = service->createConverter();
    if (!converter)
        return nullptr;
    std::string pdf;
    // Reserves 2 MiB so that the buffer seldom has to move while the PDF is written into it.
    pdf.reserve(0x200000);
    if (!ExportPdf(std::wstring(), &pdf, true, [](float) {}))
        return nullptr;
    double pw = 0, ph = 0;
    if (!converter->pageSizeOfData(pdf, 0, pw, ph))
        return nullptr;
    // The size is read back from the finished PDF, so it includes the turn of a landscape page. A
    // page without a usable size gives 0 and no picture.
    const int dpi = PreviewResolution(int(pw), int(ph), width, height);
    if (dpi <= 0)
        return nullptr;
    OdGiRasterImagePtr image = converter->convertPdfDataToRaster(pdf, 0, dpi);
    if (!image)
        return nullptr;
    auto data = std::make_shared<CQZImageData>();
    AssignImageData(*data, image, 1);
    return data;
}
