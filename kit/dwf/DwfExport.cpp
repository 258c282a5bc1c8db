/*
 * Draws the active layout into a display list, rewrites its primitives as W2D operations and packs
 * the stream with two XML parts into a zip archive. The extents of the list fix the scale, the
 * offset and the clipping box before the first primitive is written. Text is held back until the
 * next primitive shows whether it continues the same text, so the loop over the primitives carries
 * state from one to the next. The module functions at the end let the dynamic linker find the
 * exporter and the importer by name.
 */
#include "kit/dwf/DwfExport.h"

#include <cmath>
#include <fstream>

#include "kit/dwf/DwfImport.h"
#include "kit/dwf/DwfPackage.h"
#include "kit/dwf/W2dStream.h"
#include "kit/ge/GeClip2d.h"
#include "kit/gi/GiVectorizer.h"

ODRX_CONS_DEFINE_MEMBERS(OdDwfExport, OdRxObject)
ODRX_CONS_DEFINE_MEMBERS(OdDwfExportModule, OdRxModule)

namespace {

// The section's name in the manifest and its folder in the archive. The hrefs and the entry names
// are all built from it, so they stay in step.
constexpr const char* kSection = "com.autodesk.dwf.ePlot_sheet1";
// Logical coordinates span at most this much, well inside 32 bits.
constexpr double kLogicalSpan = 1 << 30;

std::string Manifest() {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<dwf:Manifest xmlns:dwf=\"DWF-Manifest:6.0\" version=\"6.0\" objectId=\"manifest\">\n"
               "  <dwf:Interfaces>\n"
               "    <dwf:Interface name=\"ePlot\" objectId=\"eplot-interface\"/>\n"
               "  </dwf:Interfaces>\n"
               "  <dwf:Sections>\n"
               "    <dwf:Section type=\"com.autodesk.dwf.ePlot\" name=\"") +
           kSection +
           "\" version=\"1.0\" title=\"Model\" objectId=\"sheet1\">\n"
           "      <dwf:Resource role=\"descriptor\" mime=\"text/xml\" href=\"" +
           kSection + "/descriptor.xml\"/>\n"
                      "    </dwf:Section>\n"
                      "  </dwf:Sections>\n"
                      "</dwf:Manifest>\n";
}

// The background is packed as 0x00BBGGRR, with red in the low byte: 0xFF0000 is written as "0 0
// 255", which is blue.
std::string Descriptor(double widthMm, double heightMm, unsigned background) {
    char paper[200];
    std::snprintf(paper, sizeof paper, "  <ePlot:Paper units=\"mm\" width=\"%.6g\" height=\"%.6g\" color=\"%u %u %u\"/>\n",
                  widthMm, heightMm, background & 0xFF, (background >> 8) & 0xFF, (background >> 16) & 0xFF);
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<ePlot:Page xmlns:ePlot=\"DWF-ePlot:1.0\" xmlns:dwf=\"DWF-Manifest:6.0\" version=\"1.0\" name=\"Model\">\n") +
           paper +
           "  <dwf:Resources>\n"
           "    <dwf:GraphicResource role=\"2d streaming graphics\" mime=\"application/x-w2d\" href=\"" +
           kSection + "/sheet1.w2d\" objectId=\"sheet1-graphics\"/>\n"
                      "  </dwf:Resources>\n"
                      "</ePlot:Page>\n";
}

// Pieces of a polyline inside the box. Rays and construction lines come as very long lines: they are
// cut to the sheet, the drawing's extents, as the kit's own picture of the drawing cuts them to what it
// shows (a sheet reaching far past the drawing would show it small in its middle).
std::vector<std::vector<W2dPoint>> ClipPolyline(const std::vector<W2dPoint>& pts, double x0, double y0, double x1, double y1) {
    std::vector<OdGePoint2d> points;
    for (const W2dPoint& p : pts)
        points.emplace_back(p.x, p.y);
    std::vector<std::vector<W2dPoint>> pieces;
    for (const auto& piece : odgeClipPolyline(points, OdGeClipBox2d{x0, y0, x1, y1})) {
        pieces.emplace_back();
        for (const OdGePoint2d& p : piece)
            pieces.back().push_back(W2dPoint{p.x, p.y});
    }
    return pieces;
}

// True colors pass as they are and ACI colors are looked up. Any other kind of color, and an index
// outside 1 to 255, takes entry 7. The palette must reach index 255.
ODCOLORREF Resolve(const OdCmEntityColor& color, const ODCOLORREF* palette) {
    if (color.isByColor())
        return ODRGB(color.red(), color.green(), color.blue());
    int index = color.isByACI() ? color.colorIndex() : 7;
    if (index < 1 || index > 255)
        index = 7;
    return palette[index];
}

}  // namespace

