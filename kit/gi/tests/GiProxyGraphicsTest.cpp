// The graphics stream of entities of other applications: what each command draws, the traits and
// transforms it sets, and that a damaged stream draws nothing while the rest of the drawing draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbProxyEntity.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/gi/GiProxyGraphics.h"
#include "kit/gi/GiVectorizer.h"
#include "kit/gi/tests/GiTestDb.h"

namespace {

// Writes a stream the way files carry it: a header, then commands of (size, type, data).
class StreamBuilder {
public:
    StreamBuilder& begin(int type) {
        m_chunkStart = m_body.size();
        i32(0);
        i32(type);
        ++m_count;
        return *this;
    }
    StreamBuilder& end() {
        std::int32_t size = std::int32_t(m_body.size() - m_chunkStart);
        std::memcpy(m_body.data() + m_chunkStart, &size, 4);
        return *this;
    }
    StreamBuilder& i32(std::int32_t v) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
        m_body.insert(m_body.end(), p, p + 4);
        return *this;
    }
    StreamBuilder& f64(double v) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
        m_body.insert(m_body.end(), p, p + 8);
        return *this;
    }
    StreamBuilder& pt(double x, double y, double z = 0) { return f64(x).f64(y).f64(z); }
    StreamBuilder& wide(const std::u16string& s) {
        for (char16_t c : s) {
            m_body.push_back(std::uint8_t(c & 0xFF));
            m_body.push_back(std::uint8_t(c >> 8));
        }
        m_body.push_back(0);
        m_body.push_back(0);
        while (m_body.size() % 4)
            m_body.push_back(0);
        return *this;
    }
    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out(8);
        std::int32_t total = std::int32_t(m_body.size() + 8), count = m_count;
        std::memcpy(out.data(), &total, 4);
        std::memcpy(out.data() + 4, &count, 4);
        out.insert(out.end(), m_body.begin(), m_body.end());
        return out;
    }

private:
    std::vector<std::uint8_t> m_body;
    std::size_t m_chunkStart = 0;
    std::int32_t m_count = 0;
};

// Header bytes are counted from the stream's start, so chunk offsets stay 4-aligned as in files.
std::vector<std::uint8_t> sampleStream(std::int32_t layerIndex) {
    StreamBuilder s;
    s.begin(14).i32(1).end();                                              // colour red
    s.begin(6).i32(3).pt(0, 0).pt(10, 0).pt(10, 10).end();                 // polyline
    s.begin(22).i32(std::int32_t(0xC3000003u)).end();                      // colour index 3 as true colour
    s.begin(2).pt(50, 50).f64(5).f64(0).f64(0).f64(1).end();               // circle
    s.begin(29);                                                           // move by (100, 0)
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            s.f64(r == c ? 1 : (c == 3 && r == 0 ? 100 : 0));
    s.end();
    s.begin(20).i32(1).end();                                              // fill on
    s.begin(7).i32(3).pt(0, 0).pt(4, 0).pt(0, 4).end();                    // polygon, moved
    s.begin(31).end();                                                     // back
    s.begin(22).i32(std::int32_t(0xC0000000u)).end();                      // colour by layer
    s.begin(16).i32(layerIndex).end();                                     // the second layer
    s.begin(38).pt(0, 20).f64(0).f64(0).f64(1).f64(1).f64(0).f64(0).wide(u"AB").i32(2).i32(1)
        .f64(2.5).f64(1).f64(0).f64(1).i32(0).i32(0).i32(0).i32(0).i32(0).wide(u"").wide(u"txt.shx").wide(u"")
        .end();
    s.begin(9).i32(4).pt(20, 0).pt(30, 0).pt(30, 10).pt(20, 10).i32(5).i32(4).i32(0).i32(1).i32(2).i32(3).end();
    return s.bytes();
}

struct Fixture : GiTestDb {
    OdDbObjectId second;
    std::int32_t secondIndex = 0;
    Fixture() {
        OdDbSymbolTablePtr layers = OdDbSymbolTable::cast(db->getLayerTableId().openObject(OdDb::kForWrite));
        OdDbLayerTableRecordPtr l = OdDbLayerTableRecord::createObject();
        l->setName(L"walls");
        l->setColor(OdCmColor::fromACI(5));
        second = layers->add(l.get());
        for (const OdDbObjectId& id : layers->recordIds()) {
            if (id == second)
                break;
            ++secondIndex;
        }
    }
    OdDbProxyEntityPtr proxy(const std::vector<std::uint8_t>& graphics) {
        OdDbProxyEntityPtr p = OdDbProxyEntity::createObject();
        p->setDatabaseDefaults(db.get());
        p->proxyData().graphics.assign(graphics.begin(), graphics.end());
        OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject(OdDb::kForWrite))->appendOdDbEntity(p.get());
        return p;
    }
};

bool passesThrough(const OdGiDisplayList& l, const OdGiPrimitive& p, double x, double y) {
    for (std::uint32_t i = 0; i < p.count; ++i)
        if (l.points[p.first + i].distanceTo(OdGePoint2d(x, y)) < 1e-6)
            return true;
    return false;
}

