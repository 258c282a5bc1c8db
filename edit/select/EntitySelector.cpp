#include "edit/select/EntitySelector.h"

#include <algorithm>
#include <cmath>

#include "app/DebugLog.h"
#include "app/PVConfigMgr.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbViewport.h"
#include "platform/win/WinUser.h"
#include "view/BusyCursor.h"
#include "view/CadViewWndBase.h"
#include "view/CursorManager.h"
#include "view/SelectEntityHint.h"
#include "view/tools/WindowPickContext.h"

ODRX_CONS_DEFINE_MEMBERS(CDEntitySelector, CQZDraggerBase)

namespace {

ICadViewWndBase* ViewOf(const TQZDraggerNormalParam* param) {
    return param && param->snapManager ? param->snapManager->GetViewWnd() : nullptr;
}

}  // namespace

HCURSOR CrossCursor() {
    return CCursorManager::GetInstance()->cross;
}

HCURSOR SelectCursor() {
    return CCursorManager::GetInstance()->select;
}

HCURSOR SizeAllCursor() {
    return ::LoadCursorW(nullptr, IDC_SIZEALL);
}

std::shared_ptr<TDEntitySelectorParam> TDEntitySelectorParam::From(const TQZDraggerDrawParam& draw) {
    auto p = std::make_shared<TDEntitySelectorParam>();
    p->view = draw.view;
    p->helperView = draw.helperView;
    p->snapManager = draw.snapManager;
    p->database = draw.database;
    p->model = draw.model;
    p->layerCache = draw.layerCache;
    return p;
}

// ---- the selector ----

CDEntitySelector::~CDEntitySelector() {
    if (ICadViewWndBase* wnd = ViewOf(m_selectorParam.get())) {
        if (CSelectEntityHint* hint = wnd->GetSelectEntityHint()) {
            if (hint->m_selector == this) {
                hint->m_selector = nullptr;
                hint->m_kind = 0;
                hint->SetVisible(false);
            }
        }
    }
    m_kernel.reset();
    m_selectorParam.reset();
}

void CDEntitySelector::Start(std::shared_ptr<TDEntitySelectorParam> param, std::int32_t startMode,
                             std::int32_t offerSingle, std::int32_t offerBlock) {
    InitWithParam(1000, param);
    m_selectorParam = param;
    m_offerSingle = offerSingle;
    m_offerBlock = offerBlock;
    CreateKernel(startMode, nullptr);
    m_cursor = CrossCursor();
    ICadViewWndBase* wnd = ViewOf(param.get());
    if (wnd) {
        wnd->SetViewCursor(GetCursor());
        if (CSelectEntityHint* hint = wnd->GetSelectEntityHint()) {
            hint->ShowSelectModes(this, offerSingle, offerBlock, param ? param->operationKind : 0);
        }
    }
}

int CDEntitySelector::GetSelectMode() {
    std::shared_ptr<CDSelectedEntities> selection = GetSelection();
    return selection ? selection->GetKind() : 0;
}

void CDEntitySelector::SetSelectMode(int mode) {
    if (m_selectorParam && m_selectorParam->saveMode) {
        CPVConfigMgr& config = *CPVConfigMgr::GetInstance();
        config.selentitymode = mode;
        config.Save();
    }
    std::shared_ptr<CDSelectedEntities> selection = GetSelection();
    m_kernel.reset();  // its hover highlight and window go before the new kernel starts
    CreateKernel(mode, selection);
}

std::shared_ptr<CDSelectedEntities> CDEntitySelector::GetSelection() const {
    return m_kernel ? m_kernel->GetSelection() : nullptr;
}

