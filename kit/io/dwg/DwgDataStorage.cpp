#include "kit/io/dwg/DwgDataStorage.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>

namespace kit::dwg {

namespace {

// The store is a header ("jard", then the offset of its first segment) and segments, each with a 48-byte
// head: signature 0xD5AC, a six-letter name, its number and its size. The first segment, "segidx", lists
// every segment's offset (64 bits) and size (32) by number. The "datidx" segment lists
// the records (segment number, offset after the head, schema); a record in a "_data_" segment is its
// size, its count of values, the handle of its object and an offset per value, counted from the end of
// the segment's record heads; each value is a 32-bit size and that many bytes.
constexpr std::size_t kSegmentHead = 0x30;

struct Segment {
    std::size_t at = 0;
    std::size_t size = 0;
    std::string_view name;
};

std::uint32_t u32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint64_t u64(const std::uint8_t* p) {
    return u32(p) | std::uint64_t(u32(p + 4)) << 32;
}

bool isModelerData(const std::uint8_t* p, std::size_t n) {
    constexpr std::string_view kAcis = "ACIS BinaryFile", kAsm = "ASM BinaryFile";
    const std::string_view head(reinterpret_cast<const char*>(p), std::min<std::size_t>(n, 15));
    return head == kAcis || head.substr(0, kAsm.size()) == kAsm;
}

}  // namespace

std::vector<DwgDataStorageRecord> dwgModelerDataRecords(const std::uint8_t* data, std::size_t size) {
    std::vector<DwgDataStorageRecord> out;
    if (!data || size < 8 || std::memcmp(data, "jard", 4) != 0)
        return out;
    // The segment index (the first segment) gives each segment's place and size by its number; the
    // segments need not follow each other.
    auto segmentAt = [&](std::uint64_t at, std::uint64_t length, Segment& out) {
        if (at < 8 || at > size || size - at < kSegmentHead || length < kSegmentHead || length > size - at)
            return false;
        const std::uint8_t* h = data + at;
        if (h[0] != 0xAC || h[1] != 0xD5 || u64(h + 16) != length)
            return false;
        out = Segment{std::size_t(at), std::size_t(length), std::string_view(reinterpret_cast<const char*>(h + 2), 6)};
        return true;
    };
    Segment first;
    const std::size_t firstAt = u32(data + 4);
    if (firstAt > size || size - firstAt < kSegmentHead || !segmentAt(firstAt, u64(data + firstAt + 16), first) ||
        first.name != "segidx")
        return out;
    std::map<std::uint32_t, Segment> segments;
    const Segment* index = nullptr;
    for (std::uint32_t n = 0; n < (first.size - kSegmentHead) / 12; ++n) {
        const std::uint8_t* e = data + first.at + kSegmentHead + 12 * n;
        Segment s;
        if (!segmentAt(u64(e), u32(e + 8), s) || u32(data + s.at + 8) != n)
            continue;
        segments[n] = s;
        if (s.name == "datidx")
            index = &segments[n];
    }
    if (!index || index->size < kSegmentHead + 8)
        return out;
    // The record heads of each data segment, by their offsets.
    struct Head {
        std::uint32_t segment, offset;
    };
    std::vector<Head> heads;
    const std::uint8_t* list = data + index->at + kSegmentHead;
    const std::size_t room = (index->size - kSegmentHead - 8) / 12;
    const std::size_t count = std::min<std::size_t>(u32(list), room);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = list + 8 + 12 * i;
        auto s = segments.find(u32(e));
        if (s != segments.end() && s->second.name == "_data_")
            heads.push_back(Head{u32(e), u32(e + 4)});
    }
    std::map<std::uint32_t, std::size_t> valuesAt;  // per segment, where the values begin
    auto headAt = [&](const Head& h, std::size_t& at, std::size_t& length) {
        const Segment& s = segments[h.segment];
        const std::size_t body = s.size - kSegmentHead;
        if (h.offset > body || body - h.offset < 16)
            return false;
        at = s.at + kSegmentHead + h.offset;
        length = u32(data + at);
        return length >= 16 && length <= body - h.offset && (length - 16) / 4 >= u32(data + at + 4);
    };
    for (const Head& h : heads) {
        std::size_t at = 0, length = 0;
        if (headAt(h, at, length)) {
            std::size_t& end = valuesAt[h.segment];
            end = std::max(end, at + length);
        }
    }
    for (const Head& h : heads) {
        std::size_t at = 0, length = 0;
        if (!headAt(h, at, length))
            continue;
        const Segment& s = segments[h.segment];
        const std::size_t base = valuesAt[h.segment], limit = s.at + s.size;
        const std::uint32_t values = u32(data + at + 4);
        for (std::uint32_t v = 0; v < values; ++v) {
            const std::uint64_t value = base + std::uint64_t(u32(data + at + 16 + 4 * v));
            if (value > limit || limit - value < 4)
                continue;
            const std::size_t n = u32(data + value);
            if (n > limit - value - 4 || !isModelerData(data + value + 4, n))
                continue;
            out.push_back(DwgDataStorageRecord{u64(data + at + 8), data + value + 4, n});
            break;
        }
    }
    return out;
}

}  // namespace kit::dwg
