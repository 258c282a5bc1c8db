// The pop-up and context menu: a popup window holding a column of items (icon, text, shortcut text,
// sub-menu arrow) and separator lines, with cascading sub-menus that open when the mouse enters
// their item. Choosing an item closes the whole chain of open menus, innermost first, and the root
// menu keeps the item and fires 1600 with it; the owner reads the command from the item's "Data".
#pragma once

#include <string>
#include <vector>

#include "ui/controls/XStatic.h"
#include "ui/core/XDockPanel.h"
#include "ui/draw/SDImage.h"
#include "ui/services/ElementTimer.h"
#include "ui/windows/LayeredWindow.h"

// Menu events. 1600 comes from the root menu as an element event (observers' OnElementEvent).
inline constexpr int kMenuItemChosen = 1600;
inline constexpr int kMenuItemClick = 1601;
inline constexpr int kMenuItemEnter = 1602;
inline constexpr int kMenuItemLeave = 1603;

inline constexpr int kMenuKindItem = 1;
inline constexpr int kMenuKindSeparator = 2;

// An entry of a menu's column: an item or a separator line.
class CXMenuBase : public CXDockPanel {
public:
    explicit CXMenuBase(int kind = kMenuKindSeparator) : Kind(kind) {}
    ~CXMenuBase() override = default;

    int Kind;
};

class CXMenuEx;

class CXMenuItem2 : public CXMenuBase {
public:
    CXMenuItem2();
    ~CXMenuItem2() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    LRESULT HandleMessage(CXFrame* target, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    // Lights the item, makes it the menu's hot item and opens its sub-menu to its right.
    LRESULT OnMouseEnter(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    LRESULT OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    // Losing the focus unlights the item and closes its sub-menu.
    LRESULT SetFocus(bool focus) override;
    // Chooses the item (an item with a sub-menu does nothing).
    virtual HRESULT OnClick();

    // The command id the owner reads back from the chosen item.
    void SetData(int data) { m_data = data; }
    void SetTextColor(COLORREF color);
    const std::wstring& GetText() const;

    // Not counted: the menu whose items panel holds the item (null for a stand-alone item).
    CXMenuEx* OwnerMenu = nullptr;
    XPtr<CXMenuEx> SubMenu;
    XPtr<CXDockPanel> IconPanel;
    XPtr<CSDImage> IconImage;
    XPtr<CXDockPanel> TextPanel;
    XPtr<CXStatic> TextLabel;
    XPtr<CXStatic> ShortcutLabel;
    XPtr<CXDraw> ArrowImage;
    XPtr<CXDockPanel> ArrowPanel;
    XPtr<CXDraw> NormalBkg;
    XPtr<CXDraw> HoverBkg;
    // Gap between the item's right edge and its sub-menu; kSubMenuOffsetAuto: right margin + 3.
    static constexpr int kSubMenuOffsetAuto = 0x7FFFFFFF;
    int SubMenuOffset = kSubMenuOffsetAuto;
};

// A new item (count 0), or null for a null text. An empty or null shortcut or icon leaves it out.
CXMenuItem2* CreateMenuItem(const wchar_t* text, const wchar_t* shortcut, const wchar_t* icon,
                            bool withoutIcons);
// Cascades subMenu from item of parent. Set the item's arrow image before: it becomes the arrow.
void AttachSubMenu(CXMenuEx* parent, CXMenuItem2* item, CXMenuEx* subMenu);

class CXMenuEx : public CXFloatWnd {
public:
    CXMenuEx();
    ~CXMenuEx() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    // Hides the menu and every sub-menu still open below it; S_OK whatever the popup reports.
    HRESULT Close() override;
    void GetPopupSize(SIZE* size) override;
    // Arms the deferred close on a press outside the menu (never consuming the press), and takes the
    // keys of the deepest open menu: Up and Down light the previous and next item, Right or Enter on
    // an item with a sub-menu opens it with its first item lit, Left and Esc close a sub-menu (Esc
    // the root too), Enter or Space chooses the lit item, and a letter lights the item whose text
    // starts with it, or has it in brackets ("打开(O)"), choosing it when it is the only one.
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    // The owner's building steps for one item: created with the menu's icon setting, given the
    // command id, the menu's item height, hover background, arrow image and text colour, and added.
    CXMenuItem2* AppendItem(const std::wstring& text, int command, const std::wstring& shortcut = L"",
                            const std::wstring& icon = L"");
    // A line of the menu (margin unscaled). Returns 1.
    int AddSeparator(CXDraw* line, RECT margin);
    void RemoveAllItems();
    int CalcItemWidth();
    HRESULT ChooseItem(CXMenuItem2* item);
    // True on the menu's window or on any of its open sub-menus.
    bool ContainsPoint(POINT screenPoint);
    void OnCloseTimer(UINT id, void* user);
    // Shows the menu with its top-left corner at a screen point.
    HRESULT PopupMenuAt(HWND owner, POINT screenPoint);

    CXDockPanel* GetItemsPanel() const { return ItemsPanel.p; }
    CXMenuItem2* GetChosenItem() const { return ChosenItem.p; }
    CXMenuItem2* GetHotItem() const { return HotItem; }
    CXMenuEx* GetParentMenu() const { return ParentMenu; }

    // Not counted, so a sub-menu and the menu above it do not keep each other alive; the menu and
    // its items clear it when they go.
    CXMenuEx* ParentMenu = nullptr;
    BOOL WithoutIcons = FALSE;
    XPtr<CXDraw> ItemHoverBkg;
    XPtr<CXDraw> MenuBkg;
    XPtr<CXDraw> ArrowImage;
    XPtr<CXDraw> MenuShadowImage;
    COLORREF ItemTextColor = 0;
    int ItemHeight;
    int SubMenuWidth = -1;
    XPtr<CXDockPanel> RootPanel;
    XPtr<CXDockPanel> ItemsPanel;
    XPtr<CXMenuItem2> ChosenItem;
    CXMenuItem2* HotItem = nullptr;

private:
    // Items and their sub-menus that outlive the menu, or their place in it, must not point back at it.
    void UnlinkItems();
    bool HandleKey(const MSG& msg);
    // The items that can be lit, in order.
    std::vector<CXMenuItem2*> LightableItems();
    void LightItem(CXMenuItem2* item);
    void OpenSubMenuOfHotItem();
    // The window of an open sub-menu below this menu, at any depth.
    bool OwnsSubMenuWindow(HWND hwnd);

    CxTimer<CXMenuEx> m_closeTimer;
};
