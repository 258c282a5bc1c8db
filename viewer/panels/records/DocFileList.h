// The table of drawing records of the recent and favourite pages: a title row over a vertically
// scrolling list with one row per record (name, date, folder, size, favourite star, more button).
// Only the visible rows exist; records whose files vanished are reported to the owner.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/CadFileMge.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XScrollFrame.h"
#include "ui/core/XDockPanel.h"
#include "viewer/home/ListRows.h"
#include "viewer/home/PreviewList.h"

enum DocFileLItemEventType : int {
    DocItemOpen = 0,
    DocItemCollect = 1,
    DocItemUncollect = 2,
    DocItemMore = 3,
};
using DocFileItemCallback = std::function<void(int index, const CCadFileInfoPtr& record,
                                               DocFileLItemEventType event, const POINT& point)>;

inline constexpr IID IID_CDocFileListFrame = np::MakeGuid("4A7C1E93-0B62-4D58-9F31-7E2A5C8D0B14");
inline constexpr IID IID_CDocFileListTitle = np::MakeGuid("C19E5D72-3A84-4B06-8E2F-6D1B0A9C5E47");
inline constexpr IID IID_CDocFileList = np::MakeGuid("8F3B6A05-D2C1-4E79-A054-B3E81C7F2D90");
inline constexpr IID IID_CDocFileListItem = np::MakeGuid("27D4E8B1-6F05-4C3A-9B72-0E5A3D1C8F66");

class CDocFileListItem : public CXDockPanel {
public:
    CDocFileListItem();
    ~CDocFileListItem() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    LRESULT OnMouseEnter(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    LRESULT OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;

    void Init(int index, const DocFileItemCallback& callback) {
        m_index = index;
        m_callback = callback;
    }
    void SetData(const CCadFileInfoPtr& record, const std::wstring& search);
    UINT OnEvent(int id, CXElement* sender, INT_PTR param);

    CXButton* Overlay() const { return m_overlay.p; }
    CXButton* Star() const { return m_star.p; }
    CXButton* More() const { return m_more.p; }
    const std::wstring& NameMarkup() const { return m_nameText; }
    const std::wstring& DateText() const { return m_dateText; }
    const std::wstring& FolderText() const { return m_folderText; }
    const std::wstring& SizeText() const { return m_sizeText; }

private:
    TXEventObserverObj<CDocFileListItem> m_observer;
    int m_index = 0;
    CCadFileInfoPtr m_record;
    std::wstring m_search;
    DocFileItemCallback m_callback;
    XPtr<CXButton> m_overlay, m_star, m_more;
    std::wstring m_nameText, m_dateText, m_folderText, m_sizeText;
};

class CDocFileList : public CXFrame {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT Relayout() override;
    SIZE GetDesiredSize() override;

    void SetCallbacks(DocFileItemCallback rows, MissingFilesCallback missing) {
        m_rowCallback = std::move(rows);
        m_missingCallback = std::move(missing);
    }
    void SetRecords(std::shared_ptr<CadFileInfoVector> records, const std::wstring& search);
    const std::map<int, XPtr<CDocFileListItem>>& Rows() const { return m_rows; }

private:
    std::shared_ptr<CadFileInfoVector> m_records = std::make_shared<CadFileInfoVector>();
    std::wstring m_search;
    std::map<int, XPtr<CDocFileListItem>> m_rows;
    int m_rowWidth = 1008;
    int m_rowHeight = 48;
    DocFileItemCallback m_rowCallback;
    MissingFilesCallback m_missingCallback;
    friend class CDocFileListFrame;
};

class CDocFileListTitle : public CXDockPanel {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    void Build(CXFrame* frame, const std::vector<std::wstring>& captions);
};

class CDocFileListFrame : public CTableFrameBase {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    void Create(CXFrame* parent, SIZE size, const std::vector<std::wstring>& captions,
                DocFileItemCallback rows, MissingFilesCallback missing);
    void SetRecords(std::shared_ptr<CadFileInfoVector> records, const std::wstring& search);

    CDocFileList* List() const { return m_list.p; }
    CXScrollFrame* ScrollFrame() const { return m_scroll.p; }

private:
    XPtr<CDocFileListTitle> m_title;
    XPtr<CDocFileList> m_list;
};

// The file name of a record path: after the last backslash, or the last slash when there is none.
std::wstring RecordFileName(const std::wstring& path);
// The folder of a record path: without its last separator and what follows; the whole path without one.
std::wstring RecordFolder(const std::wstring& path);
// The name with every case-insensitive hit of the search in its stem wrapped in the highlight markup,
// the extension appended as it is.
std::wstring HighlightRecordName(const std::wstring& name, const std::wstring& search);

void RegisterDocFileListClasses();
