// The PDF and image settings panes of the frame page in a small window on the headless display, used
// with the mouse and keys: what a fill shows and corrects, which changes renew the preview, the
// lineweight value and its edit, the paper that has no orientation, the output folder with its options
// and the folder browser, what reaches the viewer configuration, and pictures of both panes at 100 %
// and 150 %.
#include "viewrect/ui/PVRExportPane.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

#include "app/PVConfigMgr.h"
#include "controls/XComboBox.h"
#include "output/tests/ExportTestSupport.h"
#include "platform/core/Utf8.h"
#include "platform/win/CommonDialogs.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/WinUser.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/XEdit.h"
#include "ui/controls/XStatic.h"
#include "ui/controls/tests/ControlPictures.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"
#include "ui/core/XDockPanel.h"
#include "ui/services/SkinFiles.h"
#include "ui/windows/UiModule.h"
#include "ui/windows/XWindow.h"
#include "viewrect/output/ViewRectExporters.h"
#include "viewrect/output/ViewRectManager.h"
#include "viewrect/output/ViewRectOutputs.h"
#include "viewrect/output/tests/ViewRectOutputTestSupport.h"

namespace {

using namespace np::viewrect::test;
namespace fs = std::filesystem;
namespace td = np::win::test;

// The page as far as a pane sees it.
class CFakePaneHost : public IPVRPaneHost {
public:
    std::shared_ptr<CViewRectManager> GetPaneManager() const override { return manager; }
    HWND GetPaneHostWindow() const override { return window; }

    // Open makes a manager only when this is null, so a test resets it to get outputs built afresh
    // from the configuration. One left in place carries its outputs and recognised frames into the
    // next Open.
    std::shared_ptr<CViewRectManager> manager;
    HWND window = nullptr;
};

// The page's observer: every event goes to the pane, as the page routes what is not its own.
class CRouter : public IEventObserver {
public:
    // An event arriving while no pane is set is dropped without being counted. The result is 0
    // whether or not the pane took the event; only the counter tells the two apart.
    UINT OnEvent(int id, CXElement* sender, INT_PTR param) override {
        if (pane && !pane->OnEvent(id, sender, param)) {
            ++unhandled;
        }
        return 0;
    }
    UINT OnElementEvent(int id, CXElement* sender, INT_PTR param) override {
        return OnEvent(id, sender, param);
    }

    // Not owned. Open points it at the new pane before Bind, so events raised during binding
    // already reach that pane.
    CPVRPane* pane = nullptr;
    // Never set back within a test, so a check for 0 inside a loop covers every case run so far.
    int unhandled = 0;
};

// The gaps of 20 on each side of the 360 x 540 window leave 360 - 40 = 320 by 540 - 40 = 500,
// exactly the rect of paneFrame. The picture test checks this size times the scale, so the three
// sets of numbers change together.
std::string HostSkin() {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<Skin><Wnd Name="PaneHost" Rect="0,0,360,540"><Children>
  <CXDockPanel Name="root" Gaps="20,20,20,20">
    <Properties><Background><CXBrush Color="245,246,248"/></Background></Properties>
    <Children><CXDockPanel Name="paneFrame" DockType="0" Rect="0,0,320,500"/></Children>
  </CXDockPanel>
</Children></Wnd></Skin>)";
}

