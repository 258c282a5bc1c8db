/*
 * Checks the bit reader and the checksum functions against hand-made data. Most reader cases
 * compose a stream with the small bit writer, hand its bytes to a reader and compare the decoded
 * value, and the number cases also check the bit position reached. Many streams begin with a few
 * filler bits, which the test must consume first so that the value under test starts off a byte
 * boundary. The checksum cases compare the library functions with plain step-by-step loops and
 * with fixed results.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kit/io/dwg/DwgBitReader.h"
#include "kit/io/dwg/DwgChecksum.h"
#include "kit/io/dwg/DwgCodePage.h"

namespace kit::dwg {
namespace {

// Composes bit streams for the cases below, most significant bit first like the format.
class Bits {
public:
    // Appends the n lowest bits of v, highest first: bits(6, 3) writes 1, 1, 0. Returning the
    // object lets a case chain a whole stream in one expression.
    Bits& bits(uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i)
            push((v >> i) & 1);
        return *this;
    }
    Bits& byte(uint8_t b) { return bits(b, 8); }
    Bits& bytes(std::initializer_list<uint8_t> bs) {
        for (uint8_t b : bs)
            byte(b);
        return *this;
    }
    // The double's bytes go out lowest first: -12.5 is 0xC029000000000000 and is written as six
    // zero bytes, then 0x29 and 0xC0.
    Bits& rd(double d) {
        uint64_t u;
        std::memcpy(&u, &d, 8);
        for (int i = 0; i < 8; ++i)
            byte(static_cast<uint8_t>(u >> (8 * i)));
        return *this;
    }
    std::vector<uint8_t> done() const { return m_bytes; }
    // Counts bits, not bytes, so it can be compared with the reader's position. The byte vector is
    // rounded up to whole bytes.
    size_t size() const { return m_bits; }

private:
    // A zero byte is opened whenever the bit count reaches a multiple of 8, so the unused bits of
    // the last byte stay 0. After three bits the mask is 0x80 >> 3 = 0x10.
    void push(int bit) {
        if (m_bits % 8 == 0)
            m_bytes.push_back(0);
        if (bit)
            m_bytes.back() |= static_cast<uint8_t>(0x80 >> (m_bits % 8));
        ++m_bits;
    }
    std::vector<uint8_t> m_bytes;
    size_t m_bits = 0;
};

// Every result is widened to double so that one table and one loop serve all the number forms; the
// integers used here fit a double exactly.
struct NumberCase {
    const char* name;
    Bits stream;
    double expected;
    double (*read)(DwgBitReader&);
};

// MC and UMC carry seven bits a byte, lowest group first, with 0x80 meaning that more follow: FE
// 8C 01 gives 0x7E + (0x0C << 7) + (1 << 14) = 18046. In the last byte of an MC, 0x40 is the sign,
// so 0x45 is -5. MS does the same with 16-bit words and 15 value bits: 0x8001, 0x0002 gives 1 + (2
// << 15).
TEST(DwgBitReader, DecodesEveryNumberForm) {
    // A leading odd bit makes every value start unaligned, as most values in real records do.
    const NumberCase cases[] = {
        {"BS raw", Bits().bits(1, 1).bits(0, 2).bytes({0x34, 0x12}), 0x1234,
         [](DwgBitReader& r) { return double(r.readBS()); }},
        {"BS byte", Bits().bits(1, 1).bits(1, 2).byte(0xF0), 240,
         [](DwgBitReader& r) { return double(r.readBS()); }},
        {"BS zero", Bits().bits(1, 1).bits(2, 2), 0, [](DwgBitReader& r) { return double(r.readBS()); }},
        {"BS 256", Bits().bits(1, 1).bits(3, 2), 256, [](DwgBitReader& r) { return double(r.readBS()); }},
        {"BS negative", Bits().bits(1, 1).bits(0, 2).bytes({0xFE, 0xFF}), -2,
         [](DwgBitReader& r) { return double(r.readBSd()); }},
        {"BL raw", Bits().bits(1, 1).bits(0, 2).bytes({0x78, 0x56, 0x34, 0x12}), 0x12345678,
         [](DwgBitReader& r) { return double(r.readBL()); }},
        {"BL byte", Bits().bits(1, 1).bits(1, 2).byte(7), 7,
         [](DwgBitReader& r) { return double(r.readBL()); }},
        {"BL zero", Bits().bits(1, 1).bits(2, 2), 0, [](DwgBitReader& r) { return double(r.readBL()); }},
        {"BLL", Bits().bits(1, 1).bits(3, 3).bytes({0x01, 0x02, 0x03}), 0x030201,
         [](DwgBitReader& r) { return double(r.readBLL()); }},
        {"BD raw", Bits().bits(1, 1).bits(0, 2).rd(-12.5), -12.5, [](DwgBitReader& r) { return r.readBD(); }},
        {"BD one", Bits().bits(1, 1).bits(1, 2), 1.0, [](DwgBitReader& r) { return r.readBD(); }},
        {"BD zero", Bits().bits(1, 1).bits(2, 2), 0.0, [](DwgBitReader& r) { return r.readBD(); }},
        {"DD default", Bits().bits(1, 1).bits(0, 2), 3.25, [](DwgBitReader& r) { return r.readDD(3.25); }},
        // 3.25 = 0x400A000000000000; replacing the low four bytes gives 0x400A000000000001.
        {"DD low bytes", Bits().bits(1, 1).bits(1, 2).bytes({1, 0, 0, 0}), 3.2500000000000004,
         [](DwgBitReader& r) { return r.readDD(3.25); }},
        // Bytes 4 and 5 first, then the low four: 0x400A0010_00000000 = 3.25 + 2^-15.
        {"DD six bytes", Bits().bits(1, 1).bits(2, 2).bytes({0x10, 0x00, 0, 0, 0, 0}), 3.250030517578125,
         [](DwgBitReader& r) { return r.readDD(3.25); }},
        {"DD full", Bits().bits(1, 1).bits(3, 2).rd(99.5), 99.5,
         [](DwgBitReader& r) { return r.readDD(3.25); }},
        {"RS unaligned", Bits().bits(1, 1).bytes({0xCD, 0xAB}), 0xABCD,
         [](DwgBitReader& r) { return double(r.readRS()); }},
        {"MC one byte", Bits().bits(1, 1).byte(0x3F), 63, [](DwgBitReader& r) { return double(r.readMC()); }},
        {"MC negative", Bits().bits(1, 1).byte(0x45), -5, [](DwgBitReader& r) { return double(r.readMC()); }},
        {"MC three bytes", Bits().bits(1, 1).bytes({0xFE, 0x8C, 0x01}), 18046,
         [](DwgBitReader& r) { return double(r.readMC()); }},
        {"UMC", Bits().bits(1, 1).bytes({0xFF, 0x7F}), 0x3FFF,
         [](DwgBitReader& r) { return double(r.readUMC()); }},
        {"MS two words", Bits().bits(1, 1).bytes({0x01, 0x80, 0x02, 0x00}), 1 + (2 << 15),
         [](DwgBitReader& r) { return double(r.readMS()); }},
        {"3B", Bits().bits(1, 1).bits(6, 3), 6, [](DwgBitReader& r) { return double(r.read3B()); }},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = c.stream.done();
        DwgBitReader r(bytes.data(), bytes.size());
        // Consumes the leading odd bit that each stream in the table begins with; without this the
        // prefix of every value would be read one bit early.
        r.readB();
        EXPECT_EQ(c.expected, c.read(r)) << c.name;
        EXPECT_TRUE(r.ok()) << c.name;
        // A right value is not enough, since a wrong length would shift whatever is read next. "BS
        // raw" must stop at 1 + 2 + 16 = 19 bits.
        EXPECT_EQ(c.stream.size(), r.position()) << c.name << ": consumed a wrong number of bits";
    }
}

// The two-bit prefix selects the form: 0 is a plain byte, 1 is a byte added to 0x1F0 (0x02 gives
// 0x1F2), and 2 is a 16-bit value with the low byte first (F4 01 gives 500).
TEST(DwgBitReader, ObjectTypeFormsFrom2010) {
    struct Case {
        Bits stream;
        uint16_t expected;
    } cases[] = {
        {Bits().bits(0, 2).byte(0x13), 0x13},
        {Bits().bits(1, 2).byte(0x02), 0x1F2},
        {Bits().bits(2, 2).bytes({0xF4, 0x01}), 500},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = c.stream.done();
        DwgBitReader r(bytes.data(), bytes.size(), DwgVersion::R2010);
        EXPECT_EQ(c.expected, r.readOT());
    }
}

TEST(DwgBitReader, ThicknessAndExtrusionDependOnVersion) {
    std::vector<uint8_t> b2000 = Bits().bits(1, 1).bits(1, 1).done();
    DwgBitReader r(b2000.data(), b2000.size(), DwgVersion::R2000);
    // For R2000 a single set bit stands for the default: thickness 0 here, then extrusion (0,0,1).
    // That is why two bits are enough for both reads.
    EXPECT_EQ(0.0, r.readBT());
    DwgPoint3 e = r.readBE();
    EXPECT_EQ(1.0, e.z);
    EXPECT_EQ(2u, r.position());

    // R13: a plain BD thickness and a 3BD extrusion; a tiny negative z with x = y = 0 means (0,0,-1).
    std::vector<uint8_t> b13 = Bits().bits(1, 2).bits(2, 2).bits(2, 2).bits(0, 2).rd(-1e-300).done();
    DwgBitReader r13(b13.data(), b13.size(), DwgVersion::R13);
    EXPECT_EQ(1.0, r13.readBT());
    // The prefixes 2 and 2 give x = y = 0, and the raw double -1e-300 supplies z. The result must
    // be exactly -1, so the vector is normalised by the sign of z and not returned as stored.
    DwgPoint3 e13 = r13.readBE();
    EXPECT_EQ(-1.0, e13.z);
}

// All cases resolve against the handle 0x100. Code 5 takes the value as it is, 6 and 8 mean the
// next and the previous handle and carry no bytes, A adds the value and C subtracts it: 0x100 -
// 0x10 = 0xF0.
TEST(DwgBitReader, HandleReferencesResolveRelativeCodes) {
    struct Case {
        uint8_t code;
        std::initializer_list<uint8_t> value;
        uint64_t expected;
    } cases[] = {
        {0x5, {0x01, 0x02}, 0x102}, {0x6, {}, 0x101},    {0x8, {}, 0xFF},
        {0xA, {0x10}, 0x110},       {0xC, {0x10}, 0xF0},
    };
    for (const auto& c : cases) {
        Bits b;
        // The code sits in the high half of the byte and the number of value bytes in the low
        // half, so code C with one byte is 0xC1. The value bytes follow with the highest first: 01
        // 02 is 0x102.
        b.bits(1, 3).byte(static_cast<uint8_t>((c.code << 4) | c.value.size()));
        for (uint8_t v : c.value)
            b.byte(v);
        std::vector<uint8_t> bytes = b.done();
        DwgBitReader r(bytes.data(), bytes.size());
        r.skipBits(3);
        DwgHandleRef h = r.readH();
        EXPECT_EQ(c.code, h.code);
        EXPECT_EQ(c.expected, h.absolute(0x100)) << int(c.code);
    }
}

TEST(DwgBitReader, TextInCodePagesAndUtf16) {
    // "A" + e-acute in Windows-1252, with the trailing NUL that recent writers count.
    std::vector<uint8_t> tv = Bits().bits(1, 2).byte(3).bytes({'A', 0xE9, 0}).done();
    DwgBitReader r(tv.data(), tv.size(), DwgVersion::R2000);
    r.setCodePage(30);
    EXPECT_EQ(std::wstring(L"A\u00E9"), r.readTV());

    // GBK "中文" in an ANSI_936 drawing.
    std::vector<uint8_t> gbk = Bits().bits(1, 2).byte(4).bytes({0xD6, 0xD0, 0xCE, 0xC4}).done();
    DwgBitReader g(gbk.data(), gbk.size(), DwgVersion::R2004);
    g.setCodePage(39);
    EXPECT_EQ(std::wstring(L"\u4E2D\u6587"), g.readT());

    // UTF-16 with a surrogate pair (U+1F600) and the terminating unit.
    std::vector<uint8_t> tu =
        Bits().bits(1, 2).byte(4).bytes({0x2D, 0x4E, 0x3D, 0xD8, 0x00, 0xDE, 0, 0}).done();
    DwgBitReader u(tu.data(), tu.size(), DwgVersion::R2007);
    // The units D83D and DE00 must merge into one character, and the trailing zero unit must not
    // show in the result. The expectation needs a wchar_t wide enough to hold 0x1F600.
    EXPECT_EQ(std::wstring(L"\u4E2D") + wchar_t(0x1F600), u.readT());

    // Escapes are decoded whatever the drawing's code page: both calls pass 30, yet \M+5 followed
    // by the hex of the GBK bytes D6 D0 gives the same character as the GBK text above.
    EXPECT_EQ(std::wstring(L"x\u4E2Dy"), dwgDecodeText("x\\U+4E2Dy", 30));
    EXPECT_EQ(std::wstring(L"\u4E2D"), dwgDecodeText("\\M+5D6D0", 30));
}

TEST(DwgBitReader, ColoursOf2004) {
    // ENC with true colour and transparency: flags 0xA0 in the high byte, index 7.
    std::vector<uint8_t> enc = Bits()
                                   .bits(0, 2)
                                   .bytes({0x07, 0xA0})
                                   .bits(0, 2)
                                   .bytes({0x64, 0xE4, 0x1A, 0xC2})
                                   .bits(0, 2)
                                   .bytes({0xE5, 0, 0, 0x02})
                                   .done();
    DwgBitReader r(enc.data(), enc.size(), DwgVersion::R2004);
    // The first BS reads as 0xA007, which splits into index 7 and flags 0xA0. These flags announce
    // two BL values, the colour and then the transparency, each stored low byte first: 64 E4 1A C2
    // becomes 0xC21AE464.
    DwgColor c = r.readENC();
    EXPECT_EQ(7, c.index);
    EXPECT_EQ(0xC21AE464u, c.rgb);
    EXPECT_TRUE(c.hasTransparency);
    EXPECT_EQ(0x020000E5u, c.transparency);
    EXPECT_TRUE(r.ok());

    // CMC with a colour name.
    std::vector<uint8_t> cmc =
        Bits().bits(2, 2).bits(0, 2).bytes({1, 2, 3, 0xC2}).byte(1).bits(1, 2).byte(2).bytes({'R', 0}).done();
    DwgBitReader m(cmc.data(), cmc.size(), DwgVersion::R2004);
    // The stream holds a zero BS index, the BL colour, a byte of 1 that announces a name, and the
    // name itself with a counted NUL that must be dropped.
    DwgColor cc = m.readCMC();
    EXPECT_EQ(0xC2030201u, cc.rgb);
    EXPECT_EQ(std::wstring(L"R"), cc.name);
}

TEST(DwgBitReader, ReadingPastTheEndFailsWithoutTouchingMemory) {
    std::vector<uint8_t> bytes = {0x00};  // BS prefix 00 wants 16 more bits than there are
    DwgBitReader r(bytes.data(), bytes.size());
    EXPECT_EQ(0, r.readBS());
    EXPECT_FALSE(r.ok());
    DwgBitReader t(bytes.data(), bytes.size());
    // The end is given in bits: the buffer has a full byte, but with the limit at 4 an eight-bit
    // read must fail although the memory is there.
    t.setEnd(4);
    t.readRC();
    EXPECT_FALSE(t.ok());
    // A string that announces more bytes than remain.
    std::vector<uint8_t> s = Bits().bits(1, 2).byte(200).byte('x').done();
    DwgBitReader sr(s.data(), s.size());
    // The length says 200 bytes and one follows. The reader must return an empty string and not
    // the part it could get.
    EXPECT_TRUE(sr.readTV().empty());
    EXPECT_FALSE(sr.ok());
}

// Eight bytes a step must give the bit-by-bit CRC for every length (the tail after the last whole
// step included), every start within a buffer and any seed.
TEST(DwgChecksum, Crc16EqualsTheBitByBitDefinition) {
    std::vector<uint8_t> data(300);
    uint32_t x = 12345;
    for (uint8_t& b : data) {
        // A small fixed generator fills the buffer, so a failure repeats with the same bytes. The
        // byte is taken from bit 16 up because the low bits of such a generator repeat after a
        // short cycle.
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    for (uint16_t seed : {uint16_t(0xC0C1), uint16_t(0), uint16_t(0xFFFF), uint16_t(0x1234)}) {
        for (size_t start : {size_t(0), size_t(3)}) {
            // Lengths 0 to 40 are all tried, which covers each possible tail after several
            // eight-byte steps. From there the step is 37 (77, 114 and so on) to keep the test
            // quick.
            for (size_t size = 0; size + start <= data.size(); size += size < 40 ? 1 : 37) {
                uint16_t crc = seed;
                for (size_t i = 0; i < size; ++i) {
                    // The reference works lowest bit first: the byte enters at the low end, and
                    // each 1 shifted out applies the reversed polynomial 0xA001.
                    crc ^= data[start + i];
                    for (int k = 0; k < 8; ++k)
                        crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
                }
                ASSERT_EQ(crc, dwgCrc16(data.data() + start, size, seed)) << "size " << size << " seed " << seed;
            }
        }
    }
}

TEST(DwgChecksum, KnownValues) {
    const uint8_t endPage[] = {0x00, 0x02};
    // The call without a seed must behave as with 0xC0C1: the byte 00 takes the CRC from 0xC0C1 to
    // 0x9001, and the byte 02 takes it to 0x01D0.
    EXPECT_EQ(0x01D0, dwgCrc16(endPage, 2));
    const uint8_t text[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(0xCBF43926u, dwgCrc32(text, 9));
    EXPECT_EQ(0x091E01DEu, dwgPageChecksum(1, text, 9));  // Adler-32 of "123456789"
    // Long input crosses the modulo reduction interval.
    std::vector<uint8_t> big(20000, 0xFF);
    // The start value 1 means s1 = 1 and s2 = 0. Here the remainder is taken after every byte.
    // With 20000 bytes of 0xFF an unreduced s2 would pass 32 bits, so a reduction that comes too
    // late shows as a different sum.
    uint32_t s1 = 1, s2 = 0;
    for (uint8_t b : big) {
        s1 = (s1 + b) % 65521;
        s2 = (s2 + s1) % 65521;
    }
    EXPECT_EQ((s2 << 16) | s1, dwgPageChecksum(1, big.data(), big.size()));
}

}  // namespace
}  // namespace kit::dwg
