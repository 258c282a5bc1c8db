// The converter's output folders (pccConfig.ini), the compare mode's window and colours
// (pcpConfig.ini) and the file-association guard's records (faaCfg.ini).
#pragma once

#include <string>
#include <vector>

#include "app/ConfigMgrBase.h"

// Output folder last chosen in each converter panel: a folder, one of the panel's fixed choices, or
// empty.
class CPCConfigMgr : public CConfigMgrBase, public CSingletonBase<CPCConfigMgr> {
public:
    CPCConfigMgr();
    ~CPCConfigMgr() override = default;
    // Folders are read whole, however long.
    int Load();
    // Writes the folders that changed since the last load or save, in one replacement of the file.
    int Save();
    static std::wstring GetFilePath();

    std::wstring topdfdstpath;
    std::wstring toimgdstpath;
    std::wstring frompdfdstpath;
    std::wstring cvtversiondstpath;
    std::wstring cvtfmtdstpath;
    std::wstring fromdxfdstpath;
    std::wstring tot3dstpath;

private:
    std::vector<std::wstring> KeyTexts() const;

    CConfigKeyTable m_keyTable;
};

// Colours are COLORREF; -1 after a load means none chosen yet (the compare code picks its own).
class CPCPConfigMgr : public CConfigMgrBase, public CSingletonBase<CPCPConfigMgr> {
public:
    CPCPConfigMgr();
    ~CPCPConfigMgr() override = default;
    int Load();
    // Writes the values that changed since the last load or save, in one replacement of the file.
    int Save();
    static std::wstring GetFilePath();

    int maxmainwnd = 1;
    int mainwndwidth = 0;
    int mainwndheight = 0;
    int cad1color = 0;
    int cad2color = 0;
    int samecolor = 0;

private:
    std::vector<std::wstring> KeyTexts() const;

    CConfigKeyTable m_keyTable;
};

// Shares faaCfg.ini with the guard process: every call is one file access, nothing is held.
// Program ids are upper-cased before use.
class CFileAssocAppCfgMgr : public CConfigMgrBase, public CSingletonBase<CFileAssocAppCfgMgr> {
public:
    ~CFileAssocAppCfgMgr() override = default;
    // Every piece between ";" (empty ones too); the vector is left alone when nothing is stored.
    void GetAppList(std::vector<std::wstring>& apps) const;
    // 1 blocked, 0 allowed, -1 no rule (or an unknown number).
    int GetAppRule(const std::wstring& appId) const;
    void SetAppRule(const std::wstring& appId, bool blocked) const;
    std::wstring GetAppOptRecord(const std::wstring& appId) const;
    static std::wstring GetFilePath();
};
