// The look of the windows the platform draws itself (message box, colour dialog, popup menus): the
// program's calm palette, its UI font, 4 px grid and rounded controls, scaled to the window's DPI.
#pragma once

typedef struct _cairo cairo_t;

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiText.h"
#include "platform/win/WinUser.h"

namespace np::win::look {

constexpr COLORREF kWindow = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kPanel = RGB(0xF5, 0xF6, 0xF8);
constexpr COLORREF kBorder = RGB(0xE3, 0xE5, 0xE8);
constexpr COLORREF kText = RGB(0x1F, 0x23, 0x29);
constexpr COLORREF kSecondaryText = RGB(0x64, 0x6A, 0x73);
constexpr COLORREF kDisabledText = RGB(0xBB, 0xBF, 0xC4);
constexpr COLORREF kAccent = RGB(0x16, 0x77, 0xFF);
constexpr COLORREF kAccentHover = RGB(0x40, 0x96, 0xFF);
constexpr COLORREF kAccentPressed = RGB(0x09, 0x58, 0xD9);
constexpr COLORREF kDanger = RGB(0xF5, 0x4A, 0x45);
constexpr COLORREF kWarning = RGB(0xFF, 0x88, 0x00);
constexpr COLORREF kHoverFill = RGB(0xEE, 0xF4, 0xFF);

// Pixels at 100 % to pixels at the DPI.
struct Scale {
    UINT dpi = 96;
    int operator()(int px) const { return static_cast<int>((static_cast<long>(px) * dpi + 48) / 96); }
};

// The UI font ("微软雅黑") at px pixels at 100 %; delete with DeleteObject.
HFONT MakeFont(const Scale& s, int px, bool bold = false);

enum class ButtonState { Normal, Hover, Pressed };

// A push button: the primary one (the default or focused answer) filled with the accent colour.
void DrawButton(HDC dc, const RECT& r, const std::wstring& text, bool primary, ButtonState state, HFONT font,
                const Scale& s);

// Fills a rounded rectangle (radius at 100 %) and strokes its edge when edge is not CLR_INVALID.
void FillRounded(HDC dc, const RECT& r, int radius, COLORREF fill, COLORREF edge, const Scale& s);

// A dialog's title bar: the caption on the panel colour, a separator below and, when asked, the close
// cross at the right (highlighted when hot).
void DrawTitleBar(HDC dc, const RECT& bar, const std::wstring& caption, HFONT font, bool closeBox,
                  bool closeHot, const Scale& s);
// Where the close cross of a title bar lies.
RECT CloseBoxRect(const RECT& bar, const Scale& s);

// The hairline frame around a whole window.
void DrawFrame(HDC dc, const RECT& window);

// Width of the text in the font, in pixels.
int TextWidth(HDC dc, HFONT font, const std::wstring& text);

// The text of a label without its access-key ampersands, and its access key (upper case, 0 if none).
std::wstring StripAccess(const std::wstring& label, wchar_t* key = nullptr);

// Cairo drawing in the palette's colours.
void SetSource(cairo_t* cr, COLORREF color);
// An upright cross (a close box's, an error icon's) of arms `arm` long around the centre.
void StrokeCross(cairo_t* cr, double cx, double cy, double arm, double width);

// Registers the class of one of the platform's own windows, once.
void EnsureWindowClass(const wchar_t* name, WNDPROC proc);

// Where a window of the size goes centred over its owner (over the primary work area without a shown
// owner), kept within the work area.
POINT CentreOver(HWND owner, SIZE size);

// A modal window of the platform's own: the windows in `waiting` are disabled, the window shown,
// activated and announced to the modal hook, and its thread's messages handled until done() holds.
// takeMessage sees each message first (keys a dialog keeps to itself); the owner gets WM_ENTERIDLE
// when the queue runs dry. Afterwards the waiting windows are enabled, the window destroyed and the
// owner activated. False when the program's quit ended the wait (the quit is posted again).
struct ModalRun {
    HWND window = nullptr;
    HWND owner = nullptr;
    std::vector<HWND> waiting;
    std::wstring kind;
    std::function<bool()> done;
    std::function<bool(const MSG&)> takeMessage;
};
bool RunModal(const ModalRun& run);

}  // namespace np::win::look
