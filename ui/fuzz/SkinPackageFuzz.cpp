// Fuzz target of the packed skin reader: the input is split into a package and an index cache
// (the first byte chooses where), both read, and every indexed entry read back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/services/SkinFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::size_t split = (size - 1) * data[0] / 255;
    std::vector<std::uint8_t> package(data + 1, data + 1 + split);
    std::vector<std::uint8_t> cache(data + 1 + split, data + size);
    const std::vector<std::uint8_t>* caches[] = {nullptr, &cache};
    for (const auto* withCache : caches) {
        CMiniUnPak unpak;
        unpak.Load(package, withCache);
        std::vector<std::uint8_t> out;
        for (const wchar_t* name : {L"\\a.xml", L"A.XML", L"\\xui\\b.png", L"x"}) {
            unpak.ReadEntry(name, out);
        }
    }
    return 0;
}
