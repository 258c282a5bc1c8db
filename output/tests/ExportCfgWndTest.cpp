// The PDF and image export settings windows on the headless display: groups and pairs, the lineweight
// value and its edit, paper and format rows, the page tool over files, previews, timers of a window
// that is gone, a skin without a named element, and their pictures at 100 and 150 %.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/PVConfigMgr.h"
#include "controls/XComboBox.h"
#include "output/ExportImgCfgWnd.h"
#include "output/ExportPdfCfgWnd.h"
#include "output/tests/ExportTestSupport.h"
#include "output/tests/OutputWindowTest.h"
#include "kithost/KitDebugLog.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Utf8.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/XEdit.h"
#include "ui/controls/XStatic.h"
#include "ui/controls/tests/ControlPictures.h"

namespace {

namespace fs = std::filesystem;
namespace td = np::win::test;

class ExportCfgWndTest : public OutputWindowTest {
protected:
    void SetUp() override {
        OutputWindowTest::SetUp();
        ExportTestKit();
        // Settings as a first start leaves them.
        fs::remove(ExportTestHome::ConfigPath());
        // Loading after the file was removed also replaces the settings in memory, so values from
        // an earlier test don't carry over.
        CPVConfigMgr::GetInstance()->Load();
    }
    // Reads the file again on each call, so a test sees what has reached the disk at that moment
    // and not what the manager holds in memory.
    static std::string Config() { return ReadText(ExportTestHome::ConfigPath()); }
    // A drawing file of lines in the test's folder.
    fs::path DrawingFile(const std::string& name) {
        // Two diagonals crossing in an area of 300 by 100.
        OdDbDatabasePtr db = ExportTestDrawing({{0, 0, 300, 100}, {0, 100, 300, 0}});
        const fs::path path = m_dir / name;
        // Written as DXF whatever the name says, so callers pass a name ending in .dxf.
        db->writeFile(OdString::fromUtf8(path.string()), OdDb::kDxf, OdDb::vAC24);
        return path;
    }
};

// Pumps the UI until the condition holds (timers included), at most five seconds.
template <class Cond>
bool PumpUntil(Cond cond) {
    // 500 rounds with a sleep of 10 ms make up the five seconds; time spent pumping comes on top.
    // The second check skips the sleep once the condition holds. The condition is called many
    // times, and once more for the result, so it must be repeatable.
    for (int i = 0; i < 500 && !cond(); ++i) {
        td::PumpUntilIdle();
        if (!cond())
            ::Sleep(10);
    }
    return cond();
}

// The window on the screen as its modal run would show it (laid out at its size).
template <class T>
XPtr<T> Shown(XPtr<T> wnd) {
    // Placed before it is shown, because the preview is sized from the laid-out window. SW_SHOWNA
    // shows it without activating it. There is no modal loop here, so the test destroys the window
    // itself.
    wnd->PlaceOverOwnerForRun();
    ::ShowWindow(wnd->m_hWnd, SW_SHOWNA);
    td::PumpUntilIdle();
    return wnd;
}

// Returns once the timers due within 50 ms have fired.
void AfterTimers() {
    // A 10 ms window timer set before this call is due earlier than this one, so once this one has
    // fired the other has had its turn.
    bool fired = false;
    SetUITimeout(50, [&fired] { fired = true; });
    PumpUntil([&] { return fired; });
}

std::wstring Text(const XPtr<CXStatic>& label) {
    return label->GetText();
}

TEST_F(ExportCfgWndTest, LineweightValueStepsTypedValuesAndTheSwitch) {
    auto params = std::make_shared<TCad2ImgExportParam>();
    XPtr<CExportImgCfgWnd> wnd = Shown(CExportImgCfgWnd::Make(nullptr));
    ASSERT_FALSE(wnd->Refused());
    // Without a database there is nothing to preview, and the test deals with the settings alone.
    // The window works on the passed record itself, so params shows each change at once.
    wnd->PrepareViewMode(nullptr, nullptr, nullptr, params);
    td::PumpUntilIdle();
    EXPECT_EQ(L"1.0倍", Text(wnd->StLineWeightValue)) << "off shows 1.0";
    EXPECT_FALSE(wnd->DpLineWeightVRegion->IsEnabled());

    // On from off: 1.0 and the region enabled; stored at once.
    wnd->CkEnableLW->Toggle();
    td::PumpUntilIdle();
    EXPECT_EQ(1.0, params->m_lineWeight);
    EXPECT_TRUE(wnd->DpLineWeightVRegion->IsEnabled());
    EXPECT_NE(std::string::npos, Config().find("lineweightfortoimg=1.00")) << Config();

    // Ten presses down from 1.0 end at 0.1 in exact tenths; up at 10.0 does nothing.
    for (int i = 0; i < 10; ++i)
        wnd->BtnDecLWValue->FireEvent(kButtonClick, 0);
    // Nine presses reach 0.1 and the tenth must change nothing. The exact comparison matters:
    // subtracting 0.1 nine times from 1.0 leaves a small binary error unless each step is brought
    // back to a whole tenth.
    EXPECT_EQ(0.1, params->m_lineWeight);
    EXPECT_EQ(L"0.1倍", Text(wnd->StLineWeightValue));

    // Typing and committing are separate stages with different limits, so the edit's text is kept
    // for both.
    struct Typed {
        const wchar_t* text;
        const wchar_t* shown;    // the edit after the text changed
        const wchar_t* committed;  // the edit after the commit
        double value;
    };
    // The upper limit waits for the commit: 25 shows as 25.0 and then becomes 10.0. The lower one
    // acts while typing, so 0.05 turns into 0.1 at once. An empty edit is allowed until the
    // commit, which makes it 1.0. 3.25 lies halfway between two tenths and becomes 3.2, not 3.3.
    const Typed typed[] = {{L"2", L"2.0", L"2.0", 2.0},     {L"", L"", L"1.0", 1.0},
                           {L"25", L"25.0", L"10.0", 10.0}, {L"0.05", L"0.1", L"0.1", 0.1},
                           {L"3.25", L"3.2", L"3.2", 3.2}};
    for (const Typed& t : typed) {
        SCOPED_TRACE(np::Utf8FromWide(t.text));
        wnd->EdLineWeightValue->SetText(t.text);
        // The change event is fired by hand so that the text can be read between the two stages.
        wnd->EdLineWeightValue->FireEvent(kEditEventChange, 0);
        EXPECT_EQ(t.shown, wnd->EdLineWeightValue->GetText());
        wnd->CommitLineWeightEdit();
        EXPECT_EQ(t.committed, wnd->EdLineWeightValue->GetText());
        EXPECT_DOUBLE_EQ(t.value, params->m_lineWeight);
    }
    for (int i = 0; i < 3; ++i)
        wnd->BtnAddLWValue->FireEvent(kButtonClick, 0);
    // Counts on from the 3.2 that the last typed case left behind.
    EXPECT_DOUBLE_EQ(3.5, params->m_lineWeight);
    // Set behind the window's back: the next press has to start from the record. A value kept in
    // the window would go from 3.5 to 3.6.
    params->m_lineWeight = 10.0;
    wnd->BtnAddLWValue->FireEvent(kButtonClick, 0);
    EXPECT_DOUBLE_EQ(10.0, params->m_lineWeight);

    // A typed point passes the lineweight edit; other characters are swallowed.
    struct Key {
        unsigned long long code;
        bool passes;
    };
    for (const Key k : {Key{'5', true}, Key{'.', true}, Key{8, true}, Key{'a', false}, Key{'-', false}}) {
        unsigned long long code = k.code;
        // The event points to the character code, and a handler swallows the character by setting
        // that code to 0. Code 8 is the backspace, which has to pass or nothing could be
        // corrected.
        TXEditChar event{&code};
        wnd->EdLineWeightValue->FireEvent(kEditEventChar, INT_PTR(&event));
        EXPECT_EQ(k.passes, code != 0) << k.code;
    }

    // Off: 0, the region disabled, the label back at 1.0.
    wnd->CkDisableLW->Toggle();
    td::PumpUntilIdle();
    // Zero in the record means off. The label's 1.0 is for display only and isn't stored.
    EXPECT_EQ(0.0, params->m_lineWeight);
    EXPECT_FALSE(wnd->DpLineWeightVRegion->IsEnabled());
    EXPECT_EQ(L"1.0倍", Text(wnd->StLineWeightValue));
    ::DestroyWindow(wnd->m_hWnd);
}

TEST_F(ExportCfgWndTest, GroupsKeepTheirCheckAndStoreOnlyChanges) {
    auto params = std::make_shared<TCad2PdfExportParam>();
    params->m_colorMode = 5;  // out of range: shown as true colour and stored as 0
    // Neither black nor white, so no box matches it. The window falls back to black and corrects
    // the record too.
    params->m_bkgColor = 0x123456;
    XPtr<CExportPdfCfgWnd> wnd = Shown(CExportPdfCfgWnd::Make(nullptr));
    ASSERT_FALSE(wnd->Refused());
    wnd->PrepareViewMode(nullptr, nullptr, nullptr, params);
    td::PumpUntilIdle();
    EXPECT_EQ(0, params->m_colorMode);
    EXPECT_EQ(kChecked, wnd->CkLCTrueClr->CheckValue);
    EXPECT_EQ(0u, params->m_bkgColor);
    EXPECT_EQ(kChecked, wnd->CkBCBlack->CheckValue);
    EXPECT_NE(std::string::npos, Config().find("lineclrfortopdf=0")) << Config();
    EXPECT_FALSE(wnd->DpLineWeightVRegion->IsVisible()) << "PDF lineweights are only on or off";
    // A view counts as a single page, so there is nothing to turn and the page tool is disabled.
    EXPECT_EQ(L"1/1", Text(wnd->StPageNum));
    EXPECT_FALSE(wnd->DpPageTool->IsEnabled());

    // The checked box clicked again stays checked, nothing stored.
    const std::string before = Config();
    wnd->CkLCTrueClr->Toggle();
    td::PumpUntilIdle();
    EXPECT_EQ(kChecked, wnd->CkLCTrueClr->CheckValue);
    EXPECT_EQ(before, Config());
    // Another box of the group moves the check and stores the mode.
    wnd->CkLCGray->Toggle();
    td::PumpUntilIdle();
    EXPECT_EQ(kUnchecked, wnd->CkLCTrueClr->CheckValue);
    EXPECT_EQ(1, params->m_colorMode);
    EXPECT_NE(std::string::npos, Config().find("lineclrfortopdf=1"));
    // The pair: white stores the background; landscape is already the value, nothing stored.
    wnd->CkBCWhite->Toggle();
    td::PumpUntilIdle();
    EXPECT_EQ(0xFFFFFFu, params->m_bkgColor);
    EXPECT_EQ(kUnchecked, wnd->CkBCBlack->CheckValue);
    // Taken again after the white background was stored, so the next comparison covers the
    // landscape click alone.
    const std::string afterWhite = Config();
    wnd->CkHorizontal->Toggle();
    td::PumpUntilIdle();
    EXPECT_EQ(kChecked, wnd->CkHorizontal->CheckValue);
    EXPECT_EQ(afterWhite, Config());
    wnd->CkVertical->Toggle();
    td::PumpUntilIdle();
    EXPECT_EQ(1, params->m_isPortrait);
    EXPECT_EQ(kUnchecked, wnd->CkHorizontal->CheckValue);

    // The automatic paper disables the orientation; A4 enables it again.
    struct Paper {
        const wchar_t* text;
        int type;
        bool orientation;
    };
    // The automatic row comes first and disables the orientation, so the A4 row really shows it
    // being enabled again.
    for (const Paper p : {Paper{L"自动匹配图纸尺寸", 1, false}, Paper{L"A4", 0, true}, Paper{L"B5", 12, true}}) {
        wnd->PaperCombo->SetText(p.text);
        wnd->PaperCombo->FireEvent(kComboTextChanged, 0);
        EXPECT_EQ(p.type, params->m_paperSizeType) << np::Utf8FromWide(p.text);
        EXPECT_EQ(p.orientation, wnd->DpPaperDirection->IsEnabled()) << np::Utf8FromWide(p.text);
        EXPECT_NE(std::string::npos, Config().find("papersizetypefortopdf=" + std::to_string(p.type)));
    }
    // Closing keeps every change: there is no cancel.
    wnd->BtnClose->FireEvent(kButtonClick, 0);
    // The result is kModalCancel although nothing is undone; it only says that the window was
    // closed.
    EXPECT_EQ(kModalCancel, wnd->ModalResult);
    // Loaded afresh from the settings, so the 1 set by the grey box comes from storage and not
    // from the record the window worked on.
    EXPECT_EQ(1, LoadPdfExportParam()->m_colorMode);
    ::DestroyWindow(wnd->m_hWnd);
}

TEST_F(ExportCfgWndTest, ImageFormatRowsAndQuality) {
    struct Case {
        const wchar_t* extension;
        const wchar_t* shown;
        const wchar_t* kept;
    };
    // The extension is matched without regard to case and PNG is kept as it was given, while the
    // longer spelling jpeg is replaced by jpg.
    const Case cases[] = {{L"PNG", L"PNG格式(*.png)", L"PNG"},
                          {L"jpeg", L"JPEG格式(*.jpg)", L"jpg"},
                          {L"tif", L"TIFF格式(*.tif;*.tiff)", L"tif"}};
    for (const Case& c : cases) {
        // A new record and a new window for each case, so the bmp chosen at the end of one doesn't
        // affect the next.
        auto params = std::make_shared<TCad2ImgExportParam>();
        params->m_fileExt = c.extension;
        // Outside the range of the quality boxes, so the window falls back to 0, the normal
        // quality, and writes that into the record.
        params->m_quality = 7;
        XPtr<CExportImgCfgWnd> wnd = Shown(CExportImgCfgWnd::Make(nullptr));
        wnd->PrepareViewMode(nullptr, nullptr, nullptr, params);
        EXPECT_EQ(c.shown, wnd->FormatCombo->GetText());
        EXPECT_EQ(c.kept, params->m_fileExt);
        EXPECT_EQ(0, params->m_quality);
        EXPECT_EQ(kChecked, wnd->CkIQNormal->CheckValue);
        wnd->FormatCombo->SetText(L"BMP格式(*.bmp)");
        wnd->FormatCombo->FireEvent(kComboTextChanged, 0);
        EXPECT_EQ(L"bmp", params->m_fileExt);
        EXPECT_NE(std::string::npos, Config().find("imgfileextfortoimg=bmp"));
        wnd->CkIQ8K->Toggle();
        td::PumpUntilIdle();
        EXPECT_EQ(2, params->m_quality);
        EXPECT_EQ(kUnchecked, wnd->CkIQNormal->CheckValue);
        EXPECT_NE(std::string::npos, Config().find("qualityfortoimg=2"));
        ::DestroyWindow(wnd->m_hWnd);
    }
}

TEST_F(ExportCfgWndTest, PagesOfFilesAndTheirPreviews) {
    std::vector<std::wstring> files;
    for (int i = 0; i < 5; ++i)
        files.push_back(DrawingFile("d" + std::to_string(i) + ".dxf").wstring());
    // The second file has the name of a drawing but holds plain text, so its page can't be
    // rendered. The other four stay readable.
    files[1] = (m_dir / "unreadable.dwg").wstring();
    std::ofstream(np::Utf8FromWide(files[1])) << "no drawing";
    auto params = std::make_shared<TCad2PdfExportParam>();
    XPtr<CExportPdfCfgWnd> wnd = Shown(CExportPdfCfgWnd::Make(nullptr));
    wnd->PrepareFileMode(files, params);
    EXPECT_FALSE(wnd->BtnDiscernViewRect->IsVisible());
    EXPECT_TRUE(wnd->DpPageTool->IsEnabled());
    // PrepareFileMode returns before any preview exists. The hint stands in for it until a timer
    // has run, so the test has to pump before it looks for the picture.
    EXPECT_EQ(L"生成中...", Text(wnd->StMakePreviewHint));
    ASSERT_TRUE(PumpUntil([&] { return wnd->Preview() != nullptr; })) << "the first page's preview";
    EXPECT_TRUE(wnd->DpPaper->IsVisible());
    EXPECT_EQ(L"1/5", Text(wnd->StPageNum));

    // Pages count from 0 in the window and from 1 in the label and the edit, so index 4 is shown
    // as 5/5.
    struct Typed {
        const wchar_t* text;
        int page;
        const wchar_t* label;
        const wchar_t* edit;
    };
    // Numbers beyond either end go to the nearest page: 99 becomes the fifth and 0 the first.
    // Empty text is tried while the first page is showing and leaves it there.
    const Typed typed[] = {{L"99", 4, L"5/5", L"5"}, {L"0", 0, L"1/5", L"1"}, {L"", 0, L"1/5", L"1"},
                           {L"3", 2, L"3/5", L"3"}};
    for (const Typed& t : typed) {
        wnd->EdPageNum->SetText(t.text);
        wnd->CommitPageEdit();
        EXPECT_EQ(t.page, wnd->CurrentPage()) << np::Utf8FromWide(t.text);
        EXPECT_EQ(t.label, Text(wnd->StPageNum));
        EXPECT_EQ(t.edit, wnd->EdPageNum->GetText());
    }
    unsigned long long point = '.';
    // The lineweight edit lets the same character through, so the two edits filter differently.
    TXEditChar event{&point};
    wnd->EdPageNum->FireEvent(kEditEventChar, INT_PTR(&event));
    EXPECT_EQ(0u, point) << "no point in a page number";

    // The unreadable drawing's page shows the failure; the next page its picture.
    wnd->BtnFirstPage->FireEvent(kButtonClick, 0);
    wnd->BtnNextPage->FireEvent(kButtonClick, 0);
    // Going to the first page and then one on reaches index 1, the unreadable file, whatever page
    // the typed cases ended on.
    EXPECT_EQ(1, wnd->CurrentPage());
    EXPECT_TRUE(PumpUntil([&] { return Text(wnd->StMakePreviewHint) == L"生成预览图失败！"; }));
    EXPECT_FALSE(wnd->DpPaper->IsVisible());
    wnd->BtnNextPage->FireEvent(kButtonClick, 0);
    // A failed page doesn't block the ones after it: the paper comes back with the next readable
    // drawing.
    EXPECT_TRUE(PumpUntil([&] { return wnd->DpPaper->IsVisible(); }));
    wnd->BtnLastPage->FireEvent(kButtonClick, 0);
    EXPECT_EQ(L"5/5", Text(wnd->StPageNum));
    wnd->BtnPriorPage->FireEvent(kButtonClick, 0);
    // One back from the last index, 4.
    EXPECT_EQ(3, wnd->CurrentPage());
    EXPECT_TRUE(PumpUntil([&] { return wnd->DpPaper->IsVisible(); }));
    // The preview fits the area less its margins, in the page's proportions (the rasteriser rounds a
    // page's pixels up: one more at most).
    const SIZE target = wnd->PreviewTargetSize();
    const RECT paper = wnd->DpPaper->GetRect();
    EXPECT_LE(paper.right - paper.left, target.cx + 1);
    EXPECT_LE(paper.bottom - paper.top, target.cy + 1);
    // 842 by 595 points is A4 in landscape, a ratio of about 1.415. The proportions are those of
    // the paper, not the 3 to 1 of the drawn area. The tolerance covers the rounding to whole
    // pixels.
    EXPECT_NEAR(842.0 / 595.0, double(paper.right - paper.left) / (paper.bottom - paper.top), 0.02);
    ::DestroyWindow(wnd->m_hWnd);
}

TEST_F(ExportCfgWndTest, TimersOfAWindowThatIsGoneDoNothing) {
    auto params = std::make_shared<TCad2ImgExportParam>();
    const fs::path file = DrawingFile("a.dxf");
    {
        // The block lets go of the test's reference as well as the window, so the timer set by
        // PrepareFileMode comes due with neither of them left.
        XPtr<CExportImgCfgWnd> wnd = Shown(CExportImgCfgWnd::Make(nullptr));
        wnd->PrepareFileMode({file.wstring()}, params);
        EXPECT_FALSE(wnd->DpPageTool->IsEnabled()) << "one file";
        EXPECT_EQ(wnd.p, CExportImgCfgWnd::Live());
        ::DestroyWindow(wnd->m_hWnd);
    }
    // Destroying the window clears the live pointer, so it doesn't keep pointing at an object that
    // is gone.
    EXPECT_EQ(nullptr, CExportImgCfgWnd::Live());
    // The 10 ms timer fires after the window went: no exporter is made, nothing is rendered (a crash
    // or a sanitizer report otherwise).
    AfterTimers();
    // A newer window takes over the live pointer; an older one's timers stop acting.
    XPtr<CExportImgCfgWnd> first = Shown(CExportImgCfgWnd::Make(nullptr));
    first->PrepareFileMode({file.wstring()}, params);
    // Made while the first window still exists, so the live pointer has to move from one existing
    // window to another.
    XPtr<CExportImgCfgWnd> second = Shown(CExportImgCfgWnd::Make(nullptr));
    EXPECT_EQ(second.p, CExportImgCfgWnd::Live());
    AfterTimers();
    // In file mode the exporter is made by the timer, so its absence shows that the timer found
    // another window live and stopped.
    EXPECT_EQ(nullptr, first->Exporter()) << "the older window's page timer did nothing";
    ::DestroyWindow(first->m_hWnd);
    ::DestroyWindow(second->m_hWnd);
}

TEST_F(ExportCfgWndTest, ViewModePreviewsTheViewsDrawing) {
    OdDbDatabasePtr db = ExportTestDrawing({{0, 0, 300, 100}});
    auto params = std::make_shared<TCad2ImgExportParam>();
    XPtr<CExportImgCfgWnd> wnd = Shown(CExportImgCfgWnd::Make(nullptr));
    wnd->PrepareViewMode(db.get(), nullptr, nullptr, params);
    // With a database the exporter exists as soon as the call returns, unlike in file mode, where
    // a timer makes it.
    ASSERT_TRUE(wnd->Exporter());
    // Because the record is shared, a setting changed in the window reaches the exporter without
    // being copied over.
    EXPECT_EQ(params, wnd->Exporter()->Params()) << "the same record, not a copy";
    ASSERT_TRUE(PumpUntil([&] { return wnd->Preview() != nullptr; }))
        << np::Utf8FromWide(Text(wnd->StMakePreviewHint)) << " " << wnd->PreviewTargetSize().cx << "x"
        << wnd->PreviewTargetSize().cy;
    const SIZE target = wnd->PreviewTargetSize();
    const SIZE picture = wnd->Preview()->GetElement()->GetSize();
    EXPECT_EQ(target.cx, picture.cx) << "a wide area fills the width";
    // The drawn area is 300 by 100, so the height is a third of the width: 600 pixels wide would
    // be 200 high. One pixel is allowed for rounding.
    EXPECT_NEAR(double(target.cx) / 3, picture.cy, 1.0);
    wnd->BtnDiscernViewRect->FireEvent(kButtonClick, 0);
    // The button ends the window with a result of its own, so the caller can tell it from a plain
    // close, which gives kModalCancel.
    EXPECT_EQ(CExportCfgWndBase::kFrameOutputResult, wnd->ModalResult);
    ::DestroyWindow(wnd->m_hWnd);
}

TEST_F(ExportCfgWndTest, ASkinWithoutANamedElementIsRefused) {
    // The program's skin file with dpPaper taken out, in a skin folder of its own.
    const fs::path skin = m_dir / "skin";
    fs::create_directories(skin / "publicwnd");
    std::string xml = ReadText(fs::path(NP_SOURCE_DIR) / "skins" / "publicwnd" / "exportpdfcfgwnd.xml");
    const std::size_t at = xml.find("Name=\"dpPaper\"");
    ASSERT_NE(std::string::npos, at);
    // 14 is the length of Name="dpPaper" with its quotes. The new name is just as long, and only
    // this occurrence is changed, so the rest of the skin stays as the program has it.
    xml.replace(at, 14, "Name=\"dpSheet\"");
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the skin folder is opened.
    std::ofstream(skin / "publicwnd" / "exportpdfcfgwnd.xml") << xml;
    GetSkinFileManager()->Source().Open(skin.wstring());
    const fs::path log = m_dir / "log.txt";
    // The refusal is reported through the debug output. It is sent to a file the test can read,
    // and the kit's log has to be switched on for this run.
    np::SetDebugOutputSink(np::DebugSink::File, log.string());
    const bool was = IsKitDebugLogOn();
    SetKitDebugLogOn(true);
    XPtr<CExportPdfCfgWnd> out;
    // No hook for a modal run is set: a refused window never enters its loop, and ShowModal
    // returns by itself. The window still comes back through out, so its state can be checked.
    const int result = CExportPdfCfgWnd::ShowModal(nullptr, nullptr, nullptr, nullptr,
                                                   std::make_shared<TCad2PdfExportParam>(), &out);
    // The log switch and the sink are put back before the checks, since a failing ASSERT would
    // leave the test early and carry both over into later tests.
    SetKitDebugLogOn(was);
    np::SetDebugOutputSink(np::DebugSink::Stderr);
    EXPECT_EQ(kModalCancel, result);
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->Refused());
    EXPECT_NE(std::string::npos, ReadText(log).find("the skin lacks the element dpPaper")) << ReadText(log);
}

