#include "broker/worker/PinnedRetryQueue.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "broker/worker/Base64.h"
#include "platform/system/Entries.h"

namespace np::broker::worker {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRecordsName = "Records";

// Protected: owned by the administrators' stand-in (our effective user), a real folder, writable
// by the owner only and readable by users; the value file likewise.
bool HasProtectedSecurity(const std::string& path, bool folder) {
    const sys::TEntryInfo entry = sys::EntryInfo(path);
    const unsigned expected = folder ? 0755u : 0644u;
    return entry.exists && (folder ? entry.directory : entry.regular) && entry.owner == sys::EffectiveUser() &&
           entry.mode == expected && (folder || entry.links == 1);
}

}  // namespace

sys::TStatus CPinnedRetryQueue::OpenProtectedKey() {
    for (int round = 0; round < 3; ++round) {
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(m_key, ec);
        if (fs::exists(status)) {
            const std::string records = m_key + "/" + kRecordsName;
            bool safe = HasProtectedSecurity(m_key, true);
            if (safe) {
                // The key holds only its one value.
                for (const auto& e : fs::directory_iterator(m_key, ec)) {
                    if (e.path().filename() != kRecordsName ||
                        !HasProtectedSecurity(e.path().string(), false)) {
                        safe = false;
                    }
                }
            }
            if (safe) {
                return {};
            }
            // Someone changed the key: nothing in it can be trusted; start from an empty one.
            fs::remove_all(m_key, ec);
            continue;
        }
        fs::create_directories(fs::path(m_key).parent_path(), ec);
        if (!sys::MakeFolder(m_key, 0755).Ok()) {
            continue;
        }
        sys::SetMode(m_key, 0755);
        if (HasProtectedSecurity(m_key, true)) {
            sys::RemoveEntry(m_key + "/" + kRecordsName);
            return {};
        }
    }
    return {"failed to create a protected empty pinned-file registry queue"};
}

std::vector<std::string> CPinnedRetryQueue::ReadRecords() {
    std::vector<std::string> records;
    std::ifstream in(m_key + "/" + kRecordsName, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) {
            records.push_back(line);
        }
    }
    return records;
}

std::vector<std::string> CPinnedRetryQueue::Records() {
    if (!OpenProtectedKey().Ok()) {
        return {};
    }
    return ReadRecords();
}

sys::TStatus CPinnedRetryQueue::SaveRecords(std::vector<std::string> records) {
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    if (records.size() > kMaxPinnedRecords) {
        return {"pending pinned-file record count exceeds 2048"};
    }
    const std::string target = m_key + "/" + kRecordsName;
    if (records.empty()) {
        sys::RemoveEntry(target);
        return {};
    }
    const std::string temp = target + ".new";
    sys::RemoveEntry(temp);
    std::string text;
    for (const auto& r : records) {
        text += r + "\n";
    }
    sys::TStatus st = sys::WriteNewFileDurably(temp, text, 0644);
    if (st.Ok()) {
        st = sys::RenameEntry(temp, target);
    }
    if (!st.Ok()) {
        sys::RemoveEntry(temp);
        return {"write pinned-file records: " + st.error};
    }
    return {};
}

