// Device contexts, objects, attributes, coordinates, bitmaps, regions and clipping.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/GdiSurface.h"
#include "platform/gdi/GdiText.h"

using namespace np::gdi;

namespace {

// Largest pixel storage a single bitmap may ask for, 1 GiB. NewBitmap refuses anything above it.
constexpr long kMaxBitmapBytes = 1L << 30;
// Size of the table GetStockObject indexes. Indexes that Stock() does not fill stay null.
constexpr int kStockCount = 20;

struct StockObjects {
    Object* objects[kStockCount] = {};
    Bitmap* defaultBitmap = nullptr;
};

// Copies at most LF_FACESIZE - 1 characters and leaves the last element alone, so the name is
// terminated as long as the LOGFONTW was zeroed beforehand.
void SetFace(LOGFONTW& lf, const wchar_t* face) {
    std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
}

// Builds the shared objects on first use. The static initialiser runs once even when several
// threads arrive together, and the objects are never freed.
StockObjects& Stock() {
    static StockObjects* stock = [] {
        auto* s = new StockObjects;
        auto brush = [](COLORREF c, UINT style = BS_SOLID) {
            auto* b = new Brush;
            b->color = c;
            b->style = style;
            return b;
        };
        auto pen = [](COLORREF c, int style = PS_SOLID) {
            auto* p = new Pen;
            p->color = c;
            p->style = style;
            return p;
        };
        auto font = [](LONG height, LONG weight, const wchar_t* face) {
            auto* f = new Font;
            f->logFont.lfHeight = height;
            f->logFont.lfWeight = weight;
            f->logFont.lfCharSet = GB2312_CHARSET;
            SetFace(f->logFont, face);
            return f;
        };
        s->objects[WHITE_BRUSH] = brush(RGB(255, 255, 255));
        s->objects[LTGRAY_BRUSH] = brush(RGB(192, 192, 192));
        s->objects[GRAY_BRUSH] = brush(RGB(128, 128, 128));
        s->objects[DKGRAY_BRUSH] = brush(RGB(64, 64, 64));
        s->objects[BLACK_BRUSH] = brush(RGB(0, 0, 0));
        s->objects[NULL_BRUSH] = brush(0, BS_NULL);
        s->objects[WHITE_PEN] = pen(RGB(255, 255, 255));
        s->objects[BLACK_PEN] = pen(RGB(0, 0, 0));
        s->objects[NULL_PEN] = pen(0, PS_NULL);
        s->objects[OEM_FIXED_FONT] = font(16, FW_NORMAL, L"新宋体");
        s->objects[ANSI_FIXED_FONT] = font(16, FW_NORMAL, L"新宋体");
        s->objects[ANSI_VAR_FONT] = font(-12, FW_NORMAL, L"宋体");
        s->objects[SYSTEM_FONT] = font(16, FW_NORMAL, L"宋体");
        s->objects[DEVICE_DEFAULT_FONT] = font(16, FW_NORMAL, L"宋体");
        s->objects[SYSTEM_FIXED_FONT] = font(16, FW_NORMAL, L"新宋体");
        s->objects[DEFAULT_GUI_FONT] = font(-12, FW_NORMAL, L"宋体");
        auto* dcBrush = brush(RGB(255, 255, 255));
        dcBrush->dcBrush = true;
        s->objects[DC_BRUSH] = dcBrush;
        auto* dcPen = pen(0);
        dcPen->dcPen = true;
        s->objects[DC_PEN] = dcPen;
        // A memory DC starts with a 1 x 1 bitmap, as on Windows.
        s->defaultBitmap = new Bitmap;
        s->defaultBitmap->width = s->defaultBitmap->height = 1;
        s->defaultBitmap->stride = 4;
        s->defaultBitmap->storage.Allocate(4);
        for (Object* o : s->objects) {
            if (o) {
                // The stock flag is what makes DeleteObject leave these shared objects in place.
                o->stock = true;
                Register(o);
            }
        }
        s->defaultBitmap->stock = true;
        Register(s->defaultBitmap);
        return s;
    }();
    return *stock;
}

// The cast is unchecked: index must name a stock object that really is a T.
template <class T>
T* StockAs(int index) {
    return static_cast<T*>(Stock().objects[index]);
}

// Gives a new DC its default pen, brush and font. No bitmap is set here, because only memory DCs
// start with one.
void InitState(DcState& st) {
    st.pen = Ref<Pen>(StockAs<Pen>(BLACK_PEN));
    st.brush = Ref<Brush>(StockAs<Brush>(WHITE_BRUSH));
    st.font = Ref<Font>(StockAs<Font>(SYSTEM_FONT));
}

// The DC comes back unregistered, so it has no usable handle until the caller passes it to
// Register.
Dc* NewDc(UINT type) {
    auto* dc = new Dc;
    dc->type = type;
    InitState(dc->state);
    return dc;
}

// All changes of a DC's bitmap go through here to keep selectedInto equal to the number of
// selections; SelectObject relies on that count. The old bitmap is counted down while the state
// still refers to it, before the assignment can let it go. A null bitmap just deselects.
void SelectBitmap(Dc* dc, Bitmap* bitmap) {
    if (dc->state.bitmap) {
        --dc->state.bitmap->selectedInto;
    }
    dc->state.bitmap = Ref<Bitmap>(bitmap);
    if (bitmap) {
        ++bitmap->selectedInto;
    }
}

// The slot owns one reference to its surface. Hold ScreenMutex() while reading or changing it.
cairo_surface_t*& ScreenSurfaceSlot() {
    static cairo_surface_t* screen = nullptr;
    return screen;
}

std::mutex& ScreenMutex() {
    static std::mutex m;
    return m;
}

// Common allocation for every bitmap created by the API. Returns null for empty sizes, depths
// other than 24 and 32, a stride that is not positive, or too much memory. The result is not
// registered yet.
Bitmap* NewBitmap(int width, int height, int bpp, bool topDown, bool dib, long stride) {
    if (width <= 0 || height <= 0 || (bpp != 24 && bpp != 32)) {
        return nullptr;
    }
    // Multiplied in long long so that a large stride and height cannot wrap around before the
    // limit is checked.
    const long long bytes = static_cast<long long>(stride) * height;
    if (stride <= 0 || bytes > kMaxBitmapBytes) {
        return nullptr;
    }
    auto* b = new Bitmap;
    b->width = width;
    b->height = height;
    b->bpp = bpp;
    b->topDown = topDown;
    b->dib = dib;
    b->stride = stride;
    if (!b->storage.Allocate(static_cast<size_t>(bytes))) {
        delete b;
        return nullptr;
    }
    return b;
}

// Bytes per DIB row, rounded up to a multiple of four. Five pixels at 24 bits are 120 bits: (120 +
// 31) / 32 = 4 words, so 16 bytes for 15 bytes of pixels.
long DibStride(int width, int bpp) {
    return ((static_cast<long>(width) * bpp + 31) / 32) * 4;
}

// Logical rectangle to device coordinates (no surface offset).
RECT ToDevice(const Dc* dc, int left, int top, int right, int bottom) {
    // Only origins are applied, no scaling. With the viewport origin at x 10 and the window origin
    // at x 3, logical x 5 lands on 5 + 10 - 3 = 12. Swapped edges are put in order, so the result
    // never has left beyond right.
    const int dx = dc->state.viewportOrg.x - dc->state.windowOrg.x;
    const int dy = dc->state.viewportOrg.y - dc->state.windowOrg.y;
    RECT r{std::min(left, right) + dx, std::min(top, bottom) + dy, std::max(left, right) + dx,
           std::max(top, bottom) + dy};
    return r;
}

// The region kind that the clipping functions return. It describes the clip cut to the DC's
// bounds, so a clip lying wholly outside counts as empty even though the stored clip is not.
int ClipKind(const Dc* dc) {
    Region area = Region::FromRect(dc->DeviceBounds());
    if (dc->state.clip) {
        area = Region::Combine(area, *dc->state.clip, RGN_AND);
    }
    return area.Kind();
}

// Wraps a region in a registered object. The caller owns the handle and frees it with
// DeleteObject.
HRGN NewRegion(Region region) {
    auto* r = new RegionObject;
    r->region = std::move(region);
    return static_cast<HRGN>(Register(r));
}

// Null when the handle is not a region, which the callers treat as an error.
RegionObject* LookupRgn(HRGN h) {
    return LookupAs<RegionObject>(h, OBJ_REGION);
}

// Curved regions are built row by row; beyond this many rows the curve is not worth it (and the
// memory is not spent): the shape falls back to its rectangle.
constexpr long kMaxCurveRows = 1L << 20;

// The rows of the corners of a rounded rectangle with rounded rows from y0 to y1 around centre cy.
void CornerRows(int left, int right, int y0, int y1, double cy, double rx, double ry,
                std::vector<std::vector<Region::Span>>& rows) {
    // Adds exactly one entry per row, even an empty one, because Region::FromRows takes the row's
    // position from its index.
    for (int y = y0; y < y1; ++y) {
        std::vector<Region::Span> row;
        // Distance of the pixel row's centre from the ellipse's centre, scaled so that the curve
        // ends at -1 and 1. The test below keeps the square root's argument positive.
        const double dy = (y + 0.5 - cy) / ry;
        if (dy > -1.0 && dy < 1.0) {
            // How far the curve has moved in from the side at this row. For a 10 x 10 circle the
            // first row has dy = -0.9 and an inset of about 2.82, which gives the span from 3 to
            // 7.
            const double inset = rx - rx * std::sqrt(1.0 - dy * dy);
            const int x0 = static_cast<int>(std::lround(left + inset));
            const int x1 = static_cast<int>(std::lround(right - inset));
            if (x0 < x1) {
                row.push_back({x0, x1});
            }
        }
        rows.push_back(std::move(row));
    }
}

// Builds a rounded rectangle from a curved top, a plain middle and a curved bottom. With corners
// as large as the rectangle it becomes an ellipse, which is how CreateEllipticRgn uses it.
Region RoundRectRegion(int left, int top, int right, int bottom, int ew, int eh) {
    if (left > right) {
        std::swap(left, right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
    // Widened before subtracting, since the distance between two int coordinates may not fit an
    // int.
    const long w = static_cast<long>(right) - left, h = static_cast<long>(bottom) - top;
    // Corner sizes lose their sign and are capped at the rectangle, so opposite corners can meet
    // but not overlap.
    const long cw = std::min<long>(std::labs(ew), w), ch = std::min<long>(std::labs(eh), h);
    // Corners narrower or lower than two pixels would not round anything, so the plain rectangle
    // is returned.
    if (cw < 2 || ch < 2 || ch > kMaxCurveRows) {
        return Region::FromRect(left, top, right, bottom);
    }
    const double rx = cw / 2.0, ry = ch / 2.0;
    const int topRows = static_cast<int>(std::ceil(ry));
    // The maximum keeps the two curved parts from sharing a row. With height and corner height
    // both 5, ry is 2.5 and the top takes 3 rows; floor(5 - 2.5) would start the bottom at row 2,
    // so it is moved to row 3.
    const int bottomStart = std::max(top + topRows, static_cast<int>(std::floor(bottom - ry)));
    std::vector<std::vector<Region::Span>> upper, lower;
    CornerRows(left, right, top, top + topRows, top + ry, rx, ry, upper);
    CornerRows(left, right, bottomStart, bottom, bottom - ry, rx, ry, lower);
    Region region = Region::FromRows(top, upper);
    region = Region::Combine(region, Region::FromRect(left, top + topRows, right, bottomStart), RGN_OR);
    return Region::Combine(region, Region::FromRows(bottomStart, lower), RGN_OR);
}

// Scan conversion: each pixel row is cut at its centre line, and the crossings with the polygon's
// edges are paired into spans. Fewer than three points, or too many rows, give an empty region.
Region PolygonRegion(const POINT* pts, int count, int fillMode) {
    if (!pts || count < 3) {
        return Region{};
    }
    LONG top = pts[0].y, bottom = pts[0].y;
    for (int i = 1; i < count; ++i) {
        top = std::min(top, pts[i].y);
        bottom = std::max(bottom, pts[i].y);
    }
    if (static_cast<long>(bottom) - top > kMaxCurveRows) {
        return Region{};
    }
    // One list of spans for each row from top up to, but not including, bottom. A polygon of zero
    // height has no rows and gives an empty region.
    std::vector<std::vector<Region::Span>> rows(bottom - top);
    for (int y = top; y < bottom; ++y) {
        // Points have whole coordinates, so a line through the row's centre never hits a vertex
        // exactly.
        const double sy = y + 0.5;
        std::vector<std::pair<double, int>> xs;  // crossing x, winding direction
        for (int i = 0; i < count; ++i) {
            const POINT& a = pts[i];
            // The modulo joins the last point to the first, so the caller need not close the
            // polygon.
            const POINT& b = pts[(i + 1) % count];
            // True when the edge passes the centre line in either direction. Horizontal edges
            // never do, so the division below cannot be by zero.
            if ((a.y <= sy && b.y > sy) || (b.y <= sy && a.y > sy)) {
                const double t = (sy - a.y) / static_cast<double>(b.y - a.y);
                xs.emplace_back(a.x + t * (b.x - a.x), b.y > a.y ? 1 : -1);
            }
        }
        // Crossings must run from left to right for the pairing below; the direction travels along
        // with each x.
        std::sort(xs.begin(), xs.end());
        int winding = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            winding += xs[i].second;
            // WINDING fills while the directions passed so far do not cancel out. ALTERNATE fills
            // between crossings 0 and 1, 2 and 3, and so on.
            const bool inside = fillMode == WINDING ? winding != 0 : (i % 2) == 0;
            if (inside) {
                // A pixel belongs to the span when its centre does. A crossing at 2.5 starts the
                // span at pixel 2, one at 2.6 starts it at pixel 3. The end is rounded the same
                // way, so neighbouring shapes that share an edge share no pixel.
                const int x0 = static_cast<int>(std::ceil(xs[i].first - 0.5));
                const int x1 = static_cast<int>(std::ceil(xs[i + 1].first - 0.5));
                rows[y - top].push_back({x0, x1});
            }
        }
    }
    return Region::FromRows(top, rows);
}

}  // namespace

namespace np::gdi {
// Makes NewDc available outside this file's unnamed namespace. The caller still has to register
// the result.
Dc* NewDcOfType(UINT type) {
    return NewDc(type);
}
}  // namespace np::gdi

// ---- Device contexts ------------------------------------------------------------------------------

HDC CreateCompatibleDC(HDC dc) {
    // A null handle is accepted and stands for the screen; a handle that is given but unknown is
    // an error.
    if (dc && !LookupDc(dc)) {
        return nullptr;
    }
    Dc* mem = NewDc(OBJ_MEMDC);
    // Selecting the shared 1 x 1 bitmap means a memory DC has a bitmap from the start. The caller
    // normally selects its own afterwards.
    SelectBitmap(mem, Stock().defaultBitmap);
    return static_cast<HDC>(Register(mem));
}

BOOL DeleteDC(HDC dc) {
    Dc* d = LookupDc(dc);
    return d && Unregister(d) ? TRUE : FALSE;
}

HDC GdiCreateSurfaceDC(cairo_surface_t* surface, int originX, int originY, const RECT* clip) {
    // Only image surfaces in good state are accepted, because drawing also writes their pixels
    // directly.
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) {
        return nullptr;
    }
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    // Both accepted formats store four bytes per pixel, which matches the depth of 32 that
    // GetDeviceCaps reports for surface DCs.
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
        return nullptr;
    }
    Dc* dc = NewDc(OBJ_DC);
    // The DC takes its own reference, so the caller may release the surface while the DC is still
    // in use.
    dc->surface = cairo_surface_reference(surface);
    dc->surfaceOrigin = POINT{originX, originY};
    if (clip) {
        dc->surfaceClip = *clip;
    }
    // Starts the record of what is drawn, which GdiSurfaceDCDrawnBounds reads later.
    dc->touched = Dc::Touched::kNothing;
    return static_cast<HDC>(Register(dc));
}

