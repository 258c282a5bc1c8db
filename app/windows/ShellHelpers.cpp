#include "app/windows/ShellHelpers.h"

#include <vector>

#include "app/DebugLog.h"
#include "app/PathHelpers.h"
#include "platform/core/Com.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Process.h"
#include "platform/win/CommonDialogs.h"
#include "ui/core/DpiScale.h"
#include "ui/draw/XText.h"

namespace {

int MeasureWidth(CXText* text, const std::wstring& s) {
    text->Text = s;
    return text->CalcTextSize().cx;
}

std::wstring Join(const std::vector<std::wstring>& parts) {
    std::wstring out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) {
            out += L'\\';
        }
        out += parts[i];
    }
    return out;
}

}  // namespace

std::wstring CompactPathToWidth(const std::wstring& path, int width, const std::wstring& suffix) {
    XPtr<CXText> text(new CXText());
    text->Font = new CXFont();
    text->Font->Size = GetDpiScale()->ScaleValue(-12);
    text->Format = DT_NOPREFIX | DT_SINGLELINE;
    const std::wstring full = path + suffix;
    if (MeasureWidth(text, full) < width) {
        return full;
    }
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (size_t at; (at = path.find(L'\\', start)) != std::wstring::npos; start = at + 1) {
        parts.push_back(path.substr(start, at - start));
    }
    parts.push_back(path.substr(start));
    const int n = static_cast<int>(parts.size());
    if (n < 2) {
        return full;
    }
    for (int i = 1; i <= n - 3; ++i) {
        parts[static_cast<size_t>(i)] = L"...";
        const std::wstring candidate = Join(parts) + suffix;
        if (MeasureWidth(text, candidate) <= width) {
            return candidate;
        }
    }
    if (n > 2) {
        parts[static_cast<size_t>(n - 2)] = L"...";
        const std::wstring candidate = Join(parts) + suffix;
        if (MeasureWidth(text, candidate) <= width) {
            return candidate;
        }
    }
    return parts.back() + suffix;
}

HRESULT CreateSkinMenu(XPtr<CXMenuEx> menu, int style) {
    if (!menu) {
        return E_POINTER;
    }
    menu->LayeredMode = TRUE;
    menu->WithoutIcons = style != 0;
    menu->MenuBkg = SkinImage(L"\\common\\menu_bk.png", kDrawNineGrid, RECT{6, 6, 18, 18}).p;
    menu->ItemHoverBkg = SkinImage(L"\\common\\hover.png", kDrawNineGrid, RECT{4, 4, 16, 16}).p;
    menu->ArrowImage = SkinImage(L"\\common\\icon_arrow.png", kDrawNatural, RECT{}).p;
    menu->ItemHeight = GetDpiScale()->ScaleValue(28);
    if (menu->RootPanel) {
        menu->RootPanel->SetBackground(menu->MenuBkg.p);
    }
    return S_OK;
}

CXMenuItem2* AddSkinMenuItem(CXMenuEx* menu, RECT margin, const wchar_t* text, int command,
                             const wchar_t* icon, int, const wchar_t* shortcut) {
    if (!menu) {
        return nullptr;
    }
    CXMenuItem2* item = CreateMenuItem(text, shortcut, icon, menu->WithoutIcons != FALSE);
    if (!item) {
        return nullptr;
    }
    XPtr<CXMenuItem2> keep(item);
    item->SetData(command);
    item->SetEnable(true);
    item->OwnerMenu = menu;
    item->SetMargin(margin, true);
    if (item->IconPanel) {
        RECT m = item->IconPanel->GetMargin();
        m.left = 3;
        item->IconPanel->SetMargin(m, true);
    } else if (item->TextPanel) {
        RECT m = item->TextPanel->GetMargin();
        m.left = 15;
        item->TextPanel->SetMargin(m, true);
    }
    const bool hasShortcut = shortcut && *shortcut;
    if (item->ArrowPanel) {
        RECT r = item->ArrowPanel->GetRect();
        item->ArrowPanel->SetRect(RECT{r.left, r.top, r.left + (hasShortcut ? 12 : 32), r.bottom}, true);
    }
    item->HoverBkg = menu->ItemHoverBkg;
    item->SetHeight(menu->ItemHeight, false);
    item->SetTextColor(menu->ItemTextColor);
    item->ArrowImage = menu->ArrowImage;
    if (item->ArrowPanel && item->SubMenu) {
        item->ArrowPanel->SetBackground(menu->ArrowImage.p);
    }
    if (CXDockPanel* items = menu->GetItemsPanel()) {
        items->AddChild(static_cast<CXFrame*>(item));
        items->Relayout();
    }
    return item;
}

int OpenFileForWriting(const std::wstring& path) {
    return np::OpenFileForWriting(path);
}

XPtr<CSDImage> SkinImage(const wchar_t* file, int drawType, RECT tile) {
    XPtr<CSDImage> image(new CSDImage());
    image->SetDrawType(drawType);
    image->LoadFile(file, false, true, drawType == kDrawNatural);
    if (drawType == kDrawNineGrid) {
        image->SetTileRect(tile);
    }
    return image;
}

bool ShowInExplorer(const std::wstring& path, bool select) {
    const std::wstring parameters = select ? L"/select,\"" + path + L"\"" : L"\"" + path + L"\"";
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", L"explorer.exe", parameters.c_str(), nullptr, 1);
    if (reinterpret_cast<INT_PTR>(result) <= 32) {
        LogDebugLine(L"show in file manager: could not start it for %ls", path.c_str());
        return false;
    }
    return true;
}

std::wstring BrowseForFolder(HWND owner, const wchar_t* title) {
    // The browser's edit field for a typed path.
    constexpr UINT kWithEditField = 0x0010;
    wchar_t display[MAX_PATH] = {};
    BROWSEINFOW info;
    info.hwndOwner = owner;
    info.pszDisplayName = display;
    info.lpszTitle = title;
    info.ulFlags = BIF_RETURNONLYFSDIRS | kWithEditField | BIF_NEWDIALOGSTYLE;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    if (!chosen) {
        return {};
    }
    wchar_t path[MAX_PATH] = {};
    const bool read = SHGetPathFromIDListW(chosen, path);
    CoTaskMemFree(chosen);
    return read ? std::wstring(path) : std::wstring();
}
