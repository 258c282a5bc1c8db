// Colours, layers, linetypes and lineweights as they reach the pixels of a bitmap device.
#include <gtest/gtest.h>

#include "kit/render/tests/RenderTestDb.h"

using namespace kgfx_test;

namespace {

// One row of the table below. The test puts layerAci on the layer "Inner" and entityColor on a
// single line, so layerAci has no bearing on a row with onLayerZero set: that line is not on
// "Inner" at all. In such a row the colour can only come from the reference's layer, as in the row
// that expects magenta.
struct ColorCase {
    const char* name;
    OdCmColor entityColor;
    std::int16_t layerAci;   // colour of the entity's layer
    bool inBlock;            // drawn inside a block reference coloured blue (5) on layer "Outer" (magenta)
    bool onLayerZero;        // the entity sits on layer "0"
    std::uint32_t expected;  // 0xRRGGBB on a black background
};

// Holds no state; it only hands each row to the TEST_P below. The plain TESTs that share the suite
// name do not use this class, and the rows run under "Cases/RenderColors".
class RenderColors : public testing::TestWithParam<ColorCase> {};

// Builds a fresh drawing for each row, with one horizontal line either straight in model space or
// inside a block that a reference brings in, then reads one pixel on the line and one ten units
// off it.
TEST_P(RenderColors, ResolveToThePaletteOrTrueColour) {
    const ColorCase& c = GetParam();
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbObjectId layer = addLayer(db.get(), L"Inner", c.layerAci);
    OdDbObjectId outer = addLayer(db.get(), L"Outer", 6);
    OdDbLinePtr line = makeLine(10, 50, 90, 50);
    // The defaults go in first, so that the layer and colour set after them are the ones that
    // stand.
    line->setDatabaseDefaults(db.get());
    line->setLayer(c.onLayerZero ? db->getLayerZeroId() : layer);
    line->setColor(c.entityColor);
    // The reference's own colour (5, blue) and its layer's colour (6, magenta) differ on purpose:
    // the pixel then tells whether the line took its colour from the reference itself (by block)
    // or from the reference's layer (by layer on layer "0").
    if (c.inBlock) {
        OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite));
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
        block->setName(L"B");
        // The block joins the table before the reference is made, because the reference names it
        // by the id returned here.
        OdDbObjectId blockId = blocks->add(block.get());
        block->appendOdDbEntity(line.get());
        OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
        ref->setDatabaseDefaults(db.get());
        ref->setBlockTableRecord(blockId);
        ref->setLayer(outer);
        ref->setColorIndex(5);
        openBlock(db->getModelSpaceId())->appendOdDbEntity(ref.get());
    } else {
        openBlock(db->getModelSpaceId())->appendOdDbEntity(line.get());
    }
    Canvas canvas(db.get());
    canvas.update();
    EXPECT_EQ(c.expected, canvas.at(50, 50)) << c.name;
    EXPECT_EQ(0u, canvas.at(50, 60)) << "nothing off the line";
}

// In the first two rows the layer is green (3), so a line that wrongly followed its layer would
// show 0x00FF00. The true colour 10, 200, 30 is 0A, C8, 1E in hexadecimal, hence 0x0AC81E. In the
// last row the line's own layer is cyan (4), and neither the blue nor the magenta of the reference
// may replace it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderColors,
    testing::Values(ColorCase{"aci red", OdCmColor::fromACI(1), 3, false, false, 0xFF0000},
                    ColorCase{"true colour", OdCmColor::fromRGB(10, 200, 30), 3, false, false, 0x0AC81E},
                    ColorCase{"by layer", OdCmColor(OdCmEntityColor::kByLayer), 3, false, false, 0x00FF00},
                    ColorCase{"foreground on dark", OdCmColor::fromACI(7), 3, false, false, 0xFFFFFF},
                    ColorCase{"by block inside a blue reference", OdCmColor(OdCmEntityColor::kByBlock), 3,
                              true, false, 0x0000FF},
                    ColorCase{"by layer on layer 0 takes the reference's layer",
                              OdCmColor(OdCmEntityColor::kByLayer), 3, true, true, 0xFF00FF},
                    ColorCase{"by layer on its own layer inside a block",
                              OdCmColor(OdCmEntityColor::kByLayer), 4, true, false, 0x00FFFF}),
    [](const testing::TestParamInfo<ColorCase>& info) {
        std::string n = info.param.name;
        // Googletest accepts only letters, digits and underscores in these names, and they must
        // differ from one another after the replacement too: "aci red" becomes "aci_red". The cast
        // matters because isalnum is undefined for a negative char.
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

// Colour 7 has no fixed value: the table above expects white for it on black, and here, on a white
// background, the same index must come out black.
TEST(RenderColors, ForegroundFollowsTheBackground) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbLinePtr line = makeLine(10, 50, 90, 50);
    line->setDatabaseDefaults(db.get());
    line->setColorIndex(7);
    openBlock(db->getModelSpaceId())->appendOdDbEntity(line.get());
    Canvas light(db.get(), 200, 200, ODRGB(255, 255, 255));
    light.update();
    EXPECT_EQ(0x000000u, light.at(50, 50));
    EXPECT_EQ(0xFFFFFFu, light.at(50, 70));
}

