#include "ui/draw/GpImage.h"

#include <algorithm>
#include <vector>

#include "ui/draw/SDImage.h"
#include "ui/services/SkinFiles.h"

CGpImage::CGpImage() {
    static ULONG_PTR token = 0;
    if (!token) {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
}

CGpImage::~CGpImage() {
    delete m_bitmap;
}

HRESULT CGpImage::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_FAIL;
    }
    if (iid == IID_CGpImage) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXDraw::QueryInterface(iid, object);
}

void CGpImage::SetBitmap(Gdiplus::Bitmap* bitmap) {
    if (bitmap != m_bitmap) {
        delete m_bitmap;
        m_bitmap = bitmap;
    }
}

Gdiplus::Bitmap* CGpImage::DetachBitmap() {
    return std::exchange(m_bitmap, nullptr);
}

SIZE CGpImage::GetSize() {
    if (!m_bitmap) {
        return SIZE{0, 0};
    }
    return SIZE{static_cast<LONG>(m_bitmap->GetWidth()), static_cast<LONG>(m_bitmap->GetHeight())};
}

HRESULT CGpImage::Draw(HDC dc, RECT d) {
    if (!m_bitmap || (drawMode != 0 && drawMode != 1)) {
        return S_OK;
    }
    const int sw = static_cast<int>(m_bitmap->GetWidth());
    const int sh = static_cast<int>(m_bitmap->GetHeight());
    Gdiplus::Graphics graphics(dc);
    if (drawMode == 0) {
        const int w = std::min(sw, static_cast<int>(d.right - d.left));
        const int h = std::min(sh, static_cast<int>(d.bottom - d.top));
        if (w > 0 && h > 0) {
            graphics.DrawImage(m_bitmap, static_cast<INT>(d.left), static_cast<INT>(d.top), 0, 0, w, h,
                               Gdiplus::UnitPixel);
        }
    } else {
        graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        graphics.DrawImage(m_bitmap, Gdiplus::Rect(d.left, d.top, d.right - d.left, d.bottom - d.top), 0, 0,
                           sw, sh, Gdiplus::UnitPixel);
    }
    return S_OK;
}

HRESULT CGpImage::SaveAsPng(const std::wstring& path) {
    if (!m_bitmap) {
        return E_FAIL;
    }
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || count == 0) {
        return E_FAIL;
    }
    std::vector<BYTE> buffer(size);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, size, encoders) != Gdiplus::Ok) {
        return E_FAIL;
    }
    for (UINT i = 0; i < count; ++i) {
        if (encoders[i].MimeType && std::wstring(encoders[i].MimeType) == L"image/png") {
            // A save that fails is the caller's business: it is reported, not only recorded.
            return m_bitmap->Save(path.c_str(), &encoders[i].Clsid) == Gdiplus::Ok ? S_OK : E_FAIL;
        }
    }
    return E_FAIL;
}

Gdiplus::Bitmap* LoadSkinBitmap(const std::wstring& name, int scalePercent) {
    std::vector<std::uint8_t> bytes;
    size_t size = 0;
    for (int p = scalePercent; p > 100 && size == 0; p -= 25) {
        size = GetSkinFileManager()->ReadFile(ScaleVariantName(name, p), bytes);
    }
    if (size == 0) {
        size = GetSkinFileManager()->ReadFile(name, bytes);
    }
    if (size == 0) {
        return nullptr;
    }
    IStream* stream = SHCreateMemStream(bytes.data(), static_cast<UINT>(size));
    if (!stream) {
        return nullptr;
    }
    Gdiplus::Bitmap* bitmap = Gdiplus::Bitmap::FromStream(stream);
    stream->Release();
    return bitmap;
}