void CDEntitySelector::CreateKernel(std::int32_t mode, std::shared_ptr<CDSelectedEntities> existing) {
    std::shared_ptr<CCadEntityHighlightMge> highlights;
    ICadViewWndBase* wnd = ViewOf(m_selectorParam.get());
    if (wnd && m_selectorParam->litSelection) {
        highlights = wnd->GetHighlightMge();
    }
    if (mode == 1 || !existing) {
        existing = std::make_shared<CDSelectedEntities>(mode, highlights);
    }
    existing->SetKind(mode);
    auto setter = [this](HCURSOR c) { ChangeCursor(c); };
    switch (mode) {
        case 1:
            m_kernel = std::make_shared<CDEKSingleSelector>(m_selectorParam, existing, setter);
            break;
        case 2:
            m_kernel = std::make_shared<CDEKLayerSelector>(m_selectorParam, existing, setter);
            break;
        case 3:
            m_kernel = std::make_shared<CDEKBlockSelector>(m_selectorParam, existing, setter);
            break;
        default:
            m_kernel = std::make_shared<CDEKAnySelector>(m_selectorParam, existing, setter);
            break;
    }
}

void CDEntitySelector::DropHover() {
    if (m_kernel) {
        m_kernel->DropHover();
    }
}

void CDEntitySelector::ChangeCursor(HCURSOR cursor) {
    if (cursor != m_cursor) {
        ShowCursor(cursor);
    }
}

// The kernel may end this selector through a callback: it is held for the length of each call.
#define NP_FORWARD_TO_KERNEL(call)                                   \
    std::shared_ptr<CDESelectorKernelBase> kernel = m_kernel;         \
    OdSmartPtr<CDEntitySelector> self(this);                          \
    if (kernel) {                                                     \
        kernel->call;                                                 \
    }

void CDEntitySelector::OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) {
    NP_FORWARD_TO_KERNEL(OnMouseMove(msg, wParam, lParam, handled));
}

void CDEntitySelector::OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) {
    NP_FORWARD_TO_KERNEL(OnLButtonDown(msg, wParam, lParam, handled));
}

void CDEntitySelector::OnLButtonUp(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) {
    NP_FORWARD_TO_KERNEL(OnLButtonUp(msg, wParam, lParam, handled));
}

void CDEntitySelector::OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) {
    NP_FORWARD_TO_KERNEL(OnRButtonDown(msg, wParam, lParam, handled));
}

void CDEntitySelector::Cancel(int& handled) {
    NP_FORWARD_TO_KERNEL(OnCancel(handled));
}

#undef NP_FORWARD_TO_KERNEL

// ---- kernels ----

CDESelectorKernelBase::CDESelectorKernelBase(std::shared_ptr<TDEntitySelectorParam> param,
                                             std::shared_ptr<CDSelectedEntities> selection,
                                             std::function<void(HCURSOR)> cursorSetter)
    : m_param(std::move(param)), m_selection(std::move(selection)), m_setCursor(std::move(cursorSetter)) {}

CDESelectorKernelBase::~CDESelectorKernelBase() = default;

void CDESelectorKernelBase::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    handled = 0;
}

void CDESelectorKernelBase::OnLButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    handled = 0;
}

void CDESelectorKernelBase::OnLButtonUp(UINT, WPARAM, LPARAM, int& handled) {
    handled = 0;
}

void CDESelectorKernelBase::OnRButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    if (!m_selection || m_selection->IsEmpty() || !m_param || !m_param->selectionFinished) {
        return;
    }
    SelectionFinishedFn finished = m_param->selectionFinished;
    std::shared_ptr<CDSelectedEntities> selection = m_selection;
    handled = 1;
    finished(selection);
}

void CDESelectorKernelBase::OnCancel(int& handled) {
    if (m_selection && !m_selection->IsEmpty()) {
        m_selection->Clear();
        handled = 1;
    }
    m_setCursor(CrossCursor());
    if (m_hovered) {
        m_hovered.reset();
        handled = 1;
    }
}

OdGePoint3d CDESelectorKernelBase::CursorWorld() const {
    return m_param && m_param->snapManager ? m_param->snapManager->GetCursorWorldPoint(m_param->view) : OdGePoint3d();
}

std::shared_ptr<TPickedEntity> CDESelectorKernelBase::Pick() const {
    if (!m_param || !m_param->snapManager) {
        return nullptr;
    }
    return m_param->snapManager->PickEntitiesInAperture(m_param->view, m_param->view, nullptr, CursorWorld(),
                                                        kPickTopEntity, &m_param->layerFilter);
}