TEST(GiProxyGraphics, DrawsEachCommandWithItsTraitsAndTransforms) {
    Fixture f;
    OdDbProxyEntityPtr p = f.proxy(sampleStream(f.secondIndex));
    OdGiDisplayList l = f.draw(p.get());
    ASSERT_GE(l.prims.size(), 5u);
    const OdGiPrimitive& line = l.prims[0];
    EXPECT_EQ(OdGiPrimitive::kPolyline, line.kind);
    EXPECT_EQ(3u, line.count);
    EXPECT_TRUE(passesThrough(l, line, 10, 10));
    EXPECT_EQ(1, line.color.colorIndex());
    // The circle: every point 5 from (50, 50), in green.
    const OdGiPrimitive& circle = l.prims[1];
    EXPECT_EQ(3, circle.color.colorIndex());
    ASSERT_GT(circle.count, 8u);
    for (std::uint32_t i = 0; i < circle.count; ++i)
        EXPECT_NEAR(5, l.points[circle.first + i].distanceTo(OdGePoint2d(50, 50)), 1e-6);
    // The filled triangle lies where the transform moved it.
    const OdGiPrimitive& tri = l.prims[2];
    EXPECT_EQ(OdGiPrimitive::kPolygon, tri.kind);
    EXPECT_TRUE(passesThrough(l, tri, 104, 0));
    EXPECT_TRUE(passesThrough(l, tri, 100, 4));
    // Text in the named font after the transform was popped, on the second layer's colour.
    bool text = false, shell = false;
    for (const auto& prim : l.prims) {
        if (prim.kind == OdGiPrimitive::kText || (prim.kind == OdGiPrimitive::kPolyline && prim.count > 1 &&
                                                  l.points[prim.first].y >= 20 && l.points[prim.first].x < 6))
            text = true;
        if (prim.kind == OdGiPrimitive::kPolyline && passesThrough(l, prim, 20, 0) && passesThrough(l, prim, 30, 10)) {
            shell = true;
            EXPECT_EQ(5, prim.color.colorIndex()) << "by layer: the second layer's colour";
        }
    }
    EXPECT_TRUE(text) << "the text draws near (0, 20), not moved";
    EXPECT_TRUE(shell) << "the shell's face";
    EXPECT_LT(l.xmax, 110) << "nothing drawn past the moved triangle";
}

TEST(GiProxyGraphics, DamagedStreamsDrawNothingAndNeverReadPastTheirEnd) {
    Fixture f;
    const std::vector<std::uint8_t> good = sampleStream(f.secondIndex);
    ASSERT_TRUE(odGiProxyGraphicsIsValid(good.data(), good.size()));
    // Every shorter stream that claims the full size; each copy sits in its own buffer, so a read past
    // the end shows under the sanitizers.
    for (std::size_t n = 0; n < good.size(); ++n) {
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(n));
        EXPECT_FALSE(odGiProxyGraphicsIsValid(cut.data(), cut.size())) << n;
    }
    struct Case {
        const char* what;
        std::size_t offset;
        std::int32_t value;
    };
    // Offsets into the sample: the chunk count, the first chunk's size, the polyline's point count, the
    // shell's face list.
    const Case cases[] = {
        {"more commands than the stream holds", 4, 1000},
        {"a chunk larger than the stream", 8, 1 << 30},
        {"a chunk smaller than its header", 8, 4},
        {"a negative point count", 8 + 12 + 8, -1},
        {"a point count past the chunk", 8 + 12 + 8, 1 << 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bad = good;
        std::memcpy(bad.data() + c.offset, &c.value, 4);
        EXPECT_FALSE(odGiProxyGraphicsIsValid(bad.data(), bad.size()));
        OdDbProxyEntityPtr p = f.proxy(bad);
        EXPECT_TRUE(f.draw(p.get()).prims.empty()) << "a damaged stream draws nothing";
    }
    // A shell face naming a vertex it does not have.
    StreamBuilder s;
    s.begin(9).i32(3).pt(0, 0).pt(1, 0).pt(0, 1).i32(4).i32(3).i32(0).i32(1).i32(7).end();
    auto shell = s.bytes();
    EXPECT_FALSE(odGiProxyGraphicsIsValid(shell.data(), shell.size()));
    // Meshes whose counts multiply past the stream (or past 32 bits), or where one count is huge and the
    // other zero: nothing is allocated for them and nothing drawn.
    for (auto [rows, cols] : {std::pair{0x7FFFFFFF, 0}, std::pair{0, 0x7FFFFFFF}, std::pair{0x10000, 0x10000},
                              std::pair{3, 0x2AAAAAAB}}) {
        StreamBuilder m;
        m.begin(8).i32(rows).i32(cols).pt(0, 0).end();
        auto mesh = m.bytes();
        OdDbProxyEntityPtr p = f.proxy(mesh);
        EXPECT_TRUE(f.draw(p.get()).prims.empty()) << rows << " x " << cols;
    }
    // The rest of the drawing still draws.
    OdDbLinePtr line = OdDbLine::createObject();
    line->setDatabaseDefaults(f.db.get());
    line->setEndPoint(OdGePoint3d(5, 5, 0));
    EXPECT_EQ(1u, f.draw(line.get()).prims.size());
}

}  // namespace
