/*
 * Shows the drawings with recent backup copies in a modal window and restores the copy picked.
 * Show creates the window, RunModal fills it and blocks until Finish. The day count drives the
 * lists: Reload turns it into a cut-off time and fills m_drawings with its rows, then
 * LoadBackupList fills m_backups for the selected drawing. A row's index is also its index in the
 * vector, so rows and vectors must be rebuilt together. The restore and the settings window are
 * posted as UI tasks after Finish, with no pointer back to the window.
 */
#include "viewer/panels/backup/BackupRecWnd.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cwchar>

#include "app/PVConfigMgr.h"
#include "app/windows/WindowShadow.h"
#include "controls/SettingWnd.h"
#include "platform/win/WinUser.h"
#include "ui/controls/ControlSupport.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"
#include "ui/services/UITask.h"
#include "view/CadDoc.h"
#include "view/CadView.h"
#include "viewer/docframe/MDIDocFrame.h"
#include "viewer/home/HomeShell.h"
#include "viewer/mainframe/PVMainFrame.h"
#include "viewer/panels/backup/CadDocBackupMge.h"

namespace {

// One day in milliseconds, the unit in which CutOff reckons backup times.
constexpr std::uint64_t kDayMs = 86400000ULL;
constexpr int kBackupSettingsPage = 5;

// The one slot for the running window: the constructor fills it, the destructor clears it, and
// posted tasks compare against it.
CBackupRecWnd*& CurrentWnd() {
    static CBackupRecWnd* wnd = nullptr;
    return wnd;
}

// Accepts both separators: "C:\plans\a.dwg" gives "a.dwg", and a path without a separator comes
// back whole.
std::wstring FileNameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring NumberText(int n) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%d", n);
    return text;
}

// The copy goes beside its drawing and opens in a new tab; a file of its name there is replaced only
// when the user agrees.
void DoRestore(const std::wstring& drawing, const std::wstring& backup) {
    if (CPVMainFrame* frame = CPVMainFrame::GetInstance()) {
        frame->RestoreBackupFile(drawing, backup);
    }
}

// The settings window on its backup page: through the active drawing's view when there is one, else
// over the main window; an accepted result reaches the backup manager either way.
void OpenBackupSettings() {
    CPVMainFrame* frame = CPVMainFrame::GetInstance();
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    std::shared_ptr<TPVSettingData> current = config->GetSettingData();
    // The settings window gets a copy, so on the path below the live settings change only once the
    // result is accepted. With no settings loaded it starts from the defaults.
    auto settings = std::make_shared<TPVSettingData>(current ? *current : TPVSettingData{});
    CCadDoc* doc = frame && frame->GetDocFrame() ? frame->GetDocFrame()->GetActiveDocument() : nullptr;
    if (doc && doc->GetView()) {
        doc->GetView()->ShowSettings(settings, kBackupSettingsPage);
        return;
    }
    if (ShowSettingWnd(frame ? frame->m_hWnd : nullptr, settings, kBackupSettingsPage, nullptr) == 1) {
        config->SetSettingData(settings);
        config->Save();
        GetCadDocBackupHost()->ApplySettings(*settings);
    }
}

// Makes the stack that holds a list's rows and sets it as the scroll frame's content. When the
// skin lacks the frame, the stack stays null, which is why the other methods test the stacks
// before use.
void PrepareScrollFrame(CXScrollFrame* frame, XPtr<CXStackPanelEx>& stack) {
    if (!frame) {
        return;
    }
    frame->HScrollAllowed = FALSE;
    ApplyScrollBarLook(frame->GetVScrollBar(), true, GetDpiScale());
    frame->SetStep(GetDpiScale()->ScaleValue(32));
    stack = new CXStackPanelEx();
    stack->HorizontalGap = 0;
    stack->VerticalGap = 0;
    stack->SetDockType(kDockTop);
    stack->SetMarginType(0);
    stack->SetMargin(RECT{0, 0, 0, 0}, false);
    stack->SetRect(RECT{0, 0, frame->GetWidth(), frame->GetHeight()}, false);
    frame->SetContent(stack.p);
}

void ClearStack(CXStackPanelEx* stack) {
    if (!stack) {
        return;
    }
    stack->RemoveAllChildren();
}

