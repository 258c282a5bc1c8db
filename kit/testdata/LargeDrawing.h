#pragma once
// The large test drawing: short lines and texts scattered over a rectangle from a fixed seed, so every
// benchmark and test that uses it sees the same drawing. Variants add references of a small block
// (lines and a circle) and solid-filled hatched squares.
#include "kit/db/DbDatabase.h"

struct OdLargeDrawingOptions {
    int lines = 1000000;
    int texts = 100000;
    int blockReferences = 0;
    int hatches = 0;
    double width = 10000;
    double height = 5000;
    unsigned seed = 12345;
};

// A new database with the drawing in model space (entities in the order lines, texts, references,
// hatches).
OdDbDatabasePtr odGenerateLargeDrawing(const OdLargeDrawingOptions& options = OdLargeDrawingOptions());
