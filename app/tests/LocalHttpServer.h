// Starts the Python test server or proxy on 127.0.0.1 and stops it again; the port is read from
// the child's first output line, so nothing waits by sleeping.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

class LocalHttpServer {
public:
    // mode "server", "proxy" or "oss"; settings ("NAME=value", such as the proxy's credentials)
    // travel in the child's environment.
    explicit LocalHttpServer(const std::string& mode, const std::vector<std::string>& settings = {}) {
        int fds[2];
        if (::pipe(fds) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const std::string script = std::string(NP_SOURCE_DIR) + "/app/tests/http_test_server.py";
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string item = *e;
            if (item.rfind("TEST_", 0) != 0) {
                env.push_back(item);
            }
        }
        env.insert(env.end(), settings.begin(), settings.end());
        std::vector<char*> envp;
        for (std::string& item : env) {
            envp.push_back(item.data());
        }
        envp.push_back(nullptr);
        std::string python = "/usr/bin/python3";
        std::string modeArg = mode;
        char* argv[] = {python.data(), const_cast<char*>(script.c_str()), modeArg.data(), nullptr};
        if (posix_spawn(&m_pid, python.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string line;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') {
            line += c;
        }
        ::close(fds[0]);
        m_port = line.empty() ? 0 : std::stoi(line);
    }

    ~LocalHttpServer() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};
