/*
 * Gathers entities by click or by a two-click window and reports the changes to the requester's
 * callbacks. Moves keep either m_hover or an open m_window up to date, and the next left click
 * acts on whichever is there, or opens a window when neither is. Clicks and windows change
 * m_selection through AddList and RemoveList. Start has to run first, since it creates m_selection
 * and m_request, which the other methods use unchecked.
 */
#include "edit/select/SimpleSelector.h"

#include <algorithm>
#include <cwchar>

#include "edit/select/EntitySelector.h"
#include "platform/win/WinUser.h"
#include "view/CadViewWndBase.h"

ODRX_CONS_DEFINE_MEMBERS(CDESimpleSelector, CQZDraggerBase)

CDESimpleSelector::~CDESimpleSelector() {
    m_selection.reset();
    m_hover.reset();
    m_window.reset();
    EndToolPrompt();
    // Held in a local so that the request outlives the closed callback, which runs after the
    // selection and prompt are gone.
    std::shared_ptr<TDESimpleSelectorParam> request = std::move(m_request);
    if (request && request->closed) {
        request->closed();
    }
}

bool CDESimpleSelector::StartFromEditor(const TQZDraggerStartArgs& args) {
    Start(args.param, args.simpleSelectParam);
    return true;
}

void CDESimpleSelector::Start(std::shared_ptr<TQZDraggerDrawParam> param,
                              std::shared_ptr<TDESimpleSelectorParam> request) {
    InitWithParam(1001, param);
    m_drawParam = std::move(param);
    // A null request becomes a default one, so later code need only test the single callbacks.
    m_request = request ? std::move(request) : std::make_shared<TDESimpleSelectorParam>();
    ICadViewWndBase* wnd = ViewWnd();
    m_selection = std::make_shared<CDSelectedEntities>(0, wnd ? wnd->GetHighlightMge() : nullptr);
    for (const OdDbObjectId& id : m_request->initialIds) {
        m_selection->Add(id);
    }
    ShowCursor(CrossCursor());
    if (m_snapManager) {
        m_snapManager->PushInactiveSnapContext(this);
    }
    std::wstring prompt = L"点击左键或拉框选择%s，右键停止选择";
    // Replaces the two characters of the placeholder; a percent sign inside the name stays plain
    // text.
    prompt.replace(prompt.find(L"%s"), 2, m_request->name);
    ShowToolPrompt(prompt);
}

void CDESimpleSelector::AddList(const std::vector<OdDbObjectId>& ids) {
    const std::vector<OdDbObjectId> added = m_selection->AddAll(ids);
    // Only ids that were really new are reported, and nothing at all when every id was already
    // held.
    if (!added.empty() && m_request->entitiesAdded) {
        auto fn = m_request->entitiesAdded;  // a copy: the callback may end the tool
        fn(added);
    }
}

void CDESimpleSelector::RemoveList(const std::vector<OdDbObjectId>& ids) {
    const std::vector<OdDbObjectId> removed = m_selection->RemoveAll(ids);
    if (!removed.empty() && m_request->entitiesRemoved) {
        auto fn = m_request->entitiesRemoved;
        fn(removed);
    }
}

void CDESimpleSelector::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    if (!m_snapManager) {
        return;
    }
    const OdGePoint3d p = m_snapManager->GetCursorWorldPoint(m_view);
    if (m_hover) {
        m_hover.reset();
        RefreshBackgroundGrid();
        ChangeCursor(CrossCursor());
        handled = 1;
    }
    // No hover is picked while a window is open, so the next click can only close it.
    if (m_window) {
        m_window->MoveTo(p);
        RefreshBackgroundGrid();
        handled = 1;
        return;
    }
    m_hover = m_snapManager->PickEntitiesInAperture(m_view, m_view, nullptr, p, m_request->pickMask,
                                                    &m_request->layerFilter);
    if (m_hover && m_hover->entity && m_request->acceptPick) {
        // Starts at 1, so a callback that leaves it alone accepts the entity.
        std::int32_t accept = 1;
        m_request->acceptPick(m_hover->entity->objectId(), accept);
        if (!accept) {
            m_hover.reset();
        }
    }
    if (m_hover && m_hover->entity) {
        m_hover->SetHighlight(1);
        RefreshBackgroundGrid();
        handled = 1;
        ChangeCursor(SelectCursor());
    } else {
        m_hover.reset();
        ChangeCursor(CrossCursor());
    }
}

void CDESimpleSelector::OnLButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    // The high bit tells that the key is down at this moment.
    const bool shift = (::GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
    handled = 1;
    if (m_window) {
        // Moving it out closes the window before any callback runs.
        std::shared_ptr<TSSWContext> window = std::move(m_window);
        OdGePoint3d lo = window->firstCorner;
        OdGePoint3d hi = window->movingCorner;
        // The corners may come in any order: (30, 5) and (10, 20) become lo (10, 5) and hi (30,
        // 20).
        if (lo.x > hi.x) {
            std::swap(lo.x, hi.x);
        }
        if (lo.y > hi.y) {
            std::swap(lo.y, hi.y);
        }
        // Shift held at either of the two clicks makes the window remove.
        const bool remove = window->startedWithShift || shift;
        window.reset();
        std::vector<OdDbObjectId> ids;
        if (m_request->collectInWindow) {
            m_request->collectInWindow(lo, hi, m_view, ids);
        }
        if (!ids.empty()) {
            if (remove) {
                RemoveList(ids);
            } else {
                AddList(ids);
            }
            RefreshBackgroundGrid();
        }
        return;
    }
    if (m_hover && m_hover->entity) {
        // The id is taken first, because the entity is reached through the hover that is dropped
        // next.
        const OdDbObjectId id = m_hover->entity->objectId();
        m_hover.reset();
        if (m_selection->Contains(id)) {
            RemoveList({id});
        } else {
            AddList({id});
        }
        return;
    }
    // A window starts at the snapped point, while hovering uses the raw cursor point.
    const OdGePoint3d p = m_snapManager ? m_snapManager->GetSnapPoint(m_view, nullptr) : OdGePoint3d();
    m_window = std::make_shared<TSSWContext>(m_snapManager, m_helperView,
                                             m_drawParam ? m_drawParam->model : OdGsModelPtr(), p);
    m_window->startedWithShift = shift ? 1 : 0;
}

// Sets handled only when there was something to drop, so an idle tool leaves it unchanged.
void CDESimpleSelector::Cancel(int& handled) {
    if (!m_selection->IsEmpty()) {
        m_selection->Clear();
        handled = 1;
    }
    if (m_hover) {
        m_hover.reset();
        handled = 1;
    }
    if (m_window) {
        m_window.reset();
        handled = 1;
    }
}
