#pragma once
// The kit's PDF importer ("TD_PdfImport"): a page of a PDF becomes entities of a drawing. Vector paths
// become lines, polylines and splines (Bezier curves kept exactly as cubic splines), filled areas solid
// hatches, text text entities with a style per font, pictures raster images (written as PNG files into
// the "ImageFolder" property's folder, the host's temporary folder when empty).
//
// Properties, set by name on properties(): "PdfPath" (string), "Password" (string, optional),
// "PageNumber" (from 1), "InsertionPointX"/"InsertionPointY" (where the page's lower-left corner goes),
// "Database" (the target), "UseClipping", "UsePageBorderClipping", "UseImageClipping" (bool),
// "ImageFolder" (string). Drawing units are millimetres of the page.
#include <memory>

#include "kit/runtime/RxDictionary.h"
#include "kit/runtime/RxModule.h"

struct OdGiUnderlayPage;

class OdPdfImport : public OdRxObject {
    ODRX_DECLARE_MEMBERS(OdPdfImport);

public:
    enum ImportResult {
        success = 0,
        fail = 1,
        bad_password = 2,
        bad_file = 3,
        bad_database = 4,
        encrypted_file = 5,
        invalid_page_number = 6,
        image_file_error = 7,
        no_objects_imported = 8,
        document_not_loaded = 9,
        page_not_loaded = 10
    };

    OdPdfImport();
    ~OdPdfImport() override;

    OdRxDictionary* properties() const { return m_props.get(); }
    // Reads the file of "PdfPath" into memory and opens it; a damaged file gives bad_file, a file that
    // needs a password other than "Password" bad_password.
    ImportResult loadDocument();
    // Opens the page of "PageNumber" of the loaded document.
    ImportResult loadPage();
    // Adds the loaded page to the model space of "Database" at the insertion point.
    ImportResult import();
    // The loaded page as flat geometry in millimetres, its lower-left corner at the origin: what import
    // would add, for showing the page without entities (an underlay's page). Clipping as for import.
    ImportResult readPage(OdGiUnderlayPage& page);

    int pageCount() const;
    // Size of the loaded page in drawing units (0 before loadPage).
    double pageWidth() const;
    double pageHeight() const;
    // Entities the last import added.
    int importedCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    OdRxDictionaryPtr m_props;
};
using OdPdfImportPtr = OdSmartPtr<OdPdfImport>;

class OdPdfImportModule : public OdRxModule {
    ODRX_DECLARE_MEMBERS(OdPdfImportModule);

public:
    OdPdfImportModule() = default;
    virtual OdPdfImportPtr create();
};
using OdPdfImportModulePtr = OdSmartPtr<OdPdfImportModule>;

// The module's entry, for the program's module map; odPdfImportRegisterModule offers it to the linker.
OdRxModule* odPdfImportModuleEntry();
void odPdfImportRegisterModule();
