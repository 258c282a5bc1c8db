// The spooler against a private CUPS server: enumeration, papers, DEVMODEs and page geometry, jobs that
// arrive at the queue as PDF, aborted and refused jobs, a server that is gone, the built-in printer.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "platform/core/Utf8.h"
#include "platform/core/WinError.h"
#include "platform/print/PrintDoc.h"
#include "platform/print/WinSpool.h"
#include "platform/print/tests/CupsFixture.h"
#include "platform/print/tests/PrintTestUtil.h"
#include "platform/win/CommonDialogs.h"
#include "platform/win/MessageBox.h"

using namespace np::print;
using namespace np::print::testing;

namespace {

// Asks twice, as the spooler API wants: the call without a buffer has to fail with
// ERROR_INSUFFICIENT_BUFFER and leave the byte count in needed, and the second call fills a buffer
// of that size. A level other than 2 or 4 is read as PRINTER_INFO_5W, so a new level needs its own
// branch here.
std::vector<std::wstring> EnumNames(DWORD level) {
    DWORD needed = 0, count = 0;
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, level, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buf(needed);
    EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, level, buf.data(), needed, &needed,
                              &count));
    // The name pointers in the structures are good only while buf lives, so each name is copied
    // into a wstring before the function returns.
    std::vector<std::wstring> names;
    for (DWORD i = 0; i < count; ++i) {
        if (level == 2) {
            names.push_back(reinterpret_cast<PRINTER_INFO_2W*>(buf.data())[i].pPrinterName);
        } else if (level == 4) {
            names.push_back(reinterpret_cast<PRINTER_INFO_4W*>(buf.data())[i].pPrinterName);
        } else {
            names.push_back(reinterpret_cast<PRINTER_INFO_5W*>(buf.data())[i].pPrinterName);
        }
    }
    return names;
}

// The entries of one capability of a printer, asked for their count first.
template <class T>
std::vector<T> Capability(const wchar_t* printer, WORD capability) {
    // DeviceCapabilitiesW answers -1 on failure, and a negative number turned into a vector size
    // would be enormous; a failure or a count of zero both give an empty vector.
    const int n = DeviceCapabilitiesW(printer, nullptr, capability, nullptr, nullptr);
    std::vector<T> out(n > 0 ? n : 0);
    if (n > 0) {
        // No buffer size is passed, so T has to match one entry of the capability exactly: POINT
        // for DC_PAPERSIZE, WORD for DC_PAPERS. A smaller T would let the call write past the end
        // of out.
        DeviceCapabilitiesW(printer, nullptr, capability, reinterpret_cast<LPWSTR>(out.data()), nullptr);
    }
    return out;
}

// Sizes are in tenths of a millimetre, so A4 reads 2100 x 2970. Entry i belongs to entry i of
// PaperNumbers.
std::vector<POINT> PaperSizes(const wchar_t* printer) {
    return Capability<POINT>(printer, DC_PAPERSIZE);
}

std::vector<WORD> PaperNumbers(const wchar_t* printer) {
    return Capability<WORD>(printer, DC_PAPERS);
}

// Builds a DEVMODE whose dmFields names just the members set here. A test that sets another
// member, such as dmDuplex, has to add its flag as well. One dpi value serves both axes.
DEVMODEW DevMode(short paper, short orientation, short dpi, short copies = 1, short color = DMCOLOR_COLOR) {
    DEVMODEW dm;
    dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_PRINTQUALITY | DM_YRESOLUTION | DM_COPIES | DM_COLOR;
    dm.dmPaperSize = paper;
    dm.dmOrientation = orientation;
    dm.dmPrintQuality = dpi;
    dm.dmYResolution = dpi;
    dm.dmCopies = copies;
    dm.dmColor = color;
    return dm;
}

// googletest makes a new fixture object for each test, so each one has its own m_server with both
// queues added. Tests can therefore stop the server, refuse jobs or count kept documents without
// regard to each other.
class SpoolerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_server.AddEverywhereQueue();
        m_server.AddLetterOnlyQueue();
    }
    CupsServer m_server;
};

