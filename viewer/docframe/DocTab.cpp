/*
 * Builds a tab from child elements in Create and turns their events into tab events for the owner.
 * Clicks and menu picks arrive through m_observer and mostly leave through PostOwnerEvent, which
 * queues a UI task instead of calling the owner directly. Because such a task can outlive its tab,
 * the constructor and destructor keep a set of living tabs under g_liveLock, and the task consults
 * it first. A click does not select the tab by itself: the owner is told, and SetSelected changes
 * the look. Create has to run first, since it makes the caption, buttons and pictures that the
 * other methods work on.
 */
#include "viewer/docframe/DocTab.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "app/windows/ShellHelpers.h"
#include "platform/core/Path.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"
#include "ui/core/XBrush.h"
#include "ui/services/UITask.h"
#include "viewer/home/HomeShell.h"

namespace {

constexpr COLORREF kCaptionColor = RGB(61, 67, 77);
constexpr int kCloseSize = 12;
constexpr int kCloseGap = 8;
constexpr int kLeftInset = 10;

// These ids are stored as the data of the menu items in ShowContextMenu and come back through
// GetData to OnMenuCommand, so both places must use the same values.
enum TabMenuCommand {
    kMenuClose = 1,
    kMenuCloseOthers = 2,
    kMenuCloseAll = 3,
    kMenuSave = 4,
    kMenuSaveAs = 5,
    kMenuOpenFolder = 6
};

std::mutex g_liveLock;
// The set is allocated once and not deleted, so no static destructor can take it away from tabs
// that die during process exit. It is returned without locking: callers take g_liveLock first.
std::unordered_set<const CDocTab*>& LiveTabs() {
    static auto* tabs = new std::unordered_set<const CDocTab*>;
    return *tabs;
}

// Compares the address only and does not dereference it, so it may be asked about a tab that is
// already destroyed.
bool IsLive(const CDocTab* tab) {
    std::lock_guard lock(g_liveLock);
    return LiveTabs().count(tab) != 0;
}

int Scaled(int value) {
    return GetDpiScale()->ScaleValue(value);
}

// Cuts at the last dot: "a.b.dwg" gives "a.b", a name without a dot is returned whole, and ".dwg"
// gives an empty string.
std::wstring WithoutExtension(const std::wstring& name) {
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

// The picture holds cells of 20 by 20 pixels side by side, so index 2 cuts x from 40 to 60. Create
// uses 0 for normal, 1 for hover and 2 for selected.
XPtr<CSDImage> TabCell(int index) {
    XPtr<CSDImage> image = SkinImage(L"\\common\\bg_tab.png", kDrawNineGrid, RECT{4, 4, 16, 16});
    RECT cut{index * 20, 0, index * 20 + 20, 20};
    image->SetCutRect(cut, false);
    return image;
}

}  // namespace

CDocTab::CDocTab() : m_observer(this, &CDocTab::OnElementEvent, &CDocTab::OnMenuEvent) {
    std::lock_guard lock(g_liveLock);
    LiveTabs().insert(this);
}

CDocTab::~CDocTab() {
    std::lock_guard lock(g_liveLock);
    LiveTabs().erase(this);
}

// For IID_CDocTab the pointer handed out is a CXElement pointer, so a caller has to convert from
// that type and not read it as a CDocTab pointer directly. The caller also gets a reference to
// release.
HRESULT CDocTab::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CDocTab) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

