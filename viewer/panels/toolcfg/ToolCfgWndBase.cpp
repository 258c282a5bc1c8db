/*
 * Runs the shared life of a tool's settings window: building it from a skin, placing it beside the
 * main window, passing picks into the tool's record and closing it. Attach stores the view, hub
 * and record, and has to come before BuildLineRows, which leaves out the four value rows when
 * there is no record. Picks travel from a control through OnControlEvent or a box handler into
 * m_record; changes told by the hub come back through OnParamChanged, which rereads the record
 * into the controls. Outside code holds the window through a handle frame, whose calls are passed
 * on to it. The two offsets from the host are shared by placing, following and dragging, so each
 * move made by code puts them back afterwards.
 */
#include "viewer/panels/toolcfg/ToolCfgWndBase.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/windows/WindowShadow.h"
#include "draw/ToolParams.h"
#include "kithost/CadLayerCacheMge.h"
#include "kithost/CadLineStyleCacheMge.h"
#include "kithost/KitDebugLog.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"
#include "ui/services/UITask.h"
#include "view/MeasureNormalParamMge.h"
#include "viewer/docframe/ToolWindows.h"

namespace {

int Scaled(int v) {
    return GetDpiScale()->ScaleValue(v);
}

// Stands in for a settings window towards the view and the tool. Its counted reference keeps the
// window object alive after its class has dropped it, so a late call still reaches a valid object
// even when a newer window has taken its place.
class CToolCfgWndHandle : public CXFrame, public IDrawToolCfgWnd {
public:
    explicit CToolCfgWndHandle(CToolCfgWndBase* window) : m_window(window) {}

    // Answers both the window's own class id and the common id with the IDrawToolCfgWnd side of
    // this handle. The window answers the same class id with a pointer to itself, so the type a
    // caller gets depends on which of the two objects it asked.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object && m_window && (iid == m_window->OwnIid() || iid == IID_IDrawToolCfgWnd)) {
            *object = static_cast<IDrawToolCfgWnd*>(this);
            AddRef();
            return S_OK;
        }
        return CXFrame::QueryInterface(iid, object);
    }
    void Close() override {
        if (!m_window) {
            return;
        }
        // A tool that ends hears nothing more from a window that may live on a little.
        m_window->SetNotifyHandler(nullptr);
        // A handle may outlive its window's turn as the open one. Without this test, closing an
        // old handle would close the newer window of the same class.
        if (m_window->IsCurrentOfClass()) {
            m_window->CloseClass();
        }
    }
    void SetNotifyHandler(std::function<void(int)> handler) override {
        if (m_window) {
            m_window->SetNotifyHandler(std::move(handler));
        }
    }
    void UpdateSegmentTypeChecks() override {
        if (m_window) {
            m_window->UpdateSegmentTypeChecks();
        }
    }
    void ShowConstantWidth() override {
        if (m_window) {
            m_window->ShowConstantWidth();
        }
    }
    void ShowStartWidth() override {
        if (m_window) {
            m_window->ShowStartWidth();
        }
    }
    void ShowEndWidth() override {
        if (m_window) {
            m_window->ShowEndWidth();
        }
    }
    // A tool that ends hides what the view holds: the window goes with it.
    HRESULT SetVisible(bool visible) override {
        // Hiding also closes, and the close comes first, while this frame has not yet changed its
        // own state. Showing the frame again does not reopen the window.
        if (!visible) {
            Close();
        }
        return CXFrame::SetVisible(visible);
    }

private:
    XPtr<CToolCfgWndBase> m_window;
};

}  // namespace

// Works out viewUnit / (ltscale / 10) * 0.5. A view unit of 2 with an LTSCALE of 1 gives 2 / 0.1 *
// 0.5 = 10; a view unit of 0 gives 0, which is raised to 0.01.
double AutoLineScale(double viewUnit, double ltscale) {
    if (!std::isfinite(ltscale) || ltscale <= 0.0) {
        ltscale = 1.0;
    }
    double scale = viewUnit / (ltscale / 10.0) * 0.5;
    // This has to come before the clamp: a NaN compares false with both bounds and would pass
    // through min and max unchanged.
    if (!std::isfinite(scale)) {
        scale = kMaxLineScale;
    }
    return std::min(std::max(scale, kMinLineScale), kMaxLineScale);
}

