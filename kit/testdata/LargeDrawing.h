#pragma once
// The large test drawing: short lines and texts scattered over a rectangle from a fixed seed, so every
// benchmark and test that uses it sees the same drawing. Variants add open polylines, references of a
// small block (lines and a circle, or more lines and arcs when asked) and hatched squares.
#include "kit/db/DbDatabase.h"

struct OdLargeDrawingOptions {
    int lines = 1000000;
    int texts = 100000;
    int polylines = 0;
    int polylineVertices = 20;
    int blockReferences = 0;
    // Entities of the referenced block: four lines and a circle, then alternately arcs and lines.
    int blockEntities = 5;
    int hatches = 0;
    const wchar_t* hatchPattern = L"SOLID";
    double width = 10000;
    double height = 5000;
    unsigned seed = 12345;
};

// A new database with the drawing in model space (entities in the order lines, texts, polylines,
// references, hatches).
OdDbDatabasePtr odGenerateLargeDrawing(const OdLargeDrawingOptions& options = OdLargeDrawingOptions());
