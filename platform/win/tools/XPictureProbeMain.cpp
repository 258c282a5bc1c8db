// Input to finished picture on an X display, for the benchmarks that time a program as a person sees
// it. Sends input through XTest and follows the screen through XDamage on the root window (every
// program's drawing lands there), so a step's time runs from the input to the last change of the
// screen before it stays quiet.
//   x_picture_probe [quiet ms]
// Reads one command a line from standard input and answers each with one line:
//   move X Y [LIMIT] | press B | release B | click X Y B | dblclick X Y B | wheel X Y N (N > 0 up, < 0 down) |
//   key KEYSYM[+KEYSYM...] (held together: "Control_L+z") | settle
//   settle [QUIET LIMIT]   no input: waits for quiet (after a first change, or LIMIT ms for one)
// Answer: "<ms from the input to the last change> <changes seen> <server time of the last change> <ms from
// the input to when that change reached the probe>", the
// first -1 when the screen did not change within the time limit (five seconds unless given). Server times
// are milliseconds of the monotonic clock, so a caller can time from its own moments too.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Probe {
    Display* display = nullptr;
    int damageEvent = 0;
    Damage damage = 0;
    int quietMs = 300;
    // Server time (milliseconds, the monotonic clock on Linux) of the last change seen, and how many
    // changes came since the last command.
    Time lastChange = 0;
    std::uint32_t lastArrival = 0;  // this program's clock when that change reached it
    int changes = 0;
    // With NP_PROBE_TRACE set, every change of a step goes to standard error (ms after the input and
    // its rectangle), to tell which part of the screen changes late.
    bool trace = false;
    std::uint32_t input = 0;
};

std::uint32_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint32_t(std::uint64_t(ts.tv_sec) * 1000 + std::uint64_t(ts.tv_nsec) / 1000000);
}

// Reads what came; true when a change was among it.
bool ReadEvents(Probe& p) {
    bool changed = false;
    while (XPending(p.display)) {
        XEvent e;
        XNextEvent(p.display, &e);
        if (e.type == p.damageEvent + XDamageNotify) {
            const auto* d = reinterpret_cast<XDamageNotifyEvent*>(&e);
            p.lastChange = d->timestamp;
            if (p.trace && p.input) {
                std::fprintf(stderr, "  change +%d ms: %dx%d at %d,%d\n", int(std::uint32_t(d->timestamp) - p.input),
                             d->area.width, d->area.height, d->area.x, d->area.y);
            }
            p.lastArrival = NowMs();
            ++p.changes;
            changed = true;
        }
    }
    return changed;
}

// Waits until the screen stays unchanged for the quiet time after its last change, or until the limit
// when nothing changes at all.
void WaitQuiet(Probe& p, int quietMs, int limitMs) {
    const std::uint32_t start = NowMs();
    std::uint32_t lastSeen = start;
    bool any = false;
    const int fd = ConnectionNumber(p.display);
    for (;;) {
        if (ReadEvents(p)) {
            lastSeen = NowMs();
            any = true;
        }
        const std::uint32_t now = NowMs();
        if (any && int(now - lastSeen) >= quietMs) {
            return;
        }
        if (int(now - start) >= limitMs) {
            return;
        }
        const int wait = any ? quietMs - int(now - lastSeen) : limitMs - int(now - start);
        pollfd pfd{fd, POLLIN, 0};
        poll(&pfd, 1, std::max(1, wait));
    }
}

void Button(Probe& p, unsigned button, bool down) {
    XTestFakeButtonEvent(p.display, button, down ? True : False, CurrentTime);
}

void Move(Probe& p, int x, int y) {
    XTestFakeMotionEvent(p.display, -1, x, y, CurrentTime);
}

}  // namespace

int main(int argc, char** argv) {
    Probe p;
    if (argc > 1) {
        p.quietMs = std::atoi(argv[1]);
    }
    p.trace = std::getenv("NP_PROBE_TRACE") != nullptr;
    p.display = XOpenDisplay(nullptr);
    int errorBase = 0, major = 0, minor = 0, xtestEvent = 0, xtestError = 0;
    if (!p.display || !XDamageQueryExtension(p.display, &p.damageEvent, &errorBase) ||
        !XTestQueryExtension(p.display, &xtestEvent, &xtestError, &major, &minor)) {
        std::fprintf(stderr, "x_picture_probe: no display with XDamage and XTest\n");
        return 2;
    }
    XDamageQueryVersion(p.display, &major, &minor);
    // Every rectangle drawn is an event with the server's time: nothing is merged or missed, and the time
    // is when the server drew, not when this program got round to reading it.
    p.damage = XDamageCreate(p.display, DefaultRootWindow(p.display), XDamageReportRawRectangles);
    XSync(p.display, False);
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        if (command.empty()) {
            continue;
        }
        if (command == "quit") {
            break;
        }
        XSync(p.display, False);
        ReadEvents(p);
        p.changes = 0;
        int quietMs = p.quietMs, limitMs = 5000;
        const std::uint32_t input = NowMs();
        p.input = input;
        if (p.trace) {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
        if (command == "move") {
            int x = 0, y = 0;
            in >> x >> y;
            // An optional limit: a search that moves over many places waits only briefly at each.
            if (int limit = 0; in >> limit && limit > 0) {
                limitMs = limit;
            }
            Move(p, x, y);
        } else if (command == "press" || command == "release") {
            unsigned b = 1;
            in >> b;
            Button(p, b, command == "press");
        } else if (command == "click" || command == "dblclick") {
            int x = 0, y = 0;
            unsigned b = 1;
            in >> x >> y >> b;
            Move(p, x, y);
            for (int i = command == "click" ? 1 : 2; i > 0; --i) {
                Button(p, b, true);
                Button(p, b, false);
            }
        } else if (command == "wheel") {
            int x = 0, y = 0, n = 0;
            in >> x >> y >> n;
            Move(p, x, y);
            const unsigned b = n > 0 ? 4 : 5;
            for (int i = 0; i < std::abs(n); ++i) {
                Button(p, b, true);
                Button(p, b, false);
            }
        } else if (command == "key") {
            // KEYSYM, or keys held together joined by '+' ("Control_L+z"): pressed in order, let go
            // the other way round.
            std::string names;
            in >> names;
            std::vector<KeyCode> codes;
            for (std::size_t at = 0; at <= names.size();) {
                const std::size_t end = std::min(names.find('+', at + 1), names.size());
                codes.push_back(XKeysymToKeycode(p.display, XStringToKeysym(names.substr(at, end - at).c_str())));
                at = end + 1;
            }
            for (const KeyCode code : codes) {
                XTestFakeKeyEvent(p.display, code, True, CurrentTime);
            }
            for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
                XTestFakeKeyEvent(p.display, *code, False, CurrentTime);
            }
        } else if (command == "settle") {
            in >> quietMs >> limitMs;
        } else {
            std::printf("-1 0 0 unknown command\n");
            std::fflush(stdout);
            continue;
        }
        XFlush(p.display);
        WaitQuiet(p, quietMs, limitMs);
        const int ms = p.changes ? int(std::uint32_t(p.lastChange) - input) : -1;
        const int arrivalMs = p.changes ? int(p.lastArrival - input) : -1;
        std::printf("%d %d %u %d\n", ms, p.changes, unsigned(p.lastChange), arrivalMs);
        std::fflush(stdout);
    }
    XDamageDestroy(p.display, p.damage);
    XCloseDisplay(p.display);
    return 0;
}
