// The print engine of one open drawing: the plot devices and papers, orientation, colour, lineweights,
// scale and margins written into the current layout's plot settings (and kept in the viewer's
// configuration), the printer's device context, the preview image and the print jobs. Every change it
// makes to the drawing is taken back when it goes.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/db/DbLayout.h"
#include "kit/db/DbPlotSettingsValidator.h"
#include "kit/render/GsLayoutHelper.h"
#include "output/CadPrintGpBitmap.h"
#include "platform/print/WinSpool.h"

// Four print margins in millimetres.
struct CRectDB {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// The printer's page in device pixels: size, resolution (dpi) and unprintable margins.
struct TCadPrintPaperSizeOfPixel {
    int width = 0, height = 0;
    int dpiX = 0, dpiY = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
};

using TPrintProgress = std::function<void(float)>;

// The printer device context of one job, preview or measurement; never kept.
struct TCadPrintDCInfo {
    TCadPrintDCInfo() = default;
    ~TCadPrintDCInfo();
    TCadPrintDCInfo(const TCadPrintDCInfo&) = delete;
    TCadPrintDCInfo& operator=(const TCadPrintDCInfo&) = delete;

    std::wstring device;
    int paperWidth = 0, paperHeight = 0;  // millimetres, the paper's own (portrait) size
    int portrait = 0;
    int monochrome = 0;
    int copies = 1;
    std::wstring driver;
    std::wstring port;
    HGLOBAL devModeHandle = nullptr;
    std::vector<unsigned char> devModeCopy;
    HDC dc = nullptr;
    int docStarted = 0, pageStarted = 0;
    RECT printable{};      // physical-page pixels
    RECT unprintable{};    // margins in pixels: left, top, right, bottom
    int physicalWidth = 0, physicalHeight = 0;
    std::shared_ptr<RECT> clipBox;
    int dpiX = 1, dpiY = 1;

    bool Open();
    void Close();
    bool LoadDevMode();
    // The DEVMODE paper number of the record's paper; DMPAPER_USER when the driver has none that size.
    short FindPaperId() const;
};

class CCadPrinter : public std::enable_shared_from_this<CCadPrinter> {
public:
    CCadPrinter(OdDbDatabasePtr database, OdGsLayoutHelperPtr layoutHelper);
    ~CCadPrinter();
    CCadPrinter(const CCadPrinter&) = delete;
    CCadPrinter& operator=(const CCadPrinter&) = delete;

    void SetPrinter(const std::wstring& name);
    void SetPaper(const std::wstring& localeName);
    void SetPortrait(bool portrait);
    void SetColorType(int type);
    void SetLineweightEnabled(bool enabled);
    void SetUseGdiPrint(bool vector);
    void SetFitToPaper();
    void SetCustomScale(bool millimeters, double numerator, double denominator);
    bool IsScaleForFitToPaper() const;
    void GetCustomPrintScaleParam(int& millimeters, double& numerator, double& denominator);
    bool IsPlotAreaTypeForDisplay() const;
    bool IsPlotAreaTypeForExtents() const;
    bool IsPlotAreaTypeForWindow() const;
    // Sets the plot type (display, extents, window) through the validator.
    void SetPlotType(OdDbPlotSettings::PlotType type);
    void SetPlotWindow(double xmin, double ymin, double xmax, double ymax);

    std::pair<int, int> GetPaperSizeOfPixel();
    // An unprintable margin of pixels at dpi in millimetres, rounded up to the next hundredth.
    static double MarginToMm(int pixels, int dpi);
    CRectDB GetPrinterMargins();
    bool ShowPrinterProperties(HWND owner);
    // The page as a picture at ratio / 100000 of the printer's resolution; null on failure.
    std::shared_ptr<CCadPrintGpBitmap> MakePrintData(int ratio);

    // One page of the current print area. cancel is set by the caller's thread, failed by the job.
    void Print(const std::wstring& jobName, std::atomic<int>* cancel, int* failed, TPrintProgress progress);
    // One page per rectangle (plot window areas: x min, y min, x max, y max).
    void PrintMoreRect(const std::wstring& jobName, const std::vector<std::array<double, 4>>& rects,
                       std::atomic<int>* cancel, int* failed, TPrintProgress progress);

