#include "kit/render/BmpTilesGen.h"

#include "kit/gs/GsView.h"
#include "kit/render/GsCairoDevices.h"

BmpTilesGen::BmpTilesGen(OdGsDevice* device, const OdGsDCRect& fullRect) : m_device(device), m_full(fullRect) {
    if (!m_device)
        return;
    for (int i = 0; i < m_device->numViews(); ++i) {
        ViewPort vp{m_device->viewAt(i), {}, {}};
        vp.view->getViewport(vp.low, vp.high);
        m_views.push_back(vp);
    }
}

BmpTilesGen::~BmpTilesGen() {
    if (!m_device)
        return;
    m_device->onSize(m_full);
    for (const ViewPort& vp : m_views)
        vp.view->setViewport(vp.low, vp.high);
}

OdGiRasterImagePtr BmpTilesGen::regenTile(const OdGsDCRect& tile) {
    auto* bitmap = dynamic_cast<OdGsBitmapDevice*>(m_device);
    const long tw = tile.m_max.x - tile.m_min.x, th = tile.m_max.y - tile.m_min.y;
    if (!bitmap || tw <= 0 || th <= 0)
        return OdGiRasterImagePtr();
    const double fw = double(m_full.width()), fh = double(m_full.height());
    m_device->onSize(OdGsDCRect(0, tw, 0, th));
    // Each view keeps its rectangle of the full picture, moved so that the tile's corner is the
    // device's: the same pixels per unit and the same place, only the part inside the tile is drawn.
    for (const ViewPort& vp : m_views) {
        const double left = vp.low.x * fw - (tile.m_min.x - m_full.m_min.x);
        const double right = vp.high.x * fw - (tile.m_min.x - m_full.m_min.x);
        const double top = (1 - vp.high.y) * fh - (tile.m_min.y - m_full.m_min.y);
        const double bottom = (1 - vp.low.y) * fh - (tile.m_min.y - m_full.m_min.y);
        vp.view->setViewport(OdGePoint2d(left / double(tw), 1 - bottom / double(th)),
                             OdGePoint2d(right / double(tw), 1 - top / double(th)));
    }
    m_device->invalidate();
    m_device->update();
    return bitmap->rasterImage();
}
