// Payload paths found in the text of removed persistence (task actions, registry values, process
// command lines), remembered across runs per elevated profile and deleted only inside it.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "broker/worker/CleanupEvents.h"
#include "broker/worker/Indicators.h"
#include "broker/worker/PinnedRetryQueue.h"
#include "platform/system/SafeFiles.h"
#include "platform/system/SystemRegistry.h"

namespace np::broker::worker {

class CPendingPayloads {
public:
    CPendingPayloads(const sys::CSystemRegistry& registry, const CIndicators& indicators,
                     std::string scopeProfile);

    // Every quoted or unquoted drive path with a program or script extension in the text.
    static std::vector<std::string> FindCandidatePaths(const std::string& text);

    // Adds the text's paths (inside the scope; with weak evidence only paths that are
    // malicious text themselves) and saves the list. Out-of-scope paths are remembered for the
    // removal step, which reports them.
    void AddCandidates(const std::string& text, bool strongEvidence);
    const std::set<std::string>& Paths() const { return m_paths; }
    // Keeps only `paths` pending (those inside the scope) and saves.
    void Replace(const std::vector<std::string>& paths);

    // Removes the pending paths inside the scope; reports the ones outside as retained.
    void RemoveAll(const sys::CSafeFiles& files, CPinnedRetryQueue* queue, CCleanupEvents& events);

    std::string ValueName() const;

private:
    void Save() const;

    const sys::CSystemRegistry& m_registry;
    const CIndicators& m_indicators;
    std::string m_scope;
    std::set<std::string> m_paths;
    std::set<std::string> m_outOfScope;
};

}  // namespace np::broker::worker