    // What the dialog reads and writes.
    const std::vector<std::wstring>& DeviceNames() const { return m_deviceNames; }
    const std::wstring& CurrentDevice() const { return m_currentDevice; }
    const std::vector<std::wstring>& MediaNames() const { return m_mediaNames; }
    const std::wstring& CurrentMedia() const { return m_currentMedia; }
    bool IsPortrait() const { return m_portrait != 0; }
    int ColorType() const { return m_colorType; }
    bool PrintsLineweights() const { return m_printLineweights != 0; }
    bool UsesGdiPrint() const { return m_vectorPrinting != 0; }
    OdDbPlotSettings* PlotSettings() const { return m_plotSettings.get(); }
    OdDbPlotSettingsValidator* Validator() const { return m_validator.get(); }
    OdDbDatabase* Database() const { return m_database.get(); }
    OdGsLayoutHelper* ScreenHelper() const { return m_layoutHelper.get(); }

    int copies = 1;
    CRectDB userMargins;

    // Where a page maps onto the printer's page (pixels): the whole page, the part that may be
    // printed, the rectangle the drawing fills.
    struct TPrintViewSetup {
        int pageWidth = 0, pageHeight = 0;
        RECT clip{};
        RECT drawing{};
    };
    TPrintViewSetup SetupPrintView(const TCadPrintDCInfo& record, OdGsLayoutHelper* printHelper, int ratio,
                                   int dpiX, int dpiY);

    // Draws one page into the record's page DC (tests put a stand-in for the kit's drawing here).
    using PageDrawer = std::function<bool(CCadPrinter&, TCadPrintDCInfo&, std::atomic<int>*, TPrintProgress)>;
    static void SetPageDrawerForTesting(PageDrawer drawer);

    // The raster page's tiles: page DC, drawing rectangle in DC pixels, a bitmap device set up for it.
    static bool GenerateTiles(HDC dc, const RECT& rect, OdGsLayoutHelper* helper, std::atomic<int>* cancel,
                              const TPrintProgress& progress);
    // The tiles a drawing rectangle is cut into: where each is requested from the device and where it
    // lands in the DC, in the order they are made.
    struct TTile {
        OdGsDCRect request;
        int x = 0, y = 0;
    };
    static std::vector<TTile> PlanTiles(const RECT& rect, OdGsDCRect* deviceRect = nullptr);

    bool PrintPageVector(TCadPrintDCInfo& record, std::atomic<int>* cancel, TPrintProgress progress);
    bool PrintPageRaster(TCadPrintDCInfo& record, std::atomic<int>* cancel, TPrintProgress progress);
    std::shared_ptr<CCadPrintGpBitmap> RenderRasterImage(TCadPrintDCInfo& record, int ratio, std::atomic<int>* cancel,
                                                         TPrintProgress progress);
    OdGsLayoutHelperPtr CreateBitmapDevice(OdColorConverterCallback* colors, int dpiX, int dpiY, bool grayscale,
                                           std::atomic<int>* cancel);
    OdGsLayoutHelperPtr CreateGdiDevice(HDC dc, OdColorConverterCallback* colors, int dpiX, int dpiY, bool grayscale,
                                        std::atomic<int>* cancel);

private:
    bool LoadDeviceList();
    static bool EnumPrinters();
    bool SelectInitialPrinter();
    bool LoadMediaList();
    bool SelectInitialMedia();
    void ApplyPlotDevice(std::wstring& device, const std::wstring& canonicalMedia, bool keepPaper);
    std::wstring GetCanonicalMediaName(const std::wstring& localeName);
    void ApplyDevMode(const DEVMODEW* devMode);
    void FillRecord(TCadPrintDCInfo& record, int recordCopies) const;
    bool FillPixelCache();
    // Opens the printer's DC and starts the document; false (the failure flag set unless the user
    // cancelled the save dialog of the built-in printer) when either cannot be done.
    bool StartJob(const std::wstring& jobName, TCadPrintDCInfo& record, int* failed);
    bool DrawPage(TCadPrintDCInfo& record, std::atomic<int>* cancel, TPrintProgress progress);
    // Copies the on-screen view into its viewport so the print shows what the screen shows (the screen's
    // own views are only read, so nothing needs putting back; the engine's undo takes the copy back).
    void ShareScreenView();

    OdDbDatabasePtr m_database;
    OdGsLayoutHelperPtr m_layoutHelper;
    std::vector<std::wstring> m_deviceNames;
    std::wstring m_currentDevice;
    std::vector<std::wstring> m_mediaNames;
    std::wstring m_currentMedia;
    std::shared_ptr<TCadPrintPaperSizeOfPixel> m_pixelCache;
    int m_portrait = 0;
    int m_colorType = 4;
    int m_printLineweights = 0;
    int m_vectorPrinting = 1;
    OdSmartPtr<OdDbLayout> m_layout;
    OdDbPlotSettingsPtr m_plotSettings;
    OdDbPlotSettingsValidatorPtr m_validator;
    bool m_undoStarted = false;
};
