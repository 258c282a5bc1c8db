// A picture the skinned UI can draw: a GDI+ bitmap over a rendered image's pixels (no copy) or loaded
// from a file, and a drawable element that paints it stretched into its rectangle.
#pragma once

#include <memory>
#include <string>

#include "app/QZImageData.h"
#include "platform/gdi/GdiPlus.h"
#include "ui/core/XPtr.h"
#include "ui/draw/GpImage.h"

class CQZGpBitmap {
public:
    explicit CQZGpBitmap(std::shared_ptr<CQZImageData> source);
    explicit CQZGpBitmap(const std::wstring& path);
    ~CQZGpBitmap();
    CQZGpBitmap(const CQZGpBitmap&) = delete;
    CQZGpBitmap& operator=(const CQZGpBitmap&) = delete;

    // Null when there is no picture.
    CGpImage* GetElement() const { return m_element.get(); }
    Gdiplus::Bitmap* GetBitmap() const { return m_bitmap.get(); }

private:
    void MakeElement();

    std::shared_ptr<CQZImageData> m_source;  // the bitmap reads these pixels in place
    std::shared_ptr<Gdiplus::Bitmap> m_bitmap;
    XPtr<CGpImage> m_element;
};
