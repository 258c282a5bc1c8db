/*
 * Keeps one rendered picture of the drawing and blits it on each paint, so the kit is called only
 * when the picture is gone or has the wrong size. Setters and layout switches drop the picture
 * through InvalidateModel and ask for a repaint; the next Paint calls Render, which fills
 * m_picture or leaves it null. A null picture means "render at the next paint", so a failed
 * rendering is tried again then and the background is shown meanwhile.
 */
#include "view/CadDocCanvas.h"

#include <cstring>
#include <mutex>

#include "app/DebugLog.h"
#include "kit/db/DbLayout.h"
#include "kit/render/RenderDatabase.h"
#include "kit/runtime/OdError.h"
#include "kithost/KitDebugLog.h"
#include "kithost/ODAContext.h"
#include "kithost/RenderToImage.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/WinUser.h"

CCadDocCanvas::CCadDocCanvas() = default;

CCadDocCanvas::~CCadDocCanvas() {
    m_db.release();
}

void CCadDocCanvas::SetDatabase(OdDbDatabasePtr db) {
    m_db = std::move(db);
    InvalidateModel();
}

void CCadDocCanvas::SetBackgroundColor(COLORREF color) {
    if (m_background != color) {
        m_background = color;
        InvalidateModel();
    }
}

// Unlike the background colour, this drops the picture even when the setting stays the same.
void CCadDocCanvas::SetLineWeightDisplay(bool on) {
    m_lineWeights = on ? 1 : 0;
    InvalidateModel();
}

void CCadDocCanvas::InvalidateModel() {
    m_picture.reset();
    Invalidate();
}

bool CCadDocCanvas::SwitchLayout(const std::wstring& name) {
    if (!m_db) {
        return false;
    }
    try {
        // The current layout is changed in the database itself, not just in this view. A refusal
        // or a kit error returns before InvalidateModel, so the present picture stays up.
        if (m_db->setCurrentLayout(OdString(name.c_str())) != eOk) {
            return false;
        }
    } catch (const OdError& error) {
        LogDebug(L"Switch layout error:%s", error.description().c_str());
        return false;
    }
    InvalidateModel();
    return true;
}

HRESULT CCadDocCanvas::OnSizeChanged(int width, int height) {
    // A size message with unchanged dimensions keeps the picture and costs no rendering.
    if (m_picture && (m_picture->Width() != width || m_picture->Height() != height)) {
        m_picture.reset();
    }
    return CXFrame::OnSizeChanged(width, height);
}

void CCadDocCanvas::Render(int width, int height) {
    // Dropped first, so every early return below leaves null rather than an outdated picture.
    m_picture.reset();
    if (!m_db || width <= 0 || height <= 0) {
        return;
    }
    OdRenderOptions options;
    // Keeps the three colour bytes only: 0xFF112233 becomes 0x112233.
    options.background = m_background & 0xFFFFFF;
    options.lineWeights = m_lineWeights;
    OdGiRasterImagePtr raster;
    {
        // The kit lock covers just the rendering call; the pixels are copied into the picture
        // after it is released.
        std::lock_guard lock(CODAContext::GetInstance()->m_kitLock);
        try {
            raster = odRenderDatabaseToImage(m_db.get(), width, height, options);
        } catch (const OdError& error) {
            LogDebug(L"Rendering err:%s", error.description().c_str());
        } catch (...) {
            LogDebug(L"Rendering err: Unknown exception is caught...");
        }
    }
    if (!raster) {
        return;
    }
    auto picture = std::make_shared<CQZImageData>();
    AssignImageData(*picture, raster, 1);
    // Counts successful renderings only; failed ones have returned above.
    ++m_renderCount;
    // Where the drawing sits on the screen, for anyone comparing the screen with the kit's picture.
    const RECT host = GetHostRect();
    POINT origin{host.left, host.top};
    if (HWND window = GetHwnd()) {
        ClientToScreen(window, &origin);
    }
    LogDebugLine(L"Drawing view rendered: %dx%d at %d,%d", width, height, static_cast<int>(origin.x),
                 static_cast<int>(origin.y));
    m_picture = picture;
}

HRESULT CCadDocCanvas::Paint(HDC dc, RECT rect) {
    const RECT area = rect;
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width <= 0 || height <= 0) {
        return S_OK;
    }
    if (!m_picture || m_picture->Width() != width || m_picture->Height() != height) {
        Render(width, height);
    }
    if (!m_picture || m_picture->Kind() != CQZImageData::kBgra32) {
        HBRUSH brush = CreateSolidBrush(m_background & 0xFFFFFF);
        FillRect(dc, &area, brush);
        DeleteObject(brush);
        return S_OK;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so row 0 of the picture is row 0 of the bitmap;
    // a positive one would show the drawing upside down.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        for (int y = 0; y < height; ++y) {
            // Rows of 32-bit pixels need no padding: at width 800 a row takes 3200 bytes and row 2
            // starts at byte 6400.
            auto* dst = static_cast<std::uint8_t*>(bits) + static_cast<std::size_t>(y) * width * 4;
            std::memcpy(dst, m_picture->Row(y), static_cast<std::size_t>(width) * 4);
            // The view is opaque whatever the device wrote into the alpha byte.
            for (int x = 0; x < width; ++x) {
                dst[4 * x + 3] = 0xFF;
            }
        }
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(dc, area.left, area.top, width, height, memory, 0, 0, SRCCOPY);
        // The bitmap must be out of the memory DC before DeleteObject can free it.
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    if (bitmap) {
        DeleteObject(bitmap);
    }
    return S_OK;
}
