#include "app/CadFileMge.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "app/DebugLog.h"
#include "app/Md5.h"
#include "app/PathHelpers.h"
#include "app/StringHelpers.h"
#include "platform/core/FileSystem.h"
#include "platform/core/KernelObjects.h"
#include "platform/core/Path.h"
#include "platform/core/PathKey.h"
#include "platform/core/Time.h"

namespace {

constexpr DWORD kShareBufSize = 48;

std::mutex g_sinkLock;
std::function<void(const std::wstring&)> g_sink;

void Log(const std::wstring& text) {
    LogDebugLine(L"%s", text.c_str());
    std::function<void(const std::wstring&)> sink;
    {
        std::lock_guard<std::mutex> guard(g_sinkLock);
        sink = g_sink;
    }
    if (sink) {
        sink(text);
    }
}

const char* const kCfrSchema =
    "CREATE TABLE IF NOT EXISTS browse(ID text, File text, Timestamp integer);"
    "CREATE TABLE IF NOT EXISTS collection(ID text, File text, Timestamp integer);"
    "CREATE TABLE IF NOT EXISTS thumimg(ID text, File text, MD5 text, ImgPath text);";
const char* const kT3Schema = "CREATE TABLE IF NOT EXISTS rec(md5 text, file text, timestamp integer);";

// One connection for one operation. Opening also gives a file without the tables (a missing template,
// an empty file of an earlier start) the tables, so the records of this and later runs are kept.
class CDb {
public:
    CDb(const std::string& path, bool t3) {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            Fail("open");
            sqlite3_close(m_db);
            m_db = nullptr;
            return;
        }
        sqlite3_busy_timeout(m_db, 5000);
        if (!Exec(t3 ? kT3Schema : kCfrSchema)) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }
    ~CDb() { sqlite3_close(m_db); }
    CDb(const CDb&) = delete;
    CDb& operator=(const CDb&) = delete;

    bool Ok() const { return m_db != nullptr; }

    bool Exec(const char* sql) {
        if (!m_db || sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            Fail(sql);
            return false;
        }
        return true;
    }

    // A statement whose "?" are bound in order to the values (text or 64-bit integers), stepped to the
    // end; each row goes to onRow.
    struct TValue {
        TValue(const std::string& t) : text(&t) {}
        TValue(std::int64_t n) : number(n) {}
        const std::string* text = nullptr;
        std::int64_t number = 0;
    };
    bool Run(const char* sql, std::initializer_list<TValue> values,
             const std::function<void(sqlite3_stmt*)>& onRow = {}) {
        if (!m_db) {
            return false;
        }
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            Fail(sql);
            return false;
        }
        int index = 1;
        for (const TValue& v : values) {
            if (v.text) {
                sqlite3_bind_text(stmt, index, v.text->data(), static_cast<int>(v.text->size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(stmt, index, v.number);
            }
            ++index;
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (onRow) {
                onRow(stmt);
            }
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) {
            Fail(sql);
            return false;
        }
        return true;
    }

    // Runs work inside one transaction: all of it is kept or none.
    bool Transaction(const std::function<bool()>& work) {
        if (!Exec("BEGIN IMMEDIATE")) {
            return false;
        }
        if (work() && Exec("COMMIT")) {
            return true;
        }
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }

private:
    void Fail(const char* what) {
        Log(L"Cad file manager:sqlite fail " + Utf8ToWide(what) + L": " +
            Utf8ToWide(m_db ? sqlite3_errmsg(m_db) : "no connection"));
    }

    sqlite3* m_db = nullptr;
};

std::string ColumnText(sqlite3_stmt* stmt, int column, bool* present) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    if (!text) {
        *present = false;
        return {};
    }
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

const char* const kTableNames[3] = {"browse", "collection", "thumimg"};

void EraseFirst(TCadFileInfos& list, const std::string& id) {
    auto same = std::find_if(list.begin(), list.end(), [&](const CCadFileInfoPtr& r) { return r->GetID() == id; });
    if (same != list.end()) {
        list.erase(same);
    }
}

}  // namespace

