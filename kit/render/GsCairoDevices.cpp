#include "kit/render/GsCairoDevices.h"

#include "kit/render/EmfVectorSink.h"
#include "kit/render/PdfFileWriter.h"
#include "kit/render/SvgFileWriter.h"
#include "platform/gdi/GdiPrinter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/core/Path.h"
#include "platform/core/Utf8.h"
#include "platform/gdi/GdiSurface.h"
#include "platform/gdi/EnhMetaFile.h"
#include "platform/gdi/ImageCodec.h"
#include "platform/win/WinUser.h"

namespace {

std::string outputPath(const OdGsDevice* device) {
    OdRxObjectPtr p = device->properties()->getAt(L"Output");
    OdSmartPtr<OdRxVariant> v = OdRxVariant::cast(p.get());
    if (!v)
        return {};
    try {
        // The program names files the Windows way (backslashes, drive letters): mapped as every file
        // open of the program is.
        const std::string given = v->getString().toUtf8();
        return given.empty() ? given : np::ResolvePath(np::WideFromUtf8(given));
    } catch (const OdError&) {
        return {};
    }
}

// What the painter's Cairo calls go to while a vector device's writer takes the picture: a recording
// nobody reads, dropped with the painter's stray calls at the end of the frame.
cairo_t* standByContext(cairo_surface_t*& standBy) {
    if (!standBy) {
        cairo_rectangle_t one{0, 0, 1, 1};
        standBy = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &one);
    }
    return cairo_create(standBy);
}

void dropStandBy(cairo_t* cr, cairo_surface_t*& standBy) {
    cairo_destroy(cr);
    cairo_surface_destroy(standBy);
    standBy = nullptr;
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

OdSmartPtr<OdGsBitmapDevice> OdGsBitmapDevice::createObject() {
    return OdSmartPtr<OdGsBitmapDevice>(new OdGsBitmapDevice);
}

OdGsBitmapDevice::OdGsBitmapDevice() {
    m_props->putAt(L"BitPerPixel", OdRxVariantValue(std::int32_t(32)));
    m_props->putAt(L"DPI", OdRxVariantValue(std::int32_t(0)));
}

double OdGsBitmapDevice::devicePixelsPerMm() const {
    // A bitmap for a printer's page has the printer's resolution; 0 is the screen's 96 dpi.
    const double dpi = odGsGetDoubleProperty(this, L"DPI", 0);
    return (dpi > 0 ? dpi : 96.0) / 25.4;
}

OdGsBitmapDevice::~OdGsBitmapDevice() {
    if (m_surface)
        cairo_surface_destroy(m_surface);
    if (m_base)
        cairo_surface_destroy(m_base);
}

void OdGsBitmapDevice::onSizeChanged() {
    if (m_surface)
        cairo_surface_destroy(m_surface);
    if (m_base)
        cairo_surface_destroy(m_base);
    m_surface = nullptr;
    m_base = nullptr;
    m_baseValid = false;
}

bool OdGsBitmapDevice::drawnOnce() const {
    return odGsGetBoolProperty(this, L"DrawnOnce", false);
}

bool OdGsBitmapDevice::keepsRasterProperty() const {
    return !drawnOnce();
}

bool OdGsBitmapDevice::ensureSurfaces() {
    if (width() <= 0 || height() <= 0 || width() > 32768 || height() > 32768)
        return false;
    const bool retained = !drawnOnce();
    for (cairo_surface_t** s : {&m_surface, &m_base}) {
        if (s == &m_base && !retained)
            continue;
        if (!*s)
            *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width()), int(height()));
        if (cairo_surface_status(*s) != CAIRO_STATUS_SUCCESS)
            return false;
    }
    return true;
}

cairo_t* OdGsBitmapDevice::beginFrame() {
    if (!ensureSurfaces())
        return nullptr;
    return cairo_create(m_surface);
}

void OdGsBitmapDevice::endFrame(cairo_t* cr) {
    cairo_destroy(cr);
    cairo_surface_flush(m_surface);
    if (keepsRasterProperty())
        m_props->putAt(L"RasterImage", OdRxVariantValue(OdVariant(OdRxObjectPtr(rasterImage().get()))));
}

