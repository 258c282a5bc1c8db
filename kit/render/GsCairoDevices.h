#pragma once
// Devices that paint into Cairo surfaces: a bitmap of a given size (its pixels as the "RasterImage"
// property), a PDF file (vector paths, TrueType text as text), and an SVG file.
#include <cairo.h>

#include "kit/gi/GiRasterImage.h"
#include "kit/gs/GsDevice.h"

class OdGsBitmapDevice : public OdGsDevice {
public:
    // Properties: "BitPerPixel" (24 or 32), "RasterImage" (read after update).
    static OdSmartPtr<OdGsBitmapDevice> createObject();
    ~OdGsBitmapDevice() override;
    // The last frame as a raster image in the "BitPerPixel" layout; null before the first update.
    OdGiRasterImagePtr rasterImage() const;
    // The last frame as a PNG file.
    bool writePng(const std::string& path) const;
    cairo_surface_t* surface() const { return m_surface; }

protected:
    OdGsBitmapDevice();
    cairo_t* beginFrame() override;
    void endFrame(cairo_t* cr) override;
    void onSizeChanged() override;

private:
    cairo_surface_t* m_surface = nullptr;
};
using OdGsBitmapDevicePtr = OdSmartPtr<OdGsBitmapDevice>;

// The device of a drawing view: double-buffered, it paints into its own bitmap and copies what changed
// onto the window's device context given as the "WindowHDC" property (an HDC of the platform layer,
// as a 64-bit integer). invalidate(rect) repaints and copies only that part.
class OdGsScreenDevice : public OdGsBitmapDevice {
public:
    static OdSmartPtr<OdGsScreenDevice> createObject();

protected:
    OdGsScreenDevice();
    void endFrame(cairo_t* cr) override;
};
using OdGsScreenDevicePtr = OdSmartPtr<OdGsScreenDevice>;

// Writes one page per update to the file of its "Output" property; the page is the output rectangle
// in points (1/72 inch). The file is complete when the device is released or finish() is called.
class OdGsPdfDevice : public OdGsDevice {
public:
    static OdSmartPtr<OdGsPdfDevice> createObject();
    ~OdGsPdfDevice() override;
    bool finish();

protected:
    OdGsPdfDevice();
    cairo_t* beginFrame() override;
    void endFrame(cairo_t* cr) override;
    double devicePixelsPerMm() const override { return 72.0 / 25.4; }
    bool textAsText() const override { return true; }

private:
    cairo_surface_t* m_surface = nullptr;
};
using OdGsPdfDevicePtr = OdSmartPtr<OdGsPdfDevice>;

// Writes the drawing as SVG to the file of its "Output" property at each update. Properties as the
// export sets them: "LineWeightScale", "MinimalWidth" (thinnest line in output units), "ColorPolicy"
// (0 colours as drawn, 1 monochrome, 2 grey shades), "PlotLineweights", "ImageBase",
// "DefaultImageExt", "ImageUrl".
class OdGsSvgDevice : public OdGsDevice {
public:
    static OdSmartPtr<OdGsSvgDevice> createObject();

protected:
    OdGsSvgDevice();
    cairo_t* beginFrame() override;
    void endFrame(cairo_t* cr) override;
    double devicePixelsPerMm() const override { return 72.0 / 25.4; }
    bool textAsText() const override { return true; }

private:
    cairo_surface_t* m_surface = nullptr;
};
using OdGsSvgDevicePtr = OdSmartPtr<OdGsSvgDevice>;