TEST_F(ExportCfgWndTest, BothWindowsLookAsKept) {
    OdDbDatabasePtr db = ExportTestDrawing({{0, 0, 300, 100}, {0, 100, 300, 0}, {0, 0, 300, 0}});
    for (int percent : {100, 150}) {
        SetScale(percent);
        const std::string suffix = "-" + std::to_string(percent);
        for (const char* kind : {"pdf", "img"}) {
            const std::string name = std::string("export-") + kind + "-settings" + suffix;
            CShellBox::OnNextModalRun([&](HWND hwnd) {
                // The preview is made after the window has come up, so the picture has to wait for
                // it. The window is found through its live pointer, because ShowModal hasn't
                // returned yet. If the wait runs out, the comparison with the kept picture
                // decides.
                PumpUntil([&] {
                    // The two windows are different classes, so both pointers are cast to the
                    // common base to give the expression one type.
                    CExportCfgWndBase* live = std::string(kind) == "pdf"
                                                  ? static_cast<CExportCfgWndBase*>(CExportPdfCfgWnd::Live())
                                                  : static_cast<CExportCfgWndBase*>(CExportImgCfgWnd::Live());
                    return live && live->Preview();
                });
                ::UpdateWindow(hwnd);
                np::ui::testing::ExpectWindowGoldenPicture(
                    hwnd, fs::path(NP_SOURCE_DIR) / "output" / "tests" / "golden" / (name + ".png"), name);
                ::SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            });
            int result = 0;
            if (std::string(kind) == "pdf") {
                auto params = std::make_shared<TCad2PdfExportParam>();
                XPtr<CExportPdfCfgWnd> out;
                result = CExportPdfCfgWnd::ShowModal(nullptr, db.get(), nullptr, nullptr, params, &out);
            } else {
                auto params = std::make_shared<TCad2ImgExportParam>();
                // A value other than 0 means that lineweights are on, so this picture shows the
                // value region enabled.
                params->m_lineWeight = 1.5;
                XPtr<CExportImgCfgWnd> out;
                result = CExportImgCfgWnd::ShowModal(nullptr, db.get(), nullptr, nullptr, params, &out);
            }
            // The close command sent from the hook ends the window, which gives kModalCancel for
            // both kinds.
            EXPECT_EQ(kModalCancel, result) << name;
        }
    }
}

}  // namespace
