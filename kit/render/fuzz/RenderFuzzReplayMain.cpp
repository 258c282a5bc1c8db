// Standalone driver of the drawing fuzz target for builds without libFuzzer:
//   kit_render_fuzz_replay --make-seeds <out folder> <drawings...>   copies the drawings small enough
//                                                                     to be drawn many times a second
//   kit_render_fuzz_replay <files...>                                 replays files (crash reproduction)
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit/render/fuzz/RenderFuzzTarget.h"

namespace {

// Whole drawings of a megabyte take seconds each under the sanitizers: seeds are the small ones.
constexpr std::uintmax_t kSeedLimit = 48 * 1024;

std::vector<std::uint8_t> load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--make-seeds") {
        const std::filesystem::path dir = args[1];
        std::filesystem::create_directories(dir);
        int n = 0;
        for (std::size_t i = 2; i < args.size(); ++i) {
            std::error_code error;
            const std::uintmax_t size = std::filesystem::file_size(args[i], error);
            if (error || size == 0 || size > kSeedLimit)
                continue;
            // Seeds of an earlier call (xargs splits long lists) stay: the names go on past them.
            int name = n;
            while (std::filesystem::exists(dir / ("seed" + std::to_string(name)), error))
                ++name;
            if (std::filesystem::copy_file(args[i], dir / ("seed" + std::to_string(name)), error))
                ++n;
        }
        std::printf("%d seeds written to %s\n", n, dir.c_str());
        return n > 0 ? 0 : 1;
    }
    for (const std::string& file : args) {
        const std::vector<std::uint8_t> data = load(file);
        const int drawn = renderFuzzOne(data.data(), data.size());
        std::printf("%s: %d pictures\n", file.c_str(), drawn);
    }
    return 0;
}
