// How long the paint operations of a full window take (1920 x 1080): fills, copies, blends, stretches
// and text. Run by hand; not a test.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiSurface.h"
#include "platform/gdi/GdiText.h"

namespace {

// Each benchmark builds its own Scene, a window DC over a cairo surface and a memory DC holding a
// bitmap of the same size, then repeats one paint operation inside the state loop. Setup before
// the loop and cleanup after it are not timed.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Scene {
    Scene() {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
        window = GdiCreateSurfaceDC(surface, 0, 0, nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = kWidth;
        // Negative height makes the rows top-down, so the first pixel in bits is the top left one.
        info.bmiHeader.biHeight = -kHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        memory = CreateCompatibleDC(nullptr);
        SelectObject(memory, bitmap);
        auto* px = static_cast<std::uint32_t*>(bits);
        for (int i = 0; i < kWidth * kHeight; ++i) {
            // The low byte peaks at 0x10 + 0x3F = 0x4F, below the alpha of 0x80, so the colour
            // stays valid as premultiplied and nothing carries into green.
            px[i] = 0x80402010u + static_cast<std::uint32_t>(i & 0x3F);  // premultiplied, half transparent
        }
    }
    ~Scene() {
        // The bitmap is still selected into this DC, so the DC goes first; likewise the window DC
        // goes before its surface.
        DeleteDC(memory);
        DeleteObject(bitmap);
        GdiDeleteSurfaceDC(window);
        cairo_surface_destroy(surface);
    }
    cairo_surface_t* surface = nullptr;
    HDC window = nullptr;
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
};

void FillWindow(benchmark::State& state) {
    Scene scene;
    HBRUSH brush = CreateSolidBrush(RGB(0xF5, 0xF6, 0xF8));
    const RECT all{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        FillRect(scene.window, &all, brush);
    }
    DeleteObject(brush);
}
BENCHMARK(FillWindow);

void CopyWindow(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        BitBlt(scene.window, 0, 0, kWidth, kHeight, scene.memory, 0, 0, SRCCOPY);
    }
}
BENCHMARK(CopyWindow);

void BlendWindow(benchmark::State& state) {
    Scene scene;
    // A constant alpha of 255 leaves the blending to each pixel's own alpha.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    for (auto _ : state) {
        AlphaBlend(scene.window, 0, 0, kWidth, kHeight, scene.memory, 0, 0, kWidth, kHeight, blend);
    }
}
BENCHMARK(BlendWindow);

void StretchHalftone(benchmark::State& state) {
    Scene scene;
    SetStretchBltMode(scene.window, HALFTONE);
    for (auto _ : state) {
        // A 960 x 540 source doubles in both directions to cover the window.
        StretchBlt(scene.window, 0, 0, kWidth, kHeight, scene.memory, 0, 0, kWidth / 2, kHeight / 2, SRCCOPY);
    }
}
BENCHMARK(StretchHalftone);

void HundredLabels(benchmark::State& state) {
    Scene scene;
    LOGFONTW lf{};
    lf.lfHeight = -12;
    lf.lfWeight = FW_NORMAL;
    std::wcscpy(lf.lfFaceName, L"微软雅黑");
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(scene.window, font);
    SetBkMode(scene.window, TRANSPARENT);
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            // Rows are 20 high but 10 apart, so neighbours overlap; the last spans 990 to 1010,
            // still inside the surface.
            RECT r{10, i * 10, 400, i * 10 + 20};
            DrawTextW(scene.window, L"图纸管理 Drawing manager 文件", -1, &r,
                      DT_SINGLELINE | DT_END_ELLIPSIS);
        }
    }
    // The font must be out of the DC before it is deleted.
    SelectObject(scene.window, old);
    DeleteObject(font);
}
BENCHMARK(HundredLabels);

}  // namespace
