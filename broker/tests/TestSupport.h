// Shared helpers of the broker tests: a temporary system root, running the real executables
// and reading the probe's reports.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system/System.h"

namespace np::broker::test {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void WriteFile(const fs::path& p, const std::string& data) {
    if (p.has_parent_path()) {
        fs::create_directories(p.parent_path());
    }
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << data;
}

// A system root in a fresh temporary folder: drive C with Windows (Temp, System32) and ProgramData.
class CTempRoot {
public:
    CTempRoot() {
        std::string pattern = (fs::temp_directory_path() / "brightwing-root-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        m_root = pattern;
        fs::create_directories(Windows() / "Temp");
        fs::create_directories(Windows() / "System32");
        fs::create_directories(ProgramData());
    }
    ~CTempRoot() {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    const fs::path& Root() const { return m_root; }
    fs::path Windows() const { return m_root / "C" / "Windows"; }
    fs::path System32() const { return Windows() / "System32"; }
    fs::path Temp() const { return Windows() / "Temp"; }
    fs::path ProgramData() const { return m_root / "C" / "ProgramData"; }
    fs::path Report() const { return m_root / "probe-report.txt"; }
    fs::path PowerShell() const { return System32() / "WindowsPowerShell" / "v1.0" / "powershell.exe"; }

    void InstallPowerShellProbe() const {
        fs::create_directories(PowerShell().parent_path());
        fs::copy_file(BRIGHTWING_PROBE_EXE, PowerShell(), fs::copy_options::overwrite_existing);
    }

    // Entries left in the temporary folder (the worker's folder must be gone after a run).
    std::vector<std::string> TempEntries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Temp())) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }

private:
    fs::path m_root;
};

struct TRunResult {
    std::uint32_t code = 0;
    std::string out;
    std::string err;
};

// Runs an executable with exactly the given environment.
inline TRunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::vector<std::string>& env, const std::string& input = {}) {
    TRunResult r;
    sys::TProcessSpec spec;
    spec.program = program;
    spec.arguments = args;
    spec.environment = env;
    spec.standardInput = input;
    spec.standardOutput = [&](const char* d, std::size_t n) { r.out.append(d, n); };
    spec.standardError = [&](const char* d, std::size_t n) { r.err.append(d, n); };
    auto res = sys::LinuxSystem().RunProcess(spec);
    EXPECT_TRUE(res.Ok()) << res.error;
    r.code = res.value;
    return r;
}

// One start of the probe as it reported itself.
struct TProbeStart {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::map<std::string, std::string> facts;  // cwd, stdin-size, stdin-sha256, exe, exe-mode, ...
};

inline std::vector<TProbeStart> ReadProbeReport(const fs::path& report) {
    std::vector<TProbeStart> starts;
    std::istringstream in(ReadFile(report));
    std::string line;
    while (std::getline(in, line)) {
        if (line == "begin") {
            starts.emplace_back();
            continue;
        }
        if (line == "end" || starts.empty()) {
            continue;
        }
        auto eq = line.find('=');
        std::string key = line.substr(0, eq);
        std::string value;
        // The probe escapes backslashes and line breaks to keep one value on one line.
        for (std::size_t i = eq + 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                char e = line[++i];
                value.push_back(e == 'n' ? '\n' : e == 'r' ? '\r' : e);
            } else {
                value.push_back(line[i]);
            }
        }
        if (key == "arg") {
            starts.back().args.push_back(value);
        } else if (key == "env") {
            starts.back().env.push_back(value);
        } else {
            starts.back().facts[key] = value;
        }
    }
    return starts;
}

}  // namespace np::broker::test
