#pragma once
// Pictures put into OLE frames: the frame's data is written as a paint program's embedded picture (the
// header with the type name and the corners, then a compound file whose native-data stream holds the
// picture as a bitmap file), which our reader and other drawing programs show again.
#include "kit/db/DbOle2Frame.h"
#include "kit/gi/GiRasterImage.h"

// The compound file of the picture; empty for an image of another depth than 24 or 32 bits or without
// pixels.
OdBinaryData odGiOleCompoundFileForImage(const OdGiRasterImage* image);

// Gives the frame the picture as its embedded object, keeping the frame's corners; false (the frame
// unchanged) when the image cannot be embedded.
bool odGiEmbedRasterImage(OdDbOle2Frame* frame, const OdGiRasterImage* image);
