/*
 * Runs the popup that lists a drawing's external references and starts attaching, re-pointing and
 * binding them, and plugs it with the load-failure hint into the view's window host. Show creates
 * the single live manager, OnCreate binds the skin's controls, and Attach gives it a view, size
 * and place, then schedules Refresh to fill the list. Row and button events lead to the longer
 * operations, which run dialogs or wait windows and so test Current or the view's liveness again
 * afterwards. Place and host corner are shared by successive managers in the process, so a
 * reopened one returns to where the last stood.
 */
#include "viewer/panels/xref/CadXRefMgeWnd.h"

#include <ctime>

#include "app/DebugLog.h"
#include "app/PVConfigMgr.h"
#include "app/PathHelpers.h"
#include "app/windows/FileDialogs.h"
#include "app/windows/NormalConfirmBox.h"
#include "app/windows/NormalMsgBox.h"
#include "app/windows/WindowShadow.h"
#include "kit/db/DbBlockTableRecord.h"
#include "output/ExportSuccessBox.h"
#include "platform/win/WinUser.h"
#include "ui/controls/XButton.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"
#include "ui/core/XBrush.h"
#include "ui/services/UITask.h"
#include "view/CadView.h"
#include "view/ViewHostWindows.h"
#include "viewer/docframe/ToolWindows.h"
#include "viewer/home/HomeShell.h"
#include "viewer/panels/xref/AddCadXRefCfgWnd.h"
#include "viewer/panels/xref/CadXRefLoadFailHint.h"
#include "viewer/panels/xref/CadXRefOptWaitWnd.h"
#include "viewer/panels/xref/XRefHelpers.h"

namespace {

// The owning reference of the open manager. Methods that resume after a dialog or a posted task
// compare themselves with it to learn whether they were closed meanwhile.
XPtr<CCadXRefMgeWnd>& LiveWindow() {
    static XPtr<CCadXRefMgeWnd> live;
    return live;
}

// Screen position of the manager's top left corner. Null means it has not been placed yet; Close
// leaves it as it is.
std::shared_ptr<POINT>& XRefWindowPlace() {
    static std::shared_ptr<POINT> place;
    return place;
}

// The host's top left corner that the remembered place was last matched to. The two must change
// together, or the next shift is added twice or lost.
POINT& HostCorner() {
    static POINT corner{0, 0};
    return corner;
}

using SaveDialog = std::function<std::wstring(HWND owner, const std::wstring& folder,
                                              const std::wstring& name, int* writable)>;
// An empty function means the built-in save dialog is used.
SaveDialog& SaveDialogOverride() {
    static SaveDialog dialog;
    return dialog;
}

bool Is(CXElement* sender, CXFrame* frame) {
    return frame && sender == static_cast<CXElement*>(frame);
}

// The host window disabled while a box or the wait window of the manager runs.
class TDisabled {
public:
    // Null or a dead handle turns the guard into a no-op.
    explicit TDisabled(HWND window) : m_window(window && ::IsWindow(window) ? window : nullptr) {
        if (m_window) {
            ::EnableWindow(m_window, FALSE);
        }
    }
    ~TDisabled() {
        // The window may have been destroyed while the box ran, so the handle is tested again.
        if (m_window && ::IsWindow(m_window)) {
            ::EnableWindow(m_window, TRUE);
        }
    }
    // A copy would enable the window as soon as the first of the two ended.
    TDisabled(const TDisabled&) = delete;
    TDisabled& operator=(const TDisabled&) = delete;

private:
    HWND m_window;
};

}  // namespace

void SetXRefBindAllSaveDialog(SaveDialog dialog) {
    SaveDialogOverride() = std::move(dialog);
}

// The minimum height is provisional; Attach replaces it with the skin's own height.
CCadXRefMgeWnd::CCadXRefMgeWnd() : m_observer(this, &CCadXRefMgeWnd::OnControlEvent) {
    m_minHeight = 364;
}

CCadXRefMgeWnd::~CCadXRefMgeWnd() {
    for (CXFrame* control :
         {m_btnClose.p, m_btnNewXRef.p, m_btnBindAll.p, static_cast<CXFrame*>(m_sfList.p)}) {
        if (control) {
            control->RemoveEventObserver(kButtonClick, &m_observer);
            control->RemoveEventObserver(kScrollFrameVScrolled, &m_observer);
        }
    }
}