// The stack places its rows first, then the frame lays itself out around the finished stack.
void Relayout(CXScrollFrame* frame, CXStackPanelEx* stack) {
    if (stack) {
        stack->Relayout();
    }
    if (frame) {
        frame->Relayout();
        frame->Invalidate();
    }
}

}  // namespace

CBackupRecWnd::CBackupRecWnd() : CShellBox(L"\\Viewer\\docframe\\backuprecwnd.xml", "BackupRecWnd") {
    CurrentWnd() = this;
}

CBackupRecWnd::~CBackupRecWnd() {
    // Clears the slot only if it still names this window, so a late destruction cannot wipe the
    // entry of a newer one.
    if (CurrentWnd() == this) {
        CurrentWnd() = nullptr;
    }
}

HRESULT STDMETHODCALLTYPE CBackupRecWnd::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CBackupRecWnd) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CShellBox::QueryInterface(iid, object);
}

CBackupRecWnd* CBackupRecWnd::Current() {
    return CurrentWnd();
}

BOOL CBackupRecWnd::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                         DWORD mapId) {
    if (mapId == 0 && msg == WM_KEYDOWN) {
        // No key acts on the window: Esc and Enter leave it as it is.
        result = 0;
        return TRUE;
    }
    return CShellBox::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

// Looks a control up by its exact, case-sensitive skin name. Null means either an unknown name or
// a control that the skin did not supply.
CXFrame* CBackupRecWnd::Control(const wchar_t* name) const {
    const std::pair<const wchar_t*, CXFrame*> controls[] = {
        {L"BtnClose", m_btnClose.p},
        {L"btnDecShowDay", m_btnDecShowDay.p},
        {L"dpShowDay", m_dpShowDay.p},
        {L"stShowDay", m_stShowDay.p},
        {L"edShowDay", m_edShowDay.p},
        {L"btnAddShowDay", m_btnAddShowDay.p},
        {L"stSetting", m_stSetting.p},
        {L"dpMainDocListRegion", m_dpMainDocListRegion.p},
        {L"sfMainDocList", m_sfMainDocList.p},
        {L"dpBackupDocListRegion", m_dpBackupDocListRegion.p},
        {L"sfBackupDocList", m_sfBackupDocList.p},
        {L"dpEmpty", m_dpEmpty.p},
        {L"btnRestore", m_btnRestore.p},
        {L"btnCancel", m_btnCancel.p},
    };
    for (const auto& [n, frame] : controls) {
        if (std::wcscmp(n, name) == 0) {
            return frame;
        }
    }
    return nullptr;
}

// The index is the position in the stack, which matches m_drawings because Reload adds the rows in
// that order. Null when out of range or when the child is of another type.
CBMainDocListItem* CBackupRecWnd::DrawingRow(int index) const {
    if (!m_mainDocStack || index < 0 || index >= m_mainDocStack->GetChildCount()) {
        return nullptr;
    }
    return dynamic_cast<CBMainDocListItem*>(m_mainDocStack->GetChild(index));
}

CBBackupDocListItem* CBackupRecWnd::BackupRow(int index) const {
    if (!m_backupDocStack || index < 0 || index >= m_backupDocStack->GetChildCount()) {
        return nullptr;
    }
    return dynamic_cast<CBBackupDocListItem*>(m_backupDocStack->GetChild(index));
}

// Runs once the skin's controls exist. The members must be found first, as the observers and the
// scroll frames below are set up from them. The window is left in its empty state, with both lists
// hidden and restore disabled, until Reload has data to show.
void CBackupRecWnd::OnSkinLoaded() {
    m_btnClose = FindControl(L"BtnClose");
    m_btnDecShowDay = FindControl(L"btnDecShowDay");
    m_dpShowDay = FindControl(L"dpShowDay");
    m_stShowDay = FindControlAs<CXStatic>(L"stShowDay");
    m_edShowDay = FindControlAs<CXEdit>(L"edShowDay");
    m_btnAddShowDay = FindControl(L"btnAddShowDay");
    m_stSetting = FindControl(L"stSetting");
    m_dpMainDocListRegion = FindControl(L"dpMainDocListRegion");
    m_sfMainDocList = FindControlAs<CXScrollFrame>(L"sfMainDocList");
    m_dpBackupDocListRegion = FindControl(L"dpBackupDocListRegion");
    m_sfBackupDocList = FindControlAs<CXScrollFrame>(L"sfBackupDocList");
    m_dpEmpty = FindControl(L"dpEmpty");
    m_btnRestore = FindControl(L"btnRestore");
    m_btnCancel = FindControl(L"btnCancel");
    for (CXFrame* button :
         {m_btnClose.p, m_btnDecShowDay.p, m_btnAddShowDay.p, m_btnRestore.p, m_btnCancel.p}) {
        Observe(button, kButtonClick);
    }
    Observe(m_dpShowDay.p, kFrameEventLButtonDown);
    Observe(m_edShowDay.p, kEditEventChar);
    Observe(m_edShowDay.p, kEditEventKillFocus);
    Observe(m_stSetting.p, kLabelClick);
    Observe(m_sfMainDocList.p, kScrollFrameVScrolled);
    Observe(m_sfBackupDocList.p, kScrollFrameVScrolled);
    PrepareScrollFrame(m_sfMainDocList.p, m_mainDocStack);
    PrepareScrollFrame(m_sfBackupDocList.p, m_backupDocStack);
    if (m_stShowDay) {
        // A press on the number has to get through to the panel behind it, since editing starts
        // only from a button-down of m_dpShowDay.
        m_stShowDay->SetHitTestTransparent();
    }
    for (CXFrame* region : {m_dpMainDocListRegion.p, m_dpBackupDocListRegion.p}) {
        if (region) {
            region->SetVisible(false);
        }
    }
    if (m_dpEmpty) {
        m_dpEmpty->SetVisible(true);
    }
    SetRestoreEnabled(false);
}

// The configured number of days, also the upper limit of what the window shows. Without loaded
// settings it is the default of TPVSettingData.
int CBackupRecWnd::SettingDays() const {
    std::shared_ptr<TPVSettingData> settings = CPVConfigMgr::GetInstance()->GetSettingData();
    return settings ? settings->backupmaxday : TPVSettingData{}.backupmaxday;
}

void CBackupRecWnd::SetRestoreEnabled(bool enabled) {
    if (m_btnRestore) {
        m_btnRestore->SetEnable(enabled);
        m_btnRestore->Invalidate();
    }
}

// Counts back from midnight rather than from now, so whole days are listed: at 15:00 with days =
// 1, everything since yesterday 00:00 is in. The multiplication is done in 64 bits, because a few
// weeks in milliseconds already overflow an int.
std::uint64_t CBackupRecWnd::CutOff(int days) const {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const std::uint64_t midnight = BackupMidnightOf(now);
    // A negative number typed in counts as 0: today's copies.
    const std::uint64_t back = static_cast<std::uint64_t>(std::max(0, days)) * kDayMs;
    // The subtraction is unsigned; a day count reaching past time zero gives 0, which lists every
    // copy, instead of wrapping to a huge cut-off.
    return midnight > back ? midnight - back : 0;
}

// Refills m_drawings only and drops both selections; the rows still show the old state until the
// caller rebuilds them. A drawing whose copies are all older than the cut-off is left out.
void CBackupRecWnd::LoadDocList(int days) {
    m_drawings.clear();
    m_backups.clear();
    m_selectedDrawing = -1;
    m_selectedBackup = -1;
    const std::uint64_t cutOff = CutOff(days);
    std::shared_ptr<CCadDocBackupData> index = CCadDocBackupMge::GetInstance()->GetIndex();
    std::vector<std::wstring> docs;
    index->GetBackedUpDocs(docs);
    for (const std::wstring& doc : docs) {
        std::vector<CadDocBackupItemPtr> copies;
        index->GetBackups(doc, cutOff, copies);
        if (!copies.empty()) {
            m_drawings.push_back(doc);
        }
    }
}

// Rebuilds both lists. Callers store the same value in m_days beforehand, because a later click on
// a drawing lists its copies by m_days and not by this argument.
void CBackupRecWnd::Reload(int days) {
    LoadDocList(days);
    if (m_drawings.empty()) {
        // The old rows must go as well: their indices would point into vectors that are now empty.
        ClearStack(m_mainDocStack.p);
        ClearStack(m_backupDocStack.p);
        Relayout(m_sfMainDocList.p, m_mainDocStack.p);
        Relayout(m_sfBackupDocList.p, m_backupDocStack.p);
        for (CXFrame* region : {m_dpMainDocListRegion.p, m_dpBackupDocListRegion.p}) {
            if (region) {
                region->SetVisible(false);
            }
        }
        if (m_dpEmpty) {
            m_dpEmpty->SetVisible(true);
        }
        SetRestoreEnabled(false);
        LayOutAndRepaint();
        return;
    }
    if (m_dpEmpty) {
        m_dpEmpty->SetVisible(false);
    }
    for (CXFrame* region : {m_dpMainDocListRegion.p, m_dpBackupDocListRegion.p}) {
        if (region) {
            region->SetVisible(true);
        }
    }
    SetRestoreEnabled(true);
    ClearStack(m_mainDocStack.p);
    m_selectedDrawing = 0;
    CBackupRecWnd* self = this;
    for (size_t i = 0; i < m_drawings.size(); ++i) {
        XPtr<CBMainDocListItem> row(new CBMainDocListItem());
        // The callback holds the window as a plain pointer. A counted one would close a cycle from
        // window to stack to row and back, and the window would never be freed.
        row->Init(
            m_mainDocStack.p, static_cast<int>(i), FileNameOf(m_drawings[i]),
            [self](int index, BMDListItemEventType type) { self->OnMainDocListItemEvent(index, type); });
        if (static_cast<int>(i) == m_selectedDrawing) {
            row->SetSelected(true);
        }
    }
    // The regions have just become visible, so the window is laid out before the scroll frame and
    // its rows are fitted into it.
    LayOutAndRepaint();
    Relayout(m_sfMainDocList.p, m_mainDocStack.p);
    LoadBackupList(m_selectedDrawing, days);
}

// Lists the copies of one drawing and selects the first, which is the newest. An index out of
// range just leaves the list empty. m_backups is cleared up front because GetBackups appends to
// what it is given.
void CBackupRecWnd::LoadBackupList(int index, int days) {
    m_backups.clear();
    ClearStack(m_backupDocStack.p);
    m_selectedBackup = -1;
    if (index < 0 || index >= static_cast<int>(m_drawings.size())) {
        Relayout(m_sfBackupDocList.p, m_backupDocStack.p);
        return;
    }
    CCadDocBackupMge::GetInstance()->GetIndex()->GetBackups(m_drawings[index], CutOff(days), m_backups);
    // Reload saw a copy for this drawing, but the index is asked again here, and on a later click
    // it may have changed; with nothing left there is nothing to restore.
    if (m_backups.empty()) {
        SetRestoreEnabled(false);
    } else {
        m_selectedBackup = 0;
        CBackupRecWnd* self = this;
        for (size_t i = 0; i < m_backups.size(); ++i) {
            XPtr<CBBackupDocListItem> row(new CBBackupDocListItem());
            row->Init(
                m_backupDocStack.p, static_cast<int>(i), m_backups[i],
                [self](int at, BBDListItemEventType type) { self->OnBackupDocListItemEvent(at, type); });
            if (i == 0) {
                row->SetSelected(true);
            }
        }
        if (m_btnRestore && !m_btnRestore->IsEnabled()) {
            SetRestoreEnabled(true);
        }
    }
    LayOutAndRepaint();
    Relayout(m_sfBackupDocList.p, m_backupDocStack.p);
}

// Takes the selected look off the previous row and loads the copies of the new drawing. Only the
// copies' rows are rebuilt, so the row whose click is being handled stays alive. Picking the same
// drawing again also reloads its copies and goes back to the newest.
void CBackupRecWnd::OnMainDocListItemEvent(int index, BMDListItemEventType type) {
    if (type != BMDItemSelect || m_drawings.empty()) {
        return;
    }
    if (CBMainDocListItem* previous = DrawingRow(m_selectedDrawing); previous && m_selectedDrawing != index) {
        previous->SetSelected(false);
    }
    // Relies on the empty check above: without drawings the upper bound would be -1, below the
    // lower one, which std::clamp does not allow.
    m_selectedDrawing = std::clamp(index, 0, static_cast<int>(m_drawings.size()) - 1);
    LoadBackupList(m_selectedDrawing, m_days);
}

void CBackupRecWnd::OnBackupDocListItemEvent(int index, BBDListItemEventType type) {
    if (type == BBDItemSelect) {
        if (m_backups.empty()) {
            return;
        }
        if (CBBackupDocListItem* previous = BackupRow(m_selectedBackup);
            previous && m_selectedBackup != index) {
            previous->SetSelected(false);
        }
        m_selectedBackup = std::clamp(index, 0, static_cast<int>(m_backups.size()) - 1);
        return;
    }
    if (type == BBDItemActivate) {
        CBackupRecWnd* self = this;
        // Restoring ends the window, so it waits until the row's button event has returned. The
        // counted pointer keeps the window alive until the task runs, and the test inside drops
        // the task if another window has become the current one.
        XPtr<CBackupRecWnd> keep(this);
        PostUITask([self, keep] {
            if (CBackupRecWnd::Current() == self) {
                self->RestoreSelected();
            }
        });
    }
}

// Shows a number in both the label and the hidden edit and leaves editing mode. It neither stores
// m_days nor reloads the lists; callers do both.
void CBackupRecWnd::SetShowDays(int days) {
    const std::wstring text = NumberText(days);
    if (m_stShowDay) {
        m_stShowDay->SetText(text);
        SizeToContent(m_stShowDay.p);
        m_stShowDay->SetVisible(true);
    }
    if (m_edShowDay) {
        m_edShowDay->SetText(text);
        m_edShowDay->SetVisible(false);
    }
    LayOutAndRepaint();
}

void CBackupRecWnd::StartDaysEdit() {
    if (!m_edShowDay || !m_stShowDay) {
        return;
    }
    HWND edit = m_edShowDay->GetChildHwnd();
    // Already editing: a further press on the panel must not move the caret or restart the edit.
    if (m_edShowDay->IsVisible() && edit && ::GetFocus() == edit) {
        return;
    }
    m_stShowDay->SetVisible(false);
    m_edShowDay->SetVisible(true);
    m_edShowDay->CXChildWnd::Relayout();
    m_edShowDay->SetFocus(true);
    // Read again, since the handle fetched above dates from before the edit was shown and focused.
    edit = m_edShowDay->GetChildHwnd();
    if (edit) {
        const int length = static_cast<int>(m_edShowDay->GetText().size());
        ::SendMessageW(edit, EM_SETSEL, length, length);
        // The caret then lands where the user clicked.
        POINT p = CursorScreenPos();
        ::ScreenToClient(edit, &p);
        ::PostMessageW(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    }
}

// Ends the edit and takes over its number. With a setting of 7, "12" becomes 7, an empty text
// becomes 1, and "0" stays 0, which means today's copies. The corrected text is written back so
// that edit and label agree.
void CBackupRecWnd::ApplyEditedDays() {
    if (!m_edShowDay) {
        return;
    }
    const std::wstring text = m_edShowDay->GetText();
    const int setting = SettingDays();
    int n = 0;
    if (text.empty()) {
        n = 1;
        m_edShowDay->SetText(L"1");
    } else {
        // Digits too many for a long long saturate, and the clamp brings them into int range, so
        // an absurdly long number ends up at the setting like any other that is too large.
        const long long value = std::wcstoll(text.c_str(), nullptr, 10);
        n = static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
        if (n > setting) {
            n = setting;
            m_edShowDay->SetText(NumberText(setting));
        }
    }
    if (m_stShowDay) {
        m_stShowDay->SetText(NumberText(n));
        SizeToContent(m_stShowDay.p);
        m_stShowDay->SetVisible(true);
    }
    m_edShowDay->SetVisible(false);
    LayOutAndRepaint();
    // An unchanged number skips the reload, which would throw away the user's selection.
    if (n != m_days) {
        m_days = n;
        Reload(m_days);
    }
}

void CBackupRecWnd::RestoreSelected() {
    if (Current() != this) {
        return;
    }
    // The window ends first; the object and its vectors can still be read here. With no valid
    // selection it closes without a restore.
    Finish(kModalCancel);
    if (m_selectedDrawing >= 0 && m_selectedDrawing < static_cast<int>(m_drawings.size()) &&
        m_selectedBackup >= 0 && m_selectedBackup < static_cast<int>(m_backups.size())) {
        // Copied by value, because the task runs when the window and its lists may be gone.
        const std::wstring drawing = m_drawings[m_selectedDrawing];
        const std::wstring backup = m_backups[m_selectedBackup]->path;
        PostUITask([drawing, backup] { DoRestore(drawing, backup); });
    }
}

UINT CBackupRecWnd::OnBoxEvent(int id, CXElement* sender, INT_PTR param) {
    if (!sender) {
        return 0;
    }
    // A control missing from the skin is null and so matches no sender.
    auto is = [sender](CXFrame* frame) { return frame && sender == static_cast<CXElement*>(frame); };
    if (id == kButtonClick) {
        if (is(m_btnClose.p) || is(m_btnCancel.p)) {
            Finish(kModalCancel);
        } else if (is(m_btnDecShowDay.p)) {
            // The buttons stay between 1 and the setting. After a typed 0 the minus button does
            // nothing and the plus button leads to 1.
            if (m_days > 1) {
                --m_days;
                SetShowDays(m_days);
                Reload(m_days);
            }
        } else if (is(m_btnAddShowDay.p)) {
            if (m_days < SettingDays()) {
                ++m_days;
                SetShowDays(m_days);
                Reload(m_days);
            }
        } else if (is(m_btnRestore.p)) {
            RestoreSelected();
        }
        return 0;
    }
    if (id == kFrameEventLButtonDown && is(m_dpShowDay.p)) {
        StartDaysEdit();
        return 0;
    }
    if (id == kEditEventChar && is(m_edShowDay.p)) {
        auto* ch = reinterpret_cast<TXEditChar*>(param);
        // With Ctrl held the character passes unfiltered, so that shortcuts such as paste still
        // reach the edit. Otherwise only digits and backspace (8) get through.
        if (ch && ch->Char && !(::GetAsyncKeyState(VK_CONTROL) & 0x8000)) {
            const unsigned long long c = *ch->Char;
            if (!((c >= L'0' && c <= L'9') || c == 8)) {
                *ch->Char = 0;
                ch->Handled = TRUE;
            }
        }
        return 0;
    }
    if (id == kEditEventKillFocus && is(m_edShowDay.p)) {
        // Hiding the edit can itself cost it the focus; by then there is nothing to apply. The
        // focus test skips the event when the edit has the focus after all.
        if (m_edShowDay->IsVisible() && ::GetFocus() != m_edShowDay->GetChildHwnd()) {
            ApplyEditedDays();
        }
        return 0;
    }
    if (id == kLabelClick && is(m_stSetting.p)) {
        Finish(kModalCancel);
        PostUITask([] { OpenBackupSettings(); });
        return 0;
    }
    if (id == kScrollFrameVScrolled) {
        if (is(m_sfMainDocList.p) && m_mainDocStack) {
            m_mainDocStack->Relayout();
        } else if (is(m_sfBackupDocList.p) && m_backupDocStack) {
            m_backupDocStack->Relayout();
        }
    }
    return 0;
}

// Starts with the full configured range, so the plus button has no effect until the count has been
// lowered. The result is the same however the window ended, and does not tell whether a restore
// was posted.
int CBackupRecWnd::RunModal(HWND owner) {
    m_days = SettingDays();
    SetShowDays(m_days);
    Reload(m_days);
    LayOutAndRepaint();
    PlaceOverOwner();
    const HWND modalOwner = BoxOwner(owner);
    DoModal(modalOwner, modalOwner ? TRUE : FALSE, SW_SHOWNORMAL);
    return kModalCancel;
}

void CBackupRecWnd::Show(HWND owner) {
    RegisterBackupRecWndClasses();
    // This reference keeps the object alive through the modal loop, including the reads that
    // RestoreSelected makes after Finish.
    XPtr<CBackupRecWnd> wnd(new CBackupRecWnd());
    ApplyWindowShadow(wnd.p);
    const RECT r = wnd->GetInitialRect();
    wnd->Create(BoxOwner(owner), &r, nullptr, WS_POPUP);
    // Without its skin the window has no controls, not even a close button, so it is destroyed
    // instead of being run.
    if (!wnd->m_hWnd || !wnd->HasSkin()) {
        if (wnd->m_hWnd) {
            ::DestroyWindow(wnd->m_hWnd);
        }
        return;
    }
    wnd->RunModal(owner);
}

void RegisterBackupRecWndClasses() {
    RegisterElementClass("CBackupRecWnd",
                         []() -> CXElement* { return static_cast<CXElement*>(new CBackupRecWnd()); });
    RegisterElementClass("CBMainDocListItem",
                         []() -> CXElement* { return static_cast<CXFrame*>(new CBMainDocListItem()); });
    RegisterElementClass("CBBackupDocListItem",
                         []() -> CXElement* { return static_cast<CXFrame*>(new CBBackupDocListItem()); });
}
