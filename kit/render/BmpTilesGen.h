#pragma once
// Raster pages in tiles: a bitmap device set up for a picture of full size is made to render any part of
// that picture alone, at the same scale and place, so that a page of any size and resolution is drawn
// tile by tile in the memory of one tile.
#include "kit/gi/GiRasterImage.h"
#include "kit/gs/GsDevice.h"

class BmpTilesGen {
public:
    // device: a bitmap device whose views are set up over fullRect (device pixels).
    BmpTilesGen(OdGsDevice* device, const OdGsDCRect& fullRect);
    // Gives the device back its size and views.
    ~BmpTilesGen();
    BmpTilesGen(const BmpTilesGen&) = delete;
    BmpTilesGen& operator=(const BmpTilesGen&) = delete;

    // The picture's part tile (pixels of the full picture; it may reach outside it) as its own image;
    // null when the device gives no image.
    OdGiRasterImagePtr regenTile(const OdGsDCRect& tile);

private:
    struct ViewPort {
        OdGsView* view;
        OdGePoint2d low, high;
    };
    OdGsDevice* m_device;
    OdGsDCRect m_full;
    std::vector<ViewPort> m_views;
};
