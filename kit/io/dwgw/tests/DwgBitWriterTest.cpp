/*
 * Checks the DWG bit writer mainly by reading its output back with the bit reader, and in the last
 * test by comparing its bytes with a simple model. A test fills a writer, hands its bytes, bit
 * length, version and code page to a reader, and reads the values in the order they were written.
 * The stream carries no type marks, so a value written with the wrong width also spoils those
 * after it. Most tests therefore end by asking that no bits remain, and where a short form matters
 * they check the bit position too.
 */
#include "kit/io/dwgw/DwgBitWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "kit/io/dwg/DwgBitReader.h"
#include "kit/io/dwg/DwgChecksum.h"

using namespace kit::dwg;

namespace {

// The reader is given a pointer to the writer's bytes, so the writer must outlive it and not be
// written to meanwhile. The end is set in bits because the last byte may be padded: 11 written
// bits fill 2 bytes, and without the exact end 5 padding bits would count as remaining. Call it
// after the last write, since the end is fixed here.
DwgBitReader readerOf(const DwgBitWriter& w) {
    DwgBitReader r(w.bytes().data(), w.bytes().size(), w.version());
    r.setEnd(w.position());
    r.setCodePage(w.codePage());
    return r;
}

// Comparing with == would accept 0.0 for -0.0, so the bytes are compared and a lost sign shows up.
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

// Every number written with an odd bit offset in front, so byte-straddling values are exercised.
TEST(DwgBitWriter, BitCodedNumbersReadBackWithTheirShortestForm) {
    struct Case {
        uint16_t value;
        size_t bits;
    };
    // Two bits choose the form: 0 and 256 need nothing more, 1 to 255 add a byte (2 + 8 = 10), and
    // the rest add a 16-bit value (2 + 16 = 18). The list stands on both sides of these limits.
    const Case shorts[] = {{0, 2}, {1, 10}, {255, 10}, {256, 2}, {257, 18}, {0xFFFF, 18}};
    for (const Case& c : shorts) {
        DwgBitWriter w;
        w.writeB(true);
        w.writeBS(c.value);
        // Reading back alone would also pass for a value written in a needlessly long form; only
        // the position shows that the shortest was taken. The 1 is the leading bit.
        EXPECT_EQ(w.position(), 1 + c.bits) << c.value;
        DwgBitReader r = readerOf(w);
        EXPECT_TRUE(r.readB());
        EXPECT_EQ(r.readBS(), c.value);
        EXPECT_EQ(r.remainingBits(), 0u);
        EXPECT_TRUE(r.ok());
    }

    const uint32_t longs[] = {0, 1, 255, 256, 0x12345678, 0xFFFFFFFF};
    // These values also go through the unsigned modular form below. The largest fills seven bytes
    // and leaves the eighth zero.
    const uint64_t longLongs[] = {0, 1, 0x100, 0xABCDEF, 0x00FFFFFFFFFFFFFFull};
    // A modular char carries seven bits a byte, but the last byte gives one of them to the sign.
    // So 63 still fits in one byte, while 64 would land on the sign bit and needs a second.
    const int64_t modular[] = {0, 1, 63, 64, -1, -63, -64, 127, 128, 0x3FFFFFFF, -0x3FFFFFFF};
    // Modular shorts carry 15 bits each: 0x7FFF fills one, 0x8000 starts a second, and 0x3FFFFFFF
    // fills two completely.
    const uint32_t modularShorts[] = {0, 1, 0x7FFF, 0x8000, 0x3FFFFFFF};
    // 0.0 and 1.0 have short codes. -0.0 compares equal to 0.0 but must not take its code, or the
    // sign would be lost.
    const double doubles[] = {0.0, 1.0,   -0.0,     -1.0,
                              0.5, 1e300, -123.456, std::numeric_limits<double>::denorm_min()};
    DwgBitWriter w;
    // Zero takes a single bit in this code, which puts the numbers after it off the byte boundary.
    w.write3B(0);
    for (uint32_t v : longs)
        w.writeBL(v);
    for (uint64_t v : longLongs)
        w.writeBLL(v);
    for (int64_t v : modular)
        w.writeMC(v);
    for (uint32_t v : modularShorts)
        w.writeMS(v);
    for (uint64_t v : longLongs)
        w.writeUMC(v);
    for (double v : doubles)
        w.writeBD(v);
    for (double v : doubles)
        w.writeRD(v);

    DwgBitReader r = readerOf(w);
    EXPECT_EQ(r.read3B(), 0);
    for (uint32_t v : longs)
        EXPECT_EQ(r.readBL(), v);
    for (uint64_t v : longLongs)
        EXPECT_EQ(r.readBLL(), v);
    for (int64_t v : modular)
        EXPECT_EQ(r.readMC(), v);
    for (uint32_t v : modularShorts)
        EXPECT_EQ(r.readMS(), v);
    for (uint64_t v : longLongs)
        EXPECT_EQ(r.readUMC(), v);
    for (double v : doubles)
        EXPECT_TRUE(sameBits(r.readBD(), v)) << v;
    for (double v : doubles)
        EXPECT_TRUE(sameBits(r.readRD(), v)) << v;
    EXPECT_EQ(r.remainingBits(), 0u);
    EXPECT_TRUE(r.ok());
}

TEST(DwgBitWriter, ThreeBitAndRawValues) {
    DwgBitWriter w;
    // Only these four values have a code: 0, 10, 110 and 111 in bits. They take 1 + 2 + 3 + 3 = 9
    // bits; with the 4 and 2 bits that follow, the first raw byte starts at bit 15 and straddles
    // two bytes.
    const uint8_t threeBits[] = {0, 2, 6, 7};
    for (uint8_t v : threeBits)
        w.write3B(v);
    w.write4Bits(0xA);
    w.writeBB(3);
    w.writeRC(0x81);
    w.writeRS(0xBEEF);
    w.writeRL(0xDEADBEEF);
    w.writeRLL(0x0123456789ABCDEFull);
    w.write3RD({1.5, -2.5, 3.25});
    DwgBitReader r = readerOf(w);
    for (uint8_t v : threeBits)
        EXPECT_EQ(r.read3B(), v);
    EXPECT_EQ(r.read4Bits(), 0xA);
    EXPECT_EQ(r.readBB(), 3);
    EXPECT_EQ(r.readRC(), 0x81);
    EXPECT_EQ(r.readRS(), 0xBEEF);
    EXPECT_EQ(r.readRL(), 0xDEADBEEFu);
    EXPECT_EQ(r.readRLL(), 0x0123456789ABCDEFull);
    DwgPoint3 p = r.read3RD();
    EXPECT_EQ(p.x, 1.5);
    EXPECT_EQ(p.y, -2.5);
    EXPECT_EQ(p.z, 3.25);
    EXPECT_EQ(r.remainingBits(), 0u);
}

// DD stores only the bytes that differ from the default; each prefix must rebuild the value.
TEST(DwgBitWriter, DefaultDoublesTakeEachPrefix) {
    struct Case {
        double value, def;
        size_t bits;
    };
    // 10.0 is 0x4024000000000000 in bits. The first change makes it 0x4024000000000001, the second
    // 0x4024100000000001, so the top two bytes still agree with the default in both.
    double nearDefault = 10.0;
    uint64_t raw;
    std::memcpy(&raw, &nearDefault, 8);
    raw ^= 0x1;  // low four bytes differ
    double lowDiff;
    std::memcpy(&lowDiff, &raw, 8);
    raw ^= 0x0000100000000000ull;  // bytes 4-5 differ as well
    double midDiff;
    std::memcpy(&midDiff, &raw, 8);
    // After the two-bit prefix come no bytes, the low four, the low six or all eight: 2, 2 + 32, 2
    // + 48 and 2 + 64 bits. -7.0 differs from 10.0 in its top bytes and so needs the full form.
    const Case cases[] = {{10.0, 10.0, 2}, {lowDiff, 10.0, 34}, {midDiff, 10.0, 50}, {-7.0, 10.0, 66}};
    for (const Case& c : cases) {
        DwgBitWriter w;
        w.writeDD(c.value, c.def);
        EXPECT_EQ(w.position(), c.bits) << c.value;
        DwgBitReader r = readerOf(w);
        EXPECT_TRUE(sameBits(r.readDD(c.def), c.value));
        EXPECT_TRUE(r.ok());
    }
}

TEST(DwgBitWriter, ThicknessAndExtrusionUseTheirShortFormsFrom2000) {
    // The two versions lie on either side of the change in format, and the same values must come
    // back from both. Only the newer one has its length checked, after the loop.
    for (DwgVersion v : {DwgVersion::R14, DwgVersion::R2000}) {
        DwgBitWriter w(v);
        w.writeBT(0.0);
        w.writeBT(2.5);
        w.writeBE({0, 0, 1});
        w.writeBE({0.6, 0.8, 0});
        DwgBitReader r = readerOf(w);
        EXPECT_EQ(r.readBT(), 0.0);
        EXPECT_EQ(r.readBT(), 2.5);
        DwgPoint3 z = r.readBE();
        EXPECT_EQ(z.z, 1.0);
        DwgPoint3 e = r.readBE();
        EXPECT_EQ(e.x, 0.6);
        EXPECT_EQ(e.y, 0.8);
        EXPECT_EQ(r.remainingBits(), 0u);
        EXPECT_TRUE(r.ok());
    }
    DwgBitWriter r2000(DwgVersion::R2000);
    r2000.writeBT(0.0);
    r2000.writeBE({0, 0, 1});
    // One flag bit stands for zero thickness and one for the extrusion (0, 0, 1), hence two bits
    // in all.
    EXPECT_EQ(r2000.position(), 2u);
}

TEST(DwgBitWriter, HandlesAndObjectTypes) {
    struct Case {
        uint8_t code;
        uint64_t value;
    };
    // A handle stores only as many bytes as its value needs, so the cases run from none for 0,
    // through one and two, to the full eight.
    const Case handles[] = {{5, 0}, {2, 0x1F}, {3, 0x1234}, {4, 0x0123456789ABCDEFull}};
    for (DwgVersion v : {DwgVersion::R2000, DwgVersion::R2010}) {
        DwgBitWriter w(v);
        w.writeB(true);
        for (const Case& h : handles)
            w.writeH(h.code, h.value);
        // From R2010 a type takes one byte, one byte counted from 0x1F0, or a whole short. 0x4D
        // uses the first form and 500 (0x1F4) the second, as byte 4; 0x2FF lies 0x10F above 0x1F0,
        // too far for a byte, and needs the third. R2000 writes the same types as plain bit
        // shorts.
        const uint16_t types[] = {0x01, 0x4D, 0x1F2, 0x1F3, 500, 0x2FF, 0x1234};
        for (uint16_t t : types)
            w.writeOT(t);
        DwgBitReader r = readerOf(w);
        r.readB();
        for (const Case& h : handles) {
            DwgHandleRef ref = r.readH();
            EXPECT_EQ(ref.code, h.code);
            EXPECT_EQ(ref.value, h.value);
        }
        for (uint16_t t : types)
            EXPECT_EQ(r.readOT(), t) << t;
        EXPECT_EQ(r.remainingBits(), 0u);
        EXPECT_TRUE(r.ok());
    }
}

TEST(DwgBitWriter, TextInCodePageAndUtf16) {
    const std::wstring texts[] = {L"", L"Layer 0", L"Caf\u00e9 \u00b0", L"\u56fe\u5c42 A"};
    for (int codePage : {30, 39}) {
        for (const std::wstring& s : texts) {
            DwgBitWriter w(DwgVersion::R2000);
            // The page must be set before the text is written, since it decides which characters
            // become escapes. The reader gets the same page from readerOf.
            w.setCodePage(codePage);
            w.writeB(false);
            w.writeTV(s);
            w.writeTU(s);
            DwgBitReader r = readerOf(w);
            r.readB();
            EXPECT_EQ(r.readTV(), s) << codePage;
            EXPECT_EQ(r.readTU(), s);
            EXPECT_EQ(r.remainingBits(), 0u);
        }
    }
    // Characters outside the code page travel as escapes the reader expands.
    EXPECT_EQ(dwgEncodeText(L"\u56fe", 30), "\\U+56FE");
    EXPECT_EQ(dwgEncodeText(L"a\u00e9", 30), "a\xe9");
    // The escape has four hexadecimal digits, so a character above U+FFFF goes out as its two
    // UTF-16 halves: 0x1F600 - 0x10000 = 0xF600, which splits into D83D and DE00.
    EXPECT_EQ(dwgEncodeText(L"\U0001F600", 30), "\\U+D83D\\U+DE00");
    DwgBitWriter w(DwgVersion::R2007);
    // The UTF-16 form needs the same pair, and where wchar_t has 32 bits the reader must join the
    // halves into one character again.
    w.writeTU(L"\U0001F600 x");
    DwgBitReader r = readerOf(w);
    EXPECT_EQ(r.readTU(), L"\U0001F600 x");
}

// Texts before 2007 count their closing zero from R14 on; R13 records have none. Either reads back alike.
TEST(DwgBitWriter, TextsCountTheirClosingZeroFromR14) {
    const struct {
        DwgVersion version;
        uint16_t length;
    } cases[] = {{DwgVersion::R13, 5}, {DwgVersion::R14, 6}, {DwgVersion::R2004, 6}};
    for (const auto& c : cases) {
        DwgBitWriter w(c.version);
        w.writeTV(L"_DATA");
        w.writeTV(L"");
        // A text starts with its length as a bit short, so a second reader over the same bytes can
        // look at the raw count, which readTV does not reveal: 5 letters, or 6 with the closing
        // zero.
        DwgBitReader lengths = readerOf(w);
        EXPECT_EQ(lengths.readBS(), c.length) << int(c.version);
        DwgBitReader r = readerOf(w);
        EXPECT_EQ(r.readTV(), L"_DATA");
        EXPECT_EQ(r.readTV(), L"");
        EXPECT_EQ(r.remainingBits(), 0u);
    }
}

TEST(DwgBitWriter, TextGoesToTheStringStreamFrom2007) {
    DwgBitWriter data(DwgVersion::R2007), strings(DwgVersion::R2007);
    // The data writer is given only the address of the string writer, which therefore has to live
    // as long as texts are written.
    data.setStringStream(&strings);
    data.writeBS(7);
    data.writeT(L"name");
    data.writeBS(9);
    DwgBitReader r = readerOf(data);
    DwgBitReader s = readerOf(strings);
    r.setStringStream(&s);
    EXPECT_EQ(r.readBS(), 7);
    EXPECT_EQ(r.readT(), L"name");
    // The 9 follows the 7 directly in the data. Had the text gone there as well, this read would
    // meet its bits instead.
    EXPECT_EQ(r.readBS(), 9);
    EXPECT_EQ(r.remainingBits(), 0u);
    // Both streams must be used up: bits left here would mean the text was stored longer than it
    // is read.
    EXPECT_EQ(s.remainingBits(), 0u);
}

TEST(DwgBitWriter, ColoursByVersion) {
    DwgColor c;
    c.index = 5;
    c.rgb = 0xC2102030;
    c.name = L"Blue";
    c.bookName = L"Book";
    c.transparency = 0x0200007F;
    c.hasTransparency = true;

    DwgBitWriter old(DwgVersion::R2000);
    old.writeCMC(c);
    old.writeENC(c);
    DwgBitReader r = readerOf(old);
    // Before 2004 only the index is expected back. The other fields are set all the same, and the
    // check for remaining bits shows that none of them slipped into the stream.
    EXPECT_EQ(r.readCMC().index, 5);
    EXPECT_EQ(r.readENC().index, 5);
    EXPECT_EQ(r.remainingBits(), 0u);

    DwgBitWriter w(DwgVersion::R2004);
    w.writeCMC(c);
    w.writeENC(c);
    DwgBitReader r4 = readerOf(w);
    // From 2004 the two forms carry different extras, so the checks differ: names and book for the
    // first, transparency for the second, index and RGB for both.
    DwgColor cmc = r4.readCMC();
    EXPECT_EQ(cmc.index, 5);
    EXPECT_EQ(cmc.rgb, c.rgb);
    EXPECT_EQ(cmc.name, L"Blue");
    EXPECT_EQ(cmc.bookName, L"Book");
    DwgColor enc = r4.readENC();
    EXPECT_EQ(enc.index, 5);
    EXPECT_EQ(enc.rgb, c.rgb);
    EXPECT_TRUE(enc.hasTransparency);
    EXPECT_EQ(enc.transparency, c.transparency);
    EXPECT_EQ(r4.remainingBits(), 0u);
}

TEST(DwgBitWriter, TimeAlignmentPatchingAndAppending) {
    DwgBitWriter w;
    // The time is stored as whole days and milliseconds. A quarter day is exactly 21600000 ms, so
    // the fraction loses nothing on the way.
    w.writeTimeBLL(2459000.25);
    w.writeB(true);
    w.alignByte();
    EXPECT_EQ(w.position() % 8, 0u);
    size_t placeholder = w.position();
    w.writeRL(0xFFFFFFFF);
    w.writeRC(0x5A);
    // Patching overwrites the 32 bits in place and must not move the end. The 0x5A written before
    // it stands right behind the patched value and would show an overrun.
    w.patchRL(placeholder, 0x01020304);

    DwgBitWriter tail;
    tail.writeB(true);
    tail.writeBS(300);
    // This single bit makes the appended bits start off the byte boundary. The tail has 1 + 18 =
    // 19 bits in 3 bytes, and passing its position keeps the 5 padding bits out.
    w.writeB(false);
    w.appendBits(tail.bytes(), tail.position());

    DwgBitReader r = readerOf(w);
    EXPECT_DOUBLE_EQ(r.readTimeBLL(), 2459000.25);
    EXPECT_TRUE(r.readB());
    // The number of padding bits depends on what came before, so the reader jumps to the
    // remembered position instead of reading them.
    r.setPosition(placeholder);
    EXPECT_EQ(r.readRL(), 0x01020304u);
    EXPECT_EQ(r.readRC(), 0x5A);
    EXPECT_FALSE(r.readB());
    EXPECT_TRUE(r.readB());
    EXPECT_EQ(r.readBS(), 300);
    EXPECT_EQ(r.remainingBits(), 0u);
}

// Random runs of raw values and appended bit strings at every bit offset read back as written: the
// writer puts whole bytes at a time, so each straddling case must line up.
TEST(DwgBitWriter, RandomRawValuesAtEveryOffsetReadBack) {
    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    // A fixed seed makes a failure repeat exactly. The seed must not be zero, because shifts and
    // exclusive ors would then yield zero for ever.
    auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (int round = 0; round < 200; ++round) {
        DwgBitWriter w;
        struct TItem {
            int kind;
            std::uint64_t value;
        };
        std::vector<TItem> items;
        for (int i = 0; i < 40; ++i) {
            // Braces evaluate their parts from left to right, so the first draw gives the kind and
            // the second the value; with parentheses the order would be open.
            const TItem item{static_cast<int>(next() % 6), next()};
            switch (item.kind) {
                case 0: w.writeB(item.value & 1); break;
                case 1: w.writeBB(static_cast<uint8_t>(item.value & 3)); break;
                case 2: w.writeRC(static_cast<uint8_t>(item.value)); break;
                case 3: w.writeRS(static_cast<uint16_t>(item.value)); break;
                case 4: w.writeRL(static_cast<uint32_t>(item.value)); break;
                default: w.writeRLL(item.value); break;
            }
            items.push_back(item);
        }
        DwgBitWriter tail;
        // Eleven bits end in the middle of the second byte, so appending has to stop at the bit
        // count and not at the byte count.
        for (int i = 0; i < 11; ++i)
            tail.writeB(((next() >> i) & 1) != 0);
        const std::vector<uint8_t> tailBytes = tail.bytes();
        w.appendBits(tailBytes, tail.position());
        DwgBitReader r = readerOf(w);
        for (const TItem& item : items) {
            switch (item.kind) {
                case 0: ASSERT_EQ(r.readB(), (item.value & 1) != 0) << round; break;
                case 1: ASSERT_EQ(r.readBB(), item.value & 3) << round; break;
                case 2: ASSERT_EQ(r.readRC(), static_cast<uint8_t>(item.value)) << round; break;
                case 3: ASSERT_EQ(r.readRS(), static_cast<uint16_t>(item.value)) << round; break;
                case 4: ASSERT_EQ(r.readRL(), static_cast<uint32_t>(item.value)) << round; break;
                default: ASSERT_EQ(r.readRLL(), item.value) << round; break;
            }
        }
        // This reader has no exact end set and could run into the padding; the loop stops at 11
        // bits to stay clear of it.
        DwgBitReader back(tailBytes.data(), tailBytes.size(), w.version());
        for (int i = 0; i < 11; ++i)
            ASSERT_EQ(r.readB(), back.readB()) << round << " tail bit " << i;
        EXPECT_EQ(r.remainingBits(), 0u);
    }
}

// The writer keeps bits in a word between whole-word stores; looking at its bytes in the middle of a
// run (as record writers do for sizes and checksums), patching, aligning and appending long strings at
// odd offsets must give exactly the image a plain list of bits gives, padding and length included.
TEST(DwgBitWriter, ImageEqualsAPlainListOfBitsWhereverItIsLookedAt) {
    std::uint64_t seed = 0x2545F4914F6CDD1Dull;
    auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (int round = 0; round < 300; ++round) {
        DwgBitWriter w;
        // One entry per bit in stream order. It knows nothing of words or bytes, so it cannot
        // share a mistake the writer makes at their borders.
        std::vector<bool> model;
        // Appends the low n bits of v, highest first. The loop tests before it counts down, which
        // lets the unsigned index end at zero without wrapping.
        auto put = [&](std::uint64_t v, unsigned n) {
            for (unsigned i = n; i-- > 0;)
                model.push_back(((v >> i) & 1) != 0);
        };
        // The length rounds up to whole bytes and unused bits stay zero: 13 bits give 2 bytes, the
        // last 3 bits clear. Bit 0 of the stream is 0x80 of the first byte.
        auto image = [&] {
            std::vector<uint8_t> out((model.size() + 7) / 8, 0);
            for (size_t i = 0; i < model.size(); ++i)
                if (model[i])
                    out[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
            return out;
        };
        for (int step = 0; step < 60; ++step) {
            const std::uint64_t v = next();
            switch (next() % 9) {
                case 0:
                    w.writeB(v & 1);
                    put(v & 1, 1);
                    break;
                case 1:
                    // The argument may have bits set above the low four; the model drops them, so
                    // the writer has to as well.
                    w.write4Bits(static_cast<uint8_t>(v));
                    put(v & 0xF, 4);
                    break;
                case 2:
                    w.writeRL(static_cast<uint32_t>(v));
                    // Raw values go out lowest byte first, but with the highest bit first inside a
                    // byte: 0x01020304 becomes 04 03 02 01.
                    for (int k = 0; k < 4; ++k)
                        put((v >> (8 * k)) & 0xFF, 8);
                    break;
                case 3:
                    w.writeRLL(v);
                    for (int k = 0; k < 8; ++k)
                        put((v >> (8 * k)) & 0xFF, 8);
                    break;
                case 4: {
                    // The size runs from 0 to 22, so an empty run, whose data pointer may be null,
                    // must be accepted and add nothing.
                    std::vector<uint8_t> bytes(v % 23);
                    for (uint8_t& b : bytes)
                        b = static_cast<uint8_t>(next());
                    w.writeBytes(bytes.data(), bytes.size());
                    for (uint8_t b : bytes)
                        put(b, 8);
                    break;
                }
                case 5: {
                    std::vector<uint8_t> src(1 + v % 40);
                    for (uint8_t& b : src)
                        b = static_cast<uint8_t>(next());
                    // The count runs from 0 to the whole source inclusive. Source bits past it are
                    // random, so copying whole bytes without masking would show in the image.
                    const size_t bits = next() % (src.size() * 8 + 1);
                    w.appendBits(src, bits);
                    for (size_t i = 0; i < bits; ++i)
                        model.push_back(((src[i / 8] >> (7 - i % 8)) & 1) != 0);
                    break;
                }
                case 6:
                    w.alignByte();
                    while (model.size() % 8)
                        model.push_back(false);
                    break;
                case 7:
                    // The 32 patched bits must already exist. With exactly 32 the only start is 0;
                    // with more, the start may be any bit and need not lie on a byte.
                    if (model.size() >= 32) {
                        const size_t at = next() % (model.size() - 31);
                        w.patchRL(at, static_cast<uint32_t>(v));
                        // The model follows the same byte order: i = 0 takes bit 7 of v, i = 8
                        // takes bit 15 and i = 31 takes bit 24.
                        for (int i = 0; i < 32; ++i)
                            model[at + i] = ((v >> (8 * (i / 8) + 7 - i % 8)) & 1) != 0;
                    }
                    break;
                default:
                    // The image is taken at random moments, and the steps after it go on with the
                    // same writer, so looking must not disturb the bits still held back.
                    ASSERT_EQ(w.bytes(), image()) << "round " << round << " step " << step;
                    break;
            }
            ASSERT_EQ(w.position(), model.size()) << "round " << round << " step " << step;
        }
        ASSERT_EQ(w.bytes(), image()) << "round " << round;
        // One more bit after the full comparison shows that writing continues correctly once the
        // bytes have been looked at, and that take() delivers this last bit too.
        w.writeB(true);
        model.push_back(true);
        EXPECT_EQ(w.take(), image()) << "round " << round;
    }
}
