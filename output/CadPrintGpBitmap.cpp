/*
 * Lays a GDI+ bitmap over pixels owned by the page data, and a UI element over that bitmap,
 * without copying the pixels. Each layer points into the one below, so the destructor takes them
 * down from the top: element, bitmap, data.
 */
#include "output/CadPrintGpBitmap.h"

#include "platform/gdi/GdiPlus.h"
#include "ui/draw/GpImage.h"

CCadPrintBitmapData::CCadPrintBitmapData(std::shared_ptr<CQZImageData> imageData) : image(std::move(imageData)) {
    if (image) {
        width = image->Width();
        height = image->Height();
    }
}

// A width or height of 0 or less leaves the buffer empty, and no bitmap is made from it later.
CCadPrintBitmapData::CCadPrintBitmapData(int w, int h)
    : width(w), height(h), buffer(static_cast<std::size_t>(w > 0 && h > 0 ? w * h * 4 : 0), 0) {}

CCadPrintGpBitmap::CCadPrintGpBitmap(SIZE page, RECT clipRect, POINT imageOrigin,
                                     std::shared_ptr<CCadPrintBitmapData> bitmapData)
    : pageSize(page), clip(clipRect), origin(imageOrigin), data(std::move(bitmapData)) {
    if (!data || data->width <= 0 || data->height <= 0) {
        return;
    }
    if (data->image) {
        const int kind = data->image->Kind();
        // Pixels of any other kind get no bitmap, so element() stays null.
        if (kind == CQZImageData::kBgra32 || kind == CQZImageData::kBgr24) {
            m_bitmap = std::make_unique<Gdiplus::Bitmap>(
                data->width, data->height, static_cast<INT>(data->image->ScanlineSize()),
                kind == CQZImageData::kBgra32 ? PixelFormat32bppARGB : PixelFormat24bppRGB,
                data->image->Pixels());
        }
    } else if (!data->buffer.empty()) {
        // Rows of the own buffer have no padding: 100 pixels take 400 bytes.
        m_bitmap = std::make_unique<Gdiplus::Bitmap>(data->width, data->height, data->width * 4,
                                                     PixelFormat32bppARGB, data->buffer.data());
    }
    if (m_bitmap) {
        m_element = new CGpImage();
        m_element->AddRef();
        // The element draws the bitmap; the bitmap stays ours.
        m_element->SetBitmap(m_bitmap.get());
    }
}

CCadPrintGpBitmap::~CCadPrintGpBitmap() {
    if (m_element) {
        // Someone else may still hold a reference to the element, so it must let go of the bitmap
        // before that is deleted.
        m_element->DetachBitmap();
        m_element->Release();
        m_element = nullptr;
    }
    m_bitmap.reset();
    data.reset();
}
