// MessageBoxW: the box the platform draws, answered with keys and clicks as a person would, its
// modality, scripted answers for tests, and golden pictures at 100 % and 150 %.
#include "GoldenWindow.h"
#include "WinTestSupport.h"
#include "X11TestFixture.h"
#include "platform/core/GlobalMemory.h"
#include "platform/core/Rect.h"
#include "platform/core/WinError.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalHook.h"

namespace np::win::testing {
namespace {

// Checks what MessageBoxW returns, and what it leaves behind, for the different ways a box can
// end: keys, clicks, a quit message, a scripted answer, a provider, or nobody there to answer. A
// shown box blocks its caller, so the fixture's Show installs a hook whose callback acts on the
// box, then returns the button id once the box has closed. Hook, scripts and provider are set
// through free functions and outlast a single call, so they have to be reset. The last test has
// xdotool type into a box on a real X display.
class MessageBoxes : public WinTest {
protected:
    void TearDown() override {
        // Repeats the reset in Show for tests that set the hook themselves or leave early on an
        // ASSERT. A leftover scripted answer would likewise answer a box in a later test.
        SetModalShownHook(nullptr);
        ClearScriptedMessageBoxAnswers();
        WinTest::TearDown();
    }

    // Shows the box and, once it is up, runs `drive` on it.
    int Show(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type,
             const std::function<void(HWND)>& drive) {
        // Cleared first, so that a box that never appears is not mistaken for the previous one.
        m_shown = nullptr;
        // Captures `drive` and `this` by reference, so the hook must be gone before this method
        // returns.
        SetModalShownHook([&](HWND box, const std::wstring& kind) {
            EXPECT_EQ(kind, L"MessageBox");
            m_shown = box;
            drive(box);
        });
        const int answer = MessageBoxW(owner, text, caption, type);
        SetModalShownHook(nullptr);
        return answer;
    }

    HWND m_shown = nullptr;
};

// Where the box shows its primary (focused) button: the accent-filled area, found in its picture.
RECT PrimaryButton(HWND box) {
    const test::Image image = test::CaptureWindow(box);
    // Starts inside out, with left and top at the far edges and right and bottom at -1, so the
    // first match sets all four sides. With no match it stays inverted, which a caller can detect
    // as left >= right.
    RECT found{image.width, image.height, -1, -1};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // The mask drops the top byte, so only the colour is compared.
            if ((image.At(x, y) & 0xFFFFFF) == 0x1677FF) {
                // Right and bottom are exclusive: matches in columns 10 to 19 give left 10 and
                // right 20.
                found = RECT{std::min<LONG>(found.left, x), std::min<LONG>(found.top, y),
                             std::max<LONG>(found.right, x + 1), std::max<LONG>(found.bottom, y + 1)};
            }
        }
    }
    RECT window;
    GetWindowRect(box, &window);
    // Picture coordinates become screen coordinates, which the mouse helpers are given.
    OffsetRect(&found, window.left, window.top);
    return found;
}

