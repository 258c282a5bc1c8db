#pragma once
// A graphics device: a surface of a given size with views on it, a background and a 256-colour logical
// palette, and a dictionary of properties callers set by name. Concrete devices (bitmap, PDF, SVG,
// window) give the Cairo surface a frame is painted on.
#include <cairo.h>

#include <array>
#include <memory>
#include <set>
#include <vector>

#include "kit/gi/GiContextForDbDatabase.h"
#include "kit/gs/GsView.h"
#include "kit/runtime/RxDictionary.h"
#include "kit/runtime/RxVariantValue.h"

// Receives a device's messages, warnings and errors. A device is given one as the address of the
// logger in its "Logger" property (a pointer-sized integer); the caller keeps the logger alive.
class OdGsVectorSink;

class OdLoggerBase {
public:
    virtual ~OdLoggerBase() = default;
    virtual void message(const OdString& text) = 0;
    virtual void warning(const OdString& text) = 0;
    virtual void error(const OdString& text) = 0;
};

// How many processors the machine has; a test or host may answer for it (null: the hardware's count).
void odGsSetProcessorCountSource(unsigned (*source)());
unsigned odGsProcessorCount();

class OdGsDevice : public OdRxObject {
public:
    OdGsDevice();
    ~OdGsDevice() override;

    // Properties by name. Every device has:
    //   "BitPerPixel" (int, 24 or 32)         "AntiAliasing" (bool: smooth lines and text)
    //   "ColorConverter" (object; held empty)  "PlotLineweights" (bool: lineweights shown even with
    //                                          the drawing's display of them off)
    //   "LineWeightScale", "MinimalWidth"     "ColorPolicy" (0 as drawn, 1 monochrome, 2 grey)
    //   "RegenCoef" (double): how many times past the scale cached curves were made for a view may zoom
    //       in before they are made again; below 1 (the default, 0) the device decides itself (4).
    //   "MaxRegenThreads" (int16): workers that paint bands of a frame (and vectorise a first
    //       picture); made as half the processor count; 0 or 1 paints on the calling thread.
    //   "EnableMultithread" (bool): false paints and vectorises on the calling thread alone.
    //   "Logger" (pointer-sized int): address of an OdLoggerBase for the device's messages.
    //   "DrawDragging" (bool): while a view is in interactivity, zoom steps show the retained picture
    //       scaled at once and the next update completes them; only while a complete repaint takes
    //       longer than a frame at 60 Hz (quicker, the step is painted complete at once).
    //   "DoubleBufferEnabled" (bool): frames are painted off-screen and shown whole (devices that
    //       keep a retained picture use it to pan by moving pixels).
    // Screen devices add "WindowHWND" (see GsCairoDevices.h). Reading a missing property gives null.
    OdRxDictionary* properties() const { return m_props.get(); }
    // Workers for a frame from "MaxRegenThreads" (at least 1).
    unsigned regenThreads() const;
    // Writes to the "Logger" property's logger, when there is one.
    void logMessage(int level, const OdString& text) const;  // 0 message, 1 warning, 2 error

    void setUserGiContext(OdGiContextForDbDatabase* ctx) { m_ctx = ctx; }
    OdGiContextForDbDatabase* userGiContext() const { return m_ctx.get(); }

    void onSize(const OdGsDCRect& rect);
    OdGsDCRect outputRect() const { return m_rect; }
    long width() const { return m_rect.width(); }
    long height() const { return m_rect.height(); }

    OdGsViewPtr createView();
    OdGsModelPtr createModel();
    void addView(OdGsView* view);
    void insertView(int index, OdGsView* view);
    bool eraseView(OdGsView* view);
    void eraseAllViews();
    int numViews() const { return int(m_views.size()); }
    OdGsView* viewAt(int index) const;

    void setBackgroundColor(ODCOLORREF color);
    ODCOLORREF getBackgroundColor() const { return m_background; }
    void setLogicalPalette(const ODCOLORREF* palette, int numColors);
    const ODCOLORREF* getLogicalPalette(int& numColors) const;

    // Everything is drawn again at the next update (regeneration happens only for invalid models).
    void invalidate();
    void invalidate(const OdGsDCRect& rect);
    // Only the overlays changed: the next update repaints them over the retained main picture.
    void invalidateOverlays();
    // A picture beneath the drawing (a grid) changed: it is part of the retained picture, so the next
    // update paints everything again, unless a view moved, whose new picture holds it anyway.
    void invalidateBackground();
    // Main models logged changed areas: the next update repaints just those.
    void invalidateModelChanges();
    // A view's camera moved: the next update may move the retained picture instead of repainting it.
    void invalidateCamera(OdGsView* view);
    bool isValid() const { return m_valid; }
    // Paints what is invalid; updatedRect gets the area painted (empty when nothing was). Raises
    // OdError when the device cannot draw where it was told to (a destroyed window).
    void update(OdGsDCRect* updatedRect = nullptr);

    // Device colour of a primitive colour (ACI through the palette, the converter applied).
    ODCOLORREF deviceColor(const OdCmEntityColor& color) const;
    // The lineweight a plot's colour-dependent plot style gives a primitive of that colour, in
    // hundredths of a millimetre; -1 keeps the primitive's own.
    int plotStyleLineWeight(const OdCmEntityColor& color) const;
    // Pixels per millimetre of lineweight (0: lineweights are not shown; lines are one pixel).
    double lineWeightPixelsPerMm() const;

