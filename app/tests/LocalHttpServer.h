// Starts the Python test server or proxy on 127.0.0.1 and stops it again; the port is read from
// the child's first output line, so nothing waits by sleeping.
#pragma once

#include <csignal>
#include <string>
#include <vector>

#include "platform/core/ChildProcess.h"

class LocalHttpServer {
public:
    // mode "server", "proxy" or "oss"; settings ("NAME=value", such as the proxy's credentials)
    // travel in the child's environment.
    explicit LocalHttpServer(const std::string& mode, const std::vector<std::string>& settings = {}) {
        const std::string script = std::string(NP_SOURCE_DIR) + "/app/tests/http_test_server.py";
        np::TChildOptions options;
        options.dropPrefixes = {"TEST_"};
        options.environment = settings;
        options.captureOutput = true;
        if (m_server.Start({"/usr/bin/python3", script, mode}, options)) {
            const std::string line = m_server.ReadOutputLine();
            m_port = line.empty() ? 0 : std::stoi(line);
        }
    }

    ~LocalHttpServer() {
        m_server.Signal(SIGTERM);
        m_server.Wait();
    }

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    np::CChildProcess m_server;
    int m_port = 0;
};
