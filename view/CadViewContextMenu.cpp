/*
 * Builds the drawing view's right-click menu, shows it and carries out the pick. ShowContextMenu
 * creates the menu object on first use and calls Rebuild before PopupAt, so items, check marks and
 * enabled states follow the view's state at that moment. A pick reaches OnMenuEvent through the
 * main menu and is posted to the view as a bare command id, which OnContextMenuCommand turns into
 * a tool, an editor call, a device change or a setting. The main menu object is kept between
 * popups, while its sub-menus are replaced each time.
 */
#include "view/CadViewContextMenu.h"

#include <string>

#include "app/DebugLog.h"
#include "app/PVConfigMgr.h"
#include "app/windows/FullScreenManager.h"
#include "app/windows/ShellHelpers.h"
#include "kit/gs/GsView.h"
#include "kit/render/GsLayoutHelper.h"
#include "kit/runtime/OdError.h"
#include "platform/core/Process.h"
#include "ui/core/DpiScale.h"
#include "ui/core/XBrush.h"
#include "view/CadEditor.h"
#include "view/CadView.h"

namespace {

// Filler for an item's right-hand text. n must not be negative: as a size_t it would become a huge
// length.
const std::wstring Blanks(int n) {
    return std::wstring(static_cast<size_t>(n), L' ');
}

bool OnlyViewportForModel() {
    std::shared_ptr<TPVSettingData> settings = CPVConfigMgr::GetInstance()->GetSettingData();
    return settings && settings->onlyviewportformodel != 0;
}

// The kit view looks at the drawing from above (or there is nothing to ask yet).
bool IsTopView(ICadViewEditor* editor) {
    if (!editor) {
        return true;
    }
    OdGsView* view = editor->GetActiveView();
    if (!view) {
        return true;
    }
    // Position minus target points from the target to the viewer. Position z 10 over target z 0
    // gives 10, a top view; position z -10 gives a bottom view, and so does a difference of
    // exactly 0.
    return (view->position() - view->target()).z > 0;
}

}  // namespace

// The pointers are borrowed from the menu, so the list is of no use after RemoveAllItems. A null
// menu or one without an items panel gives an empty list.
std::vector<CXMenuItem2*> MenuItems(CXMenuEx* menu) {
    std::vector<CXMenuItem2*> items;
    CXDockPanel* panel = menu ? menu->GetItemsPanel() : nullptr;
    if (!panel) {
        return items;
    }
    for (int i = 0, n = panel->GetChildCount(); i < n; ++i) {
        if (auto* item = dynamic_cast<CXMenuItem2*>(panel->GetChild(i))) {
            items.push_back(item);
        }
    }
    return items;
}

CXMenuItem2* FindMenuItem(CXMenuEx* menu, int command) {
    for (CXMenuItem2* item : MenuItems(menu)) {
        if (item->GetData() == command) {
            return item;
        }
    }
    return nullptr;
}

CCadViewContextMenu::CCadViewContextMenu(CCadView* view)
    : m_view(view), m_observer(this, nullptr, &CCadViewContextMenu::OnMenuEvent) {}

CCadViewContextMenu::~CCadViewContextMenu() {
    DropMenu(m_viewports);
    DropMenu(m_viewMode);
    DropMenu(m_rotate);
    // The observer is a member of this object, so it comes off the main menu before that menu is
    // closed; otherwise an event raised by closing could call into an object under destruction.
    if (m_main) {
        m_main->RemoveEventObserver(kMenuItemChosen, &m_observer);
    }
    DropMenu(m_main);
}

// Takes the member by reference so that the member itself ends up null and a second call does
// nothing. The parent link is cut before Close, so the menu closes as one without a parent.
void CCadViewContextMenu::DropMenu(XPtr<CXMenuEx>& menu) {
    if (!menu) {
        return;
    }
    menu->ParentMenu = nullptr;
    menu->Close();
    menu->RemoveAllItems();
    menu = nullptr;
}

// Puts an empty menu of the given style into the member and also returns it. Rebuild calls this
// while the main menu still holds its old items.
XPtr<CXMenuEx> CCadViewContextMenu::RenewSubMenu(XPtr<CXMenuEx>& menu, int style) {
    // The old sub-menu leaves its owner item first, so nothing points at it once it is released.
    if (menu && m_main) {
        for (CXMenuItem2* item : MenuItems(m_main.p)) {
            if (item->SubMenu.p == menu.p) {
                item->SubMenu = nullptr;
            }
        }
    }
    DropMenu(menu);
    menu = new CXMenuEx();
    CreateSkinMenu(menu, style);
    return menu;
}