HRESULT STDMETHODCALLTYPE CCadXRefMgeWnd::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CCadXRefMgeWnd) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

CCadXRefMgeWnd* CCadXRefMgeWnd::Current() {
    return LiveWindow().p;
}

// Leaves the point untouched when it returns false.
bool CCadXRefMgeWnd::RememberedPosition(POINT& point) {
    if (!XRefWindowPlace()) {
        return false;
    }
    point = *XRefWindowPlace();
    return true;
}

void CCadXRefMgeWnd::ForgetPosition() {
    XRefWindowPlace().reset();
    HostCorner() = POINT{0, 0};
}

// Gives a borrowed pointer, valid while the control stays in the window's tree; null when the root
// or the name is not found.
CXFrame* CCadXRefMgeWnd::Control(const wchar_t* name) const {
    CXFrame* root = GetRootFrame();
    CXFrame* out = nullptr;
    if (!root || FAILED(root->FindChild(name, &out)) || !out) {
        return nullptr;
    }
    out->Release();  // the window's tree keeps it
    return out;
}

HRESULT CCadXRefMgeWnd::OnCreate() {
    if (FAILED(LoadSkinElement(L"\\Viewer\\docframe\\cadxrefmgewnd.xml", "CadXRefMgeWnd", this)) ||
        !GetRootFrame()) {
        LogDebugLine(L"CadXRefMgeWnd: skin not loaded");
        // Creation still succeeds here; Show notices the failure by the missing root frame or list
        // and closes the window.
        return S_OK;
    }
    m_rowHeight = GetDpiScale()->ScaleValue(28);
    const struct {
        XPtr<CXFrame>* slot;
        const wchar_t* name;
        bool click;
    } bindings[] = {
        {&m_btnClose, L"BtnClose", true},
        {&m_btnNewXRef, L"btnNewXRef", true},
        {&m_btnBindAll, L"btnBindAllXRefToSaveAs", true},
        {&m_dpListRegion, L"dpListRegion", false},
        {&m_dpLTName, L"dpLTName", false},
        {&m_dpLTStatus, L"dpLTStatus", false},
        {&m_dpLTSize, L"dpLTSize", false},
        {&m_dpLTType, L"dpLTType", false},
        {&m_dpLTPath, L"dpLTPath", false},
        {&m_dpLTOperate, L"dpLTOperate", false},
        {&m_dpVSeparator, L"dpVSeparator", false},
        {&m_dpHSeparator, L"dpHSeparator", false},
        {&m_dpList, L"dpList", false},
    };
    // A name the skin lacks leaves its slot null, which is why later code tests these controls
    // before reading their widths.
    for (const auto& b : bindings) {
        *b.slot = FindNamedFrame(*this, b.name);
        if (b.click && *b.slot) {
            (*b.slot)->AddEventObserver(kButtonClick, &m_observer);
        }
    }
    // The dynamic_cast gives null for a frame of another type; the list is then not made and Show
    // gives up.
    m_sfList = XPtr<CXScrollFrame>(dynamic_cast<CXScrollFrame*>(FindNamedFrame(*this, L"sfList").get()));
    if (m_sfList) {
        ApplyScrollBarLook(m_sfList->GetVScrollBar(), true, GetDpiScale());
        m_sfList->SetStep(m_rowHeight);
        m_sfList->AddEventObserver(kScrollFrameVScrolled, &m_observer);
        // The list is made in code, not taken from the skin, and starts at the size of the scroll
        // frame that shows it.
        m_list = new CCXRefList();
        m_list->SetDockType(kDockTop);
        m_list->SetMarginType(0);
        m_list->SetMargin(RECT{0, 0, 0, 0}, false);
        m_list->SetRect(RECT{0, 0, m_sfList->GetWidth(), m_sfList->GetHeight()}, false);
        m_sfList->SetContent(m_list.p);
    }
    const RECT skin = GetInitialRect();
    ::MoveWindow(m_hWnd, skin.left, skin.top, skin.right - skin.left, skin.bottom - skin.top, FALSE);
    return S_OK;
}

