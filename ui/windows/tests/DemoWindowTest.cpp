// The window built in code, on a real X server: it shows its frames and answers a person's clicks.
// gtest before Xlib: Xlib defines macros (None, Bool) that gtest uses as names.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kXdotool = "/usr/bin/xdotool";

pid_t Spawn(const std::vector<std::string>& args, const std::string& display, int outFd, int closeFd,
            int fd3 = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (closeFd >= 0) {
        posix_spawn_file_actions_addclose(&actions, closeFd);
    }
    if (fd3 >= 0) {
        posix_spawn_file_actions_adddup2(&actions, fd3, 3);
    }
    if (outFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    }
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<std::string> env;
    if (!display.empty()) {
        env.push_back("DISPLAY=" + display);
    }
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "NP_DISPLAY_BACKEND=", 19) != 0) {
            env.emplace_back(*e);
        }
    }
    std::vector<char*> envp;
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Reads lines until one starts with prefix; false after timeoutMs.
bool WaitForLine(int fd, std::string& buffer, const std::string& prefix, int timeoutMs,
                 std::string* matched = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        size_t nl;
        while ((nl = buffer.find('\n')) != std::string::npos) {
            std::string line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            if (line.rfind(prefix, 0) == 0) {
                if (matched) {
                    *matched = line;
                }
                return true;
            }
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        char chunk[256];
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) {
            return false;
        }
        buffer.append(chunk, static_cast<size_t>(n));
    }
}

bool RunTool(const std::vector<std::string>& args, const std::string& display) {
    pid_t pid = Spawn(args, display, -1, -1);
    int status = -1;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// 0xRRGGBB of a screen pixel.
unsigned long ScreenPixel(const std::string& display, int x, int y) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) {
        return 0xFFFFFFFFul;
    }
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long pixel = image ? (XGetPixel(image, 0, 0) & 0xFFFFFF) : 0xFFFFFFFFul;
    if (image) {
        XDestroyImage(image);
    }
    XCloseDisplay(d);
    return pixel;
}

class DemoWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access(kXvfb, X_OK) != 0 || ::access(kXdotool, X_OK) != 0) {
            GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/setup installs them)";
        }
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        m_xvfb =
            Spawn({kXvfb, "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp", "-noreset"},
                  "", -1, fds[0], fds[1]);
        ::close(fds[1]);
        std::string pending, line;
        if (m_xvfb > 0) {
            WaitForLine(fds[0], pending, "", 15000, &line);
        }
        ::close(fds[0]);
        if (line.empty()) {
            GTEST_SKIP() << "Xvfb did not start";
        }
        m_display = ":" + line;
    }
    void TearDown() override {
        if (m_demo > 0) {
            ::kill(m_demo, SIGTERM);
            ::waitpid(m_demo, nullptr, 0);
        }
        if (m_out >= 0) {
            ::close(m_out);
        }
        if (m_xvfb > 0) {
            ::kill(m_xvfb, SIGTERM);
            ::waitpid(m_xvfb, nullptr, 0);
        }
    }
    pid_t m_xvfb = -1;
    pid_t m_demo = -1;
    int m_out = -1;
    std::string m_display;
};

