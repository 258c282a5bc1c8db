// gtest before Xlib: Xlib defines macros (None, Bool) that gtest uses as names.
#include "X11TestFixture.h"
// clang-format off
#include <X11/Xlib.h>
// clang-format on

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/win/X11Input.h"

namespace np::win::testing {

// Runs this process as a client of a private X server, with command-line tools and a second Xlib
// connection acting as other clients. SetUp records the display name that the other methods
// connect by, then selects the X11 backend through UseServer. Waits for a tool go through
// PumpUntil, so this thread can go on serving its windows meanwhile. TearDown also runs after a
// skipped SetUp, so it copes with a server that never started.
void X11Fixture::SetUp() {
    WinTest::SetUp();
    if (::access(np::xtest::kXvfb, X_OK) != 0 || ::access(np::xtest::kXdotool, X_OK) != 0 ||
        ::access("/usr/bin/xprop", X_OK) != 0) {
        GTEST_SKIP() << "Xvfb, xdotool or xprop is not installed (scripts/setup installs them)";
    }
    if (!m_server.Start()) {
        GTEST_SKIP() << "Xvfb did not start";
    }
    m_display = m_server.DisplayName();
    ASSERT_TRUE(UseServer());
}

bool X11Fixture::UseServer() {
    const char* previous = std::getenv("DISPLAY");
    // Copied because setenv may invalidate the pointer getenv returned. DISPLAY names the test's
    // server just while the backend is selected; a variable that was unset is unset again, not
    // left empty.
    const std::string saved = previous ? previous : "";
    ::setenv("DISPLAY", m_display.c_str(), 1);
    const bool switched = SelectBackend(BackendKind::X11);
    if (previous) {
        ::setenv("DISPLAY", saved.c_str(), 1);
    } else {
        ::unsetenv("DISPLAY");
    }
    return switched;
}

Display* X11Fixture::Other() {
    if (!m_other && !m_display.empty()) {
        m_other = XOpenDisplay(m_display.c_str());
    }
    return m_other;
}

void X11Fixture::OfferFromXclip(const std::string& bytes, const std::string& target) {
    // mkstemp overwrites the six X's in place, so path names the real file from then on.
    std::string path = (std::filesystem::temp_directory_path() / "np-x11-offer-XXXXXX").string();
    const int fd = ::mkstemp(path.data());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    np::xtest::StopChild(m_child);
    Display* other = Other();
    ASSERT_NE(other, nullptr);
    const Atom clipboard = XInternAtom(other, "CLIPBOARD", False);
    const ::Window before = XGetSelectionOwner(other, clipboard);
    // In the foreground (-quiet) so that it ends with the test; its chatter goes nowhere.
    m_child = np::xtest::Spawn({"/bin/sh", "-c",
                                std::string("exec /usr/bin/xclip -i -quiet -selection clipboard -t '") +
                                    target + "' " + path + " 2>/dev/null"},
                               m_display);
    ASSERT_GT(m_child, 0);
    // None is not enough of a change: the selection may merely have lost its old owner. The file
    // stays until a new owner appears.
    ASSERT_TRUE(test::PumpUntil([&] {
        const ::Window now = XGetSelectionOwner(other, clipboard);
        return now != None && now != before;
    })) << "xclip did not take the clipboard";
    ::unlink(path.c_str());
}

void X11Fixture::TearDown() {
    np::xtest::StopChild(m_child);
    // Handles are gathered first, so no window is destroyed while the enumeration is still
    // running.
    std::vector<HWND> mine;
    EnumWindows(
        [](HWND h, LPARAM lp) {
            reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&mine));
    for (HWND h : mine) {
        DestroyWindow(h);
    }
    if (!m_display.empty()) {
        test::PumpUntilIdle();
    }
    // Both connections go before the server stops: by default Xlib ends the process when it loses
    // its server.
    SelectBackend(BackendKind::Headless);
    if (m_other) {
        XCloseDisplay(m_other);
        m_other = nullptr;
    }
    m_server.Stop();
    WinTest::TearDown();
}

std::optional<std::string> X11Fixture::Output(const std::vector<std::string>& args) {
    int fd = -1;
    pid_t pid = np::xtest::SpawnReading(args, m_display, &fd);
    if (pid <= 0 || fd < 0) {
        return std::nullopt;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::string out;
    const bool ended = test::PumpUntil([&] {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) {
                out.append(buf, static_cast<size_t>(n));
                continue;
            }
            // Zero is end of file, so the wait is over; -1, as when the pipe is empty for now,
            // means try again later.
            return n == 0;
        }
    });
    ::close(fd);
    if (!ended) {
        np::xtest::StopChild(pid);
        return std::nullopt;
    }
    // Reaped after the output is drained, as a tool blocked on a full pipe would never exit.
    int status = -1;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return out;
}

std::string X11Fixture::Property(HWND hwnd, const std::string& name) {
    const unsigned long xid = X11WindowOf(hwnd);
    if (!xid) {
        return "";
    }
    char id[32];
    // Window 4194305 becomes "0x400001".
    std::snprintf(id, sizeof id, "0x%lx", xid);
    auto out = Output({"/usr/bin/xprop", "-id", id, name});
    return out ? *out : "";
}

}  // namespace np::win::testing
