#include "viewer/panels/entityattr/CADEntityAttrWnd.h"

#include "app/windows/WindowShadow.h"
#include "kithost/CadLayerCacheMge.h"
#include "kithost/KitDebugLog.h"
#include "kithost/VisualizeDevice.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "ui/core/SkinLoader.h"
#include "ui/services/UITask.h"
#include "view/ViewHostWindows.h"
#include "viewer/docframe/ToolWindows.h"
#include "viewer/home/HomeShell.h"
#include "viewer/mainframe/PVMainFrame.h"
#include "viewer/panels/entityattr/AllEntityAttrMge.h"

namespace {

constexpr int kRightGap = 5;
constexpr int kRowGap = 2;
constexpr int kNameColumn = 100;
constexpr UINT kRedrawDelayMs = 50;

int Scaled(int v) {
    return GetDpiScale()->ScaleValue(v);
}

XPtr<CCADEntityAttrWnd>& CurrentPanel() {
    static XPtr<CCADEntityAttrWnd> current;
    return current;
}

// The frame the view and the modify tool hold for the panel; it keeps the panel alive while they hold it
// and answers the panel's interface for it.
class CEntityAttrWndHandle : public CXFrame, public IEntityAttrPanel {
public:
    explicit CEntityAttrWndHandle(CCADEntityAttrWnd* panel) : m_panel(panel) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object && iid == IID_CCADEntityAttrWnd) {
            *object = static_cast<IEntityAttrPanel*>(this);
            AddRef();
            return S_OK;
        }
        return CXFrame::QueryInterface(iid, object);
    }
    void Close() override {
        if (IsCurrent()) {
            CCADEntityAttrWnd::Close();
        }
    }
    void RefreshEntityTypes() override {
        if (IsCurrent()) {
            m_panel->RefreshEntityTypes();
        }
    }
    void SetOwnerCallback(std::function<void()> callback) override {
        if (m_panel) {
            m_panel->SetOwnerCallback(std::move(callback));
        }
    }
    // A tool that ends hides what the view holds: the panel goes with it.
    HRESULT SetVisible(bool visible) override {
        if (!visible) {
            Close();
        }
        return CXFrame::SetVisible(visible);
    }

private:
    bool IsCurrent() const { return m_panel && CCADEntityAttrWnd::Current() == m_panel.p; }
    XPtr<CCADEntityAttrWnd> m_panel;
};

XPtr<CXFrame>& CurrentHandle() {
    static XPtr<CXFrame> handle;
    return handle;
}

}  // namespace

CCADEntityAttrWnd::CCADEntityAttrWnd() : m_observer(this, &CCADEntityAttrWnd::OnControlEvent, nullptr) {
    m_rowHeight = Scaled(24);
}

CCADEntityAttrWnd::~CCADEntityAttrWnd() {
    if (m_redrawTimer) {
        KillUITimer(m_redrawTimer);
        m_redrawTimer = 0;
    }
    if (m_close) {
        m_close->RemoveEventObserver(kButtonClick, &m_observer);
    }
    if (m_typeBox) {
        m_typeBox->RemoveEventObserver(kComboTextChanged, &m_observer);
    }
    m_show = nullptr;
    m_showData.reset();
    m_types.clear();
    m_typeLabels.clear();
    m_ownerCallback = nullptr;
    DetachManager();
    m_manager.reset();
    m_device.reset();
}

HRESULT STDMETHODCALLTYPE CCADEntityAttrWnd::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    if (iid == IID_CCADEntityAttrWnd) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

CCADEntityAttrWnd* CCADEntityAttrWnd::Current() {
    return CurrentPanel().p;
}

CXFrame* CCADEntityAttrWnd::Handle() {
    return CurrentHandle().p;
}

CCADEntityAttrWnd* CCADEntityAttrWnd::Show(HWND host, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device,
                                           std::shared_ptr<CEntityAttrMgeBase> manager, int offset) {
    Close();
    XPtr<CCADEntityAttrWnd> panel(new CCADEntityAttrWnd());
    CurrentPanel() = panel;
    CurrentHandle() = XPtr<CXFrame>(new CEntityAttrWndHandle(panel.p));
    ApplyWindowShadow(panel.p);
    if (!panel->m_hWnd) {
        const RECT rect = panel->GetInitialRect();
        panel->Create(host, &rect, L"", WS_POPUP);
    }
    panel->PlaceAndShow(host, view, std::move(device), std::move(manager), offset);
    CCADEntityAttrWnd* raw = panel.p;
    CPVMainFrame::GetInstance()->AddFollowWnd(raw, [raw](RECT r) { raw->OnFollowMove(r); });
    return raw;
}