TEST_F(SpoolerTest, EnumeratesTheQueuesAndTheBuiltInPrinterAtEveryLevel) {
    for (DWORD level : {2u, 4u, 5u}) {
        const std::vector<std::wstring> names = EnumNames(level);
        // Compared as a set because the order of the printers is not part of the check; a name
        // listed twice would go unnoticed here.
        const std::set<std::wstring> set(names.begin(), names.end());
        EXPECT_EQ(set, (std::set<std::wstring>{L"Office", L"LetterOnly", kBuiltInPdfPrinterName})) << level;
    }
    wchar_t name[512];
    DWORD size = 512;
    ASSERT_TRUE(GetDefaultPrinterW(name, &size));
    EXPECT_STREQ(name, L"Office");
    DWORD small = 2;
    EXPECT_FALSE(GetDefaultPrinterW(name, &small));
    // The failed call reports the size it needs in characters, with the terminating null: six for
    // "Office" and one more.
    EXPECT_EQ(small, 7u);

    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(L"Office"), &printer, nullptr));
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(printer, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // The PRINTER_INFO_2W and the strings and DEVMODE it points to share this one block, so buf
    // has to stay alive and unresized while info is in use.
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetPrinterW(printer, 2, buf.data(), needed, &needed));
    const auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    EXPECT_STREQ(info->pPrinterName, L"Office");
    EXPECT_NE(std::wcsstr(info->pPortName, L"/ipp/print"), nullptr);
    ASSERT_NE(info->pDevMode, nullptr);
    // ippeveprinter's default media.
    EXPECT_EQ(info->pDevMode->dmPaperSize, DMPAPER_LETTER);
    EXPECT_TRUE(info->Attributes & PRINTER_ATTRIBUTE_DEFAULT);
    EXPECT_TRUE(ClosePrinter(printer));
    // The second close of the same handle has to fail: a closed handle is no longer known to the
    // spooler.
    EXPECT_FALSE(ClosePrinter(printer));
    EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(L"NoSuchQueue"), &printer, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
}

TEST_F(SpoolerTest, PapersComeFromEachQueue) {
    const std::vector<POINT> office = PaperSizes(L"Office");
    const std::vector<WORD> officeNumbers = PaperNumbers(L"Office");
    // The loop below reads both lists with one index, so unequal lengths stop the test here.
    ASSERT_EQ(office.size(), officeNumbers.size());
    bool a4 = false;
    for (size_t i = 0; i < office.size(); ++i) {
        if (officeNumbers[i] == DMPAPER_A4) {
            a4 = true;
            EXPECT_EQ(office[i].x, 2100);
            EXPECT_EQ(office[i].y, 2970);
        }
    }
    EXPECT_TRUE(a4);
    const std::vector<POINT> letter = PaperSizes(L"LetterOnly");
    ASSERT_EQ(letter.size(), 1u);
    // Letter is 8.5 x 11 inches, that is 215.9 x 279.4 mm, or 2159 x 2794 in tenths of a
    // millimetre.
    EXPECT_EQ(letter[0].x, 2159);
    EXPECT_EQ(letter[0].y, 2794);
    EXPECT_EQ(PaperNumbers(L"LetterOnly"), std::vector<WORD>{DMPAPER_LETTER});
    // DC_PAPERNAMES writes a field of 64 characters for each paper, so this array holds exactly
    // one name. It is enough because the queue was just shown to have a single paper.
    wchar_t names[64] = {};
    EXPECT_EQ(DeviceCapabilitiesW(L"LetterOnly", nullptr, DC_PAPERNAMES, names, nullptr), 1);
    EXPECT_STREQ(names, L"Letter");
    EXPECT_EQ(DeviceCapabilitiesW(L"LetterOnly", nullptr, DC_COLORDEVICE, nullptr, nullptr), 0);
    EXPECT_EQ(DeviceCapabilitiesW(kBuiltInPdfPrinterName, nullptr, DC_COLORDEVICE, nullptr, nullptr), 1);
}