TEST_F(MessageBoxes, KeysAnswerAsTheFlagsSay) {
    struct Case {
        UINT type;
        std::vector<int> keys;  // virtual keys; a negative value types that letter
        int answer;
    };
    // Arrow keys wrap around: with Yes, No, Cancel and No as default, Left goes to Yes, Left again
    // to Cancel, and Space presses it. Where a type has no Cancel button, Esc leaves the box open
    // and the letter after it gives the answer; a plain MB_OK box does take Esc, as OK.
    const std::vector<Case> cases = {
        {MB_OK | MB_ICONERROR, {VK_RETURN}, IDOK},
        {MB_OK, {VK_ESCAPE}, IDOK},
        {MB_OKCANCEL, {VK_ESCAPE}, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON2, {VK_RETURN}, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, {VK_ESCAPE, -'n'}, IDNO},  // no Cancel: Esc does nothing
        {MB_YESNO | MB_DEFBUTTON4, {VK_RETURN}, IDYES},         // a default past the buttons is the first
        {MB_YESNOCANCEL, {VK_RIGHT, VK_RIGHT, VK_RETURN}, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, {VK_LEFT, VK_LEFT, VK_SPACE}, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_ICONWARNING, {VK_ESCAPE, -'I'}, IDIGNORE},
        {MB_RETRYCANCEL, {VK_TAB, VK_RETURN}, IDCANCEL},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, {VK_RETURN}, IDCONTINUE},
        {MB_CANCELTRYCONTINUE | MB_ICONINFORMATION, {-'t'}, IDTRYAGAIN},
    };
    for (const Case& c : cases) {
        // All the rows share one test, so a failure has to name its type.
        SCOPED_TRACE(::testing::Message() << "type 0x" << std::hex << c.type);
        const int answer = Show(nullptr, L"确定要继续吗？", L"提示", c.type, [&](HWND) {
            for (int key : c.keys) {
                if (key < 0) {
                    test::TypeText(std::wstring(1, static_cast<wchar_t>(-key)));
                } else {
                    test::Key(key);
                }
            }
        });
        EXPECT_EQ(answer, c.answer);
        EXPECT_FALSE(IsWindow(m_shown)) << "the box is gone once answered";
    }
}

TEST_F(MessageBoxes, ClicksAnswerOnTheButtonLetGoOver) {
    // The second button is the default: it is the filled one, and a click on it answers No.
    int answer = Show(nullptr, L"保存修改吗？", L"提示", MB_YESNO | MB_DEFBUTTON2, [](HWND box) {
        const RECT r = PrimaryButton(box);
        // Fails here if no accent-coloured pixel was found, instead of clicking at a meaningless
        // point.
        ASSERT_LT(r.left, r.right);
        test::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    });
    EXPECT_EQ(answer, IDNO);

    // Pressed on the button but let go elsewhere: no answer; Enter ends the box afterwards.
    answer = Show(nullptr, L"保存修改吗？", L"提示", MB_OKCANCEL, [](HWND box) {
        const RECT r = PrimaryButton(box);
        test::MoveMouse((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        test::Press(test::Button::Left);
        // 40 pixels left of and above the button, so the release falls outside it.
        test::MoveMouse(r.left - 40, r.top - 40);
        test::Release(test::Button::Left);
        // The release must be handled before the box is checked, or it would still be there in any
        // case.
        test::PumpUntilIdle();
        EXPECT_TRUE(IsWindow(box));
        // Esc answers Cancel while the pressed default button is OK, so IDCANCEL below also shows
        // that the abandoned press did not count.
        test::Key(VK_ESCAPE);
    });
    EXPECT_EQ(answer, IDCANCEL);

    // The close cross at the title bar's right end answers as Esc does.
    answer = Show(nullptr, L"文本", L"标题", MB_OKCANCEL, [](HWND box) {
        RECT w;
        GetWindowRect(box, &w);
        test::Click(w.right - 22, w.top + 20);
    });
    EXPECT_EQ(answer, IDCANCEL);
}

TEST_F(MessageBoxes, OwnerWaitsDisabledAndIsActiveAgainAfterwards) {
    HWND owner = CreateRecorder(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 600, 400);
    SetActiveWindow(owner);
    test::PumpUntilIdle();
    // Starts with the value that fails, so the check after the box also catches a callback that
    // never ran.
    bool ownerEnabledDuring = true;
    HWND activeDuring = nullptr;
    RECT boxRect{};
    const int answer =
        Show(owner, L"加载失败！路径：D:\\图纸\\厂房.dwg", L"错误", MB_OK | MB_ICONERROR, [&](HWND box) {
            ownerEnabledDuring = IsWindowEnabled(owner) != FALSE;
            activeDuring = GetActiveWindow();
            GetWindowRect(box, &boxRect);
            EXPECT_EQ(GetWindow(box, GW_OWNER), owner);
            // A click on the disabled owner does not reach it.
            test::Click(110, 390);
            test::Key(VK_RETURN);
        });
    EXPECT_EQ(answer, IDOK);
    EXPECT_FALSE(ownerEnabledDuring);
    EXPECT_EQ(activeDuring, m_shown);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_TRUE(Only(WM_LBUTTONDOWN, owner).empty());
    // Centred over the owner.
    EXPECT_NEAR((boxRect.left + boxRect.right) / 2, 400, 1);
    // The owner spans 100-700 by 100-500, so its centre is (400, 300). The tolerance of 1 allows
    // for halving an odd size.
    EXPECT_NEAR((boxRect.top + boxRect.bottom) / 2, 300, 1);
}

TEST_F(MessageBoxes, ScriptedAnswersComeFirstAndRecordTheRequest) {
    PushScriptedMessageBoxAnswer(IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, L"覆盖文件？", nullptr, MB_YESNO | MB_ICONQUESTION), IDNO);
    // No hook is installed here: the scripted answer ends the call, and the request is kept for
    // inspection.
    const auto asked = TakeAnsweredMessageBoxRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, L"覆盖文件？");
    EXPECT_EQ(asked[0].caption, L"错误") << "a null caption is the system's";
    EXPECT_EQ(asked[0].type, MB_YESNO | MB_ICONQUESTION);

    // A provider answers when no script does.
    SetMessageBoxProvider(
        [](const TMessageBoxRequest& r) { return r.type == MB_RETRYCANCEL ? IDRETRY : IDOK; });
    // The single scripted answer is used up, so the provider is asked. IDRETRY rather than its
    // fallback IDOK shows that the type reached it.
    EXPECT_EQ(MessageBoxW(nullptr, L"x", L"y", MB_RETRYCANCEL), IDRETRY);
    // The fixture's TearDown resets the hook and the scripts but not the provider, so it is
    // removed here.
    SetMessageBoxProvider(nullptr);
}

