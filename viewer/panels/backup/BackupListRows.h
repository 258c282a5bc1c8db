// The rows of the backup records window: a drawing that has copies, and one copy of it. Each row is a
// panel covered by one button that takes the clicks and shows hover and selection; the texts lie on it.
#pragma once

#include <functional>
#include <string>

#include "ui/controls/XButton.h"
#include "ui/controls/XStatic.h"
#include "ui/core/XDockPanel.h"
#include "viewer/panels/backup/CadDocBackupData.h"

inline constexpr IID IID_CBMainDocListItem = np::MakeGuid("B4E2C71A-38D5-4F60-9A1B-7C2E05D9F318");
inline constexpr IID IID_CBBackupDocListItem = np::MakeGuid("C9A3D5F2-61B7-4E08-8D4C-2F1A97E6B053");

enum BMDListItemEventType : int {
    BMDItemSelect = 0,
};

enum BBDListItemEventType : int {
    BBDItemSelect = 0,
    BBDItemActivate = 1,
};

// Shared by both rows: the button that covers the row, its hover and selected looks and the texts.
class CBackupListRowBase : public CXDockPanel {
public:
    CBackupListRowBase();
    ~CBackupListRowBase() override;

    void SetSelected(bool selected);
    bool IsSelected() const { return m_selected; }
    int Index() const { return m_index; }
    CXButton* Button() const { return m_button.p; }

protected:
    // The row of the given size at 100 % (scaled here) with its covering button.
    void BuildFrame(int width, int height);
    // A text column of the row: width and text start at 100 %, cut to the column.
    XPtr<CXStatic> AddColumn(int width, int textLeft, const std::wstring& text);
    virtual void OnButtonEvent(int id) = 0;

    int m_index = -1;
    bool m_selected = false;
    XPtr<CXDockPanel> m_panel;
    XPtr<CXButton> m_button;

private:
    UINT OnEvent(int id, CXElement* sender, INT_PTR param);
    TXEventObserverObj<CBackupListRowBase> m_observer;
};

class CBMainDocListItem : public CBackupListRowBase {
public:
    using Callback = std::function<void(int, BMDListItemEventType)>;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    // Adds the row to the list (its stack panel) and builds it.
    void Init(CXFrame* list, int index, const std::wstring& text, Callback callback);
    const std::wstring& Text() const { return m_text; }

protected:
    void Build();
    void OnButtonEvent(int id) override;

private:
    std::wstring m_text;
    Callback m_callback;
};

class CBBackupDocListItem : public CBackupListRowBase {
public:
    using Callback = std::function<void(int, BBDListItemEventType)>;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    void Init(CXFrame* list, int index, CadDocBackupItemPtr item, Callback callback);
    const CadDocBackupItemPtr& Item() const { return m_item; }
    // The texts of the three columns: name, time, size.
    std::wstring ColumnText(int column) const;

protected:
    void Build();
    void OnButtonEvent(int id) override;

private:
    CadDocBackupItemPtr m_item;
    Callback m_callback;
    XPtr<CXStatic> m_columns[3];
};

// "%04d/%02d/%02d %02d:%02d:%02d" of a backup time.
std::wstring FormatBackupTime(std::uint64_t time);
// The size of the copy's file, read once and kept in the item; 0 when the file cannot be opened.
std::int64_t BackupFileSize(CCadDocBackupItem& item);
