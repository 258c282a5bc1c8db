// The backup records window: the drawings that have backup copies made in the last days shown, the
// copies of the one picked, newest first, and the restore of a copy beside its drawing (opened in a
// new tab). Modal, one at a time; every way out ends it the same way, and the restore and the settings
// window run after it has gone.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/windows/ShellBox.h"
#include "ui/controls/XEdit.h"
#include "ui/controls/XScrollFrame.h"
#include "ui/controls/XStackPanelEx.h"
#include "viewer/panels/backup/BackupListRows.h"

inline constexpr IID IID_CBackupRecWnd = np::MakeGuid("E7B40D1C-5A29-4F83-B6E1-0C93A2D7F465");

class CBackupRecWnd : public CShellBox {
public:
    CBackupRecWnd();
    ~CBackupRecWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_BackupRecWnd_Cls"; }
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    // Creates the window over the owner and runs it until it ends.
    static void Show(HWND owner);
    // The window that runs at the moment, or null.
    static CBackupRecWnd* Current();

    int RunModal(HWND owner);
    void Reload(int days);
    void SetShowDays(int days);
    void ApplyEditedDays();
    void RestoreSelected();
    void OnMainDocListItemEvent(int index, BMDListItemEventType type);
    void OnBackupDocListItemEvent(int index, BBDListItemEventType type);

    int ShowDays() const { return m_days; }
    const std::vector<std::wstring>& Drawings() const { return m_drawings; }
    const std::vector<CadDocBackupItemPtr>& Backups() const { return m_backups; }
    int SelectedDrawing() const { return m_selectedDrawing; }
    int SelectedBackup() const { return m_selectedBackup; }
    CXFrame* Control(const wchar_t* name) const;
    CBMainDocListItem* DrawingRow(int index) const;
    CBBackupDocListItem* BackupRow(int index) const;

protected:
    void OnSkinLoaded() override;
    UINT OnBoxEvent(int id, CXElement* sender, INT_PTR param) override;

private:
    void LoadDocList(int days);
    void LoadBackupList(int index, int days);
    // The earliest backup time listed: today's local midnight less the days.
    std::uint64_t CutOff(int days) const;
    int SettingDays() const;
    void SetRestoreEnabled(bool enabled);
    void StartDaysEdit();

    XPtr<CXFrame> m_btnClose, m_btnDecShowDay, m_dpShowDay, m_btnAddShowDay, m_stSetting,
        m_dpMainDocListRegion, m_dpBackupDocListRegion, m_dpEmpty, m_btnRestore, m_btnCancel;
    XPtr<CXStatic> m_stShowDay;
    XPtr<CXEdit> m_edShowDay;
    XPtr<CXScrollFrame> m_sfMainDocList, m_sfBackupDocList;
    XPtr<CXStackPanelEx> m_mainDocStack, m_backupDocStack;
    int m_days = 7;
    std::vector<std::wstring> m_drawings;
    int m_selectedDrawing = -1;
    std::vector<CadDocBackupItemPtr> m_backups;
    int m_selectedBackup = -1;
};

// Registers the window and its rows with the UI framework by their class names.
void RegisterBackupRecWndClasses();
