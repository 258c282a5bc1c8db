// Whether anything wrote into a folder since the watch began, from the file system's own times: the
// folder and each file in it are first dated far in the past, so any later write, new file, rename or
// removal leaves the present time on the file or on the folder, however quickly it came.
#pragma once

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

class CFolderWriteWatch {
public:
    explicit CFolderWriteWatch(std::filesystem::path folder)
        : m_folder(std::move(folder)),
          m_past(std::chrono::floor<std::chrono::seconds>(std::filesystem::file_time_type::clock::now() -
                                                          std::chrono::hours(24 * 365 * 10))) {
        std::filesystem::create_directories(m_folder);
        for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
            std::filesystem::last_write_time(entry.path(), Past());
            m_names.insert(entry.path().filename().string());
        }
        std::filesystem::last_write_time(m_folder, Past());
    }

    // The names of the files written, made or removed since; "." when only the folder itself changed.
    std::vector<std::string> Written() const {
        std::vector<std::string> written;
        std::set<std::string> now;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
            const std::string name = entry.path().filename().string();
            now.insert(name);
            if (!m_names.count(name) || std::filesystem::last_write_time(entry.path()) != Past()) {
                written.push_back(name);
            }
        }
        for (const std::string& name : m_names) {
            if (!now.count(name)) {
                written.push_back(name);
            }
        }
        if (written.empty() && std::filesystem::last_write_time(m_folder) != Past()) {
            written.push_back(".");
        }
        return written;
    }

private:
    std::filesystem::file_time_type Past() const { return m_past; }

    std::filesystem::path m_folder;
    std::filesystem::file_time_type m_past;
    std::set<std::string> m_names;
};
