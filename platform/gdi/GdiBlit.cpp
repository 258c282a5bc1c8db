// BitBlt, StretchBlt, PatBlt and AlphaBlend.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiObjects.h"

using namespace np::gdi;

namespace {

bool RopUsesSource(DWORD rop) {
    return (((rop >> 2) ^ rop) & 0x330000) != 0;
}

bool RopUsesPattern(DWORD rop) {
    return (((rop >> 4) ^ rop) & 0x0F0000) != 0;
}

// Evaluates a ternary raster operation bit by bit: bit (P*4 + S*2 + D) of the code is the result.
DWORD Rop3(DWORD rop, DWORD p, DWORD s, DWORD d) {
    const DWORD code = (rop >> 16) & 0xFF;
    DWORD r = 0;
    for (int i = 0; i < 8; ++i) {
        if ((code >> i) & 1) {
            r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        }
    }
    return r;
}

DWORD Load(const PixelTarget& t, const BYTE* p) {
    DWORD v = p[0] | (p[1] << 8) | (p[2] << 16);
    if (t.bpp == 32) {
        v |= static_cast<DWORD>(p[3]) << 24;
    }
    return v;
}

void Store(const PixelTarget& t, BYTE* p, DWORD v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    if (t.bpp == 32) {
        p[3] = t.opaque ? 255 : static_cast<BYTE>(v >> 24);
    }
}

// A copy of the source pixels (BGRA, alpha 0 for 24-bit sources, as GDI reads them), so that blits
// within one bitmap see the pixels as they were before the call.
struct SourceCopy {
    int x0 = 0, y0 = 0, width = 0, height = 0;
    std::vector<DWORD> pixels;
    bool Has(int x, int y) const { return x >= x0 && y >= y0 && x < x0 + width && y < y0 + height; }
    DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y - y0) * width + (x - x0)]; }
};

SourceCopy CopySource(Dc* src, int x, int y, int width, int height) {
    SourceCopy copy;
    if (src->surface) {
        cairo_surface_flush(src->surface);
    }
    const PixelTarget t = src->Target();
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + width, t.width), y1 = std::min(y + height, t.height);
    if (!t.row0 || x0 >= x1 || y0 >= y1) {
        return copy;
    }
    copy.x0 = x0;
    copy.y0 = y0;
    copy.width = x1 - x0;
    copy.height = y1 - y0;
    copy.pixels.resize(static_cast<size_t>(copy.width) * copy.height);
    for (int yy = y0; yy < y1; ++yy) {
        for (int xx = x0; xx < x1; ++xx) {
            copy.pixels[static_cast<size_t>(yy - y0) * copy.width + (xx - x0)] = Load(t, t.Pixel(xx, yy));
        }
    }
    return copy;
}

DWORD PatternValue(Dc* d) {
    const auto c = BrushColor(d, d->state.brush.get());
    const COLORREF color = c.value_or(0);
    return GetBValue(color) | (GetGValue(color) << 8) | (GetRValue(color) << 16);
}

// Resampling weights along one axis: enlarging interpolates linearly between pixel centres,
// shrinking averages the source pixels each destination pixel covers.
struct Tap {
    int index;
    double weight;
};

// Taps for the destination indices [from, to) of dst.
std::vector<std::vector<Tap>> Weights(int dst, int src, bool smooth, int from, int to) {
    std::vector<std::vector<Tap>> out(std::max(0, to - from));
    const double scale = static_cast<double>(src) / dst;
    for (int i = from; i < to; ++i) {
        auto& taps = out[i - from];
        if (!smooth) {
            taps.push_back({std::min(src - 1, static_cast<int>((i + 0.5) * scale)), 1.0});
        } else if (dst >= src) {
            const double c = (i + 0.5) * scale - 0.5;
            const int i0 = static_cast<int>(std::floor(c));
            const double f = c - i0;
            taps.push_back({std::clamp(i0, 0, src - 1), 1.0 - f});
            if (f > 0) {
                taps.push_back({std::clamp(i0 + 1, 0, src - 1), f});
            }
        } else {
            const double a = i * scale, b = (i + 1) * scale;
            for (int j = static_cast<int>(std::floor(a)); j < b && j < src; ++j) {
                const double w = std::min<double>(b, j + 1) - std::max<double>(a, j);
                if (w > 1e-9) {
                    taps.push_back({j, w / scale});
                }
            }
        }
    }
    return out;
}

