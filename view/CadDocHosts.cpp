/*
 * Holds the viewer's callbacks in one mutex-guarded set and forwards each request to the matching
 * one, answering null or 0 when it is empty.
 */
#include "view/CadDocHosts.h"

#include <mutex>

#include "app/DebugLog.h"

namespace {

std::mutex g_hostsLock;
TCadDocHosts g_hosts;

// Returns a copy so that callbacks run with the lock released: one may itself call
// InstallCadDocHosts without deadlock.
TCadDocHosts Hosts() {
    std::lock_guard lock(g_hostsLock);
    return g_hosts;
}

}  // namespace

// Replaces the whole set: a callback left empty in hosts is no longer installed afterwards.
void InstallCadDocHosts(TCadDocHosts hosts) {
    std::lock_guard lock(g_hostsLock);
    g_hosts = std::move(hosts);
}

std::shared_ptr<ICadDocTab> CreateCadDocTab() {
    const TCadDocHosts hosts = Hosts();
    if (!hosts.createDocTab) {
        LogDebugLine(L"document tab: no viewer installed, the drawing gets no tab");
        return nullptr;
    }
    return hosts.createDocTab();
}

std::shared_ptr<ICadProgressPopup> CreateCadProgressPopup(CXFrame* host) {
    const TCadDocHosts hosts = Hosts();
    if (!hosts.createProgressPopup) {
        LogDebugLine(L"opening popup: no viewer installed, the load shows no progress");
        return nullptr;
    }
    return hosts.createProgressPopup(host);
}

int SaveDocumentThroughHost(CCadDoc* doc) {
    const TCadDocHosts hosts = Hosts();
    if (!hosts.saveDocument) {
        LogDebugLine(L"document save: no main window installed, nothing saved");
        return 0;
    }
    return hosts.saveDocument(doc);
}
