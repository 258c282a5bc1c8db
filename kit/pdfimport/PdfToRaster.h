#pragma once
// The module "RxPdfToRasterServices": pages of a PDF file rendered to bitmaps through MuPDF.
#include <string>

#include "kit/gi/GiRasterImage.h"
#include "kit/runtime/RxModule.h"

class OdPdf2ImageConverter : public OdRxObject {
    ODRX_DECLARE_MEMBERS(OdPdf2ImageConverter);

public:
    OdPdf2ImageConverter() = default;
    // Pages in the file; 0 when it cannot be read (or the password does not open it).
    int pageCount(const OdString& path, const OdString& password = OdString());
    // Page (0-based) at dpi on white paper, 24 bits blue-green-red, rows top-down; null when the file,
    // the page or the resolution cannot be rendered (pictures above 2^28 pixels are refused).
    OdGiRasterImagePtr convertPdfToRaster(const OdString& path, int page, double dpi,
                                          const OdString& password = OdString());
    // A page's size in points; false when the file or the page cannot be read.
    bool pageSize(const OdString& path, int page, double& widthPt, double& heightPt,
                  const OdString& password = OdString());

    // The same for a PDF held in memory (a preview the PDF export wrote into a buffer).
    int pageCountOfData(const std::string& pdf, const OdString& password = OdString());
    OdGiRasterImagePtr convertPdfDataToRaster(const std::string& pdf, int page, double dpi,
                                              const OdString& password = OdString());
    bool pageSizeOfData(const std::string& pdf, int page, double& widthPt, double& heightPt,
                        const OdString& password = OdString());
};
using OdPdf2ImageConverterPtr = OdSmartPtr<OdPdf2ImageConverter>;

class OdPdfToRasterServices : public OdRxModule {
    ODRX_DECLARE_MEMBERS(OdPdfToRasterServices);

public:
    OdPdfToRasterServices() = default;
    virtual OdPdf2ImageConverterPtr createConverter();
};
using OdPdfToRasterServicesPtr = OdSmartPtr<OdPdfToRasterServices>;

OdRxModule* odPdfToRasterModuleEntry();
