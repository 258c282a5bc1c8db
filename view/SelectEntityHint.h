// The selection-mode chooser at the top of a drawing view while an edit operation collects entities:
// a caption and a list whose entries are the complete prompts of the selection modes for the running
// operation, so the chooser is also the prompt line.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls/XComboBox.h"
#include "ui/controls/XStatic.h"
#include "ui/core/XDockPanel.h"
#include "ui/windows/QZChildWindow.h"
#include "view/SelectModeTarget.h"

inline constexpr IID IID_CSelectEntityHint = np::MakeGuid("8D1E4B27-63C9-4A05-B1F8-0C7E2D93A6B4");

// The list's events: the user picked an entry other than the shown one, or the shown one again.
inline constexpr int kSelectModeListChanged = kComboTextChanged;
inline constexpr int kSelectModeListSame = kComboSameText;

class CSelectEntityHint : public CQZChildWindow {
public:
    struct TSelectModeData {
        int mode = 0;
        std::wstring name;
        std::wstring prompts[6];
    };

    CSelectEntityHint();
    ~CSelectEntityHint() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT CreateHostWindow(CXFrame* parentFrame, HWND parentWindow) override;
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    void ShowSelectModes(ISelectModeTarget* selector, int allowSingle, int allowBlock, int kind);
    UINT OnSelectModeChanged(int id, CXElement* sender, INT_PTR param);
    // The user picks the entry at index of the list, as the drop-down list does it: the box shows
    // it and tells whether it differed from what it showed.
    void PickEntry(int index);
    CXComboBox* GetListBox() const { return m_list.p; }

    // The prompt of a record for an operation kind (any other kind reads as 0).
    static const std::wstring& PromptFor(const TSelectModeData& record, int kind);
    const std::vector<std::shared_ptr<TSelectModeData>>& GetModeRecords() const { return m_records; }
    const std::vector<std::wstring>& GetEntries() const;
    std::wstring GetDisplayedText() const;

    ISelectModeTarget* m_selector = nullptr;
    int m_kind = 0;

private:
    TXEventObserverObj<CSelectEntityHint> m_observer;
    XPtr<CXDockPanel> m_root;
    XPtr<CXStatic> m_caption;
    XPtr<CXComboBox> m_list;
    std::vector<std::shared_ptr<TSelectModeData>> m_records;
};