// Reports the area drawn so far. False means the area is unknown and the caller has to assume the
// whole surface; true with an empty rectangle means nothing was drawn.
bool GdiSurfaceDCDrawnBounds(HDC dc, RECT* bounds) {
    Dc* d = LookupDc(dc);
    if (!d || !d->IsSurface() || !bounds || d->touched == Dc::Touched::kAnywhere) {
        return false;
    }
    *bounds = d->touched == Dc::Touched::kWithin ? d->touchedBounds : RECT{0, 0, 0, 0};
    return true;
}

BOOL GdiDeleteSurfaceDC(HDC dc) {
    Dc* d = LookupDc(dc);
    // Refuses DCs that do not draw on a surface, so a memory DC passed by mistake is left alone.
    if (!d || !d->IsSurface()) {
        return FALSE;
    }
    return Unregister(d) ? TRUE : FALSE;
}

void GdiSetScreenSurface(cairo_surface_t* surface) {
    std::lock_guard lock(ScreenMutex());
    cairo_surface_t*& slot = ScreenSurfaceSlot();
    if (surface) {
        // The new surface is referenced before the old one is released. When both are the same
        // surface, the other order could destroy it in between.
        cairo_surface_reference(surface);
    }
    if (slot) {
        cairo_surface_destroy(slot);
    }
    slot = surface;
}

