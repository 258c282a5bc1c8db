/*
 * Lets the user select entities and then edit them through grips, a properties panel or a direct
 * drag. The selector's added and removed callbacks pass the same ids to the grip manager and to
 * the panel's manager, so all three follow one selection. A press on an entity already selected
 * only arms a move; the first cursor movement turns it into a drag helper, and the release commits
 * the translation. Mouse moves and releases are offered to that drag first, then to the grips, and
 * last to the selector.
 */
#include "edit/ops/EntityAttrModify.h"

#include "app/DebugLog.h"
#include "edit/input/EntityTransforms.h"
#include "edit/input/InputHelpers.h"
#include "platform/win/WinUser.h"
#include "view/CadView.h"
#include "view/CadViewWndBase.h"
#include "view/ViewEditorInterface.h"
#include "view/SelectEntityHint.h"
#include "view/SnapManager.h"
#include "view/ViewOperateHint.h"

ODRX_CONS_DEFINE_MEMBERS(CDEntityAttrModify, CQZDraggerBase)

namespace {
const wchar_t kDragMovePrompt[] = L"按住左键拖动指定图形移动的目标位置，松开左键完成，ESC退出";
constexpr std::uint64_t kPickEntityMask = 0x2000;

// The high bit says the key is down now; the mask drops the low bit, which can report an earlier
// press.
bool ShiftDown() { return (::GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0; }
}  // namespace

CDEntityAttrModify::~CDEntityAttrModify() {
    // Goes first because it also clears the panel's owner callback; otherwise closing the panel
    // could cancel the tool that is already being destroyed.
    CloseAttrPanel();
    m_attrMge.reset();
    m_armed.reset();
    // Pops the drag's snap context before the tool's own below, the reverse of the order in which
    // they were pushed.
    EndDragHelper();
    if (m_grips) {
        int handled = 0;
        if (m_grips->IsBusy()) {
            m_grips->Cancel(handled);
        }
        m_grips->ClearGrips();
        m_grips.release();
    }
    m_selector.release();
    if (m_snapManager) {
        m_snapManager->PopSnapContext(this);
    }
    // The grips and highlights left the helper view: the view must be painted without them.
    if (ICadViewWndBase* wnd = ViewWnd()) {
        wnd->Invalidate(false);
    }
}

bool CDEntityAttrModify::StartFromEditor(const TQZDraggerStartArgs& args) {
    return Start(args.toolId, args.param, args.measureParam, args.layerIds);
}

bool CDEntityAttrModify::Start(int toolId, std::shared_ptr<TQZDraggerDrawParam> param,
                               std::shared_ptr<CMeasureNormalParamMge> measure, std::vector<OdDbObjectId> layerFilter) {
    // param is moved into m_drawParam further down, so this call has to come before that.
    InitWithParam(toolId, param);
    ICadViewWndBase* wnd = ViewWnd();
    if (toolId == 115 && wnd && !wnd->AreMarkupsVisible()) {
        wnd->ShowMarkups(true, true);
    }
    m_drawParam = std::move(param);
    m_measureParam = std::move(measure);
    m_layerFilter = std::move(layerFilter);
    if (m_snapManager) {
        // Stays pushed until the destructor pops it with the same key; a drag move puts its own
        // context on top in the meantime.
        m_snapManager->PushInactiveSnapContext(this);
    }

    // Dereferences m_drawParam unchecked, so the tool must be started with a non-null param.
    std::shared_ptr<TDEntitySelectorParam> sp = TDEntitySelectorParam::From(*m_drawParam);
    sp->operationKind = 1;
    for (const OdDbObjectId& id : m_layerFilter) {
        sp->layerFilter.push_back(id);
    }
    // Both callbacks hold a plain this, so the selector must not call them once the tool is gone.
    sp->entitiesAdded = [this](const std::vector<OdDbObjectId>& ids) { OnEntitiesAdded(ids); };
    sp->entitiesRemoved = [this](const std::vector<OdDbObjectId>& ids) { OnEntitiesRemoved(ids); };
    sp->saveMode = 0;
    sp->sizeAllOverSelected = 1;
    m_selector = odrxCreateObjectAs<CDEntitySelector>(L"CDEntitySelector");
    // m_grips is still null while the selector starts, so the selection callbacks have to test it.
    m_selector->Start(sp, 0, 0, 0);

    m_grips = odrxCreateObjectAs<CQZGripManager>(L"CQZGripManager");
    return m_grips->Init(m_drawParam, [this](int show, const OdString& text) { OnGripDragChanged(show, text); });
}

void CDEntityAttrModify::OnEntitiesAdded(const std::vector<OdDbObjectId>& ids) {
    if (m_grips) {
        m_grips->OnSelectionAdded(ids);
    }
    // The panel's manager is made on the first selection and then kept. If none can be made, each
    // later addition tries again, but the log line is written once.
    if (!m_attrMge) {
        m_attrMge = MakeEntityAttrMge();
        if (!m_attrMge) {
            if (!m_panelLogged) {
                LogDebugLine(L"CDEntityAttrModify: no entity properties panel; grips only");
                m_panelLogged = true;
            }
            return;
        }
        // Tools limited to some layers (the markup layers) must not move entities off them.
        if (!m_layerFilter.empty()) {
            m_attrMge->SetMode(0);
        }
    }
    m_attrMge->AddEntities(ids);
    // The panel is missing on the first addition and again after the selection was emptied, so
    // selecting anew reopens it with the same manager.
    if (!m_attrPanel) {
        OpenAttrPanel();
    }
}

void CDEntityAttrModify::OnEntitiesRemoved(const std::vector<OdDbObjectId>& ids) {
    if (m_grips) {
        m_grips->OnSelectionRemoved(ids);
    }
    if (!m_attrMge) {
        return;
    }
    m_attrMge->RemoveEntities(ids);
    // With three entities selected, removing two leaves a count of 1 and the panel is refreshed;
    // removing the last gives 0 and closes it.
    if (m_attrMge->GetEntityCount() == 0) {
        CloseAttrPanel();
    } else if (IEntityAttrPanel* panel = AsEntityAttrPanel(m_attrPanel.p)) {
        panel->RefreshEntityTypes();
    } else {
        // Reached when entities remain but no usable panel is held, for example because an earlier
        // attempt to open it failed.
        OpenAttrPanel();
    }
}

void CDEntityAttrModify::OpenAttrPanel() {
    ICadViewWndBase* wnd = ViewWnd();
    if (!wnd || !m_attrMge) {
        return;
    }
    m_attrPanel = wnd->ShowEntityAttrWnd(std::static_pointer_cast<void>(m_attrMge));
    IEntityAttrPanel* panel = AsEntityAttrPanel(m_attrPanel.p);
    if (!panel) {
        // A window that is not a properties panel is forgotten, so the next selection change tries
        // to open one again.
        m_attrPanel = nullptr;
        return;
    }
    // The panel's close button ends this tool: the editor drops it, so nothing of it is touched after.
    panel->SetOwnerCallback([wnd] {
        if (auto* view = dynamic_cast<CCadView*>(wnd)) {
            // The local shared pointer keeps the editor alive while it cancels the tool.
            if (std::shared_ptr<ICadViewEditor> editor = view->GetEditor()) {
                editor->CancelTool();
            }
        }
        wnd->InvalidateModel(false);
        wnd->Invalidate(true);
    });
}

void CDEntityAttrModify::CloseAttrPanel() {
    // The member is emptied before Close, so a call that comes back here during closing finds no
    // panel and does nothing.
    CadSideWindowPtr held = std::move(m_attrPanel);
    m_attrPanel = nullptr;
    if (IEntityAttrPanel* panel = AsEntityAttrPanel(held.p)) {
        // Closed by this tool itself: the callback that ends the tool is for the panel's own close.
        panel->SetOwnerCallback({});
        panel->Close();
    }
}

void CDEntityAttrModify::HideChooser() {
    ICadViewWndBase* wnd = ViewWnd();
    if (CSelectEntityHint* hint = wnd ? wnd->GetSelectEntityHint() : nullptr) {
        // Detaches the selector as well as hiding the window, so the hidden chooser keeps no
        // pointer to it; ShowChooser hands it over again.
        hint->m_selector = nullptr;
        hint->SetVisible(false);
    }
}

void CDEntityAttrModify::ShowChooser() {
    ICadViewWndBase* wnd = ViewWnd();
    if (CViewOperateHint* bar = wnd ? wnd->GetOperateHint() : nullptr) {
        bar->SetVisible(false);
    }
    if (CSelectEntityHint* hint = wnd ? wnd->GetSelectEntityHint() : nullptr) {
        if (m_selector) {
            hint->ShowSelectModes(m_selector.get(), 0, 0, 1);
        }
    }
}

void CDEntityAttrModify::OnGripDragChanged(int started, const OdString& text) {
    if (started) {
        HideChooser();
        ICadViewWndBase* wnd = ViewWnd();
        if (CViewOperateHint* bar = wnd ? wnd->GetOperateHint() : nullptr) {
            bar->SetHintText(text.c_str());
        }
    } else {
        ShowChooser();
    }
}

void CDEntityAttrModify::OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) {
    ICadViewWndBase* wnd = ViewWnd();
    if (m_dragHelper) {
        std::int32_t kind = 0;
        const OdGePoint3d p = m_snapManager ? m_snapManager->GetSnapPoint(m_view, &kind) : OdGePoint3d();
        m_dragHelper->OnMouseMove(wnd ? wnd->GetCursorScreenPos() : POINT{}, p);
        handled = 1;
        return;
    }
    if (m_armed && wnd) {
        const POINT now = wnd->GetCursorScreenPos();
        // One pixel is enough: after a press at (200,150), a move message still at (200,150)
        // starts nothing, while (201,150) starts the drag. The helper gets its first position from
        // the next move.
        if (now.x != m_armed->cursor.x || now.y != m_armed->cursor.y) {
            StartDragMove();
            handled = 1;
            return;
        }
    }
    int gripHandled = 0;
    if (m_grips) {
        m_grips->OnMouseMove(msg, wParam, lParam, gripHandled);
    }
    if (gripHandled) {
        if (m_selector) {
            // GetCursor answers with the selector's cursor, so the cross has to be set there even
            // though the grips took the event.
            m_selector->ChangeCursor(CrossCursor());
            m_selector->DropHover();
        }
        handled = 1;
        return;
    }
    if (m_selector) {
        // The local pointer holds a reference, so the selector survives the call even if
        // m_selector is released during it; the other handlers do the same.
        CDEntitySelectorPtr selector = m_selector;
        selector->OnMouseMove(msg, wParam, lParam, handled);
    }
}

