#pragma once
// The picture an OLE object in a drawing carries: its data holds a compound file whose streams keep
// the object's own data (a packaged picture file, a paint program's bitmap) and the picture it was last
// shown as (a device-independent bitmap). Pictures in PNG, JPEG, GIF, BMP and TIFF, and bare bitmaps,
// are found there; metafile pictures are not drawn.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kit/gi/GiDisplayList.h"

// The picture of the OLE data, decoded once per distinct data; null when none is found or the data is
// damaged. Never reads past the data.
std::shared_ptr<const OdGiImageData> odGiOlePicture(const std::uint8_t* data, std::size_t size);

// Straight 0xAARRGGBB pixels (rows top-down) as the premultiplied picture the devices draw.
std::shared_ptr<const OdGiImageData> odGiImageOfStraightPixels(int width, int height,
                                                               const std::vector<std::uint32_t>& pixels);