// Compares whole texts, case included, and returns the first match when a name occurs twice. The
// count must not exceed the length of the array.
int IndexOfName(const std::wstring& text, const wchar_t* const* names, int count) {
    for (int i = 0; i < count; ++i) {
        if (text == names[i]) {
            return i;
        }
    }
    return -1;
}

XPtr<CXFrame> MakeToolCfgWndHandle(CToolCfgWndBase* window) {
    return XPtr<CXFrame>(new CToolCfgWndHandle(window));
}

// The follow list gets a callback with a plain pointer that does not keep the window alive.
// FinishToolCfgWndClose takes the window off the list, so it must run before the last reference
// goes.
void StartToolCfgWndFollow(CToolCfgWndBase* window) {
    FollowMainWindow(window, [window](RECT r) { window->OnFollowMove(r); });
}

// Called by the class's Close, which holds its own reference for the length of the call, so the
// window is still valid here although the class has already let go of it.
void FinishToolCfgWndClose(CToolCfgWndBase* window) {
    StopFollowingMainWindow(window);
    // A window no longer open is no longer seen, even while its tool still holds it.
    if (window->m_hWnd && ::IsWindow(window->m_hWnd)) {
        ::ShowWindow(window->m_hWnd, SW_HIDE);
    }
}

CToolCfgWndBase::CToolCfgWndBase(const IID& own)
    : m_observer(this, &CToolCfgWndBase::OnControlEvent, nullptr), m_own(own) {}

// Undoes each registration that points back at this object: the hub's callback, the record's
// sender and the control observers. Any left behind would refer to a destroyed window.
CToolCfgWndBase::~CToolCfgWndBase() {
    if (m_hub && m_subscribed) {
        m_hub->Unsubscribe(this);
    }
    // Another window may have attached to the same record since and become its sender; that claim
    // is left alone.
    if (m_record && m_record->m_sender == this) {
        m_record->m_sender = nullptr;
    }
    // The list holds counted references, so the elements still exist here even if the window's
    // frame tree has dropped them.
    for (auto& [element, event] : m_observed) {
        element->RemoveEventObserver(event, &m_observer);
    }
    m_observed.clear();
}

HRESULT STDMETHODCALLTYPE CToolCfgWndBase::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    if (iid == m_own) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

// The element is returned even when no event is asked for; a negative event, the default, means
// none. A name the skin lacks gives null and nothing is observed.
XPtr<CXFrame> CToolCfgWndBase::Bind(const wchar_t* name, int event) {
    XPtr<CXFrame> found = FindNamedFrame(*this, name);
    if (found && event >= 0) {
        Observe(found.p, event);
    }
    return found;
}

// Each element and event pair is noted so that the destructor can remove exactly what was added
// here. Observers added in some other way would not be taken off.
void CToolCfgWndBase::Observe(CXElement* element, int event) {
    if (element) {
        element->AddEventObserver(event, &m_observer);
        m_observed.emplace_back(XPtr<CXElement>(element), event);
    }
}

// The view is kept as a plain pointer and must outlive its use here; the other four are shared.
void CToolCfgWndBase::Attach(ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device,
                             std::shared_ptr<ICadViewEditor> editor,
                             std::shared_ptr<CMeasureNormalParamMge> hub,
                             std::shared_ptr<CDELineBaseParam> record) {
    m_view = view;
    m_device = std::move(device);
    m_editor = std::move(editor);
    m_hub = std::move(hub);
    m_record = std::move(record);
    if (m_record) {
        // The record announces the window's own changes with the window as sender: no echo back here.
        m_record->m_sender = this;
    }
}