CCadXRefMgeWnd* CCadXRefMgeWnd::Show(HWND host, ICadViewWndBase* view) {
    Close();
    XPtr<CCadXRefMgeWnd> window(new CCadXRefMgeWnd());
    // Stored before Create, so the Close on the failure path finds this window and releases it.
    LiveWindow() = window;
    ApplyWindowShadow(window.p);
    window->RoundRegionEnabled = FALSE;
    // Stays set through creation and the first placing; Attach clears it after its MoveWindow, and
    // the layout is then fitted by one explicit FitToSize.
    window->m_applyingSize = 1;
    RECT rect{0, 0, 1, 1};
    window->Create(host, &rect, L"", WS_POPUP | WS_THICKFRAME);
    if (!window->m_hWnd || !window->GetRootFrame() || !window->m_list) {
        LogDebugLine(L"CadXRefMgeWnd: the window could not be made");
        Close();
        return nullptr;
    }
    window->Attach(host, view);
    CCadXRefMgeWnd* raw = window.p;
    FollowMainWindow(raw, [raw](RECT r) { raw->OnFollowMainFrame(r); });
    return raw;
}

void CCadXRefMgeWnd::Close() {
    // Keeps the object alive to the end of the function, after the slot below has let go of it.
    XPtr<CCadXRefMgeWnd> window = LiveWindow();
    if (!window) {
        return;
    }
    if (window->m_hWnd && ::IsWindow(window->m_hWnd) && !::IsWindowEnabled(window->m_hWnd)) {
        ::EnableWindow(window->m_hWnd, TRUE);
    }
    StopFollowingMainWindow(window.p);
    // Emptied before the window is destroyed, so whatever runs during the destruction already sees
    // no current manager.
    LiveWindow() = nullptr;
    if (window->m_hWnd && ::IsWindow(window->m_hWnd)) {
        window->DestroyWindow();
    }
}

// Order matters here: the natural widths and heights are read from the untouched skin first, then
// the saved size is applied, and FitToSize works from the difference.
void CCadXRefMgeWnd::Attach(HWND host, ICadViewWndBase* view) {
    m_owner = host;
    m_view = view;
    // Rows take their column widths from the header's frames, so the columns line up with their
    // titles; a missing frame counts as width 0.
    TXRefListItemParam param;
    param.ownerWindow = host;
    param.nameWidth = m_dpLTName ? m_dpLTName->GetWidth() : 0;
    param.statusWidth = m_dpLTStatus ? m_dpLTStatus->GetWidth() : 0;
    param.sizeWidth = m_dpLTSize ? m_dpLTSize->GetWidth() : 0;
    param.typeWidth = m_dpLTType ? m_dpLTType->GetWidth() : 0;
    param.pathWidth = m_dpLTPath ? m_dpLTPath->GetWidth() : 0;
    param.operationWidth = m_dpLTOperate ? m_dpLTOperate->GetWidth() : 0;
    param.dividerWidth = m_dpVSeparator ? m_dpVSeparator->GetWidth() : 0;
    param.bottomLineHeight = m_dpHSeparator ? m_dpHSeparator->GetHeight() : 0;
    auto* brush = m_dpVSeparator ? dynamic_cast<CXBrush*>(m_dpVSeparator->GetBackground()) : nullptr;
    // The rows' dividers copy the header separator's colour; without a plain brush there they fall
    // back to light grey.
    param.dividerColor = brush ? brush->GetColor() : 0xE6E6E6;
    param.rowWidth = m_sfList ? m_sfList->GetWidth() : 0;
    param.rowHeight = m_rowHeight;
    param.onItemEvent = [this](int index, CXRefLItemEventType type) { OnRowEvent(index, type); };
    m_list->SetParam(param);
    // Taken at the skin's size, these are the base from which FitToSize computes the stretched
    // sizes.
    m_naturalNameWidth = param.nameWidth;
    m_naturalListHeight = m_sfList ? m_sfList->GetHeight() : m_naturalListHeight;

    const RECT skin = GetInitialRect();
    m_minWidth = skin.right - skin.left;
    m_minHeight = skin.bottom - skin.top;
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    int width = config->xrefwndwidth;
    int height = config->xrefwndheight;
    // One dimension below the minimum resets both: with a minimum of 800 by 364, a saved 1200 by
    // 300 becomes 800 by 364, not 1200 by 364. The result is stored at once.
    if (width < m_minWidth || height < m_minHeight) {
        width = m_minWidth;
        height = m_minHeight;
        SaveSize(width, height);
    }
    // The reference keeps the object valid until the timer fires, even after Close; Refresh then
    // sees it is no longer current and returns.
    XPtr<CCadXRefMgeWnd> self(this);
    SetUITimeout(1, [self] { self->Refresh(); });

    RECT hostRect{};
    if (host) {
        ::GetWindowRect(host, &hostRect);
    }
    std::shared_ptr<POINT>& place = XRefWindowPlace();
    POINT& corner = HostCorner();
    // First opening in the process: centred on the view. A view from 100 to 1100 and a width of
    // 800 give x = 100 + (1000 - 800) / 2 = 200. Without a view window the place stays at 0, 0.
    if (!place) {
        corner = POINT{hostRect.left, hostRect.top};
        place = std::make_shared<POINT>(POINT{0, 0});
        if (HWND viewWindow = view ? view->GetHwnd() : nullptr) {
            RECT v{};
            ::GetWindowRect(viewWindow, &v);
            place->x = v.left + ((v.right - v.left) - width) / 2;
            place->y = v.top + ((v.bottom - v.top) - height) / 2;
        }
    } else if (hostRect.left != corner.x || hostRect.top != corner.y) {
        // The host moved while no manager was there to follow it, so the remembered place is
        // shifted by the same distance and keeps its offset from the host.
        place->x += hostRect.left - corner.x;
        place->y += hostRect.top - corner.y;
        corner = POINT{hostRect.left, hostRect.top};
    }
    // Copied because the place is shared and could change while the window calls below send their
    // messages.
    const POINT target = *place;
    ::MoveWindow(m_hWnd, target.x, target.y, width, height, TRUE);
    ::ShowWindow(m_hWnd, SW_SHOW);
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_applyingSize = 0;
    FitToSize(width, height);
    if (CXFrame* root = GetRootFrame()) {
        root->Relayout();
        root->Invalidate();
    }
}