// The slot keeps ownership: no reference is added for the caller, who must not destroy the result.
// Without a surface set, a 1920 x 1080 one is created on first use and kept.
cairo_surface_t* GdiGetScreenSurface() {
    std::lock_guard lock(ScreenMutex());
    cairo_surface_t*& slot = ScreenSurfaceSlot();
    if (!slot) {
        slot = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1920, 1080);
    }
    return slot;
}

namespace {
// Read from NP_SCREEN_DPI on first use and then kept, so later changes to the environment have no
// effect. Values outside 48 to 960, and text that atoi turns into 0, give 96.
std::atomic<int>& ScreenDpi() {
    static std::atomic<int> dpi = [] {
        const char* env = std::getenv("NP_SCREEN_DPI");
        const int value = env ? std::atoi(env) : 0;
        return value >= 48 && value <= 960 ? value : 96;
    }();
    return dpi;
}
}  // namespace

void GdiSetScreenDpi(int dpi) {
    // Values out of range are ignored and the previous setting stays.
    if (dpi >= 48 && dpi <= 960) {
        ScreenDpi() = dpi;
    }
}

int GdiGetScreenDpi() {
    return ScreenDpi();
}

HDC GdiCreateScreenDC() {
    return GdiCreateSurfaceDC(GdiGetScreenSurface(), 0, 0, nullptr);
}

// Gives direct access to the bitmap's pixels without copying them. The pointer belongs to the
// bitmap and must not be used after it is gone. The stride is signed, so step from row to row by
// adding it.
BOOL GdiGetBitmapPixels(HBITMAP bitmap, GdiPixels* pixels) {
    Bitmap* b = LookupAs<Bitmap>(bitmap, OBJ_BITMAP);
    if (!b || !pixels) {
        return FALSE;
    }
    const PixelTarget t = b->Target();
    pixels->firstRow = t.row0;
    pixels->stride = t.stride;
    pixels->width = t.width;
    pixels->height = t.height;
    pixels->bitsPerPixel = t.bpp;
    return TRUE;
}

int SaveDC(HDC dc) {
    Dc* d = LookupDc(dc);
    if (!d) {
        return 0;
    }
    d->saved.push_back(d->state);
    if (d->metafile) {
        EmfRecordSaveDc(d);
    }
    // The level to pass to RestoreDC: the first save returns 1, the second 2. Zero is left to mean
    // failure.
    return static_cast<int>(d->saved.size());
}