namespace {

OdGsDCRect clampTo(const OdGsDCRect& r, const OdGsDCRect& to) {
    OdGsDCRect c(std::max(r.m_min.x, to.m_min.x), std::min(r.m_max.x, to.m_max.x),
                 std::max(r.m_min.y, to.m_min.y), std::min(r.m_max.y, to.m_max.y));
    if (c.m_min.x >= c.m_max.x || c.m_min.y >= c.m_max.y)
        return OdGsDCRect();
    return c;
}

OdGsDCRect unite(const OdGsDCRect& a, const OdGsDCRect& b) {
    if (a.isNull())
        return b;
    if (b.isNull())
        return a;
    return OdGsDCRect(std::min(a.m_min.x, b.m_min.x), std::max(a.m_max.x, b.m_max.x),
                      std::min(a.m_min.y, b.m_min.y), std::max(a.m_max.y, b.m_max.y));
}

bool sameLinear(const OdGeMatrix3d& a, const OdGeMatrix3d& b) {
    double scale = std::abs(a(0, 0)) + std::abs(a(0, 1)) + std::abs(a(1, 0)) + std::abs(a(1, 1));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            if (std::abs(a(r, c) - b(r, c)) > scale * 1e-9)
                return false;
    return true;
}

}  // namespace

void OdGsBitmapDevice::copyBase(const OdGsDCRect& r) {
    cairo_surface_flush(m_base);
    cairo_surface_flush(m_surface);
    int stride = cairo_image_surface_get_stride(m_base);
    const unsigned char* src = cairo_image_surface_get_data(m_base);
    unsigned char* dst = cairo_image_surface_get_data(m_surface);
    std::size_t bytes = std::size_t(r.width()) * 4;
    for (long y = r.m_min.y; y < r.m_max.y; ++y)
        std::memcpy(dst + y * stride + r.m_min.x * 4, src + y * stride + r.m_min.x * 4, bytes);
    cairo_surface_mark_dirty(m_surface);
}

void OdGsBitmapDevice::scrollBase(const OdGsDCRect& r, int dx, int dy) {
    cairo_surface_flush(m_base);
    int stride = cairo_image_surface_get_stride(m_base);
    unsigned char* data = cairo_image_surface_get_data(m_base);
    long w = r.width() - std::abs(dx), h = r.height() - std::abs(dy);
    if (w <= 0 || h <= 0)
        return;
    long srcX = dx >= 0 ? r.m_min.x : r.m_min.x - dx, dstX = dx >= 0 ? r.m_min.x + dx : r.m_min.x;
    // Rows in the order that never reads a row already overwritten.
    for (long i = 0; i < h; ++i) {
        long row = dy > 0 ? h - 1 - i : i;
        long srcY = (dy >= 0 ? r.m_min.y : r.m_min.y - dy) + row;
        long dstY = (dy >= 0 ? r.m_min.y + dy : r.m_min.y) + row;
        std::memmove(data + dstY * stride + dstX * 4, data + srcY * stride + srcX * 4, std::size_t(w) * 4);
    }
    cairo_surface_mark_dirty(m_base);
}