void CCADEntityAttrWnd::Close() {
    XPtr<CCADEntityAttrWnd> panel = CurrentPanel();
    if (!panel) {
        return;
    }
    std::function<void()> owner = panel->m_ownerCallback;
    CPVMainFrame::GetInstance()->RemoveFollowWnd(panel.p);
    // The manager may outlive the panel (the modify tool keeps it): it must not call back into it.
    panel->DetachManager();
    CurrentPanel() = nullptr;
    CurrentHandle() = nullptr;
    if (panel->m_hWnd && ::IsWindow(panel->m_hWnd)) {
        ::ShowWindow(panel->m_hWnd, SW_HIDE);
    }
    panel = nullptr;
    if (owner) {
        owner();
    }
}

void CCADEntityAttrWnd::DetachManager() {
    if (m_manager) {
        m_manager->SetRefreshCallback({});
        m_manager->SetAttrEventCallback({});
    }
}

HRESULT CCADEntityAttrWnd::OnCreate() {
    if (FAILED(LoadSkinElement(L"\\Viewer\\docframe\\entityattrwnd.xml", "EntityAttrWnd", this)) || !GetRootFrame()) {
        LogDebug(L"CCADEntityAttrWnd: the skin could not be loaded");
        return E_FAIL;
    }
    m_close = XPtr<CXButton>(dynamic_cast<CXButton*>(FindNamedFrame(*this, L"BtnClose").get()));
    if (m_close) {
        m_close->AddEventObserver(kButtonClick, &m_observer);
    }
    m_typesPanel = FindNamedFrame(*this, L"dpEntTypes");
    m_list = XPtr<CXScrollFrame>(dynamic_cast<CXScrollFrame*>(FindNamedFrame(*this, L"sfAttrList").get()));
    if (!m_typesPanel || !m_list) {
        // Without the type row or the list the panel stays empty; nothing below touches them.
        LogDebug(L"CCADEntityAttrWnd: the skin lacks dpEntTypes or sfAttrList");
        m_typesPanel = nullptr;
        m_list = nullptr;
        return S_OK;
    }
    m_typeBox = new CXComboBox();
    m_typeBox->SetDockType(kDockFill);
    ApplyComboBoxLook(m_typeBox.p);
    m_typeBox->SetItemHeight(m_rowHeight);
    m_typeBox->SetMaxVisibleItems(10);
    m_typesPanel->AddChild(static_cast<CXFrame*>(m_typeBox.p));
    m_typeBox->AddEventObserver(kComboTextChanged, &m_observer);

    m_list->HScrollAllowed = FALSE;
    ApplyScrollBarLook(m_list->GetVScrollBar(), true, GetDpiScale());
    m_list->SetStep(m_rowHeight);
    m_content = new CXStackPanelEx();
    m_content->HorizontalGap = 0;
    m_content->VerticalGap = 0;
    // Lines, headers and rows differ in height.
    m_content->UniformRows = FALSE;
    m_content->SetDockType(kDockTop);
    m_content->SetMarginType(0);
    m_content->SetMargin(RECT{0, 0, 0, 0}, false);
    m_content->SetRect(RECT{0, 0, m_list->GetWidth(), m_list->GetHeight()}, false);
    m_list->SetContent(m_content.p);
    return S_OK;
}