BOOL RestoreDC(HDC dc, int savedDc) {
    Dc* d = LookupDc(dc);
    if (!d) {
        return FALSE;
    }
    const int count = static_cast<int>(d->saved.size());
    // Negative values count back from the latest save. With three saves, -1 gives 3 + 1 - 1 = 3,
    // the latest, and -3 gives 1, the oldest. Zero is rejected by the range check.
    const int level = savedDc < 0 ? count + 1 + savedDc : savedDc;
    if (level < 1 || level > count) {
        return FALSE;
    }
    if (d->metafile) {
        // The recorded value is always relative. With three saves, restoring level 1 is recorded
        // as 1 - 1 - 3 = -3.
        EmfRecordRestoreDc(d, level - 1 - count);
    }
    // Taken as a copy, because the resize below destroys this entry together with all saves made
    // after it.
    DcState restored = d->saved[level - 1];
    d->saved.resize(level - 1);
    // The bitmap goes through SelectBitmap so that the selection counts stay right.
    if (restored.bitmap.get() != d->state.bitmap.get()) {
        SelectBitmap(d, restored.bitmap.get());
    }
    // The state's bitmap was settled just above; taking it over keeps the assignment from changing
    // the selection a second time.
    restored.bitmap = d->state.bitmap;
    d->state = restored;
    return TRUE;
}

// Puts the object into the DC according to its type and returns the one it replaces, so that the
// caller can select it back. Null means failure, and the DC keeps what it had.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    Dc* d = LookupDc(dc);
    Object* o = Lookup(object);
    if (!d || !o) {
        return nullptr;
    }
    switch (o->type) {
        case OBJ_PEN: {
            HGDIOBJ previous = d->state.pen.get();
            d->state.pen = Ref<Pen>(static_cast<Pen*>(o));
            return previous;
        }
        case OBJ_BRUSH: {
            HGDIOBJ previous = d->state.brush.get();
            d->state.brush = Ref<Brush>(static_cast<Brush*>(o));
            return previous;
        }
        case OBJ_FONT: {
            HGDIOBJ previous = d->state.font.get();
            d->state.font = Ref<Font>(static_cast<Font*>(o));
            return previous;
        }
        case OBJ_BITMAP: {
            auto* b = static_cast<Bitmap*>(o);
            // A surface DC takes no bitmap, and a bitmap can be in only one DC at a time. The
            // shared stock bitmap is exempt, as is selecting again the bitmap this DC already
            // holds.
            if (d->IsSurface() || (b->selectedInto > 0 && !b->stock && b != d->state.bitmap.get())) {
                return nullptr;
            }
            HGDIOBJ previous = d->state.bitmap.get();
            SelectBitmap(d, b);
            return previous;
        }
        case OBJ_REGION:
            // For regions the result is not an object but the region kind in the form of a handle.
            // The region's contents are copied into the clip, so there is no previous region to
            // give back.
            return reinterpret_cast<HGDIOBJ>(
                static_cast<INT_PTR>(SelectClipRgn(dc, static_cast<HRGN>(object))));
        default:
            return nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ object) {
    Object* o = Lookup(object);
    // DCs are not deleted here; they have DeleteDC and GdiDeleteSurfaceDC.
    if (!o || o->type == OBJ_DC || o->type == OBJ_MEMDC) {
        return FALSE;
    }
    // Reports success without doing anything, so code that deletes whatever it was using can pass
    // stock objects too.
    if (o->stock) {
        return TRUE;
    }
    return Unregister(o) ? TRUE : FALSE;
}

HGDIOBJ GetStockObject(int index) {
    if (index < 0 || index >= kStockCount) {
        return nullptr;
    }
    return Stock().objects[index];
}

int GetObjectW(HANDLE object, int size, LPVOID buffer) {
    Object* o = Lookup(object);
    if (!o) {
        return 0;
    }
    // Shared by all types: without a buffer it returns the size needed, otherwise it copies as
    // much as fits and returns that count. A size of zero or less copies nothing.
    auto copyOut = [&](const auto& value) -> int {
        const int need = static_cast<int>(sizeof(value));
        if (!buffer) {
            return need;
        }
        const int n = std::min(size, need);
        if (n <= 0) {
            return 0;
        }
        std::memcpy(buffer, &value, n);
        return n;
    };
    switch (o->type) {
        case OBJ_PEN: {
            auto* p = static_cast<Pen*>(o);
            LOGPEN lp;
            lp.lopnStyle = static_cast<UINT>(p->style);
            lp.lopnWidth.x = p->width;
            lp.lopnColor = p->color;
            return copyOut(lp);
        }
        case OBJ_BRUSH: {
            auto* b = static_cast<Brush*>(o);
            LOGBRUSH lb;
            lb.lbStyle = b->style;
            lb.lbColor = b->color;
            return copyOut(lb);
        }
        case OBJ_FONT:
            return copyOut(static_cast<Font*>(o)->logFont);
        case OBJ_BITMAP: {
            auto* b = static_cast<Bitmap*>(o);
            DIBSECTION ds;
            ds.dsBm.bmWidth = b->width;
            ds.dsBm.bmHeight = b->height;
            ds.dsBm.bmPlanes = 1;
            ds.dsBm.bmBitsPixel = static_cast<WORD>(b->bpp);
            // The stride of a DIB is its real one, a multiple of four. Other bitmaps report rows
            // padded to two bytes, the layout GetBitmapBits uses: three pixels at 24 bits give 10
            // here, against 12 for a DIB.
            ds.dsBm.bmWidthBytes = b->dib ? b->stride : ((b->width * b->bpp + 15) / 16) * 2;
            // Only DIB sections reveal their memory; for other bitmaps the caller has to use the
            // copying functions.
            ds.dsBm.bmBits = b->dib ? b->storage.get() : nullptr;
            // The longer structure is given only to callers whose buffer can hold it; the rest get
            // the BITMAP at its start. A size query with size 0 therefore returns the size of
            // BITMAP, for DIB sections too.
            if (b->dib && size >= static_cast<int>(sizeof(DIBSECTION))) {
                ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
                ds.dsBmih.biWidth = b->width;
                // A negative height marks top-down rows, as in the header CreateDIBSection was
                // given.
                ds.dsBmih.biHeight = b->topDown ? -b->height : b->height;
                ds.dsBmih.biPlanes = 1;
                ds.dsBmih.biBitCount = static_cast<WORD>(b->bpp);
                ds.dsBmih.biCompression = BI_RGB;
                ds.dsBmih.biSizeImage = static_cast<DWORD>(b->stride * b->height);
                return copyOut(ds);
            }
            return copyOut(ds.dsBm);
        }
        case OBJ_REGION:
        default:
            return 0;
    }
}

DWORD GetObjectType(HGDIOBJ object) {
    Object* o = Lookup(object);
    return o ? o->type : 0;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
    Dc* d = LookupDc(dc);
    if (!d) {
        return nullptr;
    }
    switch (type) {
        case OBJ_PEN:
            return d->state.pen.get();
        case OBJ_BRUSH:
            return d->state.brush.get();
        case OBJ_FONT:
            return d->state.font.get();
        case OBJ_BITMAP:
            return d->state.bitmap.get();
        default:
            return nullptr;
    }
}