// The order matters: sub-menus are renewed first, then the main menu is emptied, then the
// sub-menus are filled and measured, and only after that attached to their new owner items.
void CCadViewContextMenu::Rebuild() {
    RenewSubMenu(m_viewports, 0);
    RenewSubMenu(m_viewMode, 0);
    RenewSubMenu(m_rotate, 1);
    if (!m_main) {
        m_main = new CXMenuEx();
        CreateSkinMenu(m_main, 1);
        // Added only where the main menu is created. That menu survives later rebuilds, and adding
        // the observer at each popup could deliver one pick several times.
        m_main->AddEventObserver(kMenuItemChosen, &m_observer);
    }
    m_main->RemoveAllItems();
    // The item chosen in the last popup was among those just removed, so it must not stay behind
    // for OnMenuEvent to read.
    m_main->ChosenItem = nullptr;

    const RECT first{4, 6, 4, 0};
    const RECT middle{4, 0, 4, 0};
    const RECT last{4, 0, 4, 6};
    XPtr<CXBrush> line(new CXBrush());
    line->SetColor(RGB(0xE3, 0xE5, 0xE8));
    auto add = [](CXMenuEx* menu, RECT margin, const wchar_t* text, int command, const std::wstring& right,
                  bool checked = false) {
        return AddSkinMenuItem(menu, margin, text, command, checked ? kMenuCheckIcon : nullptr, 0,
                               right.c_str());
    };

    const bool single = OnlyViewportForModel();
    add(m_viewports.p, first, L"允许多视口", kCvmManyViewports, Blanks(2), !single);
    add(m_viewports.p, last, L"只允许一个视口", kCvmOneViewport, Blanks(2), single);

    const bool top = IsTopView(m_view->GetEditor().get());
    add(m_viewMode.p, first, L"俯视图(推荐)", kCvmTopView, Blanks(2), top);
    add(m_viewMode.p, last, L"仰视图", kCvmBottomView, Blanks(2), !top);

    add(m_rotate.p, first, L"顺时针旋转90°", kCvmRotateCw90, Blanks(8));
    add(m_rotate.p, middle, L"逆时针旋转90°", kCvmRotateCcw90, Blanks(2));
    add(m_rotate.p, middle, L"自定义方向旋转", kCvmFreeRotate, Blanks(2));
    m_rotate->AddSeparator(line.p, RECT{4, 4, 5, 4});
    add(m_rotate.p, last, L"恢复到初始视图", kCvmInitialView, Blanks(2));

    // The measured width leaves out the items' own text and shortcut gaps: the sub-menus get them
    // back so that no text is cut.
    for (CXMenuEx* sub : {m_viewports.p, m_viewMode.p, m_rotate.p}) {
        // Measured once the items are in. With a measured width of 180 and the 32 scaled to 48,
        // SubMenuWidth becomes 228.
        SIZE size{};
        sub->GetPopupSize(&size);
        sub->SubMenuWidth = size.cx + GetDpiScale()->ScaleValue(32);
    }

    CXMenuEx* menu = m_main.p;
    if (CFullScreenManager::GetInstance()->IsFullScreen(m_view->GetHostHwnd())) {
        add(menu, first, L"退出全屏", kCvmLeaveFullScreen, Blanks(20) + L"Esc");
    } else {
        add(menu, first, L"全屏", kCvmFullScreen, Blanks(22));
    }
    std::shared_ptr<CVisualizeDevice> device = m_view->GetRenderDevice();
    if (device) {
        // The item names the mode to switch to, not the current one: with a colour converter set
        // it offers colour, without one monochrome. Without a render device neither is added.
        if (device->GetColorConverter()) {
            add(menu, middle, L"CAD图彩色显示", kCvmColour, L"");
        } else {
            add(menu, middle, L"CAD图黑白显示", kCvmMonochrome, L"");
        }
    }
    CXMenuItem2* viewports = add(menu, middle, L"视口管理", kCvmViewports, L"");
    AttachSubMenu(menu, viewports, m_viewports.p);
    AttachSubMenu(menu, add(menu, middle, L"视图模式", kCvmViewMode, L""), m_viewMode.p);
    AttachSubMenu(menu, add(menu, middle, L"旋转屏幕", kCvmRotateScreen, L""), m_rotate.p);
    add(menu, middle, L"布局转模型", kCvmLayoutToModel, L"");
    menu->AddSeparator(line.p, RECT{4, 4, 5, 4});
    add(menu, middle, L"删除", kCvmDelete, L"Delete");
    add(menu, middle, L"修改", kCvmModify, L"");
    add(menu, middle, L"复制", kCvmCopy, L"Ctrl+C");
    add(menu, middle, L"剪切", kCvmCut, L"Ctrl+X");
    add(menu, middle, L"粘贴", kCvmPaste, L"Ctrl+V");
    menu->AddSeparator(line.p, RECT{4, 4, 5, 4});
    add(menu, middle, L"移动", kCvmMove, L"");
    add(menu, middle, L"缩放", kCvmScale, L"");
    add(menu, middle, L"旋转", kCvmRotate, L"");
    add(menu, middle, L"打散", kCvmExplode, L"");
    menu->AddSeparator(line.p, RECT{4, 4, 5, 4});
    add(menu, middle, L"文字查找/替换", kCvmFindText, L"Ctrl+F");
    add(menu, middle, L"提取文字", kCvmExtractText, L"");
    // Table extraction opens a window that is not part of this build yet.
    add(menu, middle, L"提取表格", kCvmExtractTable, L"");
    menu->AddSeparator(line.p, RECT{4, 4, 5, 4});
    add(menu, middle, L"关闭当前图层", kCvmHideLayer, L"");
    add(menu, middle, L"关闭其它图层", kCvmHideOtherLayers, L"");
    add(menu, middle, L"打开全部图层", kCvmAllLayersOn, L"");
    menu->AddSeparator(line.p, RECT{4, 4, 5, 4});
    add(menu, middle, L"打开所在文件夹", kCvmOpenFolder, L"");
    add(menu, last, L"设置", kCvmSettings, L"");

    // A paper layout shows its own viewports: the model's viewport choice does not apply there.
    if (device && device->HasKitDevice() &&
        dynamic_cast<OdGsModelLayoutHelper*>(device->GetLayoutDevice()) == nullptr && viewports) {
        // A kit device without a layout device ends up here too, because dynamic_cast of null
        // gives null. The next Rebuild makes a new item, so nothing has to enable this one again.
        viewports->SetEnable(false);
    }
}