OdGsDCRect OdGsBitmapDevice::render(const Frame& frame) {
    if (!ensureSurfaces())
        return OdGsDCRect();
    if (!m_base) {
        // Drawn once: the frame whole in place, the main picture first and the overlays over it, as
        // they would be over a copy of the retained picture.
        m_paintArea = outputRect();
        cairo_t* cr = beginFrame();
        if (!cr)
            return OdGsDCRect();
        paint(cr, nullptr, kBaseLayers);
        paint(cr, nullptr, kOverlayLayers);
        endFrame(cr);
        m_overlaysKnown = false;
        m_lastKind = kRepainted;
        return m_paintArea;
    }
    // A zoom step while the hand moves: the retained picture, scaled, at once; the same camera at the
    // next update completes the picture. Worth it only when the complete picture misses a frame at
    // 60 Hz: a quicker one is painted at once, and the scaled picture would cost a copy and a showing
    // that the complete one replaces straight away.
    constexpr double kFrameMs = 1000.0 / 60;
    if (frame.moved.size() == 1 && m_baseValid && frame.moved[0]->isInInteractivity() &&
        m_lastPaintMs > kFrameMs && odGsGetBoolProperty(this, L"DrawDragging", false) &&
        previewedStamp(frame.moved[0]) != frame.moved[0]->cameraStamp()) {
        OdGsView* view = frame.moved[0];
        OdGeMatrix3d before, after = view->worldToDeviceMatrix();
        OdGsDCRect beforeRect, now = view->screenRect();
        if (painted(view, before, beforeRect) && beforeRect == now && !sameLinear(before, after)) {
            OdGeMatrix3d map = after * before.inverse();
            cairo_t* cr = beginFrame();
            if (!cr)
                return OdGsDCRect();
            cairo_rectangle(cr, double(now.m_min.x), double(now.m_min.y), double(now.width()),
                            double(now.height()));
            cairo_clip(cr);
            ODCOLORREF bg = getBackgroundColor();
            cairo_set_source_rgb(cr, ODGETRED(bg) / 255.0, ODGETGREEN(bg) / 255.0, ODGETBLUE(bg) / 255.0);
            cairo_paint(cr);
            cairo_matrix_t m;
            cairo_matrix_init(&m, map(0, 0), map(1, 0), map(0, 1), map(1, 1), map(0, 3), map(1, 3));
            cairo_transform(cr, &m);
            cairo_set_source_surface(cr, m_base, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_FAST);
            cairo_paint(cr);
            m_paintArea = now;
            endFrame(cr);
            m_previewShown = true;
            m_overlaysKnown = false;
            m_lastKind = kScaledPreview;
            return now;
        }
    }
    bool baseWhole = frame.whole || !m_baseValid;
    std::vector<OdGsDCRect> rects;
    FrameKind kind = kPartial;
    if (!baseWhole) {
        for (const OdGsDCRect& r : frame.base)
            if (OdGsDCRect c = clampTo(r, outputRect()); !c.isNull())
                rects.push_back(c);
        for (OdGsView* view : frame.moved) {
            OdGeMatrix3d before;
            OdGsDCRect beforeRect, now = view->screenRect();
            if (!painted(view, before, beforeRect) || !(beforeRect == now)) {
                baseWhole = true;
                break;
            }
            OdGeMatrix3d after = view->worldToDeviceMatrix();
            if (sameLinear(before, after)) {
                // A pan: the retained picture moves, the uncovered strips are painted.
                double dx = after(0, 3) - before(0, 3), dy = after(1, 3) - before(1, 3);
                long rdx = std::lround(dx), rdy = std::lround(dy);
                if (std::abs(dx - double(rdx)) < 1e-3 && std::abs(dy - double(rdy)) < 1e-3 &&
                    std::abs(rdx) < now.width() && std::abs(rdy) < now.height()) {
                    scrollBase(now, int(rdx), int(rdy));
                    if (rdx > 0)
                        rects.emplace_back(now.m_min.x, now.m_min.x + rdx, now.m_min.y, now.m_max.y);
                    else if (rdx < 0)
                        rects.emplace_back(now.m_max.x + rdx, now.m_max.x, now.m_min.y, now.m_max.y);
                    if (rdy > 0)
                        rects.emplace_back(now.m_min.x, now.m_max.x, now.m_min.y, now.m_min.y + rdy);
                    else if (rdy < 0)
                        rects.emplace_back(now.m_min.x, now.m_max.x, now.m_max.y + rdy, now.m_max.y);
                    kind = kScrolled;
                    continue;
                }
            }
            rects.push_back(now);
        }
    }
    cairo_t* base = nullptr;
    OdGsDCRect area;
    // The frame shows moved pictures whole.
    if (kind == kScrolled)
        for (OdGsView* view : frame.moved)
            area = unite(area, view->screenRect());
    if (baseWhole) {
        base = cairo_create(m_base);
        paint(base, nullptr, kBaseLayers);
        area = outputRect();
        kind = kRepainted;
    } else {
        if (rects.size() > 16) {
            OdGsDCRect all;
            for (const auto& r : rects)
                all = unite(all, r);
            rects.assign(1, all);
        }
        if (!rects.empty())
            base = cairo_create(m_base);
        for (const OdGsDCRect& r : rects) {
            paint(base, &r, kBaseLayers);
            area = unite(area, r);
        }
        if (rects.empty() && frame.overlays)
            kind = kOverlaysOnly;
    }
    if (base) {
        cairo_destroy(base);
        cairo_surface_flush(m_base);
    }
    m_baseValid = true;
    // The frame: the retained picture with the overlays over it. Changed overlays are painted where
    // they were and where they are now, when both are known; a tool's preview moving over a large
    // view then shows in a few rows instead of the whole window.
    OdGsDCRect overlaysNow;
    const bool overlaysKnown = overlayArea(overlaysNow);
    if (baseWhole || (frame.overlays && !(overlaysKnown && m_overlaysKnown)))
        area = outputRect();
    else if (frame.overlays)
        area = unite(area, unite(m_overlaysShown, overlaysNow));
    m_overlaysShown = overlaysNow;
    m_overlaysKnown = overlaysKnown;
    if (area.isNull())
        return area;
    copyBase(area);
    m_paintArea = area;
    cairo_t* cr = beginFrame();
    if (!cr)
        return OdGsDCRect();
    paint(cr, area == outputRect() ? nullptr : &area, kOverlayLayers);
    endFrame(cr);
    m_lastKind = kind;
    return area;
}

