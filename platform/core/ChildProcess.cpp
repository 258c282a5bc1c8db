#include "platform/core/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace np {

CChildProcess::~CChildProcess() {
    if (m_pid > 0 && !m_reaped) {
        ::kill(m_pid, SIGKILL);
        Wait();
    }
    if (m_output >= 0) {
        ::close(m_output);
    }
}

bool CChildProcess::Start(const std::vector<std::string>& argv, const TChildOptions& options) {
    if (argv.empty() || m_pid > 0) {
        return false;
    }
    std::vector<std::string> env;
    if (!options.replaceEnvironment) {
        for (char** e = environ; e && *e; ++e) {
            const std::string item = *e;
            bool dropped = false;
            for (const std::string& prefix : options.dropPrefixes) {
                dropped = dropped || item.rfind(prefix, 0) == 0;
            }
            if (!dropped) {
                env.push_back(item);
            }
        }
    }
    env.insert(env.end(), options.environment.begin(), options.environment.end());
    std::vector<std::string> args = argv;
    std::vector<char*> argp, envp;
    for (auto& a : args) {
        argp.push_back(a.data());
    }
    argp.push_back(nullptr);
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int fds[2] = {-1, -1};
    if (options.captureOutput) {
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return false;
        }
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    } else if (options.quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argp.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (fds[1] >= 0) {
        ::close(fds[1]);
    }
    if (!started) {
        if (fds[0] >= 0) {
            ::close(fds[0]);
        }
        return false;
    }
    m_pid = pid;
    m_output = fds[0];
    m_reaped = false;
    return true;
}

std::string CChildProcess::ReadOutputLine() {
    std::string line;
    char c = 0;
    while (m_output >= 0 && ::read(m_output, &c, 1) == 1 && c != '\n') {
        line += c;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

std::string CChildProcess::ReadAllOutput() {
    std::string all;
    char buf[4096];
    while (m_output >= 0) {
        const ssize_t n = ::read(m_output, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        all.append(buf, static_cast<std::size_t>(n));
    }
    return all;
}

TChildExit CChildProcess::Wait() {
    if (m_pid <= 0 || m_reaped) {
        return m_exit;
    }
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0) {
        if (errno != EINTR) {
            m_reaped = true;
            return m_exit;
        }
    }
    m_reaped = true;
    if (WIFEXITED(status)) {
        m_exit.exited = true;
        m_exit.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        m_exit.signal = WTERMSIG(status);
    }
    return m_exit;
}

void CChildProcess::Signal(int signal) {
    if (m_pid > 0 && !m_reaped) {
        ::kill(m_pid, signal);
    }
}

TProgramRun RunProgram(const std::vector<std::string>& argv, const TChildOptions& options) {
    TProgramRun run;
    CChildProcess child;
    TChildOptions capture = options;
    capture.captureOutput = true;
    if (!child.Start(argv, capture)) {
        return run;
    }
    run.output = child.ReadAllOutput();
    run.exit = child.Wait();
    return run;
}

}  // namespace np
