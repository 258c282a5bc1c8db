#include "platform/system/System.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "platform/system/CommandLine.h"

extern char** environ;

namespace np::sys {

std::string ErrnoText(int err) {
    return std::strerror(err);
}

CFileHandle& CFileHandle::operator=(CFileHandle&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = other.Release();
    }
    return *this;
}

int CFileHandle::Release() {
    int fd = m_fd;
    m_fd = -1;
    return fd;
}

int CFileHandle::Close() {
    if (m_fd < 0) {
        return 0;
    }
    int rc = ::close(m_fd);
    m_fd = -1;
    return rc == 0 ? 0 : errno;
}

int ExitStatusFromCode(std::uint32_t code) {
    return static_cast<int>(code & 0xFFu);
}

std::uint32_t ExitCodeFromStatus(int status) {
    if (status == ExitStatusFromCode(kExitElevationRequired)) {
        return kExitElevationRequired;
    }
    return static_cast<std::uint32_t>(status);
}

namespace {

constexpr const char* kRootVariable = "BRIGHTWING_SYSTEM_ROOT";
constexpr const char* kTokenVariable = "BRIGHTWING_STANDIN_TOKEN";
constexpr const char* kPromptVariable = "BRIGHTWING_STANDIN_PROMPT";

std::string Getenv(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// argv/envp arrays built before fork: the child may only use what exists already.
struct TExecArrays {
    std::vector<std::string> storage;
    std::vector<char*> argv;
    std::vector<char*> envp;

    TExecArrays(const std::string& program, const std::vector<std::string>& args,
                const std::vector<std::string>& env) {
        storage.reserve(1 + args.size() + env.size());
        storage.push_back(program);
        for (const auto& a : args) {
            storage.push_back(a);
        }
        for (const auto& e : env) {
            storage.push_back(e);
        }
        for (size_t i = 0; i < 1 + args.size(); ++i) {
            argv.push_back(storage[i].data());
        }
        argv.push_back(nullptr);
        for (size_t i = 1 + args.size(); i < storage.size(); ++i) {
            envp.push_back(storage[i].data());
        }
        envp.push_back(nullptr);
    }
};

void WriteAllRaw(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
}

// Child side after fork: wire the streams, change folder, execute. Reports an exec failure
// through the error pipe as the errno value. Only async-signal-safe calls from here on.
[[noreturn]] void ExecChild(int stdinFd, int stdoutFd, int stderrFd, int errorPipe, const char* directory,
                            int imageFd, const TExecArrays& arrays) {
    if (::dup2(stdinFd, 0) < 0 || ::dup2(stdoutFd, 1) < 0 || ::dup2(stderrFd, 2) < 0) {
        int err = errno;
        WriteAllRaw(errorPipe, &err, sizeof err);
        ::_exit(127);
    }
    if (directory && *directory && ::chdir(directory) != 0) {
        int err = errno;
        WriteAllRaw(errorPipe, &err, sizeof err);
        ::_exit(127);
    }
    if (imageFd >= 0) {
        ::fexecve(imageFd, arrays.argv.data(), const_cast<char* const*>(arrays.envp.data()));
    } else {
        ::execve(arrays.argv[0], arrays.argv.data(), const_cast<char* const*>(arrays.envp.data()));
    }
    int err = errno;
    WriteAllRaw(errorPipe, &err, sizeof err);
    ::_exit(127);
}

// Reads the exec error pipe after the child closed its end (by exec or exit); 0 = started.
int ReadExecError(int fd) {
    int err = 0;
    size_t got = 0;
    while (got < sizeof err) {
        ssize_t n = ::read(fd, reinterpret_cast<char*>(&err) + got, sizeof err - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    return got == sizeof err ? err : 0;
}

TResult<std::uint32_t> WaitChild(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return TResult<std::uint32_t>::Fail(ErrnoText(errno));
        }
    }
    if (WIFEXITED(status)) {
        return TResult<std::uint32_t>::Of(ExitCodeFromStatus(WEXITSTATUS(status)));
    }
    if (WIFSIGNALED(status)) {
        return TResult<std::uint32_t>::Of(128u + static_cast<std::uint32_t>(WTERMSIG(status)));
    }
    return TResult<std::uint32_t>::Fail("child ended in an unknown state");
}

class CLinuxSystem final : public ISystem {
public:
    TResult<bool> IsProcessElevated() override {
        return StandInElevation(std::getenv(kRootVariable), std::getenv(kTokenVariable), ::geteuid() == 0);
    }

    TElevatedStart StartElevated(const std::string& file, const std::string& parameters,
                                 const std::string& directory) override {
        TElevatedStart out;
        const EPromptAnswer answer = StandInPromptAnswer(std::getenv(kRootVariable), std::getenv(kPromptVariable));
        if (answer == EPromptAnswer::Decline) {
            out.systemError = kErrorCancelled;
            out.error = "The operation was canceled by the user.";
            return out;
        }
        if (answer == EPromptAnswer::Fail) {
            out.systemError = 1155;
            out.error = "No application is associated with the specified file for this operation.";
            return out;
        }
        std::vector<std::string> env;
        for (char** e = environ; e && *e; ++e) {
            if (std::strncmp(*e, kTokenVariable, std::strlen(kTokenVariable)) == 0 &&
                (*e)[std::strlen(kTokenVariable)] == '=') {
                continue;
            }
            env.emplace_back(*e);
        }
        env.push_back(std::string(kTokenVariable) + "=elevated");
        TExecArrays arrays(file, SplitWindowsArguments(parameters), env);
        int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        int errPipe[2];
        if (nullFd < 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
            int err = errno;
            if (nullFd >= 0) {
                ::close(nullFd);
            }
            out.systemError = static_cast<std::uint32_t>(err);
            out.error = ErrnoText(err);
            return out;
        }
        pid_t pid = ::fork();
        if (pid == 0) {
            ExecChild(nullFd, nullFd, nullFd, errPipe[1], directory.c_str(), -1, arrays);
        }
        int forkErr = errno;
        ::close(errPipe[1]);
        ::close(nullFd);
        if (pid < 0) {
            ::close(errPipe[0]);
            out.systemError = static_cast<std::uint32_t>(forkErr);
            out.error = ErrnoText(forkErr);
            return out;
        }
        int execErr = ReadExecError(errPipe[0]);
        ::close(errPipe[0]);
        if (execErr != 0) {
            WaitChild(pid);
            out.systemError = static_cast<std::uint32_t>(execErr);
            out.error = ErrnoText(execErr);
            return out;
        }
        out.pid = pid;
        return out;
    }

    TResult<std::uint32_t> WaitProcess(pid_t pid) override { return WaitChild(pid); }

    TResult<std::string> WindowsDirectory() override {
        std::string root = Getenv(kRootVariable);
        if (root.empty()) {
            return TResult<std::string>::Fail("the system root is not configured (" +
                                              std::string(kRootVariable) + ")");
        }
        return TResult<std::string>::Of(root + "/C/Windows");
    }

    TResult<std::string> ProgramDataDirectory() override {
        std::string root = Getenv(kRootVariable);
        if (root.empty()) {
            return TResult<std::string>::Fail("the system root is not configured (" +
                                              std::string(kRootVariable) + ")");
        }
        return TResult<std::string>::Of(root + "/C/ProgramData");
    }

    TResult<std::string> ExecutablePath() override {
        std::string buf(4096, '\0');
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) {
            return TResult<std::string>::Fail(ErrnoText(errno));
        }
        if (static_cast<size_t>(n) >= buf.size()) {
            return TResult<std::string>::Fail("executable path is too long");
        }
        buf.resize(static_cast<size_t>(n));
        return TResult<std::string>::Of(buf);
    }

    std::vector<std::string> InheritedEnvironment() override {
        std::vector<std::string> env;
        for (char** e = environ; e && *e; ++e) {
            env.emplace_back(*e);
        }
        return env;
    }

    TResult<std::vector<std::uint8_t>> RandomBytes(std::size_t count) override {
        std::vector<std::uint8_t> bytes(count);
        size_t got = 0;
        while (got < count) {
            ssize_t n = ::getrandom(bytes.data() + got, count - got, 0);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return TResult<std::vector<std::uint8_t>>::Fail(ErrnoText(errno));
            }
            got += static_cast<size_t>(n);
        }
        return TResult<std::vector<std::uint8_t>>::Of(std::move(bytes));
    }

