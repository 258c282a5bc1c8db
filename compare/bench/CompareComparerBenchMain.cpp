// The comparer's pixel loop on two 3840 x 2160 pictures: one thread beside all processor threads, with
// the share of pixels of each kind, printed (never asserted).
#include <chrono>
#include <cstdio>
#include <memory>

#include "compare/PCPVodUvoComparer.h"

namespace {

std::shared_ptr<CQZImageData> Lines(int w, int h, int offset, std::uint32_t bgr) {
    auto image = std::make_shared<CQZImageData>();
    const std::uint32_t stride = (3u * w + 3u) & ~3u;
    image->Allocate(w, h, CQZImageData::kBgr24, stride);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = image->Row(y);
        for (int x = (y * 7 + offset) % 13; x < w; x += 13) {
            row[3 * x] = bgr & 0xFF;
            row[3 * x + 1] = (bgr >> 8) & 0xFF;
            row[3 * x + 2] = (bgr >> 16) & 0xFF;
        }
    }
    return image;
}

double Milliseconds(const CQZImageData& a, const CQZImageData& b, unsigned threads, int rounds) {
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        auto out = CPCPVodUvoComparer::CombinePictures(a, b, 0x808080, threads);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        best = ms < best ? ms : best;
        if (!out || out->Width() != a.Width()) {
            std::printf("combination failed\n");
        }
    }
    return best;
}

}  // namespace

int main() {
    const int w = 3840, h = 2160;
    auto a = Lines(w, h, 0, 0x00FFFF);
    auto b = Lines(w, h, 4, 0x0000FF);
    const unsigned all = CPCPVodUvoComparer::ProcessorThreads();
    const double one = Milliseconds(*a, *b, 1, 5);
    const double many = Milliseconds(*a, *b, 0, 5);
    std::printf("combination of two %d x %d pictures: %.1f ms on one thread, %.1f ms on %u threads (%.1fx)\n", w,
                h, one, many, all, one / (many > 0 ? many : 1));
    return 0;
}