// The window starts with an empty rectangle, since PlaceAndShow sets its size. WM_CREATE is
// handled while Create runs, so the skin is loaded and BuildContent has been called by the time
// this returns. A second call keeps the existing window.
bool CToolCfgWndBase::MakeNative(HWND host) {
    ApplyWindowShadow(this);
    if (!m_hWnd) {
        RECT rect{0, 0, 0, 0};
        Create(host, &rect, L"", WS_POPUP);
    }
    return m_hWnd != nullptr;
}

// The callback holds a plain pointer to this window. The flag tells the destructor that there is a
// subscription to cancel.
void CToolCfgWndBase::SubscribeHub() {
    if (m_hub) {
        m_hub->Subscribe(this, [this](int id) { OnParamChanged(id); });
        m_subscribed = true;
    }
}

// The top offset is used as passed, while the 8 pixels from the left are scaled here. With no host
// the rectangle stays zero and the offsets count from the screen's origin. A skin 300 high with 60
// less gives a window 240 high; taking off more than the skin has gives 0.
void CToolCfgWndBase::PlaceAndShow(HWND host, int topOffset, int lessHeight, bool activate) {
    m_host = host;
    m_topOffset = topOffset;
    m_leftOffset = Scaled(8);
    RECT hostRect{};
    if (host) {
        ::GetWindowRect(host, &hostRect);
    }
    const RECT skin = GetInitialRect();
    const int width = skin.right - skin.left;
    const int height = std::max(0, int(skin.bottom - skin.top) - lessHeight);
    // Keep the offsets as set: the moves below report positions the window has not settled at yet.
    const int left = m_leftOffset;
    const int top = m_topOffset;
    ::MoveWindow(m_hWnd, hostRect.left + left, hostRect.top + top, width, height, TRUE);
    ::ShowWindow(m_hWnd, activate ? SW_SHOW : SW_SHOWNOACTIVATE);
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | (activate ? 0 : SWP_NOACTIVATE));
    // Moving and showing the window runs the WM_WINDOWPOSCHANGED handler, which overwrites both
    // members, so the intended values go back last.
    m_leftOffset = left;
    m_topOffset = top;
}

// The text is set before measuring, because the desired size depends on it; the parent is laid out
// last, when the label has its new size. Nothing happens if the skin has no title.
void CToolCfgWndBase::SetTitleText(const std::wstring& title) {
    if (!m_title) {
        return;
    }
    m_title->SetText(title);
    const SIZE need = m_title->GetDesiredSize();
    m_title->SetRect(RECT{0, 0, need.cx, need.cy}, false);
    if (CXFrame* parent = m_title->GetParent()) {
        parent->Relayout();
    }
}

// A row 30 high with margins of 4 and 2 yields 36. A row the skin lacks takes up nothing, hence 0.
int CToolCfgWndBase::RowHeightWithMargins(CXFrame* row) {
    if (!row) {
        return 0;
    }
    const RECT r = row->GetRect();
    const RECT margin = row->GetMargin();
    return int(r.bottom - r.top) + int(margin.top) + int(margin.bottom);
}

// Writes the state straight into the box, so the images that depend on it have to be reapplied
// before the repaint.
void CToolCfgWndBase::SetChecked(CXCheckBox* box, bool on) {
    if (box) {
        box->CheckValue = on ? kChecked : kUnchecked;
        box->ApplyStateImages();
        box->Invalidate();
    }
}

// Takes the panel's size at the time of the call, so the panel must already be laid out. Neither
// pointer may be null. At a scale of 1, a panel 160 wide gets list items 152 wide, the 8 being the
// list's left and right padding of 4 each.
void CToolCfgWndBase::FitBox(CCstmComboBoxBase* box, CXFrame* panel) {
    box->SetDockType(kDockAbsolute2);
    box->SetRect(RECT{0, 0, panel->GetWidth(), panel->GetHeight()}, false);
    box->ApplyDefaultLook();
    box->SetListItemSize(SIZE{LONG(panel->GetWidth()) - Scaled(8), Scaled(24)}, false);
    box->SetListPadding(RECT{4, 4, 4, 4}, true);
    box->SetListHotItemColor(0xEBE9E7);
    box->SetListSelItemColor(0xEBE9E7);
}