// The output file is opened only when the whole package stands in memory, so an error before that
// point leaves an existing file as it was.
void OdDwfExport::exportDwf(const DwExportParams& params) {
    if (!params.database)
        throw OdError(eNullObjectPointer);
    if (params.version != 600)
        throw OdError(eNotImplementedYet, L"only DWF 6.0 is written");
    const ODCOLORREF* palette = params.palette ? params.palette : odcmAcadPalette(0xFFFFFF);

    OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(params.database);
    ctx->setPlotGeneration(true);
    OdGiDbVectorizer vectorizer(ctx.get());
    OdGiDisplayList list;
    const OdDbObjectId block = params.database->getActiveLayoutBTRId();
    vectorizer.setDeviation(0);
    vectorizer.drawBlock(block.isNull() ? params.database->getModelSpaceId() : block, list);

    // Without extents, or with extents that have no size such as a single point, the span is 1, so
    // the division that gives the scale has a usable divisor.
    double xmin = 0, ymin = 0, span = 1;
    if (list.hasExtents()) {
        xmin = list.xmin;
        ymin = list.ymin;
        span = std::max(list.xmax - list.xmin, list.ymax - list.ymin);
        // Written as a negated comparison so that NaN is caught too.
        if (!(span > 0) || !std::isfinite(span))
            span = 1;
    }
    // The sheet: the extents (a hair wider, so that what lies on their edge stays whole); a drawing
    // without extents keeps what lies near its origin.
    const double margin = span * 1e-9;
    const double sheet[4] = {xmin - margin, ymin - margin,
                             list.hasExtents() ? std::max(list.xmax, xmin) + margin : xmin + span,
                             list.hasExtents() ? std::max(list.ymax, ymin) + margin : ymin + span};
    // The larger side of the drawing takes 2^30 logical steps and its lower left corner goes to 0.
    // With x from 100 to 612 the span is 512 and the scale 2097152, so x = 612 lands on 512 *
    // 2097152 = 1073741824.
    const double scale = kLogicalSpan / span;
    W2dWriter w2d(params.format == DwExportParams::kAscii, scale, -xmin * scale, -ymin * scale);
    // A start value with the high byte set, unlike a plain 0x00BBGGRR color, so that the first
    // primitive writes its color.
    ODCOLORREF lastColor = 0xFFFFFFFF;
    auto setColor = [&](const OdGiPrimitive& p) {
        const ODCOLORREF c = Resolve(p.color, palette);
        if (c != lastColor) {
            w2d.color(std::uint8_t(c & 0xFF), std::uint8_t((c >> 8) & 0xFF), std::uint8_t((c >> 16) & 0xFF), p.alpha);
            lastColor = c;
        }
    };
    // Points into list.prims, which must not change while a text is held.
    const OdGiPrimitive* pending = nullptr;
    OdGiTextPlacement pendingText;
    std::string pendingUtf8;  // the characters of the runs gathered into the pending text
    // Writes the held text and forgets it; with nothing held it does nothing, so it can be called
    // at any boundary.
    auto flushText = [&] {
        if (!pending)
            return;
        const OdGiTextPlacement& t = pendingText;
        const OdTextGlyphRun& run = *t.run;
        const double x0 = run.x.empty() ? 0 : run.x.front();
        // The start of the first glyph on the baseline, taken through the text's matrix.
        const W2dPoint at{t.m[0] * x0 + t.m[4], t.m[1] * x0 + t.m[5]};
        // The lengths of the matrix's two axes: the second is the text height, and their ratio the
        // width factor. Axes (1, 0) and (0, 2) give height 2, rotation 0 and width factor 0.5.
        const double height = std::hypot(t.m[2], t.m[3]);
        const double along = std::hypot(t.m[0], t.m[1]);
        w2d.text(at, pendingUtf8, run.face ? run.face->familyName() : std::string(), height, std::atan2(t.m[1], t.m[0]),
                 height > 0 ? along / height : 1.0);
        pending = nullptr;
    };
    for (const OdGiPrimitive& p : list.prims) {
        const OdGiPrimitiveLinks& links = list.linksOf(p);
        // A primitive whose points would run past the end of the list is skipped whole.
        if (p.first + std::size_t(p.count) > list.points.size())
            continue;
        // The held text goes out before any other kind of primitive, which keeps the drawing
        // order.
        if (p.kind != OdGiPrimitive::kText)
            flushText();
        std::vector<W2dPoint> pts;
        for (std::uint32_t i = 0; i < p.count; ++i)
            pts.push_back(W2dPoint{list.points[p.first + i].x, list.points[p.first + i].y});
        switch (p.kind) {
            case OdGiPrimitive::kPolyline:
                if (pts.size() < 2)
                    break;
                setColor(p);
                // The first point is repeated before the clipping, so that the closing edge is cut
                // to the sheet like the others.
                if (p.closed)
                    pts.push_back(pts.front());
                for (const auto& piece : ClipPolyline(pts, sheet[0], sheet[1], sheet[2], sheet[3]))
                    w2d.polyline(piece);
                break;
            case OdGiPrimitive::kPolygon: {
                setColor(p);
                // ringSizes holds the number of rings at this index and their point counts after
                // it, while the points of all rings lie one after another. The entries 2, 4, 3
                // mean two rings: points 0 to 3 and points 4 to 6.
                if (links.rings >= 0 && std::size_t(links.rings) < list.ringSizes.size()) {
                    const std::uint32_t rings = list.ringSizes[std::size_t(links.rings)];
                    std::vector<std::vector<W2dPoint>> contour;
                    std::size_t at = 0;
                    for (std::uint32_t r = 0; r < rings && std::size_t(links.rings) + 1 + r < list.ringSizes.size(); ++r) {
                        const std::uint32_t size = list.ringSizes[std::size_t(links.rings) + 1 + r];
                        // A ring that asks for more points than are left ends the list; the rings
                        // before it are kept.
                        if (at + size > pts.size())
                            break;
                        contour.emplace_back(pts.begin() + std::ptrdiff_t(at), pts.begin() + std::ptrdiff_t(at + size));
                        at += size;
                    }
                    w2d.contour(contour);
                } else {
                    // Without a usable ring record all the points form one outline.
                    w2d.polygon(pts);
                }
                break;
            }
            case OdGiPrimitive::kText: {
                if (links.text < 0 || std::size_t(links.text) >= list.texts.size())
                    break;
                const OdGiTextPlacement& t = list.texts[std::size_t(links.text)];
                if (!t.run || t.run->utf8.empty())
                    break;
                // A text whose characters come from several faces arrives as several runs: they go
                // out as the one text they are.
                if (pending && pending->entity == p.entity && list.linksOf(*pending).path == links.path &&
                    std::equal(t.m, t.m + 4, pendingText.m)) {
                    // Just the first four matrix entries have to agree, since the offset moves on
                    // from run to run. The joined text keeps the position and the face of its
                    // first run.
                    pendingUtf8 += t.run->utf8;
                    break;
                }
                // The held text has to leave before setColor, or it would be written in the color
                // of the text that follows it.
                flushText();
                setColor(p);
                pending = &p;
                pendingText = t;
                pendingUtf8 = t.run->utf8;
                break;
            }
            case OdGiPrimitive::kImage:
                // Raster images are not carried into the sheet.
                break;
            case OdGiPrimitive::kInstance:
                // Not made here: this list is drawn without instance records (references come as copies).
                break;
        }
    }

    // The last text has no primitive after it to push it out.
    flushText();
    // One drawing unit is taken as one millimetre of paper; without extents the paper is 0 by 0.
    const double widthMm = list.hasExtents() ? list.xmax - list.xmin : 0;
    const double heightMm = list.hasExtents() ? list.ymax - list.ymin : 0;
    DwfZipWriter zip("(DWF V06.00)");
    // The ASCII form is deflated as well; the flag is off for the uncompressed format alone.
    const bool deflate = params.format != DwExportParams::kUncompressedBinary;
    if (!zip.add("manifest.xml", Manifest()) ||
        !zip.add(std::string(kSection) + "/descriptor.xml", Descriptor(widthMm, heightMm, params.background)) ||
        !zip.add(std::string(kSection) + "/sheet1.w2d", w2d.data(), deflate) || !zip.close())
        throw OdError(eFileWriteError, L"the DWF package could not be built");
    std::ofstream out(params.dwfFileName.toUtf8(), std::ios::binary | std::ios::trunc);
    out.write(zip.data().data(), std::streamsize(zip.data().size()));
    // Closed by hand so that an error in the last flush shows in the state tested below.
    out.close();
    if (!out)
        throw OdError(eFileWriteError, params.dwfFileName);
}

// exportDwf keeps all its state in local variables, so one exporter can write several files in
// turn.
OdDwfExportPtr OdDwfExportModule::create() {
    return OdDwfExport::createObject();
}

OdRxModule* odDwfExportModuleEntry() {
    return new OdDwfExportModule();
}

void odDwfRegisterModules() {
    odrxDynamicLinker()->registerBuiltinModule(L"TD_Dwf7Import", &odDwfImportModuleEntry);
    odrxDynamicLinker()->registerBuiltinModule(L"TD_Dwf7Export", &odDwfExportModuleEntry);
}
