// Window surfaces and painting: update regions, WM_PAINT and WM_ERASEBKGND, device contexts on the
// window surfaces, window regions, layered windows, and the composition of a window with its
// children and of the whole screen.
#include <algorithm>
#include <cstring>

#include "platform/core/Rect.h"
#include "platform/core/WinError.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiSurface.h"
#include "platform/win/Backend.h"
#include "platform/win/Compose.h"
#include "platform/win/WinInternal.h"

namespace np::win {

namespace {

constexpr DWORD kSysColors[] = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
    RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
    RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(0, 120, 215),
    RGB(240, 240, 240),
};

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

cairo_surface_t* NewSurface(int w, int h, std::uint32_t fill) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, w), std::max(1, h));
    if (fill == 0 && cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        return s;  // a new image surface starts cleared: a second clear costs a pass over every frame
    }
    cairo_surface_flush(s);
    auto* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < std::max(1, h); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        std::fill(row, row + std::max(1, w), fill);
    }
    cairo_surface_mark_dirty(s);
    return s;
}

// Walks visible windows of one thread in painting order: parents before their children.
bool FindPaintable(const std::vector<HWND>& list, DWORD tid, HWND filter, HWND& found) {
    for (HWND h : list) {
        auto w = FindLocked(h);
        if (!w || !(w->style & WS_VISIBLE) || w->destroyed) {
            continue;
        }
        if (w->tid == tid && w->needsPaint && !w->layeredUpdated && (!filter || filter == h)) {
            found = h;
            return true;
        }
        if (FindPaintable(w->children, tid, filter, found)) {
            return true;
        }
    }
    return false;
}

void MultiplyAlpha(cairo_surface_t* s, BYTE alpha) {
    if (alpha == 255) {
        return;
    }
    cairo_surface_flush(s);
    auto* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const int w = cairo_image_surface_get_width(s);
    const int h = cairo_image_surface_get_height(s);
    for (int y = 0; y < h; ++y) {
        auto* px = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = px[x];
            std::uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                std::uint32_t c = (p >> shift) & 0xFF;
                out |= ((c * alpha + 127) / 255) << shift;
            }
            px[x] = out;
        }
    }
    cairo_surface_mark_dirty(s);
}

void ApplyColorKey(cairo_surface_t* s, COLORREF key) {
    cairo_surface_flush(s);
    auto* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const int w = cairo_image_surface_get_width(s);
    const int h = cairo_image_surface_get_height(s);
    const std::uint32_t match = 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(key)) << 16) |
                                (static_cast<std::uint32_t>(GetGValue(key)) << 8) | GetBValue(key);
    for (int y = 0; y < h; ++y) {
        auto* px = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            if (px[x] == match) {
                px[x] = 0;
            }
        }
    }
    cairo_surface_mark_dirty(s);
}

// Clears everything outside a region given in window coordinates.
void ApplyRegion(cairo_surface_t* s, HRGN region) {
    const int w = cairo_image_surface_get_width(s);
    const int h = cairo_image_surface_get_height(s);
    cairo_surface_flush(s);
    auto* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        auto* px = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            if (!PtInRegion(region, x, y)) {
                px[x] = 0;
            }
        }
    }
    cairo_surface_mark_dirty(s);
}

// A window without visible children, region or layering composes to its own surface as it stands.
bool ComposesToItsSurface(const Window& w) {
    if (!w.surface || w.region || (w.exStyle & WS_EX_LAYERED) ||
        cairo_image_surface_get_width(w.surface) != Width(w.rect) ||
        cairo_image_surface_get_height(w.surface) != Height(w.rect)) {
        return false;
    }
    for (HWND h : w.children) {
        auto c = FindLocked(h);
        if (c && (c->style & WS_VISIBLE)) {
            return false;
        }
    }
    return true;
}

// A picture of a whole top-level window for the caller to own, cleared unless `covered` (the window's
// own surface is painted over all of it). A full-screen window's picture is eight megabytes: made anew
// on every frame, the system hands out and clears its pages each time. The last one is kept and given
// again once its previous owner is done with it.
cairo_surface_t* WindowPicture(int width, int height, bool covered) {
    static cairo_surface_t* kept = nullptr;  // Lock() held
    width = std::max(1, width);
    height = std::max(1, height);
    if (kept && cairo_surface_get_reference_count(kept) == 1 && cairo_image_surface_get_width(kept) == width &&
        cairo_image_surface_get_height(kept) == height) {
        if (!covered) {
            cairo_surface_flush(kept);
            std::memset(cairo_image_surface_get_data(kept), 0,
                        static_cast<std::size_t>(cairo_image_surface_get_stride(kept)) * static_cast<std::size_t>(height));
            cairo_surface_mark_dirty(kept);
        }
        return cairo_surface_reference(kept);
    }
    cairo_surface_t* fresh = NewSurface(width, height, 0);
    if (cairo_surface_status(fresh) != CAIRO_STATUS_SUCCESS) {
        return fresh;
    }
    if (kept) {
        cairo_surface_destroy(kept);
    }
    kept = cairo_surface_reference(fresh);
    return fresh;
}

