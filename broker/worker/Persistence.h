// Persistence removal on the system root: autorun and related registry values, Defender
// exclusions, services and drivers, startup folder items and scheduled tasks. Each removal
// counts one detection and one change or failure and writes one event.
#pragma once

#include <string>
#include <vector>

#include "broker/worker/CleanupEvents.h"
#include "broker/worker/Indicators.h"
#include "broker/worker/PendingPayloads.h"
#include "broker/worker/PinnedRetryQueue.h"
#include "platform/system/SafeFiles.h"
#include "platform/system/SystemRegistry.h"

namespace np::broker::worker {

struct TPersistenceContext {
    const sys::CSystemRegistry& registry;
    const sys::CSafeFiles& files;
    CPinnedRetryQueue* queue;
    const CIndicators& indicators;
    CCleanupEvents& events;
    std::vector<std::string> profiles;    // drive paths of the user profiles
    CPendingPayloads* pending = nullptr;  // receives payload paths found in what is removed
    // When set, nothing is changed: every match is recorded here as a threat label instead.
    std::vector<std::string>* findings = nullptr;
};

// The profiles the machine knows: every folder of "C:\Users" (but "Public" and "Default").
std::vector<std::string> KnownProfiles(const sys::CSafeFiles& files);

void RemoveRegistryPersistence(TPersistenceContext& c);
void RemoveDefenderExclusions(TPersistenceContext& c);
void RemoveMaliciousServices(TPersistenceContext& c);
void RemoveStartupItems(TPersistenceContext& c);
void RemoveScheduledTasks(TPersistenceContext& c);
void RemoveUninstallEntries(TPersistenceContext& c);
// Management-event subscriptions: the classes of "root\subscription" are keys under
// "WMI\root\subscription", each instance a subkey named by its Name with its properties as values.
void RemoveWmiPersistence(TPersistenceContext& c);

}  // namespace np::broker::worker
