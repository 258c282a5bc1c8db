// The settings copies: where they start from, what they repair and write back, what they announce.
#include <gtest/gtest.h>

#include "app/PVConfigMgr.h"
#include "draw/ToolParamsForCfg.h"
#include "view/MeasureNormalParamMge.h"
#include "view/tests/EditorTestSupport.h"

using namespace editor_test;

namespace {

// The configuration manager is a singleton, so a value one test writes would still be there for
// the next. SetUp therefore puts the keys back to known values before the hub and the settings
// copies are made.
class ToolParamsForCfgTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        CPVConfigMgr& cfg = *CPVConfigMgr::GetInstance();
        cfg.textfontname.clear();
        cfg.textisbold = 0;
        cfg.textisitalics = 0;
        cfg.textclr = 0;
        cfg.isautotextfontheight = 0;
        cfg.hatchcetype = 0;
        cfg.hatchcfillclr = 0;
        cfg.hatchcntransp = 100;
        cfg.mleaderfangletype = 0;
        cfg.cloudlineclr = 0;
        m_view.hub = std::make_shared<CMeasureNormalParamMge>(View(), 96.0);
        // The address of m_key identifies this subscriber; its value is not used. Each announced
        // id is appended, so m_ids holds both the number and the order of announcements.
        m_view.hub->Subscribe(&m_key, [this](int id) { m_ids.push_back(id); });
    }
    CPVConfigMgr& Cfg() { return *CPVConfigMgr::GetInstance(); }

    int m_key = 0;
    std::vector<int> m_ids;
};

}  // namespace

TEST_F(ToolParamsForCfgTest, AnEmptyConfigurationGivesPlainTextCopies) {
    CDESingleTextDataForCfg single(m_view.hub);
    CDEMulLineTextDataForCfg multi(m_view.hub);
    // Both copies are checked through their common base, so one set of expectations covers them.
    // The stored colour code 0 has to read as by layer.
    for (const CDETextBaseParam* text :
         {static_cast<CDETextBaseParam*>(&single), static_cast<CDETextBaseParam*>(&multi)}) {
        EXPECT_TRUE(text->m_fontName.empty());
        EXPECT_EQ(text->m_bold, 0);
        EXPECT_EQ(text->m_italic, 0);
        EXPECT_TRUE(text->m_color.isByLayer());
        EXPECT_DOUBLE_EQ(text->m_height, m_view.hub->GetTextHeight());
    }
}

TEST_F(ToolParamsForCfgTest, StoredTextChoicesAreReadAndWritten) {
    Cfg().textfontname = L"Arial";
    Cfg().textisbold = 1;
    // The key stores the packed colour code, not the index 3; the copy has to unpack it again.
    Cfg().textclr = int(OdCmColor::fromACI(3).color());
    CDESingleTextDataForCfg copy(m_view.hub);
    EXPECT_EQ(copy.m_fontName, L"Arial");
    EXPECT_EQ(copy.m_bold, 1);
    EXPECT_EQ(copy.m_color.colorIndex(), 3);
    copy.SetFontName(L"宋体");
    copy.SetColor(OdCmColor::fromACI(5));
    EXPECT_EQ(Cfg().textfontname, L"宋体");
    EXPECT_EQ(Cfg().textclr, int(OdCmColor::fromACI(5).color()));

    Cfg().textclr = 0x7F000001;  // no colour method behind it
    // The stored code is read when a copy is constructed, so the bad one needs a new copy to show
    // its effect.
    CDESingleTextDataForCfg refused(m_view.hub);
    EXPECT_TRUE(refused.m_color.isByLayer());
    EXPECT_EQ(Cfg().textclr, 0x7F000001) << "the bad code stays stored";
}

TEST_F(ToolParamsForCfgTest, TheSameHeightTwiceAnnouncesOnce) {
    CDESingleTextDataForCfg copy(m_view.hub);
    copy.SetHeight(42.0);
    copy.SetHeight(42.0);
    // Counting one id leaves out whatever else was announced; the second call with 42.0 must add
    // nothing to the first.
    EXPECT_EQ(std::count(m_ids.begin(), m_ids.end(), int(kMNPTextHeight)), 1);
    EXPECT_FLOAT_EQ(m_view.hub->GetTextHeight(), 42.0f);
}

