// The image buffer of offline renderings of drawings: thumbnails, export previews, tiled printing,
// the compare renderer. Filled once by the renderer, then only read; shared by std::shared_ptr.
#pragma once

#include <cstdint>
#include <vector>

class CQZImageData {
public:
    enum Kind { kBgra32 = 0, kBgr24 = 1 };

    // Sizes the zero-filled buffer for height rows of scanlineSize bytes (plus 1024 bytes of slack).
    void Allocate(int width, int height, int kind, std::uint32_t scanlineSize) {
        m_width = width;
        m_height = height;
        m_kind = kind;
        m_scanlineSize = scanlineSize;
        m_bufferSize = scanlineSize * static_cast<std::uint32_t>(height) + 1024;
        m_pixels.assign(m_bufferSize, 0);
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Kind() const { return m_kind; }
    std::uint32_t ScanlineSize() const { return m_scanlineSize; }
    std::uint32_t BufferSize() const { return m_bufferSize; }
    std::uint8_t* Pixels() { return m_pixels.data(); }
    const std::uint8_t* Pixels() const { return m_pixels.data(); }
    std::uint8_t* Row(int y) { return m_pixels.data() + static_cast<std::size_t>(y) * m_scanlineSize; }
    const std::uint8_t* Row(int y) const {
        return m_pixels.data() + static_cast<std::size_t>(y) * m_scanlineSize;
    }

private:
    int m_width = 0;
    int m_height = 0;
    int m_kind = kBgra32;
    std::vector<std::uint8_t> m_pixels;
    std::uint32_t m_scanlineSize = 0;
    std::uint32_t m_bufferSize = 0;
};
