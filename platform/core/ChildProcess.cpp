/*
 * Starts a child program with posix_spawn, joins it to the parent through optional pipes and
 * records how it ended. A successful Start hands the object the process id and the parent's pipe
 * ends; the read methods then drain the output, and Wait or Ended collects the exit status. Once a
 * status is collected, m_reaped keeps the id from being waited for or signalled again. RunProgram
 * chains the whole sequence for callers that only want the output and the result.
 */
#include "platform/core/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern char** environ;

namespace np {

CChildProcess::~CChildProcess() {
    // Only a child not yet reaped is killed: after reaping, the system may give its id to an
    // unrelated process.
    if (m_pid > 0 && !m_reaped) {
        ::kill(m_pid, SIGKILL);
        // SIGKILL does not remove the process entry; without this wait the child would stay behind
        // as a zombie.
        Wait();
    }
    if (m_output >= 0) {
        ::close(m_output);
    }
    CloseInput();
}

void CChildProcess::CloseInput() {
    if (m_input >= 0) {
        ::close(m_input);
        // Resetting to -1 makes a second call, or the destructor's call, do nothing instead of
        // closing a descriptor number that may have been reused.
        m_input = -1;
    }
}

bool CChildProcess::Start(const std::vector<std::string>& argv, const TChildOptions& options) {
    // m_pid is not cleared after the child ends, so one object runs at most one child; after a
    // failed start it can be tried again.
    if (argv.empty() || m_pid > 0) {
        return false;
    }
    std::vector<std::string> env;
    if (!options.replaceEnvironment) {
        for (char** e = environ; e && *e; ++e) {
            const std::string item = *e;
            bool dropped = false;
            for (const std::string& prefix : options.dropPrefixes) {
                // The prefix is compared with the whole "NAME=value" entry, so "LANG" drops both
                // LANG and LANGUAGE, while "LANG=" drops LANG alone.
                dropped = dropped || item.rfind(prefix, 0) == 0;
            }
            if (!dropped) {
                env.push_back(item);
            }
        }
    }
    env.insert(env.end(), options.environment.begin(), options.environment.end());
    // posix_spawn takes arrays of non-const char pointers, so the arguments are copied. The
    // pointers are collected only once args and env are complete, because a growing vector moves
    // its strings and would leave earlier pointers dangling.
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
    int in[2] = {-1, -1};
    if (options.feedInput) {
        // O_CLOEXEC keeps the original pipe ends out of the child; the dup2 copies on 0, 1 and 2
        // do not carry the flag. A child that inherited in[1] would hold its own input open and
        // never see its end.
        if (::pipe2(in, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return false;
        }
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    }
    if (options.captureOutput || options.captureErrors) {
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return false;
        }
        if (options.captureOutput) {
            posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        }
        if (options.captureErrors) {
            posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        }
    } else if (options.quiet) {
        // Reached only when neither stream is captured, so quiet has no effect together with a
        // capture option.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    // File actions run in the order they were added, so with quiet this closes the null device
    // just opened on 1 and leaves standard error on it.
    if (options.closeOutput && !options.captureOutput) {
        posix_spawn_file_actions_addclose(&actions, 1);
    }
    pid_t pid = 0;
    const std::string& file = options.program.empty() ? args[0] : options.program;
    const bool started = posix_spawn(&pid, file.c_str(), &actions, nullptr, argp.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends whether or not the start worked. If it kept fds[1],
    // reading the output would never reach its end.
    for (int end : {fds[1], in[0]}) {
        if (end >= 0) {
            ::close(end);
        }
    }
    if (!started) {
        for (int end : {fds[0], in[1]}) {
            if (end >= 0) {
                ::close(end);
            }
        }
        return false;
    }
    m_pid = pid;
    m_output = fds[0];
    m_input = in[1];
    m_reaped = false;
    return true;
}

std::string CChildProcess::ReadOutputLine() {
    std::string line;
    char c = 0;
    // Reading one byte at a time takes nothing beyond the line end, so the next read of whatever
    // kind continues with the following line.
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
    // The end comes when the last copy of the write end is closed, which can be after the child's
    // exit if a process it started inherited its output.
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

std::string CChildProcess::ReadOutputUntil(const std::string& needle, int timeoutMs) {
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Searching all that was read so far finds a needle split across two reads. Bytes that arrived
    // after the needle in the same read are returned too and will not be seen by later reads.
    while (m_output >= 0 && seen.find(needle) == std::string::npos) {
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                break;
            }
            // The wait is recomputed in each round, so output arriving in small pieces cannot
            // stretch the total beyond timeoutMs.
            wait = static_cast<int>(left.count());
        }
        pollfd p{m_output, POLLIN, 0};
        const int rc = ::poll(&p, 1, wait);
        if (rc < 0 && errno == EINTR) {
            continue;
        }
        if (rc <= 0) {
            break;
        }
        char buf[4096];
        const ssize_t n = ::read(m_output, buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        seen.append(buf, static_cast<std::size_t>(n));
    }
    return seen;
}

namespace {

// An exit with code 3 gives exited true and code 3; a death by signal 9 gives exited false, code
// -1 and signal 9.
TChildExit ExitOf(int status) {
    TChildExit exit;
    if (WIFEXITED(status)) {
        exit.exited = true;
        exit.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        exit.signal = WTERMSIG(status);
    }
    return exit;
}

}  // namespace

TChildExit CChildProcess::Wait() {
    if (m_pid <= 0 || m_reaped) {
        return m_exit;
    }
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0) {
        if (errno != EINTR) {
            // The status cannot be had, so the child counts as reaped and m_exit keeps its
            // defaults: not exited, code -1, signal 0.
            m_reaped = true;
            return m_exit;
        }
    }
    m_reaped = true;
    m_exit = ExitOf(status);
    return m_exit;
}

bool CChildProcess::Ended() {
    // An object whose child was never started also reports true.
    if (m_pid <= 0 || m_reaped) {
        return true;
    }
    int status = 0;
    // With WNOHANG waitpid gives 0 while the child runs and its id once it has ended; that second
    // case reaps it, so the status must be stored here for Wait to return.
    if (::waitpid(m_pid, &status, WNOHANG) != m_pid) {
        return false;
    }
    m_reaped = true;
    m_exit = ExitOf(status);
    return true;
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
    // The output is read before waiting: a child that fills the pipe blocks until someone reads,
    // and a Wait placed first would then never return.
    run.output = child.ReadAllOutput();
    run.exit = child.Wait();
    return run;
}

}  // namespace np