void CCadXRefMgeWnd::SaveSize(int width, int height) {
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    config->xrefwndwidth = width;
    config->xrefwndheight = height;
    config->Save();
}

// Gives all extra width to the name column and all extra height to the list. With a minimum width
// of 800 and a natural name width of 150, a window 900 wide gets a name column of 900 - 800 + 150
// = 250; the other columns keep their widths.
void CCadXRefMgeWnd::FitToSize(int width, int height) {
    if (!m_list || !m_sfList) {
        return;
    }
    bool changed = false;
    const int nameWidth = width - m_minWidth + m_naturalNameWidth;
    if (m_dpLTName && nameWidth != m_dpLTName->GetWidth()) {
        m_dpLTName->SetWidth(nameWidth, false);
        if (CXFrame* header = m_dpLTName->GetParent()) {
            header->Relayout();
        }
        m_list->SetWidth(m_sfList->GetWidth(), false);
        TXRefListItemParam& param = m_list->Param();
        if (param.nameWidth != nameWidth) {
            // The row grows by exactly what the name column gains. This must come before nameWidth
            // is overwritten, since the difference is taken from the old value.
            param.rowWidth += nameWidth - param.nameWidth;
            param.nameWidth = nameWidth;
            // Rows already built still have the old widths, so they are dropped to be made anew
            // from the changed parameters.
            m_list->DropRows();
        }
        changed = true;
    }
    const int listHeight = height - m_minHeight + m_naturalListHeight;
    if (listHeight != m_sfList->GetHeight()) {
        m_sfList->SetHeight(listHeight, false);
        m_list->SetHeight(listHeight, false);
        changed = true;
    }
    if (changed) {
        m_sfList->Relayout();
        m_sfList->Invalidate();
    }
}

