#pragma once
// A folder of the test process's own under the temporary folder, removed with all it holds when the
// process ends: the suite runs thousands of test processes, and what each wrote must not stay behind
// and fill the disk. The process id keeps two checkouts running the same test apart.
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/core/Process.h"

namespace np::test {

inline std::filesystem::path ScratchFolder(const std::string& prefix) {
    struct TOwned {
        std::mutex lock;
        std::map<std::string, std::filesystem::path> folders;
        ~TOwned() {
            for (const auto& [name, folder] : folders) {
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
            }
        }
    };
    static TOwned owned;
    std::lock_guard<std::mutex> hold(owned.lock);
    auto it = owned.folders.find(prefix);
    if (it == owned.folders.end()) {
        std::filesystem::path folder =
            std::filesystem::temp_directory_path() / (prefix + std::to_string(GetCurrentProcessId()));
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        it = owned.folders.emplace(prefix, folder).first;
    }
    std::filesystem::create_directories(it->second);
    return it->second;
}

}  // namespace np::test
