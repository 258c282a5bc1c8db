/*
 * Shows one floating window with the colour, linetype, lineweight, shape and arc length used for
 * cloud lines, and keeps it at a fixed offset from the main window. Show replaces any earlier
 * window, and creating it runs OnCreate, which loads the skin and fills the controls. User changes
 * go from the controls to the parameter hub, to m_current or straight to the configuration, while
 * changes made elsewhere return through OnParamChanged. The view holds a small handle frame
 * instead of the window, and hiding that frame closes the window. A host class at the end routes
 * the view's requests for this kind of window here and passes the rest on.
 */
#include "viewer/docframe/CloudLineCfgWnd.h"

#include <cmath>
#include <string>

#include "app/PVConfigMgr.h"
#include "app/windows/WindowShadow.h"
#include "draw/ToolParamsForCfg.h"
#include "kithost/CadLayerCacheMge.h"
#include "kithost/CadLineStyleCacheMge.h"
#include "kithost/KitDebugLog.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"
#include "ui/services/UITask.h"
#include "view/MeasureNormalParamMge.h"
#include "view/ViewHostWindows.h"
#include "viewer/docframe/ToolWindows.h"

namespace {

// These bounds limit both the edit field and the value stored on commit, so the two always agree.
constexpr double kMinArcLength = 0.01;
constexpr double kMaxArcLength = 10000000.0;

// Holds the reference that keeps the single window alive; it is null while none is open.
XPtr<CCloudLineCfgWnd>& CurrentWindow() {
    static XPtr<CCloudLineCfgWnd> current;
    return current;
}

// The view holds this stand-in of the window: a tool that ends hides it, which closes the window.
class CCloudLineCfgHandle : public CXFrame {
public:
    HRESULT SetVisible(bool visible) override {
        // The comparison with Handle() stops a handle kept from an earlier window from closing the
        // present one. Close drops the reference in CurrentHandle, so the caller needs its own for
        // the base call that follows.
        if (!visible && CCloudLineCfgWnd::Current() && CCloudLineCfgWnd::Handle() == this) {
            CCloudLineCfgWnd::Close();
        }
        return CXFrame::SetVisible(visible);
    }
};

XPtr<CXFrame>& CurrentHandle() {
    static XPtr<CXFrame> handle;
    return handle;
}

int Scaled(int v) {
    return GetDpiScale()->ScaleValue(v);
}

// The shape value of a list text; -1 for a text that is no entry.
int ShapeOfText(const std::wstring& text) {
    // The position in kCloudShapeNames is the shape value itself, so reordering the names would
    // change what stored settings mean.
    for (int i = 0; i < 3; ++i) {
        if (text == kCloudShapeNames[i]) {
            return i;
        }
    }
    return -1;
}

}  // namespace

CCloudLineCfgWnd::CCloudLineCfgWnd() : m_observer(this, &CCloudLineCfgWnd::OnControlEvent, nullptr) {}

// The observer is a member of this object, while a control may live on through other references.
// Each registration made in OnCreate is therefore undone here with the same event id.
CCloudLineCfgWnd::~CCloudLineCfgWnd() {
    // Close unsubscribes as well; this covers a window released without it.
    if (m_hub) {
        m_hub->Unsubscribe(this);
    }
    if (m_close) {
        m_close->RemoveEventObserver(kButtonClick, &m_observer);
    }
    if (m_shapeList) {
        m_shapeList->RemoveEventObserver(kComboTextChanged, &m_observer);
    }
    if (m_autoCheck) {
        m_autoCheck->RemoveEventObserver(400, &m_observer);
    }
    if (m_arcLengthEdit) {
        m_arcLengthEdit->RemoveEventObserver(kEditExCommit, &m_observer);
    }
}

HRESULT STDMETHODCALLTYPE CCloudLineCfgWnd::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    // The reference added here belongs to the caller.
    if (iid == IID_CCloudLineCfgWnd) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

CCloudLineCfgWnd* CCloudLineCfgWnd::Current() {
    return CurrentWindow().p;
}

