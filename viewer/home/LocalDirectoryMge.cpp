#include "viewer/home/LocalDirectoryMge.h"

#include <cwctype>
#include <mutex>
#include <unordered_set>

#include "app/DebugLog.h"
#include "app/PathHelpers.h"
#include "app/StringHelpers.h"
#include "platform/core/Drives.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Time.h"
#include "ui/services/UITask.h"

namespace {

constexpr std::size_t kBatchEntries = 100;  // a batch goes when more than this many are pending
constexpr ULONGLONG kBatchMs = 49;          // ... or when more than this many milliseconds passed

std::mutex g_seamLock;
TLocalScanSeams g_seams;

// The scans that exist, by address (UI thread only): a delivery for a scan that is gone is dropped.
std::unordered_set<const CLocalDirectoty*>& LiveScans() {
    static std::unordered_set<const CLocalDirectoty*> live;
    return live;
}
std::unordered_map<const CLocalDirectoty*, std::weak_ptr<CLocalDirectoty::TLDData>>& LiveData() {
    static std::unordered_map<const CLocalDirectoty*, std::weak_ptr<CLocalDirectoty::TLDData>> data;
    return data;
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return text;
}

std::uint64_t FileTimeValue(const FILETIME& ft) {
    return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

TLocalCadFilePtr MakeDrawingEntry(const std::wstring& folder, const std::wstring& name) {
    auto entry = std::make_shared<TLocalCadFile>();
    entry->type = LCFT_DRAWING;
    entry->name = name;
    entry->path = folder + name;
    entry->typeName = L"本地图纸";
    HANDLE file = CreateFileW(entry->path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER size{};
        FILETIME written{};
        if (GetFileSizeEx(file, &size) && GetFileTime(file, nullptr, nullptr, &written)) {
            entry->size = static_cast<std::uint64_t>(size.QuadPart);
            entry->modifyTime = FileTimeValue(written);
        }
        CloseHandle(file);
    }
    return entry;
}

void PostDelivery(const CLocalDirectoty* scan, const std::shared_ptr<CLocalDirectoty::TLDData>& data,
                  std::shared_ptr<TLocalCadFiles> folders, std::shared_ptr<TLocalCadFiles> files,
                  bool final) {
    PostUITask([scan, data, folders, files, final]() {
        CLocalDirectoty::ApplyDelivery(scan, data, folders, files, final);
    });
}

void ScanBody(std::shared_ptr<CLocalDirectoty::TLDData> data, const CLocalDirectoty* scan) {
    const TLocalScanSeams& seams = data->seams;
    auto now = [&seams]() { return seams.clock ? seams.clock() : GetTickCount64(); };
    ULONGLONG last = now();
    auto folders = std::make_shared<TLocalCadFiles>();
    auto files = std::make_shared<TLocalCadFiles>();
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW((data->path + L"*.*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        // An unreadable or vanished folder still ends its scan, so the panel shows its empty hint
        // instead of waiting for ever.
        LogDebugLine(L"local directory: cannot list %ls (error %u)", data->path.c_str(),
                     static_cast<unsigned>(GetLastError()));
        PostDelivery(scan, data, folders, files, true);
        return;
    }
    do {
        if (seams.beforeEntry) {
            seams.beforeEntry(data->path);
        }
        if (data->stop.load()) {
            break;
        }
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (Lower(name) != L"$recycle.bin") {
                auto entry = std::make_shared<TLocalCadFile>();
                entry->type = LCFT_FOLDER;
                entry->name = name;
                entry->path = data->path + name + L"\\";
                entry->typeName = L"文件夹";
                folders->push_back(entry);
            }
        } else if (IsListedDrawingName(name)) {
            files->push_back(MakeDrawingEntry(data->path, name));
        }
        const ULONGLONG t = now();
        if (t - last > kBatchMs || folders->size() + files->size() > kBatchEntries) {
            PostDelivery(scan, data, folders, files, false);
            folders = std::make_shared<TLocalCadFiles>();
            files = std::make_shared<TLocalCadFiles>();
            last = now();
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
    PostDelivery(scan, data, folders, files, true);
}

}  // namespace

bool IsListedDrawingName(const std::wstring& name) {
    const std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos) {
        return false;
    }
    const std::wstring key = L"*" + Lower(name.substr(dot)) + L";";
    return std::wstring(L"*.dwg;*.dxf;*.dwf;*.dwfx;").find(key) != std::wstring::npos;
}

void SetLocalScanSeams(TLocalScanSeams seams) {
    std::lock_guard<std::mutex> lock(g_seamLock);
    g_seams = std::move(seams);
}

CLocalDirectoty::CLocalDirectoty(const std::wstring& path) : m_data(std::make_shared<TLDData>()) {
    m_data->path = path;
    {
        std::lock_guard<std::mutex> lock(g_seamLock);
        m_data->seams = g_seams;
    }
    m_data->worker = std::make_shared<std::thread>(ScanBody, m_data, this);
    LiveScans().insert(this);
    LiveData()[this] = m_data;
}

CLocalDirectoty::~CLocalDirectoty() {
    LiveScans().erase(this);
    LiveData().erase(this);
    m_data->stop.exchange(true);
    if (m_data->worker && m_data->worker->joinable()) {
        m_data->worker->detach();
    }
    m_data->observers.clear();
}

void CLocalDirectoty::AddObserver(const void* owner, LocalDirectoryObserver callback) {
    m_data->observers[owner] = std::move(callback);
}

void CLocalDirectoty::RemoveObserver(const void* owner) {
    m_data->observers.erase(owner);
}

void CLocalDirectoty::ApplyDelivery(const CLocalDirectoty* scan, const std::shared_ptr<TLDData>& data,
                                    const std::shared_ptr<TLocalCadFiles>& folders,
                                    const std::shared_ptr<TLocalCadFiles>& files, bool final) {
    if (!LiveScans().count(scan)) {
        return;
    }
    // A scan made later at the same address is not the one that posted.
    auto it = LiveData().find(scan);
    if (it == LiveData().end() || it->second.lock() != data) {
        return;
    }
    data->folders.insert(data->folders.end(), folders->begin(), folders->end());
    data->files.insert(data->files.end(), files->begin(), files->end());
    if (final) {
        data->finished = 1;
        // The worker has ended its listing; let its thread go so the scan never waits for it.
        if (data->worker && data->worker->joinable()) {
            data->worker->detach();
        }
    }
    auto observers = data->observers;
    CLocalDirectoty* live = const_cast<CLocalDirectoty*>(scan);
    for (auto& [owner, callback] : observers) {
        if (callback) {
            callback(live, data->folders, data->files);
        }
    }
}

CLocalDirectoryMge& CLocalDirectoryMge::GetInstance() {
    static CLocalDirectoryMge* instance = new CLocalDirectoryMge();
    return *instance;
}

CLocalDirectotyPtr CLocalDirectoryMge::GetDirectory(const std::wstring& path) {
    const std::string key = WideToUtf8(path);
    auto it = m_cache.find(key);
    if (it != m_cache.end()) {
        return it->second;
    }
    auto scan = std::make_shared<CLocalDirectoty>(path);
    m_cache[key] = scan;
    return scan;
}

CLocalDirectotyPtr CLocalDirectoryMge::RefreshDirectory(CLocalDirectotyPtr scan) {
    if (!scan) {
        return nullptr;
    }
    const std::wstring path = scan->Path();
    const std::string key = WideToUtf8(path);
    m_cache.erase(key);
    scan.reset();
    auto fresh = std::make_shared<CLocalDirectoty>(path);
    m_cache[key] = fresh;
    return fresh;
}

void CLocalDirectoryMge::GetLocalDisks(TLocalCadFiles& entries) {
    const DWORD mask = GetLogicalDrives();
    for (int bit = 0; bit < 26; ++bit) {
        if (!(mask & (1u << bit))) {
            continue;
        }
        const wchar_t letter = static_cast<wchar_t>(L'A' + bit);
        const std::wstring root = std::wstring(1, letter) + L":\\";
        wchar_t label[260] = {};
        std::wstring text;
        if (GetVolumeInformationW(root.c_str(), label, 260, nullptr, nullptr, nullptr, nullptr, 0) &&
            label[0]) {
            text = label;
        } else {
            text = L"本地磁盘";
        }
        auto entry = std::make_shared<TLocalCadFile>();
        entry->type = LCFT_DISK;
        entry->name = FormatW(L"%s(%c:)", text.c_str(), letter);
        entry->path = root;
        entry->typeName = text;
        entries.push_back(entry);
    }
}

TLocalCadFilePtr CLocalDirectoryMge::GetMyDocumentsItem() {
    auto entry = std::make_shared<TLocalCadFile>();
    entry->type = LCFT_DOCUMENTS;
    entry->name = L"我的文档";
    entry->path = GetDocumentsPath(nullptr) + L"\\";
    entry->typeName = L"系统文件夹";
    return entry;
}

TLocalCadFilePtr CLocalDirectoryMge::GetMyDesktopItem() {
    auto entry = std::make_shared<TLocalCadFile>();
    entry->type = LCFT_DESKTOP;
    entry->name = L"我的桌面";
    entry->path = GetDesktopDir() + L"\\";
    entry->typeName = L"系统文件夹";
    return entry;
}