    // Whether TrueType text is written as text (PDF, SVG) rather than filled glyph outlines (bitmaps,
    // whose pixels then do not depend on what a glyph cache rendered before).
    virtual bool textAsText() const { return false; }
    // Whether a block picture placed by several references is drawn once and each placement paints
    // that drawing (vector files keep it as one reusable form), rather than drawing it at each.
    virtual bool reusesBlockPictures() const { return false; }
    // A device that writes its own vector file takes the painting from here instead of Cairo (its
    // frame's Cairo context then only stands by); null for the rest.
    virtual OdGsVectorSink* vectorSink() const { return nullptr; }
    // What a paint covers: the layers beneath and of the main drawing (the retained picture), the
    // overlays above it, or both.
    enum Layers { kBaseLayers = 1, kOverlayLayers = 2, kAllLayers = 3 };
    // Paints one frame of every view onto cr (which covers the whole device).
    void paint(cairo_t* cr, const OdGsDCRect* area = nullptr, Layers layers = kAllLayers);

protected:
    // What an update is to paint.
    struct Frame {
        bool whole = false;                 // everything
        std::vector<OdGsDCRect> base;       // parts of the main picture to paint again
        bool overlays = false;              // the overlays changed (anywhere)
        std::vector<OdGsView*> moved;       // views whose camera changed since they were last painted
    };
    // Paints a frame; the default paints every layer of what changed onto beginFrame's surface. Returns
    // the device rectangle that changed.
    virtual OdGsDCRect render(const Frame& frame);
    // An update found nothing to paint: devices that show their frame somewhere show it again.
    virtual void presentAgain() {}
    // The matrix and screen rectangle a view was last painted with (false before its first paint).
    bool painted(const OdGsView* view, OdGeMatrix3d& m, OdGsDCRect& rect) const;
    // Into area, what the overlays paint now: the boxes of the overlay drawables' pictures and of the
    // highlighted entities, with room for the widest line (null when they paint nothing). False when
    // that cannot be told cheaply (a large highlight, a picture without a box): the overlays may be
    // anywhere.
    bool overlayArea(OdGsDCRect& area);
    // The surface a frame is painted on; null when the device cannot draw now.
    virtual cairo_t* beginFrame() = 0;
    // The frame is done (flush, swap, keep the raster).
    virtual void endFrame(cairo_t* cr) = 0;
    virtual void onSizeChanged() {}
    // Device units per millimetre: screen and bitmap pixels at 96 dpi, points for PDF and SVG.
    virtual double devicePixelsPerMm() const { return 96.0 / 25.4; }

    OdRxDictionaryPtr m_props;
    // Paints the part write of every view onto cr, whose first row is device row originY.
    void paintBand(cairo_t* cr, const OdGsDCRect& write, int originY, Layers layers = kAllLayers);
    // What the frame being painted covers: the whole device or the invalidated part of it.
    OdGsDCRect m_paintArea;

private:
    OdGiContextForDbDatabasePtr m_ctx;
    OdGsDCRect m_rect;
    std::vector<OdGsViewPtr> m_views;
    ODCOLORREF m_background = 0;
    std::array<ODCOLORREF, 256> m_palette{};
    bool m_valid = false;
    std::vector<OdGsDCRect> m_dirty;
    bool m_dirtyAll = true;
    bool m_overlaysDirty = false;
    bool m_backgroundDirty = false;
    std::set<OdGsView*> m_moved;
    struct Painted {
        const OdGsView* view;
        OdGeMatrix3d matrix;
        OdGsDCRect rect;
    };
    std::vector<Painted> m_painted;
    // What the highlight pass of the paint under way draws, made once before its bands and read by
    // all of them (null outside a paint).
    struct HighlightPlan;
    std::shared_ptr<const HighlightPlan> m_highlightPlan;
    double highlightPad() const;
    // The main drawing's primitives sorted once into the bands of rows of the paint under way, in
    // drawing order, thin lines as their device segments: each band then reads only its own share, in
    // one run, instead of asking every chunk. Kept between paints for the room it holds, unless a
    // paint used little of much.
    struct BandPlan;
    std::shared_ptr<BandPlan> m_bandPlan;
    void planBands(cairo_t* cr, const OdGsDCRect& write, const std::vector<std::pair<int, int>>& rows);

protected:
    // Set by render when it showed a quick picture (a zoom step from the retained picture scaled): the
    // device stays invalid and the next update paints everything.
    bool m_completePending = false;
    // Set by render when that quick picture was the retained one scaled: the retained picture still
    // shows the camera it was painted with, and the views stay "moved" against it.
    bool m_previewShown = false;
    // The camera stamp each view had when its last scaled picture was shown: the next update with
    // the same camera completes the picture instead of showing another.
    unsigned long previewedStamp(const OdGsView* view) const;
    std::vector<std::pair<const OdGsView*, unsigned long>> m_previewed;
    // The frame being painted is a draft (text as boxes, areas unfilled); how long the last complete
    // repaint took.
    bool m_draftFrame = false;
    double m_lastPaintMs = 0;

public:
    // Whether the last update drew a draft that the next one completes.
    bool lastFrameWasDraft() const { return m_lastFrameDraft; }
    // For tests and hosts that know better: the time the last complete repaint took, in milliseconds.
    void setLastPaintTime(double ms) { m_lastPaintMs = ms; }

private:
    bool m_lastFrameDraft = false;
};
using OdGsDevicePtr = OdSmartPtr<OdGsDevice>;

// A device's property value, typed.
bool odGsGetBoolProperty(const OdGsDevice* device, const wchar_t* name, bool def);
double odGsGetDoubleProperty(const OdGsDevice* device, const wchar_t* name, double def);
void odGsSetProperty(OdGsDevice* device, const wchar_t* name, const OdVariant& value);
