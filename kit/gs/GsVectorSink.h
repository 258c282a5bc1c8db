#pragma once
// What a device that writes a vector file of its own takes from the painter in place of Cairo calls:
// paths in device units (y down), the paint of the path built, clips, images, glyph runs and reusable
// pictures. Colours are device colours; alpha 0-255.
#include <cstdint>

#include "kit/db/CmColor.h"
#include "kit/gi/GiDisplayList.h"

class OdGsVectorSink {
public:
    virtual ~OdGsVectorSink() = default;

    // The graphics state (clip, dash) kept and brought back.
    virtual void save() = 0;
    virtual void restore() = 0;

    // The path being built; every paint below uses it up.
    virtual void moveTo(double x, double y) = 0;
    virtual void lineTo(double x, double y) = 0;
    virtual void closePath() = 0;
    virtual void rectangle(double x, double y, double w, double h) = 0;

    virtual void stroke(ODCOLORREF color, std::uint8_t alpha, double width) = 0;
    // outlineWidth > 0: the path is also stroked in the colour at that width (areas of one pixel).
    virtual void fill(ODCOLORREF color, std::uint8_t alpha, bool evenOdd, double outlineWidth) = 0;
    // The path filled even-odd with a linear gradient from (x0, y0) in `from` to (x1, y1) in `to`,
    // the colours held beyond either end.
    virtual void fillGradient(double x0, double y0, double x1, double y1, ODCOLORREF from, ODCOLORREF to) = 0;
    // The path narrows the clip (until the restore of an earlier save).
    virtual void clip() = 0;
    // Dashes of strokes from now on (count 0: solid).
    virtual void setDash(const double* dashes, int count) = 0;

    // The image placed by m (pixel coordinates, y down from the top-left corner, to device units).
    virtual void drawImage(const OdGiImageData& image, const double m[6], bool smooth) = 0;
    // The run placed by m (text units, y up, to device units).
    virtual void drawGlyphs(const OdTextGlyphRun& run, const double m[6], ODCOLORREF color, std::uint8_t alpha) = 0;

    // Drawing from beginForm to endForm makes a reusable picture (in its own units) instead of
    // painting; placeForm paints it mapped by m into device units. Forms may nest.
    virtual int beginForm() = 0;
    virtual void endForm() = 0;
    virtual void placeForm(int form, const double m[6]) = 0;
};
