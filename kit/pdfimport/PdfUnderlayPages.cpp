/*
 * Reads one PDF page as flat geometry by taking a fresh importer through its fixed order of calls:
 * properties first, then loadDocument, loadPage and readPage. "Database" stays unset because no
 * entities are made, and a step that fails gives null.
 */
#include "kit/pdfimport/PdfUnderlayPages.h"

#include "kit/pdfimport/PdfImport.h"
#include "kit/runtime/RxVariantValue.h"

ODRX_CONS_DEFINE_MEMBERS(OdPdfUnderlayPages, OdGiPdfUnderlayPages)

std::shared_ptr<const OdGiUnderlayPage> OdPdfUnderlayPages::readPage(const OdString& path, int page) {
    OdPdfImportPtr importer = OdPdfImport::createObject();
    OdRxDictionary* props = importer->properties();
    props->putAt(L"PdfPath", OdRxVariantValue(path));
    // Passed on unchanged, so page counts from 1 here.
    props->putAt(L"PageNumber", OdRxVariantValue(std::int32_t(page)));
    if (importer->loadDocument() != OdPdfImport::success || importer->loadPage() != OdPdfImport::success)
        return nullptr;
    auto content = std::make_shared<OdGiUnderlayPage>();
    if (importer->readPage(*content) != OdPdfImport::success)
        return nullptr;
    return content;
}

OdRxModule* odPdfUnderlayPagesModuleEntry() {
    return new OdPdfUnderlayPages();
}
