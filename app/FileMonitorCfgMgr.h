// The program's side of the external file monitor: the ignore list of drawing files the program is
// about to write itself (fmIgnoreCFile.json), shared with the monitor under a named event used as a
// lock. The on/off switch lives in fmCfg.ini (key "fmenable", default 1) and is read and written
// with the CConfigMgrBase helpers.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>

#include "app/ConfigMgrBase.h"
#include "platform/core/WinTypes.h"

class CFileMonitorCfgMgr : public CConfigMgrBase, public CSingletonBase<CFileMonitorCfgMgr> {
public:
    static constexpr size_t kMaxIds = 500;

    // Opens (or creates) the shared event and loads the list once.
    CFileMonitorCfgMgr();
    ~CFileMonitorCfgMgr() override;

    // Records the file and rewrites the list; safe to call from several threads.
    void AddIgnoredFile(const std::wstring& path);
    // Reads the list file when its size changed or its time grew since it was last looked at.
    void LoadIgnoredFiles();
    // MD5 (lower-case hex) of the UTF-8 bytes of the upper-cased path.
    static std::wstring MakeFileId(const std::wstring& path);

    static std::wstring GetListFilePath();
    static std::wstring GetSwitchFilePath();
    static const wchar_t* EventName();

    std::deque<std::wstring> GetIds() const;
    bool HasEvent() const { return m_event != nullptr; }

private:
    HANDLE m_event = nullptr;
    std::set<std::wstring> m_idSet;
    std::deque<std::wstring> m_idList;
    std::uint64_t m_fileSize = 0;
    std::int64_t m_fileTime = 0;
    mutable std::mutex m_lock;
};
