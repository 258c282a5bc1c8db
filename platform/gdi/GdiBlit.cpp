// BitBlt, StretchBlt, PatBlt and AlphaBlend. Whole rows are handled at once: these run for every
// window paint, often over the full window.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <unordered_map>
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

// x / 255 rounded, exact for 0 <= x <= 255 * 255.
inline int Div255(int x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Copies a run of pixels (BGRA words) into a target row, keeping the target's alpha rule.
void StoreRun(const PixelTarget& t, BYTE* p, const DWORD* src, int n) {
    if (t.bpp == 32 && !t.opaque) {
        std::memcpy(p, src, static_cast<size_t>(n) * 4);
    } else if (t.bpp == 32) {
        auto* d = reinterpret_cast<DWORD*>(p);
        for (int i = 0; i < n; ++i) {
            d[i] = src[i] | 0xFF000000u;
        }
    } else {
        for (int i = 0; i < n; ++i, p += 3) {
            p[0] = static_cast<BYTE>(src[i]);
            p[1] = static_cast<BYTE>(src[i] >> 8);
            p[2] = static_cast<BYTE>(src[i] >> 16);
        }
    }
}

// The source pixels of a blit (BGRA, alpha 0 for 24-bit sources, as GDI reads them): read in place
// from a 32-bit source whose pixels the blit does not write, else a copy, so that blits within one
// bitmap see the pixels as they were before the call. (A window-sized copy for every double-buffered
// paint also left its size of the heap behind.)
struct SourceCopy {
    int x0 = 0, y0 = 0, width = 0, height = 0;
    std::vector<DWORD> pixels;
    const DWORD* first = nullptr;  // the pixel (x0, y0)
    long rowWords = 0;             // from one row to the next (negative for bottom-up bitmaps)
    bool Empty() const { return width <= 0 || height <= 0; }
    bool Has(int x, int y) const { return x >= x0 && y >= y0 && x < x0 + width && y < y0 + height; }
    const DWORD* Row(int x, int y) const { return first + static_cast<long>(y - y0) * rowWords + (x - x0); }
};

// The bytes a target's pixels span.
std::pair<const BYTE*, const BYTE*> BytesOf(const PixelTarget& t) {
    const BYTE* top = t.row0;
    const BYTE* bottom = t.row0 + static_cast<long>(t.height - 1) * t.stride;
    const long rowBytes = static_cast<long>(t.width) * (t.bpp / 8);
    return {std::min(top, bottom), std::max(top, bottom) + rowBytes};
}

// written: the pixels the blit writes, when it writes pixels (null: the source is copied).
SourceCopy CopySource(Dc* src, int x, int y, int width, int height, const PixelTarget* written = nullptr) {
    SourceCopy copy;
    if (src->surface) {
        cairo_surface_flush(src->surface);
    }
    const PixelTarget t = src->Target();
    const long x0 = std::max(x, 0), y0 = std::max(y, 0);
    const long x1 = std::min<long>(static_cast<long>(x) + width, t.width);
    const long y1 = std::min<long>(static_cast<long>(y) + height, t.height);
    if (!t.row0 || x0 >= x1 || y0 >= y1) {
        return copy;
    }
    copy.x0 = static_cast<int>(x0);
    copy.y0 = static_cast<int>(y0);
    copy.width = static_cast<int>(x1 - x0);
    copy.height = static_cast<int>(y1 - y0);
    if (t.bpp == 32 && written && written->row0) {
        const auto [from, to] = BytesOf(t);
        const auto [writtenFrom, writtenTo] = BytesOf(*written);
        if (to <= writtenFrom || writtenTo <= from) {
            copy.first = reinterpret_cast<const DWORD*>(t.Pixel(copy.x0, copy.y0));
            copy.rowWords = t.stride / 4;
            return copy;
        }
    }
    copy.pixels.resize(static_cast<size_t>(copy.width) * copy.height);
    copy.first = copy.pixels.data();
    copy.rowWords = copy.width;
    for (int yy = copy.y0; yy < y1; ++yy) {
        DWORD* out = &copy.pixels[static_cast<size_t>(yy - copy.y0) * copy.width];
        const BYTE* row = t.Pixel(copy.x0, yy);
        if (t.bpp == 32) {
            std::memcpy(out, row, static_cast<size_t>(copy.width) * 4);
        } else {
            for (int i = 0; i < copy.width; ++i, row += 3) {
                out[i] = row[0] | (row[1] << 8) | (row[2] << 16);
            }
        }
    }
    return copy;
}

// A blit onto a printer's page: the source becomes an image of its own size, mapped from the source
// rectangle (sx, sy, sw, sh) onto the destination (px, py, w, h), either possibly mirrored. Only the
// operations a page can hold as vectors: copies of the source and plain fills.
BOOL VectorBlit(Painter& painter, Dc* d, const SourceCopy* copy, double sx, double sy, double sw, double sh,
                int px, int py, int w, int h, DWORD rop) {
    cairo_t* cr = painter.Vector();
    std::optional<COLORREF> fill;
    if (rop == BLACKNESS) {
        fill = RGB(0, 0, 0);
    } else if (rop == WHITENESS) {
        fill = RGB(255, 255, 255);
    } else if (rop == PATCOPY) {
        fill = BrushColor(d, d->state.brush.get());
        if (!fill) {
            return TRUE;
        }
    } else if (rop != SRCCOPY || !copy) {
        return FALSE;
    }
    if (fill) {
        painter.FillRect(RECT{std::min(px, px + w), std::min(py, py + h), std::max(px, px + w),
                              std::max(py, py + h)},
                         *fill);
        return TRUE;
    }
    if (copy->Empty() || sw == 0 || sh == 0) {
        return TRUE;
    }
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, copy->width, copy->height);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return FALSE;
    }
    cairo_surface_flush(image);
    BYTE* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < copy->height; ++y) {
        std::memcpy(data + static_cast<long>(y) * stride, copy->Row(copy->x0, copy->y0 + y),
                    static_cast<size_t>(copy->width) * 4);
    }
    cairo_surface_mark_dirty(image);
    cairo_save(cr);
    cairo_rectangle(cr, std::min(px, px + w), std::min(py, py + h), std::abs(w), std::abs(h));
    cairo_clip(cr);
    cairo_translate(cr, px, py);
    cairo_scale(cr, w / sw, h / sh);
    cairo_translate(cr, -sx, -sy);
    cairo_set_source_surface(cr, image, copy->x0, copy->y0);
    cairo_pattern_set_filter(cairo_get_source(cr),
                             d->state.stretchMode == HALFTONE ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, copy->x0, copy->y0, copy->width, copy->height);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(image);
    return TRUE;
}

