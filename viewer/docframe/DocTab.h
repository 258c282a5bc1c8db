// The tab of one open drawing in the main window's tab strip: file name and read-only mark, hover and
// selected looks, a close button while the cursor is over it, and a context menu. Every user action
// reaches the owner later, on the UI thread, as a tab event with the document key.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/controls/XButton.h"
#include "ui/controls/XMenuEx.h"
#include "ui/controls/XStatic.h"
#include "ui/core/XDockPanel.h"
#include "ui/draw/SDImage.h"
#include "view/CadDocHosts.h"

enum DocTabEventType : int {
    DocTabActivate = 0,
    DocTabClose = 1,
    DocTabCloseOthers = 2,
    DocTabCloseAll = 3,
    DocTabSave = 4,
    DocTabSaveAs = 5,
};

inline constexpr IID IID_CDocTab = np::MakeGuid("0E6A4B1D-2C37-4F58-8B19-6D4E2A7C3F90");

class CDocTab : public CXDockPanel, public ICadDocTab {
public:
    CDocTab();
    ~CDocTab() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    CXFrame* GetTabElement() override { return this; }
    int Create(SIZE size, const std::wstring& path, int readOnly, std::uint64_t documentKey,
               std::function<void(int, std::uint64_t)> ownerCallback) override;
    void RefreshTitle() override;
    void OnSaved(const std::wstring& path) override;
    void NotifyOwnerAsync() override;
    bool IsSelected() const override { return m_selected != 0; }
    const std::wstring& GetFilePath() const override { return m_filePath; }

    void SetSelected(bool selected);
    std::wstring GetDisplayName() const;
    const std::wstring& GetFileName() const { return m_fileName; }
    std::wstring GetCaption() const;
    bool HasReadOnlyMark() const { return m_readOnlyMark.p != nullptr; }
    std::uint64_t GetDocumentKey() const { return m_documentKey; }
    CXButton* GetCloseButton() const { return m_closeButton.p; }
    CXButton* GetTabButton() const { return m_tabButton.p; }
    CXMenuEx* GetContextMenu() const { return m_menu.p; }
    void ShowContextMenu(POINT screenPoint);
    // Runs a context-menu command (the ids of the menu).
    void OnMenuCommand(int command);

    // The file name of a path: after the last backslash, or after the last '/' only without one.
    static std::wstring FileNameOfPath(const std::wstring& path);

private:
    UINT OnElementEvent(int id, CXElement* sender, INT_PTR param);
    UINT OnMenuEvent(int id, CXElement* sender, INT_PTR param);
    void PostOwnerEvent(int event);
    void LayoutCaption();
    void SetCaption(const std::wstring& caption);

    std::wstring m_fileName;
    std::wstring m_filePath;
    int m_isNew = 0;
    int m_readOnly = 0;
    std::uint64_t m_documentKey = 0;
    std::function<void(int, std::uint64_t)> m_owner;
    int m_captionWidth = 1;
    XPtr<CXDockPanel> m_captionArea;
    XPtr<CXStatic> m_caption;
    XPtr<CXStatic> m_readOnlyMark;
    XPtr<CXButton> m_tabButton;
    XPtr<CXButton> m_closeButton;
    XPtr<CSDImage> m_selectedBkg;
    XPtr<CSDImage> m_hoverBkg;
    XPtr<CSDImage> m_normalBkg;
    int m_selected = 0;
    XPtr<CXMenuEx> m_menu;
    TXEventObserverObj<CDocTab> m_observer;
};
