#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kit::dwg::test {

inline std::string drawingsDir() {
    return std::string(NP_TEST_DATA_DIR) + "/drawings";
}

inline bool loadFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

// Every DWG under the shared drawings folder (sub-folders too), relative to it, sorted; none when the
// folder is missing.
inline std::vector<std::string> sharedDwgFiles() {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(drawingsDir(), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().extension() == ".dwg")
            out.push_back(std::filesystem::relative(it->path(), drawingsDir()).string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The DWG drawings that have a DXF twin saved from the same drawing.
inline const std::vector<std::string>& twinDrawings() {
    static const std::vector<std::string> names = {
        "example_r13",  "example_r14",  "example_2000", "example_2004", "example_2007",
        "example_2010", "example_2013", "example_2018", "sample_2000",  "sample_2018",
    };
    return names;
}

}  // namespace kit::dwg::test
