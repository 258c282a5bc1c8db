// The measure and drawing settings hub: sizes that follow the zoom, observers and the stored values.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/PVConfigMgr.h"
#include "app/tests/FolderWriteWatch.h"
#include "platform/core/IniFile.h"
#include "platform/core/Path.h"
#include "view/tests/EditorTestSupport.h"

using namespace editor_test;

namespace {

// Runs the settings hub against a headless view and checks which ids its observers receive, which
// sizes it reports and what lands in the stored settings. Each test builds its own hub over View()
// at 96 dpi, acts on it, and compares the result with CPVConfigMgr::GetInstance(). That settings
// object is shared by the hub and the tests, so SetUp writes the automatic size flags and the
// scale before a test body builds its hub. Observers are identified by the address of a local
// variable, whose value plays no part.
class MeasureNormalParamMgeTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        CPVConfigMgr& cfg = *CPVConfigMgr::GetInstance();
        cfg.m_settingData.measureautosize = 1;
        cfg.isautocloudlinearclen = 1;
        cfg.isautotextfontheight = 1;
        cfg.islineahsautosize = 1;
        cfg.m_settingData.measurescalenum = 1000;
        cfg.m_settingData.measurescaleden = 1000;
    }
};

}  // namespace

TEST_F(MeasureNormalParamMgeTest, ZoomByTwoHalvesTheAutomaticSizesAndSendsInOrder) {
    CMeasureNormalParamMge hub(View(), 96.0);
    const double unit = hub.GetViewUnit();
    ASSERT_GT(unit, 0);
    // The hub derives its sizes in the constructor, so the text size is already 3.5 units before
    // the first UpdateForView.
    EXPECT_FLOAT_EQ(hub.GetMeasureTextSize(), float(3.5 * unit));
    std::vector<int> ids;
    int key = 0;
    hub.Subscribe(&key, [&](int id) { ids.push_back(id); });
    // The zoom changes only the view; the hub takes it over in UpdateForView. At twice the zoom
    // one view unit covers half the drawing length, so every size built on it halves.
    View()->zoom(2);
    hub.UpdateForView(0, View(), 96.0);
    // Comparing whole vectors pins the order and the number of the notices, not just which ids
    // occur.
    EXPECT_EQ(ids, (std::vector<int>{3, 1000, 1, 16, 12, 25}));
    EXPECT_DOUBLE_EQ(hub.GetViewUnit(), unit / 2);
    EXPECT_FLOAT_EQ(hub.GetLineArrowheadSize(), float(5 * unit / 2));
    EXPECT_FLOAT_EQ(CPVConfigMgr::GetInstance()->textfontheight, float(5 * unit / 2)) << "stored as well";

    ids.clear();
    // The view has not moved since the last update, so the unit is the same and nothing may be
    // sent.
    hub.UpdateForView(1, View(), 96.0);
    EXPECT_TRUE(ids.empty());
}

TEST_F(MeasureNormalParamMgeTest, SizesThatFollowTheZoomWaitInMemoryForTheNextSave) {
    CMeasureNormalParamMge hub(View(), 96.0);
    const std::filesystem::path file(np::ResolvePath(CPVConfigMgr::GetFilePath()));
    // The watch starts after the hub is built, so it reports only what the zoom loop writes.
    CFolderWriteWatch watch(file.parent_path());
    // The zoom goes in, out and in again, which gives each update with 0 a changed unit to take
    // over. The update with 3 follows without a further zoom.
    for (double factor : {2.0, 0.5, 3.0}) {
        View()->zoom(factor);
        hub.UpdateForView(0, View(), 96.0);
        hub.UpdateForView(3, View(), 96.0);
    }
    EXPECT_EQ(watch.Written(), std::vector<std::string>{}) << "a zoom writes no file";
    const float textHeight = CPVConfigMgr::GetInstance()->textfontheight;
    EXPECT_FLOAT_EQ(textHeight, hub.GetTextHeight());
    CPVConfigMgr::GetInstance()->Save();
    wchar_t stored[64] = {};
    // Reads the file itself and not the settings object, which would return the value in memory
    // even if Save had written nothing.
    GetPrivateProfileStringW(L"NorvoPlanora", L"textfontheight", L"", stored, 64, CPVConfigMgr::GetFilePath().c_str());
    // An exact comparison on purpose: the stored text must convert back to the same float, so a
    // size rounded to a few decimals fails here.
    EXPECT_EQ(std::wcstof(stored, nullptr), textHeight) << "the save stores the last zoom's size, digits and all";
}