// Papers x orientation x resolution: the DC's page, offsets and printable area.
TEST_F(SpoolerTest, DevModeGivesThePageOfItsPaperOrientationAndResolution) {
    struct Case {
        const wchar_t* printer;
        short paper;
        short orientation;
        short dpi;
        int width, height;           // physical page, device pixels
        int left, top, right, bottom;  // margins, device pixels
    };
    // Page pixels are the paper's length times dpi, rounded: A4 at 600 dpi is 210 / 25.4 * 600 =
    // 4960.6, so 4961, and 297 mm gives 7016. Margins in points scale by dpi / 72: 18 points
    // become 150 pixels and 36 become 300. Landscape swaps width with height, and the margins move
    // along.
    const Case cases[] = {
        {kBuiltInPdfPrinterName, DMPAPER_A4, DMORIENT_PORTRAIT, 600, 4961, 7016, 0, 0, 0, 0},
        {kBuiltInPdfPrinterName, DMPAPER_A4, DMORIENT_LANDSCAPE, 600, 7016, 4961, 0, 0, 0, 0},
        {kBuiltInPdfPrinterName, DMPAPER_A3, DMORIENT_PORTRAIT, 300, 3508, 4961, 0, 0, 0, 0},
        {kBuiltInPdfPrinterName, DMPAPER_LETTER, DMORIENT_PORTRAIT, 600, 5100, 6600, 0, 0, 0, 0},
        // The PPD's imageable area 18 36 594 756 of 612 x 792 points.
        {L"LetterOnly", DMPAPER_LETTER, DMORIENT_PORTRAIT, 600, 5100, 6600, 150, 300, 150, 300},
        {L"LetterOnly", DMPAPER_LETTER, DMORIENT_LANDSCAPE, 600, 6600, 5100, 300, 150, 300, 150},
    };
    // A DC reports only the left and top offsets; the right and bottom margins are what remains of
    // the physical page after the offset and the printable area. For LetterOnly upright that is
    // 5100 - 150 - 4800 = 150 on the right.
    auto margins = [](HDC dc) {
        const int left = GetDeviceCaps(dc, PHYSICALOFFSETX), top = GetDeviceCaps(dc, PHYSICALOFFSETY);
        return std::vector<int>{left, top, GetDeviceCaps(dc, PHYSICALWIDTH) - left - GetDeviceCaps(dc, HORZRES),
                                GetDeviceCaps(dc, PHYSICALHEIGHT) - top - GetDeviceCaps(dc, VERTRES)};
    };
    for (const Case& c : cases) {
        // Names the failing row in the output, since every row runs through the same lines.
        SCOPED_TRACE(::testing::Message() << c.printer << " paper " << c.paper << " orientation " << c.orientation);
        const DEVMODEW dm = DevMode(c.paper, c.orientation, c.dpi);
        HDC dc = CreateDCW(nullptr, c.printer, nullptr, &dm);
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), c.dpi);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), c.dpi);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), c.width);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), c.height);
        EXPECT_EQ(margins(dc), (std::vector<int>{c.left, c.top, c.right, c.bottom}));
        DeleteDC(dc);
    }
    // The IPP Everywhere queue's own margins of A4 (from its media-col-database), turned with the page.
    DEVMODEW dm = DevMode(DMPAPER_A4, DMORIENT_PORTRAIT, 600);
    HDC portrait = CreateDCW(nullptr, L"Office", nullptr, &dm);
    // One DEVMODE is reused with only its orientation changed, so any difference between the two
    // DCs comes from the turn.
    dm.dmOrientation = DMORIENT_LANDSCAPE;
    HDC landscape = CreateDCW(nullptr, L"Office", nullptr, &dm);
    ASSERT_TRUE(portrait && landscape);
    EXPECT_EQ(GetDeviceCaps(portrait, PHYSICALWIDTH), 4961);
    EXPECT_EQ(GetDeviceCaps(landscape, PHYSICALWIDTH), 7016);
    const std::vector<int> p = margins(portrait), l = margins(landscape);
    // With four zero margins the comparison below would hold whatever the turn did.
    EXPECT_GT(p[0] + p[1] + p[2] + p[3], 0);
    // Portrait's top margin becomes landscape's left, its right becomes the top, its bottom the
    // right and its left the bottom: a quarter turn counterclockwise. The LetterOnly rows above
    // have equal opposite margins and cannot tell one direction of turning from the other.
    EXPECT_EQ(l, (std::vector<int>{p[1], p[2], p[3], p[0]}));
    DeleteDC(portrait);
    DeleteDC(landscape);
}

