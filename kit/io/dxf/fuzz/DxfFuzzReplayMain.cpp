// Standalone driver of the DXF fuzz target for builds without libFuzzer: replays files, writes seed
// corpora, and runs its own mutation loop (truncations, bit flips, byte and line edits). See
// DxfReadFuzz.cpp for how to run either form.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "kit/io/dxf/DxfDocument.h"
#include "kit/io/dxf/fuzz/DxfFuzzTarget.h"

namespace {

std::string Load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Save(const std::filesystem::path& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string Mutate(const std::string& seed, std::mt19937_64& rng) {
    std::string data = seed;
    if (data.empty()) {
        return data;
    }
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    int edits = 1 + static_cast<int>(pick(8));
    for (int e = 0; e < edits && !data.empty(); ++e) {
        switch (pick(6)) {
            case 0:
                data.resize(pick(data.size()));  // truncate
                break;
            case 1:
                data[pick(data.size())] ^= static_cast<char>(1u << pick(8));  // flip a bit
                break;
            case 2:
                data[pick(data.size())] = static_cast<char>(rng());  // random byte
                break;
            case 3: {  // a huge or odd number where a line starts
                static const char* kValues[] = {"99999999999999999999", "-1", "1e999", "nan", "", "0", "  0"};
                std::size_t at = data.find('\n', pick(data.size()));
                if (at != std::string::npos) {
                    data.insert(at + 1, std::string(kValues[pick(7)]) + "\n");
                }
                break;
            }
            case 4: {  // drop a range
                std::size_t at = pick(data.size());
                data.erase(at, pick(64) + 1);
                break;
            }
            default: {  // duplicate a range
                std::size_t at = pick(data.size());
                data.insert(at, data.substr(at, pick(256) + 1));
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
        // Truncated and bit-flipped copies of real files, ASCII and binary.
        std::filesystem::path dir = args[1];
        std::filesystem::create_directories(dir);
        std::mt19937_64 rng(1);
        int n = 0, written = 0;
        // Seeds of an earlier call (xargs splits long lists) stay: the names go on past them.
        auto next = [&] {
            std::error_code error;
            while (std::filesystem::exists(dir / ("seed" + std::to_string(n)), error))
                ++n;
            ++written;
            return dir / ("seed" + std::to_string(n++));
        };
        for (std::size_t i = 2; i < args.size(); ++i) {
            std::string ascii = Load(args[i]);
            std::vector<std::string> forms{ascii};
            dxf::CDxfDocument doc;
            dxf::TDxfError error;
            if (doc.Read(ascii, error)) {
                forms.push_back(doc.Write({.binary = true}));
            }
            for (const auto& form : forms) {
                Save(next(), form);
                for (double f : {0.1, 0.5, 0.9}) {
                    Save(next(), form.substr(0, static_cast<std::size_t>(form.size() * f)));
                }
                for (int k = 0; k < 4; ++k) {
                    std::string flipped = form;
                    flipped[static_cast<std::size_t>(rng() % flipped.size())] ^=
                        static_cast<char>(1u << (rng() % 8));
                    Save(next(), flipped);
                }
            }
        }
        std::printf("%d seeds in %s\n", written, dir.c_str());
        return 0;
    }
    long mutations = 0;
    std::size_t first = 0;
    if (args.size() >= 2 && args[0] == "--mutate") {
        mutations = std::stol(args[1]);
        first = 2;
    }
    std::vector<std::string> seeds;
    for (std::size_t i = first; i < args.size(); ++i) {
        if (std::filesystem::is_directory(args[i])) {
            for (const auto& e : std::filesystem::directory_iterator(args[i])) {
                seeds.push_back(Load(e.path()));
            }
        } else {
            seeds.push_back(Load(args[i]));
        }
    }
    for (const auto& s : seeds) {
        dxf::DxfFuzzOne(s);
    }
    std::mt19937_64 rng(42);
    // NP_FUZZ_LAST names a file that holds each mutated input while it runs: after an abort it is the
    // input that failed.
    const char* last = std::getenv("NP_FUZZ_LAST");
    for (long i = 0; i < mutations && !seeds.empty(); ++i) {
        std::string input = Mutate(seeds[static_cast<std::size_t>(rng() % seeds.size())], rng);
        if (last) {
            Save(last, input);
        }
        dxf::DxfFuzzOne(input);
        if ((i + 1) % 1000 == 0) {
            std::printf("%ld inputs\n", i + 1);
            std::fflush(stdout);
        }
    }
    std::printf("done: %zu seeds, %ld mutations, no findings\n", seeds.size(), mutations);
    return 0;
}