// Clears a surface the caller gave, unless what is painted next covers it.
cairo_surface_t* Cleared(cairo_surface_t* into, bool covered) {
    if (!covered) {
        cairo_surface_flush(into);
        std::memset(cairo_image_surface_get_data(into), 0,
                    static_cast<std::size_t>(cairo_image_surface_get_stride(into)) *
                        static_cast<std::size_t>(cairo_image_surface_get_height(into)));
        cairo_surface_mark_dirty(into);
    }
    return cairo_surface_reference(into);
}

cairo_surface_t* ComposeLocked(const Window& w, bool within = false, cairo_surface_t* into = nullptr,
                               const RECT* area = nullptr);

// Paints a child window (or a top-level one, over what lies below it) and its visible children onto
// cr with the window's top left corner at (x, y), within cr's clip. A window with visible children
// goes straight onto cr, its surface and then its children: a picture of its own (a pane holding the
// drawing view is nearly a full window's worth of pixels) would be made and let go at every frame,
// and the heap would keep what was let go. Only a region or layering, which cut or fade the whole
// window, need that picture.
void PaintChildLocked(cairo_t* cr, const Window& c, int x, int y) {
    if (c.region || (c.exStyle & WS_EX_LAYERED) || ComposesToItsSurface(c)) {
        cairo_surface_t* child = ComposeLocked(c, true);
        cairo_set_source_surface(cr, child, x, y);
        cairo_paint(cr);
        cairo_surface_destroy(child);
        return;
    }
    cairo_save(cr);
    cairo_rectangle(cr, x, y, Width(c.rect), Height(c.rect));
    cairo_clip(cr);
    if (c.surface) {
        cairo_set_source_surface(cr, c.surface, x, y);
        cairo_paint(cr);
    }
    cairo_rectangle(cr, x + c.client.left, y + c.client.top, Width(c.client), Height(c.client));
    cairo_clip(cr);
    for (auto it = c.children.rbegin(); it != c.children.rend(); ++it) {
        auto g = FindLocked(*it);
        if (g && (g->style & WS_VISIBLE)) {
            PaintChildLocked(cr, *g, x + c.client.left + g->rect.left, y + c.client.top + g->rect.top);
        }
    }
    cairo_restore(cr);
}

// The picture of a window and its visible children, owned by the caller. `within`: the picture is
// only drawn into its parent's before the lock is given up, so a window that composes to its own
// surface gives that surface itself instead of a copy (the drawing view, a full window's worth of
// pixels, on every frame). `into`: a top-level window's picture goes there (of the window's size);
// `area`: only that part of it.
cairo_surface_t* ComposeLocked(const Window& w, bool within, cairo_surface_t* into, const RECT* area) {
    if (within && ComposesToItsSurface(w)) {
        return cairo_surface_reference(w.surface);
    }
    const int width = Width(w.rect);
    const int height = Height(w.rect);
    const bool covered = w.surface && cairo_image_surface_get_width(w.surface) == std::max(1, width) &&
                         cairo_image_surface_get_height(w.surface) == std::max(1, height);
    cairo_surface_t* out = into     ? Cleared(into, covered)
                           : within ? NewSurface(width, height, 0)
                                    : WindowPicture(width, height, covered);
    cairo_t* cr = cairo_create(out);
    if (into && area) {
        cairo_rectangle(cr, area->left, area->top, area->right - area->left, area->bottom - area->top);
        cairo_clip(cr);
    }
    if (w.surface) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, w.surface, 0, 0);
        cairo_paint(cr);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_rectangle(cr, w.client.left, w.client.top, Width(w.client), Height(w.client));
    cairo_clip(cr);
    for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
        auto c = FindLocked(*it);
        if (!c || !(c->style & WS_VISIBLE)) {
            continue;
        }
        PaintChildLocked(cr, *c, w.client.left + c->rect.left, w.client.top + c->rect.top);
    }
    cairo_destroy(cr);
    if (w.region) {
        ApplyRegion(out, w.region);
    }
    if (w.exStyle & WS_EX_LAYERED) {
        if (w.layeredFlags & LWA_COLORKEY) {
            ApplyColorKey(out, w.layeredKey);
        }
        if ((w.layeredFlags & LWA_ALPHA) || w.layeredUpdated) {
            MultiplyAlpha(out, w.layeredAlpha);
        }
    }
    return out;
}

