#pragma once
// Whole drawings to files and images: the active layout (or a given one) zoomed to its extents.
#include <string>

#include "kit/db/CmColor.h"
#include "kit/db/DbDatabase.h"
#include "kit/gi/GiRasterImage.h"
#include "kit/render/GsLayoutHelper.h"

struct OdRenderOptions {
    ODCOLORREF background = 0;  // black: the dark palette; a light background takes the light one
    int lineWeights = -1;       // -1 as the drawing says (LWDISPLAY), 0 off, 1 on
    double zoomFactor = 1.02;   // margin around the extents
    OdDbObjectId block;         // layout block to draw; null: the active layout
    bool antiAliasing = false;
    bool plotGeneration = false;
    // Blocks vectorised once and placed per reference; off, every reference draws its block again.
    bool blockInstancing = true;
};

// Sets device up to draw the drawing's active layout (or options.block) over w x h device pixels, the
// current view over the whole device zoomed to the extents; null when there is no layout to draw.
OdGsLayoutHelperPtr odRenderSetupDevice(OdDbDatabase* db, OdGsDevice* device, long w, long h,
                                        const OdRenderOptions& options = OdRenderOptions());

// A raster of the drawing (32 bits per pixel, blue-green-red-alpha); null when the database has no
// layout to draw.
OdGiRasterImagePtr odRenderDatabaseToImage(OdDbDatabase* db, int width, int height,
                                           const OdRenderOptions& options = OdRenderOptions());
OdResult odRenderDatabaseToPng(OdDbDatabase* db, const std::string& path, int width, int height,
                               const OdRenderOptions& options = OdRenderOptions());
// Page size in points (1/72 inch).
OdResult odRenderDatabaseToPdf(OdDbDatabase* db, const std::string& path, double widthPt, double heightPt,
                               const OdRenderOptions& options = OdRenderOptions());
OdResult odRenderDatabaseToSvg(OdDbDatabase* db, const std::string& path, double widthPt, double heightPt,
                               const OdRenderOptions& options = OdRenderOptions());

// Ends a command-line process whose output is complete (every file it writes written and closed, its
// errors reported): what it printed is flushed and the process ends with `status` at once, its
// drawings and their pictures going back to the system whole rather than freed piece by piece (a
// fifth of a second for a million entities). Not for a process that has anything left to save.
[[noreturn]] void odRenderEndProcess(int status);
