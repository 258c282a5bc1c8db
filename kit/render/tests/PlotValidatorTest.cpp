// The plot-settings validator over the platform's printers: a private CUPS server's queues, the
// built-in PDF printer and "None"; papers by canonical and locale name; the setters and their refusals.
#include <gtest/gtest.h>

#include <algorithm>

#include "kit/db/DbHostAppServices.h"
#include "kit/io/KitStartup.h"
#include "kit/render/GsModule.h"
#include "kit/render/PlotPrinters.h"
#include "platform/print/tests/CupsFixture.h"

namespace {

using OdPs = OdDbPlotSettings;

// Runs the plot-settings validator against real print queues, with a new server and a new settings
// object for each test. Calls go through the validator, and results are read back from its lists
// or from the settings object, so a refusal can also be checked for leaving the settings as they
// were. The validator keeps its device list until refreshLists, so queues have to exist before the
// first read. The papers on offer follow the device last set with setPlotCfgName.
class PlotValidatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both queues are added before anything reads the printers; a queue that came after the
        // first listing would stay out of it until refreshLists.
        m_server.AddEverywhereQueue();
        m_server.AddLetterOnlyQueue();
        odKitInitialize();
        odRenderRegisterModules();
        odDbSetPlotDeviceSource(odPlotPrinterSource());
        m_ps = OdDbPlotSettings::createObject();
        m_validator = m_services.plotSettingsValidator();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use the pointer
        // unchecked.
        ASSERT_NE(m_validator, nullptr);
    }
    // Members are built in this order and destroyed in reverse, so the server is up before the
    // services and settings and outlives them.
    np::print::testing::CupsServer m_server;
    OdDbHostAppServices m_services;
    OdDbPlotSettingsPtr m_ps;
    // Obtained from m_services and not deleted here.
    OdDbPlotSettingsValidator* m_validator = nullptr;
};

TEST_F(PlotValidatorTest, ListsNoneThenThePrintersInTheSpoolersOrder) {
    OdArray<OdString> devices;
    m_validator->plotDeviceList(devices);
    // The four are None, Office, LetterOnly and Print to PDF. Stopping here on a wrong count also
    // keeps devices[0] and back() off an empty array.
    ASSERT_EQ(devices.size(), 4u);
    EXPECT_EQ(devices[0], L"None");
    EXPECT_EQ(devices.back(), L"Print to PDF");
    // The two queues are searched for rather than indexed, so only the first and last places are
    // fixed.
    EXPECT_NE(std::find(devices.begin(), devices.end(), OdString(L"Office")), devices.end());
    EXPECT_NE(std::find(devices.begin(), devices.end(), OdString(L"LetterOnly")), devices.end());

    // "None" has the one paper "none_user_media".
    ASSERT_EQ(eOk, m_validator->setPlotCfgName(m_ps.get(), L"None"));
    OdArray<OdString> media;
    ASSERT_EQ(eOk, m_validator->canonicalMediaNameList(m_ps.get(), media));
    EXPECT_EQ(media, (OdArray<OdString>{L"none_user_media"}));

    // A queue added later shows after refreshLists.
    ASSERT_EQ(m_server.Lpadmin({"-p", "Later", "-E", "-v", "file:///dev/null", "-m", "raw"}), 0);
    // The array still holds the first listing; a count of 4 again shows the call replaces its
    // content, as appending would give 8.
    m_validator->plotDeviceList(devices);
    EXPECT_EQ(devices.size(), 4u) << "the lists are kept until refreshed";
    m_validator->refreshLists(m_ps.get());
    m_validator->plotDeviceList(devices);
    EXPECT_EQ(devices.size(), 5u);
}