TEST_F(SpoolerTest, TwoPageJobArrivesAtTheQueueAsThePdfThatWasDrawn) {
    // Two copies and monochrome differ from DevMode's own defaults, so finding them on the job
    // below shows that they travelled from the DEVMODE.
    const DEVMODEW dm = DevMode(DMPAPER_A4, DMORIENT_LANDSCAPE, 100, 2, DMCOLOR_MONOCHROME);
    HDC dc = CreateDCW(nullptr, L"Office", nullptr, &dm);
    ASSERT_NE(dc, nullptr);
    const int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
    DOCINFOW doc;
    doc.lpszDocName = L"Two pages";
    // A positive result is the CUPS job id, which JobState and JobAttribute use below to look the
    // job up.
    const int job = StartDocW(dc, &doc);
    ASSERT_GT(job, 0);
    for (int page = 1; page <= 2; ++page) {
        ASSERT_GT(StartPage(dc), 0);
        DrawTestPage(dc, page, width, height);
        ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);

    // Both conditions are awaited because the checks below need the stored document as well as the
    // finished job. If the wait fails, the server's error log goes into the message.
    ASSERT_TRUE(WaitFor([&] { return JobState(job) == IPP_JSTATE_COMPLETED && !m_server.KeptDocuments().empty(); }))
        << m_server.Log("error_log");
    EXPECT_EQ(JobAttribute(job, "copies"), "2");
    EXPECT_EQ(JobAttribute(job, "print-color-mode"), "monochrome");
    // The paper keeps its upright name, 210 x 297, even for a landscape job; the orientation is
    // not folded into the media.
    EXPECT_EQ(JobAttribute(job, "media"), "iso_a4_210x297mm");
    const std::string pdf = m_server.KeptDocuments().front();
    const std::string info = Capture("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    // CUPS lays the landscape pages on the upright A4 paper, turned by a quarter.
    EXPECT_NE(info.find("841.89 x 595.276 pts (A4)"), std::string::npos) << info;
    // Either quarter turn is accepted, since both lay a landscape page on upright paper.
    EXPECT_TRUE(info.find("Page rot:        90") != std::string::npos ||
                info.find("Page rot:        270") != std::string::npos)
        << info;
    // Vectors stay vectors: the only image is the bitmap of page 2, at its own size.
    const std::string images = Capture("pdfimages -list '" + pdf + "'");
    // pdfimages -list prints two heading lines and then one line per image, so three line ends
    // mean one image.
    EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 3) << images;
    for (int page = 1; page <= 2; ++page) {
        const Grey printed = RenderPage(pdf, page, 50, m_server.Dir() + "/page" + std::to_string(page));
        EXPECT_LT(printed.width, printed.height) << "page " << page << " lies on the upright paper";
        // Guards against a page that arrived with the right size but blank.
        EXPECT_GT(InkPixels(printed), 500) << "page " << page;
    }
}

