// ChooseColorW: scripted answers, the drawn dialog driven step by step as a person would (typed
// values, clicks on swatches, the spectrum and the buttons), the caller's hook placing it, custom
// colours kept for the process, and golden pictures at 100 % and 150 %.
#include "GoldenWindow.h"
#include "WinTestSupport.h"
#include "X11TestFixture.h"
#include "platform/win/ColorDialog.h"
#include "platform/win/CommonDialogs.h"
#include "platform/win/ModalHook.h"

namespace np::win::testing {
namespace {

// Places the dialog as the callers do: top-left corner at a point the test chose.
POINT g_hookPlace{0, 0};
UINT_PTR PlacingHook(HWND dialog, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        EXPECT_NE(reinterpret_cast<CHOOSECOLORW*>(lParam), nullptr);
        SetWindowPos(dialog, nullptr, g_hookPlace.x, g_hookPlace.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    }
    return 0;
}

class ColorDialogs : public WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        ForgetProcessCustomColors();
        m_owner = CreateRecorder(WS_POPUP | WS_VISIBLE, 0, 0, 1000, 800);
        SetActiveWindow(m_owner);
        // One step each time the dialog waits for the user; then the dialog's own keys go on.
        SetHandler(m_owner, [this](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT&) {
            if (msg == WM_ENTERIDLE && m_next < m_steps.size()) {
                m_steps[m_next++](reinterpret_cast<HWND>(lParam));
            }
            return false;
        });
        // The dialog runs only with somebody to drive it.
        SetModalShownHook([this](HWND dialog, const std::wstring& kind) {
            EXPECT_EQ(kind, L"ColorDialog");
            m_dialog = dialog;
        });
    }
    void TearDown() override {
        SetModalShownHook(nullptr);
        ClearScriptedColorDialogAnswers();
        WinTest::TearDown();
    }

    // Opens the dialog at (0, 0) with white, and runs the steps.
    BOOL Choose(std::vector<std::function<void(HWND)>> steps, COLORREF* custom, COLORREF& result) {
        m_steps = std::move(steps);
        m_next = 0;
        CHOOSECOLORW cc;
        cc.hwndOwner = m_owner;
        cc.rgbResult = 0xFFFFFF;
        cc.lpCustColors = custom;
        cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK | CC_ANYCOLOR;
        cc.lpfnHook = PlacingHook;
        const BOOL ok = ChooseColorW(&cc);
        result = cc.rgbResult;
        EXPECT_EQ(m_next, m_steps.size()) << "every step ran";
        return ok;
    }

    static std::function<void(HWND)> Keys(std::vector<int> keys) {
        return [keys](HWND) {
            for (int k : keys) {
                test::Key(k);
            }
        };
    }
    static std::function<void(HWND)> Type(const wchar_t* text) {
        return [text](HWND) { test::TypeText(text); };
    }
    static std::function<void(HWND)> ClickAt(int x, int y) {
        return [x, y](HWND dialog) {
            RECT r;
            GetWindowRect(dialog, &r);
            test::Click(r.left + x, r.top + y);
        };
    }

    HWND m_owner = nullptr;
    HWND m_dialog = nullptr;
    std::vector<std::function<void(HWND)>> m_steps;
    size_t m_next = 0;
};

// Where things are at 100 %, in the dialog's coordinates.
constexpr POINT kOk{406, 380};
constexpr POINT kAdd{130, 322};
POINT BasicCell(int index) {
    return POINT{20 + (index % 8) * 28 + 12, 76 + (index / 8) * 24 + 10};
}
POINT CustomCell(int index) {
    return POINT{20 + (index % 8) * 28 + 12, 252 + (index / 8) * 24 + 10};
}

TEST_F(ColorDialogs, TypedValuesMakeTheColour) {
    const struct {
        const char* what;
        std::vector<std::function<void(HWND)>> steps;
        COLORREF color;
    } cases[] = {
        {"red, green, blue",
         {Keys({VK_TAB, VK_TAB, VK_TAB, VK_TAB}), Type(L"200"), Keys({VK_TAB}), Type(L"100"), Keys({VK_TAB}),
          Type(L"50"), Keys({VK_RETURN})},
         RGB(200, 100, 50)},
        {"hexadecimal, the last field",
         {[](HWND) { test::Key(VK_TAB, {VK_SHIFT}); }, Type(L"1677ff"), Keys({VK_RETURN})},
         RGB(0x16, 0x77, 0xFF)},
        {"hue, saturation, value",
         {Keys({VK_TAB}), Type(L"120"), Keys({VK_TAB}), Type(L"100"), Keys({VK_TAB}), Type(L"50"),
          Keys({VK_RETURN})},
         RGB(0, 128, 0)},
        {"a number past its range is its end",
         {Keys({VK_TAB, VK_TAB, VK_TAB, VK_TAB, VK_TAB}), Type(L"999"), Keys({VK_RETURN})},
         RGB(255, 255, 255)},
        {"blue past its range",
         {Keys({VK_TAB, VK_TAB, VK_TAB, VK_TAB}), Type(L"0"), Keys({VK_TAB}), Type(L"0"), Keys({VK_TAB}),
          Type(L"300"), Keys({VK_RETURN})},
         RGB(0, 0, 255)},
    };
    for (const auto& c : cases) {
        COLORREF custom[16] = {};
        COLORREF result = 0;
        EXPECT_TRUE(Choose(c.steps, custom, result)) << c.what;
        EXPECT_EQ(result, c.color) << c.what;
    }
}