std::wstring CDocTab::FileNameOfPath(const std::wstring& path) {
    size_t cut = path.rfind(L'\\');
    if (cut == std::wstring::npos) {
        cut = path.rfind(L'/');
    }
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// Sizes are in device pixels; the fixed measures are scaled to match. The full path is kept for
// file operations, while the display form of the name feeds the caption and tooltips. The result
// is 0 on every path.
int CDocTab::Create(SIZE size, const std::wstring& path, int readOnly, std::uint64_t documentKey,
                    std::function<void(int, std::uint64_t)> ownerCallback) {
    m_readOnly = readOnly;
    SetRect(RECT{0, 0, size.cx, size.cy}, false);
    m_filePath = path;
    m_fileName = np::PathForDisplay(FileNameOfPath(path));
    m_documentKey = documentKey;
    m_owner = std::move(ownerCallback);

    m_normalBkg = TabCell(0);
    m_hoverBkg = TabCell(1);
    m_selectedBkg = TabCell(2);
    SetBackground(m_normalBkg.p);

    const int closeSize = Scaled(kCloseSize);
    const int gap = Scaled(kCloseGap);
    const int inset = Scaled(kLeftInset);
    // What is left for text once the inset, close button and gap are taken off: with no scaling a
    // 200 pixel tab gives 200 - 12 - 8 - 10 = 170. A very narrow tab is held at 1 so the width
    // stays positive.
    m_captionWidth = std::max(1, static_cast<int>(size.cx) - closeSize - gap - inset);

    m_captionArea = new CXDockPanel();
    m_captionArea->SetParent(this);
    m_captionArea->SetRect(RECT{0, 0, m_captionWidth, size.cy}, false);
    m_captionArea->SetDockType(kDockLeft);
    m_captionArea->SetMarginType(0);
    m_captionArea->SetMargin(RECT{inset, 0, closeSize + gap, 0}, false);

    m_caption = new CXStatic();
    m_caption->SetParent(m_captionArea.p);
    m_caption->SetDockType(kDockLeft);
    m_caption->SetMarginType(2);
    m_caption->SetColor(kCaptionColor);
    m_caption->SetNormalColor(kCaptionColor);
    m_caption->SetText(WithoutExtension(m_fileName));
    if (readOnly) {
        m_readOnlyMark = new CXStatic();
        m_readOnlyMark->SetParent(m_captionArea.p);
        m_readOnlyMark->SetDockType(kDockLeft);
        m_readOnlyMark->SetMarginType(2);
        m_readOnlyMark->SetColor(kCaptionColor);
        m_readOnlyMark->SetNormalColor(kCaptionColor);
        m_readOnlyMark->SetText(L"-只读");
        // The mark gets its size before LayoutCaption runs, because that method subtracts the
        // mark's width from the room for the name.
        const SIZE mark = m_readOnlyMark->GetDesiredSize();
        m_readOnlyMark->SetRect(RECT{0, 0, mark.cx, mark.cy}, false);
    }
    LayoutCaption();

    m_tabButton = new CXButton();
    m_tabButton->SetParent(this);
    // The button covers the whole tab, so clicks, right clicks and hover are taken from it rather
    // than from the caption.
    m_tabButton->SetRect(RECT{0, 0, size.cx, size.cy}, false);
    m_tabButton->SetDockType(kDockAbsolute2);
    m_tabButton->SetMargin(RECT{0, 0, 0, 0}, false);
    m_tabButton->SetToolTip(m_fileName);
    for (int id : {kButtonClick, kButtonRightClick, kButtonEnter, kButtonLeave}) {
        m_tabButton->AddEventObserver(id, &m_observer);
    }

    m_closeButton = new CXButton();
    m_closeButton->SetParent(this);
    m_closeButton->SetRect(RECT{0, 0, closeSize, closeSize}, false);
    m_closeButton->SetDockType(kDockAbsolute2);
    m_closeButton->SetMargin(RECT{size.cx - closeSize - gap, (size.cy - closeSize) / 2, 0, 0}, false);
    m_closeButton->SetToolTip(m_fileName);
    for (int state = 0; state < 3; ++state) {
        XPtr<CSDImage> cell = SkinImage(L"\\Viewer\\docframe\\tab_close.png", kDrawStretch);
        // The cut counts picture pixels and therefore uses the unscaled size: state 1 takes x from
        // 12 to 24. The button itself has the scaled size, and the cell is stretched to it.
        RECT cut{state * kCloseSize, 0, state * kCloseSize + kCloseSize, kCloseSize};
        cell->SetCutRect(cut, false);
        m_closeButton->Bkg[state] = cell;
    }
    m_closeButton->SetVisible(false);
    m_closeButton->AddEventObserver(kButtonClick, &m_observer);
    m_closeButton->AddEventObserver(kButtonEnter, &m_observer);

    // Clears a selection made before Create. If the flag stayed set, the next SetSelected(true)
    // would see no change and leave the normal background showing.
    if (m_selected) {
        SetBackground(m_normalBkg.p);
        m_selected = 0;
    }
    return 0;
}

std::wstring CDocTab::GetCaption() const {
    return m_caption ? m_caption->GetText() : std::wstring();
}

// Centres the name and the read-only mark together. With 100 pixels, a 30 pixel mark and a 40
// pixel name, the left margin is (100 - 40 - 30) / 2 = 15. A 90 pixel name is cut to 70 and the
// margin becomes 0.
void CDocTab::LayoutCaption() {
    if (!m_caption) {
        return;
    }
    const SIZE desired = m_caption->GetDesiredSize();
    const int mark = m_readOnlyMark ? m_readOnlyMark->GetWidth() : 0;
    const int width = std::max(0, std::min(static_cast<int>(desired.cx), m_captionWidth - mark));
    m_caption->SetRect(RECT{0, 0, width, desired.cy}, false);
    m_caption->SetMargin(RECT{(m_captionWidth - width - mark) / 2, 0, 0, 0}, false);
}

void CDocTab::SetCaption(const std::wstring& caption) {
    if (m_caption) {
        m_caption->SetText(caption);
    }
    LayoutCaption();
    if (m_captionArea) {
        m_captionArea->RequestLayout();
    }
    Invalidate();
}

// Sets the flag that GetDisplayName reads too, so caption and display name change together until
// OnSaved clears it.
void CDocTab::RefreshTitle() {
    m_isNew = 1;
    SetCaption(L"新建-" + WithoutExtension(m_fileName));
}

void CDocTab::OnSaved(const std::wstring& path) {
    // Every save under a new name moves the tab to it, not only the first save of an imported drawing:
    // a tab that kept the old name would close, save and show the folder of a file that is not the
    // drawing any more. The new file is the drawing's own, no longer one another tab holds too, so
    // the read-only mark goes.
    m_isNew = 0;
    m_readOnly = 0;
    m_fileName = np::PathForDisplay(FileNameOfPath(path));
    m_filePath = path;
    if (m_readOnlyMark) {
        // The mark leaves the parent and is then released here, before SetCaption below, so that
        // LayoutCaption counts its width as 0 and the name gets the freed room.
        m_captionArea->RemoveChild(static_cast<CXFrame*>(m_readOnlyMark.p));
        m_readOnlyMark.Release();
    }
    if (m_tabButton) {
        m_tabButton->SetToolTip(m_fileName);
    }
    if (m_closeButton) {
        m_closeButton->SetToolTip(m_fileName);
    }
    SetCaption(WithoutExtension(m_fileName));
}

// For a new drawing the extension is replaced by a wildcard: "plan.dwg" becomes the prefix
// followed by "plan.*".
std::wstring CDocTab::GetDisplayName() const {
    return m_isNew ? L"新建-" + WithoutExtension(m_fileName) + L".*" : m_fileName;
}

// The event sent is the close request, the same one the close button sends.
void CDocTab::NotifyOwnerAsync() {
    PostOwnerEvent(DocTabClose);
}

// Acts only on a change, so repeated calls cause no repaint. No event goes to the owner from here.
void CDocTab::SetSelected(bool selected) {
    if (selected && !m_selected) {
        SetBackground(m_selectedBkg.p);
        m_selected = 1;
        Invalidate();
    } else if (!selected && m_selected) {
        SetBackground(m_normalBkg.p);
        m_selected = 0;
        Invalidate();
    }
}

// The task carries a copy of the callback but only the bare address of the tab, so a queued event
// does not keep the tab alive. IsLive must come before the document key is read through that
// address.
void CDocTab::PostOwnerEvent(int event) {
    auto owner = m_owner;
    const CDocTab* self = this;
    PostUITask([self, owner, event] {
        if (!IsLive(self) || !owner) {
            return;
        }
        owner(event, self->m_documentKey);
    });
}

UINT CDocTab::OnElementEvent(int id, CXElement* sender, INT_PTR) {
    if (sender == static_cast<CXElement*>(m_tabButton.p)) {
        switch (id) {
            case kButtonClick:
                PostOwnerEvent(DocTabActivate);
                break;
            case kButtonRightClick: {
                POINT p{};
                GetCursorPos(&p);
                ShowContextMenu(p);
                break;
            }
            case kButtonEnter:
                if (!m_selected && GetBackground() != m_hoverBkg.p) {
                    SetBackground(m_hoverBkg.p);
                    Invalidate();
                }
                if (m_closeButton) {
                    m_closeButton->SetVisible(true);
                    Invalidate();
                }
                break;
            case kButtonLeave: {
                POINT p{};
                GetCursorPos(&p);
                RECT r = GetHostRect();
                if (HWND host = GetHwnd()) {
                    MapWindowPoints(host, nullptr, reinterpret_cast<POINT*>(&r), 2);
                }
                // Moving onto the close button also leaves the tab button while the cursor is
                // still inside the tab. Hiding the close button then would take it away just as
                // the user reaches for it.
                if (PtInRect(&r, p)) {
                    break;
                }
                if (m_closeButton) {
                    m_closeButton->SetVisible(false);
                }
                if (!m_selected) {
                    SetBackground(m_normalBkg.p);
                }
                Invalidate();
                break;
            }
            default:
                break;
        }
    } else if (sender == static_cast<CXElement*>(m_closeButton.p) && id == kButtonClick) {
        PostOwnerEvent(DocTabClose);
    }
    return 0;
}

void CDocTab::ShowContextMenu(POINT screenPoint) {
    if (!m_menu) {
        m_menu = new CXMenuEx();
        CreateSkinMenu(m_menu, 1);
        m_menu->AddEventObserver(kMenuItemChosen, &m_observer);
    }
    // The menu object is reused between openings, so it is emptied first; otherwise each opening
    // would append the items again.
    m_menu->RemoveAllItems();
    XPtr<CXBrush> line(new CXBrush());
    line->SetColor(RGB(230, 230, 230));
    AddSkinMenuItem(m_menu.p, RECT{4, 6, 4, 0}, L"关闭窗口", kMenuClose, nullptr, 0, L"        ");
    m_menu->AddSeparator(line.p, RECT{4, 4, 5, 4});
    AddSkinMenuItem(m_menu.p, RECT{4, 0, 4, 0}, L"保存", kMenuSave, nullptr, 0, L"    ");
    AddSkinMenuItem(m_menu.p, RECT{4, 0, 4, 0}, L"另存为", kMenuSaveAs, nullptr, 0, L"    ");
    AddSkinMenuItem(m_menu.p, RECT{4, 0, 4, 0}, L"关闭其他窗口", kMenuCloseOthers, nullptr, 0, L"    ");
    AddSkinMenuItem(m_menu.p, RECT{4, 0, 4, 0}, L"关闭所有文档", kMenuCloseAll, nullptr, 0, L"    ");
    m_menu->AddSeparator(line.p, RECT{4, 4, 5, 4});
    AddSkinMenuItem(m_menu.p, RECT{4, 0, 4, 0}, L"打开所在文件夹", kMenuOpenFolder, nullptr, 0, L"      ");
    // Forgets the pick of an earlier opening, which OnMenuEvent would otherwise be able to read
    // again.
    m_menu->ChosenItem = nullptr;
    SIZE size{};
    m_menu->GetPopupSize(&size);
    RECT r{screenPoint.x, screenPoint.y, screenPoint.x + size.cx, screenPoint.y + size.cy};
    m_menu->PopupAtPoint(GetHwnd(), &r, false);
}

UINT CDocTab::OnMenuEvent(int id, CXElement* sender, INT_PTR) {
    if (id != kMenuItemChosen || sender != static_cast<CXElement*>(m_menu.p)) {
        return 0;
    }
    if (CXMenuItem2* item = m_menu->GetChosenItem()) {
        OnMenuCommand(item->GetData());
    }
    return 0;
}

// Commands become owner events, except for opening the folder, which runs here at once with the
// stored path.
void CDocTab::OnMenuCommand(int command) {
    switch (command) {
        case kMenuClose:
            PostOwnerEvent(DocTabClose);
            break;
        case kMenuCloseOthers:
            PostOwnerEvent(DocTabCloseOthers);
            break;
        case kMenuCloseAll:
            PostOwnerEvent(DocTabCloseAll);
            break;
        case kMenuSave:
            PostOwnerEvent(DocTabSave);
            break;
        case kMenuSaveAs:
            PostOwnerEvent(DocTabSaveAs);
            break;
        case kMenuOpenFolder:
            // The owner is not told; a file manager that cannot be started has logged why.
            ShowInExplorer(m_filePath, true);
            break;
        default:
            break;
    }
}
