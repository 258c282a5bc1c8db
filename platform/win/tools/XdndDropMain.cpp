// Drops files on a window of the X display as a file manager would, over XDND:
//   xdnd_drop <window id> <root x> <root y> <path>...
// Prints "status=<0|1> finished=<0|1>"; exit code 0 when the window took the drop.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/CodePage.h"
#include "platform/win/UriList.h"
#include "platform/win/testing/XdndSource.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: xdnd_drop <window id> <root x> <root y> <path>...\n");
        return 2;
    }
    const unsigned long target = std::strtoul(argv[1], nullptr, 0);
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
    std::vector<std::wstring> paths;
    for (int i = 4; i < argc; ++i)
        paths.push_back(np::WideFromMultiByte(CP_UTF8, argv[i]));
    const char* display = std::getenv("DISPLAY");
    np::win::testing::XdndSource source(display ? display : "");
    if (!source.Ok()) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    const std::string list = np::win::UriListFromPaths(paths);
    // A loaded machine can keep the target from answering for many seconds: the source waits as a file
    // manager would, or a drop it gave up on would still ask it for its list afterwards.
    auto serveUntil = [&](auto done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            source.Serve(list);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    source.Enter(target, "text/uri-list");
    source.Position(target, x, y);
    serveUntil([&] { return source.status >= 0; });
    source.Drop(target);
    serveUntil([&] { return source.finished >= 0; });
    std::printf("status=%d finished=%d\n", source.status, source.finished);
    return source.finished == 1 ? 0 : 1;
}
