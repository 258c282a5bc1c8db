// One print page drawn into the printer's page, as vectors or as raster tiles, and the preview.
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/DebugLog.h"
#include "app/PVConfigMgr.h"
#include "app/windows/FakeProgress.h"
#include "kit/db/CmColor.h"
#include "kit/render/BmpTilesGen.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsModule.h"
#include "kithost/KitViewHelpers.h"
#include "kithost/RenderToImage.h"
#include "kithost/VisualizeDevice.h"
#include "output/CadPrinter.h"
#include "output/CadPrinterContext.h"
#include "platform/core/WinError.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiPlus.h"
#include "ui/draw/GpImage.h"

namespace {

constexpr int kTileSize = 1000;
// Pixels added on both sides of a tile when it is drawn and cut off again before it is copied, so
// that whatever lies near a seam is drawn together with its surroundings.
constexpr int kTileOverlap = 8;

// The vector device and the configurable bitmap device do not offer the same properties, so a key
// the device lacks is skipped and the shared setup can name them all.
void SetIfPresent(OdGsDevice* device, const wchar_t* key, const OdVariant& value) {
    if (device->properties() && device->properties()->has(key)) {
        odGsSetProperty(device, key, value);
    }
}

CQZColorConversionCallbackPtr MakeColorConverter(int colorType) {
    CQZColorConversionCallbackPtr colors = CQZColorConversionCallback::createObject();
    colors->m_mode = colorType;
    colors->m_fixedColor = 0xFFFFFF;
    colors->m_backgroundColor = 0xFFFFFF;
    return colors;
}

// Gives null both when nothing could be loaded and when the module is not a graphics module, so
// callers need just one test.
OdGsModulePtr LoadModule(const std::wstring& name) {
    OdRxModulePtr module = odrxDynamicLinker()->loadModule(name.c_str(), true);
    return OdGsModule::cast(module.get());
}

// The view a layout prints through: the paper's overall view or the model's active view.
OdGsView* PrintedView(OdGsLayoutHelper* helper) {
    return helper ? GetActiveGsView(helper) : nullptr;
}

}  // namespace

// Has to run before the print device is created: setupActiveLayoutViews builds the page's views
// from the database, and a later copy would not reach them. Without a screen helper the views
// already stored in the database are printed.
void CCadPrinter::ShareScreenView() {
    if (m_layoutHelper) {
        m_layoutHelper->writeViewsToDatabase();
    }
}

namespace {

// The common part of both devices: properties, context, the layout's views, plot styles, palette.
OdGsLayoutHelperPtr SetUpDevice(CCadPrinter& printer, OdGsDevice* device, OdColorConverterCallback* colors, int dpiX,
                                int dpiY, bool grayscale, std::atomic<int>* cancel, bool raster) {
    // The device takes one resolution for both axes, so the lower one is used: a 600 x 1200 dpi
    // printer gives 600.
    const int dpi = std::min(dpiX, dpiY);
    SetIfPresent(device, L"DoubleBufferEnabled", false);
    SetIfPresent(device, L"EnableSoftwareHLR", true);
    SetIfPresent(device, L"DPI", std::int32_t(dpi));
    SetIfPresent(device, L"UseTextOut", true);
    SetIfPresent(device, L"UseTTFCache", false);
    SetIfPresent(device, L"GradientsAsPolys", true);
    SetIfPresent(device, L"BlocksCache", false);
    SetIfPresent(device, L"EnableMultithread", true);
    // Half the processors, but at least one thread: on a single processor 1 / 2 is 0 and would
    // otherwise leave none.
    SetIfPresent(device, L"MaxRegenThreads", std::int16_t(std::max(1u, odGsProcessorCount() / 2)));
    SetIfPresent(device, L"GDITransparencyMode", std::int8_t(raster ? 2 : 0));
    SetIfPresent(device, L"PlotLineweights", printer.PrintsLineweights());
    if (raster) {
        SetIfPresent(device, L"BitPerPixel", std::int32_t(24));
    } else {
        SetIfPresent(device, L"ClearScreen", false);
        SetIfPresent(device, L"GradientsAsBitmap", true);
        SetIfPresent(device, L"GDIRasterMode", std::int8_t(0));
    }
    if (device->properties() && device->properties()->has(L"ColorConverter")) {
        device->properties()->putAt(L"ColorConverter", colors);
    }
    CCPContextForDbDatabasePtr ctx = odrxCreateObjectAs<CCPContextForDbDatabase>(L"CCPContextForDbDatabase");
    ctx->setDatabase(printer.Database());
    ctx->grayscale = grayscale ? 1 : 0;
    // Makes the context choose by the layout's switch for plotting, not the one for display, when
    // it decides whether plot styles are wanted.
    ctx->setPlotGeneration(true);
    ctx->setLineWeightDisplay(printer.PrintsLineweights() ? 1 : 0);
    ctx->pointLineweight = printer.PrintsLineweights();
    // The context keeps just the pointer and reads the flag during regeneration, so the flag must
    // outlive the drawing of this page. A null pointer means the page cannot be cancelled.
    ctx->abortFlag = cancel;
    ctx->setColorConverter(colors);
    OdGsLayoutHelperPtr helper = OdDbGsManager::setupActiveLayoutViews(device, ctx.get());
    if (helper.isNull()) {
        return helper;
    }
    // The helper tells which layout was set up, so the style table can be loaded only now. It
    // still comes before the first update, which is when the styles are needed.
    OdDbObjectPtr layout = helper->layoutId().openObject();
    ctx->LoadPlotStyleTable(OdDbLayout::cast(layout.get()).get());
    if (raster) {
        device->setLogicalPalette(odcmAcadLightPalette(), 256);
        device->setBackgroundColor(0xFFFFFF);
        ctx->setPaletteBackground(device->getBackgroundColor());
    } else {
        // The kit's palette is shared and constant, so entry 0 is changed to white in a local
        // copy. The background is taken from that same entry, which keeps the two equal.
        ODCOLORREF palette[256];
        std::copy(odcmAcadLightPalette(), odcmAcadLightPalette() + 256, palette);
        palette[0] = 0xFFFFFF;
        device->setLogicalPalette(palette, 256);
        device->setBackgroundColor(palette[0]);
        ctx->setPaletteBackground(0xFFFFFF);
    }
    return helper;
}

}  // namespace

