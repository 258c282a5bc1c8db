// The table of the local drawings browser: a title row over a vertically scrolling list whose rows
// exist only while they can be seen. A row shows the entry's icon and name, time, type and size; a
// drawing row offers a favourite star and a more button while hovered. Clicks go to one callback.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/XButton.h"
#include "ui/controls/XScrollFrame.h"
#include "ui/controls/XStatic.h"
#include "ui/core/XDockPanel.h"
#include "viewer/home/ListRows.h"
#include "viewer/home/LocalDirectoryMge.h"

enum LocFileLItemEventType : int {
    LFLIE_CLICK = 0,
    LFLIE_COLLECT = 1,
    LFLIE_UNCOLLECT = 2,
    LFLIE_MORE = 3,
};
using LocFileItemCallback = std::function<void(int index, const TLocalCadFilePtr& entry,
                                               LocFileLItemEventType event, const POINT& point)>;

inline constexpr IID IID_CLocalFileList = np::MakeGuid("12EDEE95-056A-4279-84E2-8D28571D3A57");
inline constexpr IID IID_CLocalFileListFrame = np::MakeGuid("0EBF10B1-3F4E-4F81-B57B-32038F383AD7");
inline constexpr IID IID_CLocalFileListTitle = np::MakeGuid("794F7B2D-686A-41CB-B487-EA65AA27969B");
inline constexpr IID IID_CLocalFileListItem = np::MakeGuid("9A583723-52F7-4E24-BB68-34558C929915");

class CLocalFileListItem : public CXDockPanel {
public:
    CLocalFileListItem();
    ~CLocalFileListItem() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    LRESULT HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    LRESULT OnMouseEnter(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    LRESULT OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;

    void Init(int index, TLocalCadFilePtr entry, LocFileItemCallback callback);
    void BuildContent(const TLocalCadFilePtr& entry);
    UINT OnEvent(int id, CXElement* sender, INT_PTR param);

    int Index() const { return m_index; }
    CXButton* Overlay() const { return m_overlay.p; }
    CXButton* Star() const { return m_star.p; }
    CXButton* More() const { return m_more.p; }
    // The texts of the time and size cells (empty where a row shows none), for the tests.
    std::wstring TimeText() const { return m_timeText; }
    std::wstring SizeText() const { return m_sizeText; }

private:
    void ToggleCollect();
    TXEventObserverObj<CLocalFileListItem> m_observer;
    int m_index = 0;
    TLocalCadFilePtr m_entry;
    LocFileItemCallback m_callback;
    XPtr<CXButton> m_overlay, m_star, m_more;
    std::wstring m_timeText, m_sizeText;
};

class CLocalFileList : public CXFrame {
public:
    CLocalFileList();
    ~CLocalFileList() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT Relayout() override;
    SIZE GetDesiredSize() override;

    void SetCallback(LocFileItemCallback callback) { m_callback = std::move(callback); }
    void SetItemSize(SIZE size) { m_itemSize = size; }
    void SetFiles(std::shared_ptr<TLocalCadFiles> files);
    // The rows that exist, by index (for the tests).
    const std::map<int, XPtr<CLocalFileListItem>>& Rows() const { return m_cache; }

private:
    LocFileItemCallback m_callback;
    SIZE m_itemSize{1008, 48};
    std::shared_ptr<TLocalCadFiles> m_files;
    std::map<int, XPtr<CLocalFileListItem>> m_cache;
    int m_perRow = 1;
};

class CLocalFileListTitle : public CXDockPanel {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    void Create(CXFrame* owner, const std::vector<std::wstring>& titles);
};

class CLocalFileListFrame : public CTableFrameBase {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    void Create(CXFrame* parent, SIZE size, const std::vector<std::wstring>& titles,
                LocFileItemCallback callback);
    void SetFiles(std::shared_ptr<TLocalCadFiles> files);

    CLocalFileList* List() const { return m_list.p; }
    CLocalFileListTitle* Title() const { return m_title.p; }

private:
    XPtr<CLocalFileListTitle> m_title;
    XPtr<CLocalFileList> m_list;
};

// Registers the four classes with the skin loader.
void RegisterLocalFileListClasses();