// Destination pixels of a stretch, computed only where they can be seen.
struct Resampled {
    RECT area{};  // target pixels
    std::vector<DWORD> pixels;
    DWORD At(int x, int y) const {
        return pixels[static_cast<size_t>(y - area.top) * (area.right - area.left) + (x - area.left)];
    }
};

// Resamples source rectangle (sx, sy, sw, sh) of copy onto w x h target pixels at (px, py), limited to
// visible; negative sizes mirror.
Resampled Resample(const SourceCopy& copy, int sx, int sy, int sw, int sh, int w, int h, bool smooth, int px,
                   int py, const RECT& visible) {
    const bool mirrorX = (sw < 0) != (w < 0), mirrorY = (sh < 0) != (h < 0);
    if (sw < 0) {
        sx += sw;
        sw = -sw;
    }
    if (sh < 0) {
        sy += sh;
        sh = -sh;
    }
    w = std::abs(w);
    h = std::abs(h);
    Resampled out;
    out.area = RECT{std::max<LONG>(px, visible.left), std::max<LONG>(py, visible.top),
                    std::min<LONG>(px + w, visible.right), std::min<LONG>(py + h, visible.bottom)};
    if (out.area.left >= out.area.right || out.area.top >= out.area.bottom) {
        out.area = RECT{};
        return out;
    }
    // Output index i (0..w) reads weight index i, or w - 1 - i when mirrored.
    const int ix0 = out.area.left - px, ix1 = out.area.right - px;
    const int iy0 = out.area.top - py, iy1 = out.area.bottom - py;
    const int wx0 = mirrorX ? w - ix1 : ix0, wy0 = mirrorY ? h - iy1 : iy0;
    const auto wx = Weights(w, sw, smooth, wx0, wx0 + (ix1 - ix0));
    const auto wy = Weights(h, sh, smooth, wy0, wy0 + (iy1 - iy0));
    out.pixels.assign(static_cast<size_t>(ix1 - ix0) * (iy1 - iy0), 0);
    size_t k = 0;
    for (int y = iy0; y < iy1; ++y) {
        const auto& ty = wy[(mirrorY ? h - 1 - y : y) - wy0];
        for (int x = ix0; x < ix1; ++x, ++k) {
            const auto& tx = wx[(mirrorX ? w - 1 - x : x) - wx0];
            double acc[4] = {0, 0, 0, 0};
            double total = 0;
            for (const Tap& a : ty) {
                for (const Tap& b : tx) {
                    const int cx = sx + b.index, cy = sy + a.index;
                    if (!copy.Has(cx, cy)) {
                        continue;
                    }
                    const DWORD v = copy.At(cx, cy);
                    const double wgt = a.weight * b.weight;
                    for (int c = 0; c < 4; ++c) {
                        acc[c] += wgt * ((v >> (8 * c)) & 0xFF);
                    }
                    total += wgt;
                }
            }
            DWORD v = 0;
            if (total > 0) {
                for (int c = 0; c < 4; ++c) {
                    const int ch = std::clamp(static_cast<int>(std::lround(acc[c] / total)), 0, 255);
                    v |= static_cast<DWORD>(ch) << (8 * c);
                }
            }
            out.pixels[k] = v;
        }
    }
    return out;
}

}  // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    Dc* d = LookupDc(dest);
    if (!d) {
        return FALSE;
    }
    const bool usesSource = RopUsesSource(rop);
    Dc* s = usesSource ? LookupDc(src) : nullptr;
    if (usesSource && !s) {
        return FALSE;
    }
    if (width <= 0 || height <= 0) {
        return TRUE;
    }
    const int spx = s ? s->Px(srcX) : 0, spy = s ? s->Py(srcY) : 0;
    const SourceCopy copy = s ? CopySource(s, spx, spy, width, height) : SourceCopy{};
    const DWORD pattern = RopUsesPattern(rop) ? PatternValue(d) : 0;
    Painter painter(d);
    if (!painter.Ok()) {
        return FALSE;
    }
    const PixelTarget& t = painter.Target();
    const int px = d->Px(x), py = d->Py(y);
    painter.ForEachPixel(RECT{px, py, px + width, py + height}, [&](BYTE* p, int dx, int dy) {
        const int sx = spx + (dx - px), sy = spy + (dy - py);
        if (usesSource && !copy.Has(sx, sy)) {
            return;
        }
        const DWORD sv = usesSource ? copy.At(sx, sy) : 0;
        Store(t, p, rop == SRCCOPY ? sv : Rop3(rop, pattern, sv, Load(t, p)));
    });
    return TRUE;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    if (RopUsesSource(rop)) {
        return FALSE;
    }
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
    return BitBlt(dc, x, y, width, height, nullptr, 0, 0, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
    if (width == srcWidth && height == srcHeight && width > 0 && height > 0) {
        return BitBlt(dest, x, y, width, height, src, srcX, srcY, rop);
    }
    Dc* d = LookupDc(dest);
    if (!d) {
        return FALSE;
    }
    if (!RopUsesSource(rop)) {
        return PatBlt(dest, x, y, width, height, rop);
    }
    Dc* s = LookupDc(src);
    if (!s) {
        return FALSE;
    }
    if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0) {
        return TRUE;
    }
    const int sx = s->Px(srcX), sy = s->Py(srcY);
    const int sx0 = std::min(sx, sx + srcWidth), sy0 = std::min(sy, sy + srcHeight);
    const SourceCopy copy = CopySource(s, sx0, sy0, std::abs(srcWidth), std::abs(srcHeight));
    const DWORD pattern = RopUsesPattern(rop) ? PatternValue(d) : 0;
    Painter painter(d);
    if (!painter.Ok()) {
        return FALSE;
    }
    const PixelTarget& t = painter.Target();
    const int px = d->Px(std::min(x, x + width)), py = d->Py(std::min(y, y + height));
    const Resampled pixels = Resample(copy, sx, sy, srcWidth, srcHeight, width, height,
                                      d->state.stretchMode == HALFTONE, px, py, painter.Clip().Bounds());
    painter.ForEachPixel(pixels.area, [&](BYTE* p, int dx, int dy) {
        const DWORD sv = pixels.At(dx, dy);
        Store(t, p, rop == SRCCOPY ? sv : Rop3(rop, pattern, sv, Load(t, p)));
    });
    return TRUE;
}

BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, BLENDFUNCTION blend) {
    Dc* d = LookupDc(dest);
    Dc* s = LookupDc(src);
    if (!d || !s || blend.BlendOp != AC_SRC_OVER || width < 0 || height < 0 || srcWidth < 0 ||
        srcHeight < 0) {
        return FALSE;
    }
    // The source rectangle must lie inside the source, as GDI demands.
    const int sx = s->Px(srcX), sy = s->Py(srcY);
    const PixelTarget st = s->Target();
    if (!st.row0 || sx < 0 || sy < 0 || sx + srcWidth > st.width || sy + srcHeight > st.height) {
        return FALSE;
    }
    if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0) {
        return TRUE;
    }
    const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    const bool sourceHasAlpha = st.bpp == 32;
    const SourceCopy copy = CopySource(s, sx, sy, srcWidth, srcHeight);
    Painter painter(d);
    if (!painter.Ok()) {
        return FALSE;
    }
    const PixelTarget& t = painter.Target();
    const int px = d->Px(x), py = d->Py(y);
    Resampled pixels;
    if (width == srcWidth && height == srcHeight) {
        pixels.area = RECT{px, py, px + width, py + height};
        pixels.pixels = copy.pixels;
    } else {
        // Premultiplied pixels resample correctly channel by channel.
        pixels =
            Resample(copy, sx, sy, srcWidth, srcHeight, width, height, true, px, py, painter.Clip().Bounds());
    }
    const int constant = blend.SourceConstantAlpha;
    painter.ForEachPixel(pixels.area, [&](BYTE* p, int dx, int dy) {
        const DWORD sv = pixels.At(dx, dy);
        int sc[4];
        for (int c = 0; c < 4; ++c) {
            sc[c] = (sv >> (8 * c)) & 0xFF;
        }
        if (!sourceHasAlpha) {
            sc[3] = 255;
        }
        int dc[4] = {p[0], p[1], p[2], t.bpp == 32 ? p[3] : 255};
        int out[4];
        if (perPixel) {
            // Source is premultiplied: scale it by the constant alpha, then source over.
            for (int c = 0; c < 4; ++c) {
                sc[c] = (sc[c] * constant + 127) / 255;
            }
            const int inv = 255 - sc[3];
            for (int c = 0; c < 4; ++c) {
                out[c] = std::min(255, sc[c] + (dc[c] * inv + 127) / 255);
            }
        } else {
            for (int c = 0; c < 4; ++c) {
                out[c] = (sc[c] * constant + dc[c] * (255 - constant) + 127) / 255;
            }
        }
        p[0] = static_cast<BYTE>(out[0]);
        p[1] = static_cast<BYTE>(out[1]);
        p[2] = static_cast<BYTE>(out[2]);
        if (t.bpp == 32) {
            p[3] = t.opaque ? 255 : static_cast<BYTE>(out[3]);
        }
    });
    return TRUE;
}
