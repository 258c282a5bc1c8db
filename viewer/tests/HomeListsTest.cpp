// The home page's lists: the virtualised table of local entries and of records, the grid of drawing
// cards with its columns, and the texts they show (sizes, local times, highlighted names).
#include <cstdlib>
#include <ctime>

#include "app/StringHelpers.h"
#include "platform/core/Time.h"
#include "ui/core/DpiScale.h"
#include "viewer/home/LocalFileList.h"
#include "viewer/home/PreviewList.h"
#include "viewer/panels/records/DocFileList.h"
#include "viewer/tests/HomeTestSupport.h"

namespace np::viewer::testing {
namespace {

using HomeListsTest = HomeTest;

std::shared_ptr<TLocalCadFiles> Entries(int count, int type = LCFT_DRAWING) {
    auto files = std::make_shared<TLocalCadFiles>();
    for (int i = 0; i < count; ++i) {
        auto e = std::make_shared<TLocalCadFile>();
        e->type = type;
        e->name = L"d" + std::to_wstring(i) + L".dwg";
        e->path = L"C:\\d\\" + e->name;
        e->typeName = L"本地图纸";
        e->size = 1536;
        files->push_back(e);
    }
    return files;
}

// A table frame of the given size in a bare parent frame.
XPtr<CLocalFileListFrame> MakeTable(XPtr<CXFrame>& parent, SIZE size,
                                    LocFileItemCallback callback = nullptr) {
    parent = new CXFrame();
    parent->SetRect(RECT{0, 0, size.cx, size.cy}, false);
    XPtr<CLocalFileListFrame> frame(new CLocalFileListFrame());
    frame->Create(parent.p, size, {L"名称", L"时间", L"类型", L"大小"}, std::move(callback));
    // Shown as in a window, so the scroll bars may show.
    parent->SetParentVisible(true);
    return frame;
}

void ScrollTo(CLocalFileListFrame* frame, int offset) {
    frame->ScrollArea()->Relayout();
    frame->ScrollArea()->SetVScrollPos(offset);
    frame->ScrollArea()->Relayout();
    frame->List()->Relayout();
}

TEST_F(HomeListsTest, ATableOfAThousandEntriesMakesOnlyTheVisibleRows) {
    XPtr<CXFrame> parent;
    XPtr<CLocalFileListFrame> frame = MakeTable(parent, SIZE{1100, 480 + 32});
    frame->SetFiles(Entries(1000));
    frame->Relayout();
    ScrollTo(frame.p, 0);
    const auto& rows = frame->List()->Rows();
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows.begin()->first, 0);
    EXPECT_EQ(rows.rbegin()->first, 10);
    EXPECT_EQ(frame->List()->GetDesiredSize().cy, 48000);
    CLocalFileListItem* second = rows.at(1).p;
    // Less than a row keeps every row object.
    ScrollTo(frame.p, 20);
    EXPECT_EQ(frame->List()->Rows().at(1).p, second);
    ScrollTo(frame.p, 47520);
    const auto& end = frame->List()->Rows();
    ASSERT_FALSE(end.empty());
    EXPECT_EQ(end.begin()->first, 990);
    EXPECT_EQ(end.rbegin()->first, 999);
    EXPECT_EQ(end.at(995)->SizeText(), L"1.50KB");
}

TEST_F(HomeListsTest, ANarrowTableKeepsItsWidthAndMovesItsBarIntoView) {
    XPtr<CXFrame> parent;
    XPtr<CLocalFileListFrame> frame = MakeTable(parent, SIZE{800, 400});
    frame->SetFiles(Entries(100));
    EXPECT_EQ(frame->GetWidth(), 1008);
    frame->Relayout();
    frame->ScrollArea()->Relayout();
    frame->Relayout();
    CXVScrollBar* bar = frame->ScrollArea()->GetVScrollBar();
    ASSERT_TRUE(bar && bar->IsVisible());
    EXPECT_LE(bar->GetRect().right, 800);
    EXPECT_EQ(bar->GetRect().right, 1008 - 208);
}

TEST_F(HomeListsTest, RowsShowTimeAndSizeOnlyForDrawingsAndTheStarFollowsClicks) {
    auto files = Entries(1);
    auto folder = std::make_shared<TLocalCadFile>();
    folder->type = LCFT_FOLDER;
    folder->name = L"sub";
    folder->path = L"C:\\d\\sub\\";
    folder->typeName = L"文件夹";
    files->insert(files->begin(), folder);
    std::vector<LocFileLItemEventType> events;
    XPtr<CXFrame> parent;
    XPtr<CLocalFileListFrame> frame = MakeTable(
        parent, SIZE{1100, 400},
        [&](int, const TLocalCadFilePtr&, LocFileLItemEventType e, const POINT&) { events.push_back(e); });
    frame->SetFiles(files);
    ScrollTo(frame.p, 0);
    CLocalFileListItem* folderRow = frame->List()->Rows().at(0).p;
    CLocalFileListItem* drawingRow = frame->List()->Rows().at(1).p;
    EXPECT_TRUE(folderRow->TimeText().empty());
    EXPECT_TRUE(folderRow->SizeText().empty());
    EXPECT_EQ(drawingRow->SizeText(), L"1.50KB");
    // Hovering a folder shows no star; a drawing offers it, and a pressed star stays after leaving.
    folderRow->OnMouseEnter(0, 0, 0, nullptr);
    EXPECT_FALSE(folderRow->Star()->OwnVisible());
    drawingRow->OnMouseEnter(0, 0, 0, nullptr);
    EXPECT_TRUE(drawingRow->Star()->OwnVisible());
    EXPECT_TRUE(drawingRow->More()->OwnVisible());
    drawingRow->OnEvent(kButtonClick, drawingRow->Star(), 0);
    EXPECT_EQ(drawingRow->Star()->GetToolTip(), L"取消收藏");
    drawingRow->OnMouseLeave(0, 0, 0, nullptr);
    EXPECT_TRUE(drawingRow->Star()->OwnVisible());
    EXPECT_FALSE(drawingRow->More()->OwnVisible());
    drawingRow->OnEvent(kButtonClick, drawingRow->Star(), 0);
    drawingRow->OnMouseLeave(0, 0, 0, nullptr);
    EXPECT_FALSE(drawingRow->Star()->OwnVisible());
    drawingRow->OnEvent(kButtonClick, drawingRow->Overlay(), 0);
    EXPECT_EQ(events, (std::vector<LocFileLItemEventType>{LFLIE_COLLECT, LFLIE_UNCOLLECT, LFLIE_CLICK}));
}

TEST_F(HomeListsTest, AtOneHundredFiftyPercentRowsAndButtonsScale) {
    SetScale(150);
    XPtr<CXFrame> parent;
    XPtr<CLocalFileListFrame> frame = MakeTable(parent, SIZE{1600, 600});
    frame->SetFiles(Entries(3));
    ScrollTo(frame.p, 0);
    CLocalFileListItem* row = frame->List()->Rows().at(0).p;
    EXPECT_EQ(row->GetWidth(), 1512);
    EXPECT_EQ(row->GetHeight(), 72);
    EXPECT_EQ(row->Star()->GetMargin().left, 1334);
    EXPECT_EQ(row->More()->GetMargin().left, 1394);
}

// Times are the reader's local clock at every hour of the day, whatever the zone.
TEST_F(HomeListsTest, FileAndRecordTimesShowTheLocalDate) {
    const char* saved = std::getenv("TZ");
    const std::string before = saved ? saved : "";
    struct Case {
        const char* zone;
        int utcDay, utcHour;  // the UTC time of 2024-03-05 23:59 local
    };
    const Case cases[] = {
        {"UTC0", 5, 23}, {"CST-8", 5, 15}, {"EST5", 6, 4}, {"NZST-12", 5, 11}, {"HST10", 6, 9}};
    for (const Case& c : cases) {
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        SYSTEMTIME utc{};
        utc.wYear = 2024;
        utc.wMonth = 3;
        utc.wDay = static_cast<WORD>(c.utcDay);
        utc.wHour = static_cast<WORD>(c.utcHour);
        utc.wMinute = 59;
        FILETIME ft{};
        ASSERT_TRUE(SystemTimeToFileTime(&utc, &ft));
        const std::uint64_t value = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
        EXPECT_EQ(FormatFileTime(value), L"2024-03-05 23:59:00") << c.zone;
    }
    if (saved) {
        ::setenv("TZ", before.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
    // Record times are kept on the local clock: 23:59 local stays on its day.
    SYSTEMTIME local{};
    local.wYear = 2024;
    local.wMonth = 3;
    local.wDay = 5;
    local.wHour = 23;
    local.wMinute = 59;
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&local, &ft));
    const std::uint64_t ticks = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    EXPECT_EQ(FormatRecordDate(static_cast<std::int64_t>(ticks / 10000)), L"2024-03-05");
}

// ---------------------------------------------------------------------------------------------
// The grid of cards

std::shared_ptr<CadFileInfoVector> Records(const std::vector<std::wstring>& paths) {
    auto records = std::make_shared<CadFileInfoVector>();
    for (const auto& p : paths) {
        records->push_back(MakeCadFileInfo(p, 0));
    }
    return records;
}

TEST_F(HomeListsTest, CardColumnsFillTheWidthWithTheirGapsAndExtraPixels) {
    struct Case {
        int width, columns, gap, extra;
    };
    const Case cases[] = {
        {371, 1, 0, 0}, {372, 2, 52, 0}, {700, 3, 110, 0}, {1000, 4, 120, 0}, {1001, 4, 120, 1}};
    for (const Case& c : cases) {
        XPtr<CPreviewList> list(new CPreviewList());
        list->Init(
            nullptr, [](int, const CCadFileInfoPtr&, PreviewLItemEventType) {},
            [](const CadFileInfoVector&) {});
        list->Relayout(c.width, 600);
        EXPECT_EQ(list->Columns(), c.columns) << c.width;
        EXPECT_EQ(list->Gap(), c.gap) << c.width;
        EXPECT_EQ(list->ExtraPixels(), c.extra) << c.width;
    }
}

class PreviewGrid {
public:
    PreviewGrid(int width, int viewHeight, std::shared_ptr<CadFileInfoVector> records,
                const std::wstring& filter = L"") {
        m_view = new CXFrame();
        m_view->SetRect(RECT{0, 0, width, viewHeight}, false);
        list = new CPreviewList();
        list->Init(
            nullptr, [this](int, const CCadFileInfoPtr&, PreviewLItemEventType e) { events.push_back(e); },
            [this](const CadFileInfoVector& gone) { missing.push_back(gone); });
        m_view->AddChild(static_cast<CXFrame*>(list.p));
        list->Relayout(width, viewHeight);
        list->SetFileList(std::move(records), filter);
    }
    void ScrollTo(int offset) {
        RECT r = list->GetRect();
        OffsetRect(&r, 0, -offset - r.top);
        list->SetRect(r, false);
        list->Relayout();
    }
    XPtr<CXFrame> m_view;
    XPtr<CPreviewList> list;
    std::vector<PreviewLItemEventType> events;
    std::vector<CadFileInfoVector> missing;
};

TEST_F(HomeListsTest, TheGridBuildsTheVisibleCardsAndReusesThemWhileScrolling) {
    std::vector<std::wstring> paths;
    for (int i = 0; i < 40; ++i) {
        paths.push_back(
            W(CopyDrawing("example_2018.dwg", m_dir / "cards" / ("c" + std::to_string(i) + ".dwg"))));
    }
    PreviewGrid grid(1000, 300, Records(paths));
    grid.list->Relayout();
    // 300 / 128 leaves a part row: two rows, the part row and one more, four cards each.
    ASSERT_EQ(grid.list->Cards().size(), 16u);
    CPreviewListItem* fifth = grid.list->Cards().at(4).p;
    EXPECT_EQ(fifth->GetRect().left, 0);
    EXPECT_EQ(grid.list->Cards().at(5)->GetRect().left, 160 + 120);
    EXPECT_EQ(fifth->GetRect().top, 128 + 16);
    grid.ScrollTo(144);
    EXPECT_EQ(grid.list->Cards().begin()->first, 4);
    EXPECT_EQ(grid.list->Cards().at(4).p, fifth);
    // Ten records in four columns with 16 pixels of edge spacing.
    PreviewGrid ten(1000, 300, Records(std::vector<std::wstring>(paths.begin(), paths.begin() + 10)));
    ten.list->P = 16;
    EXPECT_EQ(ten.list->GetDesiredSize().cy, 448);
    PreviewGrid none(1000, 300, Records({}));
    none.list->Relayout();
    EXPECT_EQ(none.list->GetDesiredSize().cy, 0);
    EXPECT_EQ(none.list->GetChildCount(), 0);
}

TEST_F(HomeListsTest, ADeletedDrawingIsReportedAndNoCardIsBuilt) {
    const auto kept = CopyDrawing("example_2018.dwg", m_dir / "k" / "kept.dwg");
    const auto gone = CopyDrawing("example_2018.dwg", m_dir / "k" / "gone.dwg");
    PreviewGrid grid(1000, 300, Records({W(kept), W(gone)}));
    std::filesystem::remove(gone);
    grid.list->Relayout();
    ASSERT_EQ(grid.missing.size(), 1u);
    ASSERT_EQ(grid.missing[0].size(), 1u);
    EXPECT_EQ(grid.missing[0][0]->GetPath(), W(gone));
    EXPECT_TRUE(grid.list->Cards().empty());
    EXPECT_EQ(grid.list->GetChildCount(), 0);
}

TEST_F(HomeListsTest, TheFilterIsMarkedInEveryLetterCaseAndTheExtensionStaysPlain) {
    const auto drawing = CopyDrawing("example_2018.dwg", m_dir / "work" / "Plan-PL.dwg");
    PreviewGrid grid(1000, 300, Records({W(drawing)}), L"pl");
    grid.list->Relayout();
    ASSERT_EQ(grid.list->Cards().size(), 1u);
    CPreviewListItem* card = grid.list->Cards().begin()->second.p;
    EXPECT_EQ(card->NameLabel()->GetText(),
              L"<font color=\"#8BAE1B\">Pl</font>an-<font color=\"#8BAE1B\">PL</font>.dwg");
    // A search that only hits the extension marks nothing in the table's names.
    EXPECT_EQ(HighlightRecordName(L"Site PLAN plan.dwg", L"plan"),
              L"Site <font color=\"#8BAE1B\">PLAN</font> <font color=\"#8BAE1B\">plan</font>.dwg");
    EXPECT_EQ(HighlightRecordName(L"site.dwg", L"dwg"), L"site.dwg");
    EXPECT_EQ(HighlightRecordName(L"noext", L"ex"), L"no<font color=\"#8BAE1B\">ex</font>t");
    EXPECT_EQ(RecordFileName(L"/srv/plans/a.dwg"), L"a.dwg");
    EXPECT_EQ(RecordFolder(L"/srv/plans/a.dwg"), L"/srv/plans");
}

TEST_F(HomeListsTest, TheStarOfACardIsPushedByAClickAndStaysAfterTheMouseLeaves) {
    const auto drawing = CopyDrawing("example_2018.dwg", m_dir / "s" / "star.dwg");
    PreviewGrid grid(1000, 300, Records({W(drawing)}));
    grid.list->Relayout();
    CPreviewListItem* card = grid.list->Cards().begin()->second.p;
    EXPECT_FALSE(card->Star()->OwnVisible());
    card->OnMouseEnter(0, 0, 0, nullptr);
    EXPECT_TRUE(card->Star()->OwnVisible());
    card->OnEvent(kButtonClick, card->Star(), 0);
    card->OnMouseLeave(0, 0, 0, nullptr);
    EXPECT_TRUE(card->Star()->OwnVisible());
    EXPECT_EQ(card->Star()->GetToolTip(), L"取消收藏");
    card->OnEvent(kButtonRightClick, card->CardButton(), 0);
    EXPECT_EQ(grid.events, (std::vector<PreviewLItemEventType>{PLIE_COLLECT, PLIE_RCLICK}));
}

TEST_F(HomeListsTest, ACardShowsThePictureTheWorkerMadeAtOneHundredSixtyByOneHundred) {
    const auto drawing = CopyDrawing("example_2018.dwg", m_dir / "w" / "pic.dwg");
    PreviewGrid grid(1000, 300, Records({W(drawing)}));
    grid.list->Relayout();
    CPreviewListItem* card = grid.list->Cards().begin()->second.p;
    EXPECT_EQ(card->RequestedSize().cx, 160);
    EXPECT_EQ(card->RequestedSize().cy, 100);
    EXPECT_EQ(card->Status()->GetText(), L"加载中...");
    ASSERT_TRUE(td::PumpUntil([&] { return card->HasPicture(); }, 60000));
    EXPECT_FALSE(card->Status()->OwnVisible());
    EXPECT_EQ(m_thumbs->WorkersStarted(), 1);
}

}  // namespace
}  // namespace np::viewer::testing

