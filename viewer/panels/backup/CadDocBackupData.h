// The backup index: for every drawing, named by the path it is known by, the list of its backup copies
// with their times. Read once when the backup manager is made and rewritten whole after every change,
// as cdBackup.json in the user data folder (through cdBackup_tmp.json). UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One backup copy. The size is read by the records window the first time it shows the copy.
class CCadDocBackupItem {
public:
    std::wstring path;
    std::uint64_t time = 0;  // milliseconds since 1601-01-01 00:00 local time
    std::int64_t size = 0;
    bool sizeRead = false;
};
using CadDocBackupItemPtr = std::shared_ptr<CCadDocBackupItem>;

// One drawing: its path and its copies, oldest first.
struct TDocBackupItems {
    std::wstring cadfile;
    std::vector<CadDocBackupItemPtr> items;
};

class CCadDocBackupData {
public:
    // folder: where the index lives; a separator is added when it has none at its end.
    explicit CCadDocBackupData(std::wstring folder);

    // Reads cdBackup.json, or completes an interrupted rewrite from cdBackup_tmp.json.
    void Init();
    // Adds the entries of the file to those already held.
    void LoadIndex(const std::wstring& path);
    // False when the new index could not be written (the previous file stays).
    bool SaveIndex();

    // The MD5 (lower-case hex) of the UTF-8 path with A-Z lower-cased: one drawing written in other
    // letter cases shares its key, written with other separators it does not.
    static std::wstring MakeDocKey(const std::wstring& path);

    void AddBackup(const std::wstring& source, const std::wstring& backupPath, std::uint64_t time,
                   std::int32_t kept);
    void RenameDoc(const std::wstring& oldSource, const std::wstring& newSource);
    void Purge(std::int32_t kept, std::uint64_t cutOff);
    // The drawing's copies made at cutOff or later, newest first.
    void GetBackups(const std::wstring& source, std::uint64_t cutOff,
                    std::vector<CadDocBackupItemPtr>& out) const;
    // Every drawing of the index, the one with the newest copy first.
    void GetBackedUpDocs(std::vector<std::wstring>& out) const;

    const std::wstring& Folder() const { return m_folder; }
    std::wstring IndexPath() const;
    std::wstring TempIndexPath() const;
    const std::map<std::wstring, std::shared_ptr<TDocBackupItems>>& Entries() const { return m_entries; }

private:
    std::wstring m_folder;
    std::map<std::wstring, std::shared_ptr<TDocBackupItems>> m_entries;
};

// The key of a copy's time in the index: the word and two TABs, as every index file has it.
inline constexpr const char* kBackupTimeKey = "backuptime\t\t";
