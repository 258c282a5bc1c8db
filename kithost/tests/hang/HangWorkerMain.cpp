// A thumbnail worker that hangs: it marks "<img>.started", sleeps, and would mark "<img>.late" if it
// were still alive afterwards. The manager must end it long before that.
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    std::string img;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--img=", 0) == 0) {
            img = arg.substr(6);
        }
    }
    if (img.size() >= 2 && img.front() == '"' && img.back() == '"') {
        img = img.substr(1, img.size() - 2);
    }
    std::ofstream(img + ".started") << "started";
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::ofstream(img + ".late") << "late";
    return 0;
}