TEST_F(MessageBoxes, BadTypeOrOwnerShowsNothing) {
    // Cleared so that the code read below must come from this call.
    SetLastError(0);
    // 0 is not a button id, so a caller can tell failure from an answer. The highest button set is
    // MB_CANCELTRYCONTINUE, 6, so 7 names none.
    EXPECT_EQ(MessageBoxW(nullptr, L"x", L"y", 0x7), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(MessageBoxW(reinterpret_cast<HWND>(0x7777), L"x", L"y", MB_OK), 0);
}

// The second button is made the default so that IDNO proves the flag was honoured; answering with
// the first button would give IDYES.
TEST_F(MessageBoxes, WithNobodyToAnswerTheDefaultButtonAnswers) {
    // Headless and no driver: the program goes on instead of waiting for ever.
    EXPECT_EQ(MessageBoxW(nullptr, L"启动失败", L"错误", MB_YESNO | MB_DEFBUTTON2), IDNO);
}

TEST_F(MessageBoxes, QuitWhileShownEndsTheBoxAndKeepsTheQuit) {
    // The box's own message loop takes the WM_QUIT. It must put it back with its exit code, or the
    // program's outer loop would never learn that it should end.
    const int answer = Show(nullptr, L"x", L"y", MB_OKCANCEL, [](HWND) { PostQuitMessage(3); });
    EXPECT_EQ(answer, IDCANCEL);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(MessageBoxes, CtrlCCopiesTheBoxAsText) {
    Show(nullptr, L"加载失败！路径：D:\\a.dwg", L"错误", MB_OKCANCEL | MB_ICONERROR, [](HWND) {
        // Copying does not answer the box, so Esc has to follow.
        test::Key('C', {VK_CONTROL});
        test::Key(VK_ESCAPE);
    });
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE h = GetClipboardData(CF_UNICODETEXT);
    ASSERT_TRUE(h);
    // Copied into a string while locked, because the clipboard keeps ownership of the handle and
    // the pointer is not to be used after unlocking.
    const std::wstring text = static_cast<const wchar_t*>(GlobalLock(h));
    GlobalUnlock(h);
    CloseClipboard();
    const std::wstring rule = L"---------------------------\r\n";
    // Each button label is followed by three spaces, the last one included.
    EXPECT_EQ(text, rule + L"错误\r\n" + rule + L"加载失败！路径：D:\\a.dwg\r\n" + rule +
                        L"确定   取消   \r\n" + rule);
}

TEST_F(MessageBoxes, LongTextWrapsInsteadOfWideningTheBox) {
    std::wstring longPath = L"加载失败！路径：D:\\";
    // Twelve rounds of 13 characters add 156 with no space among them, so the wrapping has to
    // break inside the path.
    for (int i = 0; i < 12; ++i) {
        longPath += L"很长的工程图纸文件夹名称\\";
    }
    longPath += L"a.dwg";
    RECT shortBox{};
    RECT longBox{};
    Show(nullptr, L"短", L"错误", MB_OK, [&](HWND box) {
        GetWindowRect(box, &shortBox);
        test::Key(VK_RETURN);
    });
    Show(nullptr, longPath.c_str(), L"错误", MB_OK, [&](HWND box) {
        GetWindowRect(box, &longBox);
        test::Key(VK_RETURN);
    });
    EXPECT_LE(longBox.right - longBox.left, 460);
    EXPECT_GT(longBox.bottom - longBox.top, shortBox.bottom - shortBox.top + 40) << "several lines";
}

TEST_F(MessageBoxes, LooksAsDesignedAt100And150Percent) {
    for (UINT dpi : {96u, 144u}) {
        // Set before the box is shown, so that it is laid out at this scale; 96 gives the picture
        // name 100 and 144 gives 150.
        ASSERT_TRUE(test::SetSystemDpi(dpi));
        Show(nullptr, L"加载失败！路径：D:\\工程图纸\\2024\\厂房一层平面布置图.dwg", L"错误",
             MB_OK | MB_ICONERROR, [dpi](HWND box) {
                 ExpectMatchesGolden(test::CaptureWindow(box),
                                     "messagebox-error-" + std::to_string(dpi * 100 / 96));
                 test::Key(VK_RETURN);
             });
        Show(nullptr, L"图纸已修改，是否保存？", L"快速看图", MB_YESNOCANCEL | MB_ICONQUESTION,
             [dpi](HWND box) {
                 ExpectMatchesGolden(test::CaptureWindow(box),
                                     "messagebox-question-" + std::to_string(dpi * 100 / 96));
                 test::Key(VK_ESCAPE);
             });
    }
    // The setting is system-wide for the tests, and those that run later expect 96.
    test::SetSystemDpi(96);
}

}  // namespace
}  // namespace np::win::testing

