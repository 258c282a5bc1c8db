/*
 * Builds a bar with a caption and a list of mode prompts, and passes the user's choice on to the
 * selector. ShowSelectModes refills the list for one operation and keeps the selector and the
 * kind; PickEntry changes the shown text and fires an event; OnSelectModeChanged turns that text
 * back into a mode. The text is the link between an entry and its mode, so filling and matching
 * must both use PromptFor with the same kind. The observer is attached in CreateHostWindow, so
 * picks reach the selector only after that call.
 */
#include "view/SelectEntityHint.h"

#include "platform/core/CrtString.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "ui/core/XBrush.h"
#include "ui/draw/XText.h"
#include "view/ViewOperateHint.h"

namespace {

struct ModeTexts {
    int mode;
    const wchar_t* name;
    const wchar_t* prompts[6];
};

// The row order is the order of the list entries, and the free mode must stay in row 1, where
// ShowSelectModes looks for its fallback. The prompt columns follow the operation kind: 0 finish
// selecting, 1 clear the selection, 2 delete, 3 copy, 4 cut, 5 split.
const ModeTexts kModes[] = {
    {kSelectModeSingle,
     L"单图形",
     {L"【单图形】左键单击选择图形，图形中心点作为操作基点，ESC退出",
      L"【单图形】左键单击选择图形，图形中心点作为操作基点，ESC退出",
      L"【单图形】点击左键删除图形，ESC或右键退出", L"【单图形】左键单击选择需要复制的图形，ESC退出",
      L"【单图形】左键单击选择需要剪切的图形，ESC退出", L"【单图形】左键单击选择需要拆分的图形，ESC退出"}},
    {kSelectModeFree,
     L"自由",
     {L"【自由】点击左键或拉框选择图形，右键完成选取，ESC退出",
      L"【自由】点击左键或拉框选择图形，右键清空选中，ESC退出",
      L"【自由】点击左键或拉框删除图形，ESC或右键退出",
      L"【自由】点击左键或拉框选择图形，右键完成复制，ESC退出",
      L"【自由】点击左键或拉框选择图形，右键完成剪切，ESC退出",
      L"【自由】点击左键或拉框选择图形，右键完成拆分，ESC退出"}},
    {kSelectModeLayer,
     L"图层",
     {L"【图层】左键单击选择图形，与图形同图层的所有图形将被选中，右键完成选取，ESC退出",
      L"【图层】左键单击选择图形，与图形同图层的所有图形将被选中，右键清空选中，ESC退出",
      L"【图层】左键单击选择图形，与图形同图层的所有图形将被删除，ESC或右键退出",
      L"【图层】左键单击选择图形，与图形同图层的所有图形将被选中，右键完成复制，ESC退出",
      L"【图层】左键单击选择图形，与图形同图层的所有图形将被选中，右键完成剪切，ESC退出",
      L"【图层】左键单击选择图形，与图形同图层的所有图形将被选中，右键完成拆分，ESC退出"}},
    {kSelectModeBlock,
     L"图块",
     {L"【图块】左键单击选择图形，图块所有引用将被选中，其它图形单选，右键完成选取，ESC退出",
      L"【图块】左键单击选择图形，图块所有引用将被选中，其它图形单选，右键清空选中，ESC退出",
      L"【图块】左键单击选择图形，图块所有引用将被删除，其它图形单个删除，ESC或右键退出",
      L"【图块】左键单击选择图形，图块所有引用将被选中，其它图形单选，右键完成复制，ESC退出",
      L"【图块】左键单击选择图形，图块所有引用将被选中，其它图形单选，右键完成剪切，ESC退出",
      L"【图块】左键单击选择图形，图块所有引用将被选中，其它图形单选，右键完成拆分，ESC退出"}},
};

void StyleLabel(CXStatic* label, int fontHeight, COLORREF color) {
    if (!label->TextDraw) {
        label->TextDraw = new CXText();
    }
    if (!label->TextDraw->Font) {
        label->TextDraw->Font = new CXFont();
    }
    label->TextDraw->Font->Size = fontHeight;
    // A font handle made earlier would keep the old size, so it is dropped after the size changes.
    label->TextDraw->Font->DropHandle();
    label->SetColor(color);
    label->SetNormalColor(color);
    label->SetOnColor(color);
    label->SetDownColor(color);
    label->SetDisableColor(color);
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

}  // namespace

CSelectEntityHint::CSelectEntityHint() : m_observer(this, &CSelectEntityHint::OnSelectModeChanged) {
    m_list = XPtr<CXComboBox>(new CXComboBox());
    for (const ModeTexts& m : kModes) {
        auto record = std::make_shared<TSelectModeData>();
        record->mode = m.mode;
        record->name = m.name;
        // Each row of kModes must fill all six prompts: a missing one would be a null pointer,
        // which a std::wstring cannot be assigned from.
        for (int k = 0; k < 6; ++k) {
            record->prompts[k] = m.prompts[k];
        }
        m_records.push_back(record);
    }
}

CSelectEntityHint::~CSelectEntityHint() {
    m_selector = nullptr;
    m_records.clear();
    if (m_list) {
        // The list is also a child in the panel tree and may outlive this release. The observer is
        // a member of this object, so it is detached first; otherwise a later event could call
        // into a destroyed hint.
        m_list->RemoveEventObserver(kSelectModeListChanged, &m_observer);
        m_list->RemoveEventObserver(kSelectModeListSame, &m_observer);
    }
    m_list = nullptr;
    m_caption = nullptr;
    m_root = nullptr;
}

HRESULT STDMETHODCALLTYPE CSelectEntityHint::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CSelectEntityHint) {
        *object = static_cast<CXElement*>(static_cast<CXFrame*>(this));
        AddRef();
        return S_OK;
    }
    return CQZChildWindow::QueryInterface(iid, object);
}

