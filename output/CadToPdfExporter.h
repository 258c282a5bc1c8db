// Export of a drawing to PDF through the kit's PDF module: a whole drawing file, what a view shows (or
// an area of it), or one page per frame of a layout; into a file or into memory for a preview
// picture. Paper, margins, rotation and plot area go into the layout's plot settings first; the
// changes to an open drawing are undone when the exporter goes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/QZImageData.h"
#include "kit/db/CmColor.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbLayout.h"
#include "kit/gs/GsDefs.h"
#include "kit/render/GsLayoutHelper.h"
#include "kit/render/PdfExport.h"

class CQZDbHostAppServices;

// The PDF export settings; shared, not copied, by the opener, the settings window and the exporter.
struct TCad2PdfExportParam {
    int m_colorMode = 2;               // 0 true colour, 1 grey, 2 black and white
    ODCOLORREF m_bkgColor = 0xFFFFFF;  // page background
    double m_lineWeight = 0.0;         // lineweights plotted from 0.1 on
    int m_paperSizeType = 0;           // row of the paper table
    int m_isPortrait = 0;              // 1 portrait, 0 landscape
    // The media name of the paper size type: "A4", "A0"... or "CustomPaperSize".
    std::wstring GetPaperName() const;
};

// Width and height of a paper in millimetres.
struct CSizeDB {
    double m_width = 0;
    double m_height = 0;
};

// The table's upright size; null for the automatic paper (1) and types outside the table.
std::shared_ptr<CSizeDB> GetPaperSizeOfType(int paperSizeType);

// The settings from the viewer configuration; a colour mode outside 0..2 or a paper type outside
// 0..12 is corrected there as well and the configuration saved once.
std::shared_ptr<TCad2PdfExportParam> LoadPdfExportParam();

class CCadToPdfExporter : public OdPdfExportPageReactor {
public:
    CCadToPdfExporter(const std::wstring& drawingPath, std::shared_ptr<TCad2PdfExportParam> params,
                      const std::function<void(float)>& progress);
    CCadToPdfExporter(OdDbDatabase* db, OdGsLayoutHelper* helper, std::shared_ptr<OdGsDCRectDouble> area,
                      std::shared_ptr<TCad2PdfExportParam> params);
    CCadToPdfExporter(OdDbDatabase* db, OdGsLayoutHelper* helper, const std::vector<std::wstring>& layoutNames,
                      const std::vector<std::shared_ptr<OdGsDCRectDouble>>& areas,
                      std::shared_ptr<TCad2PdfExportParam> params);
    ~CCadToPdfExporter();
    CCadToPdfExporter(const CCadToPdfExporter&) = delete;
    CCadToPdfExporter& operator=(const CCadToPdfExporter&) = delete;

    // 1 written, 0 not. The file is written under another name and put in place whole: a failed or
    // cancelled export leaves an earlier file as it was and no partial one. cancel (may be null) is
    // read between the pages of a frame export.
    int ExportToFile(const std::wstring& path, const int* cancel, const std::function<void(float)>& progress);
    // The first page fitted into width x height pixels; null when nothing could be rendered.
    std::shared_ptr<CQZImageData> RenderPreviewImage(int width, int height);
    // The export into the file at path, or into memory (sink) when path is empty.
    int ExportPdf(const std::wstring& path, std::string* sink, bool preview, const std::function<void(float)>& progress);

    struct TPageLayout {
        double width = 0, height = 0;
        double left = 0, top = 0, right = 0, bottom = 0;
        int portrait = 0;
    };
    // Paper (upright) and margins that centre the area's proportions; the layout's extents stand for
    // a missing area of the automatic paper.
    static TPageLayout ComputePageLayout(OdDbLayout* layout, const OdGsDCRectDouble* area,
                                         const TCad2PdfExportParam& params);
    TPageLayout SetupLayoutPlotSettings(OdDbLayout* layout, const OdGsDCRectDouble* area);
    // Dots per inch at which the plot window is grown by one pixel on each side.
    static double PlotWindowResolution(double paperWidth, double paperHeight);
    // The kit's page entry of a computed page: A4 upright without margins when it does not fit. A
    // landscape page is the upright paper turned a quarter round: its height runs across the page
    // and its top and bottom margins become the sides.
    static OdGsPageParams PageEntryOf(const TPageLayout& page);
    // The document title of a drawing file name.
    static std::wstring TitleOfFileName(const std::wstring& fileName);
    // The resolution a page of pw x ph points is rendered at to fit into width x height pixels.
    static int PreviewResolution(int pw, int ph, int width, int height);

    void preparePage(int index) override { PreparePage(index); }
    bool beginPage(int index, const OdGsPageParams& page, bool lastPage) override {
        return BeginPage(index, page, lastPage);
    }
    void endPage(int index) override { EndPage(index); }
    void PreparePage(int index);
    bool BeginPage(int index, const OdGsPageParams& page, bool flag);
    void EndPage(int) {}

    OdDbDatabase* Database() const { return m_db.get(); }
    const std::vector<std::wstring>& LayoutNames() const { return m_layoutNames; }
    std::shared_ptr<TCad2PdfExportParam> Params() const { return m_params; }

private:
    bool SetupPageLayout(int index);
    void FillParams(PDFExportParams& kit, bool preview) const;

    OdSmartPtr<CQZDbHostAppServices> m_services;
    OdDbDatabasePtr m_db;
    OdGsLayoutHelperPtr m_helper;
    std::vector<std::wstring> m_layoutNames;
    std::vector<std::shared_ptr<OdGsDCRectDouble>> m_areas;
    std::shared_ptr<TCad2PdfExportParam> m_params;
    const int* m_cancel = nullptr;
    bool m_undoWasDisabled = false;
};

std::shared_ptr<CCadToPdfExporter> CreatePdfExporterForFile(const std::wstring& drawingPath,
                                                            std::shared_ptr<TCad2PdfExportParam> params,
                                                            const std::function<void(float)>& progress);
