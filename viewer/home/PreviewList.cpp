/*
 * Shows file records as a grid of preview cards, creating cards only for the rows in or near view.
 * Relayout(width, height) works out columns and gaps, and SetFileList replaces the records; both
 * discard the cards and request a layout. The layout pass, Relayout(), then finds the first row
 * from the scroll position, reuses cards from m_cache by index, makes the rest and requests their
 * thumbnails. Answers reach the card through OnThumbnail, and a card destroyed while waiting
 * cancels its request. Clicks leave through the item callback, and records whose files are gone
 * through the missing-files callback.
 */
#include "viewer/home/PreviewList.h"

#include <algorithm>
#include <cstdlib>

#include "app/PathHelpers.h"
#include "app/QZGpBitmap.h"
#include "app/StringHelpers.h"
#include "app/windows/ShellHelpers.h"
#include "kithost/ThumnailImageMge.h"
#include "platform/core/Path.h"
#include "ui/core/SkinLoader.h"
#include "ui/core/XBrush.h"
#include "ui/draw/GpImage.h"
#include "ui/draw/SDImage.h"
#include "viewer/home/HomeShell.h"
#include "viewer/home/ListRows.h"

namespace {

// Sizes before scaling; HomeScaled turns them into pixels. The card height is the picture plus the
// name row: 100 + 4 margin + 24 = 128.
constexpr int kCardW = 160;
constexpr int kCardH = 128;
constexpr int kThumbH = 100;
constexpr int kMinGap = 52;
constexpr int kRowGap = 16;
constexpr wchar_t kMatchFormat[] = L"<font color=\"#8BAE1B\">%s</font>";

// Cuts one 24-pixel square out of the star strip: part 0 covers x 0 to 24, part 2 covers 48 to 72.
XPtr<CSDImage> StripPart(int part) {
    XPtr<CSDImage> image(new CSDImage());
    image->SetDrawType(kDrawNatural);
    image->LoadFile(L"\\Viewer\\home\\grid_star.png", false, true, true);
    RECT cut{24 * part, 0, 24 * part + 24, 24};
    image->SetCutRect(cut, true);
    return image;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Card

CPreviewListItem::CPreviewListItem() : m_observer(this, &CPreviewListItem::OnEvent) {}

CPreviewListItem::~CPreviewListItem() {
    // The area draws an image owned by m_thumbnail, so it must let go before the bitmap is
    // released.
    if (m_thumbArea) {
        m_thumbArea->SetBackground(nullptr);
    }
    // A stored thumbnail means the answer has come and nothing is left to cancel. Otherwise the
    // request is named by the same path, size and card pointer that were passed when it was made.
    if (m_thumbnail) {
        m_thumbnail.reset();
    } else if (m_requested && m_record) {
        // No answer may reach a card that is gone.
        HomeThumbs().CancelRequest(m_record->GetPath(), m_thumbWidth, m_thumbHeight, this);
    }
}

HRESULT STDMETHODCALLTYPE CPreviewListItem::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CPreviewListItem) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

// Builds the card's parts from the record, which must not be null because its path and favourite
// flag are read here. Call it once for a new card, before asking for its thumbnail: the request
// uses the picture size set here, and OnThumbnail uses the status text and picture area.
void CPreviewListItem::Init(CPreviewList* list, int index, CCadFileInfoPtr record, const std::wstring& filter,
                            PreviewItemCallback callback) {
    list->AddChild(static_cast<CXFrame*>(this));
    const int w = HomeScaled(this, kCardW);
    const int h = HomeScaled(this, kCardH);
    SetRect(RECT{0, 0, w, h}, false);
    m_index = index;
    m_record = std::move(record);
    m_filter = filter;
    m_callback = std::move(callback);
    m_thumbWidth = w;
    m_thumbHeight = HomeScaled(this, kThumbH);

    m_hoverMask = SkinImage(L"\\common\\previewhovermask.png", kDrawNineGrid, RECT{4, 4, 16, 16});
    XPtr<CSDImage> frameImage = SkinImage(L"\\common\\previewframe.png", kDrawNineGrid, RECT{4, 4, 16, 16});
    XPtr<CXBrush> black(new CXBrush());
    black->SetColor(0);

    m_thumbArea = new CXDockPanel();
    m_thumbArea->SetParent(this);
    m_thumbArea->SetRect(RECT{0, 0, m_thumbWidth, m_thumbHeight}, false);
    m_thumbArea->SetDockType(kDockTop);
    m_thumbArea->SetMarginType(0);
    // The area has three layers: this one is black until the picture replaces it, the second is
    // the frame, and the third holds the hover mask while the pointer is over the card.
    m_thumbArea->SetBackground(black.p);
    m_thumbArea->SetBackground2(frameImage.p);

    m_status = new CXStatic();
    m_status->SetParent(m_thumbArea.p);
    m_status->SetAutoWidth(true);
    m_status->SetAutoHeight(true);
    m_status->SetDockType(kDockCenter);
    m_status->SetMarginType(0);
    for (COLORREF* c :
         {&m_status->NormalColor, &m_status->OnColor, &m_status->DownColor, &m_status->DisableColor}) {
        *c = 0xFFFFFF;
    }
    m_status->SetColor(0xFFFFFF);
    m_status->SetText(L"加载中...");
    // Measured after the text is set, because the rectangle has to fit that text.
    const SIZE statusSize = m_status->GetDesiredSize();
    m_status->SetRect(RECT{0, 0, statusSize.cx, statusSize.cy}, false);

    XPtr<CXDockPanel> nameRow(new CXDockPanel());
    nameRow->SetParent(this);
    nameRow->SetRect(RECT{0, 0, w, HomeScaled(this, 24)}, false);
    nameRow->SetDockType(kDockTop);
    nameRow->SetMarginType(0);
    nameRow->SetMargin(RECT{0, HomeScaled(this, 4), 0, 0}, false);

    const std::wstring name = GetFileNameFromPath(m_record->GetPath(), true);
    m_name = new CXStatic();
    m_name->SetParent(nameRow.p);
    m_name->SetDockType(kDockLeft);
    m_name->SetMarginType(2);
    m_name->SetColor(0);
    m_name->SetText(name);
    // Taken from the plain name, before any markup goes in, so that the font tags do not count
    // towards the width used below.
    const SIZE plain = m_name->GetDesiredSize();
    if (!m_filter.empty()) {
        // Matches are marked in the stem only. For "plan.dwg" the filter "dw" marks nothing, while
        // "la" marks part of "plan". A name without a dot is all stem.
        const std::size_t dot = name.rfind(L'.');
        const std::wstring stem = dot == std::wstring::npos ? name : name.substr(0, dot);
        const std::wstring ext = dot == std::wstring::npos ? L"" : name.substr(dot);
        m_name->Multiline = TRUE;
        m_name->SetText(WrapMatchesNoCase(stem, m_filter, kMatchFormat) + ext);
    }
    m_name->SetRect(RECT{0, 0, std::min<int>(nameRow->GetWidth(), plain.cx), plain.cy}, false);

    // This button covers the whole card and reports its clicks and hovering. The star is added
    // after it, since the two overlap and the star needs clicks of its own.
    m_card = new CXButton();
    m_card->SetParent(this);
    m_card->SetRect(RECT{0, 0, w, h}, false);
    m_card->SetDockType(kDockAbsolute2);
    m_card->SetMarginType(0);
    for (int id : {kButtonClick, kButtonRightClick, kButtonEnter, kButtonLeave}) {
        m_card->AddEventObserver(id, &m_observer);
    }

    const int starSize = HomeScaled(this, 24);
    m_star = new CXButton();
    m_star->SetParent(this);
    m_star->SetRect(RECT{0, 0, starSize, starSize}, false);
    m_star->SetDockType(kDockAbsolute2);
    m_star->SetMarginType(0);
    // Puts the star in the top right corner: before scaling, 160 - 6 - 24 = 130 from the left and
    // 6 from the top.
    m_star->SetMargin(RECT{w - HomeScaled(this, 6) - starSize, HomeScaled(this, 6), 0, 0}, false);
    for (int i = 0; i < 3; ++i) {
        m_star->Bkg[i] = StripPart(i).p;
    }
    // The strip gives three pictures, so the pushed state, which marks a favourite, shares the
    // pressed one.
    m_star->Bkg[kStatePushed] = m_star->Bkg[kStatePressed];
    const bool collected = m_record->GetCollected() != 0;
    // A favourite's star is visible from the start; the others appear on hover.
    m_star->SetVisible(collected);
    m_star->SetState(collected ? kStatePushed : kStateNormal);
    m_star->SetToolTip(collected ? L"取消收藏" : L"收藏");
    for (int id : {kButtonClick, kButtonEnter, kButtonLeave}) {
        m_star->AddEventObserver(id, &m_observer);
    }
}

UINT CPreviewListItem::OnEvent(int id, CXElement* sender, INT_PTR) {
    // The callback may make the owner rebuild the list and drop this card. The reference keeps the
    // card and its star valid for the lines that follow the callback.
    TKeepAlive<CXFrame> keep(this);
    // Hover events are handled first because both the card button and the star send them; neither
    // may fall through to the click branches.
    if (bool enter = false; RowHoverEvent(this, id, &enter)) {
        enter ? OnMouseEnter(0, 0, 0, nullptr) : OnMouseLeave(0, 0, 0, nullptr);
        return 0;
    }
    if (sender == static_cast<CXElement*>(m_card.p)) {
        if (id == kButtonClick && m_callback) {
            m_callback(m_index, m_record, PLIE_CLICK);
        } else if (id == kButtonRightClick && m_callback) {
            m_callback(m_index, m_record, PLIE_RCLICK);
        }
    } else if (sender == static_cast<CXElement*>(m_star.p) && id == kButtonClick) {
        // The star changes before the callback runs, so the callback already finds the new state.
        // The event tells what the user asked for: a pushed star sends PLIE_UNCOLLECT.
        if (m_star->State == kStatePushed) {
            m_star->SetState(kStateNormal);
            m_star->SetToolTip(L"收藏");
            if (m_callback) {
                m_callback(m_index, m_record, PLIE_UNCOLLECT);
            }
        } else {
            m_star->SetState(kStatePushed);
            m_star->SetToolTip(L"取消收藏");
            if (m_callback) {
                m_callback(m_index, m_record, PLIE_COLLECT);
            }
        }
        m_star->Invalidate();
    }
    return 0;
}

LRESULT CPreviewListItem::OnMouseEnter(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    if (m_thumbArea) {
        m_thumbArea->SetBackground3(m_hoverMask.p);
    }
    if (m_star && m_star->State != kStatePushed) {
        m_star->SetVisible(true);
    }
    Invalidate();
    return CXDockPanel::OnMouseEnter(msg, wParam, lParam, handled);
}

LRESULT CPreviewListItem::OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    if (m_thumbArea) {
        m_thumbArea->SetBackground3(nullptr);
    }
    // A star just switched off stays visible under the pointer, so it can be clicked again, and
    // goes when the pointer leaves.
    if (m_star && m_star->State != kStatePushed) {
        m_star->SetVisible(false);
    }
    Invalidate();
    return CXDockPanel::OnMouseLeave(msg, wParam, lParam, handled);
}

