// Standalone driver of the DWG fuzz target for builds without libFuzzer:
//   kit_dwg_fuzz_replay --make-seeds <out folder> <dwg files...>   truncated and bit-flipped seeds
//   kit_dwg_fuzz_replay --mutate <iterations> <dwg files...>       own mutation loop over the files
//   kit_dwg_fuzz_replay <files...>                                  replays files (crash reproduction)
// Run it from the sanitizer build to catch memory errors and undefined behaviour.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "kit/io/dwg/DwgFuzzTarget.h"

namespace {

// The stream's state is not checked, so a file that cannot be opened comes back as an empty
// vector, the same as a file of no bytes.
std::vector<uint8_t> load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An existing file of the same name is replaced, so a second run into the same folder overwrites
// the seeds it numbers again.
void save(const std::filesystem::path& path, const std::vector<uint8_t>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Binary mutations: truncation, bit flips, random bytes, dropped and duplicated ranges, and
// overwriting a 32-bit word with an extreme value (sizes and counts are the usual weak spots).
std::vector<uint8_t> mutate(const std::vector<uint8_t>& seed, std::mt19937_64& rng) {
    std::vector<uint8_t> data = seed;
    // The remainder makes n = 0 illegal. The loop tests for empty data before each edit, because
    // an earlier edit may have removed the last byte.
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    int edits = 1 + static_cast<int>(pick(6));
    for (int e = 0; e < edits && !data.empty(); ++e) {
        switch (pick(6)) {
            case 0:
                // The new length lies between 0 and size - 1, so this edit always shortens the
                // input, and a length of 0 ends the loop.
                data.resize(pick(data.size()));
                break;
            case 1:
                data[pick(data.size())] ^= static_cast<uint8_t>(1u << pick(8));
                break;
            case 2:
                data[pick(data.size())] = static_cast<uint8_t>(rng());
                break;
            case 3: {
                size_t at = pick(data.size());
                // Between 1 and 64 bytes go, clipped at the end: with 100 bytes, at = 90 and a
                // pick of 20, the end is min(100, 111) = 100 and ten bytes are dropped.
                data.erase(data.begin() + static_cast<long>(at),
                           data.begin() + static_cast<long>(std::min(data.size(), at + pick(64) + 1)));
                break;
            }
            case 4: {
                static const uint32_t kValues[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x10000};
                size_t at = pick(data.size());
                uint32_t v = kValues[pick(6)];
                // The word is stored low byte first and cut off at the end of the data: 0x80000000
                // placed two bytes before the end writes just its two low bytes, both 0.
                for (int b = 0; b < 4 && at + b < data.size(); ++b)
                    data[at + b] = static_cast<uint8_t>(v >> (8 * b));
                break;
            }
            default: {
                size_t at = pick(data.size());
                size_t n = std::min(data.size() - at, pick(256) + 1);
                // The range is copied out first because vector::insert must not be given iterators
                // into the vector it is growing.
                std::vector<uint8_t> copy(data.begin() + static_cast<long>(at),
                                          data.begin() + static_cast<long>(at + n));
                data.insert(data.begin() + static_cast<long>(at), copy.begin(), copy.end());
                break;
            }
        }
    }
    return data;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--make-seeds") {
        std::filesystem::path dir = args[1];
        std::filesystem::create_directories(dir);
        // A fixed generator seed makes the same input files yield the same seed files on every
        // run.
        std::mt19937_64 rng(1);
        int n = 0;
        for (size_t i = 2; i < args.size(); ++i) {
            std::vector<uint8_t> data = load(args[i]);
            save(dir / ("seed" + std::to_string(n++)), data);
            // A file with content gives 17 seeds: itself, eight truncations and eight copies with
            // one flipped bit. An empty one gives a single empty seed, as the remainders below
            // need a size above zero.
            for (int k = 0; k < 8 && !data.empty(); ++k) {
                std::vector<uint8_t> cut(data.begin(), data.begin() + static_cast<long>(rng() % data.size()));
                save(dir / ("seed" + std::to_string(n++)), cut);
                std::vector<uint8_t> flipped = data;
                flipped[rng() % flipped.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
                save(dir / ("seed" + std::to_string(n++)), flipped);
            }
        }
        std::printf("%d seeds written to %s\n", n, dir.c_str());
        return 0;
    }
    if (args.size() >= 2 && args[0] == "--mutate") {
        long iterations = std::stol(args[1]);
        std::vector<std::vector<uint8_t>> seeds;
        for (size_t i = 2; i < args.size(); ++i)
            seeds.push_back(load(args[i]));
        if (seeds.empty())
            return 2;
        // The constant seed makes a failing run repeatable: the same files in the same order and
        // the same iteration count produce the same inputs.
        std::mt19937_64 rng(12345);
        long accepted = 0;
        for (long it = 0; it < iterations; ++it) {
            // Seeds take turns, and each input starts from the untouched seed, so edits do not
            // pile up from one iteration to the next.
            std::vector<uint8_t> input = mutate(seeds[it % seeds.size()], rng);
            if (kit::dwg::dwgFuzzOneInput(input.data(), input.size()) == 0)
                ++accepted;
        }
        std::printf("%ld iterations, %ld inputs read to the end\n", iterations, accepted);
        return 0;
    }
    for (const auto& a : args) {
        std::vector<uint8_t> data = load(a);
        kit::dwg::dwgFuzzOneInput(data.data(), data.size());
    }
    return 0;
}