namespace np_test {
void SetCadFileMgeLogSink(std::function<void(const std::wstring&)> sink) {
    std::lock_guard<std::mutex> guard(g_sinkLock);
    g_sink = std::move(sink);
}
}  // namespace np_test

std::int64_t GetLocalTimeMs() {
    FILETIME utc{};
    FILETIME local{};
    GetSystemTimeAsFileTime(&utc);
    FileTimeToLocalFileTime(&utc, &local);
    return static_cast<std::int64_t>(np::FileTimeToU64(local) / 10000);
}

std::string MakeCadFileId(const std::wstring& path) {
    return WideToUtf8(np::PathKey(path));
}

CCadFileInfo::CCadFileInfo(const std::string& id, const std::string& pathUtf8, std::int64_t time, int collected)
    : m_id(id), m_path(Utf8ToWide(pathUtf8)), m_pathUtf8(pathUtf8), m_time(time), m_collected(collected) {}

std::string CCadFileInfo::GetPathUtf8(bool upper) const {
    return upper ? m_id : m_pathUtf8;
}

CCadFileInfoPtr MakeCadFileInfo(const std::wstring& path, int collected) {
    auto info = std::make_shared<CCadFileInfo>(MakeCadFileId(path), WideToUtf8(path), GetLocalTimeMs(), collected);
    info->m_path = path;
    return info;
}

CCadThumImageInfo::CCadThumImageInfo(const std::wstring& key, const std::wstring& file, const std::wstring& md5,
                                     const std::wstring& imgPath)
    : ID(WideToUtf8(key)), File(WideToUtf8(file)), MD5(WideToUtf8(md5)), ImgPath(WideToUtf8(imgPath)) {}

// The cross-process lock of one operation. A mutex abandoned by a dead instance counts as taken; a
// wait that runs out fails the operation rather than running it unguarded.
class CCadFileMge::CLock {
public:
    explicit CLock(const CCadFileMge& store) : m_mutex(store.m_mutex) {
        if (!m_mutex) {
            m_ok = true;  // no mutex at all: this instance runs without one, as logged at start
            return;
        }
        const DWORD wait = WaitForSingleObject(m_mutex, store.m_setup.lockTimeoutMs);
        m_owned = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
        m_ok = m_owned;
        if (!m_ok) {
            Log(L"Cad file manager:lock wait fail, operation not run");
        }
    }
    ~CLock() { Release(); }
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

    bool Ok() const { return m_ok; }
    void Release() {
        if (m_owned) {
            ReleaseMutex(m_mutex);
            m_owned = false;
        }
    }

private:
    HANDLE m_mutex;
    bool m_owned = false;
    bool m_ok = false;
};

namespace {
std::atomic<CCadFileMge*> g_instance{nullptr};
}  // namespace

CCadFileMge* CCadFileMge::GetInstance() {
    if (!g_instance.load()) {
        g_instance = new CCadFileMge();
    }
    return g_instance.load();
}

CCadFileMge* CCadFileMge::Existing() {
    return g_instance.load();
}

void CCadFileMge::DestroyInstance() {
    delete g_instance.exchange(nullptr);
}

CCadFileMge::CCadFileMge() : CCadFileMge(TCadFileMgeSetup{}) {}