void CDESelectorKernelBase::RefreshGrips() const {
    RefreshBackgroundGridOf(m_param ? m_param->snapManager.get() : nullptr);
}

bool CDESelectorKernelBase::ShiftDown() {
    return (::GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
}

void CDESelectorKernelBase::AddList(const std::vector<OdDbObjectId>& ids) {
    const std::vector<OdDbObjectId> added = m_selection->AddAll(ids);
    if (!added.empty() && m_param->entitiesAdded) {
        auto fn = m_param->entitiesAdded;  // a copy: the callback may end the tool
        fn(added);
    }
}

void CDESelectorKernelBase::RemoveList(const std::vector<OdDbObjectId>& ids) {
    const std::vector<OdDbObjectId> removed = m_selection->RemoveAll(ids);
    if (!removed.empty() && m_param->entitiesRemoved) {
        auto fn = m_param->entitiesRemoved;
        fn(removed);
    }
}

void CDESelectorKernelBase::HoverStep(int& handled, HCURSOR cursorOverSelected) {
    m_hovered = Pick();
    if (!m_hovered || !m_hovered->entity) {
        m_hovered.reset();
        m_setCursor(CrossCursor());
        return;
    }
    if (m_selection->Contains(m_hovered->entity->objectId())) {
        // Kept without a second highlight, so that a Shift click on it can take it out again.
        m_setCursor(m_param->sizeAllOverSelected ? SizeAllCursor() : cursorOverSelected);
        return;
    }
    m_hovered->SetHighlight(1);
    RefreshGrips();
    handled = 1;
    m_setCursor(SelectCursor());
}

void CDESelectorKernelBase::ClickCollect(int& handled) {
    if (!m_hovered || !m_hovered->entity) {
        return;
    }
    const bool shift = ShiftDown();
    const OdDbObjectId picked = m_hovered->entity->objectId();
    m_hovered.reset();
    CBusyCursor busy;  // a layer's mates can be most of a large drawing
    std::vector<OdDbObjectId> ids;
    try {
        ids = Collect(picked);
    } catch (const OdError& e) {
        LogDebugLine(L"Collect selected entities exception:%ls", e.description().c_str());
        ids = {picked};
    }
    if (shift) {
        RemoveList(ids);
    } else {
        AddList(ids);
    }
    handled = 1;
}

// Single shape: one pick ends the selection.

void CDEKSingleSelector::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    if (m_hovered) {
        m_hovered.reset();
        RefreshGrips();
        handled = 1;
    }
    HoverStep(handled, CrossCursor());
    // The single shape has nothing to take out: an entity already selected is not hovered.
    if (m_hovered && m_hovered->entity && m_selection->Contains(m_hovered->entity->objectId())) {
        m_hovered.reset();
    }
}

void CDEKSingleSelector::OnLButtonDown(UINT, WPARAM, LPARAM, int&) {
    if (!m_hovered || !m_hovered->entity) {
        return;
    }
    const OdDbObjectId id = m_hovered->entity->objectId();
    m_hovered.reset();
    m_selection->Add(id);
    std::shared_ptr<TDEntitySelectorParam> param = m_param;
    std::shared_ptr<CDSelectedEntities> selection = m_selection;
    SelectedIdsFn added = param->entitiesAdded;
    SelectionFinishedFn finished = param->selectionFinished;
    if (added) {
        added(selection->GetIds());
    }
    if (finished) {
        finished(selection);
    }
}

void CDEKSingleSelector::OnRButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    handled = 0;
}

// Layer: the picked entity and every entity of the active layout on its layer.

void CDEKLayerSelector::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    if (m_hovered) {
        m_hovered.reset();
        RefreshGrips();
        handled = 1;
    }
    HoverStep(handled, SelectCursor());
}

void CDEKLayerSelector::OnLButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    ClickCollect(handled);
}