OdGiRasterImagePtr OdGsBitmapDevice::rasterImage() const {
    if (!m_surface)
        return OdGiRasterImagePtr();
    int bpp = int(odGsGetDoubleProperty(this, L"BitPerPixel", 32));
    int w = cairo_image_surface_get_width(m_surface), h = cairo_image_surface_get_height(m_surface);
    int stride = cairo_image_surface_get_stride(m_surface);
    const unsigned char* src = cairo_image_surface_get_data(m_surface);
    auto* img = new OdGiRasterImageBuffer(
        std::uint32_t(w), std::uint32_t(h),
        bpp == 24 ? OdGiRasterImageBuffer::bgr24() : OdGiRasterImageBuffer::bgra32());
    OdGiRasterImagePtr result(img);
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(src + std::size_t(y) * std::size_t(stride));
        std::uint8_t* out = img->row(std::uint32_t(y));
        for (int x = 0; x < w; ++x) {
            std::uint32_t px = in[x];  // premultiplied ARGB; frames are opaque
            out[0] = std::uint8_t(px);
            out[1] = std::uint8_t(px >> 8);
            out[2] = std::uint8_t(px >> 16);
            if (bpp == 24) {
                out += 3;
            } else {
                out[3] = std::uint8_t(px >> 24);
                out += 4;
            }
        }
    }
    return result;
}

bool OdGsBitmapDevice::writePng(const std::string& path) const {
    if (!m_surface)
        return false;
    cairo_surface_flush(m_surface);
    const int w = cairo_image_surface_get_width(m_surface), h = cairo_image_surface_get_height(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface) / 4;
    const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(m_surface));
    if (!data || w <= 0 || h <= 0)
        return false;
    // The surface holds premultiplied pixels; the file takes them straight, as Cairo's writer does,
    // but compressed quickly (Cairo's took longer than drawing a whole large drawing). A picture
    // without partly transparent pixels (every frame of a drawing) is the same both ways.
    bool opaque = true;
    for (int y = 0; y < h && opaque; ++y) {
        const std::uint32_t* row = data + std::size_t(y) * std::size_t(stride);
        for (int x = 0; x < w; ++x)
            if (std::uint32_t a = row[x] >> 24; a != 255 && (a != 0 || row[x] != 0)) {
                opaque = false;
                break;
            }
    }
    std::vector<std::uint8_t> file;
    if (opaque) {
        if (!np::gdi::EncodePng(data, w, h, stride, true, file, true))
            return false;
        return writeFile(path, file);
    }
    std::vector<std::uint32_t> straight(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t v = data[std::size_t(y) * std::size_t(stride) + std::size_t(x)];
            std::uint32_t a = v >> 24;
            if (a != 255 && a != 0) {
                auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
                v = (a << 24) | (un((v >> 16) & 0xFF) << 16) | (un((v >> 8) & 0xFF) << 8) | un(v & 0xFF);
            } else if (a == 0) {
                v = 0;
            }
            straight[std::size_t(y) * std::size_t(w) + std::size_t(x)] = v;
        }
    if (!np::gdi::EncodePng(straight.data(), w, h, w, true, file, true))
        return false;
    return writeFile(path, file);
}

OdSmartPtr<OdGsPdfDevice> OdGsPdfDevice::createObject() {
    return OdSmartPtr<OdGsPdfDevice>(new OdGsPdfDevice);
}

OdGsPdfDevice::OdGsPdfDevice() = default;

OdGsPdfDevice::~OdGsPdfDevice() {
    // A page that never ended was cut off (memory ran out while it was drawn): no file is left of it.
    // Finishing may need memory too; a destructor lets nothing out.
    try {
        if (m_inPage && m_writer)
            m_writer->abandon();
        finish();
    } catch (...) {
        if (m_writer)
            m_writer->abandon();
    }
    if (m_standBy)
        cairo_surface_destroy(m_standBy);
}