void CCadXRefMgeWnd::Refresh() {
    // Reached from a timer, so the manager may have been closed or replaced since it was set.
    if (Current() != this || !m_list) {
        return;
    }
    // Collected into a local list first: an exception half way leaves m_references and the shown
    // rows matching each other.
    CadXRefList collected;
    try {
        collected = CollectXRefData(m_view ? m_view->GetDatabase().get() : nullptr,
                                    m_view ? m_view->GetFilePath() : std::wstring());
    } catch (const OdError& error) {
        // The list stays as it was and the window stays usable.
        LogDebugLine(L"Refresh xref list error:%s", error.description().c_str());
        return;
    } catch (...) {
        LogDebugLine(L"Refresh xref list error: Unknown exception is caught...");
        return;
    }
    m_references = std::move(collected);
    for (const auto& record : m_references) {
        LogDebugLine(L"Reference listed: %s [%s] %s", record->name.c_str(), XRefStatusWord(record->status),
                     record->path.c_str());
    }
    // The first reference is selected after a refresh; -1 stands for an empty list.
    m_current = m_references.empty() ? -1 : 0;
    m_list->SetData(m_references, m_current);
    if (m_sfList) {
        m_sfList->Relayout();
        m_sfList->Invalidate();
    }
}

void CCadXRefMgeWnd::OnRowEvent(int index, CXRefLItemEventType type) {
    if (type == XRefItemSelect) {
        m_current = index;
        // Selecting the selected row again changes nothing, so no row is touched.
        if (!m_list || index == m_list->SelectedIndex()) {
            return;
        }
        // A row that is not built yields null here; the index stored in the list below still
        // records the selection.
        if (CCXRefListItem* old = m_list->BuiltRow(m_list->SelectedIndex())) {
            old->SetSelected(false);
        }
        m_list->SetSelectedIndex(index);
        if (CCXRefListItem* row = index >= 0 ? m_list->BuiltRow(index) : nullptr) {
            row->SetSelected(true);
        }
    } else if (type == XRefItemChangePath) {
        XPtr<CCadXRefMgeWnd> self(this);
        // Posted because ChangePath drops the rows, among them the one whose event is being
        // handled now. The self reference keeps the manager's object alive until the task has run.
        PostUITask([self, index] { self->ChangePath(index); });
    }
}

void CCadXRefMgeWnd::ChangePath(int index) {
    if (Current() != this || index < 0 || index >= int(m_references.size()) || !m_view) {
        return;
    }
    const std::wstring file = m_view->BrowseCadFiles();
    // The file dialog lets messages through, so the manager can be closed while it is open; an
    // empty name means nothing was picked.
    if (file.empty() || Current() != this) {
        return;
    }
    // A shared copy keeps this record alive even if a refresh replaces the list during the reload.
    std::shared_ptr<TCadXRefData> record = m_references[std::size_t(index)];
    // A reference whose block is gone from the drawing cannot be re-pointed.
    if (!record || record->id.isNull() || record->id.isErased()) {
        return;
    }
    ICadViewWndBase* view = m_view;
    HWND self = m_hWnd;
    // Reported apart from the return value: the path can be changed without the view having to
    // rebuild its model.
    bool reloaded = false;
    const bool changed = ChangeXRefPath(
        view->GetDatabase().get(), *record, file, view->GetFilePath(),
        [self](const std::function<void()>& work) {
            // ChangeXRefPath hands its slow part back through this callback, so it runs under the
            // wait window with the manager as owner.
            CCadXRefOptWaitWnd::ShowAndRun(self, L"重新加载参照并刷新视图中...", work, 300);
        },
        &reloaded);
    if (changed) {
        LogDebugLine(L"Reference re-pointed: %s [%s] %s", record->name.c_str(),
                     XRefStatusWord(record->status), record->path.c_str());
        // A drawing edit like any other: the view counts it (closing asks to save) and redraws the
        // references that show the block.
        std::vector<OdDbObjectId> shown;
        // If the id does not open as a block record the list stays empty, but the view is still
        // told that the drawing was edited.
        if (OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(record->id.openObject())) {
            OdDbObjectIdArray refs;
            block->getBlockReferenceIds(refs);
            shown.assign(refs.begin(), refs.end());
        }
        view->OnEntitiesChangedById(shown);
    }
    if (reloaded) {
        view->InvalidateModel(true);
        view->Invalidate(true);
    }
    // The wait window may have outlasted the manager, so it is checked again before the list is
    // touched; the view was updated above in either case.
    if (changed && Current() == this && m_list) {
        m_list->DropRows();
        m_list->Relayout();
        m_list->Invalidate();
    }
}

