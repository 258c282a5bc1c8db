// The result list of the find-and-replace text window: one row per shown match with its number and
// text, a hover look, a current-row look and a click that makes the row's match current. Virtual: it
// keeps every row's text but makes row elements only for the rows in view, again at every layout.
// Empty filler rows (the window fills the frame with them) show nothing and ignore the mouse.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/controls/XButton.h"
#include "ui/controls/XStatic.h"
#include "ui/core/XDockPanel.h"
#include "ui/core/XFrame.h"

inline constexpr IID IID_CFindTextList = np::MakeGuid("8E61B0C4-2F95-4D17-A3E8-5C07D9B1F246");
inline constexpr IID IID_CFindTextListItem = np::MakeGuid("3B9D74E2-A6C1-4F08-8D53-E1F02C6A9B75");

class CFindTextList;

class CFindTextListItem : public CXDockPanel {
public:
    CFindTextListItem();
    ~CFindTextListItem() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    void Setup(CFindTextList* list, int index, const std::wstring& text, bool separator,
               std::function<void(int)> callback);
    void SetHighlight(bool on);
    UINT OnEvent(int id, CXElement* sender, INT_PTR param);

    int RowIndex() const { return m_rowIndex; }
    const std::wstring& RowText() const { return m_rowText; }
    CXButton* Overlay() const { return m_overlay.p; }
    CXFrame* Content() const { return m_content.p; }
    bool HasSeparator() const { return m_separator != nullptr; }

private:
    TXEventObserverObj<CFindTextListItem> m_observer;
    int m_rowIndex = -1;
    std::wstring m_rowText;
    std::function<void(int)> m_callback;
    XPtr<CXDockPanel> m_content;
    XPtr<CXButton> m_overlay;
    XPtr<CXFrame> m_separator;
};

class CFindTextList : public CXFrame {
public:
    CFindTextList();
    ~CFindTextList() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT Relayout() override;
    SIZE GetDesiredSize() override;

    void SetRowSize(SIZE size) { m_rowSize = size; }
    SIZE RowSize() const { return m_rowSize; }
    void SetCallback(std::function<void(int)> callback) { m_callback = std::move(callback); }
    void SetItems(const std::vector<std::wstring>& texts, int currentIndex);
    // The window's selection: the old row plain, the new one current (where they exist).
    void SetCurrent(int index);
    int CurrentIndex() const { return m_current; }
    void OnItemChosen(int index);
    bool IsRowVisible(int index, int scrollPos);

    const std::vector<std::wstring>& Texts() const { return m_texts; }
    const std::map<int, XPtr<CFindTextListItem>>& Rows() const { return m_rows; }
    CFindTextListItem* Row(int index) const;

private:
    std::function<void(int)> m_callback;
    SIZE m_rowSize{342, 29};
    std::vector<std::wstring> m_texts;
    int m_current = -1;
    std::map<int, XPtr<CFindTextListItem>> m_rows;
    int m_columns = 1;
};