OdGsVectorSink* OdGsPdfDevice::vectorSink() const {
    return m_inPage ? m_writer.get() : nullptr;
}

void OdGsPdfDevice::setDocumentInfo(const std::string& title, const std::string& author, const std::string& creator) {
    m_title = title;
    m_author = author;
    if (!creator.empty())
        m_creator = creator;
    if (m_writer)
        m_writer->setInfo(m_title, m_author, m_creator);
}

bool OdGsPdfDevice::finish() {
    if (!m_writer)
        return false;
    bool ok = m_writer->finish();
    m_writer.reset();
    return ok;
}

cairo_t* OdGsPdfDevice::beginFrame() {
    if (width() <= 0 || height() <= 0)
        return nullptr;
    if (!m_writer) {
        auto writer = std::make_unique<OdPdfFileWriter>();
        if (m_sink) {
            if (!writer->openMemory(m_sink, m_creator))
                return nullptr;
        } else {
            std::string path = outputPath(this);
            if (path.empty() || !writer->open(path, m_creator))
                return nullptr;
        }
        writer->setInfo(m_title, m_author, m_creator);
        m_writer = std::move(writer);
    }
    if (m_pageWidth > 0 && m_pageHeight > 0)
        m_writer->beginPage(m_pageWidth, m_pageHeight);
    else
        m_writer->beginPage(double(width()), double(height()));
    m_inPage = true;
    return standByContext(m_standBy);
}

void OdGsPdfDevice::endFrame(cairo_t* cr) {
    m_inPage = false;
    if (m_writer)
        m_writer->endPage();
    dropStandBy(cr, m_standBy);
}

OdSmartPtr<OdGsSvgDevice> OdGsSvgDevice::createObject() {
    return OdSmartPtr<OdGsSvgDevice>(new OdGsSvgDevice);
}

OdGsSvgDevice::OdGsSvgDevice() {
    m_props->putAt(L"MinimalWidth", OdRxVariantValue(0.1));
    m_props->putAt(L"ColorPolicy", OdRxVariantValue(std::int32_t(0)));
    m_props->putAt(L"DefaultImageExt", OdRxVariantValue(L".png"));
    m_props->putAt(L"ImageUrl", OdRxVariantValue(L"./"));
}

OdGsSvgDevice::~OdGsSvgDevice() {
    // A writer still held here belongs to a frame that never ended: its file is no picture.
    if (m_writer)
        m_writer->abandon();
    if (m_standBy)
        cairo_surface_destroy(m_standBy);
}

OdGsVectorSink* OdGsSvgDevice::vectorSink() const {
    return m_writer && m_writer->isOpen() ? m_writer.get() : nullptr;
}

cairo_t* OdGsSvgDevice::beginFrame() {
    m_written = false;
    if (width() <= 0 || height() <= 0)
        return nullptr;
    std::string path = outputPath(this);
    if (path.empty())
        return nullptr;
    auto writer = std::make_unique<OdSvgFileWriter>();
    if (!writer->open(path, double(width()), double(height())))
        return nullptr;
    m_writer = std::move(writer);
    return standByContext(m_standBy);
}

void OdGsSvgDevice::endFrame(cairo_t* cr) {
    m_written = m_writer && m_writer->finish();
    m_writer.reset();
    dropStandBy(cr, m_standBy);
}

OdSmartPtr<OdGsScreenDevice> OdGsScreenDevice::createObject() {
    return OdSmartPtr<OdGsScreenDevice>(new OdGsScreenDevice);
}

OdGsScreenDevice::OdGsScreenDevice() {
    m_props->putAt(L"WindowHWND", OdRxVariantValue(std::int64_t(0)));
    m_props->putAt(L"WindowHDC", OdRxVariantValue(std::int64_t(0)));
    m_props->putAt(L"ClearScreen", OdRxVariantValue(true));
}

namespace {

std::int64_t handleProperty(const OdGsDevice* device, const wchar_t* name) {
    if (OdSmartPtr<OdRxVariant> v = OdRxVariant::cast(device->properties()->getAt(name).get())) {
        try {
            return v->getInt64();
        } catch (const OdError&) {
            return 0;
        }
    }
    return 0;
}

}  // namespace

void OdGsScreenDevice::checkWindow() const {
    auto hwnd = reinterpret_cast<HWND>(std::intptr_t(handleProperty(this, L"WindowHWND")));
    if (hwnd && !IsWindow(hwnd)) {
        // Its window is gone while the view still has the device: never draw into what it was.
        OdString text(L"The window of the screen device was destroyed before the device stopped drawing");
        logMessage(2, text);
        throw OdError(eNotApplicable, text);
    }
}

