// The converter's list of PDF files: the drawing list's rows with the file size, the page count and an
// editable page range (click a number, type digits, Enter or leaving the field commits), and a state
// of its own for files that could not be read. Only the rows in view exist as elements.
#pragma once

#include <atomic>

#include "app/PDFInfoHelper.h"
#include "converter/lists/PCDocList.h"
#include "ui/controls/XEdit.h"

inline constexpr int pcds_loadfail = -1;

// The page range of a record is edited on the UI thread while the file may wait in a worker's queue,
// whose task reads it when it starts: both sides go through these.
inline int LoadPageOf(const int& page) {
    return std::atomic_ref<const int>(page).load();
}
inline void StorePageOf(int& page, int value) {
    std::atomic_ref<int>(page).store(value);
}

using TPDFFileInfoPtr = std::shared_ptr<TPDFFileInfo>;
using TPDFFileVector = std::vector<TPDFFileInfoPtr>;
using TPDFSelection = std::unordered_map<TPDFFileInfo*, TPDFFileInfoPtr>;
using TPDFSelectionPtr = std::shared_ptr<TPDFSelection>;

enum PCPdfListItemEvent : int {
    pcple_selchanged = 0,
    pcple_delete = 1,
    pcple_convert = 2,
    pcple_retry = 3,
};
using PCPdfListAction = std::function<void(int index, PCPdfListItemEvent action)>;

inline constexpr int kPdfItemDelete = 22100;
inline constexpr int kPdfItemCheck = 22101;
inline constexpr int kPdfItemConvert = 22102;
inline constexpr int kPdfItemRetry = 22103;

inline constexpr IID IID_CPCPdfList = np::MakeGuid("6E2B9C41-7A05-4D3F-9B18-C0F5A27E4D63");
inline constexpr IID IID_CPCPdfListItem = np::MakeGuid("6E2B9C41-7A05-4D3F-9B18-C0F5A27E4D64");

// What an editor's text commits to: the page and whether the editor shows another text now.
struct TPageCommit {
    int page = 1;
    bool corrected = false;
};
// Empty gives 1; else the leading digits' value, cut to the last page, and 1 for 0.
TPageCommit CommitFirstPageText(const std::wstring& text, int lastPage);
// Empty gives the page count; else the leading digits' value, cut to the page count, raised to the
// first page.
TPageCommit CommitLastPageText(const std::wstring& text, int firstPage, int pageCount);

class CPCPdfListItem : public CPCDocListItem {
public:
    CPCPdfListItem();
    ~CPCPdfListItem() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;

    void Build(const TPDFFileInfoPtr& file, bool checked);
    // Also -1: "加载失败" and no action.
    void SetState(int state) override;
    UINT OnControlEvent(int id, CXElement* sender, INT_PTR param) override;
    void CommitFromPage();
    void CommitToPage();
    // Opens a page editor as a click on its box does.
    void BeginEdit(bool firstPage);

    TPDFFileInfoPtr m_pdfInfo;
    XPtr<CXStatic> m_stSize, m_stPageCount, m_stFromPage, m_stToPage;
    XPtr<CXDockPanel> m_dpFromPage, m_dpToPage;
    XPtr<CXEdit> m_edFromPage, m_edToPage;

protected:
    std::wstring OutputPath() const override;

private:
    XPtr<CXDockPanel> AddPageBox(CXDockPanel* column, int height, XPtr<CXDockPanel>& box, XPtr<CXStatic>& text,
                                 XPtr<CXEdit>& editor, int page);
    void Commit(bool firstPage);
};

class CPCPdfList : public CXFrame {
public:
    CPCPdfList();
    ~CPCPdfList() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT Relayout() override;
    SIZE GetDesiredSize() override;

    void Create(CXScrollFrame* scroll, const std::wstring& verb);
    void SetActionCallback(PCPdfListAction action) { m_fnAction = std::move(action); }
    void SetFiles(const TPDFFileVector& files, TPDFSelectionPtr selected);
    CPCPdfListItem* GetVisibleItem(int index) const;
    UINT OnItemEvent(int id, CXElement* sender, INT_PTR param);

    const TPDFFileVector& Files() const { return m_files; }
    const std::map<int, XPtr<CPCPdfListItem>>& Rows() const { return m_rows; }

private:
    void DropAllRows();

    TPDFFileVector m_files;
    TPDFSelectionPtr m_selected;
    std::map<int, XPtr<CPCPdfListItem>> m_rows;
    std::wstring m_strVerb;
    int m_nRowWidth = 746;
    int m_nRowHeight = 40;
    PCPdfListAction m_fnAction;
    TXEventObserverObj<CPCPdfList> m_observer;
};

void RegisterPCPdfListClasses();
