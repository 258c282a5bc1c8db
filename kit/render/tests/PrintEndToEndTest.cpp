// Printing tried as a person would, end to end: a window on a private X server shows a shared drawing
// drawn by the kit; Ctrl+P opens the printer's properties dialog, xdotool turns the page, asks for
// two copies and for both sides there; the kit draws the drawing onto the page of the IPP Everywhere queue of a private
// cupsd; the PDF the printer receives looks like the window, the job carries the choices, and another
// user still sees the queue's own defaults.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "kit/io/KitStartup.h"
#include "kit/render/GsCairoDevices.h"
#include "kit/render/RenderDatabase.h"
#include "kit/render/tests/InkSimilarity.h"
#include "kit/testdata/ScratchFolder.h"
#include "platform/print/PrintDoc.h"
#include "platform/print/WinSpool.h"
#include "platform/win/MessageBox.h"
#include "platform/print/tests/CupsFixture.h"
#include "platform/print/tests/PrintTestUtil.h"
#include "platform/win/Display.h"
#include "platform/win/ModalHook.h"
#include "platform/win/TestDisplay.h"
#include "platform/win/WinUser.h"
#include "platform/win/testing/XvfbSession.h"

namespace fs = std::filesystem;
using np::print::testing::Capture;

namespace {

struct PrintWindow {
    OdDbDatabasePtr db;
    OdGsScreenDevicePtr device;
    OdGsLayoutHelperPtr helper;
    int job = 0;
    bool printed = false;
    std::string failure;
};
PrintWindow* g_window = nullptr;

OdRenderOptions whitePaper() {
    OdRenderOptions options;
    options.background = ODRGB(255, 255, 255);
    return options;
}

// What the program's print command does: the printer's properties dialog, its answer kept for this
// user, then one page of the drawing as the kit draws it.
void Print(HWND owner, PrintWindow& w) {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(L"Office"), &printer, nullptr)) {
        w.failure = "OpenPrinter";
        return;
    }
    DEVMODEW current;
    DocumentPropertiesW(owner, printer, const_cast<LPWSTR>(L"Office"), &current, nullptr, DM_OUT_BUFFER);
    DEVMODEW chosen;
    if (DocumentPropertiesW(owner, printer, const_cast<LPWSTR>(L"Office"), &chosen, &current,
                            DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER) != IDOK) {
        w.failure = "properties dialog cancelled";
        ClosePrinter(printer);
        return;
    }
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    GetPrinterW(printer, 2, buf.data(), needed, &needed);
    *reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->pDevMode = chosen;
    SetPrinterW(printer, 2, buf.data(), 0);
    ClosePrinter(printer);

    HDC dc = CreateDCW(nullptr, L"Office", nullptr, &chosen);
    if (!dc) {
        w.failure = "CreateDC";
        return;
    }
    DOCINFOW doc;
    doc.lpszDocName = L"example_2018";
    w.job = StartDocW(dc, &doc);
    if (w.job <= 0 || StartPage(dc) <= 0) {
        w.failure = "StartDoc";
        DeleteDC(dc);
        return;
    }
    {
        OdGsScreenDevicePtr page = OdGsScreenDevice::createObject();
        odGsSetProperty(page.get(), L"WindowHDC", std::int64_t(reinterpret_cast<std::intptr_t>(dc)));
        odGsSetProperty(page.get(), L"ClearScreen", false);
        OdGsLayoutHelperPtr helper =
            odRenderSetupDevice(w.db.get(), page.get(), GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES), whitePaper());
        page->update();
    }
    if (EndPage(dc) <= 0 || EndDoc(dc) <= 0)
        w.failure = "EndDoc";
    DeleteDC(dc);
    w.printed = true;
}

LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_KEYDOWN && wParam == 'P' && (GetKeyState(VK_CONTROL) & 0x8000) && g_window) {
        Print(hwnd, *g_window);
        return 0;
    }
    if (msg == WM_PAINT && g_window && g_window->device) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        g_window->device->invalidate();
        g_window->device->update();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool xdotool(const std::string& display, const std::vector<std::string>& args) {
    std::vector<std::string> all{np::xtest::kXdotool};
    all.insert(all.end(), args.begin(), args.end());
    return np::xtest::RunTool(all, display);
}

