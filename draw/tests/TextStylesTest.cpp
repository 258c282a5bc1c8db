// The markup texts' styles: found or made by font, bold and italic, and read back into a text record.
#include <gtest/gtest.h>

#include "app/PVConfigMgr.h"
#include "draw/DrawStartup.h"
#include "draw/TextStyles.h"
#include "edit/input/PasteTextHook.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbText.h"
#include "kit/db/DbTextStyleTableRecord.h"

namespace {

// Checks how text styles are looked up or made from a font name with bold and italic flags, and
// how an existing style is read back into a text record. Styles live in two places, the drawing's
// style table and the cache built over the database, and several tests make sure that both agree
// after reuse, deletion or a new variant. The fixture supplies a database, its cache and a short
// font list; the tests ask for styles through Style and inspect the records through Open.
class TextStylesTest : public testing::Test {
protected:
    void SetUp() override {
        m_db = odDbCreateDatabase(true);
        m_cache = std::make_shared<CCadTextStyleCacheMge>(m_db);
        m_cache->Build();
        // One font made of an SHX file with a big font, and one TrueType font; the last number
        // tells them apart, 0 and 1. Fonts missing from this list get the SHX pair in the tests
        // below.
        m_fonts = {std::make_shared<TCadFontInfo>(
                       TCadFontInfo{L"DovOvIvo", L"DovOvIvoUni.shx", L"DovOvIvoBig.shx", 0}),
                   std::make_shared<TCadFontInfo>(TCadFontInfo{L"Arial", L"arial.ttf", L"", 1})};
    }
    // Each call builds a new record, so when two calls return the same id, the style was found by
    // its values and not by a shared record.
    OdDbObjectId Style(const std::wstring& font, int bold, int italic) {
        auto record = std::make_shared<CDETextBaseParam>();
        record->m_fontName = font;
        record->m_bold = bold;
        record->m_italic = italic;
        return FindOrCreateTextStyle(m_db, m_cache, record, m_fonts);
    }
    OdDbTextStyleTableRecordPtr Open(const OdDbObjectId& id) {
        return OdDbTextStyleTableRecord::cast(id.openObject().get());
    }
    OdDbObjectId AddStyle(const wchar_t* name, const wchar_t* file, const wchar_t* bigFont,
                          const wchar_t* face) {
        OdDbSymbolTablePtr table =
            OdDbSymbolTable::cast(m_db->getTextStyleTableId().openObject(OdDb::kForWrite).get());
        OdDbTextStyleTableRecordPtr rec = OdDbTextStyleTableRecord::createObject();
        rec->setName(name);
        rec->setFileName(file);
        rec->setBigFontFileName(bigFont);
        const OdDbObjectId id = table->add(rec.get());
        if (face) {
            // Sets the face as bold and not italic, which is why the one row with a face expects
            // bold 1 when it is read back.
            rec->setFont(face, true, false, 0, 0);
        }
        return id;
    }

    OdDbDatabasePtr m_db;
    std::shared_ptr<CCadTextStyleCacheMge> m_cache;
    std::vector<std::shared_ptr<TCadFontInfo>> m_fonts;
};

}  // namespace

TEST_F(TextStylesTest, StylesAreNamedByUpperCasedFontAndFaces) {
    const OdDbObjectId arial = Style(L"Arial", 0, 0);
    const OdDbObjectId bold = Style(L"Arial", 1, 0);
    ASSERT_FALSE(arial.isNull());
    // The name is a fixed prefix, the upper-cased font, then the bold and italic flags: Arial with
    // 1 and 0 gives QZTS_ARIAL_1_0.
    EXPECT_EQ(Open(arial)->getName(), OdString(L"QZTS_ARIAL_0_0"));
    EXPECT_EQ(Open(bold)->getName(), OdString(L"QZTS_ARIAL_1_0"));
    EXPECT_EQ(Style(L"arial", 0, 0), arial) << "the lower-case name reuses the style";
    EXPECT_EQ(Open(arial)->fileName(), OdString(L"arial.ttf"));
    // A text size of 0 leaves the height free, so each text keeps its own height.
    EXPECT_DOUBLE_EQ(Open(arial)->textSize(), 0);
    OdString face;
    bool b = false, i = false;
    int cs = 0, pf = 0;
    ASSERT_TRUE(Open(bold)->font(face, b, i, cs, pf));
    // The face takes the upper-cased spelling as well, not the one in the font list.
    EXPECT_EQ(face, OdString(L"ARIAL"));
    EXPECT_TRUE(b);
    EXPECT_FALSE(i);
}

