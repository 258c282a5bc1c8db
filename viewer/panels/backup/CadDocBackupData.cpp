/*
 * Keeps the list of backup copies for each drawing in memory and mirrors it in a JSON index.
 * Entries are found by a hash of the drawing's path. An entry's items run from oldest to newest:
 * trimming cuts at the front and queries read from the back, so that order must hold. Init has to
 * come before the first change, because a save rewrites the whole index from memory. AddBackup,
 * RenameDoc and Purge change the memory first and then save.
 */
#include "viewer/panels/backup/CadDocBackupData.h"

#include <json/value.h>

#include "app/JsonHelpers.h"
#include "app/Md5.h"
#include "app/StringHelpers.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Path.h"

namespace {

constexpr int kPlacementTries = 5000;

// A time text counts up to its first non-digit; one that starts with none is 0 (and so dropped).
std::uint64_t LeadingDigits(const std::string& text) {
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

std::uint64_t ReadTime(const Json::Value& value) {
    switch (value.type()) {
        case Json::stringValue:
            return LeadingDigits(value.asString());
        case Json::intValue:
        case Json::uintValue:
            // Older writers stored small numbers: a 32-bit value, as the index always read them.
            return static_cast<std::uint64_t>(
                static_cast<std::uint32_t>(value.asLargestUInt() & 0xFFFFFFFFu));
        // Either result is dropped by LoadIndex, which accepts only times above 1.
        case Json::booleanValue:
            return value.asBool() ? 1 : 0;
        default:
            return 0;  // null, real, array, object
    }
}

// Places value under key in the map, or under the next free key of up to kPlacementTries; past that
// it replaces the one at the last key tried.
template <class T>
void PlaceByTime(std::map<std::uint64_t, T>& placed, std::uint64_t key, T value) {
    std::uint64_t at = key;
    for (int tries = 0; tries < kPlacementTries; ++tries) {
        // With 100 and 101 taken, a value for 100 lands at 102. Only the map key moves; the time
        // stored in an item is left alone.
        if (placed.find(at) == placed.end()) {
            placed.emplace(at, std::move(value));
            return;
        }
        ++at;
    }
    placed[at - 1] = std::move(value);
}

std::string TimeText(std::uint64_t time) {
    return std::to_string(time);
}

}  // namespace

CCadDocBackupData::CCadDocBackupData(std::wstring folder) : m_folder(std::move(folder)) {
    if (!m_folder.empty() && m_folder.back() != L'\\' && m_folder.back() != L'/') {
        m_folder = np::WithTrailingSeparator(m_folder);
    }
}

std::wstring CCadDocBackupData::IndexPath() const {
    return m_folder + L"cdBackup.json";
}

std::wstring CCadDocBackupData::TempIndexPath() const {
    return m_folder + L"cdBackup_tmp.json";
}

// The index wins whenever it exists; the temporary file counts only when the index is missing.
// With neither file the list starts empty.
void CCadDocBackupData::Init() {
    const std::wstring index = IndexPath();
    if (PathFileExistsW(index.c_str())) {
        LoadIndex(index);
        return;
    }
    const std::wstring temp = TempIndexPath();
    if (PathFileExistsW(temp.c_str())) {
        // A rewrite stopped between the new file and the replacement: the new file is the index.
        MoveFileW(temp.c_str(), index.c_str());
        if (PathFileExistsW(index.c_str())) {
            LoadIndex(index);
        }
    }
}

// Skips what it cannot use, entry by entry, so one damaged record does not cost the rest. Copies
// whose file has gone are left out too, and vanish from the index at the next save.
void CCadDocBackupData::LoadIndex(const std::wstring& path) {
    Json::Value root;
    if (!LoadJsonFile(path, root)) {
        return;
    }
    if (!root.isObject()) {
        return;
    }
    for (const std::string& name : root.getMemberNames()) {
        const Json::Value& doc = root[name];
        if (!doc.isObject() || !doc.isMember("cadfile") || !doc.isMember("backups") ||
            !doc["cadfile"].isString() || !doc["backups"].isArray()) {
            continue;
        }
        auto entry = std::make_shared<TDocBackupItems>();
        entry->cadfile = Utf8ToWide(doc["cadfile"].asString());
        std::map<std::uint64_t, CadDocBackupItemPtr> placed;
        for (const Json::Value& copy : doc["backups"]) {
            if (!copy.isObject() || !copy.isMember("backupfile") || !copy.isMember(kBackupTimeKey)) {
                continue;
            }
            auto item = std::make_shared<CCadDocBackupItem>();
            if (!JsonGetWString(copy["backupfile"], item->path)) {
                continue;
            }
            item->time = ReadTime(copy[kBackupTimeKey]);
            if (item->time <= 1 || item->path.empty() || !PathFileExistsW(item->path.c_str())) {
                continue;
            }
            // The map sorts the copies by time whatever their order in the file, and two with the
            // same time both survive, side by side.
            PlaceByTime(placed, item->time, item);
        }
        for (auto& [time, item] : placed) {
            entry->items.push_back(item);
        }
        // The member's name is not trusted: the key is made again from the drawing's path.
        m_entries[MakeDocKey(entry->cadfile)] = entry;
    }
}

// Writes the new index in full beside the old one before touching it. If the write fails, the old
// index is still there; if the process stops after the deletion, Init finds the complete temporary
// file.
bool CCadDocBackupData::SaveIndex() {
    const std::wstring temp = TempIndexPath();
    const std::wstring index = IndexPath();
    if (PathFileExistsW(temp.c_str())) {
        DeleteFileW(temp.c_str());
    }
    Json::Value root(Json::objectValue);
    for (const auto& [key, entry] : m_entries) {
        Json::Value doc(Json::objectValue);
        doc["cadfile"] = WideToUtf8(entry->cadfile);
        Json::Value copies(Json::arrayValue);
        for (const CadDocBackupItemPtr& item : entry->items) {
            Json::Value copy(Json::objectValue);
            copy["backupfile"] = WideToUtf8(item->path);
            copy[kBackupTimeKey] = TimeText(item->time);
            copies.append(copy);
        }
        doc["backups"] = copies;
        root[WideToUtf8(key)] = doc;
    }
    if (!SaveJsonFile(temp, root)) {
        return false;
    }
    if (PathFileExistsW(index.c_str())) {
        // MoveFileW does not overwrite an existing file, so the old index has to go first.
        DeleteFileW(index.c_str());
    }
    return MoveFileW(temp.c_str(), index.c_str()) != FALSE;
}

// Lowers A to Z only, so "C:\A.DWG" and "c:\a.dwg" share a key, while other letters that differ in
// case give different keys. Saved entries are looked up by this key, and LoadIndex makes it anew
// with the same rule.
std::wstring CCadDocBackupData::MakeDocKey(const std::wstring& path) {
    std::wstring lower = path;
    for (wchar_t& c : lower) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    const std::string utf8 = WideToUtf8(lower);
    return Utf8ToWide(GetDataMd5Hex(utf8.data(), utf8.size()));
}

void CCadDocBackupData::AddBackup(const std::wstring& source, const std::wstring& backupPath,
                                  std::uint64_t time, std::int32_t kept) {
    auto item = std::make_shared<CCadDocBackupItem>();
    item->path = backupPath;
    item->time = time;
    const std::wstring key = MakeDocKey(source);
    auto found = m_entries.find(key);
    if (found != m_entries.end()) {
        std::vector<CadDocBackupItemPtr>& items = found->second->items;
        // Appended without sorting: the caller's time has to be no older than the last item's, or
        // GetBackups would stop too early.
        items.push_back(item);
        // Compared unsigned: a negative count keeps everything.
        if (static_cast<std::uint32_t>(kept) < items.size()) {
            // Drops the oldest from the front: four copies with kept = 3 lose the first one.
            items.erase(items.begin(),
                        items.end() - static_cast<std::ptrdiff_t>(static_cast<std::uint32_t>(kept)));
        }
    } else {
        auto entry = std::make_shared<TDocBackupItems>();
        entry->cadfile = source;
        entry->items.push_back(item);
        m_entries.emplace(key, entry);
    }
    SaveIndex();
}

void CCadDocBackupData::RenameDoc(const std::wstring& oldSource, const std::wstring& newSource) {
    const std::wstring oldKey = MakeDocKey(oldSource);
    const std::wstring newKey = MakeDocKey(newSource);
    auto found = m_entries.find(oldKey);
    if (found == m_entries.end()) {
        return;
    }
    std::shared_ptr<TDocBackupItems> moved = found->second;
    // Taken out before the new key is looked up. A rename that changes only the case of A to Z
    // yields the same key, and the entry then simply goes back in with its new spelling.
    m_entries.erase(found);
    moved->cadfile = newSource;
    auto target = m_entries.find(newKey);
    if (target == m_entries.end()) {
        m_entries.emplace(newKey, moved);
    } else {
        // Both drawings' copies in time order; of two with one time the moved one stays.
        std::map<std::uint64_t, CadDocBackupItemPtr> merged;
        for (const CadDocBackupItemPtr& item : target->second->items) {
            merged[item->time] = item;
        }
        for (const CadDocBackupItemPtr& item : moved->items) {
            merged[item->time] = item;
        }
        target->second->items.clear();
        for (auto& [time, item] : merged) {
            target->second->items.push_back(item);
        }
    }
    SaveIndex();
}

// A copy must pass both rules to stay: be among the newest kept, and be no older than cutOff. An
// entry that loses all its copies remains, with an empty list.
void CCadDocBackupData::Purge(std::int32_t kept, std::uint64_t cutOff) {
    bool dropped = false;
    for (auto& [key, entry] : m_entries) {
        std::vector<CadDocBackupItemPtr>& items = entry->items;
        const size_t n = items.size();
        // Index of the first copy to stay by count: 5 copies with kept = 3 give 2. A negative kept
        // turns into a huge unsigned number and gives 0, so only the age decides. The loop then
        // moves on past copies that are too old.
        size_t i = static_cast<std::uint32_t>(kept) < n ? n - static_cast<std::uint32_t>(kept) : 0;
        while (i < n && items[i]->time < cutOff) {
            ++i;
        }
        if (i > 0) {
            items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(i));
            dropped = true;
        }
    }
    if (dropped) {
        SaveIndex();
    }
}

// Appends the copies from cutOff on, newest first, without clearing out. An unknown drawing adds
// nothing.
void CCadDocBackupData::GetBackups(const std::wstring& source, std::uint64_t cutOff,
                                   std::vector<CadDocBackupItemPtr>& out) const {
    auto found = m_entries.find(MakeDocKey(source));
    if (found == m_entries.end()) {
        return;
    }
    const std::vector<CadDocBackupItemPtr>& items = found->second->items;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if ((*it)->time < cutOff) {
            // Everything further on is older still, given the order of the items.
            break;
        }
        out.push_back(*it);
    }
}

// Sorts the drawings by their newest copy and returns the latest first; one without copies counts
// as time 0 and comes near the end. PlaceByTime keeps two drawings with the same newest time from
// overwriting each other.
void CCadDocBackupData::GetBackedUpDocs(std::vector<std::wstring>& out) const {
    std::map<std::uint64_t, std::wstring> placed;
    for (const auto& [key, entry] : m_entries) {
        const std::uint64_t newest = entry->items.empty() ? 0 : entry->items.back()->time;
        PlaceByTime(placed, newest, entry->cadfile);
    }
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        out.push_back(it->second);
    }
}
