// The printer properties dialog driven as a person would on the headless display: a paper clicked in
// the list (scrolled by the wheel), the page turned, copies typed, black and white chosen, OK; cancel
// and close leave the DEVMODE alone; golden pictures at 100 % and 150 %.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "platform/print/PrinterPropertiesDialog.h"
#include "platform/win/ModalHook.h"
#include "platform/win/TestDisplay.h"
#include "platform/win/Display.h"
#include "platform/win/tests/GoldenWindow.h"

namespace np::print {
namespace {

namespace test = np::win::test;

// Points at the step list of the Run call in progress and is null outside it, when idle messages
// do nothing.
std::vector<std::function<void(HWND)>>* g_steps = nullptr;
std::size_t g_next = 0;

// The dialog's modal loop sends WM_ENTERIDLE to its owner when it has no messages left, with the
// dialog's handle in lParam. The index moves on before the step is called, so an idle message that
// arrives during a step cannot start the same step again.
LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // One step each time the dialog waits for the user.
    if (msg == WM_ENTERIDLE && g_steps && g_next < g_steps->size())
        (*g_steps)[g_next++](reinterpret_cast<HWND>(lParam));
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class PrinterPropertiesDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "np-print-dlg-XXXXXX").string();
        m_runtime = ::mkdtemp(pattern.data());
        ::setenv("NP_RUNTIME_DIR", m_runtime.c_str(), 1);
        ASSERT_TRUE(np::win::SelectBackend(np::win::BackendKind::Headless));
        test::UseTestClock(true);
        // One monitor of 1920 by 1080 whose work area ends 40 pixels above the bottom.
        test::SetMonitors({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}}});
        WNDCLASSW wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = L"NpPrintDialogOwner";
        RegisterClassW(&wc);
        m_owner = CreateWindowExW(0, L"NpPrintDialogOwner", L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 900, nullptr,
                                  nullptr, nullptr, nullptr);
        SetActiveWindow(m_owner);
        // The hook captures this fixture, so TearDown has to clear it before the fixture goes
        // away.
        np::win::SetModalShownHook([this](HWND dialog, const std::wstring& kind) {
            EXPECT_EQ(kind, L"PrinterProperties");
            m_dialog = dialog;
        });
    }
    void TearDown() override {
        np::win::SetModalShownHook(nullptr);
        DestroyWindow(m_owner);
        g_steps = nullptr;
        std::filesystem::remove_all(m_runtime);
    }

    // Runs the modal dialog on this thread while OwnerProc feeds it the steps. The list is taken
    // by value and outlives the modal call, so g_steps stays valid throughout. The last step must
    // close the dialog, because nothing answers it once the steps have run out.
    TPrinterPropertiesAnswer Run(std::vector<std::function<void(HWND)>> steps, const TPrinterPropertiesRequest& request) {
        g_steps = &steps;
        g_next = 0;
        TPrinterPropertiesAnswer answer = RunPrinterPropertiesDialog(request);
        // Fewer steps than given means that the dialog closed early, for instance through a click
        // that landed on the wrong button.
        EXPECT_EQ(g_next, steps.size()) << "every step ran";
        g_steps = nullptr;
        return answer;
    }

    TPrinterPropertiesRequest Request(bool colour = true) const {
        TPrinterPropertiesRequest r;
        r.owner = m_owner;
        r.printer = L"Office";
        // Names and numbers go together by index: entry 5 is Letter with paper number 1. A0
        // carries 256, DMPAPER_USER.
        r.paperNames = {L"A3", L"A4", L"A5", L"B4", L"B5", L"Letter", L"Legal", L"Tabloid", L"A0"};
        r.paperNumbers = {8, 9, 11, 12, 13, 1, 5, 3, 256};
        r.colorDevice = colour;
        // DM_FORMNAME and DM_DUPLEX are left out on purpose of the starting fields, so a test can
        // see the dialog add them.
        r.devMode.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES | DM_COLOR;
        r.devMode.dmPaperSize = 9;
        r.devMode.dmOrientation = DMORIENT_PORTRAIT;
        r.devMode.dmCopies = 1;
        // Colour is requested even when colorDevice is false, which the test of the printer
        // without colour depends on.
        r.devMode.dmColor = DMCOLOR_COLOR;
        return r;
    }

    // Builds a step, not a click: the window's place is read when the step runs, as the dialog
    // does not exist yet when the list is made. Coordinates are given for 96 dpi and scaled, so x
    // 216 becomes 324 at 144 dpi.
    static std::function<void(HWND)> ClickAt(int x, int y, UINT dpi = 96) {
        return [x, y, dpi](HWND dialog) {
            RECT r;
            GetWindowRect(dialog, &r);
            test::Click(r.left + x * int(dpi) / 96, r.top + y * int(dpi) / 96);
        };
    }

    std::string m_runtime;
    HWND m_owner = nullptr;
    // Filled by the hook when a dialog is shown; null means that none was.
    HWND m_dialog = nullptr;
};

