// The converter's list of drawings: one row per file record with a check box, the name, the state of
// its conversion and the one action that fits the state. Only the rows in view exist as elements; the
// list reports every row action to its panel, which keeps the records and pushes state changes back.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/controls/DragItem.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/XScrollFrame.h"
#include "ui/controls/XStatic.h"
#include "ui/core/XDockPanel.h"

enum PCDocState : int {
    pcds_none = 0,
    pcds_converting = 1,  // queued or converting
    pcds_success = 2,
    pcds_fail = 3,
};

// One listed drawing. Path and name never change after the record is made (worker threads read them);
// state and output path are written on the UI thread only.
struct TPCDocFileInfo {
    std::wstring strFilePath;
    std::wstring strFileName;
    int nState = pcds_none;
    std::wstring strOutputPath;  // the written file; empty until a conversion succeeds
};
using TPCDocFileInfoPtr = std::shared_ptr<TPCDocFileInfo>;
using TPCDocFileVector = std::vector<TPCDocFileInfoPtr>;
// The selection, shared by the panel and its list: a row is checked when its record is a key.
using TPCDocSelection = std::unordered_map<TPCDocFileInfo*, TPCDocFileInfoPtr>;
using TPCDocSelectionPtr = std::shared_ptr<TPCDocSelection>;

enum PCDocListItemEvent : int {
    pcdle_selchanged = 0,
    pcdle_delete = 1,
    pcdle_convert = 2,
    pcdle_retry = 3,
};
using PCDocListAction = std::function<void(int index, PCDocListItemEvent action)>;

// The events a row fires on itself for its list.
inline constexpr int kDocItemDelete = 21100;
inline constexpr int kDocItemCheck = 21101;
inline constexpr int kDocItemConvert = 21102;
inline constexpr int kDocItemRetry = 21103;

inline constexpr IID IID_CPCDocList = np::MakeGuid("6E2B9C41-7A05-4D3F-9B18-C0F5A27E4D61");
inline constexpr IID IID_CPCDocListItem = np::MakeGuid("6E2B9C41-7A05-4D3F-9B18-C0F5A27E4D62");

class CPCDocListItem : public CDragItem {
public:
    CPCDocListItem();
    ~CPCDocListItem() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    // Creates the row's elements for the record (called by the list only).
    void Build(const TPCDocFileInfoPtr& file, bool checked);
    // Shows a state (0 to 3); any other value changes nothing.
    virtual void SetState(int state);
    virtual UINT OnControlEvent(int id, CXElement* sender, INT_PTR param);

    TPCDocFileInfoPtr m_fileInfo;
    int m_nIndex = 0;
    std::wstring m_strVerb;

    XPtr<CXCheckBox> m_ckSelect;
    XPtr<CXStatic> m_stName, m_stState;
    XPtr<CXDockPanel> m_dpActionBox, m_dpActionArea;
    XPtr<CXButton> m_btnConvert, m_btnOpenFolder, m_btnRetry, m_btnDelete;

protected:
    // The white row with its selection column and a name column of that width (at 100 %); answers the
    // left part, which takes further columns docked left.
    XPtr<CXDockPanel> BuildStart(const std::wstring& name, bool checked, int nameColumn);
    // The state column and the action area, after the columns of the left part.
    void BuildEnd(CXDockPanel* left);
    // The file the open-folder button shows.
    virtual std::wstring OutputPath() const;
    int Scaled(int value) const;
    // A column docked in parent, and the look of the row's texts.
    static XPtr<CXDockPanel> AddColumn(CXFrame* parent, int width, int height, EDockType dock);
    static void SetLabelColor(CXStatic* label, COLORREF color);
    void StyleLabel(CXStatic* label, COLORREF color);

    // The row's events: delete, check, convert and retry, in this order from here.
    int m_nEventBase = kDocItemDelete;
    TXEventObserverObj<CPCDocListItem> m_observer;
};

class CPCDocList : public CXFrame {
public:
    CPCDocList();
    ~CPCDocList() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT Relayout() override;
    SIZE GetDesiredSize() override;

    // Joins the scroll frame as a child with the verb of the state texts; the row size follows the UI
    // scale. The caller docks the list to the top and makes it the scroll frame's content.
    void Create(CXScrollFrame* scroll, const std::wstring& verb);
    void SetActionCallback(PCDocListAction action) { m_fnAction = std::move(action); }
    // Takes a copy of the records and the panel's selection map; every row is dropped and built again
    // by the next layout.
    void SetFiles(const TPCDocFileVector& files, TPCDocSelectionPtr selected);
    // The materialised row of an index, or null (a row out of view is built from its record later).
    CPCDocListItem* GetVisibleItem(int index) const;
    UINT OnItemEvent(int id, CXElement* sender, INT_PTR param);

    const TPCDocFileVector& Files() const { return m_files; }
    const std::map<int, XPtr<CPCDocListItem>>& Rows() const { return m_rows; }
    SIZE RowSize() const { return SIZE{m_nRowWidth, m_nRowHeight}; }

private:
    void DropRow(CPCDocListItem* row);
    void DropAllRows();
    CPCDocListItem* RowOf(CXElement* sender) const;

    TPCDocFileVector m_files;
    TPCDocSelectionPtr m_selected;
    std::map<int, XPtr<CPCDocListItem>> m_rows;
    std::wstring m_strVerb;
    int m_nRowWidth = 746;
    int m_nRowHeight = 40;
    PCDocListAction m_fnAction;
    TXEventObserverObj<CPCDocList> m_observer;
};

void RegisterPCDocListClasses();
