/*
 * Lets the user click one entity of an accepted kind and hands it to a callback. A mouse move
 * picks what lies under the cursor into m_hover and keeps it only when Accepts takes it; a left
 * click then puts its id into m_result, sets m_done and runs the callbacks. A click with no hover
 * does nothing, so a move has to come first. Start has to run before both, as it sets up the
 * result set and the callbacks.
 */
#include "edit/select/SelShapeDragger.h"

#include "edit/select/EntitySelector.h"
#include "kit/db/DbArc.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbCircle.h"
#include "kit/db/DbEllipse.h"
#include "kit/db/DbLine.h"
#include "kit/db/DbPolyline.h"
#include "view/CadViewWndBase.h"

ODRX_CONS_DEFINE_MEMBERS(CSelShapeDragger, CQZDraggerBase)

bool CSelShapeDragger::Accepts(std::int32_t mask, const OdDbEntity* entity) {
    if (!entity) {
        return false;
    }
    const struct {
        std::int32_t bit;
        OdRxClass* cls;
    } kinds[] = {{0x20, OdDbBlockReference::desc()}, {0x01, OdDbLine::desc()}, {0x02, OdDbPolyline::desc()},
                 {0x04, OdDbArc::desc()},            {0x08, OdDbCircle::desc()}, {0x10, OdDbEllipse::desc()}};
    for (const auto& k : kinds) {
        if ((mask & k.bit) && entity->isKindOf(k.cls)) {
            return true;
        }
    }
    return false;
}

CSelShapeDragger::~CSelShapeDragger() {
    m_result.reset();
    m_hover.reset();
    EndToolPrompt();
}

bool CSelShapeDragger::StartFromEditor(const TQZDraggerStartArgs& args) {
    return Start(args.param, args.selectedCallback, args.onDone);
}

bool CSelShapeDragger::Start(std::shared_ptr<TQZDraggerDrawParam> param, SelectedSetFn callback,
                             std::function<void()> onDone) {
    InitWithParam(165, param);
    m_drawParam = std::move(param);
    // 32 is 0x20, so of the rows in Accepts only the block reference one can match.
    m_mask = 32;
    m_callback = std::move(callback);
    m_onDone = std::move(onDone);
    ShowToolPrompt(L"点击左键选择图块，Esc或右键退出");
    ShowCursor(CrossCursor());
    if (m_snapManager) {
        m_snapManager->PushInactiveSnapContext(this);
    }
    ICadViewWndBase* wnd = ViewWnd();
    std::shared_ptr<CCadEntityHighlightMge> highlights = wnd ? wnd->GetHighlightMge() : nullptr;
    if (highlights) {
        m_result = std::make_shared<CDSelectedEntities>(0, highlights);
    }
    return highlights != nullptr;
}

void CSelShapeDragger::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    if (!m_snapManager) {
        return;
    }
    const OdGePoint3d p = m_snapManager->GetCursorWorldPoint(m_view);
    if (m_hover) {
        m_hover.reset();
        RefreshBackgroundGrid();
        handled = 1;
    }
    m_hover = m_snapManager->PickEntitiesInAperture(m_view, m_view, nullptr, p, kPickTopEntity, nullptr);
    // The pick gives one entity whatever its kind: if that is a line lying over a block reference,
    // it is refused and the reference below is not tried.
    if (m_hover && Accepts(m_mask, m_hover->entity.get())) {
        m_hover->SetHighlight(1);
        RefreshBackgroundGrid();
        handled = 1;
        ChangeCursor(SelectCursor());
        return;
    }
    // Dropping a refused pick lets OnLButtonDown take any m_hover without testing the mask again.
    m_hover.reset();
    ChangeCursor(CrossCursor());
}

void CSelShapeDragger::OnLButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    if (!m_hover || !m_hover->entity) {
        return;
    }
    const OdDbObjectId id = m_hover->entity->objectId();
    m_hover.reset();
    ChangeCursor(CrossCursor());
    if (m_result) {
        m_result->Add(id);
    }
    // Copies: the receiver may end this tool while it runs.
    SelectedSetFn callback = m_callback;
    std::function<void()> onDone = m_onDone;
    std::shared_ptr<CDSelectedEntities> result = m_result;
    // Set before the callbacks run, so a receiver that asks IsFinished already gets 1.
    m_done = 1;
    handled = 1;
    if (callback) {
        callback(result);
    }
    if (onDone) {
        onDone();
    }
}

void CSelShapeDragger::Cancel(int& handled) {
    // Empties the set in place, so anyone sharing the pointer sees it empty too.
    if (m_result) {
        m_result->Clear();
    }
    m_hover.reset();
    ChangeCursor(CrossCursor());
    handled = 1;
}
