// Drawings into pixels without a window: a kit raster copied into the program's image buffer, a whole
// database rendered at a pixel size, and the warm-up of a graphics module.
#pragma once

#include <memory>
#include <string>

#include "app/QZImageData.h"
#include "kit/db/DbDatabase.h"
#include "kit/gi/GiRasterImage.h"

// Copies the raster into data. rowOrder 0 stores the raster's last row first, anything else keeps the
// raster's order. Formats other than 32-bit and 24-bit blue-green-red are converted to 32 bits.
void AssignImageData(CQZImageData& data, OdGiRasterImagePtr raster, int rowOrder);

// The active layout of db at width x height pixels on a black background, or null.
std::shared_ptr<CQZImageData> RenderDatabaseToImage(OdDbDatabase* db, int width, int height);

// 1 when the named graphics module rendered a test picture, else 0.
int InitMultiThreadRender(const std::wstring& moduleName);
