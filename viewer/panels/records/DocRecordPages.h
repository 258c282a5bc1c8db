// The recent and favourite drawing pages of the home page: the records of the record store as a grid
// of thumbnails or as a table, with opening, the folder, removal, favourites, clearing, and on the
// recent page a search by file name and a thumbnail made ahead for each newly recorded drawing.
#pragma once

#include <memory>
#include <string>

#include "app/CadFileMge.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XEdit.h"
#include "ui/controls/XMenuEx.h"
#include "ui/controls/XScrollFrame.h"
#include "ui/controls/XStatic.h"
#include "ui/core/XDockPanel.h"
#include "viewer/home/DocFileMgePanelBase.h"
#include "viewer/home/PreviewList.h"
#include "viewer/panels/records/DocFileList.h"

inline constexpr IID IID_CBrowseDocRecords = np::MakeGuid("9B40D6E2-1C75-4A83-B2F9-5E08C3A17D46");
inline constexpr IID IID_CCollectionDocRecords = np::MakeGuid("31F8A2C7-94D0-4E5B-8C16-A7B25E0D9F83");

// Keeps the records whose file name (no folder, no extension) contains the search text, a-z folded.
std::shared_ptr<CadFileInfoVector> FilterRecords(const CadFileInfoVector& all, const std::wstring& search);

// What the two pages share; the favourites page differs where `m_recent` is false.
class CDocRecordsPage : public CXDockPanel, public IDocFileMgePanelBase {
public:
    explicit CDocRecordsPage(bool recent);
    ~CDocRecordsPage() override;
    HRESULT SetParent(CXElement* parent) override;

    void Show() override;
    void Hide() override;
    void Reload() override;

    void InitControls();
    void SetPanelSize(int width, int height);
    void OnPreviewItemEvent(int index, const CCadFileInfoPtr& record, PreviewLItemEventType event);
    void OnListItemEvent(int index, const CCadFileInfoPtr& record, DocFileLItemEventType event,
                         const POINT& point);
    void RemoveRecords(bool reloadLater, const CadFileInfoVector& records);
    void ClearRecords();
    void ShowContextMenu(POINT screenPoint, const CCadFileInfoPtr& record);
    void OnMenuCommand(int command);
    void SetFavourite(bool on, int index, const CCadFileInfoPtr& record);

    UINT OnEvent(int id, CXElement* sender, INT_PTR param);
    UINT OnElementEvent(int id, CXElement* sender, INT_PTR param);

    // State read by the tests.
    const CadFileInfoVector& AllRecords() const { return m_all; }
    const std::shared_ptr<CadFileInfoVector>& ShownRecords() const { return m_shown; }
    CPreviewList* Preview() const { return m_preview.p; }
    CDocFileListFrame* Table() const { return m_table.p; }
    CXFrame* Element(const wchar_t* name) const;
    CXMenuEx* Menu() const { return m_menu.p; }
    std::wstring HintText() const { return m_stERHint ? m_stERHint->GetText() : std::wstring(); }

protected:
    void ReadRecords();
    void HandRecords(const std::wstring& search);
    void ShowRecords();
    void ShowEmptyHint(const std::wstring& text);
    // The grid or the table instead of the hint.
    void ShowDisplay(bool preview);
    void ChooseDisplay(CXButton* clicked);
    void OnSearchTextChanged();
    void UpdateSearchLabel();
    std::wstring SearchText();
    bool KeepsThumbnailsOf(const std::wstring& path);

    const bool m_recent;
    TXEventObserverObj<CDocRecordsPage> m_observer;
    XPtr<CXFrame> m_dpTopBar, m_dpSearchBRecFrame, m_dpSearchBRec, m_dpContent, m_dpEmptyRec, m_dpPreview,
        m_dpList;
    XPtr<CXButton> m_btnShowPreview, m_btnShowList, m_btnClear;
    XPtr<CXStatic> m_stSearchBRec, m_stERHint;
    XPtr<CXEdit> m_edSearchBRec;
    XPtr<CXScrollFrame> m_sfPreview, m_sfList;
    XPtr<CPreviewList> m_preview;
    XPtr<CDocFileListFrame> m_table;
    XPtr<CXMenuEx> m_menu;
    CCadFileInfoPtr m_menuRecord;
    COLORREF m_placeholderColor = 0x8F8F8F;
    CadFileInfoVector m_all;
    std::shared_ptr<CadFileInfoVector> m_shown = std::make_shared<CadFileInfoVector>();
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

class CBrowseDocRecords : public CDocRecordsPage {
public:
    CBrowseDocRecords();
    ~CBrowseDocRecords() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    void OnCadFileMgeEvent(CadFileMgeEvent event, const std::wstring& path);
    // Asks for the thumbnail the recent page shows, when the drawing is still recent.
    static void PrepareThumbnail(const std::wstring& path);
};

class CCollectionDocRecords : public CDocRecordsPage {
public:
    CCollectionDocRecords();
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
};

void RegisterDocRecordPageClasses();
