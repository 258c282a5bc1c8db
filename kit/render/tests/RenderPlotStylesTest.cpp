// Plot style tables read from their file layout, and what a plot's drawing context asks of the pixels:
// styles by colour and by name, greyscale, and a cancelled print that stops between entities.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "kit/gi/PsPlotStyleTable.h"
#include "kit/render/tests/RenderTestDb.h"

using namespace kgfx_test;

namespace {

// Appends the value low byte first whatever the byte order of the machine, since each shift brings
// the next byte down and the cast drops the rest. 0x01020304 goes out as 04 03 02 01.
void putLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

// A table file as the published layout has it: the 48-byte header, the Adler-32 of the packed body,
// the body's plain and packed lengths, then the zlib stream of the text (ended by a NUL).
std::vector<std::uint8_t> tableFile(const std::string& kind, std::string text) {
    // The NUL is added before packing, so both the checksum and the plain length written below
    // take it in.
    text.push_back('\0');
    // compressBound gives the worst case for the buffer. compress then overwrites packedSize with
    // the bytes it really used, and the resize cuts the buffer to that, so that no slack reaches
    // the checksum or the file.
    uLongf packedSize = compressBound(uLong(text.size()));
    std::vector<std::uint8_t> packed(packedSize);
    EXPECT_EQ(Z_OK, compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size())));
    packed.resize(packedSize);
    std::string head = "PIAFILEVERSION_2.0," + kind + ",compress\r\npmzlibcodec";
    // The sum holds only for a kind of seven characters: 19 for the version part, 7 for a kind
    // such as CTBVER1, 11 for the compress part with its line end, and 11 for the codec name.
    EXPECT_EQ(48u, head.size());
    std::vector<std::uint8_t> out(head.begin(), head.end());
    // The inner call with a null buffer returns Adler-32's starting value, which is 1 and not 0.
    // The three words bring the fixed part of the file to 60 bytes, after which the zlib stream
    // begins.
    putLe32(out, std::uint32_t(adler32(adler32(0, nullptr, 0), packed.data(), uInt(packed.size()))));
    putLe32(out, std::uint32_t(text.size()));
    putLe32(out, std::uint32_t(packed.size()));
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

// One entry of the plot_style block. Text values open with a quote and end at the line break, with
// no closing quote. The lineweight is an index into the table's own list of weights, not a width:
// 3 means the entry "3=0.50".
std::string style(int index, const std::string& name, long color, int policy, int lineweight, int screen = 100) {
    std::string s = " " + std::to_string(index) + "{\n  name=\"" + name + "\n  localized_name=\"" + name +
                    "\n  description=\"\n  color=" + std::to_string(color) + "\n";
    // A colour of -1 leaves the object's colour alone, and such a style gets no mode_color line.
    if (color != -1)
        s += "  mode_color=" + std::to_string(color) + "\n";
    s += "  color_policy=" + std::to_string(policy) + "\n  physical_pen_number=0\n  virtual_pen_number=0\n"
         "  screen=" + std::to_string(screen) + "\n  linepattern_size=0.5\n  linetype=31\n"
         "  adaptive_linetype=TRUE\n  lineweight=" + std::to_string(lineweight) +
         "\n  fill_style=73\n  end_style=4\n  join_style=5\n }\n";
    return s;
}

// The widths that the lineweight index of a style picks from. Entry 0 is 0.00, which the tests
// expect to mean that the object's own lineweight stays. The tests depend on entries 2 (0.09) and
// 3 (0.50).
const char* kLineweights = "custom_lineweight_table{\n 0=0.00\n 1=0.05\n 2=0.09\n 3=0.50\n}\n";

// 0xC2RRGGBB, the way the files write an RGB colour (a negative 32-bit number).
long rgbWord(int r, int g, int b) {
    // The step through int32_t makes the number negative even where long has 64 bits. Blue,
    // 0xC20000FF, becomes -1040187137; without the step it would be written as 3254780159.
    return long(std::int32_t(0xC2000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b)));
}