TEST_F(DemoWindow, ShowsItsFramesAndAnswersClicks) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    m_demo = Spawn({NP_UI_DEMO, "--clicks", "2"}, m_display, fds[1], fds[0]);
    ::close(fds[1]);
    m_out = fds[0];
    ASSERT_GT(m_demo, 0);
    std::string out;
    ASSERT_TRUE(WaitForLine(m_out, out, "ready", 20000)) << "the demo did not show its window";
    // Window at (20, 20), 400 x 300: title bar 40 high, the button centred in the rest.
    const int bx = 20 + 200, by = 20 + 40 + 130;
    bool shown = false;
    for (int i = 0; i < 100 && !shown; ++i) {
        shown = ScreenPixel(m_display, bx, by) == 0x1677FF;
        if (!shown) {
            ::usleep(50000);  // the X server composes asynchronously; poll its pixels
        }
    }
    EXPECT_TRUE(shown) << "accent button on screen";
    EXPECT_EQ(ScreenPixel(m_display, 30, 30), 0xF5F6F8u) << "title bar";
    EXPECT_EQ(ScreenPixel(m_display, 30, 300), 0xFFFFFFu) << "content";
    ASSERT_TRUE(
        RunTool({kXdotool, "mousemove", std::to_string(bx), std::to_string(by), "click", "1"}, m_display));
    ASSERT_TRUE(WaitForLine(m_out, out, "clicked 1", 10000));
    bool pressedLook = false;
    for (int i = 0; i < 100 && !pressedLook; ++i) {
        pressedLook = ScreenPixel(m_display, bx, by) == 0x0958D9;
        if (!pressedLook) {
            ::usleep(50000);
        }
    }
    EXPECT_TRUE(pressedLook) << "the click repainted the button";
    // A click beside the button is no click of it.
    ASSERT_TRUE(RunTool({kXdotool, "mousemove", "40", "300", "click", "1"}, m_display));
    ASSERT_TRUE(
        RunTool({kXdotool, "mousemove", std::to_string(bx), std::to_string(by), "click", "1"}, m_display));
    std::string line;
    ASSERT_TRUE(WaitForLine(m_out, out, "clicked", 10000, &line));
    EXPECT_EQ(line, "clicked 2");
    int status = -1;
    ASSERT_EQ(::waitpid(m_demo, &status, 0), m_demo);
    m_demo = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the demo ends after its second click";
}

TEST_F(DemoWindow, PopupShowsOverTheWindowAndClosesOnAPressOutside) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    m_demo = Spawn({NP_UI_DEMO, "--popup"}, m_display, fds[1], fds[0]);
    ::close(fds[1]);
    m_out = fds[0];
    ASSERT_GT(m_demo, 0);
    std::string out;
    ASSERT_TRUE(WaitForLine(m_out, out, "ready", 20000)) << "the demo did not show its window";
    const int bx = 20 + 200, by = 20 + 40 + 130;
    bool shown = false;
    for (int i = 0; i < 100 && !shown; ++i) {
        shown = ScreenPixel(m_display, bx, by) == 0x1677FF;
        if (!shown) {
            ::usleep(50000);
        }
    }
    ASSERT_TRUE(shown) << "accent button on screen";
    EXPECT_EQ(ScreenPixel(m_display, 100, 100), 0xFFFFFFu) << "content before the popup";
    ASSERT_TRUE(
        RunTool({kXdotool, "mousemove", std::to_string(bx), std::to_string(by), "click", "1"}, m_display));
    ASSERT_TRUE(WaitForLine(m_out, out, "popup shown", 10000));
    // The popup covers (40, 70) to (200, 150) of the screen, over the window's title bar and content.
    bool popupOnScreen = false;
    for (int i = 0; i < 100 && !popupOnScreen; ++i) {
        popupOnScreen =
            ScreenPixel(m_display, 100, 100) == 0x22AA55 && ScreenPixel(m_display, 45, 75) == 0x22AA55;
        if (!popupOnScreen) {
            ::usleep(50000);
        }
    }
    EXPECT_TRUE(popupOnScreen) << "popup over the window";
    EXPECT_EQ(ScreenPixel(m_display, 30, 30), 0xF5F6F8u) << "title bar beside the popup";
    EXPECT_EQ(ScreenPixel(m_display, 100, 200), 0xFFFFFFu) << "content below the popup";
    ASSERT_TRUE(RunTool({kXdotool, "mousemove", "300", "300", "click", "1"}, m_display));
    ASSERT_TRUE(WaitForLine(m_out, out, "popup closed", 10000));
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        gone = ScreenPixel(m_display, 100, 100) == 0xFFFFFF;
        if (!gone) {
            ::usleep(50000);
        }
    }
    EXPECT_TRUE(gone) << "the content shows again where the popup was";
}

}  // namespace