void CCADEntityAttrWnd::PlaceAndShow(HWND host, ICadViewWndBase* view, std::shared_ptr<CVisualizeDevice> device,
                                     std::shared_ptr<CEntityAttrMgeBase> manager, int offset) {
    m_view = view;
    m_device = std::move(device);
    m_manager = std::move(manager);
    m_host = host;
    m_verticalOffset = offset;
    m_horizontalOffset = Scaled(kRightGap);
    if (m_manager) {
        CCADEntityAttrWnd* self = this;
        m_manager->SetRefreshCallback([self] { self->RefreshEntityTypes(); });
        m_manager->SetAttrEventCallback(
            [self](EntityAttrEvent event, OdDbEntityPtr entity, std::shared_ptr<CEntAttrEventBaseParam> param) {
                self->OnAttrEvent(event, std::move(entity), std::move(param));
            });
    }
    const RECT skin = GetInitialRect();
    const int width = skin.right - skin.left;
    const int height = skin.bottom - skin.top;
    RECT hostRect{};
    if (host) {
        ::GetWindowRect(host, &hostRect);
    }
    const int right = hostRect.right - m_horizontalOffset;
    // The gap was only the first place: from now on the offset is the panel's right edge to the host's.
    m_horizontalOffset = -m_horizontalOffset;
    if (m_hWnd) {
        // Sized and laid out before the rows are built: they take the list's width.
        ::MoveWindow(m_hWnd, right - width, hostRect.top + offset, width, height, TRUE);
        if (CXFrame* root = GetRootFrame()) {
            root->RelayoutTree();
        }
        FlushPendingLayouts();
    }
    RefreshEntityTypes();
    if (m_hWnd) {
        ::ShowWindow(m_hWnd, SW_SHOW);
        ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
}

void CCADEntityAttrWnd::RefreshEntityTypes() {
    m_typeLabels.clear();
    m_types.clear();
    if (m_typeBox) {
        m_typeBox->ResetContent();
    }
    if (m_manager) {
        m_manager->GetEntityAttrData(m_types);
    }
    if (!m_content) {
        return;
    }
    if (m_types.empty()) {
        m_show = nullptr;
        m_showData.reset();
        m_content->RemoveAllChildren();
        m_typeBox->SetText(L"");
        RelayoutList();
        return;
    }
    for (const auto& type : m_types) {
        wchar_t label[256];
        std::swprintf(label, 256, L"%ls\uFF08%d\uFF09", type->name.GetString(), type->count);
        m_typeBox->AddString(label);
        m_typeLabels.push_back(label);
    }
    m_typeBox->SetText(m_typeLabels.front());
    ShowEntityType(m_types.front());
}

void CCADEntityAttrWnd::RelayoutList() {
    if (!m_list) {
        return;
    }
    if (IXWindowBase* host = m_list->GetHost()) {
        host->RequestLayout(m_list.p);
    }
    m_list->Invalidate();
}

void CCADEntityAttrWnd::ShowEntityType(const std::shared_ptr<TEntityAttrData>& type) {
    if (!m_content || !m_list) {
        return;
    }
    const int width = m_list->GetWidth();
    const int rowHeight = m_rowHeight - Scaled(kRowGap);
    m_content->SetRect(RECT{0, 0, width, m_list->GetHeight()}, false);
    m_show = nullptr;
    m_showData.reset();
    m_content->RemoveAllChildren();
    m_showData = std::make_shared<TEAttrShowData>();
    m_showData->type = type;
    m_show = m_showData.get();
    if (type && !type->groups.empty()) {
        CreateSeparator(width, nullptr);
        for (const auto& group : type->groups) {
            if (!group || group->fields.empty()) {
                continue;
            }
            XPtr<CCEntityAttrGroup> header = CreateGroup(width, rowHeight, *group);
            // The header's own line stays when the group collapses.
            CreateSeparator(width, nullptr);
            for (const auto& field : group->fields) {
                XPtr<CCEntityAttrItemBase> row = CreateItem(width, rowHeight, field);
                if (row) {
                    header->AddRow(row.p);
                    CreateSeparator(width, header.p);
                }
            }
        }
        UpdateByLayerSamples();
    }
    RelayoutList();
}

void CCADEntityAttrWnd::CreateSeparator(int width, CCEntityAttrGroup* group) {
    XPtr<CXDockPanel> line = MakeEntityAttrLine(m_content.p, width, Scaled(1), kDockTop);
    if (group) {
        group->AddSeparator(line.p);
    }
}

XPtr<CCEntityAttrGroup> CCADEntityAttrWnd::CreateGroup(int width, int rowHeight, const TEntityAttrGroupData& group) {
    XPtr<CCEntityAttrGroup> header(new CCEntityAttrGroup());
    header->SetParent(m_content.p);
    header->SetRect(RECT{0, 0, width, rowHeight}, false);
    header->SetExpandCallback([this](int expanded) { OnGroupExpandChanged(expanded); });
    header->SetDockType(kDockTop);
    header->SetMargin(RECT{0, 0, 0, 0}, false);
    header->BuildHeader(SIZE{width, rowHeight}, group);
    return header;
}

XPtr<CCEntityAttrItemBase> CCADEntityAttrWnd::CreateItem(int width, int rowHeight,
                                                         const std::shared_ptr<TEntityAttrFieldData>& field) {
    if (!field) {
        return nullptr;
    }
    const SIZE size{width, rowHeight};
    const int name = Scaled(kNameColumn);
    EntityAttrItemCallback callback = [this](CCEntityAttrItemBase* item, CADEntityAttrItemEvent event) {
        OnItemEvent(item, event);
    };
    XPtr<CCEntityAttrItemBase> row;
    switch (field->kind) {
        case kEAFString:
            row = new CCEntityAttrStringItem();
            row->Init(m_content.p, size, name, field, callback);
            break;
        case kEAFDouble:
        case kEAFAngle: {
            XPtr<CCEntityAttrDoubleItem> real(new CCEntityAttrDoubleItem());
            const bool angle = field->kind == kEAFAngle;
            real->Init(m_content.p, size, name, field, callback, angle ? 2 : -1, angle ? L"°" : L"");
            row = real.p;
            break;
        }
        case kEAFInt:
            row = new CCEntityAttrIntItem();
            row->Init(m_content.p, size, name, field, callback);
            break;
        case kEAFColor: {
            XPtr<CCEntityAttrColorItem> color(new CCEntityAttrColorItem());
            color->Init(m_content.p, size, name, field, callback, nullptr);
            m_show->colorItems.push_back(color);
            row = color.p;
            break;
        }
        case kEAFLinetype: {
            XPtr<CCEntityAttrLineStyleItem> linetype(new CCEntityAttrLineStyleItem());
            linetype->Init(m_content.p, size, name, field, callback, m_view ? m_view->GetLineStyleCacheMge() : nullptr);
            row = linetype.p;
            break;
        }
        case kEAFLineWeight: {
            XPtr<CCEntityAttrLineWeightItem> weight(new CCEntityAttrLineWeightItem());
            weight->Init(m_content.p, size, name, field, callback, nullptr);
            m_show->lineWeightItems.push_back(weight);
            row = weight.p;
            break;
        }
        case kEAFTextStyle: {
            XPtr<CCEntityAttrTextStyleItem> style(new CCEntityAttrTextStyleItem());
            style->Init(m_content.p, size, name, field, callback, m_view ? m_view->GetTextStyleCacheMge() : nullptr);
            row = style.p;
            break;
        }
        case kEAFLayer: {
            XPtr<CCEntityAttrLayerItem> layer(new CCEntityAttrLayerItem());
            layer->Init(m_content.p, size, name, field, callback, m_view ? m_view->GetLayerCacheMge() : nullptr);
            m_show->layerItem = layer;
            row = layer.p;
            break;
        }
        default:
            return nullptr;
    }
    row->SetDockType(kDockTop);
    row->SetMargin(RECT{0, 0, 0, 0}, false);
    return row;
}

void CCADEntityAttrWnd::UpdateByLayerSamples() {
    if (!m_show || !m_show->layerItem) {
        return;
    }
    std::vector<OdDbObjectId> layers;
    const auto& field = m_show->layerItem->GetField();
    if (field && field->objectIdCB && field->objectIdCB->getter) {
        field->objectIdCB->getter(layers);
    }
    std::shared_ptr<CCadLayerCacheMge> cache = m_view ? m_view->GetLayerCacheMge() : nullptr;
    std::shared_ptr<OdCmColor> color;
    std::shared_ptr<OdDb::LineWeight> weight;
    if (layers.size() == 1 && cache) {
        color = std::make_shared<OdCmColor>(cache->GetLayerColor(layers[0]));
        weight = std::make_shared<OdDb::LineWeight>(OdDb::LineWeight(cache->GetLayerLineWeight(layers[0])));
    }
    for (const auto& item : m_show->colorItems) {
        item->SetLayerColor(color ? std::make_shared<OdCmColor>(*color) : nullptr);
    }
    for (const auto& item : m_show->lineWeightItems) {
        item->SetLayerLineWeight(weight ? std::make_shared<OdDb::LineWeight>(*weight) : nullptr);
    }
}

void CCADEntityAttrWnd::OnItemEvent(CCEntityAttrItemBase* item, CADEntityAttrItemEvent event) {
    if (!m_show || !item) {
        return;
    }
    switch (event) {
        case kItemActivate:
            if (m_show->activeItem == item) {
                return;
            }
            if (m_show->activeItem && m_show->activeItem->ActiveFlag) {
                m_show->activeItem->ActiveFlag = 0;
                m_show->activeItem->SetActive(false);
            }
            m_show->activeItem = item;
            if (!item->ActiveFlag) {
                item->ActiveFlag = 1;
                item->SetActive(true);
            }
            break;
        case kItemDeactivate:
            if (item->ActiveFlag) {
                item->ActiveFlag = 0;
                item->SetActive(false);
            }
            if (m_show->activeItem == item) {
                m_show->activeItem = nullptr;
            }
            break;
        case kItemCommitted: {
            if (m_show->layerItem.p == item) {
                UpdateByLayerSamples();
                break;
            }
            for (const auto& weight : m_show->lineWeightItems) {
                if (weight.p == item) {
                    if (m_view) {
                        m_view->PromptEnableLineweight(m_hWnd);
                    }
                    break;
                }
            }
            break;
        }
    }
}

void CCADEntityAttrWnd::OnAttrEvent(EntityAttrEvent event, OdDbEntityPtr entity,
                                    std::shared_ptr<CEntAttrEventBaseParam> param) {
    switch (event) {
        case AttrModified:
            if (m_view) {
                std::vector<OdDbEntityPtr> none;
                m_view->OnEntitiesChanged(none);
            }
            break;
        case EntityUpdated: {
            if (entity) {
                if (m_device) {
                    m_device->UpdateEntityDisplay(entity.get());
                } else if (m_view) {
                    m_view->UpdateEntityDisplay(entity);
                }
            }
            // One redraw for a burst of writes, shortly after the last.
            if (m_redrawTimer) {
                KillUITimer(m_redrawTimer);
            }
            m_redrawTimer = SetUITimer(kRedrawDelayMs, [this] { OnRedrawTimer(); });
            break;
        }
        case EntReactorChanged: {
            auto reactor = std::dynamic_pointer_cast<CEAEventEntReactorParam>(param);
            if (reactor) {
                XPtr<CCADEntityAttrWnd> self(this);
                PostUITask([self, reactor] { self->OnReactorParamChanged(reactor); });
            }
            break;
        }
    }
}

void CCADEntityAttrWnd::OnRedrawTimer() {
    if (m_redrawTimer) {
        KillUITimer(m_redrawTimer);
        m_redrawTimer = 0;
    }
    if (m_view) {
        m_view->InvalidateModel(false);
        m_view->Invalidate(true);
    }
}

void CCADEntityAttrWnd::OnReactorParamChanged(const std::shared_ptr<CEAEventEntReactorParam>& param) {
    if (Current() != this || !m_typeBox || !m_content) {
        return;
    }
    const std::wstring shown = m_typeBox->GetText();
    const std::wstring title = param->typeTitle.GetString();
    if (shown.compare(0, title.size(), title) != 0) {
        return;
    }
    for (int i = 0; i < m_content->GetChildCount(); ++i) {
        void* object = nullptr;
        CXFrame* child = m_content->GetChild(i);
        if (child && SUCCEEDED(child->QueryInterface(IID_CCEntityAttrItemBase, &object)) && object) {
            auto* row = static_cast<CCEntityAttrItemBase*>(object);
            const bool match = row->GetField() && row->GetField()->name.Str() == param->fieldName.Str();
            row->Release();
            if (match) {
                row->RefreshValue();
                return;
            }
        }
    }
}

void CCADEntityAttrWnd::OnGroupExpandChanged(int) {
    RelayoutList();
}

UINT CCADEntityAttrWnd::OnControlEvent(int id, CXElement* sender, INT_PTR) {
    if (m_close && sender == static_cast<CXElement*>(m_close.p) && id == kButtonClick) {
        ::ShowWindow(m_hWnd, SW_HIDE);
        XPtr<CCADEntityAttrWnd> self(this);
        PostUITask([self] {
            if (CCADEntityAttrWnd::Current() == self.p) {
                CCADEntityAttrWnd::Close();
            }
        });
        return 0;
    }
    if (m_typeBox && sender == static_cast<CXElement*>(m_typeBox.p) && id == kComboTextChanged) {
        const std::wstring text = m_typeBox->GetText();
        for (std::size_t i = 0; i < m_typeLabels.size() && i < m_types.size(); ++i) {
            if (m_typeLabels[i] == text) {
                ShowEntityType(m_types[i]);
            }
        }
    }
    return 0;
}

void CCADEntityAttrWnd::OnFollowMove(RECT mainWindow) {
    if (!m_hWnd || !::IsWindow(m_hWnd) || ::IsIconic(m_hWnd)) {
        return;
    }
    RECT own{};
    ::GetWindowRect(m_hWnd, &own);
    const int width = own.right - own.left;
    const int right = mainWindow.right + m_horizontalOffset;
    ::MoveWindow(m_hWnd, right - width, mainWindow.top + m_verticalOffset, width, own.bottom - own.top, TRUE);
}

BOOL CCADEntityAttrWnd::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                             DWORD mapId) {
    if (mapId != 0) {
        return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
    }
    // Esc and the tool's keys reach the view; Alt+F4 leaves the panel open.
    if (msg != WM_DESTROY && HandleToolWindowMessage(*this, m_view, msg, wParam, lParam, result)) {
        return TRUE;
    }
    switch (msg) {
        case WM_CREATE:
            CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
            OnCreate();
            result = 0;
            return TRUE;
        case WM_DESTROY:
            EndModal = 1;
            break;
        case WM_WINDOWPOSCHANGED: {
            const BOOL done = CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
            // A panel the user moved keeps its new place beside the main window.
            if (m_host && ::IsWindow(m_host) && !::IsIconic(m_host) && !::IsIconic(hWnd)) {
                RECT own{}, host{};
                ::GetWindowRect(hWnd, &own);
                ::GetWindowRect(m_host, &host);
                m_verticalOffset = own.top - host.top;
                m_horizontalOffset = own.right - host.right;
            }
            return done;
        }
        default:
            break;
    }
    return CXWindow::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

// --- the viewer's side-window host for the panel ---

namespace {

class CEntityAttrWindowHost : public CChainedCadViewWindowHost {
public:
    using CChainedCadViewWindowHost::CChainedCadViewWindowHost;

    CXFrame* CurrentInstance(ECadSideWindow kind) override {
        return kind == ECadSideWindow::EntityAttr ? CCADEntityAttrWnd::Handle() : m_next->CurrentInstance(kind);
    }
    CadSideWindowPtr Open(ECadSideWindow kind, const TCadSideWindowArgs& args) override {
        if (kind != ECadSideWindow::EntityAttr) {
            return m_next->Open(kind, args);
        }
        auto manager = std::dynamic_pointer_cast<CEntityAttrMgeBase>(std::static_pointer_cast<IEntityAttrMge>(args.record));
        if (!manager) {
            LogDebug(L"CCADEntityAttrWnd: no manager to show");
            return nullptr;
        }
        if (!CCADEntityAttrWnd::Show(args.host, args.view, args.device, manager, args.offset)) {
            return nullptr;
        }
        return CadSideWindowPtr(CCADEntityAttrWnd::Handle());
    }
    void ShowAgain(ECadSideWindow kind, HWND host) override {
        if (kind != ECadSideWindow::EntityAttr) {
            m_next->ShowAgain(kind, host);
        } else if (CCADEntityAttrWnd* panel = CCADEntityAttrWnd::Current()) {
            ::ShowWindow(panel->m_hWnd, SW_SHOW);
        }
    }
    void CloseInstance(ECadSideWindow kind) override {
        if (kind == ECadSideWindow::EntityAttr) {
            CCADEntityAttrWnd::Close();
        } else {
            m_next->CloseInstance(kind);
        }
    }
};

}  // namespace

void InstallEntityAttrWindowHost() {
    static CEntityAttrWindowHost host(GetCadViewWindowHost());
    if (GetCadViewWindowHost() != &host) {
        SetCadViewWindowHost(&host);
    }
    SetEntityAttrMgeFactory([]() -> std::shared_ptr<IEntityAttrMge> { return std::make_shared<CAllEntityAttrMge>(); });
    RegisterElementClass("CCADEntityAttrWnd", [] { return static_cast<CXElement*>(new CCADEntityAttrWnd()); });
}