std::vector<OdDbObjectId> CDEKLayerSelector::Collect(const OdDbObjectId& picked) {
    std::vector<OdDbObjectId> ids{picked};
    OdDbEntityPtr entity = OpenEntityLogged(picked);
    if (!entity || entity->layerId().isNull() || entity->isKindOf(OdDbViewport::desc())) {
        return ids;
    }
    const OdDbObjectId layer = entity->layerId();
    ICadViewWndBase* wnd = ViewOf(m_param.get());
    const OdDbObjectId blockId = wnd ? wnd->GetActiveLayoutBlockId() : OdDbObjectId();
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject().get());
    if (!block) {
        return ids;
    }
    for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
        const OdDbObjectId id = it->objectId();
        if (id == picked || id.isErased()) {
            continue;
        }
        OdDbEntityPtr mate = OpenEntityLogged(id);
        if (mate && mate->layerId() == layer) {
            ids.push_back(id);
        }
    }
    return ids;
}

// Block: a picked reference brings every direct reference of its block in the same space.

void CDEKBlockSelector::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    if (m_hovered) {
        m_hovered.reset();
        RefreshGrips();
        handled = 1;
    }
    HoverStep(handled, SelectCursor());
}

void CDEKBlockSelector::OnLButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    ClickCollect(handled);
}

std::vector<OdDbObjectId> CDEKBlockSelector::Collect(const OdDbObjectId& picked) {
    std::vector<OdDbObjectId> ids{picked};
    OdDbBlockReferencePtr ref = OdDbBlockReference::cast(OpenEntityLogged(picked).get());
    if (!ref) {
        return ids;
    }
    OdDbObjectPtr definitionObject = ref->blockTableRecord().openObject();
    OdDbBlockTableRecordPtr definition = OdDbBlockTableRecord::cast(definitionObject.get());
    if (!definition) {
        throw OdError_NotThatKindOfClass();
    }
    OdDbObjectIdArray refs;
    definition->getBlockReferenceIds(refs, true, false);
    const OdDbObjectId space = ref->blockId();
    for (const OdDbObjectId& id : refs) {
        if (id == picked) {
            continue;
        }
        OdDbBlockReferencePtr other = OdDbBlockReference::cast(OpenEntityLogged(id).get());
        if (other && !id.isErased() && other->blockId() == space) {
            ids.push_back(id);
        }
    }
    return ids;
}

// Free: clicks toggle nothing; they add (or with Shift remove), and a click on empty space opens a
// window that the next click closes.

void CDEKAnySelector::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    const OdGePoint3d p = CursorWorld();
    if (m_hovered) {
        m_hovered.reset();
        RefreshGrips();
        m_setCursor(CrossCursor());
        handled = 1;
    }
    if (m_window) {
        m_window->MoveTo(p);
        RefreshGrips();
        handled = 1;
        return;
    }
    HoverStep(handled, SelectCursor());
}

void CDEKAnySelector::OnLButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    const bool shift = ShiftDown();
    handled = 1;
    if (m_window) {
        // What a window takes, and what the tool does with it, can be a large part of the drawing.
        CBusyCursor busy;
        std::shared_ptr<TASSWContext> window = std::move(m_window);
        const bool remove = window->startedWithShift || shift;
        const std::vector<OdDbObjectId> ids =
            SelectEntitiesInWindow(m_param->view.get(), window->firstCorner, window->movingCorner,
                                   m_param->crossingWindow != 0, &m_param->layerFilter);
        window.reset();  // the rectangle goes before any callback runs
        if (!ids.empty()) {
            if (remove) {
                RemoveList(ids);
            } else {
                AddList(ids);
            }
            RefreshGrips();
        }
        return;
    }
    if (m_hovered && m_hovered->entity) {
        const OdDbObjectId id = m_hovered->entity->objectId();
        m_hovered.reset();
        if (shift) {
            if (m_selection->Contains(id)) {
                RemoveList({id});
            }
        } else if (!m_selection->Contains(id)) {
            AddList({id});
        }
        return;
    }
    const OdGePoint3d p = m_param->snapManager->GetSnapPoint(m_param->view, nullptr);
    m_window = std::make_shared<TASSWContext>(m_param->snapManager, m_param->helperView, m_param->model, p);
    m_window->startedWithShift = shift ? 1 : 0;
}

void CDEKAnySelector::OnCancel(int& handled) {
    CDESelectorKernelBase::OnCancel(handled);
    if (m_window) {
        m_window.reset();
        handled = 1;
    }
}
