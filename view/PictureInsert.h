// Pictures the view hands to the picture tool: a picture file read through the kit's raster services,
// brought to at most 2048 pixels on its longer side and to the blue-first channel order the frame
// embeds, then placed by the tool.
#pragma once

#include <cstdint>
#include <string>

#include "kit/gi/GiRasterImage.h"

class CCadEditor;
class ICadViewWndBase;

// The open dialog's filter of the picture files.
extern const wchar_t kPictureFilter[];

// The largest side a picture keeps; larger ones are divided by a whole factor.
inline constexpr std::uint32_t kMaxPictureSide = 2048;

// The size a picture is brought to: both sides divided (whole numbers) by the smallest whole factor
// that brings the longer one to kMaxPictureSide or less.
void ReducedPictureSize(std::uint32_t& width, std::uint32_t& height);

// The picture of the file as the tool takes it; null after telling the user in the view's message box
// (a file that is no picture, or a conversion that failed).
OdGiRasterImagePtr LoadPictureForInsert(ICadViewWndBase* view, const std::wstring& path);

// Reads the picture and starts the tool with it. True when the tool was asked to start.
bool InsertPictureFromFile(ICadViewWndBase* view, CCadEditor* editor, const std::wstring& path);
