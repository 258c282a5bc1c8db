#pragma once
// Small drawings built through the database API, and pixel access to a bitmap device's frame.
#include <cairo.h>

#include <string>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbLinetypeTableRecord.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbViewport.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/GsLayoutHelper.h"

namespace kgfx_test {

inline OdDbBlockTableRecordPtr openBlock(const OdDbObjectId& id) {
    return OdDbBlockTableRecord::cast(id.openObject(OdDb::kForWrite));
}

inline OdDbObjectId addLayer(OdDbDatabase* db, const wchar_t* name, std::int16_t aci) {
    OdDbSymbolTablePtr t = OdDbSymbolTable::cast(db->getLayerTableId().openObject(OdDb::kForWrite));
    OdDbLayerTableRecordPtr l = OdDbLayerTableRecord::createObject();
    l->setName(name);
    l->setColor(OdCmColor::fromACI(aci));
    return t->add(l.get());
}

inline OdDbObjectId addLinetype(OdDbDatabase* db, const wchar_t* name, std::initializer_list<double> dashes) {
    OdDbSymbolTablePtr t = OdDbSymbolTable::cast(db->getLinetypeTableId().openObject(OdDb::kForWrite));
    OdDbLinetypeTableRecordPtr lt = OdDbLinetypeTableRecord::createObject();
    lt->setName(name);
    lt->setNumDashes(int(dashes.size()));
    int i = 0;
    double total = 0;
    for (double d : dashes) {
        lt->setDashLengthAt(i++, d);
        total += std::abs(d);
    }
    lt->setPatternLength(total);
    return t->add(lt.get());
}

// A viewport on the paper: its frame (centre and size in paper units) showing model space around
// viewCenter, viewHeight model units high. The first one of a layout is the layout's own view.
inline OdDbObjectId addPaperViewport(OdDbDatabase* db, const OdGePoint3d& centre, double width, double height,
                                     const OdGePoint2d& viewCenter, double viewHeight) {
    OdDbViewportPtr vp = OdDbViewport::createObject();
    vp->setDatabaseDefaults(db);
    vp->setCenterPoint(centre);
    vp->setWidth(width);
    vp->setHeight(height);
    vp->setViewCenter(viewCenter);
    vp->setViewHeight(viewHeight);
    vp->setViewDirection(OdGeVector3d(0, 0, 1));
    return openBlock(db->getPaperSpaceId())->appendOdDbEntity(vp.get());
}

// A screen device drawing into the window of the handle.
inline OdGsBitmapDevicePtr screenDeviceFor(const void* hwnd) {
    OdGsScreenDevicePtr device = OdGsScreenDevice::createObject();
    odGsSetProperty(device.get(), L"WindowHWND", std::int64_t(reinterpret_cast<std::intptr_t>(hwnd)));
    return OdGsBitmapDevicePtr(device.get());
}

inline OdDbLinePtr makeLine(double x0, double y0, double x1, double y1) {
    OdDbLinePtr l = OdDbLine::createObject();
    l->setStartPoint(OdGePoint3d(x0, y0, 0));
    l->setEndPoint(OdGePoint3d(x1, y1, 0));
    return l;
}

// A device of w x h pixels showing model space with the world box (0,0)-(100,100) mapped to it
// at 2 pixels per unit, so tests know where things land. A screen device may be given to draw with.
struct Canvas {
    OdGiContextForDbDatabasePtr ctx;
    OdGsBitmapDevicePtr device;
    OdGsLayoutHelperPtr helper;

    Canvas(OdDbDatabase* db, long w = 200, long h = 200, ODCOLORREF bg = 0,
           OdGsBitmapDevicePtr with = OdGsBitmapDevicePtr()) {
        ctx = OdGiContextForDbDatabase::createObject();
        ctx->setDatabase(db);
        ctx->setPaletteBackground(bg);
        device = with ? with : OdGsBitmapDevice::createObject();
        device->setBackgroundColor(bg);
        device->setLogicalPalette(odcmAcadPalette(bg), 256);
        odGsSetProperty(device.get(), L"AntiAliasing", false);
        device->onSize(OdGsDCRect(0, w, 0, h));
        helper = OdDbGsManager::setupLayoutViews(db->getModelSpaceId(), device.get(), ctx.get());
        // Shifted a quarter unit so whole world coordinates land on pixel centres.
        view()->setView(OdGePoint3d(49.75, 50.25, 1), OdGePoint3d(49.75, 50.25, 0), OdGeVector3d(0, 1, 0),
                        w / 2.0, h / 2.0);
    }
    OdGsView* view() const { return helper->activeView(); }
    void update() { device->update(); }
    // Colour at a world point (0x00RRGGBB).
    std::uint32_t at(double x, double y) const {
        OdGePoint3d p(x, y, 0);
        p.transformBy(view()->worldToDeviceMatrix());
        return pixel(int(p.x), int(p.y));
    }
    std::uint32_t pixel(int px, int py) const {
        cairo_surface_t* s = device->surface();
        cairo_surface_flush(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        return reinterpret_cast<const std::uint32_t*>(data + py * stride)[px] & 0xFFFFFF;
    }
};

}  // namespace kgfx_test
