// A rendered print page or tile: the page it belongs to, the part that may be printed, where the image
// lies on the page, its pixels and a GDI+ bitmap over them with a UI image element that draws it.
#pragma once

#include <memory>
#include <vector>

#include "app/QZImageData.h"
#include "platform/core/WinTypes.h"

class CGpImage;
namespace Gdiplus {
class Bitmap;
}

struct CCadPrintBitmapData {
    explicit CCadPrintBitmapData(std::shared_ptr<CQZImageData> image);
    // Pixels of its own, 4 bytes each, when there is no image data.
    CCadPrintBitmapData(int width, int height);

    std::shared_ptr<CQZImageData> image;
    int width = 0, height = 0;
    std::vector<unsigned char> buffer;
};

class CCadPrintGpBitmap {
public:
    CCadPrintGpBitmap(SIZE pageSize, RECT clip, POINT origin, std::shared_ptr<CCadPrintBitmapData> data);
    ~CCadPrintGpBitmap();
    CCadPrintGpBitmap(const CCadPrintGpBitmap&) = delete;
    CCadPrintGpBitmap& operator=(const CCadPrintGpBitmap&) = delete;

    SIZE pageSize{};
    RECT clip{};
    POINT origin{};
    std::shared_ptr<CCadPrintBitmapData> data;
    Gdiplus::Bitmap* bitmap() const { return m_bitmap.get(); }
    // Null when no bitmap could be made over the pixels.
    CGpImage* element() const { return m_element; }
    int Width() const { return data ? data->width : 0; }
    int Height() const { return data ? data->height : 0; }

private:
    std::unique_ptr<Gdiplus::Bitmap> m_bitmap;
    CGpImage* m_element = nullptr;
};