TEST_F(ColorDialogs, ClicksPickSwatchesAndTheSpectrum) {
    COLORREF custom[16] = {};
    COLORREF result = 0;
    // Basic colour 16 is pure red.
    ASSERT_TRUE(Choose({ClickAt(BasicCell(16).x, BasicCell(16).y), ClickAt(kOk.x, kOk.y)}, custom, result));
    EXPECT_EQ(result, RGB(255, 0, 0));

    // A third of the way down the hue bar is green; the field's top-right corner is full colour.
    ASSERT_TRUE(
        Choose({ClickAt(520, 56 + 160 / 3), ClickAt(503, 56), ClickAt(kOk.x, kOk.y)}, custom, result));
    // A pixel of the bar is 2.25 degrees of hue.
    EXPECT_LE(GetRValue(result), 10);
    EXPECT_GE(GetGValue(result), 250);
    EXPECT_LE(GetBValue(result), 10);

    // Arrow keys walk the basic colours from the one shown.
    ASSERT_TRUE(Choose({ClickAt(BasicCell(16).x, BasicCell(16).y), Keys({VK_DOWN, VK_RIGHT, VK_RETURN})},
                       custom, result));
    EXPECT_EQ(result, RGB(204, 102, 0));
}

TEST_F(ColorDialogs, CancelKeepsEverything) {
    COLORREF custom[16] = {};
    COLORREF result = 0;
    EXPECT_FALSE(Choose({ClickAt(BasicCell(16).x, BasicCell(16).y), Keys({VK_ESCAPE})}, custom, result));
    EXPECT_EQ(result, 0xFFFFFFu);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_FALSE(Choose({ClickAt(535, 20)}, custom, result)) << "the close cross";
    EXPECT_TRUE(IsWindowEnabled(m_owner));
}

TEST_F(ColorDialogs, HookPlacesTheDialog) {
    g_hookPlace = POINT{120, 90};
    RECT placed{};
    COLORREF custom[16] = {};
    COLORREF result = 0;
    Choose({[&](HWND dialog) {
               GetWindowRect(dialog, &placed);
               test::Key(VK_ESCAPE);
           }},
           custom, result);
    EXPECT_EQ(placed.left, 120);
    EXPECT_EQ(placed.top, 90);
    g_hookPlace = POINT{0, 0};
}

TEST_F(ColorDialogs, CustomColoursAreKeptForTheProcess) {
    COLORREF custom[16] = {};
    COLORREF result = 0;
    ASSERT_TRUE(
        Choose({ClickAt(BasicCell(16).x, BasicCell(16).y), ClickAt(kAdd.x, kAdd.y),
                ClickAt(BasicCell(19).x, BasicCell(19).y), ClickAt(kAdd.x, kAdd.y), ClickAt(kOk.x, kOk.y)},
               custom, result));
    EXPECT_EQ(custom[0], RGB(255, 0, 0));
    EXPECT_EQ(custom[1], RGB(0, 255, 0));
    EXPECT_EQ(ProcessCustomColors()[1], RGB(0, 255, 0));

    // A later dialog with a fresh black array offers them again; a caller's own colour stays first.
    COLORREF fresh[16] = {RGB(1, 2, 3)};
    ASSERT_TRUE(Choose({ClickAt(CustomCell(1).x, CustomCell(1).y), ClickAt(kOk.x, kOk.y)}, fresh, result));
    EXPECT_EQ(result, RGB(0, 255, 0));
    EXPECT_EQ(fresh[0], RGB(1, 2, 3));
    EXPECT_EQ(fresh[1], RGB(0, 255, 0));
}