HDC SurfaceDC(HWND hwnd, bool wholeWindow, const RECT* clientClip) {
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    EnsureSurface(*w);
    if (!w->surface) {
        return nullptr;
    }
    if (wholeWindow) {
        return GdiCreateSurfaceDC(w->surface, 0, 0, nullptr);
    }
    RECT clip = w->client;
    if (clientClip) {
        RECT c = *clientClip;
        OffsetRect(&c, w->client.left, w->client.top);
        IntersectRect(&clip, &clip, &c);
    }
    return GdiCreateSurfaceDC(w->surface, w->client.left, w->client.top, &clip);
}

}  // namespace

void EnsureSurface(Window& w) {
    const int width = std::max(1, Width(w.rect));
    const int height = std::max(1, Height(w.rect));
    if (w.surface && cairo_image_surface_get_width(w.surface) == width &&
        cairo_image_surface_get_height(w.surface) == height) {
        return;
    }
    cairo_surface_t* s = NewSurface(width, height, 0xFFFFFFFFu);
    if (w.surface) {
        // Keep what was painted; the resize invalidates the window anyway.
        cairo_t* cr = cairo_create(s);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, w.surface, 0, 0);
        cairo_rectangle(cr, 0, 0, cairo_image_surface_get_width(w.surface),
                        cairo_image_surface_get_height(w.surface));
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(w.surface);
    }
    w.surface = s;
}

void FreeSurface(Window& w) {
    if (w.surface) {
        cairo_surface_destroy(w.surface);
        w.surface = nullptr;
    }
    if (w.region) {
        DeleteObject(w.region);
        w.region = nullptr;
    }
}

void InvalidateLocked(Window& w, const RECT* rect, bool erase) {
    RECT client{0, 0, Width(w.client), Height(w.client)};
    RECT r = client;
    if (rect) {
        IntersectRect(&r, rect, &client);
    }
    if (IsRectEmpty(&r)) {
        return;
    }
    if (w.needsPaint) {
        UnionRect(&w.update, &w.update, &r);
    } else {
        w.update = r;
    }
    w.needsPaint = true;
    w.needsErase = w.needsErase || erase;
    auto q = QueueOf(w.tid);
    if (q) {
        q->Wake();
    }
}

bool PaintPending(DWORD tid, HWND filter, MSG& out) {
    Guard g(Lock());
    HWND found = nullptr;
    if (!FindPaintable(TopLevels(), tid, filter, found)) {
        return false;
    }
    out = MSG{};
    out.hwnd = found;
    out.message = WM_PAINT;
    return true;
}

void DefaultErase(HWND hwnd, HDC dc) {
    HBRUSH brush;
    RECT client;
    {
        Guard g(Lock());
        auto w = FindLocked(hwnd);
        if (!w || !dc) {
            return;
        }
        brush = w->cls->background;
        client = RECT{0, 0, Width(w->client), Height(w->client)};
    }
    if (!brush) {
        return;
    }
    const auto value = reinterpret_cast<ULONG_PTR>(brush);
    if (value >= 1 && value <= std::size(kSysColors)) {
        // COLOR_xxx + 1 stands for the system colour's brush.
        HBRUSH solid = CreateSolidBrush(kSysColors[value - 1]);
        FillRect(dc, &client, solid);
        DeleteObject(solid);
        return;
    }
    FillRect(dc, &client, brush);
}

void WindowContentChanged(HWND hwnd, const RECT* area) {
    HWND top = TopLevelOf(hwnd);
    RECT inTop{};
    bool part = false;
    {
        // Message-only windows never reach the display (and must not make their thread its reader).
        Guard g(Lock());
        auto w = FindLocked(top);
        if (!w || w->messageOnly) {
            return;
        }
        if (auto c = area ? FindLocked(hwnd) : nullptr) {
            // Into the top-level picture: where the window lies on the screen, from the top's corner.
            const RECT at = WindowRectOnScreen(*c);
            inTop = *area;
            OffsetRect(&inTop, at.left - w->rect.left, at.top - w->rect.top);
            const RECT whole{0, 0, Width(w->rect), Height(w->rect)};
            if (!IntersectRect(&inTop, &inTop, &whole)) {
                return;  // nothing of it shows
            }
            part = true;
        }
    }
    CurrentBackend().TopLevelChanged(top, part ? &inTop : nullptr);
}

