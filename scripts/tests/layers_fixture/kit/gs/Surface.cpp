// The graphics layers draw on Cairo with FreeType faces.
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