TEST_F(MeasureNormalParamMgeTest, ASetterTellsEveryObserverButItsSender) {
    CMeasureNormalParamMge hub(View(), 96.0);
    int a = 0, b = 0;
    std::vector<int> seenA, seenB;
    hub.Subscribe(&a, [&](int id) { seenA.push_back(id); });
    hub.Subscribe(&b, [&](int) { ADD_FAILURE() << "replaced callback called"; });
    // A second Subscribe under the same key replaces the first callback, which is why two
    // observers are counted after three calls.
    hub.Subscribe(&b, [&](int id) { seenB.push_back(id); });
    EXPECT_EQ(hub.ObserverCount(), 2u);
    // The first argument names the sender, which is left out: only b hears of id 0.
    hub.SetPrecision(&a, 3);
    EXPECT_TRUE(seenA.empty());
    EXPECT_EQ(seenB, std::vector<int>{0});
    EXPECT_EQ(CPVConfigMgr::GetInstance()->m_settingData.measureprecision, 3);
    // The size setters call their caller back too.
    hub.SetMeasureTextSize(&a, 2.5f);
    EXPECT_EQ(seenA, std::vector<int>{1});
}

TEST_F(MeasureNormalParamMgeTest, ObserversMaySubscribeAndUnsubscribeDuringANotification) {
    CMeasureNormalParamMge hub(View(), 96.0);
    int keys[3] = {};
    int calls[3] = {};
    int late = 0;
    int lateCalls = 0;
    // Whichever observer runs first removes the other two and adds a new one.
    for (int i = 0; i < 3; ++i) {
        // The index is captured by value because the loop variable is gone when the callback runs.
        // The arrays and the hub are captured by reference and outlive both notifications.
        hub.Subscribe(&keys[i], [&, i](int) {
            ++calls[i];
            for (int j = 0; j < 3; ++j) {
                if (j != i) {
                    hub.Unsubscribe(&keys[j]);
                }
            }
            // The survivor runs this again in the second notification. The key is the same, so
            // late is replaced and not added twice, and it still counts one call.
            hub.Subscribe(&late, [&](int) { ++lateCalls; });
        });
    }
    hub.NotifyChanged(nullptr, 5);
    // The sum is checked because the test does not depend on which observer the hub calls first.
    EXPECT_EQ(calls[0] + calls[1] + calls[2], 1) << "removed observers are not called";
    EXPECT_EQ(lateCalls, 0) << "an observer added during a notification waits for the next";
    hub.NotifyChanged(nullptr, 6);
    EXPECT_EQ(lateCalls, 1);
}

TEST_F(MeasureNormalParamMgeTest, ScaleRatioAndItsZeroParts) {
    CMeasureNormalParamMge hub(View(), 96.0);
    struct Case {
        int num, den;
        double ratio;
    };
    for (const Case& c : {Case{1000, 1000, 1.0}, Case{1, 100, 100.0}, Case{3, 2, 2.0 / 3.0},
                          Case{0, 100, 1.0}, Case{100, 0, 1.0}, Case{0, 0, 1.0}}) {
        // The parts are changed behind the hub's back, so GetScaleRatio must read them on each
        // call. The ratio is the second part divided by the first: 1 and 100 give 100, 3 and 2
        // give 2/3. A zero in either part gives 1 instead of a division by zero.
        CPVConfigMgr::GetInstance()->m_settingData.measurescalenum = c.num;
        CPVConfigMgr::GetInstance()->m_settingData.measurescaleden = c.den;
        EXPECT_DOUBLE_EQ(hub.GetScaleRatio(), c.ratio) << c.num << "/" << c.den;
    }
}

