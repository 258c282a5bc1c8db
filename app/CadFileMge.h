// The drawing record store: recent drawings, favourites, thumbnail records and T3 conversion records,
// kept in two SQLite databases in the data folder's "DB" folder and shared by every running instance.
// A named mutex serialises all operations of all instances; a 48-byte named shared block holds one
// change stamp per table so that an instance notices at its next operation that another changed a
// table, and reloads its memory copy.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/ConfigMgrBase.h"
#include "platform/core/WinTypes.h"

// Milliseconds since 1601-01-01 00:00 of the local clock: the record and stamp unit.
std::int64_t GetLocalTimeMs();

class CCadFileInfo {
public:
    // A record from stored values; the wide path is derived from the UTF-8 path.
    CCadFileInfo(const std::string& id, const std::string& pathUtf8, std::int64_t time, int collected);

    const std::string& GetID() const { return m_id; }
    const std::wstring& GetPath() const { return m_path; }
    std::string GetPathUtf8(bool upper) const;
    std::int64_t GetTime() const { return m_time; }
    int GetCollected() const { return m_collected; }

private:
    friend std::shared_ptr<CCadFileInfo> MakeCadFileInfo(const std::wstring& path, int collected);
    std::string m_id;
    std::wstring m_path;
    std::string m_pathUtf8;
    std::int64_t m_time = 0;
    int m_collected = 0;
};
using CCadFileInfoPtr = std::shared_ptr<CCadFileInfo>;
using TCadFileInfos = std::list<CCadFileInfoPtr>;

// The record key of a path: its UTF-8 form with only a-z upper-cased.
std::string MakeCadFileId(const std::wstring& path);
// A record of the path with the current time.
CCadFileInfoPtr MakeCadFileInfo(const std::wstring& path, int collected);

class CCadThumImageInfo {
public:
    CCadThumImageInfo(const std::wstring& key, const std::wstring& file, const std::wstring& md5,
                      const std::wstring& imgPath);
    CCadThumImageInfo(std::string key, std::string file, std::string md5, std::string imgPath)
        : ID(std::move(key)), File(std::move(file)), MD5(std::move(md5)), ImgPath(std::move(imgPath)) {}

    std::string ID;
    std::string File;
    std::string MD5;
    std::string ImgPath;
};
using CCadThumImageInfoPtr = std::shared_ptr<CCadThumImageInfo>;
using TCadThumImageInfos = std::unordered_map<std::string, CCadThumImageInfoPtr>;

enum CadFileMgeEvent {
    BrowseAdded = 0,
    BrowseRemoved = 1,
    BrowseCleared = 2,
    CollectionAdded = 3,
    CollectionRemoved = 4,
    CollectionCleared = 5,
    ThumImgSet = 6,
    ThumImgRemoved = 7,
};
using CadFileMgeObserver = std::function<void(CadFileMgeEvent, const std::wstring&)>;

// Where the store keeps its files and which named objects it shares; the defaults are the program's.
// Tests give their own folders, names and clock.
struct TCadFileMgeSetup {
    std::wstring dbFolder;        // empty: "DB" in the data folder
    std::wstring templateFolder;  // empty: the program folder
    std::wstring mutexName = L"qz_cad_file_mananger_mutex";
    std::wstring shareName = L"qz_cad_file_mananger_share_buf";
    std::function<std::int64_t()> clock;  // empty: GetLocalTimeMs
    DWORD lockTimeoutMs = 30000;
};

class CCadFileMge : public CSingletonBase<CCadFileMge> {
public:
    CCadFileMge();
    explicit CCadFileMge(const TCadFileMgeSetup& setup);
    ~CCadFileMge() override;
    CCadFileMge(const CCadFileMge&) = delete;
    CCadFileMge& operator=(const CCadFileMge&) = delete;

