/*
 * Finds or creates the converted copy of a drawing. A recorded copy is reused while its file
 * exists; otherwise the installed hook writes a new one into the cache folder, and the store
 * records it under the source path. The hook is shared by the whole process and must be set before
 * anything can be converted. Files replaced by a newer conversion are collected until the caller
 * takes the list.
 */
#include "app/T3CadFileMge.h"

#include <utility>

#include "app/CadFileMge.h"
#include "app/DebugLog.h"
#include "app/PathHelpers.h"
#include "app/UsageEvents.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Path.h"

namespace {

std::mutex g_hookLock;
TT3ConversionHook g_hook;

// Returns a copy so that the lock is not held during a conversion, and replacing the hook does not
// disturb one already running.
TT3ConversionHook Hook() {
    std::lock_guard<std::mutex> guard(g_hookLock);
    return g_hook;
}

bool FileExists(const std::wstring& path) {
    return !path.empty() && PathFileExistsW(path.c_str()) && !PathIsDirectoryW(path.c_str());
}

}  // namespace

void SetT3ConversionHook(TT3ConversionHook hook) {
    std::lock_guard<std::mutex> guard(g_hookLock);
    g_hook = std::move(hook);
}

CT3CadFileMge::CT3CadFileMge(CCadFileMge* store, std::wstring cacheFolder)
    : m_store(store), m_cacheFolder(std::move(cacheFolder)) {}

CCadFileMge* CT3CadFileMge::Store() {
    return m_store ? m_store : CCadFileMge::GetInstance();
}

std::wstring CT3CadFileMge::GetT3CacheFolder() {
    const std::wstring folder = m_cacheFolder.empty() ? GetDataDirPath(L"CT3Cache") + L"\\" : m_cacheFolder;
    if (!PathIsDirectoryW(folder.c_str())) {
        std::wstring plain = folder;
        while (!plain.empty() && (plain.back() == L'\\' || plain.back() == L'/')) {
            plain.pop_back();
        }
        // A plain file of this name would block creating the folder. The separators were stripped
        // so that the path names that file; if there is none, the failed delete does no harm.
        DeleteFileW(plain.c_str());
        SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    }
    return folder;
}

std::wstring CT3CadFileMge::FindConvertedFile(const std::wstring& source) {
    CCadFileMge* store = Store();
    const std::wstring recorded = store->FindT3Record(source);
    // Dropping a record whose file is gone lets ConvertToT3 make a new copy.
    if (!recorded.empty() && !FileExists(recorded)) {
        store->RemoveT3Record(source);
        return {};
    }
    return recorded;
}

std::wstring CT3CadFileMge::ConvertToT3(const std::wstring& source, const std::wstring& deviceKey,
                                        const std::string& cookie, const std::atomic<int>* stop) {
    std::wstring found = FindConvertedFile(source);
    if (!found.empty()) {
        return found;
    }
    const TT3ConversionHook hook = Hook();
    if (!hook.convert) {
        LogDebugLine(L"T3 convert:no cloud conversion installed [%s]", source.c_str());
        return {};
    }
    const std::wstring target = MakeUniqueFilePath(GetT3CacheFolder(), L"dwg");
    std::string taskKey;
    int result = hook.convert(source, target, deviceKey, cookie, stop, taskKey);
    // Read once, so the event and the result below agree even if the flag changes in between.
    const bool stopped = stop && *stop;
    if (!stopped) {
        ReportEvent(L"cvt_t3", L"none", L"cvtres=%d", result);
    }
    // A conversion said to succeed without its file is no conversion; one stopped by the user is not
    // kept either.
    if (result == 0 && (stopped || !FileExists(target))) {
        result = -1;
    }
    if (result != 0) {
        if (!taskKey.empty() && hook.cancel) {
            hook.cancel(taskKey);
        }
        DeleteFileW(target.c_str());
        return {};
    }
    CCadFileMge* store = Store();
    // Must be read before the new record is added. FindConvertedFile found no live record at the
    // start, so one present now was added during this conversion.
    const std::wstring previous = store->FindT3Record(source);
    if (FileExists(previous) && previous != target) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_superseded.push_back(previous);
    }
    store->AddT3Record(source, target);
    return target;
}

std::vector<std::wstring> CT3CadFileMge::TakeSupersededFiles() {
    std::lock_guard<std::mutex> guard(m_lock);
    // Emptying the list under the lock hands each entry out once.
    return std::exchange(m_superseded, {});
}