// Gives the field one background for each of its normal, hot and editing states. The pointer is
// used unchecked.
void CToolCfgWndBase::SetUpEdit(CQZEditEx* edit) {
    edit->SetDockType(kDockFill);
    edit->NormalBkgnd = FrameCellPicture(0).p;
    edit->HotBkgnd = FrameCellPicture(1).p;
    edit->EditingBkgnd = FrameCellPicture(2).p;
    edit->TextColor = 0x4D433D;
    edit->FontHeight = -12;
    edit->SetPadding(RECT{8, 0, 0, 0});
    edit->EnterEndsEditing = 1;
}

// Each box gets its starting value before its handler or observer is connected, so filling the row
// cannot be taken for a pick by the user and written back. A panel missing from the skin leaves
// its box null, which the methods using the boxes test for.
void CToolCfgWndBase::BuildLineRows(bool colorWithByLayerAndByBlock, const OdDbObjectId& sampleLayer) {
    m_colorPanel = Bind(L"dpColor");
    if (m_colorPanel && m_record) {
        m_colorBox = new CColorComboBox();
        FitBox(m_colorBox.p, m_colorPanel.p);
        m_colorBox->SetLeftPadding(9);
        m_colorBox->SetSwatchSize(14, 14);
        m_colorBox->SetTextGap(9);
        m_colorBox->TextColor = 0x4D433D;
        m_colorBox->SetColor(m_record->GetColor(0));
        m_colorBox->SetSelChangedHandler([this](const OdCmColor& c) { OnColorPicked(c); });
        m_colorBox->Create(m_colorPanel.p, colorWithByLayerAndByBlock, false);
    }
    m_linetypePanel = Bind(L"dpLineStyle");
    if (m_linetypePanel && m_record) {
        m_linetypeBox = new CLineStyleComboBox();
        FitBox(m_linetypeBox.p, m_linetypePanel.p);
        m_linetypeBox->SetLeftPadding(8);
        m_linetypeBox->SetSampleWidth(40);
        m_linetypeBox->SetSampleGap(8);
        m_linetypeBox->NameColor = 0x4D433D;
        m_linetypeBox->SetLinetype(m_record->GetLinetype(0));
        m_linetypeBox->SetSelChangedHandler([this](OdDbObjectId id) { OnLinetypePicked(id); });
        // Without a view or a cache both lists stay empty, and the box is still created with them.
        std::vector<std::shared_ptr<TCadLineStyleCacheData>> styles;
        std::vector<OdDbObjectId> special;
        if (std::shared_ptr<CCadLineStyleCacheMge> cache =
                m_view ? m_view->GetLineStyleCacheMge() : nullptr) {
            // The cache is built before it is read, so that the lists below come from its built
            // state.
            cache->Build();
            cache->GetLineStyles(styles, 1);
            special = cache->GetSpecialLinetypeIds();
        }
        m_linetypeBox->Create(m_linetypePanel.p, styles, special);
    }
    m_lineWeightPanel = Bind(L"dpLineWeight");
    if (m_lineWeightPanel && m_record) {
        m_lineWeightBox = new CLineWeightComboBox();
        FitBox(m_lineWeightBox.p, m_lineWeightPanel.p);
        m_lineWeightBox->SetLeftPadding(9);
        m_lineWeightBox->SetSampleWidth(40);
        m_lineWeightBox->SetSampleGap(9);
        m_lineWeightBox->TextColor = 0x4D433D;
        m_lineWeightBox->SetLineWeight(m_record->GetLineWeight(0));
        m_lineWeightBox->SetSelChangedHandler([this](int w) { OnLineWeightPicked(w); });
        m_lineWeightBox->Create(m_lineWeightPanel.p);
        std::shared_ptr<CCadLayerCacheMge> layers = m_view ? m_view->GetLayerCacheMge() : nullptr;
        // The sample follows the given layer only when there is both a cache to ask and a layer
        // id; otherwise it falls back to -3.
        m_lineWeightBox->ShowSample(layers && !sampleLayer.isNull() ? layers->GetLayerLineWeight(sampleLayer)
                                                                    : -3);
    }
    m_scalePanel = Bind(L"dpLineSacle");
    if (m_scalePanel && m_record) {
        m_scaleEdit = new CQZEditEx();
        SetUpEdit(m_scaleEdit.p);
        m_scaleEdit->SetRealRange(std::make_shared<double>(kMinLineScale),
                                  std::make_shared<double>(kMaxLineScale));
        m_scaleEdit->Create(m_scalePanel.p, CQZEditEx::kReal);
        m_scaleEdit->SetCursorType(3);
        m_scaleEdit->SetRealValue(m_record->GetLinetypeScale(0));
        // Observed last, after the starting value is in, so only later commits reach
        // OnControlEvent.
        Observe(m_scaleEdit.p, kEditExCommit);
    }
    // Bound even when there is no record; ApplyAutoLineScale then returns without doing anything.
    m_autoScale = BindAs<CXButton>(L"btnAutoLineScale", kButtonClick);
}