void CCadXRefMgeWnd::NewXRef() {
    std::shared_ptr<TQZAddCadXRefParam> record;
    {
        // The inner block ends the guard before the result is handled, so the manager is usable
        // again by the time the attach task runs.
        TDisabled disabled(m_hWnd);
        record = CAddCadXRefCfgWnd::Show(m_owner, m_view);
    }
    if (!record) {
        return;
    }
    // The task takes the view, not the manager, so the attachment goes through even if the manager
    // is closed first.
    ICadViewWndBase* view = m_view;
    PostUITask([view, record] {
        if (IsXRefViewLive(view)) {
            view->AttachXRef(record);
        }
    });
}

// Leaves its outcome in result: a negative value is a failure, otherwise it is the number of
// references that could not be bound. Both pointers must be set.
void CCadXRefMgeWnd::BindAllAndWrite(std::shared_ptr<std::wstring> path, std::shared_ptr<int> result) {
    *result = BindAllXRefsAndWrite(m_view ? m_view->GetDatabase().get() : nullptr, *path);
}

// Asks for a target, then takes one of two ways: a drawing without references is written as it is,
// otherwise all of them are bound under a wait window and the outcome is shown by a posted task.
void CCadXRefMgeWnd::BindAllAndSaveAs() {
    if (!m_view) {
        return;
    }
    if (m_references.empty()) {
        TDisabled disabled(m_owner);
        // Anything but a confirmed 1 ends the command before a file is asked for.
        if (ShowNormalConfirmBox(m_hWnd, L"无外部参照", L"当前图纸无外部参照，是否还继续另存为？", 0) != 1) {
            return;
        }
    }
    const std::wstring drawing = m_view->GetFilePath();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The suggested file name is made from the drawing's path and the local time.
    const std::wstring name = BindAllDefaultName(drawing, local);
    const std::wstring folder = GetDirectoryFromPath(drawing, true);
    std::wstring chosen;
    for (;;) {
        // Starts as writable, so a dialog that is cancelled without setting it leaves the loop
        // with an empty name and ends at the check below.
        int writable = 1;
        {
            TDisabled disabled(m_owner);
            chosen = SaveDialogOverride() ? SaveDialogOverride()(m_hWnd, folder, name, &writable)
                                          : ShowSaveFileDialog(m_hWnd, folder, name, {L"dwg"},
                                                               L"选择图纸保存位置", true, &writable);
        }
        if (writable == 0) {
            TDisabled disabled(m_owner);
            if (ShowNormalConfirmBox(m_hWnd, L"输出路径无权限",
                                     L"所选择的输出路径没有写入权限，是否重新选择输出路径？", 0) == 1) {
                // Goes round with the same folder and name suggested again; declining leaves the
                // command without writing anything.
                continue;
            }
            return;
        }
        break;
    }
    if (chosen.empty() || Current() != this) {
        return;
    }
    if (m_references.empty()) {
        // Nothing to bind: the drawing as it is under the new name; a failed write says so.
        if (!WriteDrawingCopy(m_view->GetDatabase().get(), chosen)) {
            TDisabled disabled(m_hWnd);
            ShowNormalMsgBox(m_owner, L"另存为失败", L"图纸另存为失败，请检查输出路径然后再试。", 0);
        }
        return;
    }
    auto path = std::make_shared<std::wstring>(chosen);
    // Starts at -1, so work that ends without storing a result is reported as a failure.
    auto result = std::make_shared<int>(-1);
    {
        TDisabled disabled(m_owner);
        // Held by the work as well, so the manager's object survives a close while the binding
        // runs.
        XPtr<CCadXRefMgeWnd> self(this);
        CCadXRefOptWaitWnd::ShowAndRun(
            m_hWnd, L"绑定所有参照并另存中...", [self, path, result] { self->BindAllAndWrite(path, result); },
            1);
    }
    if (*result < 0) {
        TDisabled disabled(m_hWnd);
        ShowNormalMsgBox(m_owner, L"绑定所有参照失败",
                         *result == -1
                             ? L"绑定所有参照并另存为失败，请关闭此图纸并重新打开然后再试。"
                             : L"绑定所有参照并另存为失败，图纸可能存在三方软件自有版权的自定义图形或者对象",
                         0);
        return;
    }
    // Zero or more from here on. The number and the view are copied so that the task does not need
    // the manager.
    const int failed = *result;
    ICadViewWndBase* view = m_view;
    PostUITask([path, failed, view] { ShowBindAllResult(path, failed, view); });
}

