#include "kit/render/GsCairoDevices.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <cstring>

#include "platform/gdi/GdiSurface.h"

namespace {

std::string outputPath(const OdGsDevice* device) {
    OdRxObjectPtr p = device->properties()->getAt(L"Output");
    OdSmartPtr<OdRxVariant> v = OdRxVariant::cast(p.get());
    if (!v)
        return {};
    try {
        return v->getString().toUtf8();
    } catch (const OdError&) {
        return {};
    }
}

}  // namespace

OdSmartPtr<OdGsBitmapDevice> OdGsBitmapDevice::createObject() {
    return OdSmartPtr<OdGsBitmapDevice>(new OdGsBitmapDevice);
}

OdGsBitmapDevice::OdGsBitmapDevice() {
    m_props->putAt(L"BitPerPixel", OdRxVariantValue(std::int32_t(32)));
}

OdGsBitmapDevice::~OdGsBitmapDevice() {
    if (m_surface)
        cairo_surface_destroy(m_surface);
}

void OdGsBitmapDevice::onSizeChanged() {
    if (m_surface)
        cairo_surface_destroy(m_surface);
    m_surface = nullptr;
}

cairo_t* OdGsBitmapDevice::beginFrame() {
    if (width() <= 0 || height() <= 0 || width() > 32768 || height() > 32768)
        return nullptr;
    if (!m_surface)
        m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width()), int(height()));
    if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return cairo_create(m_surface);
}

void OdGsBitmapDevice::endFrame(cairo_t* cr) {
    cairo_destroy(cr);
    cairo_surface_flush(m_surface);
    m_props->putAt(L"RasterImage", OdRxVariantValue(OdVariant(OdRxObjectPtr(rasterImage().get()))));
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
    return m_surface && cairo_surface_write_to_png(m_surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

OdSmartPtr<OdGsPdfDevice> OdGsPdfDevice::createObject() {
    return OdSmartPtr<OdGsPdfDevice>(new OdGsPdfDevice);
}

OdGsPdfDevice::OdGsPdfDevice() = default;

OdGsPdfDevice::~OdGsPdfDevice() {
    finish();
}

bool OdGsPdfDevice::finish() {
    if (!m_surface)
        return false;
    cairo_surface_finish(m_surface);
    bool ok = cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(m_surface);
    m_surface = nullptr;
    return ok;
}

cairo_t* OdGsPdfDevice::beginFrame() {
    if (width() <= 0 || height() <= 0)
        return nullptr;
    if (!m_surface) {
        std::string path = outputPath(this);
        if (path.empty())
            return nullptr;
        m_surface = cairo_pdf_surface_create(path.c_str(), double(width()), double(height()));
        if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(m_surface);
            m_surface = nullptr;
            return nullptr;
        }
        cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_CREATOR, "NorvoPlanora");
    } else {
        cairo_pdf_surface_set_size(m_surface, double(width()), double(height()));
    }
    return cairo_create(m_surface);
}

void OdGsPdfDevice::endFrame(cairo_t* cr) {
    cairo_show_page(cr);
    cairo_destroy(cr);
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

cairo_t* OdGsSvgDevice::beginFrame() {
    if (width() <= 0 || height() <= 0)
        return nullptr;
    std::string path = outputPath(this);
    if (path.empty())
        return nullptr;
    m_surface = cairo_svg_surface_create(path.c_str(), double(width()), double(height()));
    if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(m_surface);
        m_surface = nullptr;
        return nullptr;
    }
    return cairo_create(m_surface);
}

void OdGsSvgDevice::endFrame(cairo_t* cr) {
    cairo_destroy(cr);
    cairo_surface_finish(m_surface);
    cairo_surface_destroy(m_surface);
    m_surface = nullptr;
}

OdSmartPtr<OdGsScreenDevice> OdGsScreenDevice::createObject() {
    return OdSmartPtr<OdGsScreenDevice>(new OdGsScreenDevice);
}

OdGsScreenDevice::OdGsScreenDevice() {
    m_props->putAt(L"WindowHDC", OdRxVariantValue(std::int64_t(0)));
    m_props->putAt(L"DoubleBufferEnabled", OdRxVariantValue(true));
}

void OdGsScreenDevice::endFrame(cairo_t* cr) {
    OdGsBitmapDevice::endFrame(cr);
    std::int64_t handle = 0;
    if (OdSmartPtr<OdRxVariant> v = OdRxVariant::cast(m_props->getAt(L"WindowHDC").get())) {
        try {
            handle = v->getInt64();
        } catch (const OdError&) {
            handle = 0;
        }
    }
    auto dc = reinterpret_cast<HDC>(std::intptr_t(handle));
    if (!dc || !surface())
        return;
    cairo_t* out = GdiBeginCairo(dc);
    if (!out)
        return;
    OdGsDCRect r = m_paintArea.isNull() ? outputRect() : m_paintArea;
    cairo_rectangle(out, double(r.m_min.x), double(r.m_min.y), double(r.width()), double(r.height()));
    cairo_clip(out);
    cairo_set_source_surface(out, surface(), 0, 0);
    cairo_set_operator(out, CAIRO_OPERATOR_SOURCE);
    cairo_paint(out);
    GdiEndCairo(dc, out);
}