// Tries the module named in the settings, then falls back to the OpenGL one when that name is
// empty or does not load. A null result means that no module, no device or no layout views could
// be had; the helper comes back with its views set up but without a size, which the caller must
// give it.
OdGsLayoutHelperPtr CCadPrinter::CreateBitmapDevice(OdColorConverterCallback* colors, int dpiX, int dpiY,
                                                    bool grayscale, std::atomic<int>* cancel) {
    std::wstring name = CPVConfigMgr::GetInstance()->GetSettingData()->odavdname;
    if (name.empty()) {
        name = L"WinOpenGL.txv";
    }
    OdGsModulePtr module = LoadModule(name);
    if (module.isNull()) {
        name = L"WinOpenGL.txv";
        module = LoadModule(name);
        if (module.isNull()) {
            LogDebugLine(L"Print loadModule[%s] fail", name.c_str());
            return OdGsLayoutHelperPtr();
        }
    }
    LogDebugLine(L"Print loadModule[%s] success", name.c_str());
    OdGsDevicePtr device = module->createBitmapDevice();
    if (device.isNull()) {
        LogDebugLine(L"Print Module[%s] create bitmap device fail", name.c_str());
        return OdGsLayoutHelperPtr();
    }
    return SetUpDevice(*this, device.get(), colors, dpiX, dpiY, grayscale, cancel, true);
}

OdGsLayoutHelperPtr CCadPrinter::CreateGdiDevice(HDC dc, OdColorConverterCallback* colors, int dpiX, int dpiY,
                                                 bool grayscale, std::atomic<int>* cancel) {
    const std::wstring name = L"WinGDI.txv";
    OdGsModulePtr module = LoadModule(name);
    if (module.isNull()) {
        LogDebugLine(L"Print loadModule[%s] fail", name.c_str());
        return OdGsLayoutHelperPtr();
    }
    OdGsDevicePtr device = module->createDevice();
    if (device.isNull()) {
        LogDebugLine(L"Print Module[%s] create device fail", name.c_str());
        return OdGsLayoutHelperPtr();
    }
    // The device draws straight into the caller's DC and does not own it, so the DC must stay open
    // until the device has finished. The handle has to be set before the views are built on the
    // device.
    odGsSetProperty(device.get(), L"WindowHDC", std::int64_t(reinterpret_cast<std::intptr_t>(dc)));
    return SetUpDevice(*this, device.get(), colors, dpiX, dpiY, grayscale, cancel, false);
}

