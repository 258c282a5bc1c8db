/*
 * Keeps the registry of live GDI handles and the reference counts behind them, allocates bitmap
 * pixels, and turns a DC into something that can be drawn on. A handle is the object's own
 * address, so Lookup searches the registry for it and checks its type before handing it out. An
 * ordinary object goes when its handle is dropped and its last reference released, whichever comes
 * second. A Painter serves the drawing calls: it draws with cairo straight onto a printer page, or
 * writes into the pixels of a surface or bitmap, where shapes are first rendered to an alpha mask.
 */
#include "platform/gdi/GdiObjects.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

namespace np::gdi {
namespace {

// Handles are checked against this set so that a stale or foreign handle fails the call instead of
// being dereferenced.
struct Registry {
    // Guards the set and also refs and handleAlive of the objects, since deletion depends on all
    // of them together.
    std::mutex mutex;
    std::unordered_set<const Object*> live;
};

Registry& Objects() {
    static Registry* registry = new Registry;  // outlives static destructors that may still delete DCs
    return *registry;
}

}  // namespace

void AddRef(Object* object) {
    if (object) {
        std::lock_guard lock(Objects().mutex);
        ++object->refs;
    }
}

// The decision is made under the lock but the delete happens after it. The mutex is not recursive,
// so a destructor that came back into the registry would deadlock.
void Release(Object* object) {
    if (!object) {
        return;
    }
    bool destroy = false;
    {
        std::lock_guard lock(Objects().mutex);
        // The decrement stands first so that it happens whatever the other tests say. With refs at
        // 1 and the handle alive, refs drops to 0 and the object stays until Unregister deletes
        // it.
        destroy = --object->refs == 0 && !object->handleAlive && !object->stock;
    }
    if (destroy) {
        delete object;
    }
}

void* Register(Object* object) {
    std::lock_guard lock(Objects().mutex);
    Objects().live.insert(object);
    return object;
}

// A metafile DC is a DC for every DC call (EnhMetaFile.h names the type).
constexpr UINT kEnhMetaDcType = 12;

// Type 0 accepts any object. No reference is added, so a caller that keeps the pointer needs
// AddRef.
Object* Lookup(const void* handle, UINT type) {
    if (!handle) {
        return nullptr;
    }
    std::lock_guard lock(Objects().mutex);
    auto it = Objects().live.find(static_cast<const Object*>(handle));
    if (it == Objects().live.end()) {
        return nullptr;
    }
    Object* object = const_cast<Object*>(*it);
    if (type != 0 && object->type != type &&
        !(type == OBJ_DC && (object->type == OBJ_MEMDC || object->type == kEnhMetaDcType))) {
        return nullptr;
    }
    return object;
}

// Drops the handle; the object itself goes when no DC holds it any more.
bool Unregister(Object* object) {
    bool destroy = false;
    {
        std::lock_guard lock(Objects().mutex);
        // Erasing compares only the address, so a second call for the same handle returns false
        // without touching an object that may be freed.
        if (Objects().live.erase(object) == 0) {
            return false;
        }
        object->handleAlive = false;
        destroy = object->refs == 0;
    }
    if (destroy) {
        delete object;
    }
    return true;
}

// The buffer is zeroed on both paths. The old one is released first, so a failed call leaves the
// storage empty.
bool PixelStorage::Allocate(std::size_t bytes) {
    Release();
    if (bytes < kMappedBytes) {
        m_bytes = new (std::nothrow) BYTE[bytes]();
        return m_bytes != nullptr;
    }
    // Whole huge pages, aligned to one, so that the kernel may back the buffer with a few of them:
    // mapping a window's worth of small pages at every paint would cost more than the heap did.
    constexpr std::size_t kHuge = std::size_t(2) << 20;
    // Rounds up, so 3 MiB becomes 4 MiB. One extra huge page is mapped so that an aligned run of
    // that length fits wherever the mapping starts.
    const std::size_t length = (bytes + kHuge - 1) / kHuge * kHuge;
    void* raw = mmap(nullptr, length + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        return false;
    }
    auto* const from = static_cast<BYTE*>(raw);
    auto* const aligned =
        reinterpret_cast<BYTE*>((reinterpret_cast<std::uintptr_t>(from) + kHuge - 1) & ~(kHuge - 1));
    // Trims the slack on both sides. For a 4 MiB length mapped at 3 MiB, aligned is 4 MiB: the
    // first 1 MiB goes here, and the last 1 MiB, from 8 to 9, below.
    if (aligned > from) {
        munmap(from, static_cast<std::size_t>(aligned - from));
    }
    if (BYTE* const end = from + length + kHuge; end > aligned + length) {
        munmap(aligned + length, static_cast<std::size_t>(end - (aligned + length)));
    }
    madvise(aligned, length, MADV_HUGEPAGE);  // a hint: without huge pages the buffer works the same
    m_bytes = aligned;
    // A nonzero value also tells Release to unmap instead of using delete[].
    m_mappedBytes = length;
    return true;
}

void PixelStorage::Release() {
    if (m_mappedBytes) {
        munmap(m_bytes, m_mappedBytes);
    } else {
        delete[] m_bytes;
    }
    m_bytes = nullptr;
    m_mappedBytes = 0;
}

// row0 is the top row in either layout. A bottom-up bitmap of height 3 and stride 8 gives row0 at
// byte 16 and stride -8, so row 2 lies at byte 0.
PixelTarget Bitmap::Target() const {
    PixelTarget t;
    t.width = width;
    t.height = height;
    t.bpp = bpp;
    if (topDown) {
        t.row0 = storage.get();
        t.stride = stride;
    } else {
        t.row0 = storage.get() + static_cast<long>(height - 1) * stride;
        t.stride = -stride;
    }
    return t;
}

Dc::~Dc() {
    if (state.bitmap) {
        --state.bitmap->selectedInto;
    }
    if (printer) {
        if (printer->page) {
            cairo_destroy(printer->page);
        }
        if (printer->onDelete) {
            printer->onDelete();
        }
    }
    if (surface) {
        cairo_surface_destroy(surface);
    }
}

PixelTarget Dc::Target() const {
    if (surface) {
        // Set on every request for the surface's pixels, even when TargetArea only wants the size.
        touched = Touched::kAnywhere;
        PixelTarget t;
        t.row0 = cairo_image_surface_get_data(surface);
        t.stride = cairo_image_surface_get_stride(surface);
        t.width = cairo_image_surface_get_width(surface);
        t.height = cairo_image_surface_get_height(surface);
        t.bpp = 32;
        t.opaque = true;
        return t;
    }
    if (state.bitmap) {
        return state.bitmap->Target();
    }
    return PixelTarget{};
}

namespace {

// The target's area: a printer's printable area, or the pixels of surface or bitmap.
RECT TargetArea(const Dc& dc) {
    if (dc.printer) {
        return RECT{0, 0, dc.printer->geometry.printableWidth, dc.printer->geometry.printableHeight};
    }
    const PixelTarget t = dc.Target();
    return RECT{0, 0, t.width, t.height};
}

}  // namespace

// The result is in target coordinates. surfaceClip already is, while state.clip is relative to the
// DC's origin and has to be shifted: with the origin at (100, 50), a clip starting at (0, 0)
// starts at (100, 50).
Region Dc::Visible() const {
    RECT bounds = TargetArea(*this);
    if (surfaceClip) {
        bounds.left = std::max(bounds.left, surfaceClip->left);
        bounds.top = std::max(bounds.top, surfaceClip->top);
        bounds.right = std::min(bounds.right, surfaceClip->right);
        bounds.bottom = std::min(bounds.bottom, surfaceClip->bottom);
    }
    Region visible = Region::FromRect(bounds);
    if (state.clip) {
        // A copy, so that the DC's own clip is not moved.
        Region clip = *state.clip;
        clip.Offset(surfaceOrigin.x, surfaceOrigin.y);
        visible = Region::Combine(visible, clip, RGN_AND);
    }
    return visible;
}

// Ignores state.clip and answers relative to the DC's origin: an 800x600 target with origin (100,
// 50) gives -100, -50, 700, 550.
RECT Dc::DeviceBounds() const {
    RECT bounds = TargetArea(*this);
    if (surfaceClip) {
        bounds.left = std::max(bounds.left, surfaceClip->left);
        bounds.top = std::max(bounds.top, surfaceClip->top);
        bounds.right = std::min(bounds.right, surfaceClip->right);
        bounds.bottom = std::min(bounds.bottom, surfaceClip->bottom);
    }
    bounds.left -= surfaceOrigin.x;
    bounds.right -= surfaceOrigin.x;
    bounds.top -= surfaceOrigin.y;
    bounds.bottom -= surfaceOrigin.y;
    return bounds;
}

Dc* LookupDc(HDC dc) {
    return LookupAs<Dc>(dc, OBJ_DC);
}

Mask RenderMask(const RECT& bounds, bool antialias, const std::function<void(cairo_t*)>& draw) {
    Mask mask;
    if (bounds.right <= bounds.left || bounds.bottom <= bounds.top) {
        return mask;
    }
    mask.x = bounds.left;
    mask.y = bounds.top;
    mask.width = bounds.right - bounds.left;
    mask.height = bounds.bottom - bounds.top;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, mask.width, mask.height);
    // Cairo reports failure through an error surface, not null, and a fresh Mask is returned
    // because this one already has its size set.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return Mask{};
    }
    cairo_t* cr = cairo_create(surface);
    // draw works in the same coordinates as bounds; this puts bounds' top left corner at the
    // mask's first byte.
    cairo_translate(cr, -mask.x, -mask.y);
    cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    mask.alpha.resize(static_cast<size_t>(mask.width) * mask.height);
    for (int y = 0; y < mask.height; ++y) {
        // Cairo pads rows, so a width of 5 has a stride of 8; the mask keeps rows tightly packed.
        std::memcpy(&mask.alpha[static_cast<size_t>(y) * mask.width], data + static_cast<long>(y) * stride,
                    mask.width);
    }
    cairo_surface_destroy(surface);
    return mask;
}