// Shows nothing before the first Rebuild. The menu's size is added to the click point: a 200 by
// 600 menu at (100, 50) asks for the rectangle (100, 50, 300, 650).
void CCadViewContextMenu::PopupAt(HWND owner, POINT screen) {
    if (!m_main) {
        return;
    }
    SIZE size{};
    m_main->GetPopupSize(&size);
    // Kept inside the work area of the monitor: a click near the bottom opens the menu upwards.
    m_main->PopupAt(owner, RECT{screen.x, screen.y, screen.x + size.cx, screen.y + size.cy}, false);
}

UINT CCadViewContextMenu::OnMenuEvent(int id, CXElement* sender, INT_PTR) {
    // Only the main menu is observed, so a pick made in a sub-menu counts only when it shows up as
    // the main menu's chosen item.
    if (id != kMenuItemChosen || sender != static_cast<CXElement*>(m_main.p)) {
        return 0;
    }
    CXMenuItem2* item = m_main->GetChosenItem();
    if (!item) {
        return 0;
    }
    // Copied out as a number because the item may be gone when the posted step runs: the next
    // Rebuild removes it.
    const int command = item->GetData();
    // After the menu has closed, and only for a view that is still there then.
    m_view->PostToView([command](CCadView* view) { view->OnContextMenuCommand(command); });
    return 0;
}

// ---------------------------------------------------------------------------------------------------
// The view's side

void CCadView::ShowContextMenu(std::uint64_t point) {
    if (!m_contextMenu) {
        m_contextMenu = std::make_shared<CCadViewContextMenu>(this);
    }
    m_contextMenu->Rebuild();
    // The point packs x in the low and y in the high 32 bits. The signed casts keep coordinates
    // left of or above the primary monitor negative: 0x000000C8FFFFFF9C gives x = -100 and y =
    // 200.
    const POINT screen{static_cast<LONG>(static_cast<std::int32_t>(point & 0xFFFFFFFFu)),
                       static_cast<LONG>(static_cast<std::int32_t>(point >> 32))};
    m_contextMenu->PopupAt(GetHostHwnd(), screen);
}