// Shows the outcome if the view still lives. With failed = 0 the plain success text is used; with
// 2 the text says that some were bound and 2 were not.
void ShowBindAllResult(std::shared_ptr<std::wstring> path, int failed, ICadViewWndBase* view) {
    if (!path || !IsXRefViewLive(view)) {
        return;
    }
    CStringW text(L"绑定所有参照并另存为成功！");
    if (failed != 0) {
        text.Format(L"绑定部分参照成功，有%d个参照绑定失败。", failed);
    }
    CCadXRefMgeWnd* manager = CCadXRefMgeWnd::Current();
    HWND managerWindow = manager ? manager->m_hWnd : nullptr;
    bool disabled = false;
    // An already disabled manager is left alone, and the flag records that it was this call that
    // disabled it.
    if (managerWindow && ::IsWindow(managerWindow) && ::IsWindowEnabled(managerWindow)) {
        ::EnableWindow(managerWindow, FALSE);
        disabled = true;
    }
    view->ShowExportSuccessBox(kExportDrawingFile, *path, L"绑定所有参照", std::wstring(text.GetString()),
                               false);
    // Looked up again because the manager may have been closed or replaced while the box was
    // shown; it is enabled only if it is the same window and still disabled.
    manager = CCadXRefMgeWnd::Current();
    if (disabled && manager && manager->m_hWnd == managerWindow && ::IsWindow(managerWindow) &&
        !::IsWindowEnabled(managerWindow)) {
        ::EnableWindow(managerWindow, TRUE);
    }
}

// Shifts by the host's movement instead of placing absolutely: when the corner goes from 100, 50
// to 130, 50 the manager moves 30 to the right. A minimized manager skips the step with the old
// corner kept, so the next call makes up the whole distance.
void CCadXRefMgeWnd::OnFollowMainFrame(RECT mainRect) {
    if (!m_hWnd || !::IsWindow(m_hWnd) || ::IsIconic(m_hWnd) || !XRefWindowPlace()) {
        return;
    }
    std::shared_ptr<POINT>& place = XRefWindowPlace();
    POINT& corner = HostCorner();
    place->x += mainRect.left - corner.x;
    place->y += mainRect.top - corner.y;
    corner = POINT{mainRect.left, mainRect.top};
    RECT own{};
    ::GetWindowRect(m_hWnd, &own);
    ::MoveWindow(m_hWnd, place->x, place->y, own.right - own.left, own.bottom - own.top, TRUE);
}

UINT CCadXRefMgeWnd::OnControlEvent(int id, CXElement* sender, INT_PTR) {
    if (id == kButtonClick && Is(sender, m_btnClose.p)) {
        ::ShowWindow(m_hWnd, SW_HIDE);
        // The button's own event is still running, so the window is hidden now and destroyed in a
        // later task.
        PostUITask([] { CCadXRefMgeWnd::Close(); });
    } else if (id == kButtonClick && Is(sender, m_btnNewXRef.p)) {
        NewXRef();
    } else if (id == kButtonClick && Is(sender, m_btnBindAll.p)) {
        BindAllAndSaveAs();
    } else if (id == kScrollFrameVScrolled && Is(sender, m_sfList.p) && m_list) {
        // Scrolling brings other rows into view; the list lays itself out again for the new
        // position.
        m_list->Relayout();
    }
    return 0;
}

// Saved after the layout is fitted, so the next manager opens with the size the user chose.
void CCadXRefMgeWnd::OnUserSized(int width, int height) {
    FitToSize(width, height);
    SaveSize(width, height);
}

// Hands out the shared slot itself, so a change made through it also holds for later managers.
std::shared_ptr<POINT>& CCadXRefMgeWnd::RememberedPlace() const {
    return XRefWindowPlace();
}

bool CCadXRefMgeWnd::OnSystemClose(LPARAM lParam) {
    // Alt+F4 and the title's close end the manager; a close sent on someone's behalf goes its way.
    if (lParam != 0) {
        return false;
    }
    PostUITask([] { CCadXRefMgeWnd::Close(); });
    return true;
}

// --- the view's window host for the reference windows ---

namespace {

// The view holds the window's root frame as its handle of the open manager or hint.
class CXRefWndHost : public CChainedCadViewWindowHost {
public:
    using CChainedCadViewWindowHost::CChainedCadViewWindowHost;