namespace {

int PrinterCaps(const TGdiPageGeometry& g, int index) {
    switch (index) {
        case TECHNOLOGY:
            return DT_RASPRINTER;
        case HORZSIZE:
            // Pixels to millimetres over the dots per inch: 4800 pixels at 600 dpi are 8 inches,
            // 203.2 mm, returned as 203.
            return static_cast<int>(std::lround(g.printableWidth * 25.4 / g.dpiX));
        case VERTSIZE:
            return static_cast<int>(std::lround(g.printableHeight * 25.4 / g.dpiY));
        case HORZRES:
            return g.printableWidth;
        case VERTRES:
            return g.printableHeight;
        case BITSPIXEL:
            return g.color ? 24 : 1;
        case PLANES:
            return 1;
        case NUMCOLORS:
            // GDI reports -1 when a device has more colours than a palette could list.
            return g.color ? -1 : 2;
        case LOGPIXELSX:
            return g.dpiX;
        case LOGPIXELSY:
            return g.dpiY;
        case PHYSICALWIDTH:
            return g.physicalWidth;
        case PHYSICALHEIGHT:
            return g.physicalHeight;
        case PHYSICALOFFSETX:
            return g.offsetX;
        case PHYSICALOFFSETY:
            return g.offsetY;
        default:
            return 0;
    }
}

}  // namespace

int GetDeviceCaps(HDC dc, int index) {
    Dc* d = LookupDc(dc);
    if (!d) {
        return 0;
    }
    // Printer and metafile DCs answer with their own figures; the screen's values below apply to
    // the others.
    if (d->printer) {
        return PrinterCaps(d->printer->geometry, index);
    }
    if (d->metafile) {
        return EmfDeviceCaps(index);
    }
    switch (index) {
        case TECHNOLOGY:
            return DT_RASDISPLAY;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return GdiGetScreenDpi();
        case BITSPIXEL:
            // A memory DC has the depth of the bitmap now selected, so the answer can change with
            // SelectObject.
            return d->IsSurface() ? 32 : d->Target().bpp;
        case PLANES:
            return 1;
        case HORZRES:
            // A memory DC reports the size of the screen, not of its bitmap; a surface DC reports
            // that of its own surface.
            return d->IsSurface() ? d->Target().width : cairo_image_surface_get_width(GdiGetScreenSurface());
        case VERTRES:
            return d->IsSurface() ? d->Target().height
                                  : cairo_image_surface_get_height(GdiGetScreenSurface());
        default:
            return 0;
    }
}

BOOL GdiFlush() {
    return TRUE;
}

// ---- Attributes -----------------------------------------------------------------------------------

#define NP_DC_ATTRIBUTE(Setter, Getter, Type, field, failure) \
    Type Setter(HDC dc, Type value) {                         \
        Dc* d = LookupDc(dc);                                 \
        if (!d) {                                             \
            return failure;                                   \
        }                                                     \
        Type previous = d->state.field;                       \
        d->state.field = value;                               \
        return previous;                                      \
    }                                                         \
    Type Getter(HDC dc) {                                     \
        Dc* d = LookupDc(dc);                                 \
        return d ? d->state.field : failure;                  \
    }
// Each line makes a setter that returns the previous value and a getter. The last argument is what
// both return for a DC that does not exist, chosen so that it is no ordinary value.
NP_DC_ATTRIBUTE(SetTextColor, GetTextColor, COLORREF, textColor, CLR_INVALID)
NP_DC_ATTRIBUTE(SetBkColor, GetBkColor, COLORREF, bkColor, CLR_INVALID)
NP_DC_ATTRIBUTE(SetTextCharacterExtra, GetTextCharacterExtra, int, charExtra, static_cast<int>(0x80000000))
#undef NP_DC_ATTRIBUTE

namespace {
// Common part of the mode setters. The value must lie between lo and hi, so the constants of a
// mode have to be consecutive. The valid modes start at 1, which leaves 0 free to report failure;
// a rejected value changes nothing.
int SetMode(HDC dc, int value, int lo, int hi, int DcState::*field) {
    Dc* d = LookupDc(dc);
    if (!d || value < lo || value > hi) {
        return 0;
    }
    const int previous = d->state.*field;
    d->state.*field = value;
    return previous;
}
int GetMode(HDC dc, int DcState::*field) {
    Dc* d = LookupDc(dc);
    return d ? d->state.*field : 0;
}
}  // namespace

int SetBkMode(HDC dc, int mode) {
    return SetMode(dc, mode, TRANSPARENT, OPAQUE, &DcState::bkMode);
}
int GetBkMode(HDC dc) {
    return GetMode(dc, &DcState::bkMode);
}
int SetStretchBltMode(HDC dc, int mode) {
    return SetMode(dc, mode, BLACKONWHITE, HALFTONE, &DcState::stretchMode);
}
int GetStretchBltMode(HDC dc) {
    return GetMode(dc, &DcState::stretchMode);
}
int SetPolyFillMode(HDC dc, int mode) {
    return SetMode(dc, mode, ALTERNATE, WINDING, &DcState::polyFillMode);
}
int GetPolyFillMode(HDC dc) {
    return GetMode(dc, &DcState::polyFillMode);
}

// The colour is kept in the DC's state and not in the brush, because the one DC_BRUSH object is
// shared by all DCs. It is therefore saved and restored with the DC.
COLORREF SetDCBrushColor(HDC dc, COLORREF color) {
    Dc* d = LookupDc(dc);
    if (!d) {
        return CLR_INVALID;
    }
    return std::exchange(d->state.dcBrushColor, color);
}

// Works for DC_PEN as SetDCBrushColor does for DC_BRUSH.
COLORREF SetDCPenColor(HDC dc, COLORREF color) {
    Dc* d = LookupDc(dc);
    if (!d) {
        return CLR_INVALID;
    }
    return std::exchange(d->state.dcPenColor, color);
}

// ---- Coordinates ----------------------------------------------------------------------------------

namespace {
// Common part of all the setters for origins and the current position. With relative set, x and y
// are added to the old point, otherwise they replace it. previous may be null.
BOOL SetPoint(HDC dc, POINT DcState::*field, int x, int y, bool relative, LPPOINT previous) {
    Dc* d = LookupDc(dc);
    if (!d) {
        return FALSE;
    }
    POINT& p = d->state.*field;
    // The old value has to be handed out before the assignment below overwrites it.
    if (previous) {
        *previous = p;
    }
    p = relative ? POINT{p.x + x, p.y + y} : POINT{x, y};
    return TRUE;
}
BOOL GetPoint(HDC dc, POINT DcState::*field, LPPOINT out) {
    Dc* d = LookupDc(dc);
    if (!d || !out) {
        return FALSE;
    }
    *out = d->state.*field;
    return TRUE;
}
}  // namespace

BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous) {
    return SetPoint(dc, &DcState::viewportOrg, x, y, false, previous);
}
BOOL GetViewportOrgEx(HDC dc, LPPOINT origin) {
    return GetPoint(dc, &DcState::viewportOrg, origin);
}
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT previous) {
    return SetPoint(dc, &DcState::viewportOrg, dx, dy, true, previous);
}
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous) {
    return SetPoint(dc, &DcState::windowOrg, x, y, false, previous);
}
BOOL GetWindowOrgEx(HDC dc, LPPOINT origin) {
    return GetPoint(dc, &DcState::windowOrg, origin);
}
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, LPPOINT previous) {
    return SetPoint(dc, &DcState::windowOrg, dx, dy, true, previous);
}
BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous) {
    return SetPoint(dc, &DcState::brushOrg, x, y, false, previous);
}
// Moves the current position without drawing. The point is stored in logical coordinates, so
// changing an origin later shifts where it falls on the device.
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
    return SetPoint(dc, &DcState::position, x, y, false, previous);
}
BOOL GetCurrentPositionEx(HDC dc, LPPOINT position) {
    return GetPoint(dc, &DcState::position, position);
}

// ---- Pens and brushes -----------------------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF color) {
    // Only the style bits are looked at; other bits in the argument are dropped and do not cause a
    // failure.
    const int kind = style & PS_STYLE_MASK;
    if (kind < PS_SOLID || kind > PS_INSIDEFRAME) {
        return nullptr;
    }
    auto* p = new Pen;
    p->style = kind;
    // Negative widths are stored as 0.
    p->width = std::max(width, 0);
    // Keeps the red, green and blue bytes and clears the top one, which holds no colour.
    p->color = color & 0x00FFFFFF;
    return static_cast<HPEN>(Register(p));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto* b = new Brush;
    b->color = color & 0x00FFFFFF;
    return static_cast<HBRUSH>(Register(b));
}

// ---- Bitmaps --------------------------------------------------------------------------------------

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
    // Cleared first, so that the caller sees null after any of the failures below.
    if (bits) {
        *bits = nullptr;
    }
    // Palette indexes and memory supplied through a section handle are not supported.
    if (!info || usage != DIB_RGB_COLORS || section) {
        return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // The smallest LONG is refused because it has no positive counterpart, and the height is
    // negated below.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == static_cast<LONG>(0x80000000) || (h.biBitCount != 24 && h.biBitCount != 32)) {
        return nullptr;
    }
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && h.biBitCount == 32)) {
        return nullptr;
    }
    const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // The sign of the height decides the row order: negative means top-down, positive bottom-up.
    Bitmap* b =
        NewBitmap(h.biWidth, height, h.biBitCount, h.biHeight < 0, true, DibStride(h.biWidth, h.biBitCount));
    if (!b) {
        return nullptr;
    }
    if (bits) {
        *bits = b->storage.get();
    }
    return static_cast<HBITMAP>(Register(b));
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    if ((dc && !LookupDc(dc)) || width < 0 || height < 0) {
        return nullptr;
    }
    // A zero width or height gives one pixel instead of a failure, so the caller gets a usable
    // bitmap for an empty area.
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Always 32 bits and top-down, whatever the DC's own depth is.
    Bitmap* b = NewBitmap(width, height, 32, true, false, static_cast<long>(width) * 4);
    return b ? static_cast<HBITMAP>(Register(b)) : nullptr;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (planes != 1 || (bitsPerPixel != 24 && bitsPerPixel != 32)) {
        return nullptr;
    }
    // Rows are padded to two bytes, which is how the caller's data is laid out. Storing them with
    // the same stride lets the copy below run in one piece.
    const long rowBytes = ((static_cast<long>(width) * bitsPerPixel + 15) / 16) * 2;
    Bitmap* b = NewBitmap(width, height, static_cast<int>(bitsPerPixel), true, false, rowBytes);
    if (!b) {
        return nullptr;
    }
    if (bits) {
        // Reads rowBytes * height bytes, so the caller's buffer must hold all rows with their
        // padding.
        std::memcpy(b->storage.get(), bits, static_cast<size_t>(rowBytes) * height);
    }
    return static_cast<HBITMAP>(Register(b));
}

namespace {
// The DIB layout a caller describes, over its buffer.
bool CallerTarget(const BITMAPINFO* info, const void* bits, PixelTarget& t) {
    if (!info) {
        return false;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biWidth <= 0 || h.biHeight == 0 || (h.biBitCount != 24 && h.biBitCount != 32) ||
        (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)) {
        return false;
    }
    t.width = h.biWidth;
    t.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    t.bpp = h.biBitCount;
    const long stride = DibStride(t.width, t.bpp);
    // The const is dropped because one target type serves reading and writing; SetDIBits only
    // reads through it.
    BYTE* base = static_cast<BYTE*>(const_cast<void*>(bits));
    if (h.biHeight < 0) {
        t.row0 = base;
        t.stride = stride;
    } else {
        // In a bottom-up DIB the top row is stored last, so row 0 starts there and the stride runs
        // backwards. With 3 rows of 16 bytes, row 0 is at byte 32, row 1 at 16 and row 2 at 0.
        t.row0 = base + static_cast<long>(t.height - 1) * stride;
        t.stride = -stride;
    }
    return true;
}

// Copies one pixel between any pair of the two depths. Going from 24 to 32 bits sets the fourth
// byte to 0; going the other way drops it.
void CopyPixel(const PixelTarget& from, const BYTE* s, const PixelTarget& to, BYTE* d) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
    if (to.bpp == 32) {
        d[3] = from.bpp == 32 ? s[3] : 0;
    }
}

// Copies the DIB scan lines [start, start + lines) (counted from the bottom) between two targets.
int CopyScanLines(const PixelTarget& from, const PixelTarget& to, UINT start, UINT lines) {
    // Wider rows are cut to the narrower side, and the rest of the wider target is left as it was.
    const int width = std::min(from.width, to.width);
    int copied = 0;
    for (UINT i = 0; i < lines; ++i) {
        const long line = static_cast<long>(start) + i;
        if (line >= from.height || line >= to.height) {
            break;
        }
        const int ys = from.height - 1 - static_cast<int>(line);
        const int yd = to.height - 1 - static_cast<int>(line);
        for (int x = 0; x < width; ++x) {
            CopyPixel(from, from.Pixel(x, ys), to, to.Pixel(x, yd));
        }
        ++copied;
    }
    return copied;
}
}  // namespace