TEST_F(MeasureNormalParamMgeTest, MeasureColoursAreStoredForTheSessionAndMadeBack) {
    CMeasureNormalParamMge hub(View(), 96.0);
    std::vector<int> ids;
    int key = 0;
    hub.Subscribe(&key, [&](int id) { ids.push_back(id); });
    TPVSettingData& s = CPVConfigMgr::GetInstance()->m_settingData;
    // A marker value: ByBlock must be refused without touching the stored index or sending a
    // notice.
    s.measurelineclrindex = 7;
    hub.SetMeasureLineColor(nullptr, OdCmColor(OdCmEntityColor::kByBlock));
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(s.measurelineclrindex, 7);
    hub.SetMeasureLineColor(nullptr, OdCmColor::fromACI(1));
    EXPECT_EQ(s.measurelineclrindex, 1);
    EXPECT_EQ(s.measurelineclr, 0x00FF00);
    EXPECT_EQ(ids, std::vector<int>{22});
    EXPECT_TRUE(MakeMeasureLineColor().isByACI());
    hub.SetMeasureTextColor(nullptr, OdCmColor::fromRGB(10, 20, 30));
    // Index 0 marks a colour given by its components. They are packed with red in the lowest byte,
    // so 10, 20, 30 is stored as 0x1E140A and blue is read back from the third byte.
    EXPECT_EQ(s.measuretextclrindex, 0);
    EXPECT_EQ(s.measuretextclr, 10 | (20 << 8) | (30 << 16));
    const OdCmColor text = MakeMeasureTextColor();
    EXPECT_TRUE(text.isByColor());
    EXPECT_EQ(text.blue(), 30);
}

TEST_F(MeasureNormalParamMgeTest, StoredCloudColourZeroBecomesMagentaAndIsSaved) {
    CMeasureNormalParamMge hub(View(), 96.0);
    CPVConfigMgr::GetInstance()->cloudlineclr = 0;
    const OdCmColor c = hub.GetCloudLineColor();
    EXPECT_EQ(c.colorIndex(), 6);
    EXPECT_NE(CPVConfigMgr::GetInstance()->cloudlineclr, 0);
    CPVConfigMgr::GetInstance()->cloudlineclr = 0x12345678;  // no colour method behind it
    EXPECT_EQ(hub.GetCloudLineColor().colorIndex(), 6);
    CPVConfigMgr::GetInstance()->dimshapefillclr = 0;
    // For the fill a stored zero means no colour, unlike the cloud line, where zero is replaced by
    // index 6.
    EXPECT_TRUE(hub.GetDimShapeFillColor().isNone());
}

TEST_F(MeasureNormalParamMgeTest, SettingsWindowValuesAreTakenAndAnnouncedOnce) {
    CMeasureNormalParamMge hub(View(), 96.0);
    // The automatic size must be on at the start, or the 0 written below would be no change.
    ASSERT_TRUE(hub.IsMeasureAutoSize());
    std::vector<int> ids;
    int key = 0;
    hub.Subscribe(&key, [&](int id) { ids.push_back(id); });
    TPVSettingData& s = CPVConfigMgr::GetInstance()->m_settingData;
    s.measureautosize = 0;
    s.measuretextsize = 7.5f;
    s.measurearrowheadsize = 9.0f;
    // Set relative to the current precision, so it differs whatever the hub started with.
    s.measureprecision = hub.GetPrecision() + 2;
    hub.UpdateFromSettings(nullptr, View(), 96.0);
    EXPECT_EQ(ids, (std::vector<int>{3, 1000, 2, 1, 0, 22}));
    EXPECT_FALSE(hub.IsMeasureAutoSize());
    EXPECT_FLOAT_EQ(hub.GetMeasureTextSize(), 7.5f);
    EXPECT_FLOAT_EQ(hub.GetMeasureArrowSize(), 9.0f);

    // Unchanged values: the view unit goes to everyone, the closing colour notice to all but the sender.
    ids.clear();
    hub.UpdateFromSettings(&key, View(), 96.0);
    EXPECT_EQ(ids, (std::vector<int>{3, 1000}));
}