    TResult<bool> CreateDirectory(const std::string& path, ESecurity security) override {
        mode_t mode = security == ESecurity::Protected ? 0700 : 0777;
        if (::mkdir(path.c_str(), mode) != 0) {
            if (errno == EEXIST) {
                return TResult<bool>::Of(false);
            }
            return TResult<bool>::Fail(ErrnoText(errno));
        }
        if (security == ESecurity::Protected) {
            // The umask may only take rights away; the protected mode is exact.
            TStatus st = Protect(path, -1);
            if (!st.Ok()) {
                ::rmdir(path.c_str());
                return TResult<bool>::Fail(st.error);
            }
        }
        return TResult<bool>::Of(true);
    }

    TResult<CFileHandle> CreateNewFile(const std::string& path, ESecurity security) override {
        mode_t mode = security == ESecurity::Protected ? 0700 : 0777;
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            return TResult<CFileHandle>::Fail(ErrnoText(errno));
        }
        CFileHandle h(fd);
        if (security == ESecurity::Protected) {
            TStatus st = Protect(path, fd);
            if (!st.Ok()) {
                h.Close();
                ::unlink(path.c_str());
                return TResult<CFileHandle>::Fail(st.error);
            }
        }
        TResult<CFileHandle> r;
        r.value = std::move(h);
        return r;
    }

    TResult<CFileHandle> OpenForRead(const std::string& path) override {
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            return TResult<CFileHandle>::Fail(ErrnoText(errno));
        }
        TResult<CFileHandle> r;
        r.value = CFileHandle(fd);
        return r;
    }

    TStatus RemoveFile(const std::string& path) override {
        if (::unlink(path.c_str()) != 0) {
            return {ErrnoText(errno)};
        }
        return {};
    }

    TStatus RemoveDirectory(const std::string& path) override {
        if (::rmdir(path.c_str()) != 0) {
            return {ErrnoText(errno)};
        }
        return {};
    }

    TResult<std::uint32_t> RunProcess(const TProcessSpec& spec) override;

