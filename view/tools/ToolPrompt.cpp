/*
 * Sets or hides the hint of a view and then focuses the view. A view without a hint bar still gets
 * the focus.
 */
#include "view/tools/ToolPrompt.h"

#include "view/CadViewWndBase.h"
#include "view/ViewOperateHint.h"

void ShowToolPrompt(ICadViewWndBase* view, const wchar_t* text) {
    if (!view) {
        return;
    }
    if (CViewOperateHint* hint = view->GetOperateHint()) {
        hint->SetHintText(text);
    }
    view->SetFocus();
}

void HideToolPrompt(ICadViewWndBase* view) {
    if (!view) {
        return;
    }
    if (CViewOperateHint* hint = view->GetOperateHint()) {
        hint->SetVisible(false);
    }
    view->SetFocus();
}