void CDEntityAttrModify::OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) {
    if (m_grips) {
        int gripHandled = 0;
        m_grips->OnLButtonDown(msg, wParam, lParam, gripHandled);
        if (gripHandled) {
            handled = 1;
            return;
        }
    }
    ICadViewWndBase* wnd = ViewWnd();
    // With Shift held no move is armed, so the press reaches the selector even on a selected
    // entity.
    if (!ShiftDown() && m_snapManager && m_selector && wnd) {
        const OdGePoint3d world = m_snapManager->GetCursorWorldPoint(m_view);
        OdDbObjectIdArray layers;
        for (const auto& id : m_layerFilter) {
            layers.push_back(id);
        }
        auto picked = m_snapManager->PickEntityAtPoint(m_view, world, kPickEntityMask, 0, &layers);
        std::shared_ptr<CDSelectedEntities> selection = m_selector->GetSelection();
        // Only an entity that is already selected arms a move; a press on another one, or on empty
        // space, goes to the selector.
        if (picked && picked->entity && selection && selection->Contains(picked->entity->objectId())) {
            m_armed = std::make_unique<TMoveEntitiesParam>();
            m_armed->cursor = wnd->GetCursorScreenPos();
            m_armed->pressPoint = world;
            m_armed->selection = selection;
            handled = 1;
            return;
        }
    }
    if (m_selector) {
        CDEntitySelectorPtr selector = m_selector;
        selector->OnLButtonDown(msg, wParam, lParam, handled);
    }
}