// The usual order in a test is: prepare the configuration, reset the manager, Open, change the
// record, Fill, then act and compare. Each step reads what the one before left: the output takes
// its start values from the configuration, and Fill shows and corrects the record as it stands
// then.
class PVRExportPaneTest : public UiThreadTest {
protected:
    void SetUp() override {
        UiThreadTest::SetUp();
        home = std::make_unique<ExportTestHome>("exportpane");
        ExportTestKit();
        // Settings as a first start leaves them.
        fs::remove(ExportTestHome::ConfigPath());
        CPVConfigMgr::GetInstance()->Load();
        // The result is kept so that TearDown removes a loop only if this call added one.
        m_loopAdded = GetUiModule().AddMessageLoop(&m_loop);
        RegisterViewRectOutputs();
        // Two sheets are what the last test counts on: two pages in the merged PDF, or two image
        // files.
        sheets = std::make_unique<TSheets>(2);
        drawingFolder = home->Dir() / "plans";
        fs::create_directories(drawingFolder);
        // The folder is created on disk but the drawing path is only a string here. The manager
        // receives it, and the panes show its folder as the place next to the drawing.
        drawingPath = (drawingFolder / "sheets.dwg").wstring();
    }
    // Undoes SetUp roughly backwards. The window and pane go while the message loop is still
    // registered, the queue is drained before that loop is removed, and the home is released after
    // everything of this fixture that pumps messages.
    void TearDown() override {
        Close();
        // An answer pushed but not used by a failed test would otherwise be given to the next
        // test's folder browser.
        np::win::ClearScriptedFileDialogAnswers();
        for (ViewRectOutputType t : {vr_print, vr_topdf, vr_toimg}) {
            RegisterViewRectOutputMaker(t, nullptr);
        }
        td::PumpUntilIdle();
        if (m_loopAdded) {
            GetUiModule().RemoveMessageLoop();
        }
        *GetDpiScale() = TDpiScale{};
        home.reset();
        UiThreadTest::TearDown();
    }
    // Sets the toolkit's scale and the system DPI together, so both agree: 150 gives 96 * 150 /
    // 100 = 144. Open calls this before it loads the host skin or creates the window.
    void SetScale(int percent) {
        *GetDpiScale() = TDpiScale{percent, percent != 100};
        td::SetSystemDpi(static_cast<UINT>(96 * percent / 100));
        GetSkinFileManager()->Source().Open(std::wstring(NP_VIEWRECT_SKIN_W));
    }
    // A new page's pane of that kind in its window, bound, over a manager of the drawing; its output
    // created but not yet shown in the pane.
    CPVRExportPane* Open(ViewRectOutputType type, int percent = 100) {
        Close();
        SetScale(percent);
        // An existing manager is kept on purpose: the writing test puts one here whose frames are
        // already recognised, and replacing it would lose them.
        if (!host.manager) {
            host.manager = std::make_shared<CViewRectManager>(sheets->db, OdGsLayoutHelperPtr(),
                                                              sheets->extents, drawingPath, L"", L"");
        }
        window = new CXWindow();
        // The checks here are EXPECT and not ASSERT because the method returns a value, and gtest
        // allows its ASSERT macros only in functions returning void. A failure is reported and the
        // method goes on.
        EXPECT_EQ(LoadSkinElementFromText(HostSkin(), "PaneHost", window.p), S_OK);
        RECT r = window->GetInitialRect();
        OffsetRect(&r, 40, 40);
        EXPECT_TRUE(window->Create(nullptr, &r, L"图框输出", WS_POPUP | WS_VISIBLE));
        SetActiveWindow(window->m_hWnd);
        host.window = window->m_hWnd;
        paneFrame = FindPaneControl(window->GetRootFrame(), L"paneFrame");
        std::unique_ptr<CPVRPane> made = CreateExportPane(&host, type);
        pane.reset(dynamic_cast<CPVRExportPane*>(made.release()));
        router.pane = pane.get();
        // A null pane, from the factory or from the cast, fails here too, since the condition
        // stops before Bind is called.
        EXPECT_TRUE(pane && pane->Bind(paneFrame.p, &router));
        // The PDF output has to be created in the manager before it can be fetched; the image
        // output is fetched through its own getter.
        if (type == vr_topdf) {
            EXPECT_TRUE(host.manager->CreateOutput(vr_topdf));
            output = host.manager->GetOutput(vr_topdf);
        } else {
            output = host.manager->GetImageOutput();
        }
        // Counting starts here, before Fill, so a correction made by Fill counts as a redraw while
        // anything done during opening does not.
        redraws = 0;
        output->SetPreviewChangedCallback([this] { ++redraws; });
        Settle();
        return pane.get();
    }
    // May be called with nothing open. The native window is destroyed before the references to it
    // and the pane are dropped. The manager and the output stay, so closing alone does not bring
    // the record back to the stored settings.
    void Close() {
        if (window) {
            window->DestroyWindow();
        }
        window = nullptr;
        pane.reset();
        paneFrame = nullptr;
    }
    // Shows the output in the pane, as the page does on the first visit of the tab.
    void Fill() {
        // Kept apart from Open so that a test can put values into the record in between and see
        // what the pane makes of them.
        pane->Fill(output);
        Settle();
    }
    // Messages are handled first, then the layouts they asked for, then whatever the layout posted
    // in turn. Without it, rects and visibility read after an action could still be the old ones.
    // It needs an open window.
    void Settle() {
        td::PumpUntilIdle();
        window->FlushPendingLayouts();
        td::PumpUntilIdle();
    }
    // A record in a known state, whatever the configuration's defaults: PDF white, black and white,
    // lineweights off, A4 landscape, one file per frame; images black, true colour, off, normal, JPEG.
    void Known() {
        // Writes straight into the record, past the pane, so nothing is stored and no redraw is
        // counted. It therefore belongs between Open and Fill; called after Fill it would leave
        // the controls showing the old values.
        if (CViewRectToPdfExporter* pdf = Pdf()) {
            *pdf->GetPdfParam() = TCad2PdfExportParam{2, 0xFFFFFF, 0.0, 0, 0};
            pdf->SetMergeToOneFile(0);
        } else {
            *Image()->GetImgParam() = TCad2ImgExportParam{0, 0, 0.0, 0, L"jpg"};
        }
        // Removing the file also lets a test prove that nothing was saved: it exists again only if
        // something calls Save.
        fs::remove(ExportTestHome::ConfigPath());
        CPVConfigMgr::GetInstance()->Load();
    }
    // Null while the open output is the image one, as Image is null for PDF. Callers choose
    // between them by the output type and use the result unchecked.
    CViewRectToPdfExporter* Pdf() const { return dynamic_cast<CViewRectToPdfExporter*>(output.get()); }
    CViewRectToImageExporter* Image() const { return dynamic_cast<CViewRectToImageExporter*>(output.get()); }
    // A missing control fails the test at once with its name, but null is still returned. Box,
    // Edit and Label pass it through a dynamic_cast, which turns null into null.
    CXFrame* Control(const std::wstring& name) const {
        CXFrame* c = pane->Control(name);
        EXPECT_NE(c, nullptr) << np::Utf8FromWide(name);
        return c;
    }
    CXCheckBox* Box(const std::wstring& name) const { return dynamic_cast<CXCheckBox*>(Control(name)); }
    // False also for a name that is missing or is not a check box.
    bool Checked(const std::wstring& name) const {
        CXCheckBox* box = Box(name);
        return box && box->CheckValue == kChecked;
    }
    // The question mark stands for a control that is missing or has no label type; it makes the
    // comparison in the test fail with readable text instead of crashing.
    std::wstring Label(const std::wstring& name) const {
        auto* label = dynamic_cast<CXStatic*>(Control(name));
        return label ? label->GetText() : L"?";
    }
    CXEdit* Edit(const std::wstring& name) const { return dynamic_cast<CXEdit*>(Control(name)); }
    // A left click in the middle of a control, as the mouse gives it; a person's next click on the same
    // spot comes after the double-click time.
    void ClickOn(CXFrame* frame) {
        // An ASSERT leaves only this helper, not the calling test, which goes on after the
        // reported failure.
        ASSERT_NE(frame, nullptr);
        // On the very first click no control is remembered, so the default time of m_lastClick is
        // not used for a wait.
        const auto since = std::chrono::steady_clock::now() - m_lastClick;
        const auto doubleClick = std::chrono::milliseconds(GetDoubleClickTime() + 50);
        // Only the rest of the time is slept, and only for the same control. With a double-click
        // time of 500 ms the limit is 550, so a second click after 200 ms waits another 350.
        // Clicks on different controls follow each other without delay.
        if (frame == m_lastClicked && since < doubleClick) {
            std::this_thread::sleep_for(doubleClick - since);
        }
        const RECT r = frame->GetHostRect();
        // The control's rect is in the window's client coordinates while the mouse helpers take
        // screen coordinates, hence the conversion below.
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(window->m_hWnd, &p);
        // The pointer arrives and its effects are settled before the button goes down, as with a
        // real mouse.
        td::MoveMouse(p.x, p.y);
        Settle();
        td::Click(p.x, p.y);
        Settle();
        // Taken after the click has been handled, so slow handling cannot shorten the gap to the
        // next click.
        m_lastClick = std::chrono::steady_clock::now();
        m_lastClicked = frame;
    }
    void Click(const std::wstring& name) { ClickOn(Control(name)); }
    // A row picked in the pane's combo box, as its drop list reports it.
    void Pick(const std::wstring& text) {
        CXComboBox* combo = pane->GetComboBox();
        ASSERT_NE(combo, nullptr);
        // The drop list is not opened: the text is set and the change event is then fired by hand.
        // That also lets a test offer a text the list does not have, such as Letter.
        combo->SetText(text);
        combo->FireEvent(kComboTextChanged, 0);
        Settle();
    }
    // The value of a key as the next start of the program reads it from qjConfig.ini.
    static std::string Persisted(const std::string& key) {
        CPVConfigMgr* c = CPVConfigMgr::GetInstance();
        // Loading again replaces the values in memory by those in the file, so a setting that was
        // changed but not saved shows its old value here. The shared configuration is left in that
        // reloaded state.
        c->Load();
        // Lineweights are compared as text with two decimals, so 1 is expected as 1.00 and 10 as
        // 10.00, and float rounding does not show.
        const auto fixed = [](float v) {
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", double(v));
            return std::string(text);
        };
        const std::map<std::string, std::string> values = {
            {"lineclrfortopdf", std::to_string(c->lineclrfortopdf)},
            {"bkgclrfortopdf", std::to_string(c->bkgclrfortopdf)},
            {"lineweightfortopdf", fixed(c->lineweightfortopdf)},
            {"papersizetypefortopdf", std::to_string(c->papersizetypefortopdf)},
            {"isportraitfortopdf", std::to_string(c->isportraitfortopdf)},
            {"dstpathfortopdf", np::Utf8FromWide(c->dstpathfortopdf)},
            {"ismergemvrtoonepdffile", std::to_string(c->ismergemvrtoonepdffile)},
            {"lineclrfortoimg", std::to_string(c->lineclrfortoimg)},
            {"bkgclrfortoimg", std::to_string(c->bkgclrfortoimg)},
            {"lineweightfortoimg", fixed(c->lineweightfortoimg)},
            {"qualityfortoimg", std::to_string(c->qualityfortoimg)},
            {"imgfileextfortoimg", np::Utf8FromWide(c->imgfileextfortoimg)},
            {"dstpathfortoimg", np::Utf8FromWide(c->dstpathfortoimg)},
        };
        const auto it = values.find(key);
        // An unknown key gives a question mark, which matches no expected value, so a misspelt key
        // fails the test.
        return it == values.end() ? "?" : it->second;
    }
    // Settings as stored by an earlier run: the configuration is emptied, changed and saved.
    template <class F>
    static void Preset(F change) {
        // To reach the record this has to run before the output is created, so tests call it,
        // reset the manager and then Open.
        fs::remove(ExportTestHome::ConfigPath());
        CPVConfigMgr* c = CPVConfigMgr::GetInstance();
        c->Load();
        change(*c);
        c->Save();
    }
    // Ends in a slash, as the panes show the drawing's folder. A picked folder is ended with a
    // backslash instead, so the tests build the two texts differently.
    std::wstring DrawingFolderText() const { return drawingFolder.wstring() + L"/"; }