    // The program's store: made by the viewer at start-up (the first call), deleted at exit.
    static CCadFileMge* GetInstance();
    // The program's store when the viewer has made it, else null: code that may run outside the viewer
    // (tests, other work modes) records drawings only where there is a store.
    static CCadFileMge* Existing();
    // Deletes the program's store (the viewer at exit); Existing() answers null afterwards.
    static void DestroyInstance();

    static constexpr std::int64_t kT3RecordLifeMs = 2678400000LL;  // 31 days
    static constexpr std::uint64_t kContentKeyBudget = 4194304;

    void AddBrowseRecord(const std::wstring& path);
    void RemoveBrowseRecord(const CCadFileInfoPtr& record);
    void RemoveBrowseRecordByPath(const std::wstring& path);
    void ClearBrowseRecords();
    void GetBrowseRecords(TCadFileInfos& out);
    bool IsInBrowseRecords(const std::wstring& path);

    void AddCollectionRecord(const std::wstring& path);
    void RemoveCollectionRecord(const CCadFileInfoPtr& record);
    void RemoveCollectionRecordByPath(const std::wstring& path);
    void ClearCollectionRecords();
    void GetCollectionRecords(TCadFileInfos& out);
    bool IsCollected(const std::wstring& path);

    void SetThumImgRecord(const std::string& key, const std::wstring& file, const std::wstring& md5,
                          const std::wstring& imgPath);
    void RemoveThumImgRecord(const std::string& key);
    void GetThumImgRecords(TCadThumImageInfos& out);

    void AddT3Record(const std::wstring& source, const std::wstring& converted);
    std::wstring FindT3Record(const std::wstring& source);
    void RemoveT3Record(const std::wstring& source);
    void PurgeExpiredT3Records(std::vector<std::wstring>& files);

    // An observer stores its callback under its own address (replacing an earlier one) and removes
    // it before it goes away.
    void SetObserver(const void* observer, CadFileMgeObserver callback);
    void RemoveObserver(const void* observer);

    // The content key of a drawing: sampled MD5 of at most 4 MiB; empty for an empty or unreadable file.
    static std::string ContentKey(const std::wstring& path);
    // Creates the tables the store needs in a database file (the build makes the templates with it).
    static bool CreateTables(const std::string& nativeDbPath, bool t3);

    const std::string& BrowseDbPath() const { return m_cfrPath; }
    const std::string& T3DbPath() const { return m_t3Path; }

private:
    class CLock;
    enum Table { kBrowse = 0, kCollection = 1, kThumb = 2 };

    std::int64_t Now() const;
    void Refresh(Table table);
    void Load(Table table);
    void Stamp(Table table, std::int64_t value);
    void Notify(CadFileMgeEvent event, const std::wstring& path);
    std::int64_t StoredTime(std::int64_t recordTime) const;
    void AddRecord(Table table, const std::wstring& path);
    void RemoveRecord(Table table, const CCadFileInfoPtr& record);
    void ClearRecords(Table table);

    TCadFileMgeSetup m_setup;
    HANDLE m_mutex = nullptr;
    HANDLE m_mapping = nullptr;
    void* m_view = nullptr;
    std::int64_t m_localStamps[3] = {0, 0, 0};
    std::int64_t* m_stamps = m_localStamps;
    std::int64_t m_cached[3] = {0, 0, 0};

    std::mutex m_observerLock;
    std::vector<std::pair<const void*, CadFileMgeObserver>> m_observers;

    std::string m_cfrPath;
    std::string m_t3Path;
    std::int64_t m_lastTime = 0;

    TCadFileInfos m_browse;
    TCadFileInfos m_collection;
    std::unordered_map<std::string, CCadFileInfoPtr> m_collectionIndex;
    TCadThumImageInfos m_thumbs;
};

namespace np_test {
// Receives every log line of the record stores as well as the debug log (tests read them here).
void SetCadFileMgeLogSink(std::function<void(const std::wstring&)> sink);
}  // namespace np_test
