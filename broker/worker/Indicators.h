// The text tests behind every cleanup decision: the configured indicators, the built-in ones,
// scheduled-task text with its encoded commands, and the rule that turns findings into the
// decision to run the full cleanup.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "broker/CleanupConfig.h"

namespace np::broker::worker {

class CIndicators {
public:
    explicit CIndicators(TMalwareCleanupConfig config);

    const TMalwareCleanupConfig& Config() const { return m_config; }

    // Malicious text as the worker tests it: "/" read as "\", case ignored, against the text
    // indicators, temporary artefact names, task names and the remote port as its own number.
    bool IsMaliciousText(const std::string& text) const;
    // Malicious text, an exact malware program path, a strong payload word, a domain or address.
    bool IsStrongMaliciousText(const std::string& text,
                               const std::set<std::string>& exactProgramPaths = {}) const;

    // The task's name (last path component) is a configured task name or has the built-in prefix.
    bool IsKnownTaskName(const std::string& taskPath) const;
    bool ContainsKnownTaskName(const std::string& text) const;
    bool IsMaliciousTaskText(const std::string& text) const;
    bool IsStrongMaliciousTaskText(const std::string& text,
                                   const std::set<std::string>& exactProgramPaths = {}) const;

    // The file name part is one of the malware's program names (".exe" may be left off).
    static bool IsMaliciousProgramName(const std::string& pathOrName);

    // Entities decoded and every encoded command appended in its decoded forms.
    static std::string ExpandTaskText(const std::string& text);

private:
    bool ContainsPort(const std::string& lowered) const;

    TMalwareCleanupConfig m_config;
    std::vector<std::string> m_textNeedles;    // lower-cased
    std::vector<std::string> m_strongNeedles;  // lower-cased
};

// Threat findings as labels, sorted into their kinds.
struct TThreatVerdict {
    std::vector<std::string> strong;
    std::vector<std::string> weak;
    std::set<std::string> weakCategories;
    std::vector<std::string> diagnostics;
    bool remediationRequired = false;
};

// The weak-evidence category of a label, or empty when the label is not weak.
std::string WeakEvidenceCategory(const std::string& label);
TThreatVerdict ClassifyThreatLabels(const std::vector<std::string>& labels);

}  // namespace np::broker::worker
