// The grid of drawing cards of the record pages: a rendered thumbnail over the file name, a favourite
// star and a hover highlight. Only the cards of the rows in view exist; the pictures of new cards are
// asked for top-left first. Clicks and vanished files go to the owner through two callbacks.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/CadFileMge.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XScrollFrame.h"
#include "ui/controls/XStatic.h"
#include "ui/core/XDockPanel.h"

class CQZGpBitmap;
class CSDImage;

enum PreviewLItemEventType : int {
    PLIE_CLICK = 0,
    PLIE_RCLICK = 1,
    PLIE_COLLECT = 2,
    PLIE_UNCOLLECT = 3,
};
using CadFileInfoVector = std::vector<CCadFileInfoPtr>;
using PreviewItemCallback =
    std::function<void(int index, const CCadFileInfoPtr& record, PreviewLItemEventType event)>;
using MissingFilesCallback = std::function<void(const CadFileInfoVector& missing)>;

inline constexpr IID IID_CPreviewList = np::MakeGuid("6D1A3E58-2C47-4B90-8F15-93E7A0C4D2B6");
inline constexpr IID IID_IPreviewList = np::MakeGuid("B84F0C27-5E91-4A3D-A6C2-1F7E39D5B840");
inline constexpr IID IID_CPreviewListItem = np::MakeGuid("E3C95B10-8D4A-4F26-B7E1-5A0D2C6F9381");

class CPreviewList;

class CPreviewListItem : public CXDockPanel {
public:
    CPreviewListItem();
    ~CPreviewListItem() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    LRESULT OnMouseEnter(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    LRESULT OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;

    void Init(CPreviewList* list, int index, CCadFileInfoPtr record, const std::wstring& filter,
              PreviewItemCallback callback);
    UINT OnEvent(int id, CXElement* sender, INT_PTR param);
    void OnThumbnail(std::shared_ptr<CQZGpBitmap> bitmap);

    bool HasPicture() const { return m_thumbnail != nullptr; }
    const CCadFileInfoPtr& Record() const { return m_record; }
    int Index() const { return m_index; }
    SIZE RequestedSize() const { return SIZE{m_thumbWidth, m_thumbHeight}; }
    CXStatic* Status() const { return m_status.p; }
    CXStatic* NameLabel() const { return m_name.p; }
    CXButton* CardButton() const { return m_card.p; }
    CXButton* Star() const { return m_star.p; }

private:
    TXEventObserverObj<CPreviewListItem> m_observer;
    int m_index = 0;
    int m_thumbWidth = 0;
    int m_thumbHeight = 0;
    CCadFileInfoPtr m_record;
    std::wstring m_filter;
    PreviewItemCallback m_callback;
    std::shared_ptr<CQZGpBitmap> m_thumbnail;
    bool m_requested = false;
    XPtr<CXDockPanel> m_thumbArea;
    XPtr<CXStatic> m_status;
    XPtr<CXStatic> m_name;
    XPtr<CXButton> m_card;
    XPtr<CXButton> m_star;
    XPtr<CSDImage> m_hoverMask;
    friend class CPreviewList;
};

class CPreviewList : public CXFrame {
public:
    CPreviewList();
    ~CPreviewList() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT Relayout() override;
    SIZE GetDesiredSize() override;

    void Init(CXScrollFrame* scrollFrame, PreviewItemCallback itemCallback,
              MissingFilesCallback missingCallback);
    void Relayout(int width, int height);
    void SetFileList(std::shared_ptr<CadFileInfoVector> records, const std::wstring& filter);

    // Space above the first row and below the last, set by the owner.
    int P = 0;
    int Columns() const { return m_columns; }
    int Gap() const { return m_gap; }
    int ExtraPixels() const { return m_extra; }
    const std::map<int, XPtr<CPreviewListItem>>& Cards() const { return m_cache; }

private:
    int m_W = 0, m_H = 0, m_G = 0, m_V = 0;
    PreviewItemCallback m_itemCallback;
    MissingFilesCallback m_missingCallback;
    std::shared_ptr<CadFileInfoVector> m_records;
    std::wstring m_filter;
    std::map<int, XPtr<CPreviewListItem>> m_cache;
    int m_columns = 1;
    int m_gap = 0;
    int m_extra = 0;
};

// Registers the two classes with the skin loader.
void RegisterPreviewListClasses();
