#pragma once
// The real DXF drawings of the shared test data, for file tests.

#include <filesystem>
#include <string>
#include <vector>

namespace dxf::test {

inline std::filesystem::path DrawingsDir() {
    return std::filesystem::path(NP_TEST_DATA_DIR) / "drawings";
}

// Every .dxf in the shared drawings folder, sorted; empty when the folder is missing.
inline std::vector<std::filesystem::path> RealDxfFiles() {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(DrawingsDir(), ec)) {
        if (entry.path().extension() == ".dxf") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

#define NP_REQUIRE_DXF_FILES(files)                                         \
    if ((files).empty()) {                                                  \
        GTEST_SKIP() << "no DXF drawings in " << ::dxf::test::DrawingsDir() \
                     << " (shared test data missing)";                      \
    }

}  // namespace dxf::test