// What the printer DC draws is what a memory DC of the printable area draws: the document the built-in
// printer writes (as it is, without CUPS's filters) rendered at the DC's resolution.
TEST_F(SpoolerTest, PrintedPagesMatchTheSameDrawingInAMemoryDc) {
    for (const short orientation : {DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE}) {
        SCOPED_TRACE(orientation);
        // The DC's 100 dpi has to equal the resolution given to RenderPage below, or the two
        // pictures could not be compared pixel by pixel.
        const DEVMODEW dm = DevMode(DMPAPER_A4, orientation, 100);
        HDC dc = CreateDCW(nullptr, kBuiltInPdfPrinterName, nullptr, &dm);
        ASSERT_NE(dc, nullptr);
        const int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
        const std::string path = m_server.Dir() + "/drawn.pdf";
        // DOCINFOW holds only a pointer to this text, so the string is kept in a variable that
        // outlives the StartDocW call.
        const std::wstring output = np::WideFromUtf8(path);
        DOCINFOW doc;
        doc.lpszDocName = L"Drawn";
        // With an output named, the built-in printer writes there without asking; without one,
        // StartDocW would go through the save dialog, for which no answer is scripted here. Both
        // orientations use the same path, so the second document replaces the first.
        doc.lpszOutput = output.c_str();
        ASSERT_GT(StartDocW(dc, &doc), 0);
        for (int page = 1; page <= 2; ++page) {
            ASSERT_GT(StartPage(dc), 0);
            DrawTestPage(dc, page, width, height);
            ASSERT_GT(EndPage(dc), 0);
        }
        ASSERT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
        const std::string images = Capture("pdfimages -list '" + path + "'");
        EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 3) << "one image: the bitmap\n" << images;
        for (int page = 1; page <= 2; ++page) {
            const Grey printed = RenderPage(path, page, 100, m_server.Dir() + "/drawn" + std::to_string(page));
            // The memory drawing gets the same page number and printable size as the printer DC,
            // so DrawTestPage lays out the same picture in both.
            const Grey drawn = DrawInMemory(page, width, height);
            // The rendered page may be larger than the drawing through rounding, but it has to
            // cover it, since the comparison starts at its top left corner. That corner fits
            // because the built-in printer has no margins.
            ASSERT_GE(printed.width, width);
            ASSERT_GE(printed.height, height);
            // Two blank pages would match perfectly, so the drawing is first shown to have ink.
            EXPECT_GT(InkPixels(drawn), 1000);
            EXPECT_LT(Mismatch(printed, 0, 0, drawn), 0.01) << "page " << page;
        }
    }
}

TEST_F(SpoolerTest, AbortDocPrintsNothingAndCancelsTheJob) {
    // A null DEVMODE leaves paper, orientation and resolution to the printer's defaults.
    HDC dc = CreateDCW(nullptr, L"Office", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW doc;
    doc.lpszDocName = L"Aborted";
    const int job = StartDocW(dc, &doc);
    ASSERT_GT(job, 0);
    ASSERT_GT(StartPage(dc), 0);
    DrawTestPage(dc, 1, 500, 500);
    EXPECT_GT(AbortDoc(dc), 0);
    // AbortDoc has already ended the document, so there is nothing left for EndDoc to finish, and
    // it reports SP_ERROR.
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    DeleteDC(dc);
    ASSERT_TRUE(WaitFor([&] { return JobState(job) == IPP_JSTATE_CANCELED; }));
    EXPECT_TRUE(m_server.KeptDocuments().empty());
    // lpstat counts a cancelled job among the completed ones. Finding it there shows that the job
    // reached the queue and was cancelled, not that it was never created.
    const std::string lpstat = Capture("lpstat -W completed -o Office");
    EXPECT_NE(lpstat.find("Office-" + std::to_string(job)), std::string::npos) << lpstat;

    // A DC deleted with its document still open prints nothing of it either.
    dc = CreateDCW(nullptr, L"Office", nullptr, nullptr);
    const int dropped = StartDocW(dc, &doc);
    ASSERT_GT(dropped, 0);
    ASSERT_GT(StartPage(dc), 0);
    DrawTestPage(dc, 1, 500, 500);
    // No EndPage, EndDoc or AbortDoc comes first on purpose: deleting the DC alone has to cancel
    // the job that StartDocW created.
    DeleteDC(dc);
    ASSERT_TRUE(WaitFor([&] { return JobState(dropped) == IPP_JSTATE_CANCELED; }));
    EXPECT_TRUE(m_server.KeptDocuments().empty());
}

TEST_F(SpoolerTest, RefusedJobFailsWithTheReason) {
    // cupsreject makes the queue turn new jobs away, while the DC can still be created. The
    // refusal therefore has to show at StartDocW, before a page is drawn.
    ASSERT_EQ(m_server.Command({"cupsreject", "Office"}), 0);
    HDC dc = CreateDCW(nullptr, L"Office", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW doc;
    doc.lpszDocName = L"Refused";
    EXPECT_EQ(StartDocW(dc, &doc), SP_ERROR);
    // Read directly after StartDocW, because a later call such as EndDoc may set the last error
    // anew.
    EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    DeleteDC(dc);
}

TEST_F(SpoolerTest, PausedQueueTakesTheJobAndSaysItIsPaused) {
    // cupsdisable stops the printing but lets the queue go on accepting jobs, the opposite of
    // cupsreject in the test above. StartDocW and EndDoc are thus expected to succeed.
    ASSERT_EQ(m_server.Command({"cupsdisable", "Office"}), 0);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(L"Office"), &printer, nullptr));
    DWORD needed = 0;
    // Called only for the size; its failure is expected and not checked, unlike in the enumeration
    // test.
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetPrinterW(printer, 2, buf.data(), needed, &needed));
    EXPECT_TRUE(reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->Status & PRINTER_STATUS_PAUSED);
    ClosePrinter(printer);

    HDC dc = CreateDCW(nullptr, L"Office", nullptr, nullptr);
    DOCINFOW doc;
    doc.lpszDocName = L"Waits";
    const int job = StartDocW(dc, &doc);
    ASSERT_GT(job, 0);
    ASSERT_GT(StartPage(dc), 0);
    DrawTestPage(dc, 1, 500, 500);
    ASSERT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    // Held in the queue until it is resumed, then printed.
    EXPECT_EQ(JobAttribute(job, "job-state"), "pending");
    // Checked before the queue is enabled again, as afterwards the document may turn up at any
    // moment.
    EXPECT_TRUE(m_server.KeptDocuments().empty());
    ASSERT_EQ(m_server.Command({"cupsenable", "Office"}), 0);
    EXPECT_TRUE(WaitFor([&] { return JobState(job) == IPP_JSTATE_COMPLETED && !m_server.KeptDocuments().empty(); }));
}