TEST(PrintEndToEnd, APersonPrintsTheDrawingOfAWindowWithTheirChoices) {
    const fs::path drawing = fs::path(NP_TEST_DATA_DIR) / "drawings" / "example_2018.dwg";
    if (!fs::exists(drawing))
        GTEST_SKIP() << "shared drawings not found";
    for (const char* tool : {np::xtest::kXvfb, np::xtest::kXdotool, "/usr/sbin/cupsd", "/usr/sbin/ippeveprinter",
                             "/usr/bin/import"})
        if (!np::xtest::ProgramInstalled(tool))
            GTEST_SKIP() << tool << " is not installed";
    np::print::testing::CupsServer server;
    server.AddEverywhereQueue();
    np::xtest::XvfbServer x;
    ASSERT_TRUE(x.Start("1280x1024x24")) << "Xvfb did not start";
    const std::string display = x.DisplayName();
    ::setenv("DISPLAY", display.c_str(), 1);
    ASSERT_TRUE(np::win::SelectBackend(np::win::BackendKind::X11));
    const fs::path dir = np::test::ScratchFolder("kprinte2e_");

    odKitInitialize();
    PrintWindow w;
    w.db = odDbCreateDatabase(false);
    ASSERT_EQ(eOk, w.db->readFile(OdString::fromUtf8(drawing.string())));
    g_window = &w;
    WNDCLASSEXW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = L"KitPrintTryView";
    RegisterClassExW(&wc);
    const int width = 800, height = 560;
    HWND hwnd = CreateWindowExW(0, L"KitPrintTryView", L"example_2018", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, hwnd);
    w.device = OdGsScreenDevice::createObject();
    odGsSetProperty(w.device.get(), L"WindowHWND", std::int64_t(reinterpret_cast<std::intptr_t>(hwnd)));
    w.helper = odRenderSetupDevice(w.db.get(), w.device.get(), width, height, whitePaper());
    ASSERT_FALSE(w.helper.isNull());
    w.device->update();
    np::win::test::PumpUntilIdle();
    SetActiveWindow(hwnd);
    SetFocus(hwnd);
    // The drawing is on the screen once the server shows ink at some point of it.
    ASSERT_TRUE(np::xtest::PollUntil(
        [&] {
            np::win::test::PumpUntilIdle();
            for (int y = 20; y < height; y += 20)
                for (int xx = 20; xx < width; xx += 20)
                    if (np::xtest::ScreenPixel(display, xx, y) != 0xFFFFFF)
                        return true;
            return false;
        },
        20000));
    const fs::path windowShot = dir / "window.png";
    ASSERT_EQ(0, std::system(("import -display " + display + " -window root -crop " + std::to_string(width) + "x" +
                              std::to_string(height) + "+0+0 '" + windowShot.string() + "'")
                                 .c_str()));

    // The person's hands: they wait for the dialog, turn the page, type two copies, look, and press OK.
    std::atomic<bool> dialogShown{false};
    RECT dialogRect{};
    np::win::SetModalShownHook([&](HWND dialog, const std::wstring& kind) {
        if (kind == L"PrinterProperties") {
            GetWindowRect(dialog, &dialogRect);
            dialogShown = true;
        }
    });
    std::atomic<bool> handsDone{false};
    std::string handsFailure;
    std::thread hands([&] {
        if (!np::xtest::PollUntil([&] { return dialogShown.load(); }, 20000)) {
            handsFailure = "no dialog";
            handsDone = true;
            return;
        }
        const int x0 = dialogRect.left, y0 = dialogRect.top;
        // Shown once the title bar's panel colour is on the screen.
        np::xtest::PollUntil([&] { return np::xtest::ScreenPixel(display, x0 + 200, y0 + 30) == 0xF5F6F8; }, 20000);
        bool ok = np::xtest::ClickAt(display, x0 + 216, y0 + 278);  // 横向
        ok = ok && np::xtest::ClickAt(display, x0 + 124, y0 + 318);  // 份数
        ok = ok && xdotool(display, {"key", "End", "BackSpace"}) && xdotool(display, {"type", "2"});
        ok = ok && np::xtest::ClickAt(display, x0 + 216, y0 + 398);  // 长边翻转: the queue prints both sides
        // The dialog as the person sees it before OK (looked at when the test was written).
        np::xtest::PollUntil([&] { return np::xtest::ScreenPixel(display, x0 + 216, y0 + 270) == 0x1677FF; }, 10000);
        std::system(("import -display " + display + " -window root -crop 440x480+" + std::to_string(x0) + "+" +
                     std::to_string(y0) + " '" + (dir / "dialog.png").string() + "'")
                        .c_str());
        ok = ok && np::xtest::ClickAt(display, x0 + 294, y0 + 446);  // 确定
        if (!ok)
            handsFailure = "xdotool";
        handsDone = true;
    });
    ASSERT_TRUE(xdotool(display, {"mousemove", "400", "300"}));
    ASSERT_TRUE(xdotool(display, {"key", "ctrl+p"}));
    const bool finished = np::xtest::PollUntil(
        [&] {
            np::win::test::PumpUntilIdle();
            return w.printed || !w.failure.empty();
        },
        60000);
    hands.join();
    np::win::SetModalShownHook(nullptr);
    ASSERT_TRUE(finished) << "the print did not end";
    ASSERT_TRUE(handsFailure.empty()) << handsFailure;
    ASSERT_TRUE(w.failure.empty()) << w.failure;
    ASSERT_TRUE(w.printed);

    using np::print::testing::JobAttribute;
    ASSERT_TRUE(np::print::testing::WaitFor([&] {
        return np::print::testing::JobState(w.job) == IPP_JSTATE_COMPLETED && !server.KeptDocuments().empty();
    })) << server.Log("error_log");
    EXPECT_EQ("2", JobAttribute(w.job, "copies"));
    EXPECT_EQ("landscape", JobAttribute(w.job, "orientation-requested"));
    EXPECT_EQ("two-sided-long-edge", JobAttribute(w.job, "sides"));
    const std::string pdf = server.KeptDocuments().front();
    const std::string images = Capture("pdfimages -list '" + pdf + "'");
    EXPECT_EQ(2, std::count(images.begin(), images.end(), '\n')) << "vectors, no picture of the page:\n" << images;

    // The printed page looks like the window (both cropped to their ink); CUPS may have laid the
    // landscape page on upright paper, so it is turned back first.
    // Printing both sides, CUPS pads the one drawn page with a blank side: the page with ink is the
    // drawing.
    const std::string info = Capture("pdfinfo -f 1 -l 9 '" + pdf + "'");
    const int pages = std::atoi(info.c_str() + info.find("Pages:") + 6);
    ASSERT_GE(pages, 1) << info;
    EXPECT_LE(pages, 2) << info;
    const fs::path upright = dir / "printed-upright.png";
    long bestInk = -1;
    for (int page = 1; page <= pages; ++page) {
        const fs::path printed = dir / ("printed" + std::to_string(page));
        ASSERT_EQ(0, std::system(("pdftoppm -r 100 -aa no -aaVector no -png -singlefile -f " + std::to_string(page) +
                                  " -l " + std::to_string(page) + " '" + pdf + "' '" + printed.string() + "'")
                                     .c_str()));
        const std::string key = "Page" + std::string(page < 10 ? "    " : "   ") + std::to_string(page) + " rot:";
        int rotation = 0;
        if (std::size_t at = info.find(key); at != std::string::npos)
            rotation = std::atoi(info.c_str() + at + key.size());
        const fs::path turned = dir / ("printed-upright" + std::to_string(page) + ".png");
        ASSERT_EQ(0, std::system(("convert '" + printed.string() + ".png' -rotate " +
                                  std::to_string((360 - rotation) % 360) + " '" + turned.string() + "'")
                                     .c_str()));
        const np_test::InkGrid grid = np_test::InkOf(turned);
        const long ink = std::count(grid.cells.begin(), grid.cells.end(), 1);
        if (ink > bestInk) {
            bestInk = ink;
            fs::copy_file(turned, upright, fs::copy_options::overwrite_existing);
        }
    }
    // NP_PRINT_TRY_SHOTS names a folder that keeps the pictures for a person to look at.
    if (const char* keep = std::getenv("NP_PRINT_TRY_SHOTS")) {
        fs::create_directories(keep);
        for (const fs::path& p : {windowShot, dir / "dialog.png", upright, fs::path(pdf)})
            fs::copy_file(p, fs::path(keep) / p.filename(), fs::copy_options::overwrite_existing);
    }
    const double similarity = np_test::InkSimilarity(np_test::InkOf(windowShot), np_test::InkOf(upright));
    RecordProperty("ink_similarity", std::to_string(similarity));
    EXPECT_GT(similarity, 0.8) << info;

    // The choice stays with this user; another user sees the queue's defaults on the server.
    const std::string mine = Capture("lpoptions -p Office");
    EXPECT_NE(mine.find("copies=2"), std::string::npos) << mine;
    const std::string other = server.Dir() + "/other-user";
    fs::create_directories(other);
    const std::string theirs = Capture("HOME='" + other + "' lpoptions -p Office");
    EXPECT_FALSE(theirs.empty());
    EXPECT_EQ(theirs.find("copies=2"), std::string::npos) << theirs;
    EXPECT_EQ(theirs.find("orientation-requested=4"), std::string::npos) << theirs;

    DestroyWindow(hwnd);
    g_window = nullptr;
}

}  // namespace
