#pragma once
// The raster services module, loaded by the name "RxRasterServices": picture files (PNG, JPEG, GIF,
// BMP, TIFF) read as raster images, images converted into a described size and channel layout, and
// images saved in the format the file's extension names (PNG, JPEG, GIF, TIFF, BMP, TGA). Files in the
// blue-first order of bitmaps load as BGR24/BGRA32, the others as RGB24/RGBA32; images with
// transparency get the 32-bit layouts.
#include <cstdint>

#include "kit/gi/GiRasterImage.h"
#include "kit/runtime/RxModule.h"

// What an image is to become: its size, channel layout and row alignment in bytes.
struct OdGiRasterImageDesc {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    OdGiRasterImage::PixelFormatInfo format;
    std::uint32_t scanLineAlignment = 4;
    // The description of an image as it is.
    static OdGiRasterImageDesc of(const OdGiRasterImage* image);
};

// How a conversion treats the pixels. Brightness and contrast 50 and fade 0 leave colours as they are.
struct OdGiRasterConvertOptions {
    bool expandPalette = true;
    int brightness = 50;
    int contrast = 50;
    int fade = 0;
    std::uint32_t backgroundColor = 0;
    bool flipX = false;
    bool flipY = false;
    bool rotate90 = false;
    // On: pixels of the background colour become transparent (in a layout with alpha).
    bool transparency = false;
};

class OdRxRasterServices : public OdRxModule {
    ODRX_DECLARE_MEMBERS(OdRxRasterServices);

public:
    OdRxRasterServices() = default;
    // The picture in the file; null when it is not a regular readable file of a known picture format,
    // is damaged, or is larger than the decoder allows.
    virtual OdGiRasterImagePtr loadRasterImage(const OdString& path);
    // The same from bytes in memory.
    virtual OdGiRasterImagePtr loadRasterImage(const std::uint8_t* data, std::size_t size);
    // The image brought to the description: resampled by area averaging to the new size, channels
    // moved into the new layout. Null for an empty size, a depth other than 24 or 32 bits, or an
    // alignment other than 1, 2, 4 or 8.
    virtual OdGiRasterImagePtr convertRasterImage(const OdGiRasterImage* image,
                                                  const OdGiRasterImageDesc& desc,
                                                  const OdGiRasterConvertOptions& options);
    // Writes the image to the file in the format its extension names (any letter case): "png", "jpg",
    // "jpeg", "jpe", "gif", "tif", "tiff", "bmp", "dib" or "tga"; false for another extension, an empty
    // or unreadable image, or a file that cannot be written. The file is written under a temporary
    // name and put in place whole, so a failure leaves no partial file and an earlier one unchanged.
    virtual bool saveRasterImage(const OdGiRasterImage* image, const OdString& path);
};
using OdRxRasterServicesPtr = OdSmartPtr<OdRxRasterServices>;

inline constexpr wchar_t kOdRasterServicesModuleName[] = L"RxRasterServices";

// The module's entry, for the program's module map; odGiRegisterRasterServices offers it to the linker.
OdRxModule* odGiRasterServicesModuleEntry();
void odGiRegisterRasterServices();
