// Internal: the objects behind GDI handles, the pixel targets of device contexts and the coverage masks
// every shape and text is painted through. Not for use outside platform/gdi.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gdi/GdiPrinter.h"
#include "platform/gdi/GdiRegion.h"
#include "platform/gdi/GdiText.h"
#include "platform/gdi/GdiTypes.h"

namespace np::gdi {

class FontInstance;

// A handle is the address of one of these. DCs hold counted references to what they select (also in
// saved states), so that deleting a selected object only invalidates its handle and the object lives
// until the last DC lets go of it.
struct Object {
    explicit Object(UINT type) : type(type) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    UINT type;
    bool stock = false;
    int refs = 0;
    bool handleAlive = true;
};

void AddRef(Object* object);
void Release(Object* object);

template <class T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* p) : m_p(p) { AddRef(m_p); }
    Ref(const Ref& o) : m_p(o.m_p) { AddRef(m_p); }
    Ref& operator=(const Ref& o) {
        if (this != &o) {
            AddRef(o.m_p);
            Release(m_p);
            m_p = o.m_p;
        }
        return *this;
    }
    ~Ref() { Release(m_p); }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

// Registers a new object and answers its handle.
void* Register(Object* object);
// Drops the handle; false when it was not live.
bool Unregister(Object* object);
// The live object of a handle with the wanted type (0: any), or null.
Object* Lookup(const void* handle, UINT type = 0);
template <class T>
T* LookupAs(const void* handle, UINT type) {
    return static_cast<T*>(Lookup(handle, type));
}

struct Pen : Object {
    Pen() : Object(OBJ_PEN) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
    bool dcPen = false;  // DC_PEN: takes the DC's pen colour
};

struct Brush : Object {
    Brush() : Object(OBJ_BRUSH) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    bool dcBrush = false;  // DC_BRUSH: takes the DC's brush colour
};

struct Font : Object {
    Font() : Object(OBJ_FONT) {}
    LOGFONTW logFont;
    std::shared_ptr<FontInstance> instance;  // resolved on first use
};

// Rows are addressed top-down from row0 through stride (negative for bottom-up storage).
struct PixelTarget {
    BYTE* row0 = nullptr;
    long stride = 0;
    int width = 0;
    int height = 0;
    int bpp = 32;
    bool opaque = false;  // window surfaces: written pixels get alpha 255 instead of 0
    BYTE* Pixel(int x, int y) const { return row0 + y * stride + x * (bpp / 8); }
};

// A bitmap's pixels, zeroed. Large ones (the window-sized buffer of every double-buffered paint, made
// and let go each time) are pages mapped for them alone: the heap would keep such a buffer's pages
// once it was let go, and a freed mapping of that size would make the allocator keep every later one.
class PixelStorage {
public:
    // From this size the pixels have pages of their own.
    static constexpr std::size_t kMappedBytes = std::size_t(2) << 20;

    PixelStorage() = default;
    ~PixelStorage() { Release(); }
    PixelStorage(const PixelStorage&) = delete;
    PixelStorage& operator=(const PixelStorage&) = delete;
    // False when there is not that much memory (the storage is then empty).
    bool Allocate(std::size_t bytes);
    BYTE* get() const { return m_bytes; }
    explicit operator bool() const { return m_bytes != nullptr; }

private:
    void Release();
    BYTE* m_bytes = nullptr;
    std::size_t m_mappedBytes = 0;  // the length of the mapping; 0 for pixels on the heap
};

struct Bitmap : Object {
    Bitmap() : Object(OBJ_BITMAP) {}
    int width = 0;
    int height = 0;
    int bpp = 32;
    bool topDown = true;
    bool dib = false;
    long stride = 0;  // bytes per row, positive
    PixelStorage storage;
    int selectedInto = 0;  // a bitmap lives in one memory DC at a time
    PixelTarget Target() const;
};

struct RegionObject : Object {
    RegionObject() : Object(OBJ_REGION) {}
    Region region;
};

struct DcState {
    Ref<Pen> pen;
    Ref<Brush> brush;
    Ref<Font> font;
    Ref<Bitmap> bitmap;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    COLORREF dcBrushColor = 0xFFFFFF;
    COLORREF dcPenColor = 0;
    int bkMode = OPAQUE;
    int stretchMode = BLACKONWHITE;
    int polyFillMode = ALTERNATE;
    int charExtra = 0;
    UINT textAlign = 0;
    POINT viewportOrg;
    POINT windowOrg;
    POINT brushOrg;
    POINT position;
    std::optional<Region> clip;  // device coordinates; none: no clip region
};

// A printer DC's page: the geometry it was made with and the Cairo context of the page being drawn
// (device pixels, origin at the printable area's top-left), null between pages.
struct PrinterPage {
    TGdiPageGeometry geometry;
    cairo_t* page = nullptr;
    std::function<void()> onDelete;
};

struct EnhMetaRecording;

struct Dc : Object {
    Dc() : Object(OBJ_MEMDC) {}
    ~Dc() override;
    cairo_surface_t* surface = nullptr;  // surface DCs only
    std::unique_ptr<PrinterPage> printer;  // printer DCs only
    std::shared_ptr<EnhMetaRecording> metafile;  // metafile DCs only: what is drawn is recorded
    POINT surfaceOrigin;
    std::optional<RECT> surfaceClip;  // surface coordinates
    DcState state;
    std::vector<DcState> saved;