bool PointInWindowShape(const Window& w, POINT screen) {
    RECT r = WindowRectOnScreen(w);
    if (!PtInRect(&r, screen)) {
        return false;
    }
    const int x = screen.x - r.left;
    const int y = screen.y - r.top;
    if (w.region && !PtInRegion(w.region, x, y)) {
        return false;
    }
    if ((w.exStyle & WS_EX_LAYERED) && w.surface) {
        // Fully transparent pixels of a layered window let the mouse through, as on Windows.
        cairo_surface_flush(w.surface);
        const auto* data = cairo_image_surface_get_data(w.surface);
        const int stride = cairo_image_surface_get_stride(w.surface);
        if (x < cairo_image_surface_get_width(w.surface) && y < cairo_image_surface_get_height(w.surface)) {
            std::uint32_t px = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
            if (w.layeredUpdated && (px >> 24) == 0) {
                return false;
            }
            if ((w.layeredFlags & LWA_COLORKEY) &&
                (px & 0xFFFFFF) ==
                    ((static_cast<std::uint32_t>(GetRValue(w.layeredKey)) << 16) |
                     (static_cast<std::uint32_t>(GetGValue(w.layeredKey)) << 8) | GetBValue(w.layeredKey))) {
                return false;
            }
        }
    }
    return true;
}

cairo_surface_t* ComposeWindow(HWND hwnd) {
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    return w ? ComposeLocked(*w) : nullptr;
}

bool ComposeWindowInto(HWND hwnd, unsigned char* data, int stride, int width, int height, const RECT* area) {
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    if (!w || std::max(1, Width(w->rect)) != width || std::max(1, Height(w->rect)) != height) {
        return false;
    }
    cairo_surface_t* into = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, height, stride);
    const bool made = cairo_surface_status(into) == CAIRO_STATUS_SUCCESS;
    if (made) {
        cairo_surface_t* out = ComposeLocked(*w, false, into, area);
        cairo_surface_flush(out);
        cairo_surface_destroy(out);
    }
    cairo_surface_destroy(into);
    return made;
}

bool WindowPictureSize(HWND hwnd, int& width, int& height) {
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    if (!w) {
        return false;
    }
    width = std::max(1, Width(w->rect));
    height = std::max(1, Height(w->rect));
    return true;
}

namespace {

// The desktop colour under everything, then the visible top-level windows from the bottom up to
// and including `last` (all of them for null), cut to `area` (screen coordinates).
cairo_surface_t* ComposeArea(const RECT& area, HWND last) {
    cairo_surface_t* out = NewSurface(Width(area), Height(area), 0xFF2B579Au);
    Guard g(Lock());
    cairo_t* cr = cairo_create(out);
    auto& tops = TopLevels();
    auto end = tops.rend();
    if (last) {
        // The walk goes bottom up and stops after `last`.
        auto it = std::find(tops.begin(), tops.end(), last);
        if (it != tops.end()) {
            end = std::make_reverse_iterator(it);
        }
    }
    for (auto it = tops.rbegin(); it != end; ++it) {
        auto w = FindLocked(*it);
        if (!w || !(w->style & WS_VISIBLE) || w->minimized || w->messageOnly) {
            continue;
        }
        RECT inter;
        if (!IntersectRect(&inter, &w->rect, &area)) {
            continue;
        }
        PaintChildLocked(cr, *w, w->rect.left - area.left, w->rect.top - area.top);
    }
    cairo_destroy(cr);
    return out;
}

}  // namespace

cairo_surface_t* ComposeScreen() {
    RECT all{0, 0, 0, 0};
    for (auto& m : Monitors()) {
        UnionRect(&all, &all, &m.rect);
    }
    return ComposeArea(all, nullptr);
}

cairo_surface_t* ComposeOverScreen(HWND hwnd) {
    RECT r;
    if (!GetWindowRect(hwnd, &r)) {
        return nullptr;
    }
    return ComposeArea(r, hwnd);
}

}  // namespace np::win

using namespace np::win;