CCadFileMge::CCadFileMge(const TCadFileMgeSetup& setup) : m_setup(setup) {
    m_mutex = CreateMutexW(nullptr, FALSE, m_setup.mutexName.c_str());
    if (!m_mutex) {
        Log(L"Cad file manager:create mutex fail");
    }
    CLock lock(*this);

    bool created = false;
    m_mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, m_setup.shareName.c_str());
    if (m_mapping) {
        Log(L"Cad file manager:share buf is existed");
    } else {
        Log(L"Cad file manager:create new share buf");
        SetLastError(0);
        m_mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kShareBufSize,
                                       m_setup.shareName.c_str());
        if (!m_mapping) {
            Log(L"Cad file manager:create new share buf fail");
        } else {
            // Another instance may have made it between our open and create: then its stamps stand.
            created = GetLastError() != ERROR_ALREADY_EXISTS;
        }
    }
    if (m_mapping) {
        m_view = MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, kShareBufSize);
        if (!m_view) {
            Log(L"Cad file manager:map view fail of share buf");
        } else {
            m_stamps = static_cast<std::int64_t*>(m_view);
            if (created) {
                const std::int64_t now = Now();
                for (int i = 0; i < 3; ++i) {
                    m_stamps[i] = now;
                }
            }
        }
    }

    std::wstring folder = m_setup.dbFolder.empty() ? GetDataDirPath(L"DB") : m_setup.dbFolder;
    if (!PathIsDirectoryW(folder.c_str())) {
        DeleteFileW(folder.c_str());
        SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    }
    const std::wstring cfr = CombinePath(folder, L"cadfilerecords.db");
    const std::wstring t3 = CombinePath(folder, L"t3recorder.db");
    auto templatePath = [&](const wchar_t* name) {
        return m_setup.templateFolder.empty() ? GetExeDirPath(name) : CombinePath(m_setup.templateFolder, name);
    };
    if (!PathFileExistsW(cfr.c_str())) {
        CopyFileW(templatePath(L"cfrmodel.db").c_str(), cfr.c_str(), TRUE);
    }
    if (!PathFileExistsW(t3.c_str())) {
        CopyFileW(templatePath(L"t3rmodel.db").c_str(), t3.c_str(), TRUE);
    }
    m_cfrPath = ToNativePath(cfr);
    m_t3Path = ToNativePath(t3);

    if (lock.Ok()) {
        for (Table table : {kBrowse, kCollection, kThumb}) {
            Load(table);
            m_cached[table] = m_stamps[table];
        }
    }
    // Without the lock nothing is loaded and the cached stamps stay 0, so the next operation that gets
    // the lock reloads every table another instance has stamped.
}

CCadFileMge::~CCadFileMge() {
    CCadFileMge* self = this;
    g_instance.compare_exchange_strong(self, nullptr);
    if (m_view) {
        UnmapViewOfFile(m_view);
    }
    if (m_mapping) {
        CloseHandle(m_mapping);
    }
    if (m_mutex) {
        CloseHandle(m_mutex);
    }
}

std::int64_t CCadFileMge::Now() const {
    return m_setup.clock ? m_setup.clock() : GetLocalTimeMs();
}

std::string CCadFileMge::ContentKey(const std::wstring& path) {
    return GetFileSampledMd5Hex(path, kContentKeyBudget);
}

bool CCadFileMge::CreateTables(const std::string& nativeDbPath, bool t3) {
    return CDb(nativeDbPath, t3).Ok();
}

void CCadFileMge::Load(Table table) {
    CDb db(m_cfrPath, false);
    if (table == kThumb) {
        m_thumbs.clear();
        db.Run("SELECT ID,File,MD5,ImgPath FROM thumimg", {}, [&](sqlite3_stmt* stmt) {
            bool present = true;
            std::string id = ColumnText(stmt, 0, &present);
            std::string file = ColumnText(stmt, 1, &present);
            std::string md5 = ColumnText(stmt, 2, &present);
            std::string img = ColumnText(stmt, 3, &present);
            if (present) {
                m_thumbs[id] = std::make_shared<CCadThumImageInfo>(id, std::move(file), std::move(md5), std::move(img));
            }
        });
        return;
    }
    const bool collection = table == kCollection;
    TCadFileInfos& list = collection ? m_collection : m_browse;
    list.clear();
    if (collection) {
        m_collectionIndex.clear();
    }
    const std::string sql =
        std::string("SELECT ID,File,Timestamp FROM ") + kTableNames[table] + " ORDER BY Timestamp DESC";
    db.Run(sql.c_str(), {}, [&](sqlite3_stmt* stmt) {
        bool present = true;
        std::string id = ColumnText(stmt, 0, &present);
        std::string file = ColumnText(stmt, 1, &present);
        if (!present) {
            return;
        }
        auto info = std::make_shared<CCadFileInfo>(id, file, sqlite3_column_int64(stmt, 2), collection ? 1 : 0);
        list.push_back(info);
        if (collection) {
            m_collectionIndex.emplace(id, info);
        }
    });
}