DWORD PatternValue(Dc* d) {
    const auto c = BrushColor(d, d->state.brush.get());
    const COLORREF color = c.value_or(0);
    return GetBValue(color) | (GetGValue(color) << 8) | (GetRValue(color) << 16);
}

// Resampling along one axis, in fixed point (weights of one output pixel sum to kOne). Enlarging
// interpolates linearly between pixel centres, shrinking averages the source pixels each destination
// pixel covers; without smoothing the nearest pixel is taken.
constexpr int kShift = 14;
constexpr int kOne = 1 << kShift;

struct AxisTaps {
    std::vector<int> offset;  // into index/weight, one more than outputs
    std::vector<int> index;   // absolute source coordinates
    std::vector<int> weight;
};

// Taps for outputs [from, to) of a dst-long axis over src source pixels starting at origin; mirrored
// outputs read the axis backwards. Indices are held inside [lo, hi), the pixels there are.
AxisTaps MakeTaps(int dst, int src, bool smooth, int from, int to, bool mirror, int origin, int lo, int hi) {
    AxisTaps taps;
    taps.offset.push_back(0);
    const double scale = static_cast<double>(src) / dst;
    std::vector<std::pair<int, double>> raw;
    for (int o = from; o < to; ++o) {
        const int i = mirror ? dst - 1 - o : o;
        raw.clear();
        if (!smooth) {
            raw.emplace_back(std::min(src - 1, static_cast<int>((i + 0.5) * scale)), 1.0);
        } else if (dst >= src) {
            const double c = (i + 0.5) * scale - 0.5;
            const int i0 = static_cast<int>(std::floor(c));
            const double f = c - i0;
            raw.emplace_back(std::clamp(i0, 0, src - 1), 1.0 - f);
            if (f > 0) {
                raw.emplace_back(std::clamp(i0 + 1, 0, src - 1), f);
            }
        } else {
            const double a = i * scale, b = (i + 1) * scale;
            for (int j = static_cast<int>(std::floor(a)); j < b && j < src; ++j) {
                const double w = std::min<double>(b, j + 1) - std::max<double>(a, j);
                if (w > 1e-9) {
                    raw.emplace_back(j, w);
                }
            }
        }
        double total = 0;
        for (const auto& [j, w] : raw) {
            total += w;
        }
        int sum = 0;
        size_t biggest = taps.index.size();
        for (const auto& [j, w] : raw) {
            const int wi = static_cast<int>(std::lround(w / total * kOne));
            if (taps.index.size() == biggest || wi > taps.weight[biggest]) {
                biggest = taps.index.size();
            }
            taps.index.push_back(std::clamp(origin + j, lo, hi - 1));
            taps.weight.push_back(wi);
            sum += wi;
        }
        if (!raw.empty()) {
            taps.weight[biggest] += kOne - sum;  // rounding left over
        }
        taps.offset.push_back(static_cast<int>(taps.index.size()));
    }
    return taps;
}

