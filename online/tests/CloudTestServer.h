// Runs cloud_test_server.py on 127.0.0.1 with a script of replies, and reads back the requests it
// logged. The port comes from the child's first output line, so nothing waits by sleeping.
#pragma once

#include <json/reader.h>
#include <json/value.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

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
        int fds[2];
        if (::pipe(fds) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const std::string server = (std::filesystem::path(NP_SOURCE_DIR) / "online" / "tests" / "cloud_test_server.py").string();
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            env.push_back(*e);
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> envp;
        for (auto& item : env) {
            envp.push_back(item.data());
        }
        envp.push_back(nullptr);
        std::string python = "/usr/bin/python3";
        std::vector<char*> argv = {python.data(), const_cast<char*>(server.c_str()),
                                   const_cast<char*>(scriptPath.c_str()), m_log.data(), nullptr};
        if (posix_spawn(&m_pid, python.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
            m_pid = 0;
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
    ~CloudTestServer() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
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
    pid_t m_pid = 0;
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
