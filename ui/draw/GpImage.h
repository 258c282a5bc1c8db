// A drawable over a GDI+ bitmap held in memory (thumbnails, previews, skin images that keep their
// alpha at any size), the loader of skin images as GDI+ bitmaps, and saving as PNG.
#pragma once

#include "platform/gdi/GdiPlus.h"
#include "ui/core/XDraw.h"

class CGpImage : public CXDraw {
public:
    CGpImage();
    ~CGpImage() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    // Mode 0: natural size, cropped to the rectangle; mode 1: stretched over it.
    HRESULT Draw(HDC dc, RECT rect) override;
    SIZE GetSize() override;

    // The image takes ownership; the previous bitmap is deleted.
    void SetBitmap(Gdiplus::Bitmap* bitmap);
    Gdiplus::Bitmap* GetBitmap() const { return m_bitmap; }
    // Hands a lent bitmap back without deleting it.
    Gdiplus::Bitmap* DetachBitmap();
    // S_OK, or E_FAIL when there is no bitmap, no PNG encoder or the file could not be written.
    HRESULT SaveAsPng(const std::wstring& path);

    int drawMode = 1;

private:
    Gdiplus::Bitmap* m_bitmap = nullptr;
};

// The skin image as a GDI+ bitmap owned by the caller, preferring the variant made for the scale
// (percent, percent - 25, ... above 100), or null when no file yields bytes.
Gdiplus::Bitmap* LoadSkinBitmap(const std::wstring& name, int scalePercent);