// Works in two ways: without a buffer it only fills in the header, with one it converts pixels to
// the layout the header describes. Returns 0 on failure.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage) {
    Bitmap* b = LookupAs<Bitmap>(bitmap, OBJ_BITMAP);
    if (!LookupDc(dc) || !b || !info || usage != DIB_RGB_COLORS) {
        return 0;
    }
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (!bits) {
        // A depth of 0 asks for the bitmap's own format. Otherwise the caller's header is kept and
        // only the image size is worked out from it.
        if (h.biBitCount == 0) {
            h.biWidth = b->width;
            h.biHeight = b->height;
            h.biPlanes = 1;
            h.biBitCount = static_cast<WORD>(b->bpp);
            h.biCompression = BI_RGB;
        }
        h.biSizeImage = static_cast<DWORD>(DibStride(h.biWidth, h.biBitCount) * std::abs(h.biHeight));
        return static_cast<int>(b->height);
    }
    PixelTarget to;
    // The described width must match the bitmap's; the heights may differ.
    if (!CallerTarget(info, bits, to) || to.width != b->width) {
        return 0;
    }
    return CopyScanLines(b->Target(), to, start, lines);
}

int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage) {
    Bitmap* b = LookupAs<Bitmap>(bitmap, OBJ_BITMAP);
    PixelTarget from;
    if (!b || !bits || usage != DIB_RGB_COLORS || !CallerTarget(info, bits, from)) {
        return 0;
    }
    return CopyScanLines(from, b->Target(), start, lines);
}

namespace {
// Copies between a bitmap and word-aligned top-down rows; the count of bytes copied.
LONG CopyBitmapBits(Bitmap* b, LONG bytes, BYTE* out, const BYTE* in) {
    if (!b || bytes <= 0 || (!out && !in)) {
        return 0;
    }
    // The rows of the caller's buffer are padded to two bytes, and pixelBytes is the part of them
    // that holds pixels. The bitmap's own stride may differ, so the copy goes row by row.
    const long rowBytes = ((static_cast<long>(b->width) * b->bpp + 15) / 16) * 2;
    const long pixelBytes = static_cast<long>(b->width) * (b->bpp / 8);
    const PixelTarget t = b->Target();
    long done = 0;
    for (int y = 0; y < b->height && done < bytes; ++y) {
        // The last row may be partial. With rows of 10 bytes and a count of 25, three rows take
        // 10, 10 and 5 bytes, and 25 is returned if the bitmap has that many rows.
        const long n = std::min<long>(rowBytes, bytes - done);
        BYTE* row = t.row0 + y * t.stride;
        const long pixels = std::min(n, pixelBytes);
        if (out) {
            std::memcpy(out + done, row, pixels);
            // The padding is zeroed so that the caller's buffer has no undefined bytes; when
            // writing to the bitmap it is skipped.
            std::memset(out + done + pixels, 0, n - pixels);
        } else {
            std::memcpy(row, in + done, pixels);
        }
        done += n;
    }
    return static_cast<LONG>(done);
}
}  // namespace

LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, LPVOID bits) {
    return CopyBitmapBits(LookupAs<Bitmap>(bitmap, OBJ_BITMAP), bytes, static_cast<BYTE*>(bits), nullptr);
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD bytes, const void* bits) {
    // The count is capped at the largest LONG, since a larger one would turn negative and be
    // refused.
    return CopyBitmapBits(LookupAs<Bitmap>(bitmap, OBJ_BITMAP),
                          static_cast<LONG>(std::min<DWORD>(bytes, 0x7FFFFFFF)), nullptr,
                          static_cast<const BYTE*>(bits));
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
    Dc* d = LookupDc(dc);
    Painter painter(d);
    if (!painter.Ok()) {
        return CLR_INVALID;
    }
    // From logical coordinates to pixels of the target, which is the space the painter's clip
    // uses.
    const int px = d->Px(x), py = d->Py(y);
    if (!painter.Clip().Contains(px, py)) {
        return CLR_INVALID;
    }
    WriteColor(painter.Target(), painter.Target().Pixel(px, py), color, 255);
    // Clearing the top byte also means that a successful result can never equal CLR_INVALID, which
    // SetPixelV depends on.
    return color & 0x00FFFFFF;
}

BOOL SetPixelV(HDC dc, int x, int y, COLORREF color) {
    return SetPixel(dc, x, y, color) != CLR_INVALID ? TRUE : FALSE;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    Dc* d = LookupDc(dc);
    if (!d) {
        return CLR_INVALID;
    }
    if (d->surface) {
        // Drawing that cairo still holds back must reach the memory before the pixel is read from
        // it.
        cairo_surface_flush(d->surface);
    }
    const PixelTarget t = d->Target();
    const int px = d->Px(x), py = d->Py(y);
    if (!t.row0 || !d->Visible().Contains(px, py)) {
        return CLR_INVALID;
    }
    const BYTE* p = t.Pixel(px, py);
    // Pixels are stored as blue, green, red, while COLORREF takes red first.
    return RGB(p[2], p[1], p[0]);
}

// ---- Regions --------------------------------------------------------------------------------------

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    // The corners may come in any order. Equal edges give an empty region, not a failure.
    return NewRegion(Region::FromRect(std::min(left, right), std::min(top, bottom), std::max(left, right),
                                      std::max(top, bottom)));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
    return NewRegion(RoundRectRegion(left, top, right, bottom, ellipseWidth, ellipseHeight));
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    // An ellipse is a rounded rectangle whose corners span its full width and height.
    return NewRegion(
        RoundRectRegion(left, top, right, bottom, std::abs(right - left), std::abs(bottom - top)));
}

HRGN CreateEllipticRgnIndirect(const RECT* rect) {
    return rect ? CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    // A count of 0 to 2 is accepted and gives an empty region, while a negative count or an
    // unknown fill mode fails.
    if (!points || count < 0 || (fillMode != ALTERNATE && fillMode != WINDING)) {
        return nullptr;
    }
    return NewRegion(PolygonRegion(points, count, fillMode));
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
    RegionObject* r = LookupRgn(region);
    if (!r) {
        return FALSE;
    }
    // Replaces the contents and keeps the handle, so one region object can be reused.
    r->region = Region::FromRect(std::min(left, right), std::min(top, bottom), std::max(left, right),
                                 std::max(top, bottom));
    return TRUE;
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    RegionObject* d = LookupRgn(dest);
    RegionObject* a = LookupRgn(src1);
    if (!d || !a || mode < RGN_AND || mode > RGN_COPY) {
        return RGN_ERROR;
    }
    // Copying uses only the first source, so src2 is not looked up and may be null.
    if (mode == RGN_COPY) {
        d->region = a->region;
        return d->region.Kind();
    }
    RegionObject* b = LookupRgn(src2);
    if (!b) {
        return RGN_ERROR;
    }
    // The result is complete before it is assigned, so dest may be the same region as one of the
    // sources.
    d->region = Region::Combine(a->region, b->region, mode);
    return d->region.Kind();
}

