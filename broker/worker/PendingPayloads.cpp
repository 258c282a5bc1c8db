#include "broker/worker/PendingPayloads.h"

#include <algorithm>
#include <cctype>

#include "broker/Payloads.h"

namespace np::broker::worker {

namespace {

constexpr const char* kRunStateKey = "HKLM\\SOFTWARE\\Brightwing\\SecurityCleanup";
constexpr const char* kExtensions[] = {".exe", ".dll", ".scr", ".com", ".ps1", ".js",
                                       ".vbs", ".py",  ".pyc", ".bat", ".cmd"};

std::string Lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

std::string Upper(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

bool PathChar(char c) {
    return c != '"' && c != '\'' && c != '<' && c != '>' && c != '|' && c != '*' && c != '?' && c != '\r' &&
           c != '\n' && c != '\t' && c != ',' && c != ';';
}

}  // namespace

CPendingPayloads::CPendingPayloads(const sys::CSystemRegistry& registry, const CIndicators& indicators,
                                   std::string scopeProfile)
    : m_registry(registry), m_indicators(indicators), m_scope(std::move(scopeProfile)) {
    std::string stored = m_registry.Value(kRunStateKey, ValueName()).value_or("");
    std::size_t start = 0;
    while (start < stored.size()) {
        std::size_t end = stored.find('\n', start);
        if (end == std::string::npos) {
            end = stored.size();
        }
        const std::string path = stored.substr(start, end - start);
        if (!path.empty() && Lower(path).rfind(Lower(m_scope) + "\\", 0) == 0) {
            m_paths.insert(path);
        }
        start = end + 1;
    }
}

std::string CPendingPayloads::ValueName() const {
    const std::string upper = Upper(m_scope);
    return "PendingPayloadPaths." + Upper(HexLower(Sha256(upper.data(), upper.size())));
}

std::vector<std::string> CPendingPayloads::FindCandidatePaths(const std::string& text) {
    std::vector<std::string> out;
    const std::string lower = Lower(text);
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        if (!std::isalpha(static_cast<unsigned char>(text[i])) || text[i + 1] != ':' || text[i + 2] != '\\' ||
            (i > 0 && std::isalnum(static_cast<unsigned char>(text[i - 1])))) {
            continue;
        }
        // A quoted path runs to its closing quote (spaces allowed, as in "Program Files"); an
        // unquoted one to the next white space.
        const bool quoted = i > 0 && (text[i - 1] == '"' || text[i - 1] == '\'');
        std::size_t end = i + 3;
        while (end < text.size() && PathChar(text[end]) &&
               (quoted || !std::isspace(static_cast<unsigned char>(text[end])))) {
            ++end;
        }
        std::size_t best = std::string::npos;
        for (const char* ext : kExtensions) {
            const std::string e = ext;
            for (std::size_t at = lower.find(e, i + 3); at != std::string::npos && at + e.size() <= end;
                 at = lower.find(e, at + 1)) {
                const std::size_t stop = at + e.size();
                const bool boundary = stop == end || !std::isalnum(static_cast<unsigned char>(text[stop]));
                if (boundary && (best == std::string::npos || stop > best)) {
                    best = stop;
                }
            }
        }
        if (best != std::string::npos) {
            out.push_back(text.substr(i, best - i));
            i = best - 1;
        }
    }
    return out;
}

void CPendingPayloads::AddCandidates(const std::string& text, bool strongEvidence) {
    bool changed = false;
    for (const auto& path : FindCandidatePaths(text)) {
        auto parts = sys::SplitDrivePath(path);
        if (!parts.Ok()) {
            continue;
        }
        if (!strongEvidence && !m_indicators.IsMaliciousText(path)) {
            continue;
        }
        if (Lower(path).rfind(Lower(m_scope) + "\\", 0) != 0) {
            m_outOfScope.insert(path);
            continue;
        }
        changed = m_paths.insert(path).second || changed;
    }
    if (changed) {
        Save();
    }
}

void CPendingPayloads::Replace(const std::vector<std::string>& paths) {
    m_paths.clear();
    for (const auto& p : paths) {
        if (Lower(p).rfind(Lower(m_scope) + "\\", 0) == 0) {
            m_paths.insert(p);
        }
    }
    Save();
}

void CPendingPayloads::Save() const {
    std::string text;
    for (const auto& p : m_paths) {
        text += (text.empty() ? "" : "\n") + p;
    }
    if (text.empty()) {
        m_registry.DeleteValue(kRunStateKey, ValueName());
    } else {
        m_registry.SetValue(kRunStateKey, ValueName(), text);
    }
}

void CPendingPayloads::RemoveAll(const sys::CSafeFiles& files, CPinnedRetryQueue* queue,
                                 CCleanupEvents& events) {
    for (const auto& path : m_outOfScope) {
        ++events.detected;
        ++events.failures;
        events.Write(
            "files", "retain-out-of-scope-path", path, "retained",
            "payload path recovered from confirmed malicious execution or persistence; dynamic deletion is "
            "limited to the current elevated token profile");
    }
    m_outOfScope.clear();
    std::set<std::string> left;
    for (const auto& path : m_paths) {
        const int before = events.failures;
        RemoveMaliciousPath(files, queue, events, "files", path,
                            "payload path recovered from confirmed malicious execution or persistence", false,
                            true);
        if (events.failures != before) {
            left.insert(path);
        }
    }
    m_paths = left;
    Save();
}

}  // namespace np::broker::worker