    std::unique_ptr<ExportTestHome> home;
    std::unique_ptr<TSheets> sheets;
    fs::path drawingFolder;
    std::wstring drawingPath;
    // The host and the router are declared before the pane, which was given pointers to both, so
    // they are destroyed after it.
    CFakePaneHost host;
    CRouter router;
    XPtr<CXWindow> window;
    XPtr<CXFrame> paneFrame;
    // The pane is owned here; the router holds a plain pointer to the same object.
    std::unique_ptr<CPVRExportPane> pane;
    std::shared_ptr<CViewRectOutput> output;
    // Preview changes reported by the output since the last Open.
    int redraws = 0;
    CMessageLoop m_loop;
    bool m_loopAdded = false;
    std::chrono::steady_clock::time_point m_lastClick;
    // Compared but never dereferenced, so it may outlast the control. If a later control happens
    // to get the same address, the only effect is a needless wait.
    CXFrame* m_lastClicked = nullptr;
};

TEST_F(PVRExportPaneTest, FillShowsTheRecordAndCorrectsWhatNoControlCanShow) {
    struct TCase {
        const char* name;
        ViewRectOutputType type;
        ODCOLORREF background;  // as stored by an earlier run
        // Put into the record after Open, while the stored colour kind is 1 in every case. Record
        // and file thus differ, which shows whether Fill wrote to the file.
        int colorMode;
        const wchar_t* checkedBackground;
        const wchar_t* checkedColor;
        ODCOLORREF backgroundAfter;
        int colorModeAfter;
        int redraws;  // corrections alter the picture
    };
    const TCase cases[] = {
        {"pdf white grey", vr_topdf, 0xFFFFFF, 1, L"ckCPTPBCWhite", L"ckCPTPLCGray", 0xFFFFFF, 1, 0},
        {"pdf black, black and white", vr_topdf, 0, 2, L"ckCPTPBCBlack", L"ckCPTPLCBlackWhite", 0, 2, 0},
        {"pdf odd colours", vr_topdf, 0x123456, 7, L"ckCPTPBCWhite", L"ckCPTPLCTrueClr", 0xFFFFFF, 0, 2},
        {"image white true colour", vr_toimg, 0xFFFFFF, 0, L"ckCPTIBCWhite", L"ckCPTILCTrueClr", 0xFFFFFF, 0,
         0},
        {"image odd colours", vr_toimg, 0x123456, -1, L"ckCPTIBCBlack", L"ckCPTILCTrueClr", 0, 0, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool pdf = c.type == vr_topdf;
        Preset([&](CPVConfigMgr& m) {
            (pdf ? m.bkgclrfortopdf : m.bkgclrfortoimg) = int(c.background);
            (pdf ? m.lineclrfortopdf : m.lineclrfortoimg) = 1;
        });
        // Without the reset the output of the case before would be reused and the newly stored
        // background would not be read.
        host.manager.reset();
        Open(c.type);
        // References into the record itself, so the checks after Fill read what the pane left
        // there without fetching the record again.
        int& colorMode = pdf ? Pdf()->GetPdfParam()->m_colorMode : Image()->GetImgParam()->m_colorMode;
        ODCOLORREF& background = pdf ? Pdf()->GetPdfParam()->m_bkgColor : Image()->GetImgParam()->m_bkgColor;
        ASSERT_EQ(background, c.background) << "the record starts as stored";
        colorMode = c.colorMode;
        const int versionBefore = output->GetParamVersion();
        Fill();
        EXPECT_EQ(background, c.backgroundAfter);
        EXPECT_EQ(colorMode, c.colorModeAfter);
        EXPECT_TRUE(Checked(c.checkedBackground));
        EXPECT_TRUE(Checked(c.checkedColor));
        // Exactly one box of each group is checked.
        const std::wstring p = pdf ? L"CPTP" : L"CPTI";
        // Summing the boxes catches both a group with none checked and one with two checked, which
        // the two single checks above would miss.
        EXPECT_EQ(int(Checked(L"ck" + p + L"BCWhite")) + int(Checked(L"ck" + p + L"BCBlack")), 1);
        EXPECT_EQ(int(Checked(L"ck" + p + L"LCTrueClr")) + int(Checked(L"ck" + p + L"LCGray")) +
                      int(Checked(L"ck" + p + L"LCBlackWhite")),
                  1);
        // Each corrected colour counts once. In the odd PDF case the background 0x123456 becomes
        // white and the kind 7 becomes 0, which makes two redraws and two parameter versions. For
        // images the odd background becomes black instead.
        EXPECT_EQ(redraws, c.redraws);
        EXPECT_EQ(output->GetParamVersion() - versionBefore, c.redraws);
        EXPECT_EQ(Persisted(pdf ? "bkgclrfortopdf" : "bkgclrfortoimg"), std::to_string(c.backgroundAfter));
        // A colour kind shown as it is stays as stored; a corrected one is stored.
        EXPECT_EQ(Persisted(pdf ? "lineclrfortopdf" : "lineclrfortoimg"), c.redraws ? "0" : "1");
    }
}

TEST_F(PVRExportPaneTest, FillShowsPaperOrientationAndFilesOfThePdfRecord) {
    struct TCase {
        // As the table shows, 0 is A4, 1 the size that follows the drawing and 12 B5. The values
        // 13 and -2 lie outside the list and fall back to 0.
        int paper;
        int portrait;
        int merge;
        const wchar_t* shown;
        bool orientationEnabled;
        int paperAfter;
        bool corrected;
    };
    const TCase cases[] = {
        {0, 0, 0, L"A4", true, 0, false},   {1, 1, 1, L"自动匹配图纸尺寸", false, 1, false},
        {12, 1, 0, L"B5", true, 12, false}, {13, 0, 1, L"A4", true, 0, true},
        {-2, 0, 0, L"A4", true, 0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.paper);
        // An earlier run stored A3; the record is then set to the case's paper.
        Preset([](CPVConfigMgr& m) { m.papersizetypefortopdf = 5; });
        host.manager.reset();
        Open(vr_topdf);
        // The values go straight into the record, so the file still says 5 until the pane itself
        // stores something.
        Pdf()->GetPdfParam()->m_paperSizeType = c.paper;
        Pdf()->GetPdfParam()->m_isPortrait = c.portrait;
        Pdf()->SetMergeToOneFile(c.merge);
        Fill();
        EXPECT_EQ(pane->GetComboBox()->GetText(), c.shown);
        EXPECT_EQ(Pdf()->GetPdfParam()->m_paperSizeType, c.paperAfter);
        EXPECT_EQ(Control(L"dpCPTPPaperDirection")->IsEnabled(), c.orientationEnabled);
        // The portrait setting is shown even when the paper has no orientation: in the second case
        // the region is disabled, yet the vertical box is checked.
        EXPECT_EQ(Checked(L"ckCPTPVertical"), c.portrait == 1);
        EXPECT_EQ(Checked(L"ckCPTPHorizontal"), c.portrait == 0);
        EXPECT_EQ(Checked(L"ckCPTPOneFile"), c.merge == 1);
        EXPECT_EQ(Checked(L"ckCPTPMoreFile"), c.merge == 0);
        // A paper the list can show is not written back, so the stored 5 remains; only a corrected
        // one is saved, as 0.
        EXPECT_EQ(Persisted("papersizetypefortopdf"), c.corrected ? "0" : "5");
        EXPECT_EQ(redraws, c.corrected ? 1 : 0);
    }
}

TEST_F(PVRExportPaneTest, FillShowsQualityAndTheFormatOfTheImageRecord) {
    struct TCase {
        int quality;
        // The extension is matched without regard to case: PNG and Tif find their rows and keep
        // their spelling in the record. An unknown or empty one becomes jpg, and the qualities 5
        // and -1 become 0.
        const wchar_t* extension;
        const wchar_t* checkedQuality;
        const wchar_t* shown;
        int qualityAfter;
        const wchar_t* extensionAfter;
        const char* storedQuality;  // an earlier run stored 1 and "gif"
        const char* storedExtension;
    };
    const TCase cases[] = {
        {1, L"png", L"ckCPTIQ4K", L"PNG格式(*.png)", 1, L"png", "1", "gif"},
        {2, L"PNG", L"ckCPTIQ8K", L"PNG格式(*.png)", 2, L"PNG", "1", "gif"},
        {0, L"Tif", L"ckCPTIQNormal", L"TIFF格式(*.tif;*.tiff)", 0, L"Tif", "1", "gif"},
        {5, L"webp", L"ckCPTIQNormal", L"JPEG格式(*.jpg)", 0, L"jpg", "0", "jpg"},
        {-1, L"", L"ckCPTIQNormal", L"JPEG格式(*.jpg)", 0, L"jpg", "0", "jpg"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(np::Utf8FromWide(c.extension));
        Preset([](CPVConfigMgr& m) {
            m.qualityfortoimg = 1;
            m.imgfileextfortoimg = L"gif";
        });
        host.manager.reset();
        Open(vr_toimg);
        // Set past the configuration, so the stored 1 and gif show whether Fill saved anything;
        // they survive unless the value had to be corrected.
        Image()->GetImgParam()->m_quality = c.quality;
        Image()->GetImgParam()->m_fileExt = c.extension;
        Fill();
        EXPECT_TRUE(Checked(c.checkedQuality));
        EXPECT_EQ(int(Checked(L"ckCPTIQNormal")) + int(Checked(L"ckCPTIQ4K")) + int(Checked(L"ckCPTIQ8K")),
                  1);
        EXPECT_EQ(pane->GetComboBox()->GetText(), c.shown);
        EXPECT_EQ(Image()->GetImgParam()->m_quality, c.qualityAfter);
        EXPECT_EQ(Image()->GetImgParam()->m_fileExt, c.extensionAfter);
        EXPECT_EQ(Persisted("qualityfortoimg"), c.storedQuality);
        EXPECT_EQ(Persisted("imgfileextfortoimg"), c.storedExtension);
        // Neither quality nor format is seen in the preview.
        EXPECT_EQ(redraws, 0);
    }
}

TEST_F(PVRExportPaneTest, EachClickIsStoredAtOnceAndOnlyPictureChangesRedraw) {
    struct TCase {
        const char* name;
        ViewRectOutputType type;
        const wchar_t* click;  // a box to click, or empty for a pick of the combo
        const wchar_t* pick;
        const char* key;
        const char* stored;
        // The rows with 0 are settings that change the file but not the picture: merging, quality
        // and format.
        int redraws;
    };
    const TCase cases[] = {
        {"pdf background", vr_topdf, L"ckCPTPBCBlack", nullptr, "bkgclrfortopdf", "0", 1},
        {"pdf line colour", vr_topdf, L"ckCPTPLCGray", nullptr, "lineclrfortopdf", "1", 1},
        {"pdf lineweights", vr_topdf, L"ckCPTPEnableLW", nullptr, "lineweightfortopdf", "1.00", 1},
        {"pdf orientation", vr_topdf, L"ckCPTPVertical", nullptr, "isportraitfortopdf", "1", 1},
        {"pdf paper", vr_topdf, nullptr, L"A3", "papersizetypefortopdf", "5", 1},
        {"pdf one file", vr_topdf, L"ckCPTPOneFile", nullptr, "ismergemvrtoonepdffile", "1", 0},
        {"image background", vr_toimg, L"ckCPTIBCWhite", nullptr, "bkgclrfortoimg", "16777215", 1},
        {"image line colour", vr_toimg, L"ckCPTILCBlackWhite", nullptr, "lineclrfortoimg", "2", 1},
        {"image lineweights", vr_toimg, L"ckCPTIEnableLW", nullptr, "lineweightfortoimg", "1.00", 1},
        {"image quality", vr_toimg, L"ckCPTIQ8K", nullptr, "qualityfortoimg", "2", 0},
        {"image format", vr_toimg, nullptr, L"PNG格式(*.png)", "imgfileextfortoimg", "png", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(ExportTestHome::ConfigPath());
        CPVConfigMgr::GetInstance()->Load();
        host.manager.reset();
        Open(c.type);
        // Gives each setting a start value different from what its row sets, so every click or
        // pick is a real change. White is expected as 16777215, which is 0xFFFFFF in decimal.
        Known();
        Fill();
        // The known record needs no correction, so a redraw counted later comes from the click or
        // the pick.
        ASSERT_EQ(redraws, 0);
        if (c.click) {
            Click(c.click);
            EXPECT_TRUE(Checked(c.click));
        } else {
            Pick(c.pick);
        }
        // Read while the pane is still open, so the value must have been saved by the click itself
        // and not on closing.
        EXPECT_EQ(Persisted(c.key), c.stored);
        EXPECT_EQ(redraws, c.redraws);
        EXPECT_EQ(router.unhandled, 0);
    }
}

TEST_F(PVRExportPaneTest, AClickOnTheCheckedOptionKeepsItAndChangesNothing) {
    struct TCase {
        ViewRectOutputType type;
        const wchar_t* box;
        // The other box of the same group, which must not become checked by the click.
        const wchar_t* partner;
    };
    const TCase cases[] = {
        {vr_topdf, L"ckCPTPBCWhite", L"ckCPTPBCBlack"},    {vr_topdf, L"ckCPTPLCBlackWhite", L"ckCPTPLCGray"},
        {vr_topdf, L"ckCPTPDisableLW", L"ckCPTPEnableLW"}, {vr_topdf, L"ckCPTPHorizontal", L"ckCPTPVertical"},
        {vr_topdf, L"ckCPTPMoreFile", L"ckCPTPOneFile"},   {vr_topdf, L"ckCPTPSrcPath", L"ckCPTPCustomPath"},
        {vr_toimg, L"ckCPTIQNormal", L"ckCPTIQ4K"},        {vr_toimg, L"ckCPTIBCBlack", L"ckCPTIBCWhite"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(np::Utf8FromWide(c.box));
        fs::remove(ExportTestHome::ConfigPath());
        CPVConfigMgr::GetInstance()->Load();
        host.manager.reset();
        Open(c.type);
        Known();
        Fill();
        // If the box were not checked yet, the click would be an ordinary switch and the case
        // would prove nothing.
        ASSERT_TRUE(Checked(c.box));
        Click(c.box);
        EXPECT_TRUE(Checked(c.box));
        EXPECT_FALSE(Checked(c.partner));
        // Stricter than comparing values: saving the same setting again would also create the file
        // and fail here.
        EXPECT_FALSE(fs::exists(ExportTestHome::ConfigPath())) << "nothing was stored";
        EXPECT_EQ(redraws, 0);
    }
}

TEST_F(PVRExportPaneTest, TheLineweightSwitchStoresZeroButShowsOneAndTheStepsStopAtTheirEnds) {
    for (ViewRectOutputType type : {vr_topdf, vr_toimg}) {
        SCOPED_TRACE(type);
        host.manager.reset();
        Open(type);
        const std::wstring p = type == vr_topdf ? L"CPTP" : L"CPTI";
        const char* key = type == vr_topdf ? "lineweightfortopdf" : "lineweightfortoimg";
        // Refers to the record's own number, so the test can read what the buttons did and set a
        // start value without the pane noticing.
        double& value =
            type == vr_topdf ? Pdf()->GetPdfParam()->m_lineWeight : Image()->GetImgParam()->m_lineWeight;
        value = 2.5;
        Fill();
        EXPECT_TRUE(Checked(L"ck" + p + L"EnableLW"));
        EXPECT_EQ(Label(L"st" + p + L"LWValue"), L"2.5倍");
        EXPECT_TRUE(Control(L"dp" + p + L"LWValueRegion")->IsEnabled());

        Click(L"ck" + p + L"DisableLW");
        // Zero in the record means that lineweights are off. The label and the edit show 1.0
        // instead, the value that switching on again will take.
        EXPECT_EQ(value, 0.0);
        EXPECT_EQ(Persisted(key), "0.00");
        EXPECT_EQ(Label(L"st" + p + L"LWValue"), L"1.0倍");
        EXPECT_EQ(Edit(L"ed" + p + L"LWValue")->GetText(), L"1.0");
        EXPECT_FALSE(Control(L"dp" + p + L"LWValueRegion")->IsEnabled());
        EXPECT_EQ(redraws, 1);
        // The disabled buttons do nothing.
        Click(L"btn" + p + L"AddLWValue");
        EXPECT_EQ(value, 0.0);
        EXPECT_EQ(redraws, 1);

        Click(L"ck" + p + L"EnableLW");
        // Switching on starts from 1.0; the 2.5 from before the switch-off is not brought back.
        EXPECT_EQ(value, 1.0);
        EXPECT_EQ(Persisted(key), "1.00");
        EXPECT_TRUE(Control(L"dp" + p + L"LWValueRegion")->IsEnabled());
        EXPECT_EQ(redraws, 2);

        // From 1.0 nine steps down reach 0.1 exactly; the tenth changes nothing.
        Click(L"btn" + p + L"DecLWValue");
        EXPECT_DOUBLE_EQ(value, 0.9);
        CXFrame* dec = Control(L"btn" + p + L"DecLWValue");
        // The events are fired directly because ClickOn would wait out the double-click time
        // before each repeat on the same button.
        for (int i = 0; i < 8; ++i) {
            dec->FireEvent(kButtonClick, 0);
        }
        // The comparison allows only a few units in the last place. Plainly subtracting 0.1 nine
        // times from 1.0 ends near 0.10000000000000014, which is too far off, so the step must not
        // let the rounding error pile up.
        EXPECT_DOUBLE_EQ(value, 0.1);
        EXPECT_EQ(Label(L"st" + p + L"LWValue"), L"0.1倍");
        // Two redraws from the switch, one from the first step and eight from the loop make 11.
        EXPECT_EQ(redraws, 11);
        dec->FireEvent(kButtonClick, 0);
        EXPECT_DOUBLE_EQ(value, 0.1);
        EXPECT_EQ(redraws, 11);
        // From 9.9 one step up reaches 10.0; the next changes nothing.
        value = 9.9;
        // The 9.9 was put into the record only, while the label still says 0.1. Reaching 10.0
        // shows that a step starts from the record and not from the shown text.
        Click(L"btn" + p + L"AddLWValue");
        EXPECT_DOUBLE_EQ(value, 10.0);
        EXPECT_EQ(Label(L"st" + p + L"LWValue"), L"10.0倍");
        EXPECT_EQ(Persisted(key), "10.00");
        Control(L"btn" + p + L"AddLWValue")->FireEvent(kButtonClick, 0);
        EXPECT_DOUBLE_EQ(value, 10.0);
        // The one effective step up adds one to 11; the step beyond the upper end adds none.
        EXPECT_EQ(redraws, 12);
    }
}

TEST_F(PVRExportPaneTest, TheLineweightEditKeepsOneDecimalAndCommitsWithinItsRange) {
    struct TCase {
        // Formatting and range are applied at different moments: 25 first becomes 25.0 and only
        // the commit brings it down to 10.0, and 0 becomes 0.0 and then 0.1. An empty text stays
        // empty until the commit gives 1.0.
        const wchar_t* typed;
        const wchar_t* atOnce;     // the edit as soon as the text changed
        const wchar_t* committed;  // the edit after the commit
        const wchar_t* label;
        double value;
    };
    const TCase cases[] = {
        {L"25", L"25.0", L"10.0", L"10.0倍", 10.0}, {L"0", L"0.0", L"0.1", L"0.1倍", 0.1},
        {L"", L"", L"1.0", L"1.0倍", 1.0},          {L"3.25", L"3.2", L"3.2", L"3.2倍", 3.2},
        {L"7", L"7.0", L"7.0", L"7.0倍", 7.0},      {L"10.04", L"10.0", L"10.0", L"10.0倍", 10.0},
    };
    for (ViewRectOutputType type : {vr_topdf, vr_toimg}) {
        host.manager.reset();
        Open(type);
        const std::wstring p = type == vr_topdf ? L"CPTP" : L"CPTI";
        double& value =
            type == vr_topdf ? Pdf()->GetPdfParam()->m_lineWeight : Image()->GetImgParam()->m_lineWeight;
        value = 2.0;
        Fill();
        CXEdit* edit = Edit(L"ed" + p + L"LWValue");
        CXFrame* label = Control(L"st" + p + L"LWValue");
        for (const TCase& c : cases) {
            SCOPED_TRACE(np::Utf8FromWide(std::wstring(c.typed) + L" " + p));
            // A press on the value (its label lets it through to the frame) opens the edit.
            ClickOn(label);
            // The label and the edit take turns: one is visible while the other is hidden.
            ASSERT_TRUE(edit->IsVisible());
            EXPECT_FALSE(label->IsVisible());
            ASSERT_TRUE(edit->HasFocus());
            // Counted per case, since every commit adds exactly one redraw to the running total.
            const int before = redraws;
            // What a paste puts there.
            edit->SetText(c.typed);
            Settle();
            EXPECT_EQ(edit->GetText(), c.atOnce);
            // The focus leaves: the label is back with the committed value.
            ::SetFocus(window->m_hWnd);
            Settle();
            EXPECT_FALSE(edit->IsVisible());
            EXPECT_TRUE(label->IsVisible());
            EXPECT_EQ(edit->GetText(), c.committed);
            EXPECT_EQ(Label(L"st" + p + L"LWValue"), c.label);
            EXPECT_DOUBLE_EQ(value, c.value);
            // Committed and redrawn even when the value was already that.
            EXPECT_EQ(redraws, before + 1);
        }
        // Enter commits and leaves the edit open.
        ClickOn(label);
        edit->SetText(L"4");
        Settle();
        // Enter is the second way to commit. The stored value is checked before the focus moves,
        // so it cannot come from the commit on leaving.
        td::Key(VK_RETURN);
        Settle();
        EXPECT_DOUBLE_EQ(value, 4.0);
        EXPECT_TRUE(edit->IsVisible());
        EXPECT_EQ(Label(L"st" + p + L"LWValue"), L"4.0倍");
        EXPECT_EQ(Persisted(type == vr_topdf ? "lineweightfortopdf" : "lineweightfortoimg"), "4.00");
        ::SetFocus(window->m_hWnd);
        Settle();
    }
}

TEST_F(PVRExportPaneTest, TypedDigitsLandInOrderWhileTheEditKeepsOneDecimal) {
    struct TCase {
        // The text is reformatted while it is being typed, so the next key must still land in the
        // right place. After 2 the edit shows 2.0, and the 5 has to go behind the 2 to give 25.0,
        // not to the end. In 0.35 the second decimal does not stay.
        const wchar_t* typed;
        const wchar_t* shown;  // the edit after the last key
        double value;          // after the commit
    };
    const TCase cases[] = {
        {L"25", L"25.0", 10.0}, {L"2.5", L"2.5", 2.5}, {L"7", L"7.0", 7.0},
        {L"0.35", L"0.3", 0.3}, {L"0", L"0.0", 0.1},
    };
    Open(vr_toimg);
    Image()->GetImgParam()->m_lineWeight = 2.0;
    Fill();
    CXEdit* edit = Edit(L"edCPTILWValue");
    for (const TCase& c : cases) {
        SCOPED_TRACE(np::Utf8FromWide(c.typed));
        ClickOn(Control(L"stCPTILWValue"));
        // The keys go to whatever has the focus, so typing is pointless unless the edit really has
        // it.
        ASSERT_TRUE(edit->HasFocus());
        // Selects and deletes the old value. The check that follows also shows that an emptied
        // edit stays empty and is not filled with 0.0 before the first digit arrives.
        td::Key('A', {VK_CONTROL});
        td::Key(VK_BACK);
        Settle();
        ASSERT_EQ(edit->GetText(), L"");
        td::TypeText(c.typed);
        Settle();
        EXPECT_EQ(edit->GetText(), c.shown);
        ::SetFocus(window->m_hWnd);
        Settle();
        // The range applies only once the focus has left: 25.0 is committed as 10.0 and 0.0 as
        // 0.1.
        EXPECT_DOUBLE_EQ(Image()->GetImgParam()->m_lineWeight, c.value);
    }
}

TEST_F(PVRExportPaneTest, TheLineweightEditTakesDigitsAndThePointOnly) {
    Open(vr_topdf);
    Pdf()->GetPdfParam()->m_lineWeight = 1.0;
    Fill();
    CXEdit* edit = Edit(L"edCPTPLWValue");
    struct TKey {
        // The character code as the edit reports it. The last key is 'v' - 'a' + 1 = 22, the
        // control character that Ctrl+V produces, which must pass so that pasting works.
        unsigned long long code;
        bool ctrl;
        bool passes;
    };
    for (const TKey k :
         {TKey{'5', false, true}, TKey{'.', false, true}, TKey{VK_BACK, false, true}, TKey{'a', false, false},
          TKey{'-', false, false}, TKey{',', false, false}, TKey{'v' - 'a' + 1, true, true}}) {
        SCOPED_TRACE(k.code);
        // The key is really held down while the event is fired, because the character alone does
        // not show whether Ctrl is pressed.
        if (k.ctrl) {
            td::KeyDown(VK_CONTROL);
            td::PumpUntilIdle();
        }
        // A copy, because the event carries a pointer through which the pane can set the code to 0
        // and so take the character away from the edit.
        unsigned long long code = k.code;
        TXEditChar typed{&code};
        edit->FireEvent(kEditEventChar, INT_PTR(&typed));
        if (k.ctrl) {
            td::KeyUp(VK_CONTROL);
            td::PumpUntilIdle();
        }
        EXPECT_EQ(code != 0, k.passes);
        // A refused character must be both zeroed and marked as handled; one that passes must be
        // left alone in both respects.
        EXPECT_EQ(typed.Handled != FALSE, !k.passes);
    }
    // A typed letter never reaches the text.
    ClickOn(Control(L"stCPTPLWValue"));
    ASSERT_TRUE(edit->HasFocus());
    // The same filter once more, now with a real key press instead of a hand-made event.
    td::TypeText(L"x");
    Settle();
    EXPECT_EQ(edit->GetText().find(L'x'), std::wstring::npos);
    ::SetFocus(window->m_hWnd);
    Settle();
}

TEST_F(PVRExportPaneTest, APaperThatFollowsTheFrameHasNoOrientation) {
    Open(vr_topdf);
    Known();
    Fill();
    struct TStep {
        const wchar_t* pick;
        int paper;
        bool orientation;
        // A running total over the steps, so their order matters. Picking the same paper twice
        // counts twice, and Letter leaves the total at 3 and the paper at 2.
        int redraws;
    };
    // Each known paper is applied and redrawn, also when picked again; an unknown text changes nothing.
    for (const TStep s :
         {TStep{L"自动匹配图纸尺寸", 1, false, 1}, TStep{L"自动匹配图纸尺寸", 1, false, 2},
          TStep{L"A0", 2, true, 3}, TStep{L"Letter", 2, true, 3}, TStep{L"B5", 12, true, 4}}) {
        SCOPED_TRACE(np::Utf8FromWide(s.pick));
        Pick(s.pick);
        EXPECT_EQ(Pdf()->GetPdfParam()->m_paperSizeType, s.paper);
        EXPECT_EQ(Persisted("papersizetypefortopdf"), std::to_string(s.paper));
        EXPECT_EQ(Control(L"dpCPTPPaperDirection")->IsEnabled(), s.orientation);
        // The box is checked as well as its region, to show that disabling the region reaches the
        // controls inside it.
        EXPECT_EQ(Box(L"ckCPTPVertical")->IsEnabled(), s.orientation);
        EXPECT_EQ(redraws, s.redraws);
    }
    // The orientation is applied only when it changes.
    Click(L"ckCPTPVertical");
    // Works only because the last step picked B5, which enables the orientation again. The fifth
    // redraw is this click's.
    EXPECT_EQ(Pdf()->GetPdfParam()->m_isPortrait, 1);
    EXPECT_FALSE(Checked(L"ckCPTPHorizontal"));
    EXPECT_EQ(redraws, 5);
}

TEST_F(PVRExportPaneTest, OneFileOrOnePerFrameIsStoredWithoutARedraw) {
    Open(vr_topdf);
    Known();
    Fill();
    // The known record starts with one file per frame, so each of the three clicks is a real
    // change.
    for (const int merge : {1, 0, 1}) {
        SCOPED_TRACE(merge);
        Click(merge ? L"ckCPTPOneFile" : L"ckCPTPMoreFile");
        EXPECT_EQ(Pdf()->GetMergeToOneFile(), merge);
        EXPECT_EQ(Persisted("ismergemvrtoonepdffile"), std::to_string(merge));
        EXPECT_EQ(Checked(L"ckCPTPOneFile"), merge == 1);
        EXPECT_EQ(Checked(L"ckCPTPMoreFile"), merge == 0);
    }
    EXPECT_EQ(redraws, 0);
    // The parameter version stands for changes of the picture; merging concerns only how the files
    // are written, so it stays at 0.
    EXPECT_EQ(output->GetParamVersion(), 0);
}

TEST_F(PVRExportPaneTest, AStoredFolderThatWasDeletedStartsNextToTheDrawingAndIsEmptied) {
    struct TCase {
        ViewRectOutputType type;
        bool deleted;
    };
    for (const TCase c :
         {TCase{vr_topdf, false}, TCase{vr_topdf, true}, TCase{vr_toimg, false}, TCase{vr_toimg, true}}) {
        SCOPED_TRACE(std::to_string(c.type) + (c.deleted ? " deleted" : " present"));
        const bool pdf = c.type == vr_topdf;
        const std::wstring p = pdf ? L"CPTP" : L"CPTI";
        const char* key = pdf ? "dstpathfortopdf" : "dstpathfortoimg";
        const fs::path chosen = home->Dir() / "chosen";
        // Made anew in each round, since the deleted cases remove it.
        fs::create_directories(chosen);
        const std::wstring folder = chosen.wstring() + L"/";
        fs::remove(ExportTestHome::ConfigPath());
        CPVConfigMgr::GetInstance()->Load();
        (pdf ? CPVConfigMgr::GetInstance()->dstpathfortopdf : CPVConfigMgr::GetInstance()->dstpathfortoimg) =
            folder;
        // The folder has to be in the file as well as in the record, or the check for an emptied
        // setting would pass without the pane storing anything.
        CPVConfigMgr::GetInstance()->Save();
        host.manager.reset();
        Open(c.type);
        // Checked before Fill: the pane takes over a custom folder only when it is filled.
        EXPECT_TRUE(pane->GetCustomFolder().empty()) << "a new page has no folder of its own";
        if (pdf) {
            Pdf()->SetOutFolder(folder);
        } else {
            Image()->SetOutFolder(folder);
        }
        // Removed after the configuration and the record name it but before Fill, so it is Fill
        // that must notice the missing folder.
        if (c.deleted) {
            fs::remove_all(chosen);
        }
        Fill();
        const std::wstring outFolder = pdf ? Pdf()->GetOutFolder() : Image()->GetOutFolder();
        if (c.deleted) {
            EXPECT_TRUE(Checked(L"ck" + p + L"SrcPath"));
            EXPECT_FALSE(Checked(L"ck" + p + L"CustomPath"));
            EXPECT_EQ(Label(L"st" + p + L"CstmPath"), DrawingFolderText());
            // An empty folder in the record means next to the drawing. The label shows the real
            // path in that case, so the text and the record differ on purpose.
            EXPECT_EQ(outFolder, L"");
            EXPECT_EQ(pane->GetCustomFolder(), L"");
            EXPECT_EQ(Persisted(key), "");
            EXPECT_FALSE(Control(L"dp" + p + L"CstmPathRegion")->IsEnabled());
        } else {
            EXPECT_TRUE(Checked(L"ck" + p + L"CustomPath"));
            EXPECT_FALSE(Checked(L"ck" + p + L"SrcPath"));
            EXPECT_EQ(Label(L"st" + p + L"CstmPath"), folder);
            EXPECT_EQ(outFolder, folder);
            EXPECT_EQ(pane->GetCustomFolder(), folder);
            EXPECT_EQ(Persisted(key), np::Utf8FromWide(folder));
            EXPECT_TRUE(Control(L"dp" + p + L"CstmPathRegion")->IsEnabled());
        }
        EXPECT_EQ(redraws, 0);
    }
}

TEST_F(PVRExportPaneTest, TheFolderBrowserStoresThePickedFolderEndingInASeparator) {
    struct TCase {
        ViewRectOutputType type;
        bool ok;
        const wchar_t* answer;
        const wchar_t* stored;  // null: nothing changes
    };
    const TCase cases[] = {
        {vr_topdf, true, L"C:\\x", L"C:\\x\\"},
        {vr_topdf, true, L"C:\\", L"C:\\"},
        {vr_toimg, true, L"D:\\out\\img", L"D:\\out\\img\\"},
        {vr_toimg, true, L"/srv/out/", L"/srv/out/"},
        {vr_topdf, false, L"C:\\x", nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(np::Utf8FromWide(c.answer));
        const bool pdf = c.type == vr_topdf;
        const std::wstring p = pdf ? L"CPTP" : L"CPTI";
        fs::remove(ExportTestHome::ConfigPath());
        CPVConfigMgr::GetInstance()->Load();
        host.manager.reset();
        Open(c.type);
        Fill();
        // The browser is reached while the custom option is on.
        Click(L"ck" + p + L"CustomPath");
        ASSERT_TRUE(Control(L"dp" + p + L"CstmPathRegion")->IsEnabled());
        // Already the drawing's folder and not empty, because the click on the custom option has
        // just stored it. The cancelled case must keep exactly this text.
        const std::wstring before = pdf ? Pdf()->GetOutFolder() : Image()->GetOutFolder();
        np::win::TFileDialogAnswer answer;
        answer.ok = c.ok;
        answer.folder = c.answer;
        // Has to be queued before the click, because the dialog is answered while the click is
        // being handled.
        np::win::PushScriptedFileDialogAnswer(answer);
        Click(L"btn" + p + L"CustomPath");
        const auto requests = np::win::TakeAnsweredFileDialogRequests();
        // One request in every round shows that a click opens the browser once and that the
        // earlier requests were taken out of the list.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].kind, np::win::FileDialogKind::Folder);
        EXPECT_EQ(requests[0].title, L"请选择输出目录");
        EXPECT_EQ(requests[0].owner, window->m_hWnd);
        const std::wstring outFolder = pdf ? Pdf()->GetOutFolder() : Image()->GetOutFolder();
        const std::wstring expected = c.stored ? c.stored : before;
        EXPECT_EQ(outFolder, expected);
        EXPECT_EQ(pane->GetCustomFolder(), expected);
        EXPECT_EQ(Label(L"st" + p + L"CstmPath"), expected);
        EXPECT_EQ(Persisted(pdf ? "dstpathfortopdf" : "dstpathfortoimg"), np::Utf8FromWide(expected));
        // Browsing leaves the options as they were and redraws nothing.
        EXPECT_TRUE(Checked(L"ck" + p + L"CustomPath"));
        EXPECT_FALSE(Checked(L"ck" + p + L"SrcPath"));
        EXPECT_EQ(redraws, 0);
    }
}

TEST_F(PVRExportPaneTest, TheFolderOptionsSwitchBetweenTheDrawingsFolderAndACustomOne) {
    for (ViewRectOutputType type : {vr_topdf, vr_toimg}) {
        SCOPED_TRACE(type);
        const bool pdf = type == vr_topdf;
        const std::wstring p = pdf ? L"CPTP" : L"CPTI";
        const char* key = pdf ? "dstpathfortopdf" : "dstpathfortoimg";
        // Asks the record anew on every call, so the same helper serves after each click.
        auto folderOf = [&] { return pdf ? Pdf()->GetOutFolder() : Image()->GetOutFolder(); };
        host.manager.reset();
        Open(type);
        Fill();
        // The record's folder is still empty here; what the box shows is only the place where
        // files would go.
        ASSERT_EQ(Label(L"st" + p + L"CstmPath"), DrawingFolderText());
        // Custom while the box shows the drawing's folder: that folder, stored.
        Click(L"ck" + p + L"CustomPath");
        EXPECT_EQ(folderOf(), DrawingFolderText());
        EXPECT_EQ(pane->GetCustomFolder(), DrawingFolderText());
        EXPECT_EQ(Persisted(key), np::Utf8FromWide(DrawingFolderText()));
        EXPECT_TRUE(Control(L"dp" + p + L"CstmPathRegion")->IsEnabled());
        // A browsed folder, then back next to the drawing: emptied and stored empty; the box keeps it.
        const fs::path other = home->Dir() / ("other" + std::to_string(type));
        fs::create_directories(other);
        np::win::PushScriptedFileDialogAnswer({true, other.wstring(), {}, 1});
        Click(L"btn" + p + L"CustomPath");
        const std::wstring picked = other.wstring() + L"\\";
        ASSERT_EQ(folderOf(), picked);
        Click(L"ck" + p + L"SrcPath");
        // From here the record and the box differ: the record is emptied while the box remembers
        // the picked folder, which is where the next switch to custom gets it from.
        EXPECT_EQ(folderOf(), L"");
        EXPECT_EQ(pane->GetCustomFolder(), L"");
        EXPECT_EQ(Persisted(key), "");
        EXPECT_EQ(Label(L"st" + p + L"CstmPath"), picked);
        EXPECT_FALSE(Control(L"dp" + p + L"CstmPathRegion")->IsEnabled());
        // Custom again with the kept folder that still exists: it is taken.
        Click(L"ck" + p + L"CustomPath");
        EXPECT_EQ(folderOf(), picked);
        // Once that folder is gone, custom falls back to the drawing's folder.
        Click(L"ck" + p + L"SrcPath");
        // Deleted while the drawing's folder is selected, so the pane can find out only on the
        // next switch to custom.
        fs::remove_all(other);
        Click(L"ck" + p + L"CustomPath");
        EXPECT_EQ(folderOf(), DrawingFolderText());
        EXPECT_EQ(Label(L"st" + p + L"CstmPath"), DrawingFolderText());
        EXPECT_EQ(redraws, 0);
        // The folder box cannot be typed into: a press on it opens nothing.
        ClickOn(Control(L"dp" + p + L"CstmPath"));
        EXPECT_FALSE(Edit(L"ed" + p + L"CstmPath")->IsVisible());
        EXPECT_EQ(router.unhandled, 0);
    }
}

TEST_F(PVRExportPaneTest, BothPanesFitTheirFrameAndLookAsKept) {
    for (const int percent : {100, 150}) {
        for (ViewRectOutputType type : {vr_topdf, vr_toimg}) {
            const std::string name =
                std::string(type == vr_topdf ? "pdf" : "image") + "-pane-" + std::to_string(percent);
            SCOPED_TRACE(name);
            // A drawing folder of the same text on every machine.
            drawingPath = L"D:\\项目\\图纸\\sheets.dwg";
            host.manager.reset();
            Open(type, percent);
            Fill();
            const RECT frame = paneFrame->GetHostRect();
            // At 150 % the frame must measure 480 by 750.
            EXPECT_EQ(frame.right - frame.left, GetDpiScale()->ScaleValue(320));
            EXPECT_EQ(frame.bottom - frame.top, GetDpiScale()->ScaleValue(500));
            // Every visible control lies inside the frame, and every text fits its control.
            std::vector<CXFrame*> stack = {paneFrame.p};
            int texts = 0;
            while (!stack.empty()) {
                CXFrame* f = stack.back();
                stack.pop_back();
                // Skipping a hidden control leaves out its children too, so the closed edits are
                // not measured.
                if (!f->IsVisible()) {
                    continue;
                }
                const RECT r = f->GetHostRect();
                EXPECT_GE(r.left, frame.left) << np::Utf8FromWide(f->GetName());
                EXPECT_GE(r.top, frame.top) << np::Utf8FromWide(f->GetName());
                EXPECT_LE(r.right, frame.right) << np::Utf8FromWide(f->GetName());
                EXPECT_LE(r.bottom, frame.bottom) << np::Utf8FromWide(f->GetName());
                // The label with the output folder is left out, because its length depends on the
                // path and not on the skin.
                if (auto* label = dynamic_cast<CXStatic*>(f);
                    label && !label->GetText().empty() &&
                    f->GetName() != (type == vr_topdf ? L"stCPTPCstmPath" : L"stCPTICstmPath")) {
                    ++texts;
                    EXPECT_LE(label->GetDesiredSize().cx, r.right - r.left)
                        << np::Utf8FromWide(label->GetText());
                }
                if (auto* box = dynamic_cast<CXCheckBox*>(f)) {
                    ++texts;
                    EXPECT_LE(box->GetDesiredSize().cx, r.right - r.left) << np::Utf8FromWide(box->GetName());
                }
                for (int i = 0; i < f->GetChildCount(); ++i) {
                    stack.push_back(f->GetChild(i));
                }
            }
            // Guards against an empty walk: if the pane had no visible texts, all the checks above
            // would pass without testing anything.
            EXPECT_GT(texts, 10);
            np::ui::testing::ExpectWindowGoldenPicture(
                window->m_hWnd,
                fs::path(NP_SOURCE_DIR) / "viewrect" / "ui" / "tests" / "golden" / (name + ".png"), name);
        }
    }
}

TEST_F(PVRExportPaneTest, WhatThePanesSetIsWhatTheOutputsWrite) {
    // Plot settings come from the drawing's host services, as for a drawing the program opened.
    static OdSmartPtr<CQZDbHostAppServices> services = CQZDbHostAppServices::CreateObject();
    // The drawing gets only a plain pointer. The services object is static so that it outlives the
    // drawing, which the fixture destroys after the test body has ended.
    sheets->db->setAppServices(services.get());
    bool recognised = false;
    // Made here and not by Open, because the frames must be recognised before anything can be
    // written and Open keeps a manager that is already there.
    host.manager = std::make_shared<CViewRectManager>(sheets->db, OdGsLayoutHelperPtr(), sheets->extents,
                                                      drawingPath, L"", L"");
    host.manager->StartDiscern([&] { recognised = true; });
    // The completion call arrives while messages are pumped, so a plain wait would not see it. The
    // limit is two minutes.
    ASSERT_TRUE(td::PumpUntil([&] { return recognised; }, 120000));
    struct TRun {
        ViewRectOutputType type;
        // Clicked in this order before the browser is used; the custom option must be among them,
        // since the browse button is disabled without it.
        std::vector<std::wstring> clicks;
        const wchar_t* pick;
        // Two frames give one PDF because merging is on, but two images.
        std::size_t files;
        const char* extension;
    };
    const TRun runs[] = {
        {vr_topdf, {L"ckCPTPVertical", L"ckCPTPOneFile", L"ckCPTPCustomPath"}, L"A3", 1, ".pdf"},
        {vr_toimg, {L"ckCPTICustomPath"}, L"PNG格式(*.png)", 2, ".png"},
    };
    for (const TRun& r : runs) {
        SCOPED_TRACE(r.extension);
        Open(r.type);
        Known();
        Fill();
        for (const std::wstring& box : r.clicks) {
            Click(box);
        }
        Pick(r.pick);
        // A folder picked in the browser, given without its last separator.
        const fs::path out = home->Dir() / (std::string("written") + r.extension);
        fs::create_directories(out);
        np::win::PushScriptedFileDialogAnswer({true, out.wstring(), {}, 1});
        Click(r.type == vr_topdf ? L"btnCPTPCustomPath" : L"btnCPTICustomPath");
        TViewRectOutputParam param;
        // Called directly and without the progress window, so the files are complete when it
        // returns and can be examined at once.
        output->Output(&param.cancel, &param.failed, &param.files, nullptr);
        EXPECT_EQ(param.failed, 0);
        ASSERT_EQ(param.files.size(), r.files);
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(out)) {
            found.push_back(entry.path());
        }
        // The folder is counted as well as the returned list; a file reported but written
        // somewhere else would show up here.
        ASSERT_EQ(found.size(), r.files) << "every file lands in the picked folder";
        for (const fs::path& f : found) {
            EXPECT_EQ(f.extension().string(), r.extension);
            if (r.type == vr_topdf) {
                EXPECT_EQ(PdfInfoField(PdfInfo(f), "Pages"), "2");
                const auto size = PdfPageSize(f);
                // A3 upright: 297 x 420 mm.
                EXPECT_NEAR(size[0], 297 / 25.4 * 72, 2);
                EXPECT_NEAR(size[1], 420 / 25.4 * 72, 2);
            } else {
                // Searching backwards from position 0 can match only at the start, so this tests
                // the prefix.
                EXPECT_EQ(PilFormatAndSize(f).rfind("PNG ", 0), 0u) << PilFormatAndSize(f);
            }
        }
    }
}

TEST_F(PVRExportPaneTest, ASkinWithoutOneOfThePanesControlsIsRefusedAndLeavesTheFrameEmpty) {
    // Opened from the regular skin before the broken ones are put in place; it supplies the output
    // and a real control for the checks below.
    Open(vr_topdf);
    std::ifstream in(fs::path(NP_SOURCE_DIR) / "skins" / "ViewRect" / "pdfpane.xml", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct TCase {
        const char* name;
        std::string skin;
    };
    const std::string renamed = [&] {
        std::string t = text;
        const std::string name = "Name=\"ckCPTPOneFile\"";
        // If the skin no longer had this name, find would give npos and replace would throw, so
        // the case cannot quietly run with an unchanged skin.
        t.replace(t.find(name), name.size(), "Name=\"ckCPTPOneFil\"");
        return t;
    }();
    const TCase cases[] = {
        {"a box renamed", renamed},
        {"no pane element",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><Skin><CXDockPanel Name=\"other\"/></Skin>"},
        {"a damaged file", text.substr(0, text.size() / 2)},
    };
    // Created after Open, so the pane already on screen is not affected by the files written
    // below.
    np::ui::testing::TempSkinFolder skins;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        skins.WriteText("ViewRect/pdfpane.xml", c.skin);
        // A fresh frame outside any window, so that a child left behind by a refused Bind can be
        // counted.
        XPtr<CXFrame> frame(new CXDockPanel());
        std::unique_ptr<CPVRPane> refused = CreateExportPane(&host, vr_topdf);
        EXPECT_FALSE(refused->Bind(frame.p, &router));
        EXPECT_EQ(frame->GetChildCount(), 0);
        // Nothing of it answers events or fills.
        EXPECT_FALSE(refused->OnEvent(kAsyncChangeEvent, Control(L"ckCPTPBCBlack"), 0));
        // The output is a live one, so a pane that still filled after the refusal could correct
        // its record, and the redraw count would show it.
        refused->Fill(output);
        EXPECT_EQ(redraws, 0);
    }
    // Printing has no export pane, so the factory returns null for it.
    EXPECT_EQ(CreateExportPane(&host, vr_print), nullptr);
}

}  // namespace
