#include "broker/worker/ProcessCleanup.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace np::broker::worker {

namespace fs = std::filesystem;

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Gone(sys::ProcessId pid) {
    if (!sys::ProcessExists(pid)) {
        return true;
    }
    const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// Ends a process and its descendants among the system's processes; true when all are gone.
bool EndTree(sys::ProcessId pid, const std::vector<TSystemProcess>& all) {
    std::vector<sys::ProcessId> tree = {pid};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        for (const auto& p : all) {
            if (p.parent == tree[i] && std::find(tree.begin(), tree.end(), p.pid) == tree.end()) {
                tree.push_back(p.pid);
            }
        }
    }
    for (sys::ProcessId p : tree) {
        sys::KillProcess(p);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    while (!Gone(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace

std::vector<TSystemProcess> ListSystemProcesses(const std::string& root) {
    std::vector<TSystemProcess> out;
    const std::string prefix = root + "/";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string id = entry.path().filename().string();
        if (id.empty() || !std::all_of(id.begin(), id.end(), ::isdigit)) {
            continue;
        }
        std::error_code linkError;
        const std::string exe = fs::read_symlink(entry.path() / "exe", linkError).string();
        if (linkError || exe.rfind(prefix, 0) != 0 || exe.size() < prefix.size() + 2) {
            continue;
        }
        TSystemProcess p;
        p.pid = static_cast<sys::ProcessId>(std::stol(id));
        // "<root>/C/x/y" is "C:\x\y".
        std::string rest = exe.substr(prefix.size());
        p.path = rest.substr(0, 1) + ":" + rest.substr(1);
        std::replace(p.path.begin(), p.path.end(), '/', '\\');
        p.name = p.path.substr(p.path.rfind('\\') + 1);
        std::string cmd = ReadText((entry.path() / "cmdline").string());
        std::replace(cmd.begin(), cmd.end(), '\0', ' ');
        p.commandLine = cmd;
        const std::string stat = ReadText((entry.path() / "stat").string());
        const std::size_t close = stat.rfind(')');
        if (close != std::string::npos) {
            std::istringstream fields(stat.substr(close + 2));
            char state;
            long parent = 0;
            fields >> state >> parent;
            p.parent = static_cast<sys::ProcessId>(parent);
        }
        out.push_back(p);
    }
    return out;
}

std::vector<TListener> ListSystemListeners(const std::string& root) {
    // Socket inodes of listening TCP sockets, by port.
    std::map<unsigned long, int> inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::istringstream in(ReadText(table));
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream f(line);
            std::string slot, local, remote, state, queues, timer, retr, uid, timeout;
            unsigned long inode = 0;
            f >> slot >> local >> remote >> state >> queues >> timer >> retr >> uid >> timeout >> inode;
            if (state != "0A" || local.find(':') == std::string::npos) {
                continue;
            }
            inodes[inode] = static_cast<int>(std::stoul(local.substr(local.find(':') + 1), nullptr, 16));
        }
    }
    std::vector<TListener> out;
    for (const auto& p : ListSystemProcesses(root)) {
        std::error_code ec;
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(p.pid) + "/fd", ec)) {
            std::error_code linkError;
            const std::string target = fs::read_symlink(fd.path(), linkError).string();
            if (linkError || target.rfind("socket:[", 0) != 0) {
                continue;
            }
            const unsigned long inode = std::stoul(target.substr(8));
            if (auto it = inodes.find(inode); it != inodes.end()) {
                out.push_back({it->second, p.pid});
            }
        }
    }
    return out;
}

bool IsMaliciousProcess(const CIndicators& indicators, const TSystemProcess& p) {
    return CIndicators::IsMaliciousProgramName(p.name) ||
           indicators.IsMaliciousText(p.name + " " + p.path + " " + p.commandLine);
}

void StopMaliciousProcesses(const std::string& root, const CIndicators& indicators, CCleanupEvents& events,
                            CPendingPayloads* pending) {
    const std::vector<TSystemProcess> all = ListSystemProcesses(root);
    for (const auto& p : all) {
        if (p.pid <= 4 || p.pid == sys::CurrentProcess() || !IsMaliciousProcess(indicators, p)) {
            continue;
        }
        ++events.detected;
        if (pending) {
            pending->AddCandidates(p.path + " " + p.commandLine, true);
        }
        const std::string target = std::to_string(p.pid) + "/" + p.name;
        if (EndTree(p.pid, all)) {
            ++events.changed;
            events.Write("process", "terminate-tree", target, "removed",
                         "matched malicious path or command line");
        } else {
            ++events.failures;
            events.Write("process", "terminate-tree", target, "failed", "process is still running");
        }
    }
}

void RemoveMaliciousPortOwners(const std::string& root, const CIndicators& indicators,
                               CCleanupEvents& events) {
    const auto& ports = indicators.Config().LocalBackdoorPorts;
    const std::vector<TSystemProcess> all = ListSystemProcesses(root);
    std::set<std::pair<sys::ProcessId, int>> done;
    for (const TListener& l : ListSystemListeners(root)) {
        if (std::find(ports.begin(), ports.end(), l.port) == ports.end() || l.pid <= 4 ||
            l.pid == sys::CurrentProcess() || !done.insert({l.pid, l.port}).second) {
            continue;
        }
        auto owner =
            std::find_if(all.begin(), all.end(), [&](const TSystemProcess& p) { return p.pid == l.pid; });
        if (owner == all.end() || !IsMaliciousProcess(indicators, *owner)) {
            continue;  // a clean program on a backdoor port is left alone
        }
        ++events.detected;
        const std::string target = std::to_string(l.pid) + "/" + std::to_string(l.port);
        if (EndTree(l.pid, all)) {
            ++events.changed;
            events.Write("network", "terminate-listener", target, "removed",
                         "known backdoor port and process IOC");
        } else {
            ++events.failures;
            events.Write("network", "terminate-listener", target, "failed", "process is still running");
        }
    }
}

std::vector<std::string> ProcessThreatLabels(const std::string& root, const CIndicators& indicators) {
    std::vector<std::string> labels;
    for (const auto& p : ListSystemProcesses(root)) {
        if (p.pid == sys::CurrentProcess()) {
            continue;
        }
        const std::string text = p.name + " " + p.path + " " + p.commandLine;
        if (CIndicators::IsMaliciousProgramName(p.name) || indicators.IsStrongMaliciousText(text)) {
            labels.push_back("process-strong:" + std::to_string(p.pid) + "/" + p.name);
        } else if (indicators.IsMaliciousText(text)) {
            labels.push_back("process:" + std::to_string(p.pid) + "/" + p.name);
        }
    }
    const auto& ports = indicators.Config().LocalBackdoorPorts;
    for (const TListener& l : ListSystemListeners(root)) {
        if (std::find(ports.begin(), ports.end(), l.port) != ports.end()) {
            labels.push_back("listener:" + std::to_string(l.port) + "/pid-" + std::to_string(l.pid));
        }
    }
    return labels;
}

}  // namespace np::broker::worker
