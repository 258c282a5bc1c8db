#include "app/FileMonitorCfgMgr.h"

#include <cwctype>
#include <filesystem>
#include <vector>

#include "app/JsonHelpers.h"
#include "app/Md5.h"
#include "app/PathHelpers.h"
#include "app/StringHelpers.h"
#include "platform/core/KernelObjects.h"
#include "platform/core/Path.h"

namespace {

constexpr DWORD kLockWaitMs = 1000;

}  // namespace

const wchar_t* CFileMonitorCfgMgr::EventName() {
    return L"Global\\qj_filemonitorEvent_C2C286857E59";
}

std::wstring CFileMonitorCfgMgr::GetListFilePath() {
    return GetUserDataPath(L"fmIgnoreCFile.json");
}

std::wstring CFileMonitorCfgMgr::GetSwitchFilePath() {
    return GetUserDataPath(L"fmCfg.ini");
}

CFileMonitorCfgMgr::CFileMonitorCfgMgr() {
    m_event = OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, EventName());
    if (!m_event) {
        // Auto-reset and signalled: waiting takes the lock, signalling gives it back.
        m_event = CreateEventW(nullptr, FALSE, TRUE, EventName());
    }
    if (m_event) {
        const bool taken = WaitForSingleObject(m_event, kLockWaitMs) == WAIT_OBJECT_0;
        LoadIgnoredFiles();
        if (taken) {
            SetEvent(m_event);
        }
    } else {
        LoadIgnoredFiles();
    }
}

CFileMonitorCfgMgr::~CFileMonitorCfgMgr() {
    if (m_event) {
        CloseHandle(m_event);
    }
}

std::wstring CFileMonitorCfgMgr::MakeFileId(const std::wstring& path) {
    std::wstring upper = path;
    for (wchar_t& c : upper) {
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    }
    const std::string bytes = WideToUtf8(upper);
    return Utf8ToWide(GetDataMd5Hex(bytes.data(), bytes.size()));
}

std::deque<std::wstring> CFileMonitorCfgMgr::GetIds() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_idList;
}

void CFileMonitorCfgMgr::LoadIgnoredFiles() {
    const std::wstring path = GetListFilePath();
    const std::filesystem::path native(np::ResolvePath(path));
    std::error_code error;
    const auto size = std::filesystem::file_size(native, error);
    if (error) {
        return;
    }
    const auto time = std::filesystem::last_write_time(native, error);
    if (error) {
        return;
    }
    const std::int64_t ticks = time.time_since_epoch().count();
    std::lock_guard<std::mutex> guard(m_lock);
    const bool sizeChanged = size != m_fileSize;
    m_fileSize = size;
    const bool timeGrew = ticks > m_fileTime;
    if (timeGrew) {
        m_fileTime = ticks;
    }
    if (!sizeChanged && !timeGrew) {
        return;
    }
    std::vector<std::uint8_t> data;
    if (!ReadWholeFile(path, data)) {
        return;
    }
    Json::Value root;
    ParseJsonString(std::string(data.begin(), data.end()), root);
    if (!(root.isObject() || root.isNull())) {
        return;
    }
    const Json::Value& ids = root.isObject() ? root["icfIDs"] : Json::Value::nullSingleton();
    if (!ids.isArray()) {
        return;
    }
    m_idSet.clear();
    m_idList.clear();
    for (const Json::Value& item : ids) {
        if (!item.isString()) {
            continue;
        }
        std::wstring id;
        JsonGetWString(item, id);
        if (!id.empty()) {
            m_idList.push_back(id);
            m_idSet.insert(id);
        }
    }
}

void CFileMonitorCfgMgr::AddIgnoredFile(const std::wstring& path) {
    const std::wstring id = MakeFileId(path);
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_idList.size() >= kMaxIds) {
        m_idSet.erase(m_idList.front());
        m_idList.pop_front();
    }
    if (m_idSet.insert(id).second) {
        m_idList.push_back(id);
    }
    if (!m_event) {
        // Without the lock the monitor may be reading: keep the id in memory only.
        return;
    }
    Json::Value root(Json::objectValue);
    Json::Value& ids = root["icfIDs"] = Json::Value(Json::arrayValue);
    for (const std::wstring& item : m_idList) {
        ids.append(WideToUtf8(item));
    }
    const bool taken = WaitForSingleObject(m_event, kLockWaitMs) == WAIT_OBJECT_0;
    SaveJsonFile(GetListFilePath(), root);
    if (taken) {
        SetEvent(m_event);
    }
}
