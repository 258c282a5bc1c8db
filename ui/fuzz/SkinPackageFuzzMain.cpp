// Runs the skin package fuzz target without libFuzzer: over the files named on the command line, or,
// with "--random N", over N inputs mutated from a small stored package (run it from the sanitizer
// build). "--make-seeds <folder>" writes that package as a libFuzzer corpus: with its index cache and
// without.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void Put(std::vector<std::uint8_t>& v, std::uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
    }
}

// A split byte, a package of two stored records, and an index cache of two records.
std::vector<std::uint8_t> Seed() {
    std::vector<std::uint8_t> pkg;
    std::vector<std::uint8_t> idx = {'r', 'i', 'd', 'x', 2, 0, 0, 0};
    const char* names[] = {"a.xml", "xui/b.png"};
    const char* data[] = {"<a/>", "PNGDATA"};
    for (int i = 0; i < 2; ++i) {
        const auto offset = static_cast<std::uint32_t>(pkg.size());
        const auto n = static_cast<std::uint32_t>(std::strlen(names[i]));
        const auto s = static_cast<std::uint32_t>(std::strlen(data[i]));
        Put(pkg, 0x04034B50, 4);
        Put(pkg, 10, 2);
        Put(pkg, 0, 2);
        Put(pkg, 0, 2);
        Put(pkg, 0, 4);
        Put(pkg, 0, 4);
        Put(pkg, s, 4);
        Put(pkg, s, 4);
        Put(pkg, n, 2);
        Put(pkg, 0, 2);
        pkg.insert(pkg.end(), names[i], names[i] + n);
        pkg.insert(pkg.end(), data[i], data[i] + s);
        Put(idx, offset, 4);
        Put(idx, 30 + n + s, 4);
        Put(idx, s, 4);
        Put(idx, n * 2, 4);
        for (std::uint32_t k = 0; k < n; ++k) {
            Put(idx, static_cast<std::uint8_t>(names[i][k]), 2);
        }
        Put(idx, 0, 2);
    }
    std::vector<std::uint8_t> input;
    input.push_back(static_cast<std::uint8_t>(255 * pkg.size() / (pkg.size() + idx.size())));
    input.insert(input.end(), pkg.begin(), pkg.end());
    input.insert(input.end(), idx.begin(), idx.end());
    return input;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--make-seeds") == 0) {
        std::vector<std::uint8_t> seed = Seed();
        std::ofstream(std::string(argv[2]) + "/with-index", std::ios::binary)
            .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
        seed[0] = 255;  // all of it the package, no index cache
        std::ofstream(std::string(argv[2]) + "/package-only", std::ios::binary)
            .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--random") == 0) {
        const long runs = std::atol(argv[2]);
        std::mt19937 rng(12345);
        const std::vector<std::uint8_t> seed = Seed();
        for (long r = 0; r < runs; ++r) {
            std::vector<std::uint8_t> input = seed;
            const int edits = 1 + static_cast<int>(rng() % 8);
            for (int e = 0; e < edits; ++e) {
                switch (rng() % 4) {
                    case 0:  // flip a byte
                        input[rng() % input.size()] = static_cast<std::uint8_t>(rng());
                        break;
                    case 1:  // truncate
                        input.resize(1 + rng() % input.size());
                        break;
                    case 2:  // an extreme value over a 32-bit field
                        if (input.size() > 4) {
                            const size_t at = rng() % (input.size() - 4);
                            const std::uint32_t v = (rng() % 2) ? 0xFFFFFFFFu : 0x7FFFFFF0u;
                            std::memcpy(&input[at], &v, 4);
                        }
                        break;
                    default:  // duplicate a slice
                        if (input.size() > 8) {
                            const size_t at = rng() % (input.size() - 8);
                            input.insert(input.end(), input.begin() + static_cast<long>(at),
                                         input.begin() + static_cast<long>(at) + 8);
                        }
                        break;
                }
            }
            LLVMFuzzerTestOneInput(input.data(), input.size());
        }
        std::printf("%ld inputs\n", runs);
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    return 0;
}