TEST(RenderLayers, FrozenAndOffLayersHideTheirEntities) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbObjectId on = addLayer(db.get(), L"On", 1);
    OdDbObjectId off = addLayer(db.get(), L"Off", 2);
    OdDbObjectId frozen = addLayer(db.get(), L"Frozen", 3);
    OdDbLayerTableRecord::cast(off.openObject(OdDb::kForWrite))->setIsOff(true);
    OdDbLayerTableRecord::cast(frozen.openObject(OdDb::kForWrite))->setIsFrozen(true);
    // The lines lie at y = 20, 40 and 60 in the order of the list below, so the three checks at
    // the end read the on, off and frozen layers in turn.
    double y = 20;
    for (OdDbObjectId layer : {on, off, frozen}) {
        OdDbLinePtr l = makeLine(10, y, 90, y);
        l->setDatabaseDefaults(db.get());
        l->setLayer(layer);
        openBlock(db->getModelSpaceId())->appendOdDbEntity(l.get());
        y += 20;
    }
    Canvas canvas(db.get());
    canvas.update();
    EXPECT_EQ(0xFF0000u, canvas.at(50, 20));
    EXPECT_EQ(0u, canvas.at(50, 40));
    EXPECT_EQ(0u, canvas.at(50, 60));
}

// With the scale of 2 the pattern repeats every 20 units from the line's start: dashes cover 0 to
// 10, 20 to 30 and 40 to 50, gaps the stretches between. Without the scale the period would be 10,
// and x = 8 would already fall in a gap.
TEST(RenderLinetypes, DashesFollowThePatternTimesTheScales) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbObjectId dashed = addLinetype(db.get(), L"DASHED", {5, -5});
    OdDbLinePtr l = makeLine(0, 50, 100, 50);
    l->setDatabaseDefaults(db.get());
    l->setColorIndex(1);
    l->setLinetype(dashed);
    l->setLinetypeScale(2);  // dash 10, gap 10
    openBlock(db->getModelSpaceId())->appendOdDbEntity(l.get());
    Canvas canvas(db.get());
    canvas.update();
    // Each sample, here and in the gaps, stays at least 2 units away from the end of a dash, so
    // rounding to pixels there cannot change the answer.
    for (double x : {2.0, 5.0, 8.0, 22.0, 45.0})
        EXPECT_EQ(0xFF0000u, canvas.at(x, 50)) << "dash at " << x;
    for (double x : {12.0, 15.0, 18.0, 35.0, 55.0})
        EXPECT_EQ(0u, canvas.at(x, 50)) << "gap at " << x;
}

// 2 mm at 96 dpi is 2 / 25.4 * 96, about 7.56 pixels, so the line reaches about 3.8 pixels to each
// side of its centre. At two pixels per unit, y = 51.5 is 3 pixels off and inside, y = 53 is 6
// pixels off and outside.
TEST(RenderLineweights, ShownOnlyWhenTheDisplayIsOn) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbLinePtr l = makeLine(10, 50, 90, 50);
    l->setDatabaseDefaults(db.get());
    l->setColorIndex(1);
    l->setLineWeight(OdDb::kLnWt200);  // 2 mm: about 7.5 pixels at 96 dpi
    openBlock(db->getModelSpaceId())->appendOdDbEntity(l.get());
    Canvas canvas(db.get());
    canvas.ctx->setLineWeightDisplay(0);
    canvas.update();
    EXPECT_EQ(0u, canvas.at(50, 51.5)) << "one pixel wide without lineweight display";
    canvas.ctx->setLineWeightDisplay(1);
    // Only a display setting has changed, not the drawing, so the device is told that its picture
    // is out of date before the next update.
    canvas.device->invalidate();
    canvas.update();
    EXPECT_EQ(0xFF0000u, canvas.at(50, 51.5)) << "3 pixels off the centre is inside a 7.5 pixel line";
    EXPECT_EQ(0u, canvas.at(50, 53)) << "6 pixels off is outside";
    // The device's "PlotLineweights" shows them with the drawing's display off too.
    canvas.ctx->setLineWeightDisplay(0);
    // The display was switched off again just above, so a wide line in this last picture can only
    // be due to this property.
    odGsSetProperty(canvas.device.get(), L"PlotLineweights", true);
    canvas.device->invalidate();
    canvas.update();
    EXPECT_EQ(0xFF0000u, canvas.at(50, 51.5));
}

}  // namespace

