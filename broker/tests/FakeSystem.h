// A system whose answers a test sets; everything not set is the real Linux system.
#pragma once

#include <deque>
#include <optional>

#include "platform/system/System.h"

namespace np::broker::test {

class CFakeSystem : public sys::ISystem {
public:
    std::optional<sys::TResult<std::string>> windowsDirectory;
    std::optional<sys::TResult<std::string>> programDataDirectory;
    std::optional<std::vector<std::string>> environment;
    std::optional<bool> elevated;
    std::deque<std::vector<std::uint8_t>> randomAnswers;  // handed out first, then real bytes
    int directoriesCreated = 0;

    sys::TResult<bool> IsProcessElevated() override {
        return elevated ? sys::TResult<bool>::Of(*elevated) : Real().IsProcessElevated();
    }
    sys::TElevatedStart StartElevated(const std::string& f, const std::string& p,
                                      const std::string& d) override {
        return Real().StartElevated(f, p, d);
    }
    sys::TResult<std::uint32_t> WaitProcess(pid_t pid) override { return Real().WaitProcess(pid); }
    sys::TResult<std::string> WindowsDirectory() override {
        return windowsDirectory ? *windowsDirectory : Real().WindowsDirectory();
    }
    sys::TResult<std::string> ProgramDataDirectory() override {
        return programDataDirectory ? *programDataDirectory : Real().ProgramDataDirectory();
    }
    sys::TResult<std::string> ExecutablePath() override { return Real().ExecutablePath(); }
    std::vector<std::string> InheritedEnvironment() override {
        return environment ? *environment : Real().InheritedEnvironment();
    }
    sys::TResult<std::vector<std::uint8_t>> RandomBytes(std::size_t count) override {
        if (!randomAnswers.empty()) {
            auto v = randomAnswers.front();
            randomAnswers.pop_front();
            return sys::TResult<std::vector<std::uint8_t>>::Of(v);
        }
        return Real().RandomBytes(count);
    }
    sys::TResult<bool> CreateDirectory(const std::string& path, sys::ESecurity s) override {
        auto r = Real().CreateDirectory(path, s);
        directoriesCreated += r.Ok() && r.value ? 1 : 0;
        return r;
    }
    sys::TResult<sys::CFileHandle> CreateNewFile(const std::string& path, sys::ESecurity s) override {
        return Real().CreateNewFile(path, s);
    }
    sys::TResult<sys::CFileHandle> OpenForRead(const std::string& path) override {
        return Real().OpenForRead(path);
    }
    sys::TStatus RemoveFile(const std::string& path) override { return Real().RemoveFile(path); }
    sys::TStatus RemoveDirectory(const std::string& path) override { return Real().RemoveDirectory(path); }
    sys::TResult<std::uint32_t> RunProcess(const sys::TProcessSpec& spec) override {
        return Real().RunProcess(spec);
    }

private:
    static sys::ISystem& Real() { return sys::LinuxSystem(); }
};

}  // namespace np::broker::test