TEST_F(SpoolerTest, StoppedServerLeavesTheBuiltInPrinterAloneWithinTheBoundedWait) {
    m_server.StopCupsd();
    // steady_clock is not moved by changes to the system time, so the measured span is real. It
    // covers both EnumPrintersW calls that EnumNames makes.
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::wstring> names = EnumNames(5);
    const auto spent = std::chrono::steady_clock::now() - start;
    // Compared as a list, not a set: the built-in printer has to be there exactly once and alone.
    EXPECT_EQ(names, std::vector<std::wstring>{kBuiltInPdfPrinterName});
    EXPECT_LT(spent, std::chrono::seconds(3 * 3)) << "a few bounded waits at most";
    wchar_t name[512];
    DWORD size = 512;
    ASSERT_TRUE(GetDefaultPrinterW(name, &size));
    // With Office out of reach, the default falls to the built-in printer, so a program asking for
    // a default still gets one.
    EXPECT_STREQ(name, kBuiltInPdfPrinterName);
}

TEST_F(SpoolerTest, TwoSidedPrintingReachesTheJobWhereTheQueueHasIt) {
    EXPECT_EQ(DeviceCapabilitiesW(L"Office", nullptr, DC_DUPLEX, nullptr, nullptr), 1);
    EXPECT_EQ(DeviceCapabilitiesW(L"LetterOnly", nullptr, DC_DUPLEX, nullptr, nullptr), 0);
    EXPECT_EQ(DeviceCapabilitiesW(kBuiltInPdfPrinterName, nullptr, DC_DUPLEX, nullptr, nullptr), 0);
    // DMDUP_VERTICAL turns the sheet on its long edge and DMDUP_HORIZONTAL on its short edge. The
    // simplex row shows that one-sided is also sent explicitly when the DEVMODE asks for it.
    const struct {
        short duplex;
        const char* sides;
    } cases[] = {{DMDUP_VERTICAL, "two-sided-long-edge"}, {DMDUP_HORIZONTAL, "two-sided-short-edge"}, {DMDUP_SIMPLEX, "one-sided"}};
    for (const auto& c : cases) {
        DEVMODEW dm = DevMode(DMPAPER_A4, DMORIENT_PORTRAIT, 100);
        // DevMode does not set this flag, and without it dmDuplex would not count as a choice.
        dm.dmFields |= DM_DUPLEX;
        dm.dmDuplex = c.duplex;
        HDC dc = CreateDCW(nullptr, L"Office", nullptr, &dm);
        ASSERT_NE(dc, nullptr);
        DOCINFOW doc;
        doc.lpszDocName = L"Sides";
        const int job = StartDocW(dc, &doc);
        ASSERT_GT(job, 0);
        // The pages stay empty because only the job's attribute is examined; two of them give the
        // sheet something on each side.
        for (int page = 1; page <= 2; ++page) {
            ASSERT_GT(StartPage(dc), 0);
            ASSERT_GT(EndPage(dc), 0);
        }
        ASSERT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
        EXPECT_EQ(JobAttribute(job, "sides"), c.sides);
    }
}

