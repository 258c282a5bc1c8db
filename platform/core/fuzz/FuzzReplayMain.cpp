// Standalone driver of a libFuzzer target for builds without libFuzzer (gcc, the sanitizer build):
// replays the files named on the command line, or with "--mutate N seed..." runs N inputs made from
// the seeds by truncations, bit flips and byte edits. Any fault shows as a sanitizer report.
#include <cstddef>
#include <cstdint>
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

std::string Load(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Run(const std::string& input) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

std::string Mutate(std::string data, std::mt19937_64& rng) {
    auto pick = [&](std::size_t n) { return n ? static_cast<std::size_t>(rng() % n) : 0; };
    for (int edits = 1 + static_cast<int>(pick(8)); edits > 0; --edits) {
        switch (pick(4)) {
            case 0:
                data.resize(pick(data.size() + 1));
                break;
            case 1:
                if (!data.empty())
                    data[pick(data.size())] ^= static_cast<char>(1 << pick(8));
                break;
            case 2:
                if (!data.empty())
                    data[pick(data.size())] = static_cast<char>(rng());
                break;
            default:
                data.insert(pick(data.size() + 1), 1 + pick(16), static_cast<char>(rng()));
                break;
        }
    }
    return data;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--mutate") == 0) {
        const long rounds = std::strtol(argv[2], nullptr, 10);
        std::vector<std::string> seeds;
        for (int i = 3; i < argc; ++i)
            seeds.push_back(Load(argv[i]));
        if (seeds.empty())
            seeds.emplace_back();
        std::mt19937_64 rng(20261218);
        for (long r = 0; r < rounds; ++r)
            Run(Mutate(seeds[static_cast<std::size_t>(r) % seeds.size()], rng));
        std::printf("%ld mutated inputs ran\n", rounds);
        return 0;
    }
    for (int i = 1; i < argc; ++i)
        Run(Load(argv[i]));
    std::printf("%d files ran\n", argc - 1);
    return 0;
}