// Takes the answer to a thumbnail request. A null bitmap, or one without an element, counts as a
// failure and leaves the card with a message in place of a picture.
void CPreviewListItem::OnThumbnail(std::shared_ptr<CQZGpBitmap> bitmap) {
    TKeepAlive<CXFrame> keep(this);
    if (bitmap && bitmap->GetElement()) {
        m_status->SetVisible(false);
        // The bitmap is stored first because the area is handed only its inner image; m_thumbnail
        // keeps that image alive.
        m_thumbnail = std::move(bitmap);
        CGpImage* image = m_thumbnail->GetElement();
        image->drawMode = 0;
        m_thumbArea->SetBackground(image);
    } else {
        m_status->SetText(L"加载失败");
        // The new text can have another size, so it is measured again and the area laid out to
        // centre it.
        const SIZE size = m_status->GetDesiredSize();
        m_status->SetRect(RECT{0, 0, size.cx, size.cy}, false);
        m_thumbArea->RequestLayout();
    }
    m_thumbArea->Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Grid

CPreviewList::CPreviewList() : m_records(std::make_shared<CadFileInfoVector>()) {}

CPreviewList::~CPreviewList() {
    m_cache.clear();
}

HRESULT STDMETHODCALLTYPE CPreviewList::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    if (iid == IID_CPreviewList || iid == IID_IPreviewList) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXFrame::QueryInterface(iid, object);
}

