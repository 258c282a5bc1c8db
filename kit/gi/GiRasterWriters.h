#pragma once
// Picture file writers behind the raster services' save: the formats by name, each encoding straight
// 0xAARRGGBB pixels (rows top-down) into the bytes of a file.
#include <cstdint>
#include <string>
#include <vector>

enum class OdGiRasterFileFormat { kUnknown, kPng, kJpeg, kGif, kTiff, kBmp, kTga };

// The format an extension (without the dot, any letter case) names.
OdGiRasterFileFormat odGiRasterFormatOfExtension(const std::string& extension);

struct OdGiStraightPixels {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    std::vector<std::uint32_t> pixels;
};

// The file's bytes; false when the format cannot hold the picture or the encoder fails.
bool odGiEncodeRasterFile(const OdGiStraightPixels& image, OdGiRasterFileFormat format,
                          std::vector<std::uint8_t>& out);