// A colour-dependent table whose ACI 1 (red) plots blue, ACI 3 keeps its colour at 50 % screening, ACI 5
// is grey by its policy; the rest keep the object's colour.
std::vector<std::uint8_t> sampleCtb() {
    std::string text = "description=\"Test table\naci_table_available=TRUE\nscale_factor=1.0\napply_factor=FALSE\n"
                       "custom_lineweight_display_units=0\naci_table{\n";
    // The map and the styles count from 0 while ACI numbers and names count from 1, so entry 0 is
    // Color_1 and entry 254 is Color_255.
    for (int i = 0; i < 255; ++i)
        text += " " + std::to_string(i) + "=\"Color_" + std::to_string(i + 1) + "\n";
    text += "}\nplot_style{\n";
    for (int i = 0; i < 255; ++i) {
        std::string name = "Color_" + std::to_string(i + 1);
        // The index is one less than the ACI: 0 is red, 2 is ACI 3 and 4 is ACI 5. Red also takes
        // lineweight entry 3, so it is the one style here with a width of its own, 0.50 mm.
        if (i == 0)
            text += style(i, name, rgbWord(0, 0, 255), 1, 3);
        else if (i == 2)
            text += style(i, name, -1, 1, 0, 50);
        else if (i == 4)
            text += style(i, name, -1006632961, 3, 0);
        else
            text += style(i, name, -1, 1, 0);
    }
    return tableFile("CTBVER1", text + "}\n" + kLineweights);
}

// A table of named styles without an ACI map, so lookups by colour have nothing to go by. The
// argument is the colour policy of Normal; Red pen always has policy 1, with lineweight entry 2.
std::vector<std::uint8_t> sampleStb(int normalPolicy) {
    std::string text = "description=\"Named\naci_table_available=FALSE\nscale_factor=1.0\napply_factor=FALSE\n"
                       "custom_lineweight_display_units=0\nplot_style{\n";
    text += style(0, "Normal", -1, normalPolicy, 0);
    text += style(1, "Red pen", rgbWord(255, 0, 0), 1, 2);
    return tableFile("STBVER1", text + "}\n" + kLineweights);
}

TEST(PlotStyleTable, ColourDependentTableGivesEachAciItsStyle) {
    OdPsPlotStyleTablePtr table = OdPsPlotStyleTable::createObject();
    ASSERT_EQ(eOk, table->load(sampleCtb()));
    EXPECT_TRUE(table->isAciTableAvailable());
    EXPECT_EQ(255, table->styleCount());
    EXPECT_EQ(OdString(L"Test table"), table->description());
    EXPECT_EQ(OdString(L"Color_1"), table->styleAt(0).name);
    OdPsPlotStyleData d;
    ASSERT_TRUE(table->styleOfColor(1, d));
    EXPECT_TRUE(d.hasColor());
    EXPECT_EQ(ODRGB(0, 0, 255), d.color());
    // Index 3 in the style has been turned into the width it stands for in the list, 0.50.
    EXPECT_DOUBLE_EQ(0.5, d.lineweight());
    EXPECT_EQ(ODRGB(0, 0, 255), d.apply(ODRGB(255, 0, 0)));
    ASSERT_TRUE(table->styleOfColor(2, d));
    EXPECT_FALSE(d.hasColor());
    EXPECT_LT(d.lineweight(), 0) << "lineweight 0.0 keeps the object's";
    EXPECT_EQ(ODRGB(10, 20, 30), d.apply(ODRGB(10, 20, 30)));
    ASSERT_TRUE(table->styleOfColor(3, d));
    // Screening at 50 % moves each channel halfway to white: 0 becomes 127.5, rounded to 128, and
    // 255 stays 255.
    EXPECT_EQ(ODRGB(128, 255, 128), d.apply(ODRGB(0, 255, 0))) << "50 % screening";
    ASSERT_TRUE(table->styleOfColor(5, d));
    EXPECT_TRUE(d.colorPolicy() & OdPsPlotStyleData::kGrayscale);
    // Blue weighs about 0.114 in the grey, and 0.114 x 255 is 29.
    EXPECT_EQ(ODRGB(29, 29, 29), d.apply(ODRGB(0, 0, 255)));
    // Valid numbers run from 1 to 255; the one below and the one above must both be turned down
    // rather than read outside the styles.
    EXPECT_FALSE(table->styleOfColor(0, d));
    EXPECT_FALSE(table->styleOfColor(256, d));
}

TEST(PlotStyleTable, NamedTableFindsStylesByNameWithoutCase) {
    OdPsPlotStyleTablePtr table = OdPsPlotStyleTable::createObject();
    ASSERT_EQ(eOk, table->load(sampleStb(1)));
    EXPECT_FALSE(table->isAciTableAvailable());
    OdPsPlotStyleData d;
    EXPECT_TRUE(table->styleOfName(L"red PEN", d));
    EXPECT_EQ(ODRGB(255, 0, 0), d.color());
    EXPECT_DOUBLE_EQ(0.09, d.lineweight());
    // ACI 1 is a valid number, but this table has no map from colours to styles, so the lookup has
    // to fail.
    EXPECT_FALSE(table->styleOfColor(1, d));
    EXPECT_FALSE(table->styleOfName(L"Blue pen", d));
}

