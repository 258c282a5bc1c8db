#include "platform/win/testing/XvfbSession.h"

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
#include <thread>

extern char** environ;

namespace np::xtest {

pid_t Spawn(const std::vector<std::string>& args, const std::string& display, int outFd, int closeFd,
            int fd3) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Close first: the descriptor to close may have the number a dup2 below writes to.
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

pid_t SpawnReading(const std::vector<std::string>& args, const std::string& display, int* readFd) {
    *readFd = -1;
    int fds[2];
    if (::pipe(fds) != 0) {
        return -1;
    }
    const pid_t pid = Spawn(args, display, fds[1], fds[0]);
    ::close(fds[1]);
    *readFd = fds[0];
    return pid;
}

bool WaitForLine(int fd, std::string& buffer, const std::string& prefix, int timeoutMs,
                 std::string* matched) {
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
    pid_t pid = Spawn(args, display);
    int status = -1;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool ClickAt(const std::string& display, int x, int y) {
    return RunTool({kXdotool, "mousemove", std::to_string(x), std::to_string(y), "click", "1"}, display);
}

void StopChild(pid_t& pid) {
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

int WaitChild(pid_t& pid) {
    int status = 0;
    const bool waited = pid > 0 && ::waitpid(pid, &status, 0) == pid;
    pid = -1;
    return waited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void CloseReading(int& fd) {
    if (fd >= 0) {
        ::close(fd);
    }
    fd = -1;
}

bool ProgramInstalled(const char* path) {
    return ::access(path, X_OK) == 0;
}

unsigned long ScreenPixel(const std::string& display, int x, int y) {
    ::Display* d = XOpenDisplay(display.c_str());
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

bool PollUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool XvfbServer::Start() {
    return Start("640x480x24");
}

bool XvfbServer::Start(const std::string& screen) {
    Stop();
    int fds[2];
    if (::pipe(fds) != 0) {
        return false;
    }
    // The server reports its display number on descriptor 3 of its own.
    m_pid = Spawn({kXvfb, "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
                  "", -1, fds[0], fds[1]);
    ::close(fds[1]);
    // The number comes in two writes, digits and then a newline; the server dies if the pipe
    // closes between them, so read the whole line.
    std::string pending;
    std::string line;
    if (m_pid > 0) {
        WaitForLine(fds[0], pending, "", 15000, &line);
    }
    ::close(fds[0]);
    if (line.empty()) {
        return false;
    }
    m_display = ":" + line;
    return true;
}

void XvfbServer::Stop() {
    StopChild(m_pid);
    m_display.clear();
}

}  // namespace np::xtest