// Without a hub the view unit counts as 1, and without a database so does LTSCALE, which makes the
// scale 1 / 0.1 * 0.5 = 5. Field and record get the same number, and the record is written here
// directly, not by way of a commit event from the field.
void CToolCfgWndBase::ApplyAutoLineScale() {
    if (!m_record) {
        return;
    }
    OdDbDatabasePtr db = m_view ? m_view->GetDatabase() : OdDbDatabasePtr();
    const double unit = m_hub ? m_hub->GetViewUnit() : 1.0;
    const double scale = AutoLineScale(unit, db ? db->getLTSCALE() : 1.0);
    if (m_scaleEdit) {
        m_scaleEdit->SetRealValue(scale);
    }
    m_record->SetLinetypeScale(scale);
}

// Carries a change from the record to its control and writes nothing to the record. Ids of other
// settings fall through to the default and are ignored.
void CToolCfgWndBase::RefreshLineRow(int id) {
    if (!m_record) {
        return;
    }
    switch (id) {
        case kMNPColor:
            if (m_colorBox) {
                m_colorBox->SetColor(m_record->GetColor(1));
            }
            break;
        case kMNPLinetype:
            if (m_linetypeBox) {
                m_linetypeBox->SetLinetype(m_record->GetLinetype(1));
            }
            break;
        case kMNPLineWeight:
            if (m_lineWeightBox) {
                m_lineWeightBox->SetLineWeight(m_record->GetLineWeight(1));
            }
            break;
        case kMNPLinetypeScale:
            if (m_scaleEdit) {
                m_scaleEdit->SetRealValue(m_record->GetLinetypeScale(1));
            }
            break;
        default:
            break;
    }
}

// An override that handles further ids has to pass the line ids on to this method or to
// RefreshLineRow, or the shared rows stop following the hub.
void CToolCfgWndBase::OnParamChanged(int id) {
    RefreshLineRow(id);
}

void CToolCfgWndBase::OnColorPicked(const OdCmColor& color) {
    if (m_record) {
        m_record->SetColor(color);
    }
}

void CToolCfgWndBase::OnLinetypePicked(const OdDbObjectId& linetype) {
    if (m_record) {
        m_record->SetLinetype(linetype);
    }
}

// The value is recorded before the view's prompt comes up. The prompt depends on the view alone,
// so it is made even without a record.
void CToolCfgWndBase::OnLineWeightPicked(int lineWeight) {
    if (m_record) {
        m_record->SetLineWeight(lineWeight);
    }
    if (m_view) {
        m_view->PromptEnableLineweight(m_hWnd);
    }
}

