// The multi-line text input of the text tools: a skinned element that owns a native rich edit (a
// superclass of "RichEdit20W"), keeps one character format and one paragraph format and applies them,
// and turns the window's focus, key, character, mouse and wheel messages into framework events.
#pragma once

#include "platform/win/RichEditControl.h"
#include "platform/win/TextServices.h"
#include "platform/win/WindowImpl.h"
#include "ui/windows/ChildWnd.h"

inline constexpr IID IID_CQZRichEdit = np::MakeGuid("5B0E2C61-7D8A-4F0E-9C3B-2A6D1E4F8B10");

// Events (sender the element).
enum : int {
    kRichEditMouseLeave = 21001,
    kRichEditChar = 21002,  // TXRichEditChar*: a handler may set Cancel to swallow the character
    kRichEditKillFocus = 21003,
    kRichEditKeyDown = 21005,
    kRichEditWheel = 21006,
    kRichEditKeyUp = 21007,
    kRichEditSetFocus = 21008,
    kRichEditMouseMove = 21009,
};

struct TXRichEditChar {
    WPARAM Char = 0;
    BOOL Cancel = FALSE;
};

class CQZRichEdit : public CXChildWnd, public CWindowImpl<CQZRichEdit, CWindow, CControlWinTraits> {
public:
    using WindowBase = CWindowImpl<CQZRichEdit, CWindow, CControlWinTraits>;

    CQZRichEdit();
    ~CQZRichEdit() override;

    static CWndClassInfo& GetWndClassInfo();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    LRESULT OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, BOOL* handled) override;
    LRESULT SetFocus(bool focus) override;
    HWND CreateChildWindow() override;
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;
    void OnFinalMessage(HWND hwnd) override;
    WNDPROC GetWindowProc() override;
    using CXChildWnd::GetHwnd;
    using CXChildWnd::GetParent;
    using CXChildWnd::Invalidate;
    using CXChildWnd::SetParent;

    void SetStyle(DWORD style);
    void SetBkColor(COLORREF color);
    // The character height from a pixel size at the UI scale, in twips of the system DPI.
    void SetCharHeightPixels(int pixels);
    void SetBold(bool bold);
    void SetItalic(bool italic);
    void SetParagraphAlign(int align);

    // The stream-in reader of a zero-terminated narrow text: the cookie points to the current position.
    static DWORD ReadTextChunk(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* read);

    DWORD Style = 0;
    COLORREF BkColor = 0xFFFFFF;
    CHARFORMAT2W CharFormat;
    PARAFORMAT2 ParaFormat;

private:
    void ApplyCharFormat(DWORD mask, WPARAM scope);
};

// The twips of a pixel height at the UI scale and the system DPI (truncated).
LONG PixelsToTwips(int pixels);
