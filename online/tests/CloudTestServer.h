// Runs cloud_test_server.py on 127.0.0.1 with a script of replies, and reads back the requests it
// logged. The port comes from the child's first output line, so nothing waits by sleeping.
#pragma once

#include <json/reader.h>
#include <json/value.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/ChildProcess.h"

class CloudTestServer {
public:
    // script: JSON object mapping a path to a list of [status, body] replies.
    CloudTestServer(const std::filesystem::path& folder, const Json::Value& script,
                    const std::vector<std::string>& extraEnv = {}) {
        std::filesystem::create_directories(folder);
        const std::string scriptPath = (folder / "script.json").string();
        m_log = (folder / "requests.jsonl").string();
        std::filesystem::remove(m_log);
        std::ofstream(scriptPath) << script.toStyledString();
        const std::string server =
            (std::filesystem::path(NP_SOURCE_DIR) / "online" / "tests" / "cloud_test_server.py").string();
        np::TChildOptions options;
        options.environment = extraEnv;
        options.captureOutput = true;
        if (m_server.Start({"/usr/bin/python3", server, scriptPath, m_log}, options)) {
            const std::string line = m_server.ReadOutputLine();
            m_port = line.empty() ? 0 : std::stoi(line);
        }
    }
    ~CloudTestServer() {
        m_server.Signal(SIGTERM);
        m_server.Wait();
    }
    CloudTestServer(const CloudTestServer&) = delete;
    CloudTestServer& operator=(const CloudTestServer&) = delete;

    int Port() const { return m_port; }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    // The requests received so far, oldest first.
    std::vector<Json::Value> Requests() const {
        std::vector<Json::Value> out;
        std::ifstream in(m_log);
        std::string line;
        Json::CharReaderBuilder builder;
        while (std::getline(in, line)) {
            Json::Value value;
            std::string errors;
            std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
            if (reader->parse(line.data(), line.data() + line.size(), &value, &errors)) {
                out.push_back(value);
            }
        }
        return out;
    }

private:
    np::CChildProcess m_server;
    int m_port = 0;
    std::string m_log;
};

// One scripted reply.
inline Json::Value Reply(int status, const std::string& body) {
    Json::Value reply(Json::arrayValue);
    reply.append(status);
    reply.append(body);
    return reply;
}