TEST_F(PlotValidatorTest, PapersComeFromTheDeviceWithLocaleNamesSizesAndMargins) {
    ASSERT_EQ(eOk, m_validator->setPlotCfgName(m_ps.get(), L"LetterOnly", L"na_letter_8.5x11in"));
    OdArray<OdString> media;
    ASSERT_EQ(eOk, m_validator->canonicalMediaNameList(m_ps.get(), media));
    EXPECT_EQ(media, (OdArray<OdString>{L"na_letter_8.5x11in"}));
    EXPECT_EQ(m_validator->getLocaleMediaName(m_ps.get(), 0), L"Letter");
    EXPECT_EQ(m_validator->getLocaleMediaName(m_ps.get(), L"na_letter_8.5x11in"), L"Letter");
    // The device has one paper, so index 1 is just past the end; the answer is an empty name.
    EXPECT_EQ(m_validator->getLocaleMediaName(m_ps.get(), 1), L"");
    EXPECT_EQ(m_ps->getPlotCfgName(), L"LetterOnly");
    double w = 0, h = 0, left = 0, bottom = 0, right = 0, top = 0;
    m_ps->getPlotPaperSize(w, h);
    // Sizes come back in millimetres: 8.5 x 25.4 = 215.9 and 11 x 25.4 = 279.4.
    EXPECT_NEAR(w, 215.9, 0.01);
    EXPECT_NEAR(h, 279.4, 0.01);
    m_ps->getPlotPaperMargins(left, bottom, right, top);
    // The PPD's imageable area 18 36 594 756 of 612 x 792 points.
    EXPECT_NEAR(left, 6.35, 0.01);
    // Left and bottom are the area's own corner: 18 and 36 points, at 25.4 / 72 mm each, give 6.35
    // and 12.7. Right and top are what remains beyond it: 612 - 594 = 18 and 792 - 756 = 36
    // points.
    EXPECT_NEAR(bottom, 12.7, 0.01);
    EXPECT_NEAR(right, 6.35, 0.01);
    EXPECT_NEAR(top, 12.7, 0.01);

    ASSERT_EQ(eOk, m_validator->setPlotCfgName(m_ps.get(), L"Print to PDF", L"iso_a4_210x297mm"));
    EXPECT_EQ(m_validator->getLocaleMediaName(m_ps.get(), L"iso_a4_210x297mm"), L"A4");
}

