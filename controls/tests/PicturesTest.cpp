// Golden pictures of the finished controls and windows at 100 % and 150 %: a dropped layer list, the
// settings window on its dimension page and the dimension-scale box.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "app/PVConfigMgr.h"
#include "controls/ControlClasses.h"
#include "controls/DimScaleSettingBox.h"
#include "controls/LayerComboBox.h"
#include "controls/SettingWnd.h"
#include "controls/tests/ControlsTestSupport.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbSymbolTable.h"

namespace np::controls::testing {
namespace {

using np::app::testing::CaptureWithShadow;
using np::app::testing::FindShellWindow;
using np::app::testing::RunInLoop;

// Draws finished controls and windows at the scale given as the test parameter and compares the
// pictures with stored ones. SetUp points HOME to a folder of the test's own and sets the scale
// before any window is made; TearDown puts HOME back. The layer list is pictured from its open
// windows directly. The other tests show modal windows, so each queues a function with RunInLoop
// first; it takes the picture inside the modal loop and presses Cancel, which lets the Show call
// return.
class PicturesTest : public ControlsUiTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        ControlsUiTest::SetUp();
        home = m_runtime / "home";
        std::filesystem::create_directories(home);
        // The text is copied because the setenv below may make the pointer from getenv invalid.
        if (const char* old = ::getenv("HOME")) {
            oldHome = old;
        }
        ::setenv("HOME", home.c_str(), 1);
        SetScale(GetParam());
        RegisterControlClasses();
    }
    void TearDown() override {
        // The base class closes down while HOME still names the test's folder.
        ControlsUiTest::TearDown();
        ::setenv("HOME", oldHome.c_str(), 1);
    }
    // The scale is part of the name, so each has its own picture: "layerlist" at 150 becomes
    // "layerlist_150".
    std::string Name(const char* what) const { return std::string(what) + "_" + std::to_string(GetParam()); }
    std::filesystem::path home;
    std::string oldHome;
};

TEST_P(PicturesTest, DroppedLayerList) {
    OdDbDatabasePtr db = odDbCreateDatabase(true);
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getLayerTableId().openObject(OdDb::kForWrite).get());
    // Name, colour index, then off, frozen and locked. The rows cover each flag alone, all three
    // together and none.
    const std::tuple<const wchar_t*, int, bool, bool, bool> layers[] = {
        {L"墙体", 1, false, false, false}, {L"门窗", 5, true, false, false}, {L"家具", 3, false, true, false},
        {L"标注", 2, false, false, true},  {L"轴线", 6, true, true, true},   {L"DEFPOINTS", 7, false, false, false},
    };
    for (const auto& [name, aci, off, frozen, locked] : layers) {
        OdDbLayerTableRecordPtr r = OdDbLayerTableRecord::createObject();
        r->setName(name);
        r->setColor(OdCmColor::fromACI(std::int16_t(aci)));
        r->setIsOff(off);
        r->setIsFrozen(frozen);
        r->setIsLocked(locked);
        table->add(r.get());
    }
    CCadLayerCacheMge cache(db, [] {});
    // The cache must be loaded before GetLayerList can fill the entries; entries[1] below needs at
    // least two of them.
    ASSERT_EQ(cache.LoadLayerCache(), 1);
    LayerEntries entries;
    cache.GetLayerList(entries);
    MakeHost(ScaleDpi(280), ScaleDpi(320), 200, 200);
    XPtr<CLayerComboBoxTB> box(new CLayerComboBoxTB());
    Place(box.p, ScaleDpi(16), ScaleDpi(16), ScaleDpi(220), ScaleDpi(28));
    // Place takes pixels already scaled, so the face is 330 wide at 150 %, while the item size and
    // the gaps are passed as plain numbers.
    box->SetListItemSize(SIZE{220, 32}, true);
    box->SetIconGap(4);
    box->SetTextGap(8);
    box->SetTextColor(0x333333);
    box->SetParent(m_root.p);
    box->Create(entries, entries[1]->id);
    OpenList(box.p);
    ASSERT_NE(box->DropList(), nullptr);
    td::PumpUntilIdle();
    // The drop list comes after the host so that it is drawn on top of it.
    ExpectControlsGolden(ComposeWindows({m_host->m_hWnd, box->DropList()->m_hWnd}), Name("layerlist"));
}

TEST_P(PicturesTest, SettingWindowDimensionPage) {
    auto record = std::make_shared<TPVSettingData>();
    CPVConfigMgr::GetDefaultSettingData(*record);
    record->measureautosize = 0;
    MakeHost(1400, 900, 100, 60);
    td::Image picture;
    // The lambda writes to picture by reference; that works because ShowSettingWnd returns only
    // after the window has closed. A failed ASSERT leaves the lambda alone, not the test, and
    // picture then stays empty.
    RunInLoop([&] {
        td::PumpUntilIdle();
        HWND h = FindShellWindow(L"QZQJ_SettingWnd_Cls");
        ASSERT_NE(h, nullptr);
        picture = CaptureWithShadow(h, ScaleDpi(10));
        np::app::testing::ClickElement(h, L"btnCancel");
    });
    // The callback does nothing, but passing one makes the proportion line button visible on this
    // page.
    ShowSettingWnd(m_host->m_hWnd, record, 3, [](std::shared_ptr<TPVSettingData>) {});
    ExpectControlsGolden(picture, Name("settingwnd_dimension"));
}

TEST_P(PicturesTest, SettingWindowBackupPage) {
    auto record = std::make_shared<TPVSettingData>();
    CPVConfigMgr::GetDefaultSettingData(*record);
    // The path is long enough that the page has to shorten it.
    record->backuppath = L"D:\\图纸备份\\NorvoPlanora\\一个很长的文件夹名字用来看路径省略\\Backup";
    MakeHost(1400, 900, 100, 60);
    td::Image picture;
    RunInLoop([&] {
        td::PumpUntilIdle();
        HWND h = FindShellWindow(L"QZQJ_SettingWnd_Cls");
        ASSERT_NE(h, nullptr);
        picture = CaptureWithShadow(h, ScaleDpi(10));
        np::app::testing::ClickElement(h, L"btnCancel");
    });
    ShowSettingWnd(m_host->m_hWnd, record, 5, nullptr);
    ExpectControlsGolden(picture, Name("settingwnd_backup"));
}

TEST_P(PicturesTest, DimensionScaleBox) {
    auto record = std::make_shared<TPVSettingData>();
    CPVConfigMgr::GetDefaultSettingData(*record);
    MakeHost(1200, 800, 100, 60);
    td::Image picture;
    RunInLoop([&] {
        td::PumpUntilIdle();
        HWND h = FindShellWindow(L"QZQJ_DimScaleSettingBox_Cls");
        ASSERT_NE(h, nullptr);
        picture = CaptureWithShadow(h, ScaleDpi(10));
        np::app::testing::ClickElement(h, L"btnCancel");
    });
    CDimScaleSettingBox::Show(m_host->m_hWnd, record, 250.0);
    ExpectControlsGolden(picture, Name("dimscalebox"));
}

// A further scale here needs golden pictures with its own suffix.
INSTANTIATE_TEST_SUITE_P(Scales, PicturesTest, ::testing::Values(100, 150));

}  // namespace
}  // namespace np::controls::testing