#include "kit/db/DbHatch.h"

namespace {

// The loop spans x = 10 to 90. At x = 12 the gradient has run 2 / 80 of its way, which gives about
// 249 red and 6 blue; x = 88 mirrors that, and x = 50 is halfway, near 128. The limits of 230, 25
// and 20 leave room for a gradient painted in steps.
TEST(RenderHatches, GradientRunsFromItsFirstColourToItsLast) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbHatchPtr h = OdDbHatch::createObject();
    h->setDatabaseDefaults(db.get());
    h->setGradient(L"LINEAR", {{0, OdCmColor::fromRGB(255, 0, 0)}, {1, OdCmColor::fromRGB(0, 0, 255)}}, 0);
    h->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline,
                  {OdGePoint2d(10, 10), OdGePoint2d(90, 10), OdGePoint2d(90, 90), OdGePoint2d(10, 90)}, {});
    openBlock(db->getModelSpaceId())->appendOdDbEntity(h.get());
    Canvas canvas(db.get());
    canvas.update();
    std::uint32_t left = canvas.at(12, 50), middle = canvas.at(50, 50), right = canvas.at(88, 50);
    EXPECT_GT((left >> 16) & 0xFF, 230u);
    EXPECT_LT(left & 0xFF, 25u);
    EXPECT_GT(right & 0xFF, 230u);
    EXPECT_LT((right >> 16) & 0xFF, 25u);
    EXPECT_NEAR(128.0, double((middle >> 16) & 0xFF), 20.0);
    EXPECT_EQ(canvas.at(50, 20), canvas.at(50, 80)) << "constant across the direction";
    EXPECT_EQ(0u, canvas.at(95, 50)) << "nothing outside the loop";
}

}  // namespace

namespace {

// Everything black, as the view's monochrome display asks.
class ToBlack : public OdColorConverterCallback {
public:
    // Clears the three colour bytes and keeps the top one: 0xFF123456 becomes 0xFF000000.
    ODCOLORREF convert(ODCOLORREF c) const override { return c & 0xFF000000u; }
};

TEST(RenderColors, ConverterAndPolicyMapEveryDrawnColour) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    for (std::int16_t aci : {1, 3, 5}) {
        OdDbLinePtr l = makeLine(10, 20.0 * aci, 90, 20.0 * aci);
        l->setDatabaseDefaults(db.get());
        l->setColorIndex(aci);
        openBlock(db->getModelSpaceId())->appendOdDbEntity(l.get());
    }
    Canvas canvas(db.get(), 200, 200, ODRGB(255, 255, 255));
    OdSmartPtr<ToBlack> conv(new ToBlack);
    canvas.device->properties()->putAt(L"ColorConverter", conv.get());
    canvas.update();
    for (double y : {20.0, 60.0, 100.0})
        EXPECT_EQ(0x000000u, canvas.at(50, y)) << y;
    // The background is not passed through the converter, which would have made it black like the
    // lines.
    EXPECT_EQ(0xFFFFFFu, canvas.at(50, 40));
    // The converter has to go before the policy is tried: it would still turn the red line black,
    // and the grey of 76 (0.2989 * 255, rounded) could not appear.
    canvas.device->properties()->remove(L"ColorConverter");
    odGsSetProperty(canvas.device.get(), L"ColorPolicy", std::int32_t(2));  // grey shades
    canvas.device->invalidate();
    canvas.update();
    std::uint32_t red = canvas.at(50, 20);
    EXPECT_EQ((red >> 16) & 0xFF, red & 0xFF) << "a grey";
    EXPECT_EQ(76u, red & 0xFF) << "0.2989 of full red";
}

}  // namespace

#include <filesystem>
#include <fstream>

#include "kit/db/DbRasterImage.h"
#include "kit/db/DbRasterImageDef.h"
#include "platform/gdi/ImageCodec.h"

