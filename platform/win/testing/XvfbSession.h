// Programs on a private X server, for the end-to-end tests of the X11 display: an Xvfb of the test's
// own, programs started on it with their output read line by line, and the screen's pixels.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace np::xtest {

inline constexpr const char* kXvfb = "/usr/bin/Xvfb";
inline constexpr const char* kXdotool = "/usr/bin/xdotool";

// Starts args[0] with this process's environment, except that DISPLAY is `display` (absent when
// empty) and no display backend is forced, so the child finds the test's server. In the child, closeFd
// is closed, fd3 becomes descriptor 3 and outFd its standard output (each only when >= 0).
// -1 when the program cannot be started.
pid_t Spawn(const std::vector<std::string>& args, const std::string& display, int outFd = -1,
            int closeFd = -1, int fd3 = -1);

// Spawn with the standard output into a new pipe; *readFd receives the reading end (-1 on failure).
pid_t SpawnReading(const std::vector<std::string>& args, const std::string& display, int* readFd);

// Reads lines from fd into buffer until one starts with prefix (lines before it are consumed); false
// after timeoutMs or at the end of the output. matched receives the whole line.
bool WaitForLine(int fd, std::string& buffer, const std::string& prefix, int timeoutMs,
                 std::string* matched = nullptr);

// Runs a tool on the display to its end; true when it exits with 0.
bool RunTool(const std::vector<std::string>& args, const std::string& display);

// Moves the pointer of the display to (x, y) and clicks the left button there (xdotool).
bool ClickAt(const std::string& display, int x, int y);

// Closes a descriptor SpawnReading handed out and marks it closed (-1); nothing for one < 0.
void CloseReading(int& fd);

// Ends a child (SIGTERM), collects it and forgets the id; nothing for an id <= 0.
void StopChild(pid_t& pid);
// Waits for a child to end by itself and forgets the id: its exit code, or -1 when a signal ended it.
int WaitChild(pid_t& pid);
// Whether an executable program stands at path.
bool ProgramInstalled(const char* path);

// 0xRRGGBB of one pixel of the display's screen; 0xFFFFFFFF when it cannot be read.
unsigned long ScreenPixel(const std::string& display, int x, int y);

// Asks `done` every 50 ms until it holds, for at most timeoutMs; the X server composes
// asynchronously, so what another program painted shows up some time after it said so.
bool PollUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// One Xvfb server (640 x 480 pixels unless asked otherwise) on a display number it picks itself; stopped
// with the object.
class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer() { Stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // False when the server did not come up (DisplayName() stays empty).
    bool Start();
    // The same with a screen of another size ("1280x800x24"), for windows larger than the default.
    bool Start(const std::string& screen);
    void Stop();
    // ":<number>", for DISPLAY and XOpenDisplay.
    const std::string& DisplayName() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

}  // namespace np::xtest
