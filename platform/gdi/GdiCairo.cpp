// Cairo contexts over device contexts.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/GdiSurface.h"

using namespace np::gdi;

namespace {

// A context drawing through a copy of a bitmap that cairo cannot address directly.
struct Session {
    // Set when drawing goes to a private copy, and then it owns one reference. It stays null when
    // the context draws straight on the real pixels. target is where GdiEndCairo writes the copy
    // back.
    cairo_surface_t* copy = nullptr;
    PixelTarget target;
};

// Guards every access to Sessions().
std::mutex& SessionMutex() {
    static std::mutex m;
    return m;
}

// Keyed by the context handed to the caller. The map is allocated once and never freed, so it
// stays usable while other statics are destroyed at exit.
std::unordered_map<cairo_t*, Session>& Sessions() {
    static auto* sessions = new std::unordered_map<cairo_t*, Session>;
    return *sessions;
}

// A context of its own on a printer's page: same surface, same device-pixel space and clip, so that
// what is drawn stays vectors.
cairo_t* BeginPageCairo(Dc* d) {
    cairo_t* page = d->VectorPage();
    if (!page) {
        return nullptr;
    }
    // A new context starts with an identity matrix and no clip, so the page's matrix has to be
    // copied and the visible area clipped again.
    cairo_t* cr = cairo_create(cairo_get_target(page));
    cairo_matrix_t m;
    cairo_get_matrix(page, &m);
    cairo_set_matrix(cr, &m);
    // The rectangles are added before the translation below, because they are already in device
    // pixels. With no rectangles the clip is empty and nothing gets drawn.
    for (const RECT& r : d->Visible().Rects()) {
        cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    cairo_clip(cr);
    cairo_translate(cr, d->Px(0), d->Py(0));
    return cr;
}

}  // namespace

// Returns a context whose origin is the DC's logical origin and whose clip is its visible area, or
// null when the DC has nothing to draw on. Each context has to be handed to GdiEndCairo, which
// releases it and completes the drawing.
cairo_t* GdiBeginCairo(HDC dc) {
    Dc* d = LookupDc(dc);
    if (!d) {
        return nullptr;
    }
    if (d->printer) {
        return BeginPageCairo(d);
    }
    // What the context draws is counted at its end, by its clip.
    const Dc::Touched touchedBefore = d->touched;
    // Restores the touched state on every return below, so that fetching the target here does not
    // count as drawing.
    struct KeepTouched {
        Dc* d;
        Dc::Touched before;
        ~KeepTouched() { d->touched = before; }
    } keepTouched{d, touchedBefore};
    const PixelTarget t = d->Target();
    if (!t.row0 || t.width <= 0 || t.height <= 0) {
        return nullptr;
    }
    cairo_surface_t* surface = nullptr;
    Session session;
    if (d->surface) {
        // The extra reference balances the destroy after cairo_create, which is shared by all
        // three branches.
        surface = cairo_surface_reference(d->surface);
    } else if (t.bpp == 32 && t.stride > 0) {
        // No copy is made here: cairo writes into the bitmap's own memory, which must outlive the
        // context. Bottom-up rows have a negative stride and take the copying branch instead.
        surface = cairo_image_surface_create_for_data(t.row0, CAIRO_FORMAT_ARGB32, t.width, t.height,
                                                      static_cast<int>(t.stride));
    } else {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, t.width, t.height);
        cairo_surface_flush(surface);
        BYTE* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < t.height; ++y) {
            auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<long>(y) * stride);
            for (int x = 0; x < t.width; ++x) {
                const BYTE* p = t.Pixel(x, y);
                // Packs blue, green, red bytes into a native ARGB word. A 24-bit pixel 10 20 30
                // (hex) becomes FF302010, opaque because it has no alpha of its own.
                out[x] = (t.bpp == 32 ? static_cast<std::uint32_t>(p[3]) << 24 : 0xFF000000u) | (p[2] << 16) |
                         (p[1] << 8) | p[0];
            }
        }
        // Cairo has to be told that the pixels were changed behind its back.
        cairo_surface_mark_dirty(surface);
        // A second reference keeps the copy readable after the context and the local reference are
        // gone.
        session.copy = cairo_surface_reference(surface);
        session.target = t;
    }
    cairo_t* cr = cairo_create(surface);
    // The context holds its own reference to the surface.
    cairo_surface_destroy(surface);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        if (session.copy) {
            cairo_surface_destroy(session.copy);
        }
        return nullptr;
    }
    for (const RECT& r : d->Visible().Rects()) {
        cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    cairo_clip(cr);
    cairo_translate(cr, d->Px(0), d->Py(0));
    if (session.copy) {
        std::lock_guard lock(SessionMutex());
        // Only copying contexts are recorded, so a missing entry tells GdiEndCairo that there is
        // nothing to write back.
        Sessions().emplace(cr, session);
    }
    return cr;
}