namespace np::win::testing {
namespace {

using X11MessageBoxes = X11Fixture;

TEST_F(X11MessageBoxes, RealBoxTakesTheKeyboardAndAnswersKeys) {
    HWND owner = CreateRecorder(WS_POPUP | WS_VISIBLE, 40, 40, 400, 300);
    SetActiveWindow(owner);
    test::PumpUntil([&] { return GetForegroundWindow() == owner; });
    pid_t keys = -1;
    std::string type;
    std::string transient;
    SetModalShownHook([&](HWND box, const std::wstring&) {
        test::PumpUntilIdle();  // on the screen first
        // Both properties are read while the box exists; by the checks below it is closed.
        type = Property(box, "_NET_WM_WINDOW_TYPE");
        transient = Property(box, "WM_TRANSIENT_FOR");
        // Tab to the second button, then Enter, typed by another program.
        keys = np::xtest::Spawn({np::xtest::kXdotool, "key", "--delay", "40", "Tab", "Return"}, m_display);
    });
    // Blocks until the keys from the other process arrive. Tab moves from Yes to No and Enter
    // presses it.
    const int answer =
        MessageBoxW(owner, L"图纸已修改，是否保存？", L"快速看图", MB_YESNOCANCEL | MB_ICONQUESTION);
    SetModalShownHook(nullptr);
    np::xtest::StopChild(keys);
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(type, "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG\n");
    // The owner's window id differs from run to run, so only the presence of one is checked.
    EXPECT_NE(transient.find("window id #"), std::string::npos) << transient;
}

}  // namespace
}  // namespace np::win::testing