void CCadFileMge::Refresh(Table table) {
    if (m_cached[table] < m_stamps[table]) {
        static const wchar_t* const kNames[3] = {L"browse", L"collection", L"thumimg"};
        Log(std::wstring(L"Cad file manager:other change ") + kNames[table] + L" record");
        Load(table);
        m_cached[table] = m_stamps[table];
    }
}

void CCadFileMge::Stamp(Table table, std::int64_t value) {
    m_cached[table] = value;
    m_stamps[table] = value;
}

void CCadFileMge::Notify(CadFileMgeEvent event, const std::wstring& path) {
    std::vector<CadFileMgeObserver> callbacks;
    {
        std::lock_guard<std::mutex> guard(m_observerLock);
        for (const auto& entry : m_observers) {
            callbacks.push_back(entry.second);
        }
    }
    for (const auto& callback : callbacks) {
        callback(event, path);
    }
}

void CCadFileMge::SetObserver(const void* observer, CadFileMgeObserver callback) {
    std::lock_guard<std::mutex> guard(m_observerLock);
    for (auto& entry : m_observers) {
        if (entry.first == observer) {
            entry.second = std::move(callback);
            return;
        }
    }
    m_observers.emplace_back(observer, std::move(callback));
}

void CCadFileMge::RemoveObserver(const void* observer) {
    std::lock_guard<std::mutex> guard(m_observerLock);
    m_observers.erase(std::remove_if(m_observers.begin(), m_observers.end(),
                                     [&](const auto& entry) { return entry.first == observer; }),
                      m_observers.end());
}

std::int64_t CCadFileMge::StoredTime(std::int64_t recordTime) const {
    // Times only go forward: a clock set back stores just after the last record.
    return recordTime < m_lastTime ? m_lastTime + 1 : recordTime;
}

void CCadFileMge::AddRecord(Table table, const std::wstring& path) {
    const bool collection = table == kCollection;
    const auto record = std::make_shared<CCadFileInfo>(MakeCadFileId(path), WideToUtf8(path), Now(), collection ? 1 : 0);
    CLock lock(*this);
    if (!lock.Ok()) {
        return;
    }
    Refresh(table);
    const std::int64_t stored = StoredTime(record->GetTime());
    const std::string& id = record->GetID();
    const std::string file = record->GetPathUtf8(false);
    CDb db(m_cfrPath, false);
    const std::string del = std::string("DELETE FROM ") + kTableNames[table] + " WHERE ID=?";
    const std::string ins = std::string("insert into ") + kTableNames[table] + " values(?,?,?)";
    const bool written = db.Ok() && db.Transaction([&] {
        return db.Run(del.c_str(), {id}) && db.Run(ins.c_str(), {id, file, stored});
    });
    if (!written) {
        Log(std::wstring(L"Cad file manager:add record not stored: ") + path);
        return;
    }
    m_lastTime = stored;
    TCadFileInfos& list = collection ? m_collection : m_browse;
    EraseFirst(list, id);
    list.push_front(record);
    if (collection) {
        m_collectionIndex[id] = record;
    }
    Stamp(table, stored);
    lock.Release();
    Notify(collection ? CollectionAdded : BrowseAdded, path);
}

void CCadFileMge::RemoveRecord(Table table, const CCadFileInfoPtr& record) {
    const bool collection = table == kCollection;
    CLock lock(*this);
    if (!lock.Ok()) {
        return;
    }
    Refresh(table);
    const std::string& id = record->GetID();
    CDb db(m_cfrPath, false);
    const std::string del = std::string("DELETE FROM ") + kTableNames[table] + " WHERE ID=?";
    if (!db.Run(del.c_str(), {id})) {
        Log(std::wstring(L"Cad file manager:remove record not stored: ") + record->GetPath());
        return;
    }
    TCadFileInfos& list = collection ? m_collection : m_browse;
    EraseFirst(list, id);
    if (collection) {
        m_collectionIndex.erase(id);
    }
    Stamp(table, Now());
    lock.Release();
    Notify(collection ? CollectionRemoved : BrowseRemoved, record->GetPath());
}