void CPreviewList::Init(CXScrollFrame* scrollFrame, PreviewItemCallback itemCallback,
                        MissingFilesCallback missingCallback) {
    if (scrollFrame) {
        scrollFrame->AddChild(static_cast<CXFrame*>(this));
    }
    m_itemCallback = std::move(itemCallback);
    m_missingCallback = std::move(missingCallback);
    m_W = HomeScaled(this, kCardW);
    m_H = HomeScaled(this, kCardH);
    m_G = HomeScaled(this, kMinGap);
    m_V = HomeScaled(this, kRowGap);
}

void CPreviewList::Relayout(int width, int height) {
    SetRect(RECT{0, 0, width, height}, false);
    const int a = width;
    // Too narrow for two cards and the smallest gap, 372 before scaling: one column, which the
    // layout pass centres.
    if (m_W <= 0 || a < m_G + 2 * m_W) {
        m_columns = 1;
        m_gap = 0;
        m_extra = 0;
    } else {
        // Starts from the most cards that might fit and drops one until the gap is wide enough.
        // For a width of 1001, cards of 160 and a least gap of 52: six cards leave a gap of 8,
        // five leave 50, four leave 120, so four columns are used.
        int e = a / (m_W + 1);
        int g = e > 1 ? (a - e * m_W) / (e - 1) : 0;
        while (g < m_G && e >= 2) {
            --e;
            g = e > 1 ? (a - e * m_W) / (e - 1) : 0;
        }
        // Keeps two columns at least, which also keeps the divisor e - 1 above zero.
        e = std::max(e, 2);
        g = (a - e * m_W) / (e - 1);
        m_columns = e;
        m_gap = g;
        // Pixels the equal gaps leave over, handed out one per gap from the left. In the example
        // 361 % 3 = 1.
        m_extra = e > 2 ? (a - e * m_W) % (e - 1) : 0;
    }
    RemoveAllChildren();
    m_cache.clear();
    RequestLayout();
}