const std::wstring& CSelectEntityHint::PromptFor(const TSelectModeData& record, int kind) {
    return record.prompts[kind >= 0 && kind < 6 ? kind : 0];
}

HRESULT CSelectEntityHint::CreateHostWindow(CXFrame* parentFrame, HWND parentWindow) {
    const TDpiScale* scale = GetDpiScale();
    SetRect(RECT{0, 0, 620, 32}, true);
    const RECT box = GetRect();
    XPtr<CXBrush> white(new CXBrush());
    white->SetColor(0xFFFFFF);

    m_root = XPtr<CXDockPanel>(new CXDockPanel());
    m_root->SetDockType(kDockTop);
    m_root->SetRect(RECT{0, 0, box.right - box.left, box.bottom - box.top}, false);
    m_root->SetMarginType(0);
    m_root->SetBackground(white.p);
    m_root->SetCursorType(0);

    XPtr<CXDockPanel> captionPanel(new CXDockPanel());
    captionPanel->SetDockType(kDockLeft);
    captionPanel->SetRect(RECT{0, 0, 68, 32}, true);
    captionPanel->SetMarginType(0);
    captionPanel->SetMargin(RECT{10, 0, 0, 0}, true);
    m_caption = XPtr<CXStatic>(new CXStatic());
    m_caption->SetAutoWidth(true);
    m_caption->SetAutoHeight(true);
    m_caption->SetDockType(kDockLeft);
    m_caption->SetMarginType(2);
    StyleLabel(m_caption.p, scale->ScaleValue(-12), 0x333333);
    m_caption->SetText(L"选取模式：");
    captionPanel->AddChild(static_cast<CXFrame*>(m_caption.p));
    m_root->AddChild(static_cast<CXFrame*>(captionPanel.p));

    XPtr<CXDockPanel> listPanel(new CXDockPanel());
    listPanel->SetDockType(kDockLeft);
    // The height of 24 and the margins of 4 above and below add up to the bar's 32.
    listPanel->SetRect(RECT{0, 0, 532, 24}, true);
    listPanel->SetMarginType(0);
    listPanel->SetMargin(RECT{0, 4, 0, 4}, true);
    ApplyComboBoxLook(m_list.p);
    m_list->SetDockType(kDockFill);
    m_list->TextDockType = EBoxPlace::Centre5;
    m_list->SetAutoListWidth(1);
    listPanel->AddChild(static_cast<CXFrame*>(m_list.p));
    m_root->AddChild(static_cast<CXFrame*>(listPanel.p));
    m_list->AddEventObserver(kSelectModeListChanged, &m_observer);
    m_list->AddEventObserver(kSelectModeListSame, &m_observer);

    HRESULT hr = CQZChildWindow::CreateHostWindow(parentFrame, parentWindow);
    // The root is attached after the base call whatever that call returned; the caller still gets
    // its result.
    SetRootFrame(m_root.p);
    return hr;
}

