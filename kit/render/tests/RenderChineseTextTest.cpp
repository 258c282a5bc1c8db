// Chinese text through the whole chain: a TrueType style named by its Chinese face name, and an SHX
// style with a big font file, both end up as Chinese glyphs in the pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/db/DbText.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kit/gi/GiVectorizer.h"
#include "kit/render/tests/RenderTestDb.h"

using namespace kgfx_test;

namespace {

// Adds a text style and returns its id, which addText needs. The same helper serves both tests:
// one style goes by typeface, the other by an SHX file with a big font beside it.
OdDbObjectId addStyle(OdDbDatabase* db, const wchar_t* name, const OdString& file, const OdString& bigFont,
                      const OdString& typeface) {
    OdDbSymbolTablePtr t = OdDbSymbolTable::cast(db->getTextStyleTableId().openObject(OdDb::kForWrite));
    OdDbTextStyleTableRecordPtr s = OdDbTextStyleTableRecord::createObject();
    s->setName(name);
    s->setFileName(file);
    s->setBigFontFileName(bigFont);
    // Without a typeface setFont is skipped, so the style keeps just the two file names set above.
    if (!typeface.isEmpty())
        s->setFont(typeface, false, false, 134, 2);
    return t->add(s.get());
}

// The baseline starts at (10, 40) and the height is 20, so the tests look for ink from y = 40 to
// about 60.
OdDbObjectId addText(OdDbDatabase* db, const OdDbObjectId& style, const wchar_t* text) {
    OdDbTextPtr t = OdDbText::createObject();
    // Comes before the other setters, as defaults applied later could replace the style and colour
    // chosen here.
    t->setDatabaseDefaults(db);
    t->setTextStyle(style);
    t->setPosition(OdGePoint3d(10, 40, 0));
    t->setHeight(20);
    t->setTextString(text);
    t->setColorIndex(2);
    return openBlock(db->getModelSpaceId())->appendOdDbEntity(t.get());
}

// Counts samples half a unit apart, not pixels: the 40 by 24 box of the first test gives 80 * 48 =
// 3840. Just pure yellow counts, the colour index 2 that addText sets, so blended edge pixels are
// left out.
int inkIn(const Canvas& c, double x0, double y0, double x1, double y1) {
    int n = 0;
    for (double y = y0; y < y1; y += 0.5)
        for (double x = x0; x < x1; x += 0.5)
            n += c.at(x, y) == 0xFFFF00;
    return n;
}

TEST(RenderChineseText, TrueTypeStyleByChineseFaceNameDrawsGlyphs) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbObjectId style = addStyle(db.get(), L"Song", L"simsun.ttc", L"", L"\u5B8B\u4F53");
    OdDbObjectId id = addText(db.get(), style, L"\u4E2D\u6587");
    Canvas canvas(db.get());
    canvas.update();
    // Two ideographs 20 units high (about 20 wide each) from x = 10.
    EXPECT_GT(inkIn(canvas, 10, 38, 50, 62), 80);
    // Pixels can't tell which font made them, so the entity is drawn again into a list that keeps
    // the face and the text of each run.
    OdGiDbVectorizer v(canvas.ctx.get());
    OdGiDisplayList list;
    v.drawEntity(OdDbEntity::cast(id.openObject()).get(), list);
    ASSERT_EQ(1u, list.texts.size());
    EXPECT_NE(std::string::npos, list.texts[0].run->face->familyName().find("CJK"));
    EXPECT_EQ("\xE4\xB8\xAD\xE6\x96\x87", list.texts[0].run->utf8);
}

// A big font holding 中 (GBK D6D0) as a box with a vertical stroke.
std::vector<std::uint8_t> bigFont() {
    std::vector<std::uint8_t> b;
    auto put16 = [&](unsigned v) {
        b.push_back(std::uint8_t(v));
        b.push_back(std::uint8_t(v >> 8));
    };
    std::string head = "AutoCAD-86 bigfont 1.0\r\n\x1A";
    b.insert(b.end(), head.begin(), head.end());
    std::vector<std::vector<std::uint8_t>> defs = {
        {'B', 0, 8, 0, 0, 8, 0},
        // a box 8 x 6 from (0,1), then the middle stroke from (4,0) to (4,8)
        {'z', 0, 2, 0x14, 1, 0x80, 0x64, 0x88, 0x6C, 2, 0x40, 0x1C, 1, 0x84, 0}};
    unsigned codes[2] = {0, 0xD6D0};
    put16(16);
    put16(2);
    put16(1);
    put16(0x81);
    put16(0xFE);
    // Offsets count from the start of the file, and the glyph data follows two index entries of 8
    // bytes. With 25 bytes of head and five 16-bit values, start is 35 + 16 = 51, and the second
    // glyph begins at 51 + 7 = 58.
    std::size_t start = b.size() + 16;
    std::size_t offset = start;
    for (int i = 0; i < 2; ++i) {
        put16(codes[i]);
        put16(unsigned(defs[std::size_t(i)].size()));
        // The 32-bit offset goes out low half first, matching put16's low byte first.
        put16(unsigned(offset & 0xFFFF));
        put16(unsigned(offset >> 16));
        offset += defs[std::size_t(i)].size();
    }
    for (const auto& d : defs)
        b.insert(b.end(), d.begin(), d.end());
    return b;
}

TEST(RenderChineseText, ShxStyleWithBigFontDrawsTheBigFontsStrokes) {
    std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "kgfx_bigfont";
    std::filesystem::create_directories(dir);
    std::filesystem::path file = dir / "testbig.shx";
    {
        auto bytes = bigFont();
        // The temporary stream closes at the end of this statement, so the whole font is on disk
        // before a style names it.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    }
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbObjectId style = addStyle(db.get(), L"Big", L"txt", OdString::fromUtf8(file.string()), L"");
    OdDbObjectId id = addText(db.get(), style, L"\u4E2D");
    Canvas canvas(db.get());
    OdGiDbVectorizer v(canvas.ctx.get());
    OdGiDisplayList list;
    v.drawEntity(OdDbEntity::cast(id.openObject()).get(), list);
    EXPECT_TRUE(list.texts.empty()) << "drawn from the big font, not a TrueType face";
    ASSERT_EQ(2u, list.prims.size());
    // At 2.5 drawing units per font unit the box's level sides lie at y = 42.5 and 57.5, so the
    // samples at 42, 50 and 58 can hit just the middle stroke.
    canvas.update();
    // The middle stroke: 8 font units = 20 drawing units high, at x = 10 + 4/8 * 20.
    for (double y : {42.0, 50.0, 58.0})
        EXPECT_EQ(0xFFFF00u, canvas.at(20, y)) << y;
}

}  // namespace