void CCadFileMge::ClearRecords(Table table) {
    const bool collection = table == kCollection;
    CLock lock(*this);
    if (!lock.Ok()) {
        return;
    }
    CDb db(m_cfrPath, false);
    if (!db.Exec(collection ? "DELETE FROM collection" : "DELETE FROM browse")) {
        Log(L"Cad file manager:clear records not stored");
        return;
    }
    if (collection) {
        m_collection.clear();
        m_collectionIndex.clear();
    } else {
        m_browse.clear();
    }
    Stamp(table, Now());
    lock.Release();
    Notify(collection ? CollectionCleared : BrowseCleared, std::wstring());
}

void CCadFileMge::AddBrowseRecord(const std::wstring& path) {
    AddRecord(kBrowse, path);
}

void CCadFileMge::RemoveBrowseRecord(const CCadFileInfoPtr& record) {
    RemoveRecord(kBrowse, record);
}

void CCadFileMge::RemoveBrowseRecordByPath(const std::wstring& path) {
    RemoveRecord(kBrowse, MakeCadFileInfo(path, 0));
}

void CCadFileMge::ClearBrowseRecords() {
    ClearRecords(kBrowse);
}

void CCadFileMge::GetBrowseRecords(TCadFileInfos& out) {
    CLock lock(*this);
    if (!lock.Ok()) {
        return;
    }
    Refresh(kBrowse);
    Refresh(kCollection);
    for (const auto& record : m_browse) {
        if (m_collectionIndex.count(record->GetID())) {
            out.push_back(std::make_shared<CCadFileInfo>(record->GetID(), record->GetPathUtf8(false), record->GetTime(), 1));
        } else {
            out.push_back(record);
        }
    }
}

bool CCadFileMge::IsInBrowseRecords(const std::wstring& path) {
    const std::string id = MakeCadFileId(path);
    CLock lock(*this);
    if (!lock.Ok()) {
        return false;
    }
    Refresh(kBrowse);
    return std::any_of(m_browse.begin(), m_browse.end(), [&](const CCadFileInfoPtr& r) { return r->GetID() == id; });
}

void CCadFileMge::AddCollectionRecord(const std::wstring& path) {
    AddRecord(kCollection, path);
}

void CCadFileMge::RemoveCollectionRecord(const CCadFileInfoPtr& record) {
    RemoveRecord(kCollection, record);
}

void CCadFileMge::RemoveCollectionRecordByPath(const std::wstring& path) {
    RemoveRecord(kCollection, MakeCadFileInfo(path, 1));
}

void CCadFileMge::ClearCollectionRecords() {
    ClearRecords(kCollection);
}

void CCadFileMge::GetCollectionRecords(TCadFileInfos& out) {
    CLock lock(*this);
    if (!lock.Ok()) {
        return;
    }
    Refresh(kCollection);
    out.insert(out.end(), m_collection.begin(), m_collection.end());
}

bool CCadFileMge::IsCollected(const std::wstring& path) {
    const std::string id = MakeCadFileId(path);
    CLock lock(*this);
    if (!lock.Ok()) {
        return false;
    }
    Refresh(kCollection);
    return m_collectionIndex.count(id) != 0;
}

void CCadFileMge::SetThumImgRecord(const std::string& key, const std::wstring& file, const std::wstring& md5,
                                   const std::wstring& imgPath) {
    auto record = std::make_shared<CCadThumImageInfo>(key, WideToUtf8(file), WideToUtf8(md5), WideToUtf8(imgPath));
    if (record->MD5.empty()) {
        // A drawing that cannot be read has no content to match a thumbnail against.
        Log(std::wstring(L"Cad file manager:thumbnail without content key not stored: ") + file);
        return;
    }
    CLock lock(*this);
    if (!lock.Ok()) {
        return;
    }
    Refresh(kThumb);
    CDb db(m_cfrPath, false);
    const bool written = db.Ok() && db.Transaction([&] {
        return db.Run("DELETE FROM thumimg WHERE ID=?", {key}) &&
               db.Run("insert into thumimg values(?,?,?,?)", {record->ID, record->File, record->MD5, record->ImgPath});
    });
    if (!written) {
        Log(std::wstring(L"Cad file manager:thumbnail record not stored: ") + file);
        return;
    }
    m_thumbs[key] = record;
    Stamp(kThumb, Now());
    lock.Release();
    Notify(ThumImgSet, file);
}

