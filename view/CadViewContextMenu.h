// The drawing view's right-click menu: built anew from the view's state at every popup, with its
// viewport, view-mode and rotation sub-menus. A pick is carried out later on the UI queue, after
// the menu has closed, and only while the view still lives.
#pragma once

#include "ui/controls/XMenuEx.h"
#include "ui/core/XElement.h"

class CCadView;

// Command ids of the menu's items.
enum CadViewMenuCmd : int {
    kCvmFullScreen = 1,
    kCvmLeaveFullScreen = 2,
    kCvmViewports = 3,
    kCvmMonochrome = 4,
    kCvmColour = 5,
    kCvmViewMode = 6,
    kCvmRotateScreen = 7,
    kCvmLayoutToModel = 8,
    kCvmDelete = 30,
    kCvmModify = 31,
    kCvmCopy = 32,
    kCvmCut = 33,
    kCvmPaste = 34,
    kCvmMove = 35,
    kCvmScale = 36,
    kCvmRotate = 37,
    kCvmExplode = 38,
    kCvmFindText = 60,
    kCvmExtractText = 61,
    kCvmExtractTable = 62,
    kCvmHideLayer = 90,
    kCvmHideOtherLayers = 91,
    kCvmAllLayersOn = 92,
    kCvmOpenFolder = 120,
    kCvmSettings = 121,
    kCvmOneViewport = 601,
    kCvmManyViewports = 602,
    kCvmTopView = 1201,
    kCvmBottomView = 1202,
    kCvmRotateCw90 = 1401,
    kCvmRotateCcw90 = 1402,
    kCvmFreeRotate = 1403,
    kCvmInitialView = 1404,
};

// The check mark of checkable items.
inline constexpr wchar_t kMenuCheckIcon[] = L"\\common\\ic_check.png";

class CCadViewContextMenu {
public:
    explicit CCadViewContextMenu(CCadView* view);
    ~CCadViewContextMenu();
    CCadViewContextMenu(const CCadViewContextMenu&) = delete;
    CCadViewContextMenu& operator=(const CCadViewContextMenu&) = delete;

    // Refills the main menu and makes the three sub-menus again from the view's state.
    void Rebuild();
    // Shows the main menu with its top-left corner at the screen point over owner.
    void PopupAt(HWND owner, POINT screen);

    CXMenuEx* GetMainMenu() const { return m_main.p; }
    CXMenuEx* GetViewportMenu() const { return m_viewports.p; }
    CXMenuEx* GetViewModeMenu() const { return m_viewMode.p; }
    CXMenuEx* GetRotateMenu() const { return m_rotate.p; }

private:
    UINT OnMenuEvent(int id, CXElement* sender, INT_PTR param);
    XPtr<CXMenuEx> RenewSubMenu(XPtr<CXMenuEx>& menu, int style);
    void DropMenu(XPtr<CXMenuEx>& menu);

    CCadView* m_view;  // the owner; outlives the menu
    TXEventObserverObj<CCadViewContextMenu> m_observer;
    XPtr<CXMenuEx> m_main;
    XPtr<CXMenuEx> m_viewports;
    XPtr<CXMenuEx> m_viewMode;
    XPtr<CXMenuEx> m_rotate;
};

// The items of a menu in order (separators left out), for the view's tests and its own look-ups.
std::vector<CXMenuItem2*> MenuItems(CXMenuEx* menu);
CXMenuItem2* FindMenuItem(CXMenuEx* menu, int command);
