#pragma once
// Drawings with title-block frames, made by our own kit, for the tests of frame recognition and of
// drawing compare: sheets A0 to A4 with a trimmed edge, a thick inner border and a title block of
// Chinese texts, a small plan in every frame, the border built in one of many ways (chosen by name from
// one table), paper layouts, and revision pairs. Each drawing comes with the record of what the tests
// expect, written from the generator's own table (never measured from the written file).
#include <filesystem>
#include <string>
#include <vector>

#include "kit/db/DbDatabase.h"

// One generated drawing and its ground truth (JSON text).
struct OdTitleBlockDrawing {
    OdDbDatabasePtr db;
    std::string truthJson;
};

// The names of every variant, in table order (sheets, construction variants, layouts, compare pairs).
const std::vector<std::string>& odTitleBlockVariantNames();

// A new drawing of the named variant; null db for an unknown name or for the compare variant whose
// file is not a drawing (its truth still says so).
OdTitleBlockDrawing odGenerateTitleBlockDrawing(const std::string& variant);

// A model space of many A3 sheets at 1:100 in rows of 25, each filled up to `entitiesPerSheet` with short
// lines and texts from a fixed seed (the benchmarks' drawing).
OdDbDatabasePtr odGenerateManySheets(int sheets, int entitiesPerSheet);

// The fixture's SHX fonts as the drawings name them: "txt.shx" (letters, digits and signs as strokes)
// and "gbcbig.shx" (a big font holding the Chinese characters the drawings use, as simple strokes).
std::vector<unsigned char> odTitleBlockShxFont();
std::vector<unsigned char> odTitleBlockBigFont();
// The strokes the big font draws for a character, in its units (capital height 8): pairs of points.
// Empty for a character the font does not hold.
std::vector<std::pair<double, double>> odTitleBlockBigFontStrokes(wchar_t ch);

// Writes the variant into folder as <name>.dwg (2018), <name>_2000.dwg, <name>.dxf (ASCII 2018) and
// <name>.json. A variant whose file is not a drawing writes <name>.dwg with other bytes and its record.
// withFonts also writes the two SHX files into folder. False when a file could not be written.
bool odWriteTitleBlockVariant(const std::string& variant, const std::filesystem::path& folder, bool withFonts);