// Where things are at 100 %, in the dialog's coordinates.
POINT PaperRow(int visibleRow) {
    // Rows are 32 pixels high and start at y 56; the 16 aims at the middle, so row 2 is clicked at
    // y 136. The number counts visible rows, not papers, and the two differ once the list is
    // scrolled.
    return POINT{200, 56 + 32 * visibleRow + 16};
}
constexpr POINT kLandscape{216, 278};
constexpr POINT kCopies{124, 318};
constexpr POINT kMono{216, 358};
constexpr POINT kColour{124, 358};
// Holds for a dialog without the sides row, which pushes the buttons 40 pixels down.
constexpr POINT kOk{294, 406};
constexpr POINT kCancel{382, 406};
constexpr POINT kClose{420, 20};

TEST_F(PrinterPropertiesDialogTest, ChoicesOfAPersonReachTheDevMode) {
    TPrinterPropertiesAnswer a = Run(
        {ClickAt(PaperRow(0).x, PaperRow(0).y), ClickAt(kLandscape.x, kLandscape.y), ClickAt(kCopies.x, kCopies.y),
         [](HWND) {
             // The click before this step puts the focus into the copies field. End and Backspace
             // remove the 1 that is there; otherwise the typed digits would join it.
             test::Key(VK_END);
             test::Key(VK_BACK);
             test::TypeText(L"25");
         },
         ClickAt(kMono.x, kMono.y), ClickAt(kOk.x, kOk.y)},
        Request());
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(8, a.devMode.dmPaperSize) << "A3";
    EXPECT_STREQ(L"A3", a.devMode.dmFormName);
    EXPECT_EQ(DMORIENT_LANDSCAPE, a.devMode.dmOrientation);
    EXPECT_EQ(25, a.devMode.dmCopies);
    EXPECT_EQ(DMCOLOR_MONOCHROME, a.devMode.dmColor);
    // The request came without DM_FORMNAME, so choosing a paper has to add it. The mask keeps the
    // check to these five bits.
    EXPECT_EQ(DM_PAPERSIZE | DM_FORMNAME | DM_ORIENTATION | DM_COPIES | DM_COLOR,
              a.devMode.dmFields & (DM_PAPERSIZE | DM_FORMNAME | DM_ORIENTATION | DM_COPIES | DM_COLOR));
}

TEST_F(PrinterPropertiesDialogTest, TheWheelScrollsToPapersBelowAndKeysAnswer) {
    // Three notches down show the last papers; the last row is A0 (a user size).
    TPrinterPropertiesAnswer a = Run({[](HWND dialog) {
                                          RECT r;
                                          GetWindowRect(dialog, &r);
                                          // The mouse goes over the list first, so that the wheel
                                          // turns there.
                                          test::MoveMouse(r.left + PaperRow(2).x, r.top + PaperRow(2).y);
                                          for (int i = 0; i < 3; ++i)
                                              test::Wheel(-WHEEL_DELTA);
                                      },
                                      ClickAt(PaperRow(5).x, PaperRow(5).y), [](HWND) { test::Key(VK_RETURN); }},
                                     Request());
    // The click on visible row 5 must reach A0, the paper at index 8, which puts index 3 (B4) at
    // the top after scrolling.
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(256, a.devMode.dmPaperSize);
    EXPECT_STREQ(L"A0", a.devMode.dmFormName);
    EXPECT_EQ(DMORIENT_PORTRAIT, a.devMode.dmOrientation) << "as it came";
    EXPECT_EQ(1, a.devMode.dmCopies);
}

TEST_F(PrinterPropertiesDialogTest, CancelCloseAndEscapeChangeNothing) {
    // Each case first turns the page to landscape, so there is a change to lose; an untouched
    // dialog would prove nothing.
    const std::vector<std::pair<const char*, std::vector<std::function<void(HWND)>>>> cases = {
        {"cancel", {ClickAt(kLandscape.x, kLandscape.y), ClickAt(kCancel.x, kCancel.y)}},
        {"close box", {ClickAt(kLandscape.x, kLandscape.y), ClickAt(kClose.x, kClose.y)}},
        {"escape", {ClickAt(kLandscape.x, kLandscape.y), [](HWND) { test::Key(VK_ESCAPE); }}},
    };
    for (const auto& [what, steps] : cases) {
        TPrinterPropertiesAnswer a = Run(steps, Request());
        EXPECT_FALSE(a.ok) << what;
        EXPECT_EQ(DMORIENT_PORTRAIT, a.devMode.dmOrientation) << what;
    }
}