int OffsetRgn(HRGN region, int dx, int dy) {
    RegionObject* r = LookupRgn(region);
    if (!r) {
        return RGN_ERROR;
    }
    r->region.Offset(dx, dy);
    return r->region.Kind();
}

int GetRgnBox(HRGN region, LPRECT box) {
    RegionObject* r = LookupRgn(region);
    if (!r || !box) {
        return RGN_ERROR;
    }
    *box = r->region.Bounds();
    return r->region.Kind();
}

BOOL PtInRegion(HRGN region, int x, int y) {
    RegionObject* r = LookupRgn(region);
    return r && r->region.Contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
    RegionObject* r = LookupRgn(region);
    return r && rect && r->region.Intersects(*rect) ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
    RegionObject* ra = LookupRgn(a);
    RegionObject* rb = LookupRgn(b);
    if (!ra || !rb) {
        return RGN_ERROR;
    }
    return ra->region == rb->region ? TRUE : FALSE;
}

BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) {
    Dc* d = LookupDc(dc);
    RegionObject* r = LookupRgn(region);
    const auto color = BrushColor(d, brush);
    Painter painter(d);
    if (!painter.Ok() || !r || !color) {
        return FALSE;
    }
    // Regions are in device coordinates.
    for (RECT rc : r->region.Rects()) {
        rc.left += d->surfaceOrigin.x;
        rc.right += d->surfaceOrigin.x;
        rc.top += d->surfaceOrigin.y;
        rc.bottom += d->surfaceOrigin.y;
        painter.FillRect(rc, *color);
    }
    return TRUE;
}

// ---- Clipping -------------------------------------------------------------------------------------

int ExtSelectClipRgn(HDC dc, HRGN region, int mode) {
    Dc* d = LookupDc(dc);
    if (!d || mode < RGN_AND || mode > RGN_COPY) {
        return RGN_ERROR;
    }
    if (!region) {
        // A null region removes the clip, which makes sense only for RGN_COPY; the other modes
        // need something to combine with.
        if (mode != RGN_COPY) {
            return RGN_ERROR;
        }
        d->state.clip.reset();
        return ClipKind(d);
    }
    RegionObject* r = LookupRgn(region);
    if (!r) {
        return RGN_ERROR;
    }
    if (mode == RGN_COPY) {
        // The clip gets the region's value, so the caller may change or delete the region
        // afterwards.
        d->state.clip = r->region;
    } else {
        // No clip means the whole device area is visible, so its bounds stand in as the first
        // operand.
        const Region current = d->state.clip ? *d->state.clip : Region::FromRect(d->DeviceBounds());
        d->state.clip = Region::Combine(current, r->region, mode);
    }
    return ClipKind(d);
}

int SelectClipRgn(HDC dc, HRGN region) {
    return ExtSelectClipRgn(dc, region, RGN_COPY);
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    Dc* d = LookupDc(dc);
    if (!d) {
        return RGN_ERROR;
    }
    if (d->metafile) {
        EmfRecordIntersectClip(d, RECT{left, top, right, bottom});
    }
    // The arguments are logical, while the clip is stored in device coordinates. Moving an origin
    // later does not move the clip.
    const Region rect = Region::FromRect(ToDevice(d, left, top, right, bottom));
    const Region current = d->state.clip ? *d->state.clip : Region::FromRect(d->DeviceBounds());
    d->state.clip = Region::Combine(current, rect, RGN_AND);
    return ClipKind(d);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
    Dc* d = LookupDc(dc);
    if (!d) {
        return RGN_ERROR;
    }
    const Region rect = Region::FromRect(ToDevice(d, left, top, right, bottom));
    // Without a clip there would be nothing to cut the rectangle from, so the device bounds are
    // used.
    const Region current = d->state.clip ? *d->state.clip : Region::FromRect(d->DeviceBounds());
    d->state.clip = Region::Combine(current, rect, RGN_DIFF);
    return ClipKind(d);
}

int OffsetClipRgn(HDC dc, int dx, int dy) {
    Dc* d = LookupDc(dc);
    if (!d) {
        return RGN_ERROR;
    }
    // Without a clip there is nothing to move, and the DC's whole area stays visible.
    if (d->state.clip) {
        d->state.clip->Offset(dx, dy);
    }
    return ClipKind(d);
}

int GetClipBox(HDC dc, LPRECT box) {
    Dc* d = LookupDc(dc);
    if (!d || !box) {
        return RGN_ERROR;
    }
    Region area = Region::FromRect(d->DeviceBounds());
    if (d->state.clip) {
        area = Region::Combine(area, *d->state.clip, RGN_AND);
    }
    RECT r = area.Bounds();
    const int dx = d->state.viewportOrg.x - d->state.windowOrg.x;
    const int dy = d->state.viewportOrg.y - d->state.windowOrg.y;
    // Turned back to logical coordinates, the reverse of ToDevice: device x 12 with the offset 7
    // becomes 5. An empty box is returned unshifted.
    if (!area.Empty()) {
        r.left -= dx;
        r.right -= dx;
        r.top -= dy;
        r.bottom -= dy;
    }
    *box = r;
    return area.Kind();
}

int GetClipRgn(HDC dc, HRGN region) {
    Dc* d = LookupDc(dc);
    RegionObject* r = LookupRgn(region);
    if (!d || !r) {
        // Three results: -1 for a bad handle, 0 when the DC has no clip, and 1 when the clip was
        // copied. For 0 the caller's region is left as it was.
        return -1;
    }
    if (!d->state.clip) {
        return 0;
    }
    r->region = *d->state.clip;
    return 1;
}

BOOL PtVisible(HDC dc, int x, int y) {
    Dc* d = LookupDc(dc);
    return d && d->Visible().Contains(d->Px(x), d->Py(y)) ? TRUE : FALSE;
}

BOOL RectVisible(HDC dc, const RECT* rect) {
    Dc* d = LookupDc(dc);
    if (!d || !rect) {
        return FALSE;
    }
    RECT r = ToDevice(d, rect->left, rect->top, rect->right, rect->bottom);
    // ToDevice leaves out the surface's origin, but Visible() is in surface pixels, so it is added
    // here. PtVisible gets the same from Px and Py.
    r.left += d->surfaceOrigin.x;
    r.right += d->surfaceOrigin.x;
    r.top += d->surfaceOrigin.y;
    r.bottom += d->surfaceOrigin.y;
    return d->Visible().Intersects(r) ? TRUE : FALSE;
}