void CCadFileMge::RemoveThumImgRecord(const std::string& key) {
    CLock lock(*this);
    if (!lock.Ok()) {
        return;
    }
    Refresh(kThumb);
    CDb db(m_cfrPath, false);
    if (!db.Run("DELETE FROM thumimg WHERE ID=?", {key})) {
        Log(L"Cad file manager:thumbnail record removal not stored");
        return;
    }
    std::wstring file;
    auto found = m_thumbs.find(key);
    if (found != m_thumbs.end()) {
        file = Utf8ToWide(found->second->File);
        m_thumbs.erase(found);
    }
    Stamp(kThumb, Now());
    lock.Release();
    Notify(ThumImgRemoved, file);
}

void CCadFileMge::GetThumImgRecords(TCadThumImageInfos& out) {
    CLock lock(*this);
    if (!lock.Ok()) {
        return;
    }
    Refresh(kThumb);
    out = m_thumbs;
}

void CCadFileMge::AddT3Record(const std::wstring& source, const std::wstring& converted) {
    const std::string key = ContentKey(source);
    const std::int64_t now = Now();
    if (key.empty()) {
        Log(std::wstring(L"Cad file manager:T3 record without content key not stored: ") + source);
        return;
    }
    const std::string file = WideToUtf8(converted);
    CLock lock(*this);
    if (!lock.Ok()) {
        return;
    }
    CDb db(m_t3Path, true);
    const bool written = db.Ok() && db.Transaction([&] {
        return db.Run("DELETE FROM rec WHERE md5=?", {key}) && db.Run("insert into rec values(?,?,?)", {key, file, now});
    });
    if (!written) {
        Log(std::wstring(L"Cad file manager:T3 record not stored: ") + source);
    }
}

std::wstring CCadFileMge::FindT3Record(const std::wstring& source) {
    const std::string key = ContentKey(source);
    if (key.empty()) {
        return {};
    }
    CLock lock(*this);
    if (!lock.Ok()) {
        return {};
    }
    CDb db(m_t3Path, true);
    std::string file;
    bool found = false;
    db.Run("SELECT md5,file FROM rec WHERE md5=?", {key}, [&](sqlite3_stmt* stmt) {
        bool present = true;
        std::string text = ColumnText(stmt, 1, &present);
        if (present && !found) {
            file = std::move(text);
            found = true;
        }
    });
    return Utf8ToWide(file);
}

void CCadFileMge::RemoveT3Record(const std::wstring& source) {
    const std::string key = ContentKey(source);
    if (key.empty()) {
        return;
    }
    CLock lock(*this);
    if (!lock.Ok()) {
        return;
    }
    CDb db(m_t3Path, true);
    db.Run("DELETE FROM rec WHERE md5=?", {key});
}

void CCadFileMge::PurgeExpiredT3Records(std::vector<std::wstring>& files) {
    const std::int64_t threshold = Now() - kT3RecordLifeMs;
    CLock lock(*this);
    if (!lock.Ok()) {
        return;
    }
    CDb db(m_t3Path, true);
    size_t found = 0;
    db.Run("SELECT md5,file FROM rec WHERE timestamp<?", {threshold}, [&](sqlite3_stmt* stmt) {
        bool present = true;
        std::string text = ColumnText(stmt, 1, &present);
        if (present) {
            files.push_back(Utf8ToWide(text));
            ++found;
        }
    });
    if (found > 0) {
        db.Run("DELETE FROM rec WHERE timestamp<?", {threshold});
    }
}
