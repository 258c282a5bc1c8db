#pragma once
// Underlays (PDF, DWF, DGN): a page of another file shown under the drawing like a block reference. The
// frame (the clip boundary, or the page's edge) always shows; a PDF page's vector content shows inside
// it when the file is found and the PDF module is in the build. The page is read once per file and
// page (until the file changes), not at every regeneration.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/db/CmColor.h"
#include "kit/db/DbObjectId.h"
#include "kit/ge/GePoint2d.h"
#include "kit/ge/GePoint3d.h"
#include "kit/ge/GeVector3d.h"
#include "kit/gi/GiDisplayList.h"
#include "kit/runtime/RxModule.h"

class OdDbEntity;
class OdGiDbVectorizer;

// What a page shows, flat, in millimetres of the page with its lower-left corner at the origin (y up).
struct OdGiUnderlayPage {
    struct Item {
        enum Kind : std::uint8_t { kStroke, kFill, kText, kImage };
        Kind kind = kStroke;
        OdCmEntityColor color;                 // the page's black is the foreground colour (index 7)
        std::int16_t lineWeight = 0;           // strokes, hundredths of a millimetre
        std::vector<OdGePoint2d> points;       // a stroke's run; a fill's rings one after another; an image's
                                               // visible outline
        std::vector<std::uint32_t> ringSizes;  // fills
        // Texts: capital height, turn in radians, typeface.
        std::wstring text, face;
        bool bold = false, italic = false;
        OdGePoint2d position;
        double height = 0, rotation = 0, widthFactor = 1;
        // Images: the unit square (x right, y down from the top-left) onto the page
        // (x' = m0 x + m2 y + m4, y' = m1 x + m3 y + m5).
        std::shared_ptr<const OdGiImageData> image;
        double m[6] = {1, 0, 0, 1, 0, 0};
    };
    double width = 0, height = 0;
    std::vector<Item> items;
};

// The module that reads PDF pages for underlays (the PDF import layer offers it); loaded by this name.
class OdGiPdfUnderlayPages : public OdRxModule {
    ODRX_DECLARE_MEMBERS(OdGiPdfUnderlayPages);

public:
    OdGiPdfUnderlayPages() = default;
    // The page (from 1) of the PDF file; null when the file is no readable PDF or has no such page.
    virtual std::shared_ptr<const OdGiUnderlayPage> readPage(const OdString& path, int page);
};
using OdGiPdfUnderlayPagesPtr = OdSmartPtr<OdGiPdfUnderlayPages>;

inline constexpr wchar_t kOdGiPdfUnderlayPagesModuleName[] = L"PdfUnderlayPages";

// An underlay reference as its record gives it. Clip points are in the underlay's own units (inches of
// the page at scale 1), in its coordinate system before scale, turn and placement.
struct OdGiUnderlayReference {
    enum Format : std::uint8_t { kPdf, kDwf, kDgn };
    enum Flags : int { kClipped = 1, kOn = 2, kMonochrome = 4, kAdjustForBackground = 8, kClipInside = 16 };
    Format format = kPdf;
    OdDbObjectId definition;
    OdGePoint3d insertion;
    OdGeVector3d scale = OdGeVector3d(1, 1, 1);
    OdGeVector3d normal = OdGeVector3d(0, 0, 1);
    double rotation = 0;  // radians
    int flags = kOn;
    int contrast = 100;
    int fade = 0;
    std::vector<OdGePoint2d> clip;
};

// Draws the underlay e stands for: its frame, and the page inside it clipped by the boundary. A missing,
// damaged or undrawable file draws the frame with the file's name. False when nothing can be drawn.
bool odGiDrawUnderlay(OdGiDbVectorizer* v, const OdDbEntity* e, const OdGiUnderlayReference& underlay);
