// The bar at the top of the document frame: the row selector (one button per tool row, acting as
// the rows' tabs) on the left, quick commands on the right. Favourite, redo, undo and find go to the
// frame as DocMenuCmdType; open, save and save-as go to the main window through the file callback.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/controls/XButton.h"
#include "ui/core/XDockPanel.h"

class CDocToolBar;
class CDocMainMenu;

enum DocMenuCmdType : int {
    DocMenuAddFavorite = 0,
    DocMenuRemoveFavorite = 1,
    DocMenuRedo = 2,
    DocMenuUndo = 3,
    DocMenuFind = 4,
};

inline constexpr IID IID_CDocMenuBar = np::MakeGuid("6E2A9D41-8B3C-4F17-9A5E-1C7D3B2F0E58");

// Tool rows the main window selects for the command line's action words.
inline constexpr int kDocToolRowMeasure = 1;
inline constexpr int kDocToolRowDimension = 2;
inline constexpr int kDocToolRowEdit = 4;

class CDocMenuBar : public CXDockPanel {
public:
    using CommandCallback = std::function<void(DocMenuCmdType)>;
    // 1 open, 2 save, 3 save as, 4 print (the frame's file commands).
    using FileCallback = std::function<void(int)>;

    CDocMenuBar();
    ~CDocMenuBar() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    void SetCommandCallback(CommandCallback callback) { m_command = std::move(callback); }
    void SetFileCallback(FileCallback callback) { m_file = std::move(callback); }
    void SetOpenPathCallback(std::function<void(const std::wstring&)> callback) {
        m_openPath = std::move(callback);
    }
    int BindControls();
    void SetToolBar(CDocToolBar* toolBar) { m_toolBar = toolBar; }
    void ShowToolRow(int row);
    void ShowEditRow() { ShowToolRow(kDocToolRowEdit); }
    void SetCollected(bool favourite);
    void SetUndoRedoEnabled(bool enabled);
    UINT OnControlEvent(int id, CXElement* sender, INT_PTR param);
    CXButton* FindButton(const wchar_t* name) const;
    CXButton* GetPushedRowButton() const { return m_pushedRow; }
    CDocMainMenu* GetMainMenu() const { return m_mainMenu.p; }
    void ShowMainMenu();
    // The recent drawings the main menu lists (newest first); empty until a record store answers.
    std::function<std::vector<std::wstring>()> recentDrawings;

private:
    TXEventObserverObj<CDocMenuBar> m_observer;
    CommandCallback m_command;
    FileCallback m_file;
    std::function<void(const std::wstring&)> m_openPath;
    XPtr<CDocToolBar> m_toolBar;
    std::vector<std::pair<std::wstring, XPtr<CXButton>>> m_buttons;
    CXButton* m_pushedRow = nullptr;
    XPtr<CDocMainMenu> m_mainMenu;
};

// Names of the row buttons, in row order.
const wchar_t* DocMenuRowButtonName(int row);