Painter::Painter(Dc* dc) : m_dc(dc) {
    if (!dc) {
        return;
    }
    if (cairo_t* page = dc->VectorPage()) {
        m_clip = dc->Visible();
        m_vector = page;
        cairo_save(page);
        // The current path is not part of what cairo_save keeps, so a leftover one would widen the
        // clip. If the region has no rectangles, the empty path clips everything away.
        cairo_new_path(page);
        for (const RECT& r : m_clip.Rects()) {
            cairo_rectangle(page, r.left, r.top, r.right - r.left, r.bottom - r.top);
        }
        cairo_clip(page);
        cairo_set_antialias(page, CAIRO_ANTIALIAS_DEFAULT);
        m_ok = true;
        return;
    }
    if (dc->printer) {
        return;  // between pages nothing is drawn
    }
    m_target = dc->Target();
    if (!m_target.row0 || m_target.width <= 0 || m_target.height <= 0) {
        return;
    }
    // Pixels are written behind cairo's back: pending drawing is flushed here, and the destructor
    // marks the surface dirty.
    if (dc->surface) {
        cairo_surface_flush(dc->surface);
    }
    m_clip = dc->Visible();
    m_ok = true;
}

Painter::~Painter() {
    if (m_vector) {
        cairo_restore(m_vector);
        return;
    }
    if (m_ok && m_dc->surface) {
        cairo_surface_mark_dirty(m_dc->surface);
    }
}

