// The data store of 2013+ files: the modeler data of each solid found by its handle through the segment
// index and the record index, and a damaged store never read past.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "kit/io/dwg/DwgDataStorage.h"
#include "kit/io/dwg/DwgFile.h"
#include "kit/io/dwg/tests/DwgTestData.h"

using namespace kit::dwg;

namespace {

struct Store {
    std::vector<std::uint8_t> bytes;
    void u32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    }
    void u64(std::size_t at, std::uint64_t v) {
        u32(at, std::uint32_t(v));
        u32(at + 4, std::uint32_t(v >> 32));
    }
    void segment(std::size_t at, std::size_t size, const char* name, std::uint32_t number) {
        if (bytes.size() < at + size)
            bytes.resize(at + size, 0x70);
        std::memset(bytes.data() + at, 0, 0x30);
        bytes[at] = 0xAC;
        bytes[at + 1] = 0xD5;
        std::memcpy(bytes.data() + at + 2, name, 6);
        u32(at + 8, number);
        u64(at + 16, size);
    }
};

const std::string kSolidA = "ASM BinaryFile4 the first solid";
const std::string kSolidB = "ACIS BinaryFile the second";

// A store as the 2013 files lay it out: the segments not one after another (a gap before the data), an
// unused first slot in the record index, a thumbnail record beside the solids.
Store madeStore() {
    Store s;
    s.bytes.assign(0x80, 0);
    std::memcpy(s.bytes.data(), "jard", 4);
    s.u32(4, 0x80);
    s.segment(0x80, 0x100, "segidx", 1);
    s.segment(0x180, 0x80, "datidx", 2);
    s.segment(0x400, 0x200, "_data_", 5);
    // Segment index: offset and size by number.
    for (auto [n, at, size] : {std::tuple{1u, 0x80u, 0x100u}, {2u, 0x180u, 0x80u}, {5u, 0x400u, 0x200u}}) {
        s.u64(0x80 + 0x30 + 12 * n, at);
        s.u32(0x80 + 0x30 + 12 * n + 8, size);
    }
    // Record index: count, a word, then (segment, offset of the record head, schema).
    s.u32(0x1B0, 4);
    const std::uint32_t heads[4][3] = {{0, 0, 0}, {5, 0, 1}, {5, 0x14, 0}, {5, 0x28, 1}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            s.u32(0x1B8 + 12 * std::size_t(i) + 4 * std::size_t(k), heads[i][k]);
    // Record heads: size, values, handle, the value's offset after the last head.
    const std::size_t data = 0x430, values = data + 3 * 0x14;
    const std::uint64_t handles[3] = {0x2E1, 0x22, 0x37D};
    const std::string* blobs[3] = {&kSolidA, nullptr, &kSolidB};
    const std::string thumbnail = "\x89PNG picture";
    std::size_t offset = 0;
    for (int i = 0; i < 3; ++i) {
        const std::string& blob = blobs[i] ? *blobs[i] : thumbnail;
        s.u32(data + 0x14 * std::size_t(i), 0x14);
        s.u32(data + 0x14 * std::size_t(i) + 4, 1);
        s.u64(data + 0x14 * std::size_t(i) + 8, handles[i]);
        s.u32(data + 0x14 * std::size_t(i) + 16, std::uint32_t(offset));
        s.u32(values + offset, std::uint32_t(blob.size()));
        std::memcpy(s.bytes.data() + values + offset + 4, blob.data(), blob.size());
        offset += 4 + blob.size();
    }
    return s;
}

std::string textOf(const DwgDataStorageRecord& r) {
    return std::string(reinterpret_cast<const char*>(r.data), r.size);
}

TEST(DwgDataStorage, FindsEachSolidsModelerDataByItsHandle) {
    const Store s = madeStore();
    const auto records = dwgModelerDataRecords(s.bytes.data(), s.bytes.size());
    ASSERT_EQ(2u, records.size()) << "the solids, not the thumbnail";
    EXPECT_EQ(0x2E1u, records[0].handle);
    EXPECT_EQ(kSolidA, textOf(records[0]));
    EXPECT_EQ(0x37Du, records[1].handle);
    EXPECT_EQ(kSolidB, textOf(records[1]));
}

TEST(DwgDataStorage, ADamagedStoreGivesOnlyWhatLiesInsideIt) {
    const Store good = madeStore();
    // Every cut, in a buffer of its own size: whatever comes back lies inside it.
    for (std::size_t n = 0; n < good.bytes.size(); n += 3) {
        const std::vector<std::uint8_t> cut(good.bytes.begin(), good.bytes.begin() + long(n));
        for (const auto& r : dwgModelerDataRecords(cut.data(), cut.size()))
            EXPECT_LE(r.data + r.size, cut.data() + cut.size()) << n;
    }
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        std::size_t records;
    };
    const Case cases[] = {
        {"not a store", 0, 0x64726173, 0},
        {"a first segment beyond the end", 4, 0xFFFFFF00, 0},
        {"a record index counting more than it holds", 0x1B0, 0xFFFFFFFF, 2},
        {"a segment index entry pointing elsewhere", 0x80 + 0x30 + 12 * 5, 0x100, 0},
        {"a record head beyond its segment", 0x1B8 + 12 + 4, 0x10000, 1},
        {"a head counting more values than it has room for", 0x430 + 4, 1000, 1},
        {"a value size beyond the segment", 0x430 + 3 * 0x14, 0xFFFFFFF0, 1},
        {"a value offset beyond the segment", 0x430 + 16, 0x7FFFFFFF, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store bad = good;
        bad.u32(c.at, c.value);
        const auto records = dwgModelerDataRecords(bad.bytes.data(), bad.bytes.size());
        EXPECT_EQ(c.records, records.size());
        for (const auto& r : records)
            EXPECT_LE(r.data + r.size, bad.bytes.data() + bad.bytes.size());
    }
    EXPECT_TRUE(dwgModelerDataRecords(nullptr, 0).empty());
}

// The shared 2013 and 2018 drawings keep their two regions' and their solid's data in the store.
TEST(DwgDataStorage, SharedDrawingsKeepTheirSolidsInTheStore) {
    for (const char* name : {"example_2013.dwg", "example_2018.dwg"}) {
        SCOPED_TRACE(name);
        const std::string path = test::drawingsDir() + "/" + name;
        if (!std::ifstream(path))
            GTEST_SKIP() << "shared drawings not found";
        DwgFile f;
        ASSERT_TRUE(f.readPath(path).ok());
        const DwgSection& store = f.sections().dataStorage;
        ASSERT_TRUE(store.present());
        std::vector<std::uint64_t> handles;
        for (const auto& r : dwgModelerDataRecords(store.data, store.size))
            handles.push_back(r.handle);
        std::sort(handles.begin(), handles.end());
        EXPECT_EQ((std::vector<std::uint64_t>{0x176, 0x2E1, 0x37D}), handles);
    }
}

}  // namespace