// Each setter: its answer and what it leaves in the plot settings.
TEST_F(PlotValidatorTest, SettersAnswerOkOrRefuse) {
    // The first rows of the table depend on this start: their refusals must leave this device and
    // paper in place.
    ASSERT_EQ(eOk, m_validator->setPlotCfgName(m_ps.get(), L"Print to PDF", L"iso_a4_210x297mm"));
    struct Case {
        const char* what;
        std::function<OdResult()> set;
        OdResult expected;
        std::function<bool()> holds;
    };
    OdPs* ps = m_ps.get();
    OdDbPlotSettingsValidator* v = m_validator;
    // The rows share one settings object and run in order, so moving one can break others. A3 set
    // by "media of the device" is the paper the next row keeps; LetterOnly lacks A3, so the row
    // after that falls to Letter.
    const Case cases[] = {
        {"unknown device", [&] { return v->setPlotCfgName(ps, L"NoSuchPrinter"); }, eInvalidInput,
         [&] { return ps->getPlotCfgName() == L"Print to PDF"; }},
        {"paper the device lacks", [&] { return v->setPlotCfgName(ps, L"LetterOnly", L"iso_a4_210x297mm"); },
         eInvalidInput, [&] { return ps->getPlotCfgName() == L"Print to PDF"; }},
        {"unknown media", [&] { return v->setCanonicalMediaName(ps, L"iso_a9_37x52mm_nope"); }, eInvalidInput,
         [&] { return ps->getCanonicalMediaName() == L"iso_a4_210x297mm"; }},
        {"media of the device", [&] { return v->setCanonicalMediaName(ps, L"iso_a3_297x420mm"); }, eOk,
         [&] { return ps->getCanonicalMediaName() == L"iso_a3_297x420mm"; }},
        {"empty media keeps a paper the device has",
         [&] { return v->setPlotCfgName(ps, L"Print to PDF"); }, eOk,
         [&] { return ps->getCanonicalMediaName() == L"iso_a3_297x420mm"; }},
        {"empty media on a device without it takes its first",
         [&] { return v->setPlotCfgName(ps, L"LetterOnly"); }, eOk,
         [&] { return ps->getCanonicalMediaName() == L"na_letter_8.5x11in"; }},
        {"rotation", [&] { return v->setPlotRotation(ps, OdPs::k90degrees); }, eOk,
         [&] { return ps->plotRotation() == OdPs::k90degrees; }},
        {"plot type window", [&] { return v->setPlotType(ps, OdPs::kWindow); }, eOk,
         [&] { return ps->plotType() == OdPs::kWindow; }},
        {"window area given the wrong way round", [&] { return v->setPlotWindowArea(ps, 10, 20, 0, 5); }, eOk,
         [&] {
             double a, b, c, d;
             ps->getPlotWindowArea(a, b, c, d);
             // The corners are sorted per axis: x 10 and 0 become 0 and 10, y 20 and 5 become 5
             // and 20.
             return a == 0 && b == 5 && c == 10 && d == 20;
         }},
        {"centred", [&] { return v->setPlotCentered(ps, true); }, eOk, [&] { return ps->plotCentered(); }},
        {"custom scale", [&] { return v->setCustomPrintScale(ps, 1, 300); }, eOk,
         [&] {
             double n, d;
             ps->getCustomPrintScale(n, d);
             return n == 1 && d == 300;
         }},
        {"zero denominator", [&] { return v->setCustomPrintScale(ps, 1, 0); }, eInvalidInput,
         [&] {
             double n, d;
             ps->getCustomPrintScale(n, d);
             // 300 is left from the row before, so the refused call changed nothing.
             return d == 300;
         }},
        {"scale to fit", [&] { return v->setStdScaleType(ps, 0); }, eOk,
         [&] { return ps->useStandardScale() && ps->stdScaleType() == 0; }},
        {"no standard scale", [&] { return v->setUseStandardScale(ps, false); }, eOk,
         [&] { return !ps->useStandardScale(); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.set(), c.expected) << c.what;
        // Checked after refusals too, where it shows the earlier value survived.
        EXPECT_TRUE(c.holds()) << c.what;
    }
}

TEST_F(PlotValidatorTest, PaperUnitsLeaveTheImageOriginAsStored) {
    // Written straight to the settings, without the validator, so the loop starts from a known
    // origin.
    m_ps->setPaperImageOrigin(OdGePoint2d(10, 20));
    for (auto units : {OdPs::kInches, OdPs::kPixels, OdPs::kMillimeters}) {
        ASSERT_EQ(eOk, m_validator->setPlotPaperUnits(m_ps.get(), units));
        EXPECT_EQ(m_ps->plotPaperUnits(), units);
        // Converting the origin with the units would show here: 10 mm would read about 0.39 in
        // inches.
        EXPECT_EQ(m_ps->getPaperImageOrigin(), OdGePoint2d(10, 20));
    }
}

TEST_F(PlotValidatorTest, ClosestMediaBySizeAndUnits) {
    // The candidates are the current device's papers, so the device is set first.
    ASSERT_EQ(eOk, m_validator->setPlotCfgName(m_ps.get(), L"Print to PDF", L"iso_a4_210x297mm"));
    struct Case {
        double w, h;
        OdPs::PlotPaperUnits units;
        const wchar_t* expected;
    };
    // The first size is A3 turned on its side, so width and height may match either way round. The
    // last two are near misses, 2 and 3 mm over A4 and 0.2 inch over 11 x 17, and still find their
    // paper.
    for (const Case& c : {Case{420, 297, OdPs::kMillimeters, L"iso_a3_297x420mm"},
                          Case{8.5, 11, OdPs::kInches, L"na_letter_8.5x11in"},
                          Case{212, 300, OdPs::kMillimeters, L"iso_a4_210x297mm"},
                          Case{11, 17.2, OdPs::kInches, L"na_ledger_11x17in"}}) {
        ASSERT_EQ(eOk, m_validator->setClosestMediaName(m_ps.get(), c.w, c.h, c.units, true));
        EXPECT_EQ(m_ps->getCanonicalMediaName(), c.expected) << c.w << " x " << c.h;
    }
    // A Letter-only printer has nothing closer to A4 than Letter.
    ASSERT_EQ(eOk, m_validator->setPlotCfgName(m_ps.get(), L"LetterOnly"));
    ASSERT_EQ(eOk, m_validator->setClosestMediaName(m_ps.get(), 210, 297, OdPs::kMillimeters, true));
    EXPECT_EQ(m_ps->getCanonicalMediaName(), L"na_letter_8.5x11in");
    // A zero width is refused instead of being matched to the nearest paper.
    EXPECT_EQ(eInvalidInput, m_validator->setClosestMediaName(m_ps.get(), 0, 297, OdPs::kMillimeters, true));
}

}  // namespace
