/*
 * Keeps and answers the desktop type of a window: a type set by the caller wins, and without one
 * the class name and then the styles are judged afresh at each question.
 */
#include "platform/win/DesktopWindow.h"

#include "platform/win/WinInternal.h"

namespace np::win {

bool SetDesktopWindowType(HWND hwnd, DesktopWindowType type) {
    WindowPtr w = Find(hwnd);
    if (!w) {
        return false;
    }
    {
        Guard g(Lock());
        w->desktopType = static_cast<int>(type);
    }
    // Called once the guard's scope has closed, so the lock taken here is not held during the
    // notice.
    WindowContentChanged(hwnd);
    return true;
}

DesktopWindowType DesktopWindowTypeOf(HWND hwnd) {
    WindowPtr w = Find(hwnd);
    if (!w) {
        return DesktopWindowType::Normal;
    }
    Guard g(Lock());
    // Zero is Auto, so setting Auto hands the window back to the judgement below.
    if (w->desktopType != 0) {
        return static_cast<DesktopWindowType>(w->desktopType);
    }
    const std::wstring& cls = w->cls ? w->cls->name : std::wstring();
    if (cls == L"#32768") {
        return DesktopWindowType::PopupMenu;
    }
    if (EqualNoCase(cls, L"tooltips_class32")) {
        return DesktopWindowType::Tooltip;
    }
    if (EqualNoCase(cls, L"ComboLBox")) {
        return DesktopWindowType::DropDown;
    }
    // A popup that never takes the keyboard lives beside a control, like a dropped list.
    if ((w->style & WS_POPUP) && (w->exStyle & WS_EX_NOACTIVATE)) {
        return DesktopWindowType::DropDown;
    }
    // Ownership is tested after the classes, since an owned tooltip would otherwise come out as a
    // Dialog.
    if ((w->owner && !(w->exStyle & WS_EX_APPWINDOW)) || cls == L"#32770" ||
        (w->exStyle & WS_EX_DLGMODALFRAME)) {
        return DesktopWindowType::Dialog;
    }
    return DesktopWindowType::Normal;
}

}  // namespace np::win