TEST_F(PrinterPropertiesDialogTest, APrinterWithoutColourOffersBlackAndWhiteOnly) {
    // The click on colour must have no effect here, and the answer has to be monochrome although
    // the request asks for colour.
    TPrinterPropertiesAnswer a = Run({ClickAt(kColour.x, kColour.y), ClickAt(kOk.x, kOk.y)}, Request(false));
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(DMCOLOR_MONOCHROME, a.devMode.dmColor);
    // Copies typed past what the edit takes stay at its three digits; 0 becomes 1.
    a = Run({ClickAt(kCopies.x, kCopies.y),
             [](HWND) {
                 // The old 1 is removed first, so the field holds 0 alone and not 10.
                 test::Key(VK_END);
                 test::Key(VK_BACK);
                 test::TypeText(L"0");
             },
             ClickAt(kOk.x, kOk.y)},
            Request());
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(1, a.devMode.dmCopies);
}

TEST_F(PrinterPropertiesDialogTest, APrinterThatPrintsBothSidesOffersTheSides) {
    // The sides row sits below the colour; OK moves down with it.
    constexpr POINT kLongEdge{216, 398}, kShortEdge{308, 398}, kOkBelowSides{294, 446};
    // The request sets no duplex field, so the first case shows that the dialog fills in one-sided
    // printing by itself when the printer can do both.
    TPrinterPropertiesRequest request = Request();
    request.duplexDevice = true;
    const struct {
        const char* what;
        std::vector<std::function<void(HWND)>> steps;
        short duplex;
    } cases[] = {
        {"as it came", {ClickAt(kOkBelowSides.x, kOkBelowSides.y)}, DMDUP_SIMPLEX},
        {"long edge", {ClickAt(kLongEdge.x, kLongEdge.y), ClickAt(kOkBelowSides.x, kOkBelowSides.y)}, DMDUP_VERTICAL},
        {"short edge", {ClickAt(kShortEdge.x, kShortEdge.y), ClickAt(kOkBelowSides.x, kOkBelowSides.y)}, DMDUP_HORIZONTAL},
    };
    for (const auto& c : cases) {
        TPrinterPropertiesAnswer a = Run(c.steps, request);
        ASSERT_TRUE(a.ok) << c.what;
        EXPECT_TRUE(a.devMode.dmFields & DM_DUPLEX) << c.what;
        EXPECT_EQ(c.duplex, a.devMode.dmDuplex) << c.what;
    }
    // A printer of one side says nothing of sides.
    TPrinterPropertiesAnswer a = Run({ClickAt(kOk.x, kOk.y)}, Request());
    ASSERT_TRUE(a.ok);
    EXPECT_FALSE(a.devMode.dmFields & DM_DUPLEX);
}

TEST_F(PrinterPropertiesDialogTest, WithoutAnybodyToAnswerItIsCancelled) {
    // Without a hook the dialog is expected to return at once as cancelled. It is called directly
    // and not through Run, since there are no steps to give it.
    np::win::SetModalShownHook(nullptr);
    TPrinterPropertiesAnswer a = RunPrinterPropertiesDialog(Request());
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(nullptr, m_dialog) << "no window on a headless display nobody drives";
}

TEST_F(PrinterPropertiesDialogTest, LooksAsDesignedAt100And150Percent) {
    // At 100 % and 150 %, and at 100 % for a printer that prints both sides.
    for (auto [dpi, sides] : {std::pair{96u, false}, std::pair{144u, false}, std::pair{96u, true}}) {
        // The DPI is set before the owner is created, because the window takes its scale at that
        // moment.
        ASSERT_TRUE(test::SetSystemDpi(dpi));
        // An owner made at this DPI: the dialog takes its owner's scale.
        HWND owner = CreateWindowExW(0, L"NpPrintDialogOwner", L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 900,
                                     nullptr, nullptr, nullptr, nullptr);
        SetActiveWindow(owner);
        TPrinterPropertiesRequest r = Request();
        r.owner = owner;
        r.duplexDevice = sides;
        // The page is turned first, so the picture shows a choice that has been made. The answer
        // is ignored, as Escape closes the dialog after the capture.
        Run({ClickAt(kLandscape.x, kLandscape.y, dpi),
             [dpi, sides](HWND dialog) {
                 // The name carries the percentage: 144 * 100 / 96 gives "printerproperties-150",
                 // and the run with sides gives "printerproperties-sides-100".
                 np::win::testing::ExpectMatchesGolden(
                     test::CaptureWindow(dialog),
                     std::string("printerproperties-") + (sides ? "sides-" : "") + std::to_string(dpi * 100 / 96));
                 test::Key(VK_ESCAPE);
             }},
            r);
        DestroyWindow(owner);
    }
    // The DPI outlives this test, and the click positions of the others are meant for 96.
    test::SetSystemDpi(96);
}

}  // namespace
}  // namespace np::print
