// Helpers of the print tests: reading PDFs back with poppler's tools, and drawing one test page.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiText.h"

namespace np::print::testing {

// Runs the command through the shell and returns its standard output alone. The exit status is
// dropped, so a command that fails silently and one that could not be started both give an empty
// string.
inline std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) {
            // Appending by count keeps zero bytes in the output.
            out.append(buf, n);
        }
        pclose(p);
    }
    return out;
}

// A grey picture read from the PGM pdftoppm writes.
struct Grey {
    // Pixels lie row by row from the top, 0 for black and 255 for white. In a picture 10 wide,
    // At(2, 1) reads index 12; the caller keeps x and y inside the picture.
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
    int At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline Grey RenderPage(const std::string& pdf, int page, int dpi, const std::string& tmpPrefix) {
    // -singlefile leaves the page number out of the output name, so the result is found at
    // tmpPrefix plus ".pgm".
    const std::string cmd = "pdftoppm -gray -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
                            std::to_string(page) + " -singlefile '" + pdf + "' '" + tmpPrefix + "'";
    Grey g;
    if (std::system(cmd.c_str()) != 0) {
        // An empty picture stands for failure: InkPixels gives 0 for it and Mismatch gives 1.0.
        return g;
    }
    std::ifstream in(tmpPrefix + ".pgm", std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> g.width >> g.height >> maxval;
    // One whitespace byte separates the header from the pixels; left in place, it would shift the
    // whole picture by one pixel.
    in.get();
    g.pixels.resize(static_cast<size_t>(g.width) * g.height);
    in.read(reinterpret_cast<char*>(g.pixels.data()), static_cast<std::streamsize>(g.pixels.size()));
    return g;
}

// The test page: a filled block, a thick diagonal line, a text and (on page 2) a bitmap copied in.
inline void DrawTestPage(HDC dc, int page, int width, int height) {
    if (page == 1) {
        // Positions follow the given size, so page and memory drawing can be compared at the same
        // scale. With a width of 1000 the block runs from 100 to 333.
        RECT block{width / 10, height / 10, width / 3, height / 3};
        HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
        FillRect(dc, &block, black);
        DeleteObject(black);
        HPEN pen = CreatePen(PS_SOLID, 6, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, width / 2, height / 2, nullptr);
        LineTo(dc, width * 9 / 10, height * 9 / 10);
        // The old pen goes back first, because GDI does not delete an object that is still
        // selected into a DC.
        SelectObject(dc, old);
        DeleteObject(pen);
        LOGFONTW lf{};
        // A negative height asks for the character height without internal leading: -83 for a
        // height of 1000.
        lf.lfHeight = -height / 12;
        std::wcscpy(lf.lfFaceName, L"DejaVu Sans");
        HFONT font = CreateFontIndirectW(&lf);
        old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        TextOutW(dc, width / 2, height / 10, L"NP", 2);
        SelectObject(dc, old);
        DeleteObject(font);
    } else {
        HDC mem = CreateCompatibleDC(dc);
        // The bitmap is made to match dc, not mem: a fresh memory DC holds a one-pixel monochrome
        // bitmap, and a match to that would lose the colour.
        HBITMAP bmp = CreateCompatibleBitmap(dc, 40, 30);
        HGDIOBJ old = SelectObject(mem, bmp);
        RECT all{0, 0, 40, 30};
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(mem, &all, white);
        DeleteObject(white);
        RECT half{0, 0, 20, 30};
        // This blue has a grey level of 160 * 114 / 1000 = 18, well below 128, so the comparisons
        // count it as ink.
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 160));
        FillRect(mem, &half, blue);
        DeleteObject(blue);
        StretchBlt(dc, width / 4, height / 4, width / 2, height / 2, mem, 0, 0, 40, 30, SRCCOPY);
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
    }
}

// The same page drawn into a memory DC of the printable area, as grey levels.
inline Grey DrawInMemory(int page, int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows run from the top down, the order Grey::At expects.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT all{0, 0, width, height};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(mem, &all, white);
    DeleteObject(white);
    DrawTestPage(mem, page, width, height);
    Grey g;
    g.width = width;
    g.height = height;
    g.pixels.resize(static_cast<size_t>(width) * height);
    // The pixel memory belongs to the bitmap, so it is read before DeleteObject below.
    const auto* px = static_cast<const unsigned char*>(bits);
    for (size_t i = 0; i < g.pixels.size(); ++i) {
        const unsigned char* p = px + i * 4;
        // The bytes are stored blue, green, red, unused. The weights add up to 1000, so white
        // stays exactly 255.
        g.pixels[i] = static_cast<unsigned char>((p[2] * 299 + p[1] * 587 + p[0] * 114) / 1000);
    }
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    return g;
}

// The share of pixels of the printable area (at offset in the page) where ink and paper disagree.
inline double Mismatch(const Grey& page, int offsetX, int offsetY, const Grey& drawn) {
    long differ = 0, total = 0;
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
            const int px = x + offsetX, py = y + offsetY;
            // Pixels that fall outside the rendered page are left out of both counts.
            if (px >= page.width || py >= page.height) {
                continue;
            }
            ++total;
            // Both pictures are cut at 128, so slight differences in edge smoothing do not count
            // unless they cross that level.
            differ += (page.At(px, py) < 128) != (drawn.At(x, y) < 128);
        }
    }
    // With no overlap at all the answer is a full mismatch, so an empty page cannot pass for a
    // match.
    return total ? static_cast<double>(differ) / total : 1.0;
}

inline long InkPixels(const Grey& g) {
    long n = 0;
    for (unsigned char v : g.pixels) {
        n += v < 128;
    }
    return n;
}

}  // namespace np::print::testing
