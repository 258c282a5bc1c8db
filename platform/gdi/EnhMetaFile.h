// Enhanced metafiles: a metafile DC records what is drawn on it as records in the published EMF layout
// (header, drawing records, end of file), in logical units that are the pixels of a 96 dpi reference
// screen. GDI's lines, polygons, rectangles, fills and clip rectangles on such a DC are recorded, and
// vector painters (the kit's GDI device) record paths, fills, strokes, clips and images through the
// recorder calls below; text reaches the file as filled outlines.
#pragma once

#include "platform/gdi/Gdi.h"

struct HENHMETAFILE__;
using HENHMETAFILE = HENHMETAFILE__*;

constexpr UINT OBJ_ENHMETADC = 12;
constexpr UINT OBJ_ENHMETAFILE = 13;
constexpr int DT_METAFILE = 5;

// reference: a DC whose resolution the metafile takes (null: the screen). fileName: where
// CloseEnhMetaFile writes the file (null: memory only). frame: the picture's frame in 0.01 mm (null:
// the bounds of what is drawn). description: kept in the header (may be null).
HDC CreateEnhMetaFileW(HDC reference, LPCWSTR fileName, const RECT* frame, LPCWSTR description);
// Ends the recording: the DC is gone, the metafile (and its file, when one was named) complete. Null
// when the file could not be written.
HENHMETAFILE CloseEnhMetaFile(HDC dc);
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);
// The file's bytes: the size with null data, else the bytes copied (at most size).
UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, BYTE* data);

// Recorder calls for vector painters, in the DC's logical units (doubles are rounded). Each answers
// FALSE for a DC that is not a metafile DC.
bool GdiIsEnhMetaDC(HDC dc);
BOOL GdiEmfBeginPath(HDC dc);
BOOL GdiEmfMoveTo(HDC dc, double x, double y);
BOOL GdiEmfLineTo(HDC dc, double x, double y);
// A cubic Bezier from the current point through two control points to (x3, y3).
BOOL GdiEmfBezierTo(HDC dc, double x1, double y1, double x2, double y2, double x3, double y3);
BOOL GdiEmfCloseFigure(HDC dc);
BOOL GdiEmfEndPath(HDC dc);
// The path ended is used up by one of these.
BOOL GdiEmfStrokePath(HDC dc, COLORREF color, double width);
BOOL GdiEmfFillPath(HDC dc, COLORREF color, bool evenOdd);
BOOL GdiEmfClipPath(HDC dc);
// A 32-bit image (blue, green, red, alpha rows top-down) placed by m: x' = m0 x + m2 y + m4,
// y' = m1 x + m3 y + m5, pixel units to logical units.
BOOL GdiEmfImage(HDC dc, const BYTE* pixels, int width, int height, int stride, const double m[6]);
