#include "ui/controls/tests/ControlPictures.h"

#include <filesystem>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/gdi/ImageCodec.h"
#include "platform/win/TestDisplay.h"
#include "ui/services/SkinFiles.h"

namespace np::ui::testing {

PictureCanvas::PictureCanvas(int width, int height) : m_width(width), m_height(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    m_dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_bits = static_cast<std::uint32_t*>(bits);
    m_old = SelectObject(m_dc, m_bitmap);
    Fill(0xFFFFFF);
}

PictureCanvas::~PictureCanvas() {
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
}

void PictureCanvas::Fill(std::uint32_t rgb) {
    GdiFlush();
    for (int i = 0; i < m_width * m_height; ++i) {
        m_bits[i] = 0xFF000000u | rgb;
    }
}

std::uint32_t PictureCanvas::At(int x, int y) const {
    GdiFlush();
    return m_bits[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)] & 0xFFFFFFu;
}

int PictureCanvas::RunOf(int y, std::uint32_t rgb, int fromX) const {
    int n = 0;
    for (int x = fromX; x < m_width && At(x, y) == rgb; ++x) {
        ++n;
    }
    return n;
}

TempSkinFolder::TempSkinFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "np-ui-controls-XXXXXX").string();
    m_dir = ::mkdtemp(pattern.data());
    m_skin = m_dir / "skin";
    std::filesystem::create_directories(m_skin);
    GetSkinFileManager()->Source().Open(m_skin.wstring());
}

TempSkinFolder::~TempSkinFolder() {
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

void TempSkinFolder::WritePng(const std::string& name, int w, int h,
                              const std::function<std::uint32_t(int, int)>& rgb) {
    std::vector<std::uint32_t> px(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                0xFF000000u | rgb(x, y);
        }
    }
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(np::gdi::EncodePng(px.data(), w, h, w, false, png));
    std::filesystem::create_directories((m_skin / name).parent_path());
    std::ofstream(m_skin / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

void TempSkinFolder::WriteText(const std::string& name, const std::string& text) {
    std::filesystem::create_directories((m_skin / name).parent_path());
    std::ofstream(m_skin / name, std::ios::binary) << text;
}

namespace {

void WritePng(const std::filesystem::path& path, const std::vector<std::uint32_t>& pixels, int width,
              int height) {
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(np::gdi::EncodePng(pixels.data(), width, height, width, false, png));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

}  // namespace

void ExpectGoldenPicture(const std::vector<std::uint32_t>& pixels, int width, int height,
                         const std::filesystem::path& golden, const std::string& name,
                         const GoldenTolerance& tolerance) {
    namespace fs = std::filesystem;
    if (std::getenv("NP_UPDATE_GOLDEN")) {
        WritePng(golden, pixels, width, height);
        GTEST_SKIP() << "golden picture written to " << golden;
    }
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << "missing " << golden << "; run with NP_UPDATE_GOLDEN=1 to create it";
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    np::gdi::DecodedImage expected;
    ASSERT_EQ(np::gdi::DecodeImage(bytes.data(), bytes.size(), expected), np::gdi::ImageStatus::Ok);
    ASSERT_EQ(expected.width, width);
    ASSERT_EQ(expected.height, height);
    ASSERT_EQ(pixels.size(), expected.pixels.size());
    long loose = 0;
    double sum = 0;
    std::vector<std::uint32_t> diff(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        int worst = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = std::abs(static_cast<int>((pixels[i] >> shift) & 0xFF) -
                                   static_cast<int>((expected.pixels[i] >> shift) & 0xFF));
            worst = std::max(worst, d);
            sum += d;
        }
        loose += worst > tolerance.loose;
        const std::uint32_t faded = 0xFF000000u | ((expected.pixels[i] >> 2) & 0x3F3F3F) | 0xC0C0C0;
        diff[i] = worst > tolerance.loose ? 0xFFFF0000u : faded;
    }
    const double mean = pixels.empty() ? 0.0 : sum / (3.0 * static_cast<double>(pixels.size()));
    const bool ok = loose <= static_cast<long>(tolerance.looseShare * static_cast<double>(pixels.size())) &&
                    mean <= tolerance.mean;
    const fs::path dir = fs::temp_directory_path() / "np-ui-golden";
    if (!ok) {
        fs::create_directories(dir);
        WritePng(dir / (name + "-actual.png"), pixels, width, height);
        WritePng(dir / (name + "-diff.png"), diff, width, height);
    }
    EXPECT_TRUE(ok) << loose << " pixels off by more than " << tolerance.loose << ", mean difference " << mean
                    << "; this run's picture and the difference are in " << dir;
}

void ExpectWindowGoldenPicture(HWND hwnd, const std::filesystem::path& golden, const std::string& name,
                               const GoldenTolerance& tolerance) {
    const np::win::test::Image image = np::win::test::CaptureWindow(hwnd);
    std::vector<std::uint32_t> opaque(image.pixels.size());
    for (size_t i = 0; i < opaque.size(); ++i) {
        opaque[i] = 0xFF000000u | image.pixels[i];
    }
    ExpectGoldenPicture(opaque, image.width, image.height, golden, name, tolerance);
}

}  // namespace np::ui::testing
