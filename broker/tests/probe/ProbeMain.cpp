// Test program that stands for the worker and for Windows PowerShell in the broker's tests.
// It appends what it received to the report file named by PROBE_REPORT (one block per start)
// and then acts as PROBE_ACTION says:
//   exit:N            end with code N
//   elevate           without --elevated-child: print the elevation marker line and end with
//                     740; with it: end with PROBE_ELEVATED_EXIT (default 0)
//   elevate-always    print the marker line and end with 740, also as an elevated child
//   elevate-nomarker  end with 740 after a line that only contains the marker with more text
//   flood:N           write N bytes (a counting pattern) to standard output, then end with 0
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/system/Descriptors.h"
#include "platform/system/Entries.h"


namespace {

std::string Hex(const unsigned char* d, unsigned int n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < n; ++i) {
        out.push_back(digits[d[i] >> 4]);
        out.push_back(digits[d[i] & 15]);
    }
    return out;
}

// Escapes line breaks so one value stays on one report line.
std::string OneLine(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

void WriteOut(const std::string& s) {
    np::sys::WriteFully(1, s.data(), s.size());
}

}  // namespace

int main(int argc, char** argv) {
    bool elevatedChild = false;
    for (int i = 1; i < argc; ++i) {
        elevatedChild = elevatedChild || std::strcmp(argv[i], "--elevated-child") == 0;
    }
    auto all = np::sys::ReadToEnd(0);
    const std::string input = all.Ok() ? all.value : std::string();

    if (const char* report = std::getenv("PROBE_REPORT")) {
        std::string text = "begin\n";
        for (int i = 1; i < argc; ++i) {
            text += "arg=" + OneLine(argv[i]) + "\n";
        }
        for (const std::string& entry : np::sys::EnvironmentEntries()) {
            text += "env=" + OneLine(entry.c_str()) + "\n";
        }
        const auto cwd = np::sys::WorkingDirectory();
        text += "cwd=" + (cwd.Ok() ? cwd.value : std::string("?")) + "\n";
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        EVP_Digest(input.data(), input.size(), digest, &len, EVP_sha256(), nullptr);
        text += "stdin-size=" + std::to_string(input.size()) + "\n";
        text += "stdin-sha256=" + Hex(digest, len) + "\n";
        std::error_code linkError;
        const std::string path = std::filesystem::read_symlink("/proc/self/exe", linkError).string();
        if (!linkError && !path.empty()) {
            const np::sys::TEntryInfo exe = np::sys::TargetInfo(path);
            if (exe.exists) {
                text += "exe=" + path + "\n";
                text += "exe-mode=" + std::to_string(exe.mode) + "\n";
            }
            const std::string dir = path.substr(0, path.rfind('/'));
            const np::sys::TEntryInfo folder = np::sys::TargetInfo(dir);
            if (folder.exists) {
                text += "exe-dir=" + dir + "\n";
                text += "exe-dir-mode=" + std::to_string(folder.mode) + "\n";
            }
        }
        text += "end\n";
        if (FILE* f = std::fopen(report, "a")) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
    }

    std::string action = std::getenv("PROBE_ACTION") ? std::getenv("PROBE_ACTION") : "exit:0";
    if (action.rfind("exit:", 0) == 0) {
        return std::atoi(action.c_str() + 5);
    }
    if (action == "elevate" || action == "elevate-always") {
        if (elevatedChild && action == "elevate") {
            const char* code = std::getenv("PROBE_ELEVATED_EXIT");
            return code ? std::atoi(code) : 0;
        }
        WriteOut("worker: administrator rights are needed\r\n   BRIGHTWING_ELEVATION_REQUIRED  \r\n");
        return 740;
    }
    if (action == "elevate-nomarker") {
        WriteOut("BRIGHTWING_ELEVATION_REQUIRED now\n");
        return 740;
    }
    if (action.rfind("flood:", 0) == 0) {
        size_t total = std::strtoul(action.c_str() + 6, nullptr, 10);
        std::string chunk;
        for (size_t i = 0; i < total; ++i) {
            chunk.push_back(static_cast<char>('a' + (i % 26)));
            if (chunk.size() == 4096 || i + 1 == total) {
                WriteOut(chunk);
                chunk.clear();
            }
        }
        return 0;
    }
    return 99;
}