namespace {

void SetSource(cairo_t* cr, COLORREF color) {
    cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
}

}  // namespace

void Painter::Shape(const RECT& bounds, bool antialias, const std::function<void(cairo_t*)>& draw,
                    COLORREF color) {
    if (m_vector) {
        cairo_save(m_vector);
        SetSource(m_vector, color);
        cairo_new_path(m_vector);
        draw(m_vector);
        // cairo_restore does not bring back the path, so whatever draw left is dropped here.
        cairo_new_path(m_vector);
        cairo_restore(m_vector);
        return;
    }
    PaintMask(RenderMask(Limit(bounds), antialias, draw), color);
}

void Painter::FillRect(const RECT& r, COLORREF color) {
    if (m_vector) {
        if (r.right > r.left && r.bottom > r.top) {
            cairo_save(m_vector);
            SetSource(m_vector, color);
            cairo_rectangle(m_vector, r.left, r.top, r.right - r.left, r.bottom - r.top);
            cairo_fill(m_vector);
            cairo_restore(m_vector);
        }
        return;
    }
    const PixelTarget& t = m_target;
    if (t.bpp == 32) {
        // COLORREF keeps red in the low byte, the pixel keeps blue there: red 0x11, green 0x22,
        // blue 0x33 become 0xFF112233 on an opaque target.
        const DWORD v = (t.opaque ? 0xFF000000u : 0u) | (GetRValue(color) << 16) | (GetGValue(color) << 8) |
                        GetBValue(color);
        ForEachSpan(r, [&](int y, int x0, int x1) {
            std::fill_n(reinterpret_cast<DWORD*>(t.Pixel(x0, y)), x1 - x0, v);
        });
        return;
    }
    ForEachPixel(r, [&](BYTE* p, int, int) { WriteColor(t, p, color, 255); });
}

void Painter::PaintMask(const Mask& mask, COLORREF color) {
    if (mask.Empty()) {
        return;
    }
    const PixelTarget& t = m_target;
    ForEachPixel(RECT{mask.x, mask.y, mask.x + mask.width, mask.y + mask.height}, [&](BYTE* p, int x, int y) {
        // For a mask at (10, 20) of width 5, pixel (12, 21) reads index 1 * 5 + 2 = 7.
        const int a = mask.alpha[static_cast<size_t>(y - mask.y) * mask.width + (x - mask.x)];
        if (a) {
            WriteColor(t, p, color, a);
        }
    });
}

// No value means there is nothing to paint with. A dcBrush takes its colour from the DC at the
// time of the call, or white without a DC.
std::optional<COLORREF> BrushColor(const Dc* dc, const Brush* brush) {
    if (!brush || brush->style == BS_NULL) {
        return std::nullopt;
    }
    if (brush->dcBrush) {
        return dc ? dc->state.dcBrushColor : 0xFFFFFF;
    }
    return brush->color;
}

std::optional<COLORREF> BrushColor(const Dc* dc, HBRUSH brush) {
    return BrushColor(dc, LookupAs<Brush>(brush, OBJ_BRUSH));
}

}  // namespace np::gdi
