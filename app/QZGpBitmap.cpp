#include "app/QZGpBitmap.h"

CQZGpBitmap::CQZGpBitmap(std::shared_ptr<CQZImageData> source) : m_source(std::move(source)) {
    if (!m_source || m_source->Width() <= 0 || m_source->Height() <= 0) {
        return;
    }
    Gdiplus::PixelFormat format = 0;
    switch (m_source->Kind()) {
        case CQZImageData::kBgra32:
            format = PixelFormat32bppARGB;
            break;
        case CQZImageData::kBgr24:
            format = PixelFormat24bppRGB;
            break;
        default:
            return;
    }
    m_bitmap = std::make_shared<Gdiplus::Bitmap>(m_source->Width(), m_source->Height(),
                                                 static_cast<INT>(m_source->ScanlineSize()), format,
                                                 m_source->Pixels());
    MakeElement();
}

CQZGpBitmap::CQZGpBitmap(const std::wstring& path) {
    m_bitmap = std::make_shared<Gdiplus::Bitmap>(path.c_str());
    if (m_bitmap->GetLastStatus() == Gdiplus::Ok) {
        MakeElement();
    }
}

void CQZGpBitmap::MakeElement() {
    m_element = new CGpImage();
    // The element only lends the bitmap: this wrapper owns it.
    m_element->SetBitmap(m_bitmap.get());
    m_element->drawMode = 0;
}

CQZGpBitmap::~CQZGpBitmap() {
    // A window may still hold the element: it must not keep (or delete) a bitmap that goes away here.
    if (m_element) {
        m_element->DetachBitmap();
    }
    m_element = nullptr;
    m_bitmap.reset();
    m_source.reset();
}