private:
    // Owner-only rights; owned by root when we are root (the administrators' stand-in).
    static TStatus Protect(const std::string& path, int fd) {
        int rc = fd >= 0 ? ::fchmod(fd, 0700) : ::chmod(path.c_str(), 0700);
        if (rc != 0) {
            return {ErrnoText(errno)};
        }
        if (::geteuid() == 0) {
            rc = fd >= 0 ? ::fchown(fd, 0, 0) : ::lchown(path.c_str(), 0, 0);
            if (rc != 0) {
                return {ErrnoText(errno)};
            }
        }
        return {};
    }
};

TResult<std::uint32_t> CLinuxSystem::RunProcess(const TProcessSpec& spec) {
    using R = TResult<std::uint32_t>;
    // The input is a socket so that a child that stops reading cannot kill us with SIGPIPE.
    int in[2] = {-1, -1};
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    int execPipe[2] = {-1, -1};
    auto closeAll = [&] {
        for (int* p : {in, outPipe, errPipe, execPipe}) {
            for (int k = 0; k < 2; ++k) {
                if (p[k] >= 0) {
                    ::close(p[k]);
                    p[k] = -1;
                }
            }
        }
    };
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0 || ::pipe2(outPipe, O_CLOEXEC) != 0 ||
        ::pipe2(errPipe, O_CLOEXEC) != 0 || ::pipe2(execPipe, O_CLOEXEC) != 0) {
        int err = errno;
        closeAll();
        return R::Fail(ErrnoText(err));
    }
    TExecArrays arrays(spec.program, spec.arguments, spec.environment);
    int imageFd = spec.image ? spec.image->Fd() : -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ExecChild(in[1], outPipe[1], errPipe[1], execPipe[1], spec.workingDirectory.c_str(), imageFd, arrays);
    }
    int forkErr = errno;
    ::close(in[1]);
    in[1] = -1;
    ::close(outPipe[1]);
    outPipe[1] = -1;
    ::close(errPipe[1]);
    errPipe[1] = -1;
    ::close(execPipe[1]);
    execPipe[1] = -1;
    if (pid < 0) {
        closeAll();
        return R::Fail(ErrnoText(forkErr));
    }
    int execErr = ReadExecError(execPipe[0]);
    if (execErr != 0) {
        closeAll();
        WaitChild(pid);
        return R::Fail(spec.program + ": " + ErrnoText(execErr));
    }

    ::fcntl(in[0], F_SETFL, ::fcntl(in[0], F_GETFL) | O_NONBLOCK);
    size_t inputSent = 0;
    if (spec.standardInput.empty()) {
        ::shutdown(in[0], SHUT_WR);
    }
    bool inputOpen = !spec.standardInput.empty();
    std::vector<char> buffer(64 * 1024);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(spec.timeoutMs);
    while (outPipe[0] >= 0 || errPipe[0] >= 0 || inputOpen) {
        int waitMs = -1;
        if (spec.timeoutMs > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                ::kill(pid, SIGKILL);
                closeAll();
                WaitChild(pid);
                return R::Fail(kProcessTimedOut);
            }
            waitMs = static_cast<int>(left.count());
        }
        pollfd fds[3];
        int count = 0;
        int outIdx = -1, errIdx = -1, inIdx = -1;
        if (outPipe[0] >= 0) {
            outIdx = count;
            fds[count++] = {outPipe[0], POLLIN, 0};
        }
        if (errPipe[0] >= 0) {
            errIdx = count;
            fds[count++] = {errPipe[0], POLLIN, 0};
        }
        if (inputOpen) {
            inIdx = count;
            fds[count++] = {in[0], POLLOUT, 0};
        }
        int rc = ::poll(fds, static_cast<nfds_t>(count), waitMs);
        if (rc < 0) {
            if (errno == EINTR) {
                continue;
            }
            int err = errno;
            closeAll();
            WaitChild(pid);
            return R::Fail(ErrnoText(err));
        }
        auto drain = [&](int idx, int& fd, const OutputSink& sink) {
            if (idx < 0 || fds[idx].revents == 0) {
                return;
            }
            ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n > 0) {
                if (sink) {
                    sink(buffer.data(), static_cast<size_t>(n));
                }
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                ::close(fd);
                fd = -1;
            }
        };
        drain(outIdx, outPipe[0], spec.standardOutput);
        drain(errIdx, errPipe[0], spec.standardError);
        if (inIdx >= 0 && fds[inIdx].revents != 0) {
            ssize_t n = ::send(in[0], spec.standardInput.data() + inputSent,
                               spec.standardInput.size() - inputSent, MSG_NOSIGNAL);
            if (n > 0) {
                inputSent += static_cast<size_t>(n);
            }
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || inputSent == spec.standardInput.size()) {
                // A child that closed its input simply does not get the rest.
                ::shutdown(in[0], SHUT_WR);
                inputOpen = false;
            }
        }
    }
    closeAll();
    if (spec.timeoutMs > 0) {
        // The streams are closed; the child may still run past its limit.
        while (true) {
            int status = 0;
            pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                if (WIFEXITED(status)) {
                    return R::Of(ExitCodeFromStatus(WEXITSTATUS(status)));
                }
                return R::Of(128u + static_cast<std::uint32_t>(WTERMSIG(status)));
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(pid, SIGKILL);
                WaitChild(pid);
                return R::Fail(kProcessTimedOut);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return WaitChild(pid);
}

}  // namespace

TResult<bool> StandInElevation(const char* systemRoot, const char* token, bool effectiveUserIsRoot) {
    // Without a stand-in system root the variable is just any caller's say-so.
    if (!systemRoot || !*systemRoot || !token) {
        return TResult<bool>::Of(effectiveUserIsRoot);
    }
    const std::string v = token;
    if (v == "elevated") {
        return TResult<bool>::Of(true);
    }
    if (v == "limited") {
        return TResult<bool>::Of(false);
    }
    return TResult<bool>::Fail("OpenProcessToken: the process token is not readable");
}

EPromptAnswer StandInPromptAnswer(const char* systemRoot, const char* prompt) {
    if (!systemRoot || !*systemRoot || !prompt || !*prompt || std::string_view(prompt) == "decline") {
        return EPromptAnswer::Decline;
    }
    return std::string_view(prompt) == "accept" ? EPromptAnswer::Accept : EPromptAnswer::Fail;
}

ISystem& LinuxSystem() {
    static CLinuxSystem system;
    return system;
}

}  // namespace np::sys