bool CPinnedRetryQueue::Queue(const std::string& path) {
    auto comps = sys::SplitDrivePath(path);
    static const char* kDevices[] = {"CON", "PRN", "AUX", "NUL"};
    std::string failure;
    if (!comps.Ok()) {
        failure = comps.error;
    } else {
        std::string stem = comps.value.back().substr(0, comps.value.back().find('.'));
        for (char& c : stem) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        const bool numbered = stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) &&
                              stem[3] >= '1' && stem[3] <= '9';
        if (numbered || std::find(std::begin(kDevices), std::end(kDevices), stem) != std::end(kDevices)) {
            failure = "path names a reserved device: " + path;
        }
    }
    if (failure.empty()) {
        auto token = m_files.CapturePinnedIdentity(path);
        if (!token.Ok()) {
            failure = token.error;
        } else if (token.value.empty()) {
            m_events.Write("files", "persist-pinned-file-retry", path, "not-persisted",
                           "target is absent or an ordinary directory; no pathname-only retry was persisted");
            return false;
        } else if (sys::TStatus key = OpenProtectedKey(); !key.Ok()) {
            failure = key.error;
        } else {
            std::map<std::string, std::string> byPath;
            for (const auto& r : ReadRecords()) {
                byPath[r.substr(0, r.find('|'))] = r;
            }
            const std::string encoded = Base64Encode(path);
            byPath[encoded] = encoded + "|" + token.value;
            std::vector<std::string> records;
            for (auto& [k, v] : byPath) {
                records.push_back(v);
            }
            if (sys::TStatus saved = SaveRecords(records); !saved.Ok()) {
                failure = saved.error;
            }
        }
    }
    if (!failure.empty()) {
        m_events.Write("files", "persist-pinned-file-retry", path, "not-persisted", failure);
        return false;
    }
    m_events.Write("files", "persist-pinned-file-retry", path, "persisted",
                   "captured volume/file identity for restart-safe retry");
    return true;
}

void CPinnedRetryQueue::RunRetries() {
    if (sys::TStatus key = OpenProtectedKey(); !key.Ok()) {
        ++m_events.failures;
        m_events.Write("files", "retry-pinned-file", m_key, "failed", key.error);
        return;
    }
    std::vector<std::string> kept;
    for (const std::string& record : ReadRecords()) {
        const std::size_t bar = record.find('|');
        std::string path;
        const bool wellFormed = record.size() <= kMaxPinnedRecordLength && bar != std::string::npos &&
                                Base64Decode(record.substr(0, bar), path) &&
                                sys::CSafeFiles::IsIdentityToken(record.substr(bar + 1)) &&
                                sys::SplitDrivePath(path).Ok();
        if (!wellFormed) {
            m_events.Write("files", "retry-pinned-file", "invalid-record", "cleared",
                           "malformed or unsafe identity record was discarded");
            continue;
        }
        auto outcome = m_files.DeletePinnedIdentity(path, record.substr(bar + 1));
        if (!outcome.Ok()) {
            ++m_events.detected;
            ++m_events.failures;
            m_events.Write("files", "retry-pinned-file", path, "deferred", outcome.error);
            kept.push_back(record);
        } else if (outcome.value == 1) {
            ++m_events.detected;
            ++m_events.changed;
            m_events.Write("files", "retry-pinned-file", path, "removed",
                           "the reopened volume/file identity matched the persisted record");
        } else if (outcome.value == 2) {
            m_events.Write("files", "retry-pinned-file", path, "replacement-retained",
                           "the pathname now names a different object; replacement was not deleted");
        } else {
            m_events.Write("files", "retry-pinned-file", path, "cleared",
                           "the original path no longer exists");
        }
    }
    if (sys::TStatus saved = SaveRecords(kept); !saved.Ok()) {
        ++m_events.failures;
        m_events.Write("files", "retry-pinned-file", m_key, "failed", saved.error);
    }
}

void RemoveMaliciousPath(const sys::CSafeFiles& files, CPinnedRetryQueue* queue, CCleanupEvents& events,
                         const std::string& phase, const std::string& path, const std::string& reason,
                         bool allowTree, bool pinRetry) {
    std::string lastError;
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto r = files.DeletePath(path, allowTree);
        if (r.Ok()) {
            if (r.value) {
                ++events.detected;
                ++events.changed;
                events.Write(phase, "remove-path", path, "removed", reason);
            }
            return;
        }
        lastError = r.error;
    }
    ++events.detected;
    ++events.failures;
    std::string outcome = "no cross-reboot deletion authority was persisted for this path";
    if (pinRetry && queue) {
        outcome = queue->Queue(path) ? "captured volume/file identity for restart-safe retry"
                                     : "identity-pinned retry could not be persisted";
    }
    events.Write(phase, "remove-path", path, "failed",
                 reason + "; handle-based deletion failed after 3 attempts: " + lastError + "; " + outcome);
}

}  // namespace np::broker::worker
