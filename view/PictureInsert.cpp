/*
 * Decodes a picture file through the kit's raster services, shrinks or reorders it where needed
 * and passes it to the editor. InsertPictureFromFile relies on LoadPictureForInsert to report a
 * failure to the user, so it only tests the result for null.
 */
#include "view/PictureInsert.h"

#include <algorithm>

#include "kit/gi/GiRasterServices.h"
#include "kithost/KitDebugLog.h"
#include "view/CadEditor.h"
#include "view/CadViewWndBase.h"

// Labels and patterns alternate, each ended by a null character, and an empty string ends the
// list. Code that treats this as an ordinary string sees the first label only.
const wchar_t kPictureFilter[] =
    L"所有支持的图片文件(*.jpg;*.jpeg;*.png;*.bmp;*.gif;*.tif)\0*.jpg;*.jpeg;*.png;*.bmp;*.gif;*.tif\0"
    L"JPG文件(*.jpg)\0*.jpg\0JPEG文件(*.jpeg)\0*.jpeg\0PNG文件(*.png)\0*.png\0BMP文件(*.bmp)\0*.bmp\0"
    L"GIF文件(*.gif)\0*.gif\0TIF文件(*.tif)\0*.tif\0\0";

namespace {

void Tell(ICadViewWndBase* view, const wchar_t* title, const wchar_t* text) {
    if (view) {
        view->ShowMessageBox(title, text, true);
    }
}

bool IsRgb(const OdGiRasterImage::PixelFormatInfo& f, int bits) {
    return f.bitsPerPixel == bits && f.isRGB() && f.numRedBits == 8 && f.numGreenBits == 8 &&
           f.numBlueBits == 8 &&
           (bits == 24 ? f.numAlphaBits == 0 : f.alphaOffset == 24 && f.numAlphaBits == 8);
}

}  // namespace

void ReducedPictureSize(std::uint32_t& width, std::uint32_t& height) {
    const std::uint32_t longer = std::max(width, height);
    if (longer <= kMaxPictureSide) {
        return;
    }
    // The division rounds up: a side of 3000 gives 5047 / 2048 = 2 and becomes 1500, while exactly
    // 2048 has already returned above.
    const std::uint32_t factor = (longer + kMaxPictureSide - 1) / kMaxPictureSide;
    width /= factor;
    height /= factor;
}

OdGiRasterImagePtr LoadPictureForInsert(ICadViewWndBase* view, const std::wstring& path) {
    OdRxRasterServicesPtr services =
        OdRxRasterServices::cast(odrxDynamicLinker()->loadModule(kOdRasterServicesModuleName, true).get());
    OdGiRasterImagePtr image;
    // Without the module the image stays null, so this case ends in the same message as an
    // unreadable file.
    if (services.isNull()) {
        LogDebug(L"Insert picture: the raster services module is not available");
    } else {
        image = services->loadRasterImage(OdString(path.c_str()));
    }
    if (image.isNull()) {
        Tell(view, L"打开图片失败", L"此图片已损坏或图片格式不支持。");
        return OdGiRasterImagePtr();
    }
    std::uint32_t width = image->pixelWidth(), height = image->pixelHeight();
    const OdGiRasterImage::PixelFormatInfo format = image->pixelFormat();
    const bool rgb24 = IsRgb(format, 24), rgba32 = IsRgb(format, 32);
    // A small picture in another pixel format is returned as decoded.
    if (std::max(width, height) <= kMaxPictureSide && !rgb24 && !rgba32) {
        return image;
    }
    ReducedPictureSize(width, height);
    OdGiRasterImageDesc desc = OdGiRasterImageDesc::of(image.get());
    desc.width = width;
    desc.height = height;
    if (rgb24) {
        desc.format = OdGiRasterImageBuffer::bgr24();
    } else if (rgba32) {
        desc.format = OdGiRasterImageBuffer::bgra32();
    }
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits fill 15 bytes and take 16.
    desc.scanLineAlignment = 4;
    OdGiRasterImagePtr converted =
        services->convertRasterImage(image.get(), desc, OdGiRasterConvertOptions());
    if (converted.isNull()) {
        Tell(view, L"转换图片失败", L"当前图片的尺寸或格式不被支持，需进行转换，转换的过程中失败了。");
    }
    return converted;
}

bool InsertPictureFromFile(ICadViewWndBase* view, CCadEditor* editor, const std::wstring& path) {
    OdGiRasterImagePtr image = LoadPictureForInsert(view, path);
    if (image.isNull() || !editor) {
        return false;
    }
    editor->StartInsertImage(OdRxObjectPtr(image.get()));
    return true;
}