TEST_F(SpoolerTest, UserChoicesStayWithThisUserAndThePropertiesDialogAnswers) {
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(L"Office"), &printer, nullptr));
    DEVMODEW dm;
    // DM_OUT_BUFFER without DM_IN_PROMPT only fills dm with the printer's current settings. These
    // serve as the starting point for both dialogs below.
    ASSERT_EQ(DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(L"Office"), &dm, nullptr, DM_OUT_BUFFER), IDOK);
    EXPECT_EQ(dm.dmOrientation, DMORIENT_PORTRAIT);

    // The dialog: a person turns the page and asks for 3 copies.
    TPrinterPropertiesAnswer answer;
    answer.ok = true;
    // Only orientation and copies are marked as answered, as if the other controls had been left
    // alone.
    answer.devMode.dmFields = DM_ORIENTATION | DM_COPIES;
    answer.devMode.dmOrientation = DMORIENT_LANDSCAPE;
    answer.devMode.dmCopies = 3;
    // The answer has to be queued before the call, since the prompt takes it in place of a person.
    PushScriptedPrinterPropertiesAnswer(answer);
    DEVMODEW chosen;
    ASSERT_EQ(DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(L"Office"), &chosen, &dm,
                                  DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER),
              IDOK);
    EXPECT_EQ(chosen.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(chosen.dmCopies, 3);
    const auto asked = TakeAskedPrinterProperties();
    // Exactly one question also proves that the first call, made without the prompt flag, opened
    // no dialog.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].printer, L"Office");
    EXPECT_FALSE(asked[0].paperNames.empty());

    // Cancelled: IDCANCEL and the DEVMODE untouched.
    PushScriptedPrinterPropertiesAnswer(TPrinterPropertiesAnswer{});
    DEVMODEW untouched = dm;
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(L"Office"), &untouched, &dm,
                                  DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER),
              IDCANCEL);
    EXPECT_EQ(untouched.dmOrientation, DMORIENT_PORTRAIT);

    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetPrinterW(printer, 2, buf.data(), needed, &needed));
    // Not const, because the chosen DEVMODE is written over the one inside buf. The whole
    // structure then goes back through SetPrinterW, so its other members keep the values just
    // read.
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    *info->pDevMode = chosen;
    ASSERT_TRUE(SetPrinterW(printer, 2, buf.data(), 0));
    ClosePrinter(printer);

    // No DEVMODE is passed, so a page wider than it is tall can come only from the choices stored
    // a moment ago.
    HDC dc = CreateDCW(nullptr, L"Office", nullptr, nullptr);
    EXPECT_GT(GetDeviceCaps(dc, PHYSICALWIDTH), GetDeviceCaps(dc, PHYSICALHEIGHT));
    DeleteDC(dc);
    // Kept as CUPS keeps a user's options: this user's lpoptions show them ...
    const std::string mine = Capture("lpoptions -p Office");
    // In IPP, orientation-requested 4 is landscape; 3 would be portrait.
    EXPECT_NE(mine.find("orientation-requested=4"), std::string::npos) << mine;
    EXPECT_NE(mine.find("copies=3"), std::string::npos) << mine;
    // ... another user sees the queue's defaults on the server as they were.
    const std::string other = m_server.Dir() + "/other-user";
    std::filesystem::create_directories(other);
    // lpoptions looks for saved options under HOME, so an empty directory there shows the queue as
    // someone without any choices sees it.
    const std::string theirs = Capture("HOME='" + other + "' lpoptions -p Office");
    // Empty output from a failed command would pass both checks below, so it is ruled out first.
    EXPECT_FALSE(theirs.empty());
    EXPECT_EQ(theirs.find("orientation-requested=4"), std::string::npos) << theirs;
    EXPECT_EQ(theirs.find("copies=3"), std::string::npos) << theirs;
}

