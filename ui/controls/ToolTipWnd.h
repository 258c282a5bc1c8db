// The balloon tooltip of labels and buttons: a layered popup whose look comes from the skin
// ("\other\tooltipwnd.xml", definition "ballontipwnd") and whose text is shown by its label "TipText".
// It sizes itself to the text; the first text taller than one line turns the label multi-line.
#pragma once

#include <string>

#include "ui/controls/XStatic.h"
#include "ui/windows/LayeredWindow.h"

// Set by every work mode at its start: labels and buttons then use the frame's standard tooltip instead of
// their own balloon.
extern bool LabelStandardToolTips;
extern bool ButtonStandardToolTips;

// Where a balloon goes for a point of the cursor: below it (the platform gives no cursor picture to
// measure, so the cursor counts as 0 high), shifted by the given offsets.
POINT BalloonPointFor(POINT cursor, int dx, int dy);

// A native timer on the balloon that closes it.
inline constexpr UINT_PTR kToolTipCloseTimerId = 20001;

class CToolTipWnd : public CXFloatWnd {
public:
    CToolTipWnd();
    ~CToolTipWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    // Shows the text with the balloon's top-left corner at the rectangle's left and top (right 0), kept
    // inside the owner's work area. "\n" (backslash and n) in the text breaks the line.
    HRESULT Show(std::wstring text, HWND owner, RECT rect);
    void GetPopupSize(SIZE* size) override;
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;
    // Makes the label the balloon's text label and gives it a text that was shown before it existed.
    void AttachTextLabel(CXStatic* label);

    XPtr<CXStatic> TextLabel;
    std::wstring PendingText;
    BOOL FirstSizing = TRUE;
};
