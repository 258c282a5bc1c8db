// The parts of a solid's DWG record beside its modeler data, and the revision text of the modeler data.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/db/DbModelerText.h"
#include "kit/db/DbProxyObject.h"

namespace {

// DWG bit coding, enough to lay out a record by hand.
class Bits {
public:
    Bits& b(bool v) {
        m_bits.push_back(v);
        return *this;
    }
    Bits& raw(std::uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i)
            b(((v >> i) & 1) != 0);
        return *this;
    }
    Bits& byte(unsigned v) { return raw(v, 8); }
    Bits& le(std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            byte(unsigned(v >> (8 * i)) & 0xFF);
        return *this;
    }
    // Long and short: zero as "10", else in full.
    Bits& bl(std::uint32_t v) { return v == 0 ? raw(2, 2) : raw(0, 2).le(v, 4); }
    Bits& bs(std::uint16_t v) { return v == 0 ? raw(2, 2) : raw(0, 2).le(v, 2); }
    Bits& bd(double v) {
        if (v == 0)
            return raw(2, 2);
        std::uint64_t u = 0;
        static_assert(sizeof u == sizeof v);
        __builtin_memcpy(&u, &v, sizeof u);
        return raw(0, 2).le(u, 8);
    }
    OdDbProxyData kept(OdDb::DwgVersion version, bool apart) const {
        OdDbProxyData k;
        k.dwgVersion = version;
        k.modelerDataApart = apart;
        k.dwgDataBits = m_bits.size();
        std::vector<unsigned char> bytes((m_bits.size() + 7) / 8, 0);
        for (std::size_t i = 0; i < m_bits.size(); ++i)
            if (m_bits[i])
                bytes[i / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
        k.dwgData.assign(bytes.begin(), bytes.end());
        return k;
    }
    std::size_t size() const { return m_bits.size(); }

private:
    std::vector<bool> m_bits;
};

// The wireframe of the CAD program's 2013 files: present, a point, four isolines, no wires or
// silhouettes, and the flag that closes it.
Bits& wireframe(Bits& bits) {
    return bits.b(true).b(true).bd(-5234.25).bd(1968.5).bd(0).bl(4).b(true).bl(0).bl(0).b(true);
}

TEST(DbModelerRecord, RevisionTextRoundTripsAndOnlyAWholeGuidParses) {
    OdDbModelerRevision r;
    ASSERT_TRUE(odDbParseModelerRevision("{7cf5f000-46fc-4a48-beef-14b47a01fb47}", r));
    EXPECT_EQ(r.data1, 0x7cf5f000u);
    EXPECT_EQ(r.data2, 0x46fc);
    EXPECT_EQ(r.data3, 0x4a48);
    EXPECT_EQ(r.data4[0], 0xbe);
    EXPECT_EQ(r.data4[7], 0x47);
    EXPECT_EQ(odDbModelerRevisionText(r), "{7cf5f000-46fc-4a48-beef-14b47a01fb47}");
    EXPECT_TRUE(odDbParseModelerRevision("{7CF5F000-46FC-4A48-BEEF-14B47A01FB47}", r));
    for (const char* bad : {"", "{}", "7cf5f000-46fc-4a48-beef-14b47a01fb47", "{7cf5f000-46fc-4a48-beef-14b47a01fb4}",
                            "{7cf5f000-46fc-4a48-beef-14b47a01fb47", "{7cf5f000x46fc-4a48-beef-14b47a01fb47}",
                            "{7cf5f000-46fc-4a48-beef-14b47a01fbg7}", "{7cf5f000-46fc-4a48-beef-14b47a01fb47}x"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(odDbParseModelerRevision(bad, r));
    }
}

// A 2013 record whose modeler data are in the data store begins with its wireframe; then an empty list
// of materials, the revision flag and revision, and two closing bits.
TEST(DbModelerRecord, ARecordOfTheDataStoreDecodesToItsRevision) {
    Bits bits;
    wireframe(bits);
    const std::size_t wireEnd = bits.size();
    bits.bl(0).b(true).bl(0x7cf5f000).bs(0x46fc).bs(0x4a48).le(0x47fb017ab414efbeull, 8).b(true).b(false);
    OdDbModelerRecord r;
    ASSERT_TRUE(odDbDecodeModelerRecord(bits.kept(OdDb::vAC27, true), r));
    EXPECT_EQ(r.form, 0u);
    EXPECT_EQ(r.wireframeBegin, 0u);
    EXPECT_EQ(r.wireframeEnd, wireEnd);
    EXPECT_FALSE(r.wireframeHasWires);
    EXPECT_TRUE(r.revisionFlag);
    EXPECT_EQ(odDbModelerRevisionText(r.revision), "{7cf5f000-46fc-4a48-beef-14b47a01fb47}");
    EXPECT_EQ(r.trailerBits, 2u);
    EXPECT_EQ(r.trailer, 2u);
    // Taken for a record that holds its data itself, the same bits decode to no end.
    EXPECT_FALSE(odDbDecodeModelerRecord(bits.kept(OdDb::vAC27, false), r));
}

// SAT text in blocks before the wireframe (an R2000 record): the wireframe is found after the block of
// size 0, and a record cut inside the wireframe, one listing materials, or one with bits left over do
// not decode.
TEST(DbModelerRecord, ARecordDecodesOnlyWhenItEndsWhereItsFieldsDo) {
    auto sat = [](Bits& bits) -> Bits& {
        bits.b(false).b(true).bs(1).bl(3);
        for (char c : std::string("abc"))
            bits.byte(159 - unsigned(c));
        return bits.bl(0);
    };
    Bits r2000;
    wireframe(sat(r2000));
    OdDbModelerRecord r;
    ASSERT_TRUE(odDbDecodeModelerRecord(r2000.kept(OdDb::vAC15, false), r));
    EXPECT_EQ(r.form, 1u);
    EXPECT_EQ(r.trailerBits, 0u);
    EXPECT_EQ(odDbSatTextOfKept(r2000.kept(OdDb::vAC15, false)), "abc");

    Bits cut;
    sat(cut).b(true).b(true).bd(1.5);
    EXPECT_FALSE(odDbDecodeModelerRecord(cut.kept(OdDb::vAC15, false), r));

    Bits materials;
    wireframe(sat(materials)).bl(1).bl(7);
    EXPECT_FALSE(odDbDecodeModelerRecord(materials.kept(OdDb::vAC21, false), r));

    Bits extra;
    wireframe(sat(extra)).raw(0x1FF, 9);
    EXPECT_FALSE(odDbDecodeModelerRecord(extra.kept(OdDb::vAC15, false), r));

    // A wire in the wireframe is noticed, and skipped to the closing flag.
    Bits wired;
    sat(wired).b(true).b(false).bl(4).b(true).bl(1);
    wired.byte(1).bl(0).bl(7).bl(0).bl(2).bd(0).bd(0).bd(0).bd(1).bd(1).bd(1).b(false);
    wired.bl(0).b(true).bl(0);
    ASSERT_TRUE(odDbDecodeModelerRecord(wired.kept(OdDb::vAC21, false), r));
    EXPECT_TRUE(r.wireframeHasWires);
}

}  // namespace