    // Answers for the manager and the hint; other kinds go down the chain to the next host.
    CXFrame* CurrentInstance(ECadSideWindow kind) override {
        if (kind == ECadSideWindow::XRefManager) {
            return CCadXRefMgeWnd::Current() ? CCadXRefMgeWnd::Current()->GetRootFrame() : nullptr;
        }
        if (kind == ECadSideWindow::XRefLoadFailHint) {
            return CCadXRefLoadFailHint::Current() ? CCadXRefLoadFailHint::Current()->GetRootFrame()
                                                   : nullptr;
        }
        return m_next->CurrentInstance(kind);
    }
    CadSideWindowPtr Open(ECadSideWindow kind, const TCadSideWindowArgs& args) override {
        if (kind == ECadSideWindow::XRefManager) {
            CCadXRefMgeWnd* window = CCadXRefMgeWnd::Show(args.host, args.view);
            // The view gets the root frame as its handle, or null when the window could not be
            // made.
            return window ? CadSideWindowPtr(window->GetRootFrame()) : nullptr;
        }
        if (kind == ECadSideWindow::XRefLoadFailHint) {
            CCadXRefLoadFailHint* hint = CCadXRefLoadFailHint::Show(args.host, args.view, args.offset);
            return hint ? CadSideWindowPtr(hint->GetRootFrame()) : nullptr;
        }
        return m_next->Open(kind, args);
    }
    void ShowAgain(ECadSideWindow kind, HWND host) override {
        if (kind != ECadSideWindow::XRefManager) {
            m_next->ShowAgain(kind, host);
            return;
        }
        CCadXRefMgeWnd* window = CCadXRefMgeWnd::Current();
        // Without a manager nothing is opened here; this brings back an existing one.
        if (!window || !window->m_hWnd) {
            return;
        }
        POINT place{};
        if (CCadXRefMgeWnd::RememberedPosition(place)) {
            // The current size is read back, since the remembered place holds a position and no
            // size.
            RECT own{};
            ::GetWindowRect(window->m_hWnd, &own);
            ::MoveWindow(window->m_hWnd, place.x, place.y, own.right - own.left, own.bottom - own.top, TRUE);
        }
        ::ShowWindow(window->m_hWnd, SW_SHOW);
        ::SetWindowPos(window->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    void CloseInstance(ECadSideWindow kind) override {
        if (kind == ECadSideWindow::XRefManager) {
            CCadXRefMgeWnd::Close();
        } else if (kind == ECadSideWindow::XRefLoadFailHint) {
            CCadXRefLoadFailHint::Close();
        } else {
            m_next->CloseInstance(kind);
        }
    }
    std::shared_ptr<TQZAddCadXRefParam> AskXRefToAttach(HWND host, ICadViewWndBase* view) override {
        return CAddCadXRefCfgWnd::Show(host, view);
    }
};

}  // namespace

// Registers the classes by which skins can create these windows and rows, installs the liveness
// check, and puts this host in front of the present one.
void InstallXRefWndHost() {
    RegisterElementClass("CCadXRefMgeWnd",
                         []() -> CXElement* { return static_cast<CXElement*>(new CCadXRefMgeWnd()); });
    RegisterElementClass("CAddCadXRefCfgWnd", &CAddCadXRefCfgWnd::CreateInstance);
    RegisterElementClass("CCXRefList",
                         []() -> CXElement* { return static_cast<CXFrame*>(new CCXRefList()); });
    RegisterElementClass("CCXRefListItem",
                         []() -> CXElement* { return static_cast<CXFrame*>(new CCXRefListItem()); });
    // A posted task of the reference windows goes on only while its drawing view lives; the views the
    // viewer hands over are drawing views, looked up by address without touching them.
    SetXRefViewLiveCheck(
        [](ICadViewWndBase* view) { return CCadView::IsRegistered(static_cast<CCadView*>(view)); });
    // Built once, with the host found at the first call as its next. Should this run again while
    // it is installed, the comparison below leaves the chain as it is.
    static CXRefWndHost host(GetCadViewWindowHost());
    if (GetCadViewWindowHost() != &host) {
        SetCadViewWindowHost(&host);
    }
}
