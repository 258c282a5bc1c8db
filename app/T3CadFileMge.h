// The cache of drawings converted to T3 by the online service: converted files live in "CT3Cache" in
// the data folder and are recorded in the drawing record store against the source drawing's content,
// so a later opening of the same drawing uses the file instead of converting again.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/ConfigMgrBase.h"

class CCadFileMge;

// The cloud conversion, which lives in the online services: the shell cannot call them, so they
// install it at start-up. Convert returns 0 on success or an error code, and the cloud task's key in
// taskKey whenever a task was made; Cancel ends such a task.
struct TT3ConversionHook {
    std::function<int(const std::wstring& source, const std::wstring& target, const std::wstring& deviceKey,
                      const std::string& cookie, const std::atomic<int>* stop, std::string& taskKey)>
        convert;
    std::function<void(const std::string& taskKey)> cancel;
};
void SetT3ConversionHook(TT3ConversionHook hook);

class CT3CadFileMge : public CSingletonBase<CT3CadFileMge> {
public:
    // The program's: the record store's instance and the data folder's "CT3Cache".
    CT3CadFileMge() = default;
    // Tests: their own store and cache folder (with its trailing separator).
    CT3CadFileMge(CCadFileMge* store, std::wstring cacheFolder);

    std::wstring GetT3CacheFolder();
    std::wstring FindConvertedFile(const std::wstring& source);
    // Runs on the conversion task's worker thread; empty when not converted.
    std::wstring ConvertToT3(const std::wstring& source, const std::wstring& deviceKey, const std::string& cookie,
                             const std::atomic<int>* stop);

    // Converted files that a newer conversion of the same drawing replaced; the viewer deletes them
    // at exit.
    std::vector<std::wstring> TakeSupersededFiles();

private:
    CCadFileMge* Store();

    CCadFileMge* m_store = nullptr;
    std::wstring m_cacheFolder;
    std::mutex m_lock;
    std::vector<std::wstring> m_superseded;
};
