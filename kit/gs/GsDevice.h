#pragma once
// A graphics device: a surface of a given size with views on it, a background and a 256-colour logical
// palette, and a dictionary of properties callers set by name. Concrete devices (bitmap, PDF, SVG,
// window) give the Cairo surface a frame is painted on.
#include <cairo.h>

#include <array>
#include <vector>

#include "kit/gi/GiContextForDbDatabase.h"
#include "kit/gs/GsView.h"
#include "kit/runtime/RxDictionary.h"
#include "kit/runtime/RxVariantValue.h"

class OdGsDevice : public OdRxObject {
public:
    OdGsDevice();
    ~OdGsDevice() override;

    // Properties by name ("BitPerPixel", "RasterImage", "LineWeightScale", "ColorConverter",
    // "AntiAliasing", "MinimalWidth", "PlotLineweights", "ColorPolicy", ...).
    // Devices fill it when made; reading a missing one gives null.
    OdRxDictionary* properties() const { return m_props.get(); }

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
    bool isValid() const { return m_valid; }
    // Paints what is invalid; updatedRect gets the area painted (empty when nothing was).
    void update(OdGsDCRect* updatedRect = nullptr);

    // Device colour of a primitive colour (ACI through the palette, the converter applied).
    ODCOLORREF deviceColor(const OdCmEntityColor& color) const;
    // Pixels per millimetre of lineweight (0: lineweights are not shown; lines are one pixel).
    double lineWeightPixelsPerMm() const;

    // Whether TrueType text is written as text (PDF, SVG) rather than filled glyph outlines (bitmaps,
    // whose pixels then do not depend on what a glyph cache rendered before).
    virtual bool textAsText() const { return false; }
    // Paints one frame of every view onto cr (which covers the whole device).
    void paint(cairo_t* cr, const OdGsDCRect* area = nullptr);

protected:
    // The surface a frame is painted on; null when the device cannot draw now.
    virtual cairo_t* beginFrame() = 0;
    // The frame is done (flush, swap, keep the raster).
    virtual void endFrame(cairo_t* cr) = 0;
    virtual void onSizeChanged() {}
    // Device units per millimetre: screen and bitmap pixels at 96 dpi, points for PDF and SVG.
    virtual double devicePixelsPerMm() const { return 96.0 / 25.4; }

    OdRxDictionaryPtr m_props;
    // Paints the part write of every view onto cr, whose first row is device row originY.
    void paintBand(cairo_t* cr, const OdGsDCRect& write, int originY);
    // What the frame being painted covers: the whole device or the invalidated part of it.
    OdGsDCRect m_paintArea;

private:
    OdGiContextForDbDatabasePtr m_ctx;
    OdGsDCRect m_rect;
    std::vector<OdGsViewPtr> m_views;
    ODCOLORREF m_background = 0;
    std::array<ODCOLORREF, 256> m_palette{};
    bool m_valid = false;
    OdGsDCRect m_dirty;
    bool m_dirtyAll = true;
};
using OdGsDevicePtr = OdSmartPtr<OdGsDevice>;

// A device's property value, typed.
bool odGsGetBoolProperty(const OdGsDevice* device, const wchar_t* name, bool def);
double odGsGetDoubleProperty(const OdGsDevice* device, const wchar_t* name, double def);
void odGsSetProperty(OdGsDevice* device, const wchar_t* name, const OdVariant& value);
