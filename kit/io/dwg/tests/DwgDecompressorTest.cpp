#include <gtest/gtest.h>

#include "kit/io/dwg/DwgDecompressor.h"
#include "kit/io/dwg/tests/DwgTestData.h"

namespace kit::dwg {
namespace {

std::vector<uint8_t> decompress2004(std::vector<uint8_t> in, size_t outSize, bool* ok = nullptr) {
    std::vector<uint8_t> out(outSize, 0xEE);
    bool r = dwgDecompress2004(in.data(), in.size(), out);
    if (ok)
        *ok = r;
    return out;
}

TEST(DwgDecompress2004, LiteralsAndOverlappingMatches) {
    // 4 literals "abcd", a short match of 6 bytes at distance 2 ("cdcdcd") with 1 trailing literal
    // 'z' in the opcode's low bits, then the end marker.
    bool ok = false;
    std::vector<uint8_t> out = decompress2004({0x01, 'a', 'b', 'c', 'd', 0x75, 0x00, 'z', 0x11}, 11, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(std::string("abcdcdcdcdz"), std::string(out.begin(), out.end()));
}

TEST(DwgDecompress2004, LongLiteralRunAndMediumMatch) {
    // 0x00 0x03: literal run of 0x0F + 3 + 3 = 21 bytes; then a medium match (0x20 | (L-2)) of
    // L = 5 bytes at distance 21 (b1 = (20 & 0x3F) << 2, b2 = 20 >> 6).
    std::string lit = "ABCDEFGHIJKLMNOPQRSTU";
    std::string stream = std::string("\x00\x03", 2) + lit + std::string("\x23\x50\x00\x11", 4);
    std::vector<uint8_t> in(stream.begin(), stream.end());
    bool ok = false;
    std::vector<uint8_t> out = decompress2004(in, 26, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(lit + "ABCDE", std::string(out.begin(), out.end()));
}

TEST(DwgDecompress2004, RejectsMalformedStreams) {
    struct Case {
        const char* name;
        std::vector<uint8_t> in;
    } cases[] = {
        {"match before the start", {0x01, 'a', 'b', 'c', 'd', 0x75, 0x40, 0x11}},
        {"literal run past the input", {0x0F, 'a', 'b'}},
        {"output overflow", {0x01, 'a', 'b', 'c', 'd', 0xF4, 0x00, 0x11}},
        {"missing end marker", {0x01, 'a', 'b', 'c', 'd'}},
    };
    for (const auto& c : cases) {
        bool ok = true;
        decompress2004(c.in, 8, &ok);
        EXPECT_FALSE(ok) << c.name;
    }
}

TEST(DwgDecompress2004, PageMapOfARealFile) {
    std::vector<uint8_t> file;
    if (!test::loadFile(test::drawingsDir() + "/sample_2018.dwg", file))
        GTEST_SKIP() << "shared drawings not found";
    // The page map sits at the offset the encrypted header gives; its 20-byte header is clear text.
    uint8_t hdr[0x6C];
    uint32_t seed = 1;
    for (size_t i = 0; i < sizeof hdr; ++i) {
        seed = seed * 0x343FD + 0x269EC3;
        hdr[i] = file[0x80 + i] ^ static_cast<uint8_t>(seed >> 16);
    }
    uint64_t at = 0x100;
    for (int b = 0; b < 8; ++b)
        at += static_cast<uint64_t>(hdr[0x54 + b]) << (8 * b);
    const uint8_t* page = file.data() + at;
    uint32_t decompSize = page[4] | (page[5] << 8), compSize = page[8] | (page[9] << 8);
    ASSERT_EQ(120u, decompSize);
    std::vector<uint8_t> out(decompSize);
    ASSERT_TRUE(dwgDecompress2004(page + 20, compSize, out));
    const uint32_t expected[15][2] = {{1, 160},   {2, 3104}, {3, 800},  {4, 1440}, {5, 1856},
                                      {6, 192},   {7, 7808}, {8, 224},  {9, 192},  {10, 576},
                                      {11, 1216}, {12, 288}, {13, 896}, {16, 576}, {17, 1472}};
    for (int i = 0; i < 15; ++i) {
        uint32_t id = out[8 * i] | (out[8 * i + 1] << 8);
        uint32_t size = out[8 * i + 4] | (out[8 * i + 5] << 8);
        EXPECT_EQ(expected[i][0], id);
        EXPECT_EQ(expected[i][1], size);
    }
}

TEST(DwgDecompress2007, LiteralRunsArePermuted) {
    // A literal opcode 0x00 means 8 literals; a run of 8 is copied in order. The 2-byte remainder
    // after a 32-byte chunk comes out swapped and the chunk's 8-byte groups reversed.
    std::vector<uint8_t> in = {0x00, '0', '1', '2', '3', '4', '5', '6', '7'};
    std::vector<uint8_t> out(8);
    EXPECT_TRUE(dwgDecompress2007(in.data(), in.size(), out));
    EXPECT_EQ(std::string("01234567"), std::string(out.begin(), out.end()));

    std::vector<uint8_t> in34 = {0x0F, 34 - 0x17};  // literal length 0x17 + 11 = 34
    for (int i = 0; i < 34; ++i)
        in34.push_back(static_cast<uint8_t>(i));
    std::vector<uint8_t> out34(34);
    EXPECT_TRUE(dwgDecompress2007(in34.data(), in34.size(), out34));
    EXPECT_EQ(24, out34[0]);
    EXPECT_EQ(31, out34[7]);
    EXPECT_EQ(0, out34[24]);
    EXPECT_EQ(33, out34[32]);
    EXPECT_EQ(32, out34[33]);
}

TEST(DwgDecompress2007, UnknownSizeStreamsTellHowFarTheyGotAndWhetherTheyEndCleanly) {
    // 8 literals, then a match of 4 bytes 2 back; the match's second byte gives the literals after it.
    const std::vector<uint8_t> literals = {0x00, '0', '1', '2', '3', '4', '5', '6', '7'};
    struct Case {
        std::vector<uint8_t> tail;
        bool clean;
        size_t produced;
        const char* what;
    } cases[] = {
        {{0x41, 0x00}, true, 12, "a match ends the stream"},
        {{}, true, 8, "literals end the stream"},
        {{0x41, 0x03}, false, 12, "the match announces 3 literals that are not there"},
        {{0x41}, false, 8, "the match is cut in two"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> in = literals;
        in.insert(in.end(), c.tail.begin(), c.tail.end());
        std::vector<uint8_t> out(64, 0xEE);
        size_t produced = 99;
        EXPECT_EQ(c.clean, dwgDecompress2007(in.data(), in.size(), out.data(), out.size(), &produced))
            << c.what;
        EXPECT_EQ(c.produced, produced) << c.what;
        EXPECT_EQ(std::string("012345676767").substr(0, c.produced),
                  std::string(out.begin(), out.begin() + c.produced))
            << c.what;
    }
    // Cut inside the first literal run: nothing is written.
    std::vector<uint8_t> out(64);
    size_t produced = 99;
    EXPECT_FALSE(dwgDecompress2007(literals.data(), 6, out.data(), out.size(), &produced));
    EXPECT_EQ(0u, produced);
}

TEST(DwgDeinterleave, TakesTheDataBytesOfEachCodeword) {
    // Two codewords of 255 bytes, interleaved byte by byte.
    std::vector<uint8_t> stored(510);
    for (size_t j = 0; j < 255; ++j) {
        stored[2 * j] = static_cast<uint8_t>(j);            // codeword 0
        stored[2 * j + 1] = static_cast<uint8_t>(255 - j);  // codeword 1
    }
    std::vector<uint8_t> data = dwgDeinterleave(stored.data(), 2, 239);
    ASSERT_EQ(478u, data.size());
    EXPECT_EQ(0, data[0]);
    EXPECT_EQ(238, data[238]);
    EXPECT_EQ(255, data[239]);
    EXPECT_EQ(255 - 238, data[477]);
}

}  // namespace
}  // namespace kit::dwg