TEST(PlotStyleTable, DamagedFilesAreRefused) {
    std::vector<std::uint8_t> good = sampleCtb();
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    // 30 bytes end within the 48-byte header, before the checksum and the lengths.
    cases.push_back({"cut inside the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 30)});
    // Header, checksum and lengths are whole here, but the body is ten bytes shorter than the
    // packed length says.
    cases.push_back({"cut inside the body", std::vector<std::uint8_t>(good.begin(), good.end() - 10)});
    auto flipped = good;
    // The middle of the file lies well past the 60 fixed bytes, so the change hits the packed
    // body. The XOR mask is not zero, so the byte is sure to differ.
    flipped[good.size() / 2] ^= 0x5A;
    cases.push_back({"a changed byte fails the checksum", flipped});
    auto header = good;
    header[3] = 'X';
    cases.push_back({"another header", header});
    // Packed by tableFile, so header, lengths and checksum are right and only the reading of the
    // text can refuse it: neither brace is closed.
    cases.push_back({"text that is no table", tableFile("CTBVER1", "plot_style{\n 0{\n  name=\"x\n")});
    for (const Case& c : cases) {
        // Each case loads into a new table, so that nothing left by one can decide the result of
        // the next.
        OdPsPlotStyleTablePtr table = OdPsPlotStyleTable::createObject();
        EXPECT_EQ(eInvalidInput, table->load(c.bytes)) << c.name;
    }
    OdPsPlotStyleTablePtr table = OdPsPlotStyleTable::createObject();
    // A file that cannot be opened has its own error code, apart from the one for bad contents.
    EXPECT_EQ(eCantOpenFile, table->loadFile(L"/nonexistent/monochrome.ctb"));
}

TEST(PlotStyleTable, ReadsTheFileFromDisk) {
    // The process id in the name keeps test runs going on at the same time from writing each
    // other's file.
    auto path = std::filesystem::temp_directory_path() / ("np_ps_" + std::to_string(::getpid()) + ".ctb");
    std::vector<std::uint8_t> bytes = sampleCtb();
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before loadFile opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    OdPsPlotStyleTablePtr table = OdPsPlotStyleTable::createObject();
    EXPECT_EQ(eOk, table->loadFile(OdString::fromUtf8(path.string())));
    EXPECT_EQ(255, table->styleCount());
    std::filesystem::remove(path);
}

// Level lines from x 10 to x 90, the first at y 20 and each next one 10 higher. The tests sample
// them at x 50, so a caller who changes the spacing has to change the sampled points too.
OdDbDatabasePtr lineDatabase(std::int16_t aci, int lines = 1) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    for (int i = 0; i < lines; ++i) {
        OdDbLinePtr line = makeLine(10, 20 + i * 10, 90, 20 + i * 10);
        // The defaults come before the colour, so that the index set next is the one that stays.
        line->setDatabaseDefaults(db.get());
        line->setColorIndex(aci);
        openBlock(db->getModelSpaceId())->appendOdDbEntity(line.get());
    }
    return db;
}

TEST(PlotStyleContext, ColourDependentStylesColourAPlotOnly) {
    OdPsPlotStyleTablePtr table = OdPsPlotStyleTable::createObject();
    ASSERT_EQ(eOk, table->load(sampleCtb()));
    // ACI 1 turns blue in a plot and stays red on screen, with the same table loaded. ACI 2 has a
    // style without a colour and stays yellow, and ACI 5 gives the grey 29, which is 0x1D in each
    // channel.
    struct Case {
        std::int16_t aci;
        bool plot;
        std::uint32_t expected;
    } cases[] = {{1, true, 0x0000FF}, {1, false, 0xFF0000}, {2, true, 0xFFFF00}, {5, true, 0x1D1D1D}};
    for (const Case& c : cases) {
        OdDbDatabasePtr db = lineDatabase(c.aci);
        // True makes the drawing use styles by colour, false styles by name. The type is reported
        // as by colour even for the case that is no plot; only the pixels differ.
        db->setPSTYLEMODE(true);
        Canvas canvas(db.get());
        canvas.ctx->setPlotGeneration(c.plot);
        canvas.ctx->loadPlotStyleTable(table.get());
        EXPECT_EQ(OdGiContext::kPsByColor, canvas.ctx->plotStyleType());
        canvas.update();
        EXPECT_EQ(c.expected, canvas.at(50, 20)) << "aci " << c.aci << " plot " << c.plot;
    }
}

// The print context of a monochrome printer: its named styles ask for grey.
class GreyNamedContext : public OdGiContextForDbDatabase {
public:
    void plotStyle(const OdDbObjectId& id, OdPsPlotStyleData& data) const override {
        // The base call fills the data from the table first; run after the change, it could
        // overwrite the policy. The OR then adds grey and keeps the policy bits already there.
        OdGiContextForDbDatabase::plotStyle(id, data);
        data.setColorPolicy(data.colorPolicy() | OdPsPlotStyleData::kGrayscale);
    }
};

TEST(PlotStyleContext, NamedStylesGreyWhenTheContextAsks) {
    OdPsPlotStyleTablePtr table = OdPsPlotStyleTable::createObject();
    ASSERT_EQ(eOk, table->load(sampleStb(1)));
    OdDbDatabasePtr db = lineDatabase(1);
    db->setPSTYLEMODE(false);
    Canvas plain(db.get());
    plain.ctx->setPlotGeneration(true);
    plain.ctx->loadPlotStyleTable(table.get());
    EXPECT_EQ(OdGiContext::kPsByName, plain.ctx->plotStyleType());
    plain.update();
    EXPECT_EQ(0xFF0000u, plain.at(50, 20)) << "the Normal style keeps the colour";

    OdSmartPtr<GreyNamedContext> grey(new GreyNamedContext);
    grey->setDatabase(db.get());
    grey->setPlotGeneration(true);
    grey->loadPlotStyleTable(table.get());
    Canvas canvas(db.get());
    canvas.device->setUserGiContext(grey.get());
    // The canvas comes with a context of its own, so the layout views are set up again with the
    // grey one. The new views need their camera set once more, which the next line does.
    canvas.helper = OdDbGsManager::setupLayoutViews(db->getModelSpaceId(), canvas.device.get(), grey.get());
    canvas.view()->setView(OdGePoint3d(49.75, 50.25, 1), OdGePoint3d(49.75, 50.25, 0), OdGeVector3d(0, 1, 0), 100, 100);
    canvas.update();
    EXPECT_EQ(0x4C4C4Cu, canvas.at(50, 20)) << "red in grey: 0.2989 x 255";
}

TEST(PlotStyleContext, WithoutATableNothingChanges) {
    OdDbDatabasePtr db = lineDatabase(1);
    Canvas canvas(db.get());
    canvas.ctx->setPlotGeneration(true);
    // Plot generation alone is not enough: with no table loaded the type stays none and the red
    // line keeps its colour.
    EXPECT_EQ(OdGiContext::kPsNone, canvas.ctx->plotStyleType());
    canvas.update();
    EXPECT_EQ(0xFF0000u, canvas.at(50, 20));
}

// A context whose abort query turns true after a number of questions, as a cancel flag set while the
// print draws.
class CountingAbortContext : public OdGiContextForDbDatabase {
public:
    // The count is compared before it goes up, so the first m_allowed questions get false and
    // every later one true. With 2 allowed, questions one and two pass and the third aborts; with
    // 0, the first does.
    bool regenAbort() const override { return m_asked++ >= m_allowed; }
    int m_allowed = 0;
    // Mutable because the query is const, and atomic so that questions from several threads are
    // each counted once.
    mutable std::atomic<int> m_asked{0};
};

TEST(PlotStyleContext, AbortQueryStopsBetweenEntities) {
    for (int allowed : {0, 2, 100}) {
        OdDbDatabasePtr db = lineDatabase(3, 5);
        OdSmartPtr<CountingAbortContext> ctx(new CountingAbortContext);
        ctx->m_allowed = allowed;
        ctx->setDatabase(db.get());
        Canvas canvas(db.get());
        canvas.device->setUserGiContext(ctx.get());
        // With a single thread the entities are drawn one after another, so the number of
        // permitted questions settles how many lines appear.
        odGsSetProperty(canvas.device.get(), L"MaxRegenThreads", OdVariant(std::int16_t(1)));
        canvas.helper = OdDbGsManager::setupLayoutViews(db->getModelSpaceId(), canvas.device.get(), ctx.get());
        canvas.view()->setView(OdGePoint3d(49.75, 50.25, 1), OdGePoint3d(49.75, 50.25, 0), OdGeVector3d(0, 1, 0), 100, 100);
        canvas.update();
        // Counts the lines that show green at their middle. An allowance of 100 is more than the
        // five lines need, hence the min below.
        int drawn = 0;
        for (int i = 0; i < 5; ++i)
            if (canvas.at(50, 20 + i * 10) == 0x00FF00u)
                ++drawn;
        EXPECT_EQ(std::min(allowed, 5), drawn) << "allowed " << allowed;
        // A lower bound only, since the context may also be asked at other moments than before an
        // entity.
        EXPECT_GE(ctx->m_asked.load(), std::min(allowed, 5)) << "asked before each entity";
    }
}

TEST(PlotStyleContext, LineWeightConfigurationAndTextQuality) {
    OdDbDatabasePtr db = lineDatabase(1);
    db->setTEXTQLTY(30);
    OdGiContextForDbDatabasePtr ctx = OdGiContextForDbDatabase::createObject();
    // The same context object is asked before and after it gets a drawing, to show that 50 is only
    // the fallback and TEXTQLTY takes over.
    EXPECT_EQ(50u, ctx->textQuality()) << "without a drawing";
    ctx->setDatabase(db.get());
    EXPECT_EQ(30u, ctx->textQuality());
    EXPECT_EQ(1u, ctx->lineWeightConfiguration(OdGiContext::kPointLineWeight));
    EXPECT_EQ(2u, ctx->lineWeightConfiguration(OdGiContext::kLineCapStyle));
    EXPECT_EQ(2u, ctx->lineWeightConfiguration(OdGiContext::kLineJoinStyle));
    EXPECT_FALSE(ctx->regenAbort());
}


// Rows a vertical run of ink covers across a horizontal line.
int inkRows(const Canvas& canvas, int column) {
    // Anything but 0 counts as ink, so this works only on a black background, and for a single
    // level line the result is its width in pixels.
    int rows = 0;
    for (int y = 0; y < 200; ++y)
        if (canvas.pixel(column, y) != 0)
            ++rows;
    return rows;
}

TEST(PlotDeviceProperties, DpiSetsTheLineweightsWidthAndThreadsCanBeTurnedOff) {
    OdDbDatabasePtr db = lineDatabase(3);
    OdDbLinePtr line = OdDbLine::cast(
        OdDbBlockTableRecord::cast(db->getModelSpaceId().openObject())->entityIds().front().openObject(OdDb::kForWrite));
    line->setLineWeight(OdDb::kLnWt100);
    // Letting go of the pointer ends the write access before the canvases below draw the line.
    line = OdDbLinePtr();
    // Rows are mm / 25.4 x dpi: 1 mm gives 3.8 at 96 dpi and 11.8 at 300, rounded to 4 and 12. A
    // DPI of 0 is expected to draw as 96 does.
    struct Case {
        int dpi;
        int rows;
    } cases[] = {{0, 4}, {96, 4}, {300, 12}};
    for (const Case& c : cases) {
        Canvas canvas(db.get());
        odGsSetProperty(canvas.device.get(), L"PlotLineweights", true);
        odGsSetProperty(canvas.device.get(), L"DPI", OdVariant(std::int32_t(c.dpi)));
        odGsSetProperty(canvas.device.get(), L"EnableMultithread", false);
        EXPECT_EQ(1u, canvas.device->regenThreads());
        canvas.update();
        EXPECT_NEAR(c.rows, inkRows(canvas, 100), 1) << "1 mm at " << c.dpi << " dpi";
    }
}


TEST(PlotStyleContext, ColourDependentLineweightsWidenAPlotsLines) {
    OdPsPlotStyleTablePtr table = OdPsPlotStyleTable::createObject();
    ASSERT_EQ(eOk, table->load(sampleCtb()));
    // At 300 dpi the style's 0.50 mm gives 5.9 rows and the default 0.25 mm gives 3. ACI 1 widens
    // only in a plot; the style of ACI 2 has weight entry 0.00, so its line keeps the drawing's
    // width.
    struct Case {
        std::int16_t aci;
        bool plot;
        int rows;
    } cases[] = {{1, true, 6}, {1, false, 3}, {2, true, 3}};  // the drawing's default lineweight is 0.25 mm
    for (const Case& c : cases) {
        OdDbDatabasePtr db = lineDatabase(c.aci);
        db->setPSTYLEMODE(true);
        Canvas canvas(db.get());
        canvas.ctx->setPlotGeneration(c.plot);
        canvas.ctx->loadPlotStyleTable(table.get());
        odGsSetProperty(canvas.device.get(), L"PlotLineweights", true);
        odGsSetProperty(canvas.device.get(), L"DPI", OdVariant(std::int32_t(300)));
        canvas.update();
        EXPECT_NEAR(c.rows, inkRows(canvas, 100), 1) << "aci " << c.aci << " plot " << c.plot;
    }
}

}  // namespace