namespace {

TEST(RenderImages, RasterImagesShowTheirFileAndAMissingFileItsFrame) {
    std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "kgfx_images";
    std::filesystem::create_directories(dir);
    std::filesystem::path png = dir / "two.png";
    // Both rows are alike, so the test does not depend on which row of the file ends up at the
    // top.
    const std::uint32_t pixels[4] = {0xFFFF0000, 0xFF0000FF, 0xFFFF0000, 0xFF0000FF};  // red | blue
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(np::gdi::EncodePng(pixels, 2, 2, 2, false, bytes));
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before any drawing reads it.
    std::ofstream(png, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    for (bool present : {true, false}) {
        SCOPED_TRACE(present ? "file present" : "file missing");
        OdDbDatabasePtr db = odDbCreateDatabase(true);
        OdDbRasterImageDefPtr def = OdDbRasterImageDef::createObject();
        def->setSourceFileName(OdString::fromUtf8((present ? png : dir / "missing.png").string()));
        def->setSize(OdGePoint2d(2, 2));
        OdDbObjectId defId = db->addOdDbObject(def.get());
        OdDbRasterImagePtr img = OdDbRasterImage::createObject();
        img->setDatabaseDefaults(db.get());
        // This colour matters in the second pass, where the frame is drawn in it; with the file
        // present the colours checked are those of the file.
        img->setColorIndex(3);
        img->setImageDefId(defId);
        img->setImageSize(OdGePoint2d(2, 2));
        // The whole image 40 x 40 from (10, 10): each pixel 20 units.
        img->setOrientation(OdGePoint3d(10, 10, 0), OdGeVector3d(40, 0, 0), OdGeVector3d(0, 40, 0));
        openBlock(db->getModelSpaceId())->appendOdDbEntity(img.get());
        Canvas canvas(db.get());
        canvas.update();
        if (present) {
            // The left pixel covers x = 10 to 30 and the right one 30 to 50, so 18 is red, 42 is
            // blue and 55 lies past the image.
            EXPECT_EQ(0xFF0000u, canvas.at(18, 30));
            EXPECT_EQ(0x0000FFu, canvas.at(42, 30));
            EXPECT_EQ(0u, canvas.at(55, 30)) << "nothing beyond the image";
        } else {
            EXPECT_EQ(0u, canvas.at(18, 30));
            // (30, 10) is the middle of the lower edge; the check before it shows that the inside
            // stays empty.
            EXPECT_EQ(0x00FF00u, canvas.at(30, 10)) << "the frame in the image's colour";
        }
    }
}

}  // namespace

namespace {

// Each case draws a red line over black, so the red left in the pixel is the alpha that took
// effect: 255 * 128 / 255 = 128 for an alpha of 128. In the block case the line has no alpha of
// its own and takes the 128 set on the reference.
TEST(RenderTransparency, EntitiesAndLayersAreDrawnSeeThrough) {
    struct Case {
        const char* name;
        OdCmTransparency entity;
        std::uint8_t layerAlpha;
        bool inBlock;
        int expectRed;  // over black
    };
    const Case cases[] = {
        {"opaque", OdCmTransparency(OdCmTransparency::kByLayer), 255, false, 255},
        {"entity alpha", OdCmTransparency(std::uint8_t(128)), 255, false, 128},
        {"by layer", OdCmTransparency(OdCmTransparency::kByLayer), 64, false, 64},
        {"by block", OdCmTransparency(OdCmTransparency::kByBlock), 255, true, 128},
    };
    for (const Case& c : cases) {
        OdDbDatabasePtr db = odDbCreateDatabase(true);
        OdDbObjectId layer = addLayer(db.get(), L"SEE", 1);
        // At 255 the layer keeps the transparency it was created with, so the opaque case also
        // covers a layer on which none was ever set.
        if (c.layerAlpha != 255)
            OdDbLayerTableRecord::cast(layer.openObject(OdDb::kForWrite))->setTransparency(OdCmTransparency(c.layerAlpha));
        OdDbLinePtr l = makeLine(10, 50, 90, 50);
        l->setLayer(layer);
        l->setColorIndex(1);
        l->setTransparency(c.entity);
        if (!c.inBlock) {
            openBlock(db->getModelSpaceId())->appendOdDbEntity(l.get());
        } else {
            OdDbBlockTableRecordPtr b = OdDbBlockTableRecord::createObject();
            b->setName(L"B");
            OdDbObjectId bid = OdDbSymbolTable::cast(db->getBlockTableId().openObject(OdDb::kForWrite))->add(b.get());
            b->appendOdDbEntity(l.get());
            OdDbBlockReferencePtr r = OdDbBlockReference::createObject();
            r->setBlockTableRecord(bid);
            r->setTransparency(OdCmTransparency(std::uint8_t(128)));
            openBlock(db->getModelSpaceId())->appendOdDbEntity(r.get());
        }
        Canvas canvas(db.get());
        canvas.update();
        std::uint32_t px = canvas.at(50, 50);
        // The pixel is 0xRRGGBB, so the shift leaves red alone. The tolerance of 2 allows for
        // rounding in the blend, while green and blue must be exactly zero.
        EXPECT_NEAR(c.expectRed, int(px >> 16), 2) << c.name;
        EXPECT_EQ(0u, px & 0xFFFF) << c.name;
    }
}

}  // namespace
