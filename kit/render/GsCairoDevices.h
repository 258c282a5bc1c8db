#pragma once
// Devices that paint into Cairo surfaces: a bitmap of a given size (its pixels as the "RasterImage"
// property), a PDF file (vector paths, TrueType text as text), and an SVG file.
#include <cairo.h>

#include "kit/gi/GiRasterImage.h"
#include "kit/gs/GsDevice.h"

#include <memory>
#include <string>

class OdEmfVectorSink;
class OdPdfFileWriter;
class OdSvgFileWriter;

// Keeps a retained picture of the background layers and the main drawing beside the frame: overlays
// are painted over a copy of it, a pan moves it and paints only the uncovered strips, and (with
// "DrawDragging") a zoom step while its view is in interactivity shows it scaled at once, the next
// update completing the picture.
class OdGsBitmapDevice : public OdGsDevice {
public:
    // Properties: "BitPerPixel" (24 or 32), "DPI" (the resolution lineweights are measured at; 0:
    // 96), "RasterImage" (read after update), "DrawnOnce" (an
    // export's device, updated once: each update paints its frame in place, with no retained picture
    // beside it and no "RasterImage"; rasterImage() and writePng() give the frame).
    static OdSmartPtr<OdGsBitmapDevice> createObject();
    ~OdGsBitmapDevice() override;
    // The last frame as a raster image in the "BitPerPixel" layout; null before the first update.
    OdGiRasterImagePtr rasterImage() const;
    // The last frame as a PNG file.
    bool writePng(const std::string& path) const;
    cairo_surface_t* surface() const { return m_surface; }
    // How the last update got its picture, for callers that measure or test it.
    enum FrameKind { kNothing, kRepainted, kScrolled, kScaledPreview, kOverlaysOnly, kPartial };
    FrameKind lastFrameKind() const { return m_lastKind; }

protected:
    OdGsBitmapDevice();
    cairo_t* beginFrame() override;
    void endFrame(cairo_t* cr) override;
    void onSizeChanged() override;
    OdGsDCRect render(const Frame& frame) override;
    double devicePixelsPerMm() const override;
    // Whether the frame is also kept as the "RasterImage" property at each update.
    virtual bool keepsRasterProperty() const;

private:
    bool drawnOnce() const;
    bool ensureSurfaces();
    void copyBase(const OdGsDCRect& r);
    void scrollBase(const OdGsDCRect& r, int dx, int dy);
    cairo_surface_t* m_surface = nullptr;
    cairo_surface_t* m_base = nullptr;
    bool m_baseValid = false;
    FrameKind m_lastKind = kNothing;
    // Where the overlays of the frame shown were painted, when that is known.
    OdGsDCRect m_overlaysShown;
    bool m_overlaysKnown = false;
};
using OdGsBitmapDevicePtr = OdSmartPtr<OdGsBitmapDevice>;

// The device of a drawing view: double-buffered, it paints into its own bitmap and copies what changed
// into the window given as "WindowHWND" (an HWND of the platform layer as a pointer-sized integer;
// on the headless and the X11 backend alike), or onto a device context given as "WindowHDC" (an HDC,
// for callers that paint themselves; a printer DC's page is drawn on directly, as vectors, and
// "ClearScreen" false leaves its paper as it is). A window destroyed while the device still has it makes update
// raise OdError (and tell the "Logger") instead of drawing. An update with nothing new to paint shows
// the last frame in the window again (the window may have been erased or uncovered meanwhile).
class OdGsScreenDevice : public OdGsBitmapDevice {
public:
    static OdSmartPtr<OdGsScreenDevice> createObject();
    ~OdGsScreenDevice() override;
    // An enhanced-metafile DC as "WindowHDC" takes the frame as records (EmfVectorSink.h).
    OdGsVectorSink* vectorSink() const override;

protected:
    OdGsScreenDevice();
    cairo_t* beginFrame() override;
    void endFrame(cairo_t* cr) override;
    void presentAgain() override;
    bool keepsRasterProperty() const override { return false; }
    double devicePixelsPerMm() const override;
    OdGsDCRect render(const Frame& frame) override;

private:
    std::unique_ptr<OdEmfVectorSink> m_emf;
    cairo_surface_t* m_emfStandBy = nullptr;
    void checkWindow() const;
    // Copies that part of the frame into the window (or onto the device context).
    void present(const OdGsDCRect& r);
};
using OdGsScreenDevicePtr = OdSmartPtr<OdGsScreenDevice>;

