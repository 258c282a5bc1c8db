// The tests' way to ask ezdxf (an independent DXF reader) about a file: a script run by the system's
// Python, its standard output back.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Process.h"

// The script's standard output, or nothing when Python or ezdxf is missing.
inline std::string runPython(const std::string& script) {
    const std::string path =
        std::filesystem::temp_directory_path() / ("np_dwgw_" + std::to_string(GetCurrentProcessId()) + ".py");
    std::ofstream(path) << script;
    std::string out;
    if (FILE* p = ::popen(("/usr/bin/python3 " + path + " 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p))
            out.append(buf, n);
        ::pclose(p);
    }
    std::filesystem::remove(path);
    return out;
}