CXFrame* CCloudLineCfgWnd::Handle() {
    return CurrentHandle().p;
}

CCloudLineCfgWnd* CCloudLineCfgWnd::Show(HWND host, ICadViewWndBase* view,
                                         std::shared_ptr<CVisualizeDevice> device,
                                         std::shared_ptr<ICadViewEditor> editor, int topOffset,
                                         std::shared_ptr<CMeasureNormalParamMge> hub, int markup) {
    // Only one window exists at a time, so an open one is closed first, even when it belongs to
    // another view.
    Close();
    XPtr<CCloudLineCfgWnd> window(new CCloudLineCfgWnd());
    // Registered before creation, so that the failure path below can undo everything through
    // Close.
    CurrentWindow() = window;
    CurrentHandle() = XPtr<CXFrame>(new CCloudLineCfgHandle());
    // These fields must be set before the window is created, because WM_CREATE arrives during
    // Create and OnCreate already reads the view, the hub and the mode.
    window->m_view = view;
    window->m_device = std::move(device);
    window->m_editor = std::move(editor);
    window->m_hub = std::move(hub);
    // Any nonzero mode counts as markup and is stored as 1.
    window->m_markup = markup ? 1 : 0;
    ApplyWindowShadow(window.p);
    if (!window->m_hWnd) {
        // The size is a mere start value; the real one comes from the skin, which is loaded during
        // creation, and is applied by MoveWindow below.
        RECT rect{0, 0, 1, 1};
        window->Create(host, &rect, L"", WS_POPUP);
    }
    // A failed OnCreate makes WM_CREATE answer -1, which leaves no window handle to go on with.
    if (!window->m_hWnd || !window->GetRootFrame()) {
        LogDebug(L"CloudLineCfgWnd: the window could not be made");
        Close();
        return nullptr;
    }
    // Set only after creation: the WM_WINDOWPOSCHANGED handling leaves the offsets alone while
    // there is no host.
    window->m_host = host;
    window->m_topOffset = topOffset;
    window->m_leftOffset = Scaled(8);
    if (window->m_hub) {
        // The callback captures a plain pointer, since a counted one would keep the window alive
        // through its own subscription. It must be unsubscribed before the window goes.
        CCloudLineCfgWnd* raw = window.p;
        window->m_hub->Subscribe(raw, [raw](int kind) { raw->OnParamChanged(kind); });
    }
    RECT hostRect{};
    if (host) {
        ::GetWindowRect(host, &hostRect);
    }
    // With the host at (100, 200), a top offset of 50 and a left offset of 8, the window lands at
    // (108, 250). Without a host the offsets count from the screen origin. It is shown without
    // activation, so the focus stays where it was.
    const RECT skin = window->GetInitialRect();
    ::MoveWindow(window->m_hWnd, hostRect.left + window->m_leftOffset, hostRect.top + topOffset,
                 skin.right - skin.left, skin.bottom - skin.top, TRUE);
    ::ShowWindow(window->m_hWnd, SW_SHOWNOACTIVATE);
    ::SetWindowPos(window->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    CCloudLineCfgWnd* raw = window.p;
    // Registered under the window's own pointer, which Close passes to StopFollowingMainWindow.
    FollowMainWindow(raw, [raw](RECT r) { raw->OnHostMoved(r); });
    return window.p;
}

void CCloudLineCfgWnd::Close() {
    // The local reference keeps the window alive until this function returns, although the shared
    // one is cleared on the way.
    XPtr<CCloudLineCfgWnd> window = CurrentWindow();
    if (!window) {
        return;
    }
    StopFollowingMainWindow(window.p);
    // Both statics are cleared before the window is destroyed, so a call that comes back here
    // during destruction finds nothing open and returns.
    CurrentWindow() = nullptr;
    CurrentHandle() = nullptr;
    if (window->m_hub) {
        window->m_hub->Unsubscribe(window.p);
    }
    if (window->m_hWnd) {
        window->DestroyWindow();
    }
    // Someone may still hold a reference to the window, and the view may be gone by then.
    window->m_view = nullptr;
}

XPtr<CXFrame> CCloudLineCfgWnd::Bind(const wchar_t* name) {
    return FindNamedFrame(*this, name);
}

// Every control is optional: a name the skin lacks leaves its pointer null, and the later code
// tests it. Only a missing skin or root frame makes the creation fail.
HRESULT CCloudLineCfgWnd::OnCreate() {
    if (FAILED(LoadSkinElement(L"\\Viewer\\docframe\\cloudlinecfgwnd.xml", "CloudLineCfgWnd", this)) ||
        !GetRootFrame()) {
        return E_FAIL;
    }
    OdDbDatabasePtr db = m_view ? m_view->GetDatabase() : OdDbDatabasePtr();
    std::shared_ptr<CCadLayerCacheMge> layers = m_view ? m_view->GetLayerCacheMge() : nullptr;
    m_current = std::make_shared<CDENormalLineParamForCfg>(db, m_hub);
    // Marks this window as the source of changes made through m_current, as the hub calls do with
    // their first argument.
    m_current->m_sender = this;
    // The lineweight sample shows the layer the clouds go on.
    OdDbObjectId sampleLayer = db ? db->getCLAYER() : OdDbObjectId();
    // In markup mode the sample follows the dimension layer; if that cannot be had, the current
    // layer stays.
    if (m_markup && layers) {
        const OdDbObjectId dimension = layers->FindOrCreateDimensionLayer();
        if (!dimension.isNull()) {
            sampleLayer = dimension;
        }
    }

    m_close = Bind(L"BtnClose");
    if (m_close) {
        m_close->AddEventObserver(kButtonClick, &m_observer);
    }
    // Sizes a box to its panel. The list items are 8 narrower than the panel, which matches the
    // list padding of 4 on each side: a panel of 120 gives items of 112 at 100% scale.
    auto fitTo = [](CCstmComboBoxBase* box, CXFrame* panel) {
        box->SetDockType(kDockAbsolute2);
        box->SetRect(RECT{0, 0, panel->GetWidth(), panel->GetHeight()}, false);
        box->ApplyDefaultLook();
        box->SetListItemSize(SIZE{LONG(panel->GetWidth()) - Scaled(8), Scaled(24)}, false);
        box->SetListPadding(RECT{4, 4, 4, 4}, true);
        box->SetListHotItemColor(0xEBE9E7);
        box->SetListSelItemColor(0xEBE9E7);
    };
    m_colorPanel = Bind(L"dpColor");
    if (m_colorPanel) {
        m_colorBox = new CColorComboBox();
        fitTo(m_colorBox.p, m_colorPanel.p);
        m_colorBox->SetLeftPadding(9);
        m_colorBox->SetSwatchSize(14, 14);
        m_colorBox->SetTextGap(9);
        m_colorBox->TextColor = 0x4D433D;
        // Markup has a cloud colour of its own in the hub, while the other mode uses the current
        // drawing settings. The colour is set before the handler is attached, so setting it cannot
        // call OnColorPicked. The two boxes below keep the same order.
        m_colorBox->SetColor(m_markup && m_hub ? m_hub->GetCloudLineColor() : m_current->GetColor(1));
        m_colorBox->SetSelChangedHandler([this](const OdCmColor& c) { OnColorPicked(c); });
        m_colorBox->Create(m_colorPanel.p, !m_markup, false);
    }
    m_linetypePanel = Bind(L"dpLineStyle");
    if (m_linetypePanel) {
        m_linetypeBox = new CLineStyleComboBox();
        fitTo(m_linetypeBox.p, m_linetypePanel.p);
        m_linetypeBox->SetLeftPadding(8);
        m_linetypeBox->SetSampleWidth(40);
        m_linetypeBox->SetSampleGap(8);
        m_linetypeBox->NameColor = 0x4D433D;
        m_linetypeBox->SetLinetype(m_current->GetLinetype(1));
        m_linetypeBox->SetSelChangedHandler([this](OdDbObjectId id) { OnLinetypePicked(id); });
        // Without a view or a cache both lists stay empty, and the box is still created.
        std::vector<std::shared_ptr<TCadLineStyleCacheData>> styles;
        std::vector<OdDbObjectId> special;
        if (std::shared_ptr<CCadLineStyleCacheMge> cache =
                m_view ? m_view->GetLineStyleCacheMge() : nullptr) {
            cache->Build();  // read once, on the first box that lists the drawing's linetypes
            cache->GetLineStyles(styles, 1);
            special = cache->GetSpecialLinetypeIds();
        }
        m_linetypeBox->Create(m_linetypePanel.p, styles, special);
    }
    m_lineWeightPanel = Bind(L"dpLineWeight");
    if (m_lineWeightPanel) {
        m_lineWeightBox = new CLineWeightComboBox();
        fitTo(m_lineWeightBox.p, m_lineWeightPanel.p);
        m_lineWeightBox->SetLeftPadding(9);
        m_lineWeightBox->SetSampleWidth(40);
        m_lineWeightBox->SetSampleGap(9);
        m_lineWeightBox->TextColor = 0x4D433D;
        m_lineWeightBox->SetLineWeight(m_current->GetLineWeight(1));
        m_lineWeightBox->SetSelChangedHandler([this](int w) { OnLineWeightPicked(w); });
        m_lineWeightBox->Create(m_lineWeightPanel.p);
        // A sample needs a known layer; without a database there is none.
        if (layers && !sampleLayer.isNull()) {
            m_lineWeightBox->ShowSample(layers->GetLayerLineWeight(sampleLayer));
        }
    }
    int shape = CPVConfigMgr::GetInstance()->cloudlinetype;
    // A stored 7, for example, becomes 1 both in the setting and in this window.
    if (shape < 0 || shape > 2) {
        // A stored shape outside the list is repaired to the rectangle.
        shape = 1;
        if (m_hub) {
            m_hub->SetCloudLineType(this, 1);
        } else {
            CPVConfigMgr::GetInstance()->cloudlinetype = 1;
        }
    }
    m_shapePanel = Bind(L"dpCLType");
    if (m_shapePanel) {
        m_shapeList = new CXComboBox();
        m_shapeList->SetDockType(kDockFill);
        ApplyComboBoxLook(m_shapeList.p);
        m_shapeList->SetItemHeight(Scaled(24));
        m_shapeList->SetMaxVisibleItems(10);
        // Added in the order of the shape values, the same order ShapeOfText counts in.
        for (const wchar_t* name : kCloudShapeNames) {
            m_shapeList->AddString(name);
        }
        // The text is set before the observer is added, so this first value is not handled as a
        // choice by the user.
        m_shapeList->SetText(kCloudShapeNames[shape]);
        m_shapePanel->AddChild(static_cast<CXFrame*>(m_shapeList.p));
        m_shapeList->AddEventObserver(kComboTextChanged, &m_observer);
    }
    m_arcLengthGroup = Bind(L"dpArcLenSetting");
    // The cast gives null when the skin holds another kind of element under this name, and the box
    // is then treated as absent.
    m_autoCheck = XPtr<CXCheckBox>(dynamic_cast<CXCheckBox*>(Bind(L"ckAutoSetting").get()));
    if (m_autoCheck) {
        m_autoCheck->CheckValue = m_hub && m_hub->IsAutoCloudArcLength() ? kChecked : kUnchecked;
        m_autoCheck->ApplyStateImages();
        // The destructor and OnControlEvent use the same id; the three must change together.
        m_autoCheck->AddEventObserver(400, &m_observer);
    }
    m_arcLengthPanel = Bind(L"dpArcLenValue");
    if (m_arcLengthPanel) {
        m_arcLengthEdit = new CQZEditEx();
        m_arcLengthEdit->SetDockType(kDockFill);
        m_arcLengthEdit->NormalBkgnd = FrameCellPicture(0).p;
        m_arcLengthEdit->HotBkgnd = FrameCellPicture(1).p;
        m_arcLengthEdit->EditingBkgnd = FrameCellPicture(2).p;
        m_arcLengthEdit->TextColor = 0x4D433D;
        m_arcLengthEdit->SetPadding(RECT{8, 0, 0, 0});
        m_arcLengthEdit->EnterEndsEditing = 1;
        m_arcLengthEdit->SetRealRange(std::make_shared<double>(kMinArcLength),
                                      std::make_shared<double>(kMaxArcLength));
        m_arcLengthEdit->Create(m_arcLengthPanel.p, CQZEditEx::kReal);
        m_arcLengthEdit->SetCursorType(3);
        // Filled before the observer is added, so the first value is not stored back as a commit.
        ShowArcLength();
        m_arcLengthEdit->AddEventObserver(kEditExCommit, &m_observer);
    }
    // Comes last because it reads the check box set up above.
    EnableForShape(shape);
    return S_OK;
}

void CCloudLineCfgWnd::ShowArcLength() {
    if (m_arcLengthEdit && m_hub) {
        // The length is stored as a float, so a typed 0.1 comes back as about 0.1000000015.
        m_arcLengthEdit->SetRealValue(double(m_hub->GetCloudArcLength()));
    }
}

// Shape 0 disables the whole arc length group. For shapes 1 and 2 the field is open only while the
// automatic length is off: shape 1 with the box checked gives an enabled group and a disabled
// field.
void CCloudLineCfgWnd::EnableForShape(int shape) {
    const bool automatic = m_autoCheck && m_autoCheck->CheckValue == kChecked;
    if (m_arcLengthGroup) {
        m_arcLengthGroup->SetEnable(shape != 0);
    }
    if (shape != 0 && m_arcLengthPanel) {
        m_arcLengthPanel->SetEnable(!automatic);
    }
}

UINT CCloudLineCfgWnd::OnControlEvent(int id, CXElement* sender, INT_PTR) {
    if (sender == static_cast<CXElement*>(m_close.p) && id == kButtonClick) {
        // Hidden at once; the window goes once the click's handling is over.
        ::ShowWindow(m_hWnd, SW_HIDE);
        // Closing directly would destroy the window and could free the button while its event is
        // still being handled.
        PostUITask([] { CCloudLineCfgWnd::Close(); });
        return 0;
    }
    if (sender == static_cast<CXElement*>(m_shapeList.p) && id == kComboTextChanged) {
        const int shape = ShapeOfText(m_shapeList->GetText());
        // A text that matches no entry leaves the stored shape unchanged.
        if (shape < 0) {
            return 0;
        }
        if (m_hub) {
            m_hub->SetCloudLineType(this, shape);
        } else {
            CPVConfigMgr::GetInstance()->cloudlinetype = shape;
        }
        // OnParamChanged has no case for the shape, so the group is switched here.
        if (m_arcLengthGroup) {
            m_arcLengthGroup->SetEnable(shape != 0);
        }
        return 0;
    }
    if (sender == static_cast<CXElement*>(m_autoCheck.p) && id == 400) {
        const bool on = m_autoCheck->CheckValue == kChecked;
        if (m_arcLengthPanel) {
            m_arcLengthPanel->SetEnable(!on);
        }
        if (m_hub) {
            m_hub->SetAutoCloudArcLength(this, on);
        }
        // Read back after the hub has switched, because the length in automatic mode can differ
        // from the one last typed.
        if (on) {
            ShowArcLength();
        }
        return 0;
    }
    if (sender == static_cast<CXElement*>(m_arcLengthEdit.p) && id == kEditExCommit) {
        // The field keeps its value within its bounds; an emptied field counts as its lower bound.
        double value = m_arcLengthEdit->RealValue ? *m_arcLengthEdit->RealValue : kMinArcLength;
        // NaN has to be caught before the clamp: its comparisons are false, so std::max and
        // std::min would both pass it through. Infinity also ends as the lower bound here. Finite
        // values are clamped, so 0.001 becomes 0.01 and 20000000 becomes 10000000.
        if (!std::isfinite(value)) {
            value = kMinArcLength;
        }
        value = std::min(std::max(value, kMinArcLength), kMaxArcLength);
        if (m_hub) {
            // Told to everyone, this window too, so the field shows the value as stored.
            m_hub->SetCloudArcLength(nullptr, float(value));
        } else {
            // Without a hub nobody else stores the value, so it is written and saved here.
            CPVConfigMgr::GetInstance()->cloudlinearclen = float(value);
            CPVConfigMgr::GetInstance()->Save();
        }
        return 0;
    }
    return 0;
}

// Follows the same split as OnCreate: markup changes the hub's cloud colour, the other mode the
// current settings. Writing to the wrong one would leave the box showing a colour that is not
// used.
void CCloudLineCfgWnd::OnColorPicked(const OdCmColor& color) {
    if (m_markup) {
        if (m_hub) {
            m_hub->SetCloudLineColor(this, color);
        }
    } else if (m_current) {
        m_current->SetColor(color);
    }
}

void CCloudLineCfgWnd::OnLinetypePicked(const OdDbObjectId& linetype) {
    if (m_current) {
        m_current->SetLinetype(linetype);
    }
}

void CCloudLineCfgWnd::OnLineWeightPicked(int lineWeight) {
    if (m_current) {
        m_current->SetLineWeight(lineWeight);
    }
    // Called after the new lineweight is set, with this window's handle passed along; without a
    // view the step is left out.
    if (m_view) {
        m_view->PromptEnableLineweight(m_hWnd);
    }
}

// Brings the controls up to date after a change made elsewhere. The two colour kinds exclude each
// other by mode, so in markup mode a change of the current colour leaves the box alone. Other
// kinds are ignored.
void CCloudLineCfgWnd::OnParamChanged(int kind) {
    switch (kind) {
        case kMNPCloudLineColor:
            if (m_markup && m_colorBox && m_hub) {
                m_colorBox->SetColor(m_hub->GetCloudLineColor());
            }
            break;
        case kMNPCloudArcLength:
            ShowArcLength();
            break;
        case kMNPColor:
            if (!m_markup && m_colorBox && m_current) {
                m_colorBox->SetColor(m_current->GetColor(1));
            }
            break;
        case kMNPLinetype:
            if (m_linetypeBox && m_current) {
                m_linetypeBox->SetLinetype(m_current->GetLinetype(1));
            }
            break;
        case kMNPLineWeight:
            if (m_lineWeightBox && m_current) {
                m_lineWeightBox->SetLineWeight(m_current->GetLineWeight(1));
            }
            break;
        default:
            break;
    }
}

void CCloudLineCfgWnd::OnHostMoved(RECT host) {
    // A minimised window has no useful rectangle, so it is not moved.
    if (!m_hWnd || !::IsWindow(m_hWnd) || ::IsIconic(m_hWnd)) {
        return;
    }
    // Only the position changes and the size is read back. With offsets of 8 and 50, a rectangle
    // starting at (300, 400) puts the window at (308, 450).
    RECT own{};
    ::GetWindowRect(m_hWnd, &own);
    ::MoveWindow(m_hWnd, host.left + m_leftOffset, host.top + m_topOffset, own.right - own.left,
                 own.bottom - own.top, TRUE);
}

BOOL CCloudLineCfgWnd::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                            LRESULT& result, DWORD mapId) {
    if (mapId != 0) {
        return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
    }
    // Esc and the tool's keys keep working while this window has the focus; Alt+F4 does nothing.
    if (HandleToolWindowMessage(*this, m_view, msg, wParam, lParam, result)) {
        return TRUE;
    }
    switch (msg) {
        case WM_CREATE:
            // The base class handles the message first, then the controls are built. An answer of
            // -1 makes the system abandon the creation, which Show notices by the missing handle.
            CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
            result = SUCCEEDED(OnCreate()) ? 0 : -1;
            return TRUE;
        case WM_WINDOWPOSCHANGED: {
            const BOOL done = CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
            // A window the user dragged keeps its new place beside the main window.
            if (m_host && ::IsWindow(m_host) && !::IsIconic(m_host) && !::IsIconic(hWnd)) {
                // Both rectangles are in screen coordinates, so their difference is the offset. A
                // window at (340, 260) over a host at (100, 200) gives a left offset of 240 and a
                // top offset of 60. Minimised windows are left out because the system parks them
                // far off the screen, which would spoil the offsets.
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

// --- the viewer's side-window host ---

namespace {

// Answers for the cloud line window and forwards requests for other kinds to m_next. That pointer
// is neither owned nor tested, so the next host must exist and outlive this one.
class CDocFrameWindowHost : public ICadViewWindowHost {
public:
    explicit CDocFrameWindowHost(ICadViewWindowHost* next) : m_next(next) {}

    CXFrame* CurrentInstance(ECadSideWindow kind) override {
        // The view gets the handle frame, not the window, so that hiding it runs the closing code.
        return kind == ECadSideWindow::CloudLineCfg ? CCloudLineCfgWnd::Handle()
                                                    : m_next->CurrentInstance(kind);
    }
    CadSideWindowPtr Open(ECadSideWindow kind, const TCadSideWindowArgs& args) override {
        if (kind != ECadSideWindow::CloudLineCfg) {
            return m_next->Open(kind, args);
        }
        // The general arguments are mapped here: offset is the distance from the top and mode the
        // markup flag. A null result tells the view that nothing was opened.
        if (!CCloudLineCfgWnd::Show(args.host, args.view, args.device, args.editor, args.offset, args.hub,
                                    args.mode)) {
            return nullptr;
        }
        return CadSideWindowPtr(CCloudLineCfgWnd::Handle());
    }
    void ShowAgain(ECadSideWindow kind, HWND host) override {
        if (kind != ECadSideWindow::CloudLineCfg) {
            // Does nothing when no window is open; a shown one does not take the focus.
            m_next->ShowAgain(kind, host);
        } else if (CCloudLineCfgWnd* wnd = CCloudLineCfgWnd::Current()) {
            ::ShowWindow(wnd->m_hWnd, SW_SHOWNOACTIVATE);
        }
    }
    void CloseInstance(ECadSideWindow kind) override {
        if (kind == ECadSideWindow::CloudLineCfg) {
            CCloudLineCfgWnd::Close();
        } else {
            m_next->CloseInstance(kind);
        }
    }
    void RefreshFindText() override { m_next->RefreshFindText(); }
    std::shared_ptr<TQZAddCadXRefParam> AskXRefToAttach(HWND host, ICadViewWndBase* view) override {
        return m_next->AskXRefToAttach(host, view);
    }
    void ShowMeasureResult(HWND host, const std::wstring& text) override {
        m_next->ShowMeasureResult(host, text);
    }
    void ShowExportSuccess(HWND host, int kind, const std::wstring& path, const std::wstring& title,
                           const std::wstring& hint) override {
        m_next->ShowExportSuccess(host, kind, path, title, hint);
    }
    void ForgetFindShapeResults(ICadViewWndBase* view) override { m_next->ForgetFindShapeResults(view); }
    int CurrentMode(ECadSideWindow kind) override {
        if (kind == ECadSideWindow::CloudLineCfg) {
            CCloudLineCfgWnd* wnd = CCloudLineCfgWnd::Current();
            // 0 means no window as well as the mode without markup.
            return wnd ? wnd->IsMarkupMode() : 0;
        }
        return m_next->CurrentMode(kind);
    }

private:
    ICadViewWindowHost* m_next;
};

}  // namespace

void InstallDocFrameWindowHost() {
    // The host installed before (or the view's own that logs one line) keeps the other windows.
    static CDocFrameWindowHost host(GetCadViewWindowHost());
    // The static captured the former host on the first call, before this one was installed.
    // Capturing it afterwards would make the host its own successor and forward without end.
    // Further calls leave that link as it is and only install the host again if another has taken
    // its place.
    if (GetCadViewWindowHost() != &host) {
        SetCadViewWindowHost(&host);
    }
}