TEST_F(ColorDialogs, ScriptedAnswersAndBadRecords) {
    PushScriptedColorDialogAnswer({true, RGB(9, 8, 7)});
    PushScriptedColorDialogAnswer({false, 0});
    COLORREF custom[16] = {RGB(5, 5, 5)};
    CHOOSECOLORW cc;
    cc.hwndOwner = m_owner;
    cc.rgbResult = 0x123456;
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    EXPECT_TRUE(ChooseColorW(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(9, 8, 7));
    EXPECT_FALSE(ChooseColorW(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(9, 8, 7));
    const auto asked = TakeAnsweredColorDialogRequests();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].initial, 0x123456u);
    EXPECT_EQ(asked[0].custom[0], RGB(5, 5, 5));
    EXPECT_EQ(asked[0].owner, m_owner);

    cc.lStructSize = 3;
    EXPECT_FALSE(ChooseColorW(&cc));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    cc.lStructSize = sizeof cc;
    cc.lpCustColors = nullptr;
    EXPECT_FALSE(ChooseColorW(&cc));
    EXPECT_NE(CommDlgExtendedError(), 0u);
}

TEST(ColorConversion, HsvAndRgbAgree) {
    const struct {
        COLORREF rgb;
        Hsv hsv;
    } cases[] = {
        {RGB(255, 0, 0), {0, 100, 100}},         {RGB(0, 255, 0), {120, 100, 100}},
        {RGB(0, 0, 255), {240, 100, 100}},       {RGB(0, 0, 0), {0, 0, 0}},
        {RGB(255, 255, 255), {0, 0, 100}},       {RGB(128, 128, 128), {0, 0, 50}},
        {RGB(0x16, 0x77, 0xFF), {215, 91, 100}}, {RGB(255, 0, 255), {300, 100, 100}},
    };
    for (const auto& c : cases) {
        const Hsv got = HsvFromRgb(c.rgb);
        EXPECT_EQ(got.h, c.hsv.h) << std::hex << c.rgb;
        EXPECT_EQ(got.s, c.hsv.s) << std::hex << c.rgb;
        EXPECT_EQ(got.v, c.hsv.v) << std::hex << c.rgb;
    }
    for (int h = 0; h < 360; h += 15) {
        const COLORREF c = RgbFromHsv(h, 0.8, 0.6);
        EXPECT_NEAR(HsvFromRgb(c).h, h, 1) << h;
    }
}

TEST_F(ColorDialogs, LooksAsDesignedAt100And150Percent) {
    for (UINT dpi : {96u, 144u}) {
        ASSERT_TRUE(test::SetSystemDpi(dpi));
        COLORREF custom[16] = {RGB(0x16, 0x77, 0xFF), RGB(0xF5, 0x4A, 0x45)};
        COLORREF result = 0;
        // The colour dialog of a status bar: opened with white, a basic colour clicked.
        const POINT red = BasicCell(16);
        Choose({[&](HWND dialog) {
                    RECT r;
                    GetWindowRect(dialog, &r);
                    test::Click(r.left + red.x * static_cast<int>(dpi) / 96,
                                r.top + red.y * static_cast<int>(dpi) / 96);
                },
                [dpi](HWND dialog) {
                    ExpectMatchesGolden(test::CaptureWindow(dialog),
                                        "colordialog-" + std::to_string(dpi * 100 / 96));
                    test::Key(VK_ESCAPE);
                }},
               custom, result);
    }
    test::SetSystemDpi(96);
}

}  // namespace
}  // namespace np::win::testing

namespace np::win::testing {
namespace {

using X11ColorDialogs = X11Fixture;

TEST_F(X11ColorDialogs, RealDialogTakesTypedValues) {
    HWND owner = CreateRecorder(WS_POPUP | WS_VISIBLE, 40, 40, 600, 450);
    SetActiveWindow(owner);
    test::PumpUntil([&] { return GetForegroundWindow() == owner; });
    pid_t keys = -1;
    std::string type;
    SetModalShownHook([&](HWND dialog, const std::wstring&) {
        test::PumpUntilIdle();  // on the screen first
        type = Property(dialog, "_NET_WM_WINDOW_TYPE");
        // To the red field, a new red, and Enter, typed by another program.
        keys = np::xtest::Spawn(
            {np::xtest::kXdotool, "key", "--delay", "40", "Tab", "Tab", "Tab", "Tab", "9", "9", "Return"},
            m_display);
    });
    COLORREF custom[16] = {};
    CHOOSECOLORW cc;
    cc.hwndOwner = owner;
    cc.rgbResult = 0xFFFFFF;
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;
    const BOOL ok = ChooseColorW(&cc);
    SetModalShownHook(nullptr);
    np::xtest::StopChild(keys);
    EXPECT_TRUE(ok);
    EXPECT_EQ(cc.rgbResult, RGB(99, 255, 255));
    EXPECT_EQ(type, "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG\n");
}

}  // namespace
}  // namespace np::win::testing