// Two policies meet here. The hatch copy writes its corrections into the configuration, 150
// becoming 100 and 4 becoming 0, while the leader copy uses 0 for the stored 7 and leaves the key
// alone.
TEST_F(ToolParamsForCfgTest, OutOfRangeStoredValuesAreRepairedOrIgnored) {
    Cfg().hatchcntransp = 150;
    Cfg().hatchcetype = 4;
    CDEHatchClrParamForCfg hatch;
    EXPECT_EQ(hatch.m_opacity, 100);
    EXPECT_EQ(Cfg().hatchcntransp, 100) << "written back";
    EXPECT_EQ(hatch.m_regionMode, 0);
    EXPECT_EQ(Cfg().hatchcetype, 0);
    EXPECT_EQ(hatch.m_fillColor.colorIndex(), 8);
    hatch.SetOpacity(250);
    EXPECT_EQ(hatch.m_opacity, 100);
    EXPECT_EQ(Cfg().hatchcntransp, 100);

    Cfg().mleaderfangletype = 7;
    CDEMLeaderDimDataForCfg leader;
    EXPECT_EQ(leader.m_fixedAngleType, 0);
    EXPECT_EQ(Cfg().mleaderfangletype, 7) << "the key keeps its value until the user changes it";
    leader.SetFixedAngleType(2);
    EXPECT_EQ(Cfg().mleaderfangletype, 2);
}

TEST_F(ToolParamsForCfgTest, ShapeLineColourDefaultsToMagentaAndIsStored) {
    CDEDimLineParamForCfg shape(m_view.database, m_view.hub, 1);
    EXPECT_EQ(shape.m_color.colorIndex(), 6);
    // SetUp stored 0; constructing the copy replaces it with the code of index 6.
    EXPECT_EQ(Cfg().cloudlineclr, int(OdCmColor::fromACI(6).color()));
    // The last constructor argument decides whether a fill exists: with 1 the pointer is set but
    // its colour is none, with 0 there is no pointer.
    ASSERT_TRUE(shape.GetFillColor(0));
    EXPECT_TRUE(shape.GetFillColor(0)->isNone());
    CDEDimLineParamForCfg noFill(m_view.database, m_view.hub, 0);
    EXPECT_FALSE(noFill.GetFillColor(1));
}

TEST_F(ToolParamsForCfgTest, LineCopyFollowsAndSetsTheDrawingsCurrentProperties) {
    m_view.database->setSysVar(L"CECOLOR", OdDbFieldValue(std::int64_t(3)));
    m_view.database->setSysVar(L"CELWEIGHT", OdDbFieldValue(std::int64_t(30)));
    m_view.database->setSysVar(L"CELTSCALE", OdDbFieldValue(2.5));
    CDENormalLineParamForCfg line(m_view.database, m_view.hub);
    EXPECT_EQ(line.GetColor(0).colorIndex(), 3);
    EXPECT_EQ(line.GetLineWeight(0), 30);
    EXPECT_DOUBLE_EQ(line.GetLinetypeScale(0), 2.5);

    line.SetColor(OdCmColor::fromACI(1));
    line.SetLineWeight(50);
    line.SetLinetypeScale(0.5);
    EXPECT_EQ(std::get<std::int64_t>(m_view.database->getSysVar(L"CECOLOR")), 1);
    EXPECT_EQ(std::get<std::int64_t>(m_view.database->getSysVar(L"CELWEIGHT")), 50);
    EXPECT_DOUBLE_EQ(std::get<double>(m_view.database->getSysVar(L"CELTSCALE")), 0.5);
    // Comparing the whole list shows that constructing the copy and writing the variables directly
    // announced nothing, and that each setter announced once, in call order.
    EXPECT_EQ(m_ids, (std::vector<int>{kMNPColor, kMNPLineWeight, kMNPLinetypeScale}));

    line.SetFillColor(std::make_shared<OdCmColor>(OdCmColor::fromACI(2)));
    EXPECT_FALSE(line.GetFillColor(0)) << "a line copy never fills";

    m_view.database->setSysVar(L"CECOLOR", OdDbFieldValue(std::int64_t(4)));
    EXPECT_EQ(line.GetColor(0).colorIndex(), 1);
    EXPECT_EQ(line.GetColor(1).colorIndex(), 4) << "the refresh flag reloads";
}
