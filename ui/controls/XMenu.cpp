#include "ui/controls/XMenu.h"

#include "ui/controls/ControlSupport.h"
#include "ui/core/XBrush.h"

HRESULT CXMenuEntry::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(this, IID_CXMenuEntry, iid, object) ? S_OK : CXTreeItem::QueryInterface(iid, object);
}

CXMenu::CXMenu()
    : List(new CXTreeCtrl()),
      EntryHeight(GetDpiScale()->ScaleValue(30)),
      m_listObserver(this, &CXMenu::OnListEvent) {
    // Entries keep their order: a drag in an open list would move the choice under the user.
    List->SetEnableDragItem(false);
    SetRootFrame(List.p);
    List->AddEventObserver(kTreeItemActivated, &m_listObserver);
}

CXMenu::~CXMenu() {
    List->RemoveEventObserver(kTreeItemActivated, &m_listObserver);
    m_listObserver.Bind(nullptr, nullptr);
    ChosenEntry = nullptr;
}

HRESULT CXMenu::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(this, IID_CXMenu, iid, object) ? S_OK : CXFloatWnd::QueryInterface(iid, object);
}

void CXMenu::GetPopupSize(SIZE* size) {
    if (size) {
        *size = List->GetDesiredSize();
    }
}

BOOL CXMenu::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                  DWORD mapId) {
    if (mapId == 0 && msg == WM_CREATE) {
        m_borderWidths = RECT{0, 0, 0, 0};
        if (!ListBkg) {
            // A popup paints nothing of its own: without a background from the skin the list would show
            // whatever the new window's pixels hold (black), with its entries unreadable on it.
            XPtr<CXBrush> white(new CXBrush());
            white->SetColor(RGB(0xFF, 0xFF, 0xFF));
            ListBkg = white.p;
        }
        List->SetBackground(ListBkg.p);
        RoundRegionEnabled = FALSE;
        ::SetWindowRgn(hWnd, nullptr, FALSE);
        result = 0;
    } else if (mapId == 0 && msg == WM_DESTROY) {
        result = 0;
    }
    return CXFloatWnd::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

UINT CXMenu::OnListEvent(int id, CXElement* sender, INT_PTR param) {
    if (id != kTreeItemActivated || sender != static_cast<CXElement*>(List.p)) {
        return 0;
    }
    TKeepAlive<CXElement> keep(this);
    XPtr<CXElement> entry(reinterpret_cast<CXElement*>(param));
    Close();
    XPtr<CXElement> chosen;
    void* out = nullptr;
    if (entry && entry->QueryInterface(IID_CXMenuEntry, &out) == S_OK && out) {
        chosen.Attach(static_cast<CXElement*>(out));
    }
    ChosenEntry = chosen;
    FireEvent(kListMenuChosen, 0);
    return 0;
}

CXTreeItem* CXMenu::GetEntry(int index) {
    CXFrame* child = List->GetChild(index);
    if (!child) {
        return nullptr;
    }
    void* out = nullptr;
    if (child->QueryInterface(IID_CXMenuEntry, &out) != S_OK || !out) {
        return nullptr;
    }
    auto* element = static_cast<CXElement*>(out);
    element->Release();  // borrowed: the list holds it
    return dynamic_cast<CXTreeItem*>(element);
}

CXMenuEntry* CXMenu::AddEntry(const std::wstring& text) {
    XPtr<CXMenuEntry> entry(new CXMenuEntry());
    entry->BkgNormal = EntryBkgNormal;
    entry->BkgOn = EntryBkgOn;
    entry->BkgDown = EntryBkgDown;
    entry->NormalClr = EntryTextClrNormal;
    entry->OnClr = EntryTextClrOver;
    entry->PushedClr = EntryTextClrOver;
    entry->TextOffset = EntryTextOffset;
    entry->ItemHeight = EntryHeight;
    // The text starts at the offset; the row has no expander, and its background fills it.
    entry->IconOffset = POINT{EntryTextOffset.x, EntryTextOffset.y};
    entry->Gaps = RECT{0, 0, 0, 0};
    entry->SetText(text);
    List->AddChild(static_cast<CXFrame*>(entry.p));
    return entry.p;
}

void CXMenu::RemoveAllEntries() {
    List->RemoveAllChildren();
    ChosenEntry = nullptr;
}

int CXMenu::GetEntryCount() const {
    return List->GetChildCount();
}
