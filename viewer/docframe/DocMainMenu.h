// The drop-down main menu of the document frame: the entries on the left (create, open, save, save
// as, print, export, feedback, restore from backup) and on the right a panel that follows the entry
// under the cursor: the recent drawings, the ways to create a drawing, or the exports.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/controls/XButton.h"
#include "ui/windows/LayeredWindow.h"

inline constexpr IID IID_CDocMainMenu = np::MakeGuid("8D3F1A27-5E6B-4C90-B7A4-0F2E9C6D1B35");

class CDocMainMenu : public CXFloatWnd {
public:
    // 1 open, 2 save, 3 save as, 4 print (the selector bar's file commands); 5 opens the path given.
    using FileCallback = std::function<void(int command, const std::wstring& path)>;

    CDocMainMenu();
    ~CDocMainMenu() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    void GetPopupSize(SIZE* size) override;
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    void SetFileCallback(FileCallback callback) { m_file = std::move(callback); }
    // The recent drawings, newest first; at most ten are listed.
    void SetRecentDrawings(std::vector<std::wstring> paths) { m_recentSource = std::move(paths); }
    HRESULT BindControls();
    UINT OnControlEvent(int id, CXElement* sender, INT_PTR param);
    void ShowBrowseRecordPanel();
    CXButton* FindButton(const wchar_t* name) const;
    const std::vector<XPtr<CXButton>>& GetRecentButtons() const { return m_recentButtons; }
    const std::vector<std::wstring>& GetRecentPaths() const { return m_recentPaths; }
    CXFrame* GetPanel(const wchar_t* name) const;

private:
    void ShowPanel(int which);
    void FillBrowseRecords();

    TXEventObserverObj<CDocMainMenu> m_observer;
    FileCallback m_file;
    std::vector<std::pair<std::wstring, XPtr<CXFrame>>> m_elements;
    std::vector<XPtr<CXButton>> m_recentButtons;
    std::vector<std::wstring> m_recentPaths;
    std::vector<std::wstring> m_recentSource;
};