TEST_F(TextStylesTest, AnUnknownFontGetsTheDefaultPair) {
    const OdDbObjectId id = Style(L"NoSuchFont", 1, 0);
    ASSERT_FALSE(id.isNull());
    // The name still carries the font that was asked for, and its bold flag; only the files come
    // from the default pair. A second unknown font would therefore get a style of its own.
    EXPECT_EQ(Open(id)->getName(), OdString(L"QZTS_NOSUCHFONT_1_0"));
    EXPECT_EQ(Open(id)->fileName(), OdString(L"DovOvIvoUni.shx"));
    EXPECT_EQ(Open(id)->bigFontFileName(), OdString(L"DovOvIvoBig.shx"));
}

TEST_F(TextStylesTest, FontNamesThatNoTableNameMayHoldAreCleaned) {
    const OdDbObjectId odd = Style(L"a<b>:c|d", 0, 0);
    ASSERT_FALSE(odd.isNull());
    // Each forbidden character becomes one underscore, so the neighbouring > and : give two in a
    // row.
    EXPECT_EQ(Open(odd)->getName(), OdString(L"QZTS_A_B__C_D_0_0"));
    EXPECT_EQ(Open(odd)->fileName(), OdString(L"DovOvIvoUni.shx"));
    // 400 characters are well over the 255 allowed here, so the name has to be shortened and still
    // be a valid table name.
    const OdDbObjectId longName = Style(std::wstring(400, L'x'), 0, 1);
    ASSERT_FALSE(longName.isNull());
    EXPECT_LE(Open(longName)->getName().getLength(), 255);
    EXPECT_TRUE(odDbIsValidSymbolName(Open(longName)->getName()));
}

TEST_F(TextStylesTest, ADeletedStyleIsMadeAnew) {
    const OdDbObjectId first = Style(L"Arial", 0, 0);
    // The style is erased directly in the drawing, without telling the cache. The next lookup has
    // to notice that the cached id is erased instead of handing it out.
    OdDbTextStyleTableRecord::cast(first.openObject(OdDb::kForWrite).get())->erase(true);
    const OdDbObjectId again = Style(L"Arial", 0, 0);
    EXPECT_NE(again, first);
    EXPECT_FALSE(again.isErased());
    EXPECT_EQ(Style(L"Arial", 0, 0), again);
    auto cached = m_cache->FindByName(L"QZTS_ARIAL_0_0");
    ASSERT_TRUE(cached);
    // The cache entry must point to the new style under the same name; otherwise each later lookup
    // would meet the erased one again.
    EXPECT_EQ(cached->id, again);
}

TEST_F(TextStylesTest, WithoutFontsTheDrawingsFirstStyleAnswers) {
    // With an empty list there is not even a default pair to build a style from, so the answer is
    // the first record of the style table.
    m_fonts.clear();
    const OdDbObjectId id = Style(L"Arial", 0, 0);
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(m_db->getTextStyleTableId().openObject().get());
    EXPECT_EQ(id, table->newIterator()->getRecordId());
}

TEST_F(TextStylesTest, VariantsOnlyForTrueTypeStyles) {
    auto bold = std::make_shared<CDETextBaseParam>();
    bold->m_bold = 1;
    // The SHX style yields a null id, not the plain style, so a caller can tell that no variant
    // exists.
    EXPECT_TRUE(CreateTextStyleForFont(Style(L"NoSuchFont", 0, 0), m_cache, bold).isNull())
        << "SHX: no variant";
    const OdDbObjectId plain = Style(L"Arial", 0, 0);
    // The record sets only the bold flag. The font in the new name comes from the plain style that
    // is passed in.
    const OdDbObjectId variant = CreateTextStyleForFont(plain, m_cache, bold);
    ASSERT_FALSE(variant.isNull());
    EXPECT_EQ(Open(variant)->getName(), OdString(L"QZTS_ARIAL_1_0"));
    EXPECT_EQ(CreateTextStyleForFont(plain, m_cache, bold), variant) << "found again in the cache";
    EXPECT_TRUE(CreateTextStyleForFont(OdDbObjectId(), m_cache, bold).isNull());
}