// Tests the shared controls first and hands on what is left. The result is 0 whichever control it
// was, and OnOwnControl's answer is not passed back.
UINT CToolCfgWndBase::OnControlEvent(int id, CXElement* sender, INT_PTR param) {
    if (!sender) {
        return 0;
    }
    if (m_close && sender == static_cast<CXElement*>(m_close.p) && id == kButtonClick) {
        // Hidden at once; the window goes once the click's handling is over, if nothing replaced it.
        ::ShowWindow(m_hWnd, SW_HIDE);
        // Closing the class drops its reference to the window. This one keeps the object alive
        // until the posted task has run.
        XPtr<CToolCfgWndBase> self(this);
        PostUITask([self] {
            if (self->IsCurrentOfClass()) {
                self->CloseClass();
            }
        });
        return 0;
    }
    if (m_scaleEdit && sender == static_cast<CXElement*>(m_scaleEdit.p) && id == kEditExCommit) {
        // An emptied field has no value and counts as the minimum. The number is bounded again
        // before it reaches the record: 0.001 becomes 0.01.
        double value = m_scaleEdit->RealValue ? *m_scaleEdit->RealValue : kMinLineScale;
        if (!std::isfinite(value)) {
            value = kMinLineScale;
        }
        value = std::min(std::max(value, kMinLineScale), kMaxLineScale);
        if (m_record) {
            m_record->SetLinetypeScale(value);
        }
        return 0;
    }
    if (m_autoScale && sender == static_cast<CXElement*>(m_autoScale.p) && id == kButtonClick) {
        ApplyAutoLineScale();
        return 0;
    }
    OnOwnControl(id, sender, param);
    return 0;
}

// Keeps the window's size and puts it at the host's new corner plus the offsets: a host at 100
// with an offset of 8 gives 108. A minimised window is left alone.
void CToolCfgWndBase::OnFollowMove(RECT host) {
    if (!m_hWnd || !::IsWindow(m_hWnd) || ::IsIconic(m_hWnd)) {
        return;
    }
    RECT own{};
    ::GetWindowRect(m_hWnd, &own);
    const int left = m_leftOffset;
    const int top = m_topOffset;
    ::MoveWindow(m_hWnd, host.left + left, host.top + top, own.right - own.left, own.bottom - own.top, TRUE);
    // The move triggers WM_WINDOWPOSCHANGED, which would store the distance to wherever the host
    // is at that moment; restoring the values stops the window from drifting while the host is
    // dragged.
    m_leftOffset = left;
    m_topOffset = top;
}

BOOL CToolCfgWndBase::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                           DWORD mapId) {
    // Only messages of the main map, 0, are handled here; other maps belong to the base class.
    if (mapId != 0) {
        return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
    }
    // The shared tool window handling comes before the switch, so a message it takes reaches
    // neither the cases below nor the base class.
    if (HandleToolWindowMessage(*this, m_view, msg, wParam, lParam, result)) {
        return TRUE;
    }
    switch (msg) {
        case WM_CREATE: {
            // The base class has to handle creation before the skin is loaded into this window.
            CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
            if (SUCCEEDED(LoadSkinElement(SkinFile(), SkinElement(), this)) && GetRootFrame()) {
                // The close button and title are bound ahead of BuildContent, so a derived window
                // can already call SetTitleText there.
                m_close = BindAs<CXButton>(L"BtnClose", kButtonClick);
                m_title = BindAs<CXStatic>(L"stTitle");
                BuildContent();
            } else {
                LogDebug(L"ToolCfgWnd: no skin for the settings window");
            }
            // The window is made either way; without its skin it stays empty.
            result = 0;
            return TRUE;
        }
        case WM_WINDOWPOSCHANGED: {
            // The base class goes first so that the offsets are taken after its handling. They are
            // recorded only once PlaceAndShow has set m_host, and not while either window is
            // minimised, since Windows then parks it far off screen and the distance would be
            // meaningless.
            const BOOL done = CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
            // A window the user dragged keeps its new place beside the main window.
            if (m_host && ::IsWindow(m_host) && !::IsIconic(m_host) && !::IsIconic(hWnd)) {
                RECT own{};
                RECT host{};
                ::GetWindowRect(hWnd, &own);
                ::GetWindowRect(m_host, &host);
                m_topOffset = own.top - host.top;
                m_leftOffset = own.left - host.left;
            }
            return done;
        }
        default:
            break;
    }
    return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}