// The built-in printer has to work without CUPS, so this fixture starts no server and points the
// library at a socket that does not exist. Documents and renderings go to a temporary directory of
// the test's own.
class BuiltInPrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/np-pdfprinter-XXXXXX";
        // mkdtemp replaces the X's in place, so it needs a writable buffer that ends in exactly
        // that pattern.
        m_dir = mkdtemp(tmpl.data());
        // No CUPS server at all.
        setenv("CUPS_SERVER", (m_dir + "/no-such.sock").c_str(), 1);
        // libcups may already remember a server from an earlier test in this process, and changing
        // the environment variable alone would not undo that. The variable still serves programs
        // started from here.
        cupsSetServer((m_dir + "/no-such.sock").c_str());
        // An answer left over from an earlier test would otherwise reply to this test's save
        // dialog.
        np::win::ClearScriptedFileDialogAnswers();
    }
    void TearDown() override {
        // With an error_code, a failed cleanup does not throw out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // Returns the result of StartDocW if that fails, otherwise that of EndDoc. Callers read
    // GetLastError after this returns, so code added after a failed StartDocW must not change the
    // last error.
    int PrintOnePage(const DOCINFOW& doc) {
        const DEVMODEW dm = DevMode(DMPAPER_A5, DMORIENT_PORTRAIT, 150);
        HDC dc = CreateDCW(nullptr, kBuiltInPdfPrinterName, nullptr, &dm);
        EXPECT_NE(dc, nullptr);
        // The save dialog, if one is needed, runs inside this call; a cancelled dialog therefore
        // ends the job before any page starts.
        int result = StartDocW(dc, &doc);
        if (result > 0) {
            StartPage(dc);
            DrawTestPage(dc, 1, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
            EndPage(dc);
            result = EndDoc(dc);
        }
        DeleteDC(dc);
        return result;
    }
    std::string m_dir;
};

TEST_F(BuiltInPrinterTest, WritesTheFileChosenInTheSaveDialogOrTheOutputNamed) {
    np::win::TFileDialogAnswer answer;
    answer.ok = true;
    answer.folder = np::WideFromUtf8(m_dir);
    answer.names = {L"chosen.pdf"};
    np::win::PushScriptedFileDialogAnswer(answer);
    DOCINFOW doc;
    doc.lpszDocName = L"Plan";
    ASSERT_GT(PrintOnePage(doc), 0);
    const std::string chosen = m_dir + "/chosen.pdf";
    const std::string info = Capture("pdfinfo '" + chosen + "'");
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           Plan"), std::string::npos) << info;
    // A5 is 148 x 210 mm, and 148 / 25.4 * 72 = 419.528 points.
    EXPECT_NE(info.find("419.528 x 595.276 pts"), std::string::npos) << info;
    EXPECT_GT(InkPixels(RenderPage(chosen, 1, 50, m_dir + "/chosen")), 100);

    const std::wstring named = np::WideFromUtf8(m_dir + "/named.pdf");
    // No second answer was pushed, so this print has to do without the dialog. The document name
    // stays as set above.
    doc.lpszOutput = named.c_str();
    ASSERT_GT(PrintOnePage(doc), 0);
    EXPECT_TRUE(std::filesystem::exists(m_dir + "/named.pdf"));
}

TEST_F(BuiltInPrinterTest, CancelledSaveDialogFailsStartDoc) {
    np::win::PushScriptedFileDialogAnswer(np::win::TFileDialogAnswer{});
    DOCINFOW doc;
    doc.lpszDocName = L"Plan";
    EXPECT_EQ(PrintOnePage(doc), SP_ERROR);
    EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
    // Cancelling must not leave an empty or half-written file behind.
    EXPECT_TRUE(std::filesystem::is_empty(m_dir));
}

}  // namespace
