// The lock every glyph lookup of the program takes. Cairo's glyph caches, shared by all scaled fonts of
// the process, are not safe when several threads look glyphs up at once (the viewer's bands, the compare
// mode's two renderers): a page evicted by one thread while another holds the cache frozen aborts the
// process ("! scaled_font->cache_frozen"). Only the lookups are serialised; filling the glyph paths
// stays on each thread.
#pragma once

#include <mutex>

namespace np::gdi {

std::mutex& GlyphCacheMutex();

}  // namespace np::gdi