void CDEntityAttrModify::OnLButtonUp(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) {
    if (m_armed) {
        // The cursor never moved after the press, so nothing is transformed. The selector did not
        // see the press and is not given the release either.
        m_armed.reset();
        handled = 1;
        return;
    }
    if (m_dragHelper) {
        CommitDragMove();
        handled = 1;
        return;
    }
    if (m_grips) {
        m_grips->OnLButtonUp(msg, wParam, lParam, handled);
    }
    // handled must be 0 on entry, or the selector misses the release that ends what its press
    // began.
    if (!handled && m_selector) {
        CDEntitySelectorPtr selector = m_selector;
        selector->OnLButtonUp(msg, wParam, lParam, handled);
    }
}

void CDEntityAttrModify::OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) {
    int gripHandled = 0;
    if (m_grips) {
        m_grips->OnRButtonDown(msg, wParam, lParam, gripHandled);
    }
    if (gripHandled) {
        handled = 1;
        return;
    }
    int ignored = 0;
    Cancel(ignored);
    handled = 1;
}

int CDEntityAttrModify::IsBusy() {
    if (m_grips && m_grips->IsBusy()) {
        return 1;
    }
    return m_selector ? m_selector->IsBusy() : 0;
}

int CDEntityAttrModify::BlocksAutoBackup() { return m_grips && m_grips->IsBusy() ? 1 : 0; }