namespace {

// The printer DC given as "WindowHDC", drawn on directly; null for other DCs.
HDC printerDcOf(const OdGsDevice* device) {
    auto dc = reinterpret_cast<HDC>(std::intptr_t(handleProperty(device, L"WindowHDC")));
    return dc && !handleProperty(device, L"WindowHWND") && GdiIsPrinterDC(dc) ? dc : nullptr;
}

// The metafile DC given as "WindowHDC", recorded into; null for other DCs.
HDC metafileDcOf(const OdGsDevice* device) {
    auto dc = reinterpret_cast<HDC>(std::intptr_t(handleProperty(device, L"WindowHDC")));
    return dc && !handleProperty(device, L"WindowHWND") && GdiIsEnhMetaDC(dc) ? dc : nullptr;
}

}  // namespace

OdGsScreenDevice::~OdGsScreenDevice() {
    if (m_emfStandBy)
        cairo_surface_destroy(m_emfStandBy);
}

OdGsVectorSink* OdGsScreenDevice::vectorSink() const {
    return m_emf.get();
}

double OdGsScreenDevice::devicePixelsPerMm() const {
    if (HDC dc = metafileDcOf(this))
        return GetDeviceCaps(dc, LOGPIXELSX) / 25.4;
    if (HDC dc = printerDcOf(this))
        return GetDeviceCaps(dc, LOGPIXELSX) / 25.4;
    return OdGsBitmapDevice::devicePixelsPerMm();
}

OdGsDCRect OdGsScreenDevice::render(const Frame& frame) {
    // A page or a metafile is drawn whole, once: no retained picture to copy from.
    if (printerDcOf(this) || metafileDcOf(this))
        return OdGsDevice::render(frame);
    return OdGsBitmapDevice::render(frame);
}

cairo_t* OdGsScreenDevice::beginFrame() {
    checkWindow();
    // A printer's page takes the frame straight onto its Cairo context: vectors stay vectors, and no
    // page-sized bitmap is made.
    if (HDC dc = printerDcOf(this))
        return GdiBeginCairo(dc);
    if (HDC dc = metafileDcOf(this)) {
        m_emf = std::make_unique<OdEmfVectorSink>(dc);
        return standByContext(m_emfStandBy);
    }
    return OdGsBitmapDevice::beginFrame();
}

void OdGsScreenDevice::endFrame(cairo_t* cr) {
    if (m_emf) {
        m_emf.reset();
        dropStandBy(cr, m_emfStandBy);
        return;
    }
    if (HDC dc = printerDcOf(this)) {
        GdiEndCairo(dc, cr);
        return;
    }
    OdGsBitmapDevice::endFrame(cr);
    present(m_paintArea.isNull() ? outputRect() : m_paintArea);
}

void OdGsScreenDevice::presentAgain() {
    // Nothing changed, but the window may have lost what it showed (erased, uncovered): show it again.
    if (!surface() || printerDcOf(this) || metafileDcOf(this))
        return;
    checkWindow();
    present(outputRect());
}

void OdGsScreenDevice::present(const OdGsDCRect& r) {
    if (!surface())
        return;
    auto hwnd = reinterpret_cast<HWND>(std::intptr_t(handleProperty(this, L"WindowHWND")));
    auto dc = reinterpret_cast<HDC>(std::intptr_t(handleProperty(this, L"WindowHDC")));
    HDC windowDc = nullptr;
    if (hwnd) {
        windowDc = GetDC(hwnd);
        if (!windowDc) {
            OdString text(L"The window of the screen device gives no device context");
            logMessage(2, text);
            throw OdError(eNotApplicable, text);
        }
        dc = windowDc;
    }
    if (!dc)
        return;
    cairo_t* out = GdiBeginCairo(dc);
    if (out) {
        cairo_rectangle(out, double(r.m_min.x), double(r.m_min.y), double(r.width()), double(r.height()));
        cairo_clip(out);
        cairo_set_source_surface(out, surface(), 0, 0);
        cairo_set_operator(out, CAIRO_OPERATOR_SOURCE);
        cairo_paint(out);
        GdiEndCairo(dc, out);
    }
    if (windowDc)
        ReleaseDC(hwnd, windowDc);
}
