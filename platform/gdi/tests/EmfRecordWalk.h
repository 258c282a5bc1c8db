// A walk over an enhanced metafile's records, written from the published layout: every record a type
// and a size that is a multiple of four, the header first (signature, total bytes, record count), the
// end-of-file record last. Shared by the GDI and the kit's metafile tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace np::test {

struct EmfWalk {
    bool ok = false;
    std::string error;
    std::uint32_t records = 0;
    std::map<std::uint32_t, int> counts;  // records by type
    std::int32_t bounds[4] = {0, 0, 0, 0};
    std::int32_t frame[4] = {0, 0, 0, 0};
    std::uint32_t handles = 0;
    std::u16string description;
    // Width and height of the largest image (stretched DIB) met.
    std::int32_t largestImage[2] = {0, 0};
};

inline std::uint32_t EmfU32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

inline EmfWalk WalkEmf(const std::vector<std::uint8_t>& b) {
    EmfWalk w;
    if (b.size() < 108) {
        w.error = "shorter than a header";
        return w;
    }
    if (EmfU32(b, 0) != 1 || EmfU32(b, 40) != 0x464D4520u) {
        w.error = "no header record with the EMF signature";
        return w;
    }
    const std::uint32_t total = EmfU32(b, 48), count = EmfU32(b, 52);
    for (int i = 0; i < 4; ++i) {
        w.bounds[i] = std::int32_t(EmfU32(b, 8 + 4 * std::size_t(i)));
        w.frame[i] = std::int32_t(EmfU32(b, 24 + 4 * std::size_t(i)));
    }
    w.handles = EmfU32(b, 56) & 0xFFFF;
    const std::uint32_t nDesc = EmfU32(b, 60), offDesc = EmfU32(b, 64);
    if (nDesc && offDesc + 2 * std::size_t(nDesc) <= b.size())
        for (std::uint32_t i = 0; i + 1 < nDesc; ++i)
            w.description += char16_t(b[offDesc + 2 * i] | b[offDesc + 2 * i + 1] << 8);
    if (total != b.size()) {
        w.error = "header's byte count is not the file's size";
        return w;
    }
    std::size_t at = 0;
    std::uint32_t lastType = 0, lastSize = 0;
    while (at < b.size()) {
        if (at + 8 > b.size()) {
            w.error = "record cut off";
            return w;
        }
        const std::uint32_t type = EmfU32(b, at), size = EmfU32(b, at + 4);
        if (size < 8 || size % 4 || at + size > b.size()) {
            w.error = "record " + std::to_string(w.records) + " has a bad size";
            return w;
        }
        if (type == 81 && size >= 80) {  // stretched DIB: its destination size
            auto cx = std::int32_t(EmfU32(b, at + 72)), cy = std::int32_t(EmfU32(b, at + 76));
            if (std::int64_t(cx) * cy > std::int64_t(w.largestImage[0]) * w.largestImage[1]) {
                w.largestImage[0] = cx;
                w.largestImage[1] = cy;
            }
        }
        ++w.counts[type];
        ++w.records;
        lastType = type;
        lastSize = size;
        at += size;
    }
    if (w.records != count) {
        w.error = "header's record count is not the records'";
        return w;
    }
    if (lastType != 14 || lastSize != 20 || EmfU32(b, b.size() - 4) != 20) {
        w.error = "no end-of-file record last";
        return w;
    }
    w.ok = true;
    return w;
}

}  // namespace np::test