void GdiEndCairo(HDC dc, cairo_t* cr) {
    if (!cr) {
        return;
    }
    Session session;
    {
        // The entry is removed before the context is destroyed, since a later context could be
        // given the same address.
        std::lock_guard lock(SessionMutex());
        auto it = Sessions().find(cr);
        if (it != Sessions().end()) {
            session = it->second;
            Sessions().erase(it);
        }
    }
    if (Dc* d = LookupDc(dc); d && d->surface && cairo_get_target(cr) == d->surface &&
                              d->touched != Dc::Touched::kAnywhere) {
        // The clip's extents in surface pixels (the context may have moved its origin, never turned).
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // The extents come in user space, so both corners are converted. Rounding goes outward:
        // 10.2 to 19.5 becomes 10 to 20, and partly covered pixels are counted.
        cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
        cairo_user_to_device(cr, &x0, &y0);
        cairo_user_to_device(cr, &x1, &y1);
        const RECT drawn{static_cast<LONG>(std::floor(std::min(x0, x1))), static_cast<LONG>(std::floor(std::min(y0, y1))),
                         static_cast<LONG>(std::ceil(std::max(x0, x1))), static_cast<LONG>(std::ceil(std::max(y0, y1)))};
        if (drawn.right > drawn.left && drawn.bottom > drawn.top) {
            if (d->touched == Dc::Touched::kNothing) {
                d->touchedBounds = drawn;
            } else {
                // Bounds only grow: the new rectangle is joined with what was drawn earlier.
                RECT& b = d->touchedBounds;
                b = RECT{std::min(b.left, drawn.left), std::min(b.top, drawn.top), std::max(b.right, drawn.right),
                         std::max(b.bottom, drawn.bottom)};
            }
            d->touched = Dc::Touched::kWithin;
        }
    }
    // Keeps the surface alive past cairo_destroy so that it can be flushed, and the copy read,
    // afterwards.
    cairo_surface_t* target = cairo_surface_reference(cairo_get_target(cr));
    cairo_destroy(cr);
    cairo_surface_flush(target);
    if (session.copy) {
        const BYTE* data = cairo_image_surface_get_data(session.copy);
        const int stride = cairo_image_surface_get_stride(session.copy);
        const PixelTarget& t = session.target;
        // The bitmap may have gone with its DC; write back only while the DC still holds it.
        Dc* d = LookupDc(dc);
        if (d && d->Target().row0 == t.row0) {
            for (int y = 0; y < t.height; ++y) {
                const auto* in = reinterpret_cast<const std::uint32_t*>(data + static_cast<long>(y) * stride);
                for (int x = 0; x < t.width; ++x) {
                    BYTE* p = t.Pixel(x, y);
                    // Reverses the packing done in GdiBeginCairo. A 24-bit target has no fourth
                    // byte, so alpha is dropped there.
                    p[0] = static_cast<BYTE>(in[x]);
                    p[1] = static_cast<BYTE>(in[x] >> 8);
                    p[2] = static_cast<BYTE>(in[x] >> 16);
                    if (t.bpp == 32) {
                        p[3] = static_cast<BYTE>(in[x] >> 24);
                    }
                }
            }
        }
        cairo_surface_destroy(session.copy);
    } else if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
        cairo_surface_mark_dirty(target);
    }
    cairo_surface_destroy(target);
}