HCURSOR CDEntityAttrModify::GetCursor() { return m_selector ? m_selector->GetCursor() : m_cursor; }

void CDEntityAttrModify::Cancel(int& handled) {
    if (m_grips) {
        int h = 0;
        m_grips->Cancel(h);
    }
    if (m_selector) {
        CDEntitySelectorPtr selector = m_selector;
        selector->Cancel(handled);
    }
    handled = 1;
}

void CDEntityAttrModify::StartDragMove() {
    ICadViewWndBase* wnd = ViewWnd();
    // Needs m_armed to be set. Moving it out leaves the member null, so the coming release reaches
    // CommitDragMove instead of merely disarming.
    std::unique_ptr<TMoveEntitiesParam> armed = std::move(m_armed);
    m_dragBase = armed->pressPoint;
    m_dragHelper = std::make_unique<CCoordinateOffsetCalcHelper>(
        armed->pressPoint, wnd ? wnd->GetCursorScreenPos() : POINT{}, armed->pressPoint, std::wstring(), m_drawParam,
        m_measureParam, armed->selection, 1);
    if (m_snapManager) {
        const TSnapSettings settings{1, 0, 1, 0};
        // The helper's address is the key of this context, so EndDragHelper must pop it before
        // destroying the helper.
        m_snapManager->PushSnapContext(m_dragHelper.get(), m_view, m_helperView,
                                       m_drawParam ? m_drawParam->model : OdGsModelPtr(), &settings);
    }
    HideChooser();
    if (CViewOperateHint* bar = wnd ? wnd->GetOperateHint() : nullptr) {
        bar->SetHintText(kDragMovePrompt);
    }
}

void CDEntityAttrModify::EndDragHelper() {
    if (!m_dragHelper) {
        return;
    }
    if (m_snapManager) {
        m_snapManager->PopSnapContext(m_dragHelper.get());
    }
    m_dragHelper.reset();
}

void CDEntityAttrModify::CommitDragMove() {
    // Target, base and ids are copied out first, because EndDragHelper destroys the helper that
    // holds the current point.
    const OdGePoint3d target = m_dragHelper->GetCurrentPoint();
    const OdGePoint3d base = m_dragBase;
    std::vector<OdDbObjectId> ids;
    if (std::shared_ptr<CDSelectedEntities> selection = m_selector ? m_selector->GetSelection() : nullptr) {
        ids = selection->GetIds();
    }
    EndDragHelper();
    ShowChooser();
    // A drag that ends on its base point changes nothing. Otherwise a base of (10,5,0) and a
    // target of (14,2,0) shift every selected entity by (4,-3,0).
    if (!target.isEqualTo(base) && !ids.empty()) {
        const OdGeMatrix3d m = OdGeMatrix3d::translation(target - base);
        if (TransformEntities(m_drawParam ? m_drawParam->database.get() : nullptr, ids, m)) {
            if (ICadViewWndBase* wnd = ViewWnd()) {
                wnd->OnEntitiesChangedById(ids);
            }
        }
        // The grips are rebuilt whether or not the transform succeeded, whereas the view is told
        // of changes only on success.
        if (m_grips) {
            m_grips->RebuildGrips();
        }
    }
}
