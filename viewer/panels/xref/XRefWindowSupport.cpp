#include "viewer/panels/xref/XRefWindowSupport.h"

#include <algorithm>

#include "ui/core/XBrush.h"
#include "ui/draw/XText.h"

void StyleXRefLabel(CXStatic* label, int fontHeight, COLORREF color, bool underline) {
    if (!label->TextDraw) {
        label->TextDraw = new CXText();
    }
    if (!label->TextDraw->Font) {
        label->TextDraw->Font = new CXFont();
    }
    label->TextDraw->Font->Size = fontHeight;
    label->TextDraw->Font->Underline = underline ? TRUE : FALSE;
    label->TextDraw->Font->DropHandle();
    label->SetColor(color);
    label->SetNormalColor(color);
    label->SetOnColor(color);
    label->SetDownColor(color);
    label->SetDisableColor(color);
}

XPtr<CXStatic> MakeXRefLabel(const std::wstring& text, EDockType dock, int fontHeight, COLORREF color,
                             bool underline, int maxWidth) {
    XPtr<CXStatic> label(new CXStatic());
    label->SetDockType(dock);
    label->SetMarginType(2);
    StyleXRefLabel(label.p, fontHeight, color, underline);
    label->SetText(text);
    SIZE size = label->GetDesiredSize();
    if (maxWidth > 0) {
        size.cx = std::min<LONG>(size.cx, maxWidth);
    }
    label->SetRect(RECT{0, 0, size.cx, size.cy}, false);
    return label;
}

XPtr<CXDockPanel> MakeXRefPanel(int width, int height, EDockType dock, long colour) {
    XPtr<CXDockPanel> panel(new CXDockPanel());
    panel->SetDockType(dock);
    panel->SetMarginType(0);
    panel->SetMargin(RECT{0, 0, 0, 0}, false);
    panel->SetRect(RECT{0, 0, width, height}, false);
    if (colour >= 0) {
        XPtr<CXBrush> brush(new CXBrush());
        brush->SetColor(COLORREF(colour));
        panel->SetBackground(brush.p);
    }
    return panel;
}