// Destination pixels of a stretch, computed only where they can be seen.
struct Resampled {
    RECT area{};  // target pixels
    std::vector<DWORD> pixels;
    const DWORD* Row(int x, int y) const {
        return &pixels[static_cast<size_t>(y - area.top) * (area.right - area.left) + (x - area.left)];
    }
};

// Resamples source rectangle (sx, sy, sw, sh) of copy onto w x h target pixels at (px, py), limited to
// visible; negative sizes mirror. Rows are first resampled across, then down.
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
    if (copy.Empty() || out.area.left >= out.area.right || out.area.top >= out.area.bottom) {
        out.area = RECT{};
        return out;
    }
    const int outW = out.area.right - out.area.left, outH = out.area.bottom - out.area.top;
    const AxisTaps tx = MakeTaps(w, sw, smooth, out.area.left - px, out.area.right - px, mirrorX, sx, copy.x0,
                                 copy.x0 + copy.width);
    const AxisTaps ty = MakeTaps(h, sh, smooth, out.area.top - py, out.area.bottom - py, mirrorY, sy, copy.y0,
                                 copy.y0 + copy.height);
    // Source rows resampled across, 8 fraction bits per channel; rows no longer needed are dropped.
    std::unordered_map<int, std::vector<std::uint16_t>> rows;
    auto across = [&](int y) -> const std::vector<std::uint16_t>& {
        auto it = rows.find(y);
        if (it != rows.end()) {
            return it->second;
        }
        std::vector<std::uint16_t> row(static_cast<size_t>(outW) * 4);
        const DWORD* src = copy.Row(copy.x0, y) - copy.x0;
        for (int o = 0; o < outW; ++o) {
            int acc[4] = {0, 0, 0, 0};
            for (int k = tx.offset[o]; k < tx.offset[o + 1]; ++k) {
                const DWORD v = src[tx.index[k]];
                const int wgt = tx.weight[k];
                acc[0] += wgt * static_cast<int>(v & 0xFF);
                acc[1] += wgt * static_cast<int>((v >> 8) & 0xFF);
                acc[2] += wgt * static_cast<int>((v >> 16) & 0xFF);
                acc[3] += wgt * static_cast<int>(v >> 24);
            }
            for (int c = 0; c < 4; ++c) {
                row[static_cast<size_t>(o) * 4 + c] = static_cast<std::uint16_t>((acc[c] + (1 << 5)) >> 6);
            }
        }
        return rows.emplace(y, std::move(row)).first->second;
    };
    out.pixels.resize(static_cast<size_t>(outW) * outH);
    std::vector<int> acc(static_cast<size_t>(outW) * 4);
    for (int o = 0; o < outH; ++o) {
        const int k0 = ty.offset[o], k1 = ty.offset[o + 1];
        const int lo = *std::min_element(ty.index.begin() + k0, ty.index.begin() + k1);
        const int hi = *std::max_element(ty.index.begin() + k0, ty.index.begin() + k1);
        for (auto it = rows.begin(); it != rows.end();) {
            it = it->first < lo || it->first > hi ? rows.erase(it) : std::next(it);
        }
        std::fill(acc.begin(), acc.end(), 0);
        for (int k = k0; k < k1; ++k) {
            const std::uint16_t* v = across(ty.index[k]).data();
            const int wgt = ty.weight[k];
            for (size_t j = 0; j < acc.size(); ++j) {
                acc[j] += wgt * v[j];
            }
        }
        DWORD* dst = &out.pixels[static_cast<size_t>(o) * outW];
        for (int x = 0; x < outW; ++x) {
            const int* a4 = &acc[static_cast<size_t>(x) * 4];
            DWORD v = 0;
            for (int c = 0; c < 4; ++c) {
                v |= static_cast<DWORD>(std::min(255, (a4[c] + (1 << 21)) >> 22)) << (8 * c);
            }
            dst[x] = v;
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
    const DWORD pattern = RopUsesPattern(rop) ? PatternValue(d) : 0;
    Painter painter(d);
    if (!painter.Ok()) {
        return FALSE;
    }
    const SourceCopy copy =
        s ? CopySource(s, spx, spy, width, height, painter.Vector() ? nullptr : &painter.Target())
          : SourceCopy{};
    const PixelTarget& t = painter.Target();
    const int px = d->Px(x), py = d->Py(y);
    if (painter.Vector()) {
        return VectorBlit(painter, d, s ? &copy : nullptr, spx, spy, width, height, px, py, width, height, rop);
    }
    RECT area{px, py, px + width, py + height};
    if (usesSource) {
        // Only where the source has pixels.
        area =
            RECT{std::max<LONG>(area.left, px + copy.x0 - spx), std::max<LONG>(area.top, py + copy.y0 - spy),
                 std::min<LONG>(area.right, px + copy.x0 + copy.width - spx),
                 std::min<LONG>(area.bottom, py + copy.y0 + copy.height - spy)};
        if (copy.Empty()) {
            return TRUE;
        }
    }
    painter.ForEachSpan(area, [&](int row, int x0, int x1) {
        BYTE* p = t.Pixel(x0, row);
        const DWORD* sv = usesSource ? copy.Row(spx + (x0 - px), spy + (row - py)) : nullptr;
        if (rop == SRCCOPY) {
            StoreRun(t, p, sv, x1 - x0);
            return;
        }
        const int step = t.bpp / 8;
        for (int i = 0; i < x1 - x0; ++i, p += step) {
            Store(t, p, Rop3(rop, pattern, sv ? sv[i] : 0, Load(t, p)));
        }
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
    if (painter.Vector()) {
        return VectorBlit(painter, d, &copy, sx, sy, srcWidth, srcHeight, d->Px(x), d->Py(y), width, height, rop);
    }
    const PixelTarget& t = painter.Target();
    const int px = d->Px(std::min(x, x + width)), py = d->Py(std::min(y, y + height));
    const Resampled pixels = Resample(copy, sx, sy, srcWidth, srcHeight, width, height,
                                      d->state.stretchMode == HALFTONE, px, py, painter.Clip().Bounds());
    painter.ForEachSpan(pixels.area, [&](int row, int x0, int x1) {
        BYTE* p = t.Pixel(x0, row);
        const DWORD* sv = pixels.Row(x0, row);
        if (rop == SRCCOPY) {
            StoreRun(t, p, sv, x1 - x0);
            return;
        }
        const int step = t.bpp / 8;
        for (int i = 0; i < x1 - x0; ++i, p += step) {
            Store(t, p, Rop3(rop, pattern, sv[i], Load(t, p)));
        }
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
    if (!st.row0 || sx < 0 || sy < 0 || static_cast<long>(sx) + srcWidth > st.width ||
        static_cast<long>(sy) + srcHeight > st.height) {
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
    Resampled stretched;
    if (width != srcWidth || height != srcHeight) {
        // Premultiplied pixels resample correctly channel by channel.
        stretched =
            Resample(copy, sx, sy, srcWidth, srcHeight, width, height, true, px, py, painter.Clip().Bounds());
    }
    const bool direct = width == srcWidth && height == srcHeight;
    const RECT area = direct ? RECT{px, py, px + width, py + height} : stretched.area;
    const int constant = blend.SourceConstantAlpha;
    const int step = t.bpp / 8;
    painter.ForEachSpan(area, [&](int row, int x0, int x1) {
        BYTE* p = t.Pixel(x0, row);
        const DWORD* sv = direct ? copy.Row(sx + (x0 - px), sy + (row - py)) : stretched.Row(x0, row);
        for (int i = 0; i < x1 - x0; ++i, p += step) {
            const DWORD v = sv[i];
            int sc[4] = {static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                         static_cast<int>((v >> 16) & 0xFF),
                         sourceHasAlpha ? static_cast<int>(v >> 24) : 255};
            const int da = t.bpp == 32 ? p[3] : 255;
            int out[4];
            if (perPixel) {
                // Premultiplied source scaled by the constant alpha, then source over.
                if (constant != 255) {
                    for (int& c : sc) {
                        c = Div255(c * constant);
                    }
                }
                const int inv = 255 - sc[3];
                if (sc[3] == 0 && inv == 255 && sc[0] == 0 && sc[1] == 0 && sc[2] == 0) {
                    continue;  // fully transparent: the destination stays as it is
                }
                out[0] = std::min(255, sc[0] + Div255(p[0] * inv));
                out[1] = std::min(255, sc[1] + Div255(p[1] * inv));
                out[2] = std::min(255, sc[2] + Div255(p[2] * inv));
                out[3] = std::min(255, sc[3] + Div255(da * inv));
            } else {
                const int inv = 255 - constant;
                out[0] = Div255(sc[0] * constant + p[0] * inv);
                out[1] = Div255(sc[1] * constant + p[1] * inv);
                out[2] = Div255(sc[2] * constant + p[2] * inv);
                out[3] = Div255(sc[3] * constant + da * inv);
            }
            p[0] = static_cast<BYTE>(out[0]);
            p[1] = static_cast<BYTE>(out[1]);
            p[2] = static_cast<BYTE>(out[2]);
            if (t.bpp == 32) {
                p[3] = t.opaque ? 255 : static_cast<BYTE>(out[3]);
            }
        }
    });
    return TRUE;
}