// Works in three units: millimetres on the paper, pixels on the page and drawing units in the
// view. It turns margins and scale into a field of view, aims the printed view at it, and returns
// where that field lands on the page. Besides returning rectangles it therefore changes
// printHelper's views, and it must run before the helper's update. Pixels count from the corner of
// the physical page, not from the printable area.
CCadPrinter::TPrintViewSetup CCadPrinter::SetupPrintView(const TCadPrintDCInfo& record, OdGsLayoutHelper* printHelper,
                                                         int ratio, int dpiX, int dpiY) {
    TPrintViewSetup out;
    const bool portrait = record.portrait != 0;
    // The record holds the upright paper size, so landscape swaps the sides: 210 x 297 becomes W =
    // 297 and H = 210.
    const double W = portrait ? record.paperWidth : record.paperHeight;
    const double H = portrait ? record.paperHeight : record.paperWidth;
    int pageW = record.physicalWidth, pageH = record.physicalHeight;
    RECT unp = record.unprintable;
    double xpm = dpiX / 25.4, ypm = dpiY / 25.4;
    // The products are formed in 64 bits because 30000 pixels times a ratio of 90000 is already
    // beyond a 32-bit int. Pixels per millimetre are then taken from the truncated page size, so
    // the paper still fills the reduced page exactly: 4960 pixels at ratio 20000 give 992, and 992
    // / 210 is about 4.72.
    if (ratio != 100000) {
        pageW = static_cast<int>(static_cast<long long>(pageW) * ratio / 100000);
        pageH = static_cast<int>(static_cast<long long>(pageH) * ratio / 100000);
        unp.left = static_cast<LONG>(static_cast<long long>(unp.left) * ratio / 100000);
        unp.top = static_cast<LONG>(static_cast<long long>(unp.top) * ratio / 100000);
        unp.right = static_cast<LONG>(static_cast<long long>(unp.right) * ratio / 100000);
        unp.bottom = static_cast<LONG>(static_cast<long long>(unp.bottom) * ratio / 100000);
        xpm = W > 0 ? pageW / W : 0;
        ypm = H > 0 ? pageH / H : 0;
    }
    out.pageWidth = pageW;
    out.pageHeight = pageH;

    OdDbPlotSettings* ps = m_plotSettings.get();
    const OdDbPlotSettings::PlotType type = ps ? ps->plotType() : OdDbPlotSettings::kDisplay;
    // Without plot settings the page is treated as fitted, centred and metric. Scale type 0 of the
    // standard scales is the one that fits the drawing to the paper.
    bool fit = ps ? (ps->useStandardScale() && ps->stdScaleType() == 0) : true;
    bool centred = ps ? ps->plotCentered() : true;
    const bool metric = ps ? ps->plotPaperUnits() != OdDbPlotSettings::kInches : true;

    double ml = std::max(0.0, userMargins.left), mt = std::max(0.0, userMargins.top);
    double mr = std::max(0.0, userMargins.right), mb = std::max(0.0, userMargins.bottom);
    // The margins are given for the upright sheet and turn with it. Left 5, top 10, right 15 and
    // bottom 20 become left 10, top 15, right 20 and bottom 5 on a landscape page.
    if (!portrait) {
        const double l = ml, t = mt, r = mr, b = mb;
        ml = t;
        mr = b;
        mt = r;
        mb = l;
    }
    if (ml + mr >= W) {
        ml -= ml / 10;
        mr -= mr / 10;
    }
    if (mt + mb >= H) {
        mt -= mt / 10;
        mb -= mb / 10;
    }

    // Paper units per drawing unit: a custom scale of 1 to 100 gives 0.01. A zero denominator or a
    // standard scale that is not positive falls back to 1, so the divisions by scale further down
    // have no zero from here. When fitting, this value is replaced later.
    double scale = 1;
    if (ps && ps->useStandardScale()) {
        scale = ps->getStdScale() > 0 ? ps->getStdScale() : 1;
    } else if (ps) {
        double n = 1, d = 1;
        ps->getCustomPrintScale(n, d);
        scale = d != 0 ? n / d : 1;
    }

    const int rightEdge = static_cast<int>((W - mr) * xpm), bottomEdge = static_cast<int>((H - mb) * ypm);
    const int leftEdge = static_cast<int>(ml * xpm), topEdge = static_cast<int>(mt * ypm);
    const int areaW = rightEdge - leftEdge, areaH = bottomEdge - topEdge;
    RECT print{};
    double rx = 1, ry = 1;
    if (record.clipBox) {
        RECT c = *record.clipBox;
        if (ratio != 100000) {
            c.left = static_cast<LONG>(static_cast<long long>(c.left) * ratio / 100000);
            c.top = static_cast<LONG>(static_cast<long long>(c.top) * ratio / 100000);
            c.right = static_cast<LONG>(static_cast<long long>(c.right) * ratio / 100000);
            c.bottom = static_cast<LONG>(static_cast<long long>(c.bottom) * ratio / 100000);
        }
        // With a clip box the area between the margins is squeezed into the box, and rx and ry are
        // the factors. A box from 100 to 1100 over an area 2000 wide gives rx = 0.5; a margin edge
        // at 60 with 20 unprintable pixels then puts print.left at 100 + 40 * 0.5 = 120.
        rx = areaW != 0 ? double(c.right - c.left) / areaW : 1;
        ry = areaH != 0 ? double(c.bottom - c.top) / areaH : 1;
        print.left = c.left + static_cast<LONG>((leftEdge - unp.left) * rx);
        print.right = c.right - static_cast<LONG>((static_cast<int>(mr * xpm) - unp.right) * rx);
        print.top = c.top + static_cast<LONG>((topEdge - unp.top) * ry);
        print.bottom = c.bottom - static_cast<LONG>((static_cast<int>(mb * ypm) - unp.bottom) * ry);
    } else {
        // Without a clip box the stricter limit wins on each side: a margin edge at 60 pixels with
        // 100 unprintable pixels starts the print area at 100.
        print.left = std::max<LONG>(leftEdge, unp.left);
        print.top = std::max<LONG>(topEdge, unp.top);
        print.right = std::min<LONG>(pageW - unp.right, rightEdge);
        print.bottom = std::min<LONG>(pageH - unp.bottom, bottomEdge);
    }

    OdGsView* view = PrintedView(printHelper);
    // Only the printed view goes onto the page: the other tiled viewports of the model stay off it.
    if (printHelper && printHelper->isModelLayout()) {
        // Paper layouts skip this loop, because there the other views are the viewports that
        // belong on the sheet.
        for (int i = 0; i < printHelper->numViews(); ++i) {
            if (OdGsView* other = printHelper->viewAt(i); other && other != view) {
                other->hide();
            }
        }
    }
    double Fw = 1, Fh = 1;
    if (view) {
        const OdGePoint3d T = view->target();
        OdGeVector3d D = view->position() - T;
        // D points from the target towards the eye. If both coincide there is no direction to
        // normalise, so a look straight down from distance 1 is assumed.
        const double distance = D.length() > 0 ? D.length() : 1;
        D = D.length() > 0 ? D.normal() : OdGeVector3d::kZAxis;
        const OdGeVector3d up = view->upVector().normal();
        // The view's x axis in world coordinates. In a plan view up is (0, 1, 0) and D is (0, 0,
        // 1), which gives (1, 0, 0).
        const OdGeVector3d across = up.crossProduct(D).normal();
        // The starting values are the view's own field and target. Plot types without a case in
        // the switch below, display among them, print with these unchanged.
        Fw = view->fieldWidth();
        Fh = view->fieldHeight();
        OdGePoint3d C = T;
        auto eyeToWorld = [&](double x, double y) { return T + across * x + up * y; };
        // A window in display coordinates lies along the view's x and up axes from its target (the
        // screen's camera, shared with the page); limits are world coordinates of a plan view.
        auto windowRule = [&](double x0, double y0, double x1, double y1, bool displayCoordinates) {
            const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
            C = displayCoordinates ? eyeToWorld(cx, cy) : OdGePoint3d(cx, cy, T.z);
            // The absolute values let the two corners come in either order.
            Fw = std::fabs(x1 - x0);
            Fh = std::fabs(y1 - y0);
        };
        // The parallel test accepts both directions of the axis, so the sign of z is needed to
        // rule out a view from below.
        const bool plan = D.isParallelTo(OdGeVector3d::kZAxis) && D.z > 0;
        // The drawing's extents as its entities give them now (the saved header may be stale).
        OdGePoint3d extMin(1, 1, 1), extMax(-1, -1, -1);
        if (m_database) {
            OdGeExtents3d ext;
            const bool paper = printHelper && !printHelper->isModelLayout();
            // The space asked for must match the layout being printed. If nothing can be computed,
            // the extents saved in the header are used instead.
            if (m_database->computeExtents(ext, paper)) {
                extMin = ext.minPoint();
                extMax = ext.maxPoint();
            } else {
                extMin = m_database->getEXTMIN();
                extMax = m_database->getEXTMAX();
            }
        }
        auto extentsRule = [&] {
            // A minimum above the maximum marks extents that are not known, as in the starting
            // values 1 and -1. The view's own centre and field are then kept.
            if (extMin.x > extMax.x) {
                return;
            }
            double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
            // The bits of i pick the corner: 5 is binary 101 and means largest x, smallest y,
            // largest z. All eight are projected onto the view's axes because in a tilted view two
            // opposite corners do not bound the box's outline.
            for (int i = 0; i < 8; ++i) {
                const OdGePoint3d p((i & 1) ? extMax.x : extMin.x, (i & 2) ? extMax.y : extMin.y,
                                    (i & 4) ? extMax.z : extMin.z);
                const OdGeVector3d v = p - T;
                const double e[2] = {v.dotProduct(across), v.dotProduct(up)};
                for (int k = 0; k < 2; ++k) {
                    lo[k] = std::min(lo[k], e[k]);
                    hi[k] = std::max(hi[k], e[k]);
                }
            }
            C = eyeToWorld((lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2);
            Fw = hi[0] - lo[0];
            Fh = hi[1] - lo[1];
        };
        switch (type) {
            case OdDbPlotSettings::kLimits:
                // Limits are a flat rectangle in world x and y, which matches the picture only
                // when looking straight down; other views print the extents.
                if (plan && m_database) {
                    const OdGePoint3d a = m_database->getLIMMIN(), b = m_database->getLIMMAX();
                    windowRule(a.x, a.y, b.x, b.y, false);
                } else {
                    extentsRule();
                }
                break;
            case OdDbPlotSettings::kExtents:
                extentsRule();
                break;
            case OdDbPlotSettings::kWindow: {
                double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                // ps cannot be null here, since without plot settings the type is display.
                ps->getPlotWindowArea(x0, y0, x1, y1);
                windowRule(x0, y0, x1, y1, true);
                break;
            }
            case OdDbPlotSettings::kLayout: {
                // The field is what the paper between the margins holds at this scale: 297 mm less
                // two margins of 5 at scale 1 gives 287. The image and plot origins shift the
                // centre. For inches the millimetre values are divided by 25.4.
                Fw = (W - mr - ml) / scale;
                Fh = (H - mb - mt) / scale;
                const OdGePoint2d io = ps->getPaperImageOrigin(), po = ps->getPlotOrigin();
                double cx = Fw / 2 - io.x - po.x / scale, cy = Fh / 2 - io.y - po.y / scale;
                if (!metric) {
                    cx /= 25.4;
                    cy /= 25.4;
                    Fw /= 25.4;
                    Fh /= 25.4;
                }
                C = OdGePoint3d(cx, cy, 0);
                // A layout is placed by its origins and keeps its scale, so the page setup's fit
                // and centring must not move or resize it.
                fit = false;
                centred = false;
                break;
            }
            default:
                break;
        }
        if (type == OdDbPlotSettings::kWindow) {
            LogDebugLine(L"Print window area: centre (%.3f, %.3f) of the view at (%.3f, %.3f), %.3f x %.3f", C.x, C.y,
                         T.x, T.y, Fw, Fh);
        }
        // The centre onto the view plane.
        C = C - D * (C - T).dotProduct(D);
        // A drawing that is one horizontal line has extents of height 0, which would make the fit
        // below divide by zero; a size of 1 stands in.
        if (Fw <= 0) {
            Fw = 1;
        }
        if (Fh <= 0) {
            Fh = 1;
        }
        // The camera keeps its old distance and direction and only moves sideways with the centre.
        const OdGePoint3d camera = C + D * distance;
        view->setView(camera, C, up, Fw, Fh, view->isPerspective() ? OdGsView::kPerspective : OdGsView::kParallel);
        // From here on Fw and Fh are millimetres at scale 1, so they compare directly with the
        // paper. The view above had to be set first, as it needs drawing units.
        if (!metric) {
            Fw *= 25.4;
            Fh *= 25.4;
        }
        const double Pw = W - mr - ml, Ph = H - mb - mt;
        if (fit) {
            // The smaller ratio lets both sides fit: a field of 100 x 200 on 200 x 287 mm gives 2
            // and 1.435, so the scale is 1.435 and the drawing covers 143.5 x 287 mm.
            scale = std::min(Pw / Fw, Ph / Fh);
        } else {
            bool changed = false;
            // At a fixed scale the scale is kept and the field is cut about its centre. A width of
            // 50000 at 0.01 would need 500 mm; on 200 mm of paper the field shrinks to 20000. The
            // view must then be set again, with the inch factor taken back out.
            if (Fw * scale > Pw) {
                Fw = Pw / scale;
                changed = true;
            }
            if (Fh * scale > Ph) {
                Fh = Ph / scale;
                changed = true;
            }
            if (changed) {
                view->setView(camera, C, up, metric ? Fw : Fw / 25.4, metric ? Fh : Fh / 25.4,
                              view->isPerspective() ? OdGsView::kPerspective : OdGsView::kParallel);
            }
        }
        // Centring puts half of the unused paper on each side, (200 - 143.5) / 2 = 28.25 mm in the
        // fit example. Otherwise the drawing starts at the left and top margins.
        const double ox = centred ? (Pw - Fw * scale) / 2 : 0, oy = centred ? (Ph - Fh * scale) / 2 : 0;
        out.drawing.left = static_cast<LONG>((ox + ml) * xpm);
        out.drawing.top = static_cast<LONG>((oy + mt) * ypm);
        out.drawing.right = static_cast<LONG>((Fw * scale + ox + ml) * xpm);
        out.drawing.bottom = static_cast<LONG>((Fh * scale + oy + mt) * ypm);
        // The view fills its whole device, which suits the raster paths, where the device is as
        // large as the drawing rectangle. PrintPageVector replaces this, as its device covers the
        // printable area.
        view->setViewport(OdGePoint2d(0, 0), OdGePoint2d(1, 1));
    }
    if (type == OdDbPlotSettings::kLayout) {
        out.clip = print;
    } else {
        // Without a clip box rx and ry are 1 and adj equals the drawing rectangle, so the clip
        // becomes the overlap of drawing and print area.
        RECT adj;
        adj.left = static_cast<LONG>(out.drawing.left * rx);
        adj.right = adj.left + static_cast<LONG>((out.drawing.right - out.drawing.left) * rx + print.left) - print.left;
        adj.top = static_cast<LONG>(out.drawing.top * ry);
        adj.bottom = adj.top + static_cast<LONG>((out.drawing.bottom - out.drawing.top) * ry + print.top) - print.top;
        out.clip.left = std::max(print.left, adj.left);
        out.clip.top = std::max(print.top, adj.top);
        out.clip.right = std::min(print.right, adj.right);
        out.clip.bottom = std::min(print.bottom, adj.bottom);
    }
    return out;
}

// Cuts the rectangle into squares of kTileSize, column by column. For the usual rectangle with top
// above bottom the rows run from the bottom up. With 2500 x 1500 pixels there are 3 columns and 2
// rows: the first tile lands at y = top + 500, the second at top - 500, so the partly filled tiles
// reach past the top and right edges.
std::vector<CCadPrinter::TTile> CCadPrinter::PlanTiles(const RECT& rect, OdGsDCRect* deviceRect) {
    std::vector<TTile> tiles;
    const long w = rect.right - rect.left, h = rect.bottom - rect.top;
    const long left = std::min(rect.left, rect.right), top = std::min(rect.top, rect.bottom);
    long xStart = 0, xStep = kTileSize;
    if (w < 0) {
        xStart = -w;
        xStep = -kTileSize;
    }
    long yStart = 0, yStep = kTileSize;
    if (h > 0) {
        yStart = h;
        yStep = -kTileSize;
    }
    if (deviceRect) {
        *deviceRect = OdGsDCRect(0, std::labs(w), 0, std::labs(h));
    }
    // Rounds up, so 2500 pixels need 3 tiles and 2000 need 2. A width or height of 0 gives no
    // tiles at all.
    const long columns = (std::labs(w) + kTileSize - 1) / kTileSize;
    const long rows = (std::labs(h) + kTileSize - 1) / kTileSize;
    // A direction with a single tile has no seam and gets no border. GenerateTiles decides its
    // crop by the same test, and the two must agree or the tiles shift by the overlap.
    const long xo = columns >= 2 ? (xStep > 0 ? kTileOverlap : -kTileOverlap) : 0;
    const long yo = rows >= 2 ? (yStep > 0 ? kTileOverlap : -kTileOverlap) : 0;
    for (long i = 0; i < columns; ++i) {
        for (long j = 0; j < rows; ++j) {
            const long x0 = xStart + i * xStep, x1 = x0 + xStep;
            const long y0 = yStart + j * yStep, y1 = y0 + yStep;
            // The request is the tile widened by the overlap on both sides. The first tile of 2500
            // x 1500 asks for x from -8 to 1008 and y from 492 to 1508, in pixels of the device
            // and not of the DC.
            const long rx0 = x0 - xo, rx1 = xStart + xStep * (i + 1) + xo;
            const long ry0 = y0 - yo, ry1 = yStart + yStep * (j + 1) + yo;
            TTile tile;
            // The kit's pixels run down from the top: the request as a top-left to bottom-right box.
            tile.request = OdGsDCRect(std::min(rx0, rx1), std::max(rx0, rx1), std::min(ry0, ry1), std::max(ry0, ry1));
            tile.x = static_cast<int>(std::min(x0, x1) + left);
            tile.y = static_cast<int>(std::min(y0, y1) + top);
            tiles.push_back(tile);
        }
    }
    return tiles;
}

// Draws the tiles one at a time and copies each to the DC, so the full page is never held as one
// bitmap here. An empty rectangle counts as success, and so does a cancelled run: whoever needs to
// know about a cancel must read the flag. After an error the tiles already copied stay on the
// page.
bool CCadPrinter::GenerateTiles(HDC dc, const RECT& rect, OdGsLayoutHelper* helper, std::atomic<int>* cancel,
                                const TPrintProgress& progress) {
    OdGsDCRect deviceRect;
    const std::vector<TTile> tiles = PlanTiles(rect, &deviceRect);
    if (tiles.empty()) {
        return true;
    }
    OdGsDevice* device = helper ? helper->underlyingDevice() : nullptr;
    if (!device) {
        return false;
    }
    // The device gets the size of the whole drawing, not of one tile, so that the tiles are parts
    // of one picture at one scale.
    device->onSize(deviceRect);
    BmpTilesGen generator(device, deviceRect);
    const long columns = (std::labs(rect.right - rect.left) + kTileSize - 1) / kTileSize;
    const long rows = static_cast<long>(tiles.size()) / std::max(1L, columns);
    const int cropX = columns >= 2 ? kTileOverlap : 0, cropY = rows >= 2 ? kTileOverlap : 0;
    int done = 0;
    for (const TTile& tile : tiles) {
        if (cancel && cancel->load() != 0) {
            break;
        }
        OdGiRasterImagePtr raster = generator.regenTile(tile.request);
        if (raster.isNull()) {
            LogDebugLine(L"GenerateTiles--BmpTilesGen::regenTile--err");
            return false;
        }
        // Takes the border off again: of the 1016 pixels requested, the 1000 starting at 8 remain,
        // which is what tile.x and tile.y were computed for.
        OdGiRasterImagePtr cropped = raster->crop(cropX, cropY, kTileSize, kTileSize);
        if (cropped.isNull()) {
            LogDebugLine(L"GenerateTiles--OdGiRasterImage::crop--err");
            return false;
        }
        auto image = std::make_shared<CQZImageData>();
        AssignImageData(*image, cropped, 1);
        auto data = std::make_shared<CCadPrintBitmapData>(image);
        CCadPrintGpBitmap bitmap(SIZE{data->width, data->height}, RECT{}, POINT{}, data);
        if (!bitmap.element()) {
            LogDebugLine(L"GenerateTiles--GpImage--err");
            return false;
        }
        if (!bitmap.element()->GetBitmap()) {
            LogDebugLine(L"GenerateTiles--GetGdiplusBitmap--err:%d", static_cast<int>(GetLastError()));
            return false;
        }
        HBITMAP hbitmap = nullptr;
        // GDI+ creates a new bitmap here that belongs to this function, so each way out from now
        // on has to delete it. White is the colour put behind transparent pixels.
        bitmap.element()->GetBitmap()->GetHBITMAP(Gdiplus::Color(0xFFFFFFFF), &hbitmap);
        if (!hbitmap) {
            LogDebugLine(L"GenerateTiles--GetHBITMAP--err:%d", static_cast<int>(GetLastError()));
            return false;
        }
        HDC memory = CreateCompatibleDC(dc);
        if (!memory) {
            LogDebugLine(L"GenerateTiles-- CreateCompatibleDC--err:%d", static_cast<int>(GetLastError()));
            DeleteObject(hbitmap);
            return false;
        }
        HGDIOBJ old = SelectObject(memory, hbitmap);
        const BOOL copied = BitBlt(dc, tile.x, tile.y, data->width, data->height, memory, 0, 0, SRCCOPY);
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
        // first. The copy's result is tested after the clean-up, so a failure leaks nothing.
        SelectObject(memory, old);
        DeleteDC(memory);
        DeleteObject(hbitmap);
        if (!copied) {
            LogDebugLine(L"GenerateTiles--BitBlt--err:%d", static_cast<int>(GetLastError()));
            return false;
        }
        ++done;
        if (progress) {
            progress(static_cast<float>(done) / static_cast<float>(tiles.size()));
        }
    }
    return true;
}

namespace {

// The page's clip and drawing rectangles moved from page pixels to the DC's (whose origin is the
// printable area's corner).
void ToDcPixels(const TCadPrintDCInfo& record, RECT& clip, RECT& drawing) {
    // With 100 unprintable pixels on the left, a page position of 150 becomes 50 in the DC. The
    // clip is also held inside the printable area, but the drawing rectangle may reach outside it:
    // trimming that would change the scale of the picture.
    const LONG pw = record.printable.right - record.printable.left;
    const LONG ph = record.printable.bottom - record.printable.top;
    clip.left = std::max<LONG>(0, clip.left - record.unprintable.left);
    clip.top = std::max<LONG>(0, clip.top - record.unprintable.top);
    clip.right = std::min<LONG>(pw, clip.right - record.unprintable.left);
    clip.bottom = std::min<LONG>(ph, clip.bottom - record.unprintable.top);
    drawing.left -= record.unprintable.left;
    drawing.right -= record.unprintable.left;
    drawing.top -= record.unprintable.top;
    drawing.bottom -= record.unprintable.top;
}

}  // namespace

// Lets the kit draw straight into the printer's DC. False means there was no DC or no device; a
// cancel during the update still gives true.
bool CCadPrinter::PrintPageVector(TCadPrintDCInfo& record, std::atomic<int>* cancel, TPrintProgress progress) {
    CQZColorConversionCallbackPtr colors = MakeColorConverter(m_colorType);
    if (!record.dc) {
        LogDebugLine(L"Print--GetPageHDC--empty");
        return false;
    }
    ShareScreenView();
    OdGsLayoutHelperPtr helper =
        CreateGdiDevice(record.dc, colors.get(), record.dpiX, record.dpiY, record.monochrome != 0, cancel);
    if (helper.isNull()) {
        return false;
    }
    TPrintViewSetup setup = SetupPrintView(record, helper.get(), 100000, record.dpiX, record.dpiY);
    ToDcPixels(record, setup.clip, setup.drawing);
    HRGN region = CreateRectRgn(setup.clip.left, setup.clip.top, setup.clip.right, setup.clip.bottom);
    // The DC takes a copy of the region, so the handle remains ours and is deleted after drawing.
    SelectClipRgn(record.dc, region);
    // The device covers the printable area, whose corner is the DC's origin; the printed view takes the
    // drawing rectangle inside it.
    const LONG pw = std::max<LONG>(1, record.printable.right - record.printable.left);
    const LONG ph = std::max<LONG>(1, record.printable.bottom - record.printable.top);
    helper->onSize(OdGsDCRect(0, pw, 0, ph));
    if (OdGsView* view = PrintedView(helper.get())) {
        // Viewport corners are fractions of the device with y running upwards, whereas DC pixels
        // run down. In an area 1000 pixels high, a drawing from 100 to 900 spans 1 - 0.9 = 0.1 to
        // 1 - 0.1 = 0.9.
        view->setViewport(OdGePoint2d(double(setup.drawing.left) / pw, 1.0 - double(setup.drawing.bottom) / ph),
                          OdGePoint2d(double(setup.drawing.right) / pw, 1.0 - double(setup.drawing.top) / ph));
    }
    {
        CFakeProgressThread fake(1500, progress);
        helper->update();
    }
    // Takes the clip off so that whatever is drawn into this DC next is not cut to this page's
    // area.
    SelectClipRgn(record.dc, nullptr);
    DeleteObject(region);
    helper.release();
    return true;
}

bool CCadPrinter::PrintPageRaster(TCadPrintDCInfo& record, std::atomic<int>* cancel, TPrintProgress progress) {
    CQZColorConversionCallbackPtr colors = MakeColorConverter(m_colorType);
    if (!record.dc) {
        LogDebugLine(L"Print--GetPageHDC--empty");
        return false;
    }
    ShareScreenView();
    OdGsLayoutHelperPtr helper =
        CreateBitmapDevice(colors.get(), record.dpiX, record.dpiY, record.monochrome != 0, cancel);
    if (helper.isNull()) {
        return false;
    }
    TPrintViewSetup setup = SetupPrintView(record, helper.get(), 100000, record.dpiX, record.dpiY);
    ToDcPixels(record, setup.clip, setup.drawing);
    HRGN region = CreateRectRgn(setup.clip.left, setup.clip.top, setup.clip.right, setup.clip.bottom);
    SelectClipRgn(record.dc, region);
    // GenerateTiles sizes the device to the drawing rectangle, so the full viewport from
    // SetupPrintView stays as it is. The clip region cuts off what the outer tiles draw beyond the
    // drawing.
    const bool ok = GenerateTiles(record.dc, setup.drawing, helper.get(), cancel, progress);
    SelectClipRgn(record.dc, nullptr);
    DeleteObject(region);
    helper.release();
    return ok;
}

// Renders the drawing rectangle in one piece, without tiles, so the memory needed grows with the
// ratio. It returns null when there is no device, nothing to show or no raster. The record's DC is
// not used for drawing.
std::shared_ptr<CCadPrintGpBitmap> CCadPrinter::RenderRasterImage(TCadPrintDCInfo& record, int ratio,
                                                                  std::atomic<int>* cancel, TPrintProgress) {
    CQZColorConversionCallbackPtr colors = MakeColorConverter(m_colorType);
    ShareScreenView();
    int dpiX = record.dpiX, dpiY = record.dpiY;
    if (ratio != 100000) {
        // The device gets the reduced resolution, 600 dpi at ratio 20000 becoming 120, to match
        // the smaller page. SetupPrintView below takes the full values because it applies the
        // ratio itself.
        dpiX = static_cast<int>(static_cast<long long>(dpiX) * ratio / 100000);
        dpiY = static_cast<int>(static_cast<long long>(dpiY) * ratio / 100000);
    }
    OdGsLayoutHelperPtr helper = CreateBitmapDevice(colors.get(), dpiX, dpiY, record.monochrome != 0, cancel);
    if (helper.isNull()) {
        return nullptr;
    }
    TPrintViewSetup setup = SetupPrintView(record, helper.get(), ratio, record.dpiX, record.dpiY);
    RECT& d = setup.drawing;
    const long dw = d.right - d.left, dh = d.bottom - d.top;
    if (dw <= 0 || dh <= 0) {
        LogDebugLine(L"Print--RasterImage--empty");
        return nullptr;
    }
    helper->onSize(OdGsDCRect(0, dw, 0, dh));
    helper->update();
    auto* bitmapDevice = dynamic_cast<OdGsBitmapDevice*>(helper->underlyingDevice());
    OdGiRasterImagePtr raster = bitmapDevice ? bitmapDevice->rasterImage() : OdGiRasterImagePtr();
    if (raster.isNull()) {
        LogDebugLine(L"Print--RasterImage--empty");
        return nullptr;
    }
    const RECT& c = setup.clip;
    if (d.left < c.left || d.top < c.top || d.right > c.right || d.bottom > c.bottom) {
        // The parts outside the clip are cut from the raster. A drawing from -20 to 520 under a
        // clip from 0 to 500 gives x = 20 and a width of 540 - 20 - 20 = 500.
        const long x = std::max<long>(0, c.left - d.left), y = std::max<long>(0, c.top - d.top);
        const long width = dw - x - std::max<long>(0, d.right - c.right);
        const long height = dh - y - std::max<long>(0, d.bottom - c.bottom);
        if (width <= 0 || height <= 0) {
            LogDebugLine(L"Print--RasterImage--empty");
            return nullptr;
        }
        raster = raster->crop(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                              static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
        if (raster.isNull()) {
            LogDebugLine(L"Print--RasterImage--empty");
            return nullptr;
        }
        // d refers to the drawing rectangle in setup; it must follow the crop, because its corner
        // places the bitmap on the page.
        d.left = std::max(d.left, c.left);
        d.top = std::max(d.top, c.top);
        d.right = std::min(d.right, c.right);
        d.bottom = std::min(d.bottom, c.bottom);
    }
    auto image = std::make_shared<CQZImageData>();
    AssignImageData(*image, raster, 1);
    auto data = std::make_shared<CCadPrintBitmapData>(image);
    // Size, clip and position stay in pixels of the whole page, counted from the paper's corner.
    // ToDcPixels is not applied, as a picture of the page includes the unprintable margins.
    auto result = std::make_shared<CCadPrintGpBitmap>(SIZE{setup.pageWidth, setup.pageHeight}, setup.clip,
                                                      POINT{d.left, d.top}, data);
    helper.release();
    return result;
}