// Runs later than the click, so the cases test device, converter and editor again instead of
// relying on what the menu showed. Tool numbers are a separate series from command ids: kCvmDelete
// is 30, but it toggles tool 132.
void CCadView::OnContextMenuCommand(int command) {
    if (!IsRegistered(this)) {
        return;
    }
    auto* editor = dynamic_cast<CCadEditor*>(m_editor.get());
    auto redrawAfter = [this](auto&& step) {
        step();
        InvalidateModel(false);
        Invalidate(true);
    };
    switch (command) {
        case kCvmFullScreen:
        case kCvmLeaveFullScreen:
            if (m_viewEvent) {
                m_viewEvent(command == kCvmFullScreen ? kDocViewFullScreenEnter : kDocViewFullScreenEscape);
            }
            return;
        case kCvmMonochrome:
            if (m_device && !m_device->GetColorConverter()) {
                m_device->SetColorConverter();
                Redraw();
            }
            return;
        case kCvmColour:
            if (m_device && m_device->GetColorConverter()) {
                m_device->ClearColorConverter();
                Redraw();
            }
            return;
        case kCvmLayoutToModel:
            LayoutToModel();
            return;
        case kCvmDelete:
            ToggleTool(132);
            return;
        case kCvmModify:
            ToggleTool(114);
            return;
        case kCvmCopy:
            ToggleTool(133);
            return;
        case kCvmCut:
            ToggleTool(135);
            return;
        case kCvmPaste:
            ToggleTool(138);
            return;
        case kCvmMove:
            ToggleTool(130);
            return;
        case kCvmScale:
            ToggleTool(139);
            return;
        case kCvmRotate:
            ToggleTool(140);
            return;
        case kCvmExplode:
            ToggleTool(141);
            return;
        case kCvmFindText:
            ShowFindTextWnd();
            return;
        case kCvmExtractText:
            StartTextExtraction(false);
            return;
        case kCvmExtractTable:
            ExtractTableCommand();
            return;
        case kCvmHideLayer:
            StartMeasureTool(167);
            return;
        case kCvmHideOtherLayers:
            StartMeasureTool(168);
            return;
        case kCvmAllLayersOn:
            SetAllLayersOn();
            return;
        case kCvmOpenFolder: {
            const std::wstring path = m_realPath.empty() ? m_sourcePath : m_realPath;
            if (!path.empty()) {
                // The desktop's file manager on the drawing's folder with the file selected.
                ::ShellExecuteW(GetHostHwnd(), L"open", L"explorer.exe", (L"/select," + path).c_str(),
                                nullptr, SW_SHOWNORMAL);
            }
            return;
        }
        case kCvmSettings:
            ShowSettingWnd();
            return;
        case kCvmOneViewport:
        case kCvmManyViewports: {
            const int on = command == kCvmOneViewport ? 1 : 0;
            CPVConfigMgr* config = CPVConfigMgr::GetInstance();
            // The settings object is shared, so a changed copy is stored instead of writing into
            // one that other holders may be reading. Missing settings start from the defaults.
            auto settings = std::make_shared<TPVSettingData>(
                config->GetSettingData() ? *config->GetSettingData() : TPVSettingData{});
            settings->onlyviewportformodel = on;
            config->SetSettingData(settings);
            config->Save();
            ApplyOnlyViewportToDevice(on);
            Redraw();
            return;
        }
        case kCvmTopView:
            if (editor) {
                redrawAfter([editor] { editor->SetTopView(); });
            }
            return;
        case kCvmBottomView:
            if (editor) {
                redrawAfter([editor] { editor->SetBottomView(); });
            }
            return;
        case kCvmRotateCw90:
            if (editor) {
                redrawAfter([editor] { editor->RotateClockwise90(); });
            }
            return;
        case kCvmRotateCcw90:
            if (editor) {
                redrawAfter([editor] { editor->RotateCounterClockwise90(); });
            }
            return;
        case kCvmInitialView:
            if (editor) {
                redrawAfter([editor] { editor->RestoreInitialView(); });
            }
            return;
        case kCvmFreeRotate:
            if (!m_editor) {
                return;
            }
            AdvanceOperationStamp();
            CloseToolWindows(true);
            // Picking the command while its tool is active ends the tool, so the item works as a
            // toggle. The tool windows are closed in both cases.
            if (m_editor->GetActiveToolId() == 164) {
                FlushAndCancel();
            } else if (editor) {
                try {
                    editor->StartTool(164);
                } catch (const OdError& e) {
                    LogDebugLine(L"Start tool %d failed:%ls", 164, e.description().c_str());
                }
            }
            return;
        default:
            return;  // sub-menu owners and anything unknown
    }
}

void CCadView::ApplyOnlyViewportToDevice(int on) {
    if (!m_device || m_device->GetOnlyActiveViewport() == on) {
        return;  // the device shows it so already: a redraw is all
    }
    m_device->SetOnlyActiveViewport(on);
    // Layout, device and editor model are refreshed only when this call reports success; otherwise
    // just the flag has changed. The menu command follows up with Redraw either way.
    if (m_device->SetViewportRect(on)) {
        m_device->UpdateLayout();
        if (OdGsDevice* device = m_device->GetGsDevice()) {
            device->invalidate();
        }
        if (m_editor) {
            m_editor->InvalidateModel();
        }
    }
}
