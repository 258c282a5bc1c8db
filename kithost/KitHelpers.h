// Small helpers shared by tools and windows that work with the CAD kit: the program's measure text
// and dimension styles in a drawing, kit colours to and from Windows colours, the progress of a
// conversion, file-name cleaning and drawing-unit sizes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "kit/db/CmColor.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDimStyleTableRecord.h"
#include "kit/db/DbObjectId.h"

// The program's text style ("MIREL_DIMENSION_TS"), made or taken over from an older drawing.
OdDbObjectId GetMeasureTextStyle(OdDbDatabase* db);
// The program's dimension style ("MIREL_DIMENSION_DF") bound to that text style.
OdDbObjectId GetMeasureDimStyle(OdDbDatabase* db);
// That dimension style record opened for reading, or null.
OdDbDimStyleTableRecordPtr GetMeasureDimStyleRecord(OdDbDatabase* db);

// 0x00BBGGRR of an index or true colour; false (and 0xFFFFFF) for ByLayer, ByBlock and the rest.
bool CmColorToRgb(const OdCmColor& color, std::uint32_t& rgb);
OdCmColor RgbToCmColor(std::uint32_t rgb);

// Maps host-services progress (phase kind, percent) into base .. base + span of a conversion.
void MapKitProgress(const std::function<void(float)>& report, float base, float span, int phaseKind,
                    int percent);

// Without < > / \ " : ; ? , * | = ` and blanks.
std::wstring RemoveFileNameChars(const std::wstring& text);

// Millimetres per drawing unit for an insertion-units code; 1 for unitless, millimetres and unknown codes.
double MillimetersPerUnit(int unitCode);

namespace np_test {
// Lets a test see the once-per-process take-over of the older text style again.
void ResetMeasureTextStyleRename();
}  // namespace np_test