TEST_F(TextStylesTest, StylesReadBackAsFontLabels) {
    struct TCase {
        const wchar_t* file;
        const wchar_t* bigFont;
        const wchar_t* face;
        std::wstring label;
        int bold;
        int windowsFont;
    };
    // With two files the label joins them by a comma, and a missing main file leaves the big font
    // alone. A face replaces the file name. A file without extension counts as SHX, and a style
    // with nothing set reads as Unknown with the Windows flag on.
    const std::vector<TCase> cases = {
        {L"txt.shx", L"gbcbig.shx", nullptr, L"[txt.shx,gbcbig.shx]", 0, 0},
        {L"", L"gbcbig.shx", nullptr, L"[gbcbig.shx]", 0, 0},
        {L"simsun.ttc", L"", L"宋体", L"[宋体]", 1, 1},
        {L"romans", L"", nullptr, L"[romans]", 0, 0},
        {L"", L"", nullptr, L"[Unknown]", 0, 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The counter gives the names S1 to S5, so the rows do not collide in the one style table.
        const OdDbObjectId id = AddStyle((L"S" + std::to_wstring(++n)).c_str(), c.file, c.bigFont, c.face);
        auto record = std::make_shared<CDETextBaseParam>();
        // Starts as 1, and the flag below as -1, so that the expected zeros show the loader really
        // wrote them.
        record->m_bold = 1;
        int windows = -1;
        ASSERT_TRUE(LoadTextStyleToTextParam(id, record, windows)) << c.label;
        EXPECT_EQ(record->m_fontName, c.label);
        EXPECT_EQ(record->m_bold, c.bold) << c.label;
        EXPECT_EQ(windows, c.windowsFont) << c.label;
    }
    // A null style must fail without touching its outputs; "keep" and 7 are marks that would
    // reveal a partial write.
    auto untouched = std::make_shared<CDETextBaseParam>();
    untouched->m_fontName = L"keep";
    int windows = 7;
    EXPECT_FALSE(LoadTextStyleToTextParam(OdDbObjectId(), untouched, windows));
    EXPECT_EQ(untouched->m_fontName, L"keep");
    EXPECT_EQ(windows, 7);
}

TEST_F(TextStylesTest, PastedTextTakesTheTextSettingsAndItsStyle) {
    // The configuration is one object for the whole program, so the test sets every value it
    // depends on itself.
    CPVConfigMgr::GetInstance()->textfontname = L"NoSuchFont";
    CPVConfigMgr::GetInstance()->textisbold = 0;
    CPVConfigMgr::GetInstance()->textisitalics = 0;
    // Takes away a maker that an earlier test in the same program may have installed, so the
    // result does not depend on test order.
    InstallPasteTextMaker(nullptr);
    EXPECT_FALSE(MakePasteText(m_db, m_cache, nullptr, L"abc"))
        << "nothing before the tools install the maker";
    InstallDrawHooks();
    OdDbTextPtr text = OdDbText::cast(MakePasteText(m_db, m_cache, nullptr, L"abc").get());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->textString(), OdString(L"abc"));
    auto settings = std::make_shared<CDETextBaseParam>();
    settings->m_fontName = L"NoSuchFont";
    ASSERT_FALSE(text->textStyle().isNull());
    // Asking again with the same font must find the very style the paste used, not create a second
    // one.
    EXPECT_EQ(text->textStyle(), FindOrCreateTextStyle(m_db, m_cache, settings))
        << "the style of the text settings";
    EXPECT_TRUE(text->objectId().isNull()) << "the paste puts it into the drawing itself";
}