    bool IsSurface() const { return surface != nullptr; }
    // Where drawing went on a surface DC, so that the window shows again only that part: any use of
    // the pixels counts as all of them, except Cairo drawing (GdiBeginCairo), which counts its clip.
    enum class Touched { kNothing, kWithin, kAnywhere };
    mutable Touched touched = Touched::kNothing;
    mutable RECT touchedBounds{};  // surface pixels, when kWithin
    PixelTarget Target() const;
    // Where a printer DC draws now; null for other DCs and between pages.
    cairo_t* VectorPage() const { return printer ? printer->page : nullptr; }
    // Logical to target pixel coordinates.
    int Px(int x) const { return x - state.windowOrg.x + state.viewportOrg.x + surfaceOrigin.x; }
    int Py(int y) const { return y - state.windowOrg.y + state.viewportOrg.y + surfaceOrigin.y; }
    // What drawing may touch, in target pixels: the target, the surface clip and the clip region.
    Region Visible() const;
    // The target area without the clip region, in device coordinates.
    RECT DeviceBounds() const;
};

Dc* LookupDc(HDC dc);
// A DC of that type with the default state and nothing to draw on (GdiDc.cpp).
Dc* NewDcOfType(UINT type);

// Metafile DCs (EnhMetaFile.cpp): GDI's drawing on them becomes records, in logical coordinates.
bool EmfRecordLines(Dc* d, const POINT* points, int count, bool closed, const std::optional<COLORREF>& fill,
                    bool penVisible, COLORREF penColor, int penWidth);
void EmfRecordSaveDc(Dc* d);
void EmfRecordRestoreDc(Dc* d, int relative);
void EmfRecordIntersectClip(Dc* d, const RECT& r);
int EmfDeviceCaps(int index);

// A coverage mask in target pixels: 0 untouched, 255 fully covered.
struct Mask {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;
    bool Empty() const { return width <= 0 || height <= 0; }
};

// Renders what draw paints (in target pixel coordinates) into a mask over bounds.
Mask RenderMask(const RECT& bounds, bool antialias, const std::function<void(cairo_t*)>& draw);

// Painting onto a DC's target. Begin flushes a surface; End marks it dirty.
class Painter {
public:
    explicit Painter(Dc* dc);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;
    bool Ok() const { return m_ok; }
    // On a printer DC's page the painter draws vectors: FillRect and Shape become Cairo fills, and
    // the pixel loops below find no pixels.
    cairo_t* Vector() const { return m_vector; }
    const PixelTarget& Target() const { return m_target; }
    const Region& Clip() const { return m_clip; }
    Dc* DcObj() const { return m_dc; }
    // Calls fn(y, x0, x1) for every visible run of pixels [x0, x1) of row y inside r.
    template <class Fn>
    void ForEachSpan(const RECT& r, Fn&& fn) {
        if (!m_ok) {
            return;
        }
        for (const Region::Band& band : m_clip.Bands()) {
            const int y0 = std::max<int>(r.top, band.y0), y1 = std::min<int>(r.bottom, band.y1);
            if (y0 >= y1) {
                continue;
            }
            for (const Region::Span& span : band.spans) {
                const int x0 = std::max<int>(r.left, span.x0), x1 = std::min<int>(r.right, span.x1);
                if (x0 >= x1) {
                    continue;
                }
                for (int y = y0; y < y1; ++y) {
                    fn(y, x0, x1);
                }
            }
        }
    }
    // r cut down to what the clip lets through, so that masks are never larger than the target.
    RECT Limit(const RECT& r) const {
        const RECT c = m_clip.Bounds();
        return RECT{std::max(r.left, c.left), std::max(r.top, c.top), std::min(r.right, c.right),
                    std::min(r.bottom, c.bottom)};
    }
    void FillRect(const RECT& r, COLORREF color);
    void PaintMask(const Mask& mask, COLORREF color);
    // What draw paints (target pixel coordinates; it fills or strokes itself) in color: through a
    // coverage mask over bounds, or straight onto a printer's page.
    void Shape(const RECT& bounds, bool antialias, const std::function<void(cairo_t*)>& draw, COLORREF color);
    // Applies fn(pixel, x, y) to every visible pixel in r, row by row.
    template <class Fn>
    void ForEachPixel(const RECT& r, Fn&& fn) {
        if (!m_ok) {
            return;
        }
        for (const Region::Band& band : m_clip.Bands()) {
            const int y0 = std::max<int>(r.top, band.y0), y1 = std::min<int>(r.bottom, band.y1);
            if (y0 >= y1) {
                continue;
            }
            for (const Region::Span& span : band.spans) {
                const int x0 = std::max<int>(r.left, span.x0), x1 = std::min<int>(r.right, span.x1);
                for (int y = y0; y < y1; ++y) {
                    for (int x = x0; x < x1; ++x) {
                        fn(m_target.Pixel(x, y), x, y);
                    }
                }
            }
        }
    }

private:
    Dc* m_dc;
    PixelTarget m_target;
    Region m_clip;
    bool m_ok = false;
    cairo_t* m_vector = nullptr;
};

// The colour a brush paints with on dc; nullopt for a hollow brush.
std::optional<COLORREF> BrushColor(const Dc* dc, HBRUSH brush);
std::optional<COLORREF> BrushColor(const Dc* dc, const Brush* brush);

inline void WriteColor(const PixelTarget& t, BYTE* p, COLORREF c, int coverage) {
    const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    if (coverage >= 255) {
        p[0] = static_cast<BYTE>(b);
        p[1] = static_cast<BYTE>(g);
        p[2] = static_cast<BYTE>(r);
    } else {
        const int inv = 255 - coverage;
        p[0] = static_cast<BYTE>((b * coverage + p[0] * inv + 127) / 255);
        p[1] = static_cast<BYTE>((g * coverage + p[1] * inv + 127) / 255);
        p[2] = static_cast<BYTE>((r * coverage + p[2] * inv + 127) / 255);
    }
    if (t.bpp == 32) {
        p[3] = t.opaque ? 255 : 0;
    }
}

}  // namespace np::gdi