DWORD GetSysColor(int index) {
    if (index < 0 || static_cast<size_t>(index) >= std::size(kSysColors)) {
        return 0;
    }
    return kSysColors[index];
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    Guard g(Lock());
    if (!hwnd) {
        for (HWND h : TopLevels()) {
            if (auto w = FindLocked(h)) {
                InvalidateLocked(*w, nullptr, erase != FALSE);
            }
        }
        return TRUE;
    }
    auto w = FindLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    InvalidateLocked(*w, rect, erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    if (!w) {
        return FALSE;
    }
    if (!rect) {
        w->needsPaint = false;
        w->needsErase = false;
        return TRUE;
    }
    // The update area is kept as one rectangle: validating a part shrinks it where it can.
    RECT rest;
    if (SubtractRect(&rest, &w->update, rect)) {
        w->update = rest;
    } else {
        w->needsPaint = false;
        w->needsErase = false;
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    if (!w) {
        return FALSE;
    }
    if (rect) {
        *rect = w->needsPaint ? w->update : RECT{0, 0, 0, 0};
    }
    return w->needsPaint ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
    bool paint;
    {
        Guard g(Lock());
        auto w = FindLocked(hwnd);
        if (!w) {
            return FALSE;
        }
        paint = w->needsPaint && IsVisibleLocked(*w) && !w->layeredUpdated;
    }
    if (paint) {
        Send(hwnd, WM_PAINT, 0, 0);
    }
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
    std::vector<HWND> targets{hwnd};
    if (flags & RDW_ALLCHILDREN) {
        EnumChildWindows(
            hwnd,
            [](HWND h, LPARAM lp) {
                reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&targets));
    }
    RECT box;
    const RECT* area = rect;
    if (region && GetRgnBox(region, &box)) {
        area = &box;
    }
    for (HWND h : targets) {
        const RECT* r = h == hwnd ? area : nullptr;
        if (flags & RDW_INVALIDATE) {
            InvalidateRect(h, r, (flags & RDW_ERASE) ? TRUE : FALSE);
        }
        if (flags & RDW_VALIDATE) {
            ValidateRect(h, r);
        }
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        for (HWND h : targets) {
            UpdateWindow(h);
        }
    }
    return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    if (!ps) {
        return nullptr;
    }
    RECT update;
    bool erase;
    {
        Guard g(Lock());
        auto w = FindLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        update = w->needsPaint ? w->update : RECT{0, 0, 0, 0};
        erase = w->needsErase;
        w->needsPaint = false;
        w->needsErase = false;
    }
    HideCaret(hwnd);
    *ps = PAINTSTRUCT{};
    ps->rcPaint = update;
    ps->hdc = SurfaceDC(hwnd, false, &update);
    ps->fErase = erase ? TRUE : FALSE;
    if (erase && ps->hdc) {
        if (Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0)) {
            ps->fErase = FALSE;
        }
    }
    return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (ps && ps->hdc) {
        GdiDeleteSurfaceDC(ps->hdc);
    }
    ShowCaret(hwnd);
    // The paint's DC was clipped to its update rectangle: only that part changed.
    RECT area{};
    bool part = false;
    if (ps) {
        Guard g(Lock());
        if (auto w = FindLocked(hwnd)) {
            area = ps->rcPaint;
            OffsetRect(&area, w->client.left, w->client.top);
            part = true;
        }
    }
    WindowContentChanged(hwnd, part ? &area : nullptr);
    return TRUE;
}

HDC GetDC(HWND hwnd) {
    if (!hwnd) {
        return GdiCreateScreenDC();
    }
    return SurfaceDC(hwnd, false, nullptr);
}

HDC GetWindowDC(HWND hwnd) {
    if (!hwnd) {
        return GdiCreateScreenDC();
    }
    return SurfaceDC(hwnd, true, nullptr);
}

int ReleaseDC(HWND hwnd, HDC dc) {
    if (!dc) {
        return 0;
    }
    // Cairo drawing on the DC (a drawing view showing what it drew again) changed only its clip.
    RECT drawn{};
    const bool known = GdiSurfaceDCDrawnBounds(dc, &drawn) && !IsRectEmpty(&drawn);
    GdiDeleteSurfaceDC(dc);
    if (hwnd) {
        WindowContentChanged(hwnd, known ? &drawn : nullptr);
    }
    return 1;
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
    {
        Guard g(Lock());
        auto w = FindLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // The window owns the region from now on and frees the one it had.
        if (w->region && w->region != region) {
            DeleteObject(w->region);
        }
        w->region = region;
        if (redraw) {
            InvalidateLocked(*w, nullptr, true);
        }
    }
    WindowContentChanged(hwnd);
    return 1;
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
    {
        Guard g(Lock());
        auto w = FindLocked(hwnd);
        if (!w || !(w->exStyle & WS_EX_LAYERED)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        w->layeredAttributes = true;
        w->layeredUpdated = false;
        w->layeredKey = key;
        w->layeredAlpha = (flags & LWA_ALPHA) ? alpha : 255;
        w->layeredFlags = flags & (LWA_ALPHA | LWA_COLORKEY);
        InvalidateLocked(*w, nullptr, true);
    }
    WindowContentChanged(hwnd);
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
    Guard g(Lock());
    auto w = FindLocked(hwnd);
    if (!w || !(w->exStyle & WS_EX_LAYERED) || !w->layeredAttributes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (key) {
        *key = w->layeredKey;
    }
    if (alpha) {
        *alpha = w->layeredAlpha;
    }
    if (flags) {
        *flags = w->layeredFlags;
    }
    return TRUE;
}

BOOL UpdateLayeredWindow(HWND hwnd, HDC, POINT* dstPos, SIZE* size, HDC src, POINT* srcPos, COLORREF key,
                         BLENDFUNCTION* blend, DWORD flags) {
    {
        Guard g(Lock());
        auto w = FindLocked(hwnd);
        // A window fed through SetLayeredWindowAttributes refuses until it leaves layered mode.
        if (!w || !(w->exStyle & WS_EX_LAYERED) || w->layeredAttributes) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    if (dstPos || size) {
        RECT r;
        GetWindowRect(hwnd, &r);
        const int x = dstPos ? dstPos->x : r.left;
        const int y = dstPos ? dstPos->y : r.top;
        const int cx = size ? size->cx : r.right - r.left;
        const int cy = size ? size->cy : r.bottom - r.top;
        SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    GdiPixels pixels;
    if (src) {
        auto bitmap = static_cast<HBITMAP>(GetCurrentObject(src, OBJ_BITMAP));
        if (!bitmap || !GdiGetBitmapPixels(bitmap, &pixels) || !pixels.firstRow) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    std::unique_lock<std::recursive_mutex> g(Lock());
    auto w = FindLocked(hwnd);
    if (!w) {
        return FALSE;
    }
    EnsureSurface(*w);
    w->layeredUpdated = true;
    w->needsPaint = false;
    w->layeredAlpha = blend ? blend->SourceConstantAlpha : 255;
    w->layeredKey = key;
    w->layeredFlags = (flags & ULW_COLORKEY) ? LWA_COLORKEY : 0;
    if (src) {
        const bool perPixel = !(flags & ULW_OPAQUE) && (flags & ULW_ALPHA) && blend &&
                              (blend->AlphaFormat & AC_SRC_ALPHA) && pixels.bitsPerPixel == 32;
        const int sx = srcPos ? srcPos->x : 0;
        const int sy = srcPos ? srcPos->y : 0;
        cairo_surface_flush(w->surface);
        auto* data = cairo_image_surface_get_data(w->surface);
        const int stride = cairo_image_surface_get_stride(w->surface);
        const int width = cairo_image_surface_get_width(w->surface);
        const int height = cairo_image_surface_get_height(w->surface);
        for (int y = 0; y < height; ++y) {
            auto* out = reinterpret_cast<std::uint32_t*>(data + y * stride);
            const int row = sy + y;
            for (int x = 0; x < width; ++x) {
                const int col = sx + x;
                if (row < 0 || row >= pixels.height || col < 0 || col >= pixels.width) {
                    out[x] = 0;
                    continue;
                }
                const BYTE* p = pixels.firstRow + static_cast<long>(row) * pixels.stride +
                                col * (pixels.bitsPerPixel / 8);
                std::uint32_t b = p[0], gr = p[1], r = p[2];
                std::uint32_t a = (pixels.bitsPerPixel == 32 && perPixel) ? p[3] : 255;
                if (a < 255) {
                    // Layered sources are premultiplied already; only keep the channels in range.
                    b = std::min(b, a);
                    gr = std::min(gr, a);
                    r = std::min(r, a);
                }
                out[x] = (a << 24) | (r << 16) | (gr << 8) | b;
            }
        }
        cairo_surface_mark_dirty(w->surface);
    }
    // The display is told without our lock: its flush takes the display's lock, then ours.
    g.unlock();
    WindowContentChanged(hwnd);
    return TRUE;
}