namespace np::viewer::testing {
namespace {

// ---------------------------------------------------------------------------------------------
// The table of records

struct TRecordTable {
    TRecordTable(SIZE size) {
        parent = new CXFrame();
        parent->SetRect(RECT{0, 0, size.cx, size.cy}, false);
        frame = new CDocFileListFrame();
        frame->Create(
            parent.p, size, {L"文档名称", L"阅读时间"},
            [this](int, const CCadFileInfoPtr&, DocFileLItemEventType e, const POINT&) {
                events.push_back(e);
            },
            [this](const CadFileInfoVector& gone) { missing.push_back(gone); });
        parent->SetParentVisible(true);
    }
    void ScrollTo(int offset) {
        frame->Relayout();
        frame->ScrollFrame()->Relayout();
        frame->ScrollFrame()->SetVScrollPos(offset);
        frame->ScrollFrame()->Relayout();
        frame->List()->Relayout();
    }
    XPtr<CXFrame> parent;
    XPtr<CDocFileListFrame> frame;
    std::vector<DocFileLItemEventType> events;
    std::vector<CadFileInfoVector> missing;
};

TEST_F(HomeListsTest, TheRecordTableKeepsOnlyTheVisibleRowsOfAThousand) {
    const auto drawing = CopyDrawing("example_2018.dwg", m_dir / "t" / "one.dwg");
    auto records = std::make_shared<CadFileInfoVector>();
    for (int i = 0; i < 1000; ++i) {
        records->push_back(MakeCadFileInfo(W(drawing), 0));
    }
    TRecordTable table(SIZE{1100, 480 + 32});
    table.frame->SetRecords(records, L"");
    table.ScrollTo(0);
    const auto& rows = table.frame->List()->Rows();
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(table.frame->List()->GetDesiredSize().cy, 48000);
    table.ScrollTo(4800);
    ASSERT_EQ(table.frame->List()->Rows().size(), 11u);
    EXPECT_EQ(table.frame->List()->Rows().begin()->first, 100);
    EXPECT_EQ(table.frame->List()->Rows().rbegin()->first, 110);
    const CDocFileListItem* row = table.frame->List()->Rows().at(100).p;
    EXPECT_EQ(row->SizeText(), FormatFileSize(std::filesystem::file_size(drawing)));
    EXPECT_EQ(row->FolderText(), W(m_dir / "t"));
    EXPECT_EQ(row->NameMarkup(), L"one.dwg");
}

TEST_F(HomeListsTest, AMissingRecordFileStopsThePassAndIsReportedOnce) {
    const auto kept = CopyDrawing("example_2018.dwg", m_dir / "t" / "kept.dwg");
    const auto gone = CopyDrawing("example_2018.dwg", m_dir / "t" / "gone.dwg");
    auto records = std::make_shared<CadFileInfoVector>();
    records->push_back(MakeCadFileInfo(W(kept), 0));
    records->push_back(MakeCadFileInfo(W(gone), 1));
    TRecordTable table(SIZE{800, 400});
    EXPECT_EQ(table.frame->GetWidth(), 1008);
    table.frame->SetRecords(records, L"");
    table.ScrollTo(0);
    ASSERT_EQ(table.frame->List()->Rows().size(), 2u);
    CDocFileListItem* favourite = table.frame->List()->Rows().at(1).p;
    EXPECT_TRUE(favourite->Star()->OwnVisible());
    EXPECT_FALSE(favourite->More()->OwnVisible());
    favourite->OnEvent(kButtonClick, favourite->Star(), 0);
    favourite->OnEvent(kButtonClick, favourite->Overlay(), 0);
    EXPECT_EQ(table.events, (std::vector<DocFileLItemEventType>{DocItemUncollect, DocItemOpen}));
    std::filesystem::remove(gone);
    table.frame->SetRecords(records, L"");
    table.frame->List()->Relayout();
    EXPECT_TRUE(table.frame->List()->Rows().empty());
    ASSERT_EQ(table.missing.size(), 1u);
    ASSERT_EQ(table.missing[0].size(), 1u);
    EXPECT_EQ(table.missing[0][0], records->at(1));
}

TEST_F(HomeListsTest, SizesAreShownInTheirUnit) {
    struct Case {
        std::uint64_t bytes;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0, L"0.00"}, {512, L"512.00"}, {1536, L"1.50KB"}, {1048576, L"1.00MB"}, {3221225472ULL, L"3.00GB"}};
    for (const Case& c : cases) {
        auto files = Entries(1);
        auto e = std::make_shared<TLocalCadFile>(*files->front());
        e->size = c.bytes;
        files->front() = e;
        XPtr<CXFrame> parent;
        XPtr<CLocalFileListFrame> frame = MakeTable(parent, SIZE{1100, 300});
        frame->SetFiles(files);
        ScrollTo(frame.p, 0);
        EXPECT_EQ(frame->List()->Rows().at(0)->SizeText(), c.text) << c.bytes;
    }
}

}  // namespace
}  // namespace np::viewer::testing
