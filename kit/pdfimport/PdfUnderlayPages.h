#pragma once
// The PDF reader of underlays: a page read by the importer's own reading of a page, as flat geometry.
#include "kit/gi/GiUnderlay.h"

class OdPdfUnderlayPages : public OdGiPdfUnderlayPages {
    ODRX_DECLARE_MEMBERS(OdPdfUnderlayPages);

public:
    OdPdfUnderlayPages() = default;
    std::shared_ptr<const OdGiUnderlayPage> readPage(const OdString& path, int page) override;
};

// The module's entry; odPdfImportRegisterModule offers it to the linker beside the importer's.
OdRxModule* odPdfUnderlayPagesModuleEntry();
