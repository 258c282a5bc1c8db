// The local drawings browser's view of the file system: the root entries (drives, documents, desktop),
// the scan of one folder on a worker thread that hands its sub-folders and drawing files to the UI
// thread in batches, and a process-wide cache of scans by folder path.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/core/WinTypes.h"

enum LocalCadFileType : int {
    LCFT_DISK = 0,
    LCFT_DESKTOP = 1,
    LCFT_DOCUMENTS = 2,
    LCFT_FOLDER = 3,
    LCFT_DRAWING = 4,
};

// One entry of the browser; never changed after it was handed out.
struct TLocalCadFile {
    int type = LCFT_FOLDER;
    std::wstring name;
    std::wstring path;  // folder-like entries end with one backslash
    std::wstring typeName;
    std::uint64_t modifyTime = 0;  // FILETIME of the last write (UTC), drawings only
    std::uint64_t size = 0;        // bytes, drawings only
};
using TLocalCadFilePtr = std::shared_ptr<const TLocalCadFile>;
using TLocalCadFiles = std::vector<TLocalCadFilePtr>;

// The root marker of the browser's locations.
inline constexpr wchar_t kLocalRootLocation[] = L"%%Root%%";

// True for a file name the browser lists: its extension (from the last dot, any case) is one of
// .dwg, .dxf, .dwf and .dwfx.
bool IsListedDrawingName(const std::wstring& name);

class CLocalDirectoty;
using CLocalDirectotyPtr = std::shared_ptr<CLocalDirectoty>;
using LocalDirectoryObserver =
    std::function<void(CLocalDirectoty* scan, const TLocalCadFiles& folders, const TLocalCadFiles& files)>;

// Seams for the tests: the clock the worker measures its 50 ms with, and a call before each directory
// entry (a test holds a worker there). Both are copied into a scan when it starts.
struct TLocalScanSeams {
    std::function<ULONGLONG()> clock;
    std::function<void(const std::wstring& folder)> beforeEntry;
};
void SetLocalScanSeams(TLocalScanSeams seams);

class CLocalDirectoty {
public:
    struct TLDData {
        std::wstring path;
        int finished = 0;
        std::atomic<bool> stop{false};
        std::shared_ptr<std::thread> worker;
        TLocalCadFiles folders;
        TLocalCadFiles files;
        std::unordered_map<const void*, LocalDirectoryObserver> observers;
        TLocalScanSeams seams;
    };

    explicit CLocalDirectoty(const std::wstring& path);
    ~CLocalDirectoty();
    CLocalDirectoty(const CLocalDirectoty&) = delete;
    CLocalDirectoty& operator=(const CLocalDirectoty&) = delete;

    void AddObserver(const void* owner, LocalDirectoryObserver callback);
    void RemoveObserver(const void* owner);

    const TLDData& Data() const { return *m_data; }
    const std::wstring& Path() const { return m_data->path; }
    bool Finished() const { return m_data->finished != 0; }

    // Applies one batch on the UI thread (the worker's posted task calls it through the live set).
    static void ApplyDelivery(const CLocalDirectoty* scan, const std::shared_ptr<TLDData>& data,
                              const std::shared_ptr<TLocalCadFiles>& folders,
                              const std::shared_ptr<TLocalCadFiles>& files, bool final);

private:
    std::shared_ptr<TLDData> m_data;
};

class CLocalDirectoryMge {
public:
    static CLocalDirectoryMge& GetInstance();

    CLocalDirectotyPtr GetDirectory(const std::wstring& path);
    CLocalDirectotyPtr RefreshDirectory(CLocalDirectotyPtr scan);

    static void GetLocalDisks(TLocalCadFiles& entries);
    static TLocalCadFilePtr GetMyDocumentsItem();
    static TLocalCadFilePtr GetMyDesktopItem();

    // Drops every cached scan: their workers stop before their next entry (the viewer's exit, and
    // tests that start each case afresh).
    void StopAll() { m_cache.clear(); }

private:
    std::unordered_map<std::string, CLocalDirectotyPtr> m_cache;
};
