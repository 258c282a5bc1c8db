// Export of a drawing, or an area of a view, to a raster image file or an enhanced metafile, and
// previews of the same picture for the image export settings window. The picture is sized by a
// quality level (a pixel budget with the area's proportions) or by a scale in pixels per unit.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/QZImageData.h"
#include "kit/db/CmColor.h"
#include "kit/db/DbDatabase.h"
#include "kit/gi/GiRasterImage.h"
#include "kit/gs/GsDefs.h"
#include "kit/render/GsLayoutHelper.h"
#include "platform/core/WinTypes.h"

class CQZDbHostAppServices;
class C2IColorConversionCallback;

// The image export settings; shared, not copied, by the opener, the settings window and the exporter.
struct TCad2ImgExportParam {
    int m_colorMode = 0;           // 0 true colour, 1 grey, 2 black and white
    ODCOLORREF m_bkgColor = 0;     // picture background
    double m_lineWeight = 0.0;     // below 0.1 no lineweights; from 0.1 the scale of drawn ones
    int m_quality = 0;             // 0 normal, 1 4K, 2 8K pixel budget
    std::wstring m_fileExt = L"jpg";
};

// The settings from the viewer configuration; a colour mode or quality outside 0..2 becomes 0 there
// as well (saved with the next save of the configuration).
std::shared_ptr<TCad2ImgExportParam> LoadImageExportParam();

// Pixels of a picture at each quality level; any other level uses the first.
double ImageQualityPixelBudget(int quality);

class CCadToImgExporter {
public:
    // Reads the drawing file on the calling thread (progress from 0 to 1 while it is read); a drawing
    // that cannot be read is logged and leaves the exporter without one, so every export answers 0.
    CCadToImgExporter(const std::wstring& drawingPath, std::shared_ptr<TCad2ImgExportParam> params,
                      const std::function<void(float)>& progress);
    // Exports what the view's layout helper shows, or the area (display coordinates of its view).
    // Changes that an export makes to the drawing are undone when the exporter goes.
    CCadToImgExporter(OdDbDatabase* db, OdGsLayoutHelper* helper, std::shared_ptr<OdGsDCRectDouble> area,
                      std::shared_ptr<TCad2ImgExportParam> params);
    ~CCadToImgExporter();
    CCadToImgExporter(const CCadToImgExporter&) = delete;
    CCadToImgExporter& operator=(const CCadToImgExporter&) = delete;

    // The view constructor's exporter; device is the view's layout helper.
    static std::shared_ptr<CCadToImgExporter> Create(OdDbDatabase* db, OdRxObject* device,
                                                     std::shared_ptr<OdGsDCRectDouble> area,
                                                     std::shared_ptr<TCad2ImgExportParam> params);

    // 1 written, 0 not. scale > 0: pixels per drawing unit, else the quality decides; longestSide > 0:
    // neither side exceeds it. ".emf" (any case) is a metafile, every other extension a raster file.
    // A failed export leaves no file of its own and an earlier file unchanged.
    int ExportToFile(const std::wstring& path, double scale, int longestSide);
    // The picture fitted into width x height; null when nothing could be rendered.
    std::shared_ptr<CQZImageData> RenderImage(int width, int height);

    // Size of the picture of a field of fw x fh drawing units, and the resolution lineweights are
    // measured at (dots per inch).
    struct TPictureSize {
        int width = 0;
        int height = 0;
        double lineWeightDpi = 96;
    };
    static TPictureSize ComputePictureSize(double fw, double fh, double scale, int quality, const int* requested,
                                           int longestSide);

    OdDbDatabase* Database() const { return m_db.get(); }
    std::shared_ptr<TCad2ImgExportParam> Params() const { return m_params; }

private:
    OdGiRasterImagePtr RenderCore(HDC dc, double scale, const int* requested, bool preview, int longestSide);
    OdGsLayoutHelperPtr CreateExportDevice(C2IColorConversionCallback* callback, HDC dc, ODCOLORREF background);

    OdSmartPtr<CQZDbHostAppServices> m_services;
    OdDbDatabasePtr m_db;
    bool m_undoWasDisabled = false;
    OdGsLayoutHelperPtr m_helper;
    std::shared_ptr<OdGsDCRectDouble> m_area;
    std::shared_ptr<TCad2ImgExportParam> m_params;
};

// The batch converter's and the file-list settings window's exporter of one drawing file.
std::shared_ptr<CCadToImgExporter> CreateImgExporterForFile(const std::wstring& drawingPath,
                                                            std::shared_ptr<TCad2ImgExportParam> params,
                                                            const std::function<void(float)>& progress);
