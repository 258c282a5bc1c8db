#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gdi/ImageCodec.h"
#include "ui/controls/tests/ControlPictures.h"

namespace {

namespace fs = std::filesystem;

class GoldenPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("NP_UPDATE_GOLDEN")) {
            GTEST_SKIP() << "the comparison is not run while golden pictures are written";
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "np-golden-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        // A 10 x 10 picture: white with a grey column at x = 3.
        m_pixels.assign(100, 0xFFFFFFFFu);
        for (int y = 0; y < 10; ++y) {
            m_pixels[static_cast<size_t>(y) * 10 + 3] = 0xFF808080u;
        }
        std::vector<std::uint8_t> png;
        ASSERT_TRUE(np::gdi::EncodePng(m_pixels.data(), 10, 10, 10, false, png));
        std::ofstream(m_dir / "golden.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    void TearDown() override {
        if (!m_dir.empty()) {
            fs::remove_all(m_dir);
        }
    }
    fs::path m_dir;
    std::vector<std::uint32_t> m_pixels;
};

TEST_F(GoldenPictureTest, TheSamePictureAndSmallDifferencesPass) {
    np::ui::testing::ExpectGoldenPicture(m_pixels, 10, 10, m_dir / "golden.png", "same");
    std::vector<std::uint32_t> near = m_pixels;
    near[0] = 0xFFF0F0F0u;  // off by 15 in each channel: within the loose limit
    np::ui::testing::ExpectGoldenPicture(near, 10, 10, m_dir / "golden.png", "near");
}

TEST_F(GoldenPictureTest, AMovedColumnFails) {
    std::vector<std::uint32_t> moved(100, 0xFFFFFFFFu);
    for (int y = 0; y < 10; ++y) {
        moved[static_cast<size_t>(y) * 10 + 4] = 0xFF808080u;
    }
    const fs::path golden = m_dir / "golden.png";
    // 20 of 100 pixels far off: more than the share allowed.
    EXPECT_NONFATAL_FAILURE(
        np::ui::testing::ExpectGoldenPicture(moved, 10, 10, golden, "np-golden-test-moved"),
        "pixels off by more than");
    np::ui::testing::GoldenTolerance lax;
    lax.looseShare = 0.25;
    lax.mean = 100;
    np::ui::testing::ExpectGoldenPicture(moved, 10, 10, golden, "lax", lax);
    fs::remove(fs::temp_directory_path() / "np-ui-golden" / "np-golden-test-moved-actual.png");
    fs::remove(fs::temp_directory_path() / "np-ui-golden" / "np-golden-test-moved-diff.png");
}

}  // namespace
