// Test helpers: a DIB section selected into a memory DC, with its pixels at hand.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/Gdi.h"

namespace np::gdi::test {

class DibCanvas {
public:
    DibCanvas(int width, int height, int bpp = 32, bool topDown = true)
        : m_width(width), m_height(height), m_bpp(bpp) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = topDown ? -height : height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = static_cast<WORD>(bpp);
        info.bmiHeader.biCompression = BI_RGB;
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap =
            CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        m_old = SelectObject(m_dc, m_bitmap);
        m_stride = ((width * bpp + 31) / 32) * 4;
        m_topDown = topDown;
    }
    ~DibCanvas() {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;

    HDC dc() const { return m_dc; }
    HBITMAP bitmap() const { return m_bitmap; }
    BYTE* bits() const { return m_bits; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Row y counted from the top, whatever the storage order.
    BYTE* At(int x, int y) const {
        const int row = m_topDown ? y : m_height - 1 - y;
        return m_bits + row * m_stride + x * (m_bpp / 8);
    }
    // 0xAARRGGBB as stored (alpha 0 for 24-bit).
    DWORD Argb(int x, int y) const {
        const BYTE* p = At(x, y);
        return (m_bpp == 32 ? static_cast<DWORD>(p[3]) << 24 : 0) | (p[2] << 16) | (p[1] << 8) | p[0];
    }
    void SetArgb(int x, int y, DWORD v) const {
        BYTE* p = At(x, y);
        p[0] = static_cast<BYTE>(v);
        p[1] = static_cast<BYTE>(v >> 8);
        p[2] = static_cast<BYTE>(v >> 16);
        if (m_bpp == 32) {
            p[3] = static_cast<BYTE>(v >> 24);
        }
    }
    void Fill(DWORD argb) const {
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                SetArgb(x, y, argb);
            }
        }
    }
    // Number of pixels whose colour (RGB) differs from rgb.
    int CountNot(DWORD rgb) const {
        int n = 0;
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                n += (Argb(x, y) & 0xFFFFFF) != (rgb & 0xFFFFFF);
            }
        }
        return n;
    }

private:
    int m_width;
    int m_height;
    int m_bpp;
    int m_stride = 0;
    bool m_topDown = true;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    BYTE* m_bits = nullptr;
};

}  // namespace np::gdi::test
