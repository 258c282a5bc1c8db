/*
 * Turns a capture into an opaque PNG, then either stores it as the new golden picture or decodes
 * the stored one and compares the two channel by channel. A picture passes when both limits hold:
 * few pixels that are far off, and a small mean difference overall. On a mismatch the PNG goes to
 * the temporary directory and the failure message names it. The ASSERT and FAIL macros leave this
 * function only, so the calling test runs on after them.
 */
#include "GoldenWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/gdi/ImageCodec.h"

namespace np::win::testing {
namespace {

// A pixel is loose when its worst channel is off by more than 64 of 255. A picture of 200 x 100
// has 20000 pixels, so up to 300 may be loose, while the mean catches a slight shift spread over
// the whole picture.
constexpr int kLoose = 64;
constexpr double kLooseShare = 0.015;
constexpr double kMean = 2.0;

void Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& png) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

}  // namespace

void ExpectMatchesGolden(const test::Image& image, const std::string& name) {
    const std::filesystem::path golden =
        std::filesystem::path(NP_SOURCE_DIR) / "platform/win/tests/golden" / (name + ".png");
    std::vector<std::uint32_t> opaque(image.pixels.size());
    for (size_t i = 0; i < opaque.size(); ++i) {
        opaque[i] = 0xFF000000u | image.pixels[i];
    }
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(np::gdi::EncodePng(opaque.data(), image.width, image.height, image.width, false, png));
    // Being set is what counts, so even NP_UPDATE_GOLDEN=0 writes. The test then shows as skipped,
    // since nothing was compared.
    if (std::getenv("NP_UPDATE_GOLDEN")) {
        Write(golden, png);
        GTEST_SKIP() << "golden picture written to " << golden;
    }
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << "missing " << golden << "; run with NP_UPDATE_GOLDEN=1 to create it";
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    np::gdi::DecodedImage expected;
    ASSERT_EQ(np::gdi::DecodeImage(bytes.data(), bytes.size(), expected), np::gdi::ImageStatus::Ok);
    const auto actualFile = std::filesystem::temp_directory_path() / ("np-win-" + name + "-actual.png");
    // Has to come before the loop, which uses one index for both pictures.
    if (expected.width != image.width || expected.height != image.height) {
        Write(actualFile, png);
        FAIL() << name << ": " << image.width << "x" << image.height << " where the golden picture is "
               << expected.width << "x" << expected.height << "; this run's picture: " << actualFile;
    }
    long loose = 0;
    double sum = 0;
    for (size_t i = 0; i < opaque.size(); ++i) {
        int worst = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = std::abs(static_cast<int>((opaque[i] >> shift) & 0xFF) -
                                   static_cast<int>((expected.pixels[i] >> shift) & 0xFF));
            worst = std::max(worst, d);
            sum += d;
        }
        loose += worst > kLoose;
    }
    const double mean = sum / (3.0 * static_cast<double>(opaque.size()));
    const bool ok = loose <= static_cast<long>(kLooseShare * static_cast<double>(opaque.size())) && mean <= kMean;
    if (!ok) {
        Write(actualFile, png);
    }
    EXPECT_TRUE(ok) << name << ": " << loose << " pixels off by more than " << kLoose << ", mean difference "
                    << mean << "; this run's picture: " << actualFile;
}

}  // namespace np::win::testing
