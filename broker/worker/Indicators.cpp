#include "broker/worker/Indicators.h"

#include "broker/worker/Base64.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

#include "platform/core/CodePage.h"
#include "platform/core/Utf8.h"

namespace np::broker::worker {

namespace {

constexpr std::array<const char*, 4> kProgramNames{"typora.exe", "swc.exe", "sonsoftheforest.exe",
                                                   "updeta.exe"};
constexpr const char* kTaskPrefix = "asussystemdiagnosis_driverquality_";
constexpr std::array<const char*, 6> kStrongPayloadWords{"lw_d.js",     "python-nb2",        "zippal",
                                                         "pytorch_rua", "sitecustomize.pyc", "winwheel"};
constexpr std::array<const char*, 15> kDownloaderWords{"invoke-webrequest",
                                                       "invoke-restmethod",
                                                       " downloadfile",
                                                       " downloadstring",
                                                       "start-bitstransfer",
                                                       " bitsadmin",
                                                       " certutil",
                                                       " curl ",
                                                       " curl.exe",
                                                       " wget ",
                                                       " wget.exe",
                                                       " iwr ",
                                                       " irm ",
                                                       " mshta",
                                                       "system.net.webclient"};
constexpr std::array<const char*, 6> kTaskPayloadWords{
    "translate-service", "lw_d.js", "python-nb2", "zippal", "pytorch_rua", "sitecustomize.pyc"};
constexpr std::array<const char*, 4> kWritableExeWords{"service.exe", "index.js", ".pyc", ".7z"};
constexpr std::array<const char*, 6> kLocationWords{"localappdata", "\\appdata\\local\\", "%temp%",
                                                    "$env:temp",    "\\temp\\",           "\\programdata\\"};
constexpr std::array<const char*, 9> kExecutionWords{"invoke-expression", "| iex",  "|iex",   "start-process",
                                                     "cmd.exe /c",        "cmd /c", " mshta", " rundll32",
                                                     " regsvr32"};
constexpr std::array<const char*, 7> kEvasionWords{
    "-windowstyle hidden",    "-w hidden", "-encodedcommand", " -enc ",
    "executionpolicy bypass", " -nop",     "frombase64string"};

std::string Lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

bool IsBlank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

template <class List>
bool ContainsAny(const std::string& haystack, const List& needles) {
    for (const auto& n : needles) {
        std::string needle = n;
        if (!needle.empty() && haystack.find(needle) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Worker reading of a text: "/" and "\" are the same separator, case does not count.
std::string Normalize(const std::string& text) {
    std::string s = Lower(text);
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
    std::size_t at = 0;
    while ((at = s.find(from, at)) != std::string::npos) {
        s.replace(at, from.size(), to);
        at += to.size();
    }
    return s;
}

// Text hidden as UTF-16LE (the form of an encoded command line), as UTF-8 for the text scan.
std::string Utf16LeToUtf8(const std::string& bytes) {
    return np::Utf8FromWide(np::WideFromUtf16LeBytes(bytes.data(), bytes.size()));
}

bool HasUrl(const std::string& lowered) {
    return lowered.find("http://") != std::string::npos || lowered.find("https://") != std::string::npos;
}

}  // namespace

CIndicators::CIndicators(TMalwareCleanupConfig config) : m_config(std::move(config)) {
    for (const auto* list : {&m_config.TextIndicators, &m_config.TempArtifactNames, &m_config.TaskNames}) {
        for (const auto& item : *list) {
            m_textNeedles.push_back(Normalize(item));
        }
    }
    for (const char* w : {"sitecustomize.pyc", "winwheel"}) {
        m_textNeedles.emplace_back(w);
    }
    for (const char* w : kStrongPayloadWords) {
        m_strongNeedles.emplace_back(w);
    }
    for (const auto* list : {&m_config.MaliciousDomains, &m_config.C2RemoteAddresses}) {
        for (const auto& item : *list) {
            m_strongNeedles.push_back(Normalize(item));
        }
    }
}

bool CIndicators::ContainsPort(const std::string& lowered) const {
    if (m_config.C2RemotePort <= 0) {
        return false;
    }
    const std::string digits = std::to_string(m_config.C2RemotePort);
    for (std::size_t at = lowered.find(digits); at != std::string::npos; at = lowered.find(digits, at + 1)) {
        const bool digitBefore = at > 0 && std::isdigit(static_cast<unsigned char>(lowered[at - 1]));
        const std::size_t end = at + digits.size();
        const bool digitAfter =
            end < lowered.size() && std::isdigit(static_cast<unsigned char>(lowered[end]));
        if (!digitBefore && !digitAfter) {
            return true;
        }
    }
    return false;
}

bool CIndicators::IsMaliciousText(const std::string& text) const {
    if (IsBlank(text)) {
        return false;
    }
    const std::string s = Normalize(text);
    return ContainsAny(s, m_textNeedles) || ContainsPort(s);
}

bool CIndicators::IsStrongMaliciousText(const std::string& text,
                                        const std::set<std::string>& exactPaths) const {
    if (IsBlank(text)) {
        return false;
    }
    if (IsMaliciousText(text)) {
        return true;
    }
    const std::string s = Normalize(text);
    for (const auto& p : exactPaths) {
        if (s.find(Normalize(p)) != std::string::npos) {
            return true;
        }
    }
    return ContainsAny(s, m_strongNeedles);
}

bool CIndicators::IsKnownTaskName(const std::string& taskPath) const {
    std::string path = taskPath;
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) {
        path.pop_back();
    }
    std::size_t cut = path.find_last_of("\\/");
    const std::string leaf = Lower(cut == std::string::npos ? path : path.substr(cut + 1));
    if (leaf.rfind(kTaskPrefix, 0) == 0) {
        return true;
    }
    return std::any_of(m_config.TaskNames.begin(), m_config.TaskNames.end(),
                       [&](const std::string& n) { return Lower(n) == leaf; });
}

bool CIndicators::ContainsKnownTaskName(const std::string& text) const {
    const std::string s = Lower(text);
    if (s.find(kTaskPrefix) != std::string::npos) {
        return true;
    }
    return std::any_of(m_config.TaskNames.begin(), m_config.TaskNames.end(), [&](const std::string& n) {
        return !n.empty() && s.find(Lower(n)) != std::string::npos;
    });
}

std::string CIndicators::ExpandTaskText(const std::string& text) {
    std::string s = ReplaceAll(ReplaceAll(ReplaceAll(text, "&quot;", "\""), "&apos;", "'"), "&amp;", "&");
    std::string appended;
    const std::string lowered = Lower(s);
    for (const char* switchName : {"-encodedcommand", "-enc"}) {
        const std::string sw = switchName;
        for (std::size_t at = lowered.find(sw); at != std::string::npos; at = lowered.find(sw, at + 1)) {
            if (at > 0 && !std::isspace(static_cast<unsigned char>(lowered[at - 1]))) {
                continue;
            }
            std::size_t p = at + sw.size();
            if (p >= s.size() || !std::isspace(static_cast<unsigned char>(s[p]))) {
                continue;  // "-enc" must be followed by white space, which also tells it from
                           // "-encodedcommand"
            }
            while (p < s.size() && std::isspace(static_cast<unsigned char>(s[p]))) {
                ++p;
            }
            if (p < s.size() && (s[p] == '"' || s[p] == '\'')) {
                ++p;
            }
            std::size_t q = p;
            while (q < s.size() && Base64Value(s[q]) >= 0) {
                ++q;
            }
            if (q - p < 16) {
                continue;
            }
            std::size_t pad = 0;
            while (q < s.size() && s[q] == '=' && pad < 2) {
                ++q;
                ++pad;
            }
            std::string decoded;
            if (!Base64DecodeLoose(s.substr(p, q - p), decoded)) {
                continue;
            }
            appended += " " + Utf16LeToUtf8(decoded) + " " + decoded;
        }
    }
    return s + appended;
}

bool CIndicators::IsMaliciousTaskText(const std::string& text) const {
    const std::string expanded = ExpandTaskText(text);
    if (IsBlank(expanded)) {
        return false;
    }
    if (IsMaliciousText(expanded) || ContainsKnownTaskName(expanded)) {
        return true;
    }
    const std::string padded = " " + Lower(expanded) + " ";
    if (!HasUrl(padded) || !ContainsAny(padded, kDownloaderWords)) {
        return false;
    }
    return ContainsAny(padded, kTaskPayloadWords) ||
           (ContainsAny(padded, kWritableExeWords) && ContainsAny(padded, kLocationWords)) ||
           (ContainsAny(padded, kExecutionWords) && ContainsAny(padded, kEvasionWords));
}

bool CIndicators::IsStrongMaliciousTaskText(const std::string& text,
                                            const std::set<std::string>& exactPaths) const {
    const std::string expanded = ExpandTaskText(text);
    if (IsBlank(expanded)) {
        return false;
    }
    if (ContainsKnownTaskName(expanded) || IsStrongMaliciousText(expanded, exactPaths)) {
        return true;
    }
    const std::string padded = " " + Lower(expanded) + " ";
    return HasUrl(padded) && ContainsAny(padded, kDownloaderWords) &&
           (ContainsAny(padded, kExecutionWords) || ContainsAny(padded, kEvasionWords));
}

bool CIndicators::IsMaliciousProgramName(const std::string& pathOrName) {
    std::size_t cut = pathOrName.find_last_of("\\/");
    std::string leaf = Lower(cut == std::string::npos ? pathOrName : pathOrName.substr(cut + 1));
    if (leaf.find('.') == std::string::npos) {
        leaf += ".exe";
    }
    return std::find(kProgramNames.begin(), kProgramNames.end(), leaf) != kProgramNames.end();
}

std::string WeakEvidenceCategory(const std::string& label) {
    const std::string l = Lower(label);
    if (l == "task:action-ioc" || l.rfind("task-file-text:", 0) == 0 || l.rfind("task-cache-text:", 0) == 0) {
        return "scheduled-task-text";
    }
    static const std::array<std::pair<const char*, const char*>, 6> prefixes{{
        {"process:", "process-text"},
        {"service:", "service-text"},
        {"wmi:", "wmi-text"},
        {"run:", "run-key-text"},
        {"startup:", "startup-text"},
        {"firewall-rule:", "firewall-rule-text"},
    }};
    for (const auto& [prefix, category] : prefixes) {
        if (l.rfind(prefix, 0) == 0) {
            return category;
        }
    }
    return {};
}

TThreatVerdict ClassifyThreatLabels(const std::vector<std::string>& labels) {
    TThreatVerdict v;
    std::set<std::string> seen;
    for (const auto& label : labels) {
        const std::string key = Lower(label);
        if (!seen.insert(key).second) {
            continue;
        }
        if (key.rfind("task-cache:scan-failed:", 0) == 0 || key.rfind("task-cache:unreadable:", 0) == 0 ||
            key.rfind("threat-preflight:", 0) == 0 || key.rfind("defender-exclusion:diagnostic:", 0) == 0) {
            v.diagnostics.push_back(label);
            continue;
        }
        std::string category = WeakEvidenceCategory(label);
        if (!category.empty()) {
            v.weak.push_back(label);
            v.weakCategories.insert(category);
        } else {
            v.strong.push_back(label);
        }
    }
    std::sort(v.strong.begin(), v.strong.end());
    std::sort(v.weak.begin(), v.weak.end());
    std::sort(v.diagnostics.begin(), v.diagnostics.end());
    v.remediationRequired = !v.strong.empty() || v.weakCategories.size() >= 2;
    return v;
}

}  // namespace np::broker::worker