void CPreviewList::SetFileList(std::shared_ptr<CadFileInfoVector> records, const std::wstring& filter) {
    // Cards hold their own index, record and marked name, so none can be kept for a new list or
    // filter.
    m_records = records ? std::move(records) : std::make_shared<CadFileInfoVector>();
    m_filter = filter;
    RemoveAllChildren();
    m_cache.clear();
    RequestLayout();
}

SIZE CPreviewList::GetDesiredSize() {
    const int count = static_cast<int>(m_records->size());
    if (count == 0) {
        return SIZE{GetWidth(), 0};
    }
    // Rounds up to whole rows: 9 records in 4 columns make 3 rows, and 3 * 128 + 2 * 16 = 416
    // before any padding is added.
    const int rows = (count + m_columns - 1) / std::max(1, m_columns);
    int height = rows * m_H + (rows - 1) * m_V;
    if (P >= 1) {
        height += 2 * P;
    }
    return SIZE{GetWidth(), height};
}

HRESULT CPreviewList::Relayout() {
    TKeepAlive<CXFrame> keep(this);
    if (m_records->empty() || m_H <= 0) {
        if (GetChildCount() > 0) {
            RemoveAllChildren();
        }
        m_cache.clear();
        return CXFrame::Relayout();
    }
    const int viewHeight = GetParent() ? GetParent()->GetHeight() : GetHeight();
    // Counts enough rows to cover the view even when the top one is partly scrolled out. With
    // cards 128 high, a view of 640 gives 5 + 1 and one of 600 gives 4 + 2, six rows each. Row
    // gaps are ignored, which can only make the count larger.
    const int rows = viewHeight % m_H == 0 ? viewHeight / m_H + 1 : viewHeight / m_H + 2;
    const int cells = rows * m_columns;
    int t = std::abs(static_cast<int>(GetRect().top));
    if (t > P) {
        t -= P;
    }
    const int pitch = m_H + m_V;
    // With a pitch of 144, an offset t of 300 lies in row 2. With four columns the first index is
    // 8, and the row starts at 288, plus P.
    const int firstRow = t / pitch;
    const int firstIndex = firstRow * m_columns;
    const int top = P + (t - t % pitch);
    const int left = m_columns >= 2 ? 0 : (GetWidth() - m_W) / 2;
    // This detaches the cards, but m_cache still holds references, so those still in view can be
    // added again below.
    RemoveAllChildren();
    const int count = static_cast<int>(m_records->size());
    const int end = std::min(count, firstIndex + cells);

    // Only the records about to be shown are looked up on disk, and before any card is made. If
    // one is missing, the callback gets the list and this pass ends without placing cards.
    CadFileInfoVector missing;
    for (int i = firstIndex; i < end; ++i) {
        const CCadFileInfoPtr& record = (*m_records)[i];
        if (!PathFileExistsW(record->GetPath().c_str())) {
            missing.push_back(record);
        }
    }
    if (!missing.empty()) {
        m_cache.clear();
        m_missingCallback(missing);
        UpdateHostRect();
        // Walks a copy, since a child's layout may change m_children; the copied pointers also
        // keep each child alive meanwhile.
        for (auto& child : std::vector<XPtr<CXFrame>>(m_children)) {
            if (child->IsVisible()) {
                child->Relayout();
            }
        }
        m_layoutPending = false;
        return S_OK;
    }

    std::map<int, XPtr<CPreviewListItem>> cache;
    std::vector<CPreviewListItem*> made;
    int x = left;
    int y = top;
    int extra = m_extra;
    bool placed = false;
    for (int i = firstIndex; i < end; ++i) {
        XPtr<CPreviewListItem> card;
        auto it = m_cache.find(i);
        // A card found by index moves to the new map with its picture or pending request intact.
        // Whatever remains in m_cache has left the range.
        if (it != m_cache.end()) {
            card = it->second;
            m_cache.erase(it);
            AddChild(static_cast<CXFrame*>(card.p));
        } else {
            card = new CPreviewListItem();
            card->Init(this, i, (*m_records)[i], m_filter, m_itemCallback);
            made.push_back(card.p);
        }
        cache[i] = card;
        const int w = card->GetWidth();
        const int h = card->GetHeight();
        // Starts a new row when the card would pass the right edge. The placed test exempts the
        // first card: in a list 100 wide, a card of 160 starts at -30 and overruns the edge, yet
        // must stay on the first row.
        if (x + w > GetWidth() && placed) {
            x = left;
            extra = m_extra;
            y += h + m_V;
        }
        card->SetRect(RECT{x, y, x + w, y + h}, false);
        placed = true;
        x += w + m_gap;
        // With a gap of 120 and one extra pixel, cards 160 wide start at 0, 281, 561 and 841, and
        // the last ends exactly at 1001.
        if (extra > 0) {
            ++x;
            --extra;
        }
    }
    // Afterwards m_cache holds exactly the cards of this range, and the local map those left over.
    m_cache.swap(cache);
    cache.clear();  // cards no longer in view go, and with them their pending requests
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        CPreviewListItem* card = *it;
        if (card->HasPicture()) {
            continue;
        }
        // Set before the request, so that a card destroyed from here on cancels it. The callback
        // holds a plain pointer and no reference, so that cancellation is what protects a late
        // answer; hold covers an answer arriving during the call itself.
        card->m_requested = true;
        XPtr<CPreviewListItem> hold(card);
        HomeThumbs().RequestThumbnail(
            card->m_record->GetPath(), card->m_thumbWidth, card->m_thumbHeight,
            [card](std::shared_ptr<CQZGpBitmap> bitmap) { card->OnThumbnail(bitmap); }, card);
    }
    return CXFrame::Relayout();
}

namespace {
CXElement* CreatePreviewList() {
    return new CPreviewList();
}
CXElement* CreatePreviewListItem() {
    return new CPreviewListItem();
}
}  // namespace

// A card created by its registered name is empty until Init is called. The grid makes its own
// cards directly.
void RegisterPreviewListClasses() {
    RegisterElementClass("CPreviewList", &CreatePreviewList);
    RegisterElementClass("CPreviewListItem", &CreatePreviewListItem);
}