BOOL CSelectEntityHint::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                             LRESULT& result, DWORD mapId) {
    if (ApplyOverlayCursorRule(this, msg, result)) {
        return TRUE;
    }
    return CQZChildWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

const std::vector<std::wstring>& CSelectEntityHint::GetEntries() const {
    return m_list->Strings();
}

std::wstring CSelectEntityHint::GetDisplayedText() const {
    return m_list->GetText();
}

void CSelectEntityHint::ShowSelectModes(ISelectModeTarget* selector, int allowSingle, int allowBlock,
                                        int kind) {
    // The selector is not owned. It must stay valid until another call replaces it, or a call with
    // null detaches it.
    m_selector = selector;
    m_kind = kind;
    // Without a selector the current mode counts as 0, the free mode, so its prompt is shown.
    const int current = selector ? selector->GetSelectMode() : 0;
    m_list->ResetContent();
    std::shared_ptr<TSelectModeData> chosen;
    for (const auto& record : m_records) {
        if ((record->mode == kSelectModeSingle && !allowSingle) ||
            (record->mode == kSelectModeBlock && !allowBlock)) {
            continue;
        }
        m_list->AddString(PromptFor(*record, kind));
        if (record->mode == current) {
            chosen = record;
        }
    }
    if (!chosen) {
        // Free mode is never filtered out, so its prompt is certain to be in the list. With
        // current mode 1 and allowSingle 0, the single record is skipped, chosen stays null and
        // the selector goes to mode 0.
        chosen = m_records[1];
        // The selector's own mode was filtered out: it is switched to free selection, so that what
        // the prompt says and what a click does agree.
        if (selector && current != chosen->mode) {
            selector->SetSelectMode(chosen->mode);
        }
    }
    m_list->SetText(PromptFor(*chosen, kind));
    m_list->Invalidate();
    if (!IsVisible()) {
        SetVisible(true);
    }
}

void CSelectEntityHint::PickEntry(int index) {
    const std::vector<std::wstring>& entries = m_list->Strings();
    if (index < 0 || index >= int(entries.size())) {
        return;
    }
    // Picking the shown entry again fires the other event, which OnSelectModeChanged ignores, so
    // the selector is not set a second time.
    if (EqualNoCase(entries[index], m_list->GetText())) {
        m_list->FireEvent(kSelectModeListSame, index);
        return;
    }
    // The text must change before the event fires, because the handler reads the mode from the
    // shown text.
    m_list->SetText(entries[index]);
    m_list->FireEvent(kSelectModeListChanged, index);
}

UINT CSelectEntityHint::OnSelectModeChanged(int id, CXElement* sender, INT_PTR) {
    if (id != kSelectModeListChanged || !m_selector ||
        (sender && sender != static_cast<CXElement*>(static_cast<CXFrame*>(m_list.p)))) {
        return 0;
    }
    // The list index cannot select the record, because filtered modes shift the positions: with
    // allowSingle 0, entry 0 is the free mode while m_records[0] is the single one.
    const std::wstring shown = m_list->GetText();
    for (const auto& record : m_records) {
        // Within one kind the prompts of the four modes differ, as each starts with its mode's
        // name, so the first match is the only one.
        if (PromptFor(*record, m_kind) == shown) {
            m_selector->SetSelectMode(record->mode);
            return 0;
        }
    }
    return 0;
}
