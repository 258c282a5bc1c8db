// The drawing context of print pages: text quality, lineweight answers, the cancel flag as the kit's
// abort request, plot styles by the page setup, and creation through the kit's class registry.
#include "output/CadPrinterContext.h"

#include <gtest/gtest.h>

#include "kit/io/KitStartup.h"
#include "kit/runtime/OdError.h"

namespace {

// Each case writes TEXTQLTY into a fresh drawing and reads it back through the context, which
// raises lower values to 75 and passes higher ones on: 30 gives 75, 90 stays 90.
TEST(CadPrinterContext, TextIsNeverCoarserThanSeventyFive) {
    odKitInitialize();
    struct Case {
        int drawing;
        unsigned printed;
    } cases[] = {{30, 75}, {75, 75}, {90, 90}, {100, 100}};
    for (const Case& c : cases) {
        OdDbDatabasePtr db = odDbCreateDatabase(true, OdDb::kMetric);
        db->setTEXTQLTY(c.drawing);
        CCPContextForDbDatabasePtr ctx = CCPContextForDbDatabase::createObject();
        ctx->setDatabase(db.get());
        EXPECT_EQ(ctx->textQuality(), c.printed) << c.drawing;
    }
    EXPECT_EQ(CCPContextForDbDatabase::createObject()->textQuality(), 75u) << "50 without a drawing, raised";
}

TEST(CadPrinterContext, CancelFlagIsTheAbortRequestAndLineweightsAnswerAsSet) {
    CCPContextForDbDatabasePtr ctx = CCPContextForDbDatabase::createObject();
    EXPECT_FALSE(ctx->regenAbort()) << "no flag";
    std::atomic<int> cancel{0};
    // The context keeps the address of the flag, so the later write of 1 is seen without assigning
    // anything again.
    ctx->abortFlag = &cancel;
    EXPECT_FALSE(ctx->regenAbort());
    cancel = 1;
    EXPECT_TRUE(ctx->regenAbort());
    ctx->pointLineweight = false;
    EXPECT_EQ(ctx->lineWeightConfiguration(OdGiContext::kPointLineWeight), 0u);
    EXPECT_EQ(ctx->lineWeightConfiguration(OdGiContext::kLineCapStyle), 2u);
    EXPECT_EQ(ctx->lineWeightConfiguration(OdGiContext::kLineJoinStyle), 2u);
    // 7 is none of the styles asked above and gets 0, not the 2 that cap and join style answer.
    EXPECT_EQ(ctx->lineWeightConfiguration(static_cast<OdGiContext::LineWeightStyle>(7)), 0u);
}

TEST(CadPrinterContext, PlotStylesOnlyWhenThePageSetupAsksForThem) {
    odKitInitialize();
    OdDbDatabasePtr db = odDbCreateDatabase(true, OdDb::kMetric);
    CCPContextForDbDatabasePtr ctx = CCPContextForDbDatabase::createObject();
    ctx->setDatabase(db.get());
    ctx->setPlotGeneration(true);
    EXPECT_EQ(ctx->plotStyleType(), OdGiContext::kPsNone);
    // This switch counts only while plot generation is on; with generation off, showPlotStyles
    // decides instead.
    ctx->plotPlotStyles = true;
    // The drawing's PSTYLEMODE picks the kind: nonzero means styles by colour, zero styles by
    // name.
    EXPECT_EQ(ctx->plotStyleType(), db->getPSTYLEMODE() ? OdGiContext::kPsByColor : OdGiContext::kPsByName);
    ctx->setPlotGeneration(false);
    EXPECT_EQ(ctx->plotStyleType(), OdGiContext::kPsNone) << "on screen the show switch decides";
    ctx->showPlotStyles = true;
    EXPECT_NE(ctx->plotStyleType(), OdGiContext::kPsNone);
    // A monochrome printer asks named styles for grey.
    OdPsPlotStyleData data;
    ctx->grayscale = 1;
    ctx->plotStyle(OdDbObjectId(), data);
    // Masking with 2 tests that one bit and leaves the others of the policy free.
    EXPECT_EQ(data.colorPolicy() & 2, 2);
}

TEST(CadPrinterContext, MadeThroughTheClassRegistryOnlyWhileRegistered) {
    odKitInitialize();
    // Registration lasts for the whole process, so another test may have left the class
    // registered; the check makes the result independent of test order.
    if (odrxIsClassRegistered(L"CCPContextForDbDatabase")) {
        CCPContextForDbDatabase::rxUninit();
    }
    EXPECT_THROW(odrxCreateObjectAs<CCPContextForDbDatabase>(L"CCPContextForDbDatabase"), OdError);
    // The class stays registered after this test, so later set-up code has to ask before calling
    // rxInit again.
    CCPContextForDbDatabase::rxInit();
    EXPECT_FALSE(odrxCreateObjectAs<CCPContextForDbDatabase>(L"CCPContextForDbDatabase").isNull());
    EXPECT_TRUE(OdGiContextForDbDatabase::cast(
                    odrxCreateObject(L"CCPContextForDbDatabase").get()).get() != nullptr);
}

}  // namespace