// Writes one page per update to the file of its "Output" property; the page is the output rectangle
// in points (1/72 inch). The file is complete when the device is released or finish() is called. The
// file is written by the program's own writer (see PdfFileWriter.h), not by Cairo.
class OdGsPdfDevice : public OdGsDevice {
public:
    static OdSmartPtr<OdGsPdfDevice> createObject();
    ~OdGsPdfDevice() override;
    bool finish();
    // The document goes into sink (kept alive by the caller until finish) instead of "Output".
    void setOutputBuffer(std::string* sink) { m_sink = sink; }
    // Title, author and creator of the document information (UTF-8); the creator defaults to the
    // program's name.
    void setDocumentInfo(const std::string& title, const std::string& author, const std::string& creator);
    // TrueType text as filled outlines instead of text (pictures that must look the same anywhere).
    void setTextAsGeometry(bool v) { m_textGeometry = v; }
    // The page in points when it is not the device's whole points (a paper of 210 x 297 mm); 0 x 0
    // goes back to the device's size.
    void setPageSize(double widthPt, double heightPt) {
        m_pageWidth = widthPt;
        m_pageHeight = heightPt;
    }
    // Whether the document is being written (false when its output could not be opened).
    bool isWriting() const { return m_writer != nullptr; }
    OdGsVectorSink* vectorSink() const override;

protected:
    OdGsPdfDevice();
    cairo_t* beginFrame() override;
    void endFrame(cairo_t* cr) override;
    double devicePixelsPerMm() const override { return 72.0 / 25.4; }
    bool textAsText() const override { return !m_textGeometry; }
    bool reusesBlockPictures() const override { return true; }

private:
    bool m_textGeometry = false;
    double m_pageWidth = 0, m_pageHeight = 0;
    std::unique_ptr<OdPdfFileWriter> m_writer;
    // What the painter's Cairo calls go to meanwhile: a recording nobody reads.
    cairo_surface_t* m_standBy = nullptr;
    bool m_inPage = false;
    std::string* m_sink = nullptr;
    std::string m_title, m_author, m_creator = "NorvoPlanora";
};
using OdGsPdfDevicePtr = OdSmartPtr<OdGsPdfDevice>;

// Writes the drawing as SVG to the file of its "Output" property at each update, by the program's own
// writer (see SvgFileWriter.h). Properties as the export sets them: "LineWeightScale", "MinimalWidth"
// (thinnest line in output units), "ColorPolicy" (0 colours as drawn, 1 monochrome, 2 grey shades),
// "PlotLineweights", "ImageBase", "DefaultImageExt", "ImageUrl".
class OdGsSvgDevice : public OdGsDevice {
public:
    static OdSmartPtr<OdGsSvgDevice> createObject();
    ~OdGsSvgDevice() override;
    // Whether the last update's file was written whole (a file that failed is not left behind).
    bool lastFileWritten() const { return m_written; }
    OdGsVectorSink* vectorSink() const override;

protected:
    OdGsSvgDevice();
    cairo_t* beginFrame() override;
    void endFrame(cairo_t* cr) override;
    double devicePixelsPerMm() const override { return 72.0 / 25.4; }
    bool textAsText() const override { return true; }
    bool reusesBlockPictures() const override { return true; }

private:
    std::unique_ptr<OdSvgFileWriter> m_writer;
    cairo_surface_t* m_standBy = nullptr;
    bool m_written = false;
};
using OdGsSvgDevicePtr = OdSmartPtr<OdGsSvgDevice>;
