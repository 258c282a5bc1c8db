#include "view/tools/LayerPickTools.h"

#include <set>

#include "kithost/CadLayerCacheMge.h"
#include "view/CadViewWndBase.h"
#include "view/CursorManager.h"

ODRX_CONS_DEFINE_MEMBERS(CSetCurLayerDragger, CQZDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CHideSelLayerDragger, CQZDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CHideOtherLayerDragger, CQZDraggerBase)

namespace {

HCURSOR Cross() {
    return CCursorManager::GetInstance()->cross;
}

HCURSOR Select() {
    return CCursorManager::GetInstance()->select;
}

}  // namespace

std::vector<OdDbObjectId> LayersOfEntities(const std::vector<OdDbObjectId>& entities) {
    std::vector<OdDbObjectId> layers;
    std::set<OdDbObjectId> seen;
    for (const OdDbObjectId& id : entities) {
        OdDbEntityPtr e = OpenEntityLogged(id);
        if (e && seen.insert(e->layerId()).second) {
            layers.push_back(e->layerId());
        }
    }
    return layers;
}

CLayerPickDraggerBase::~CLayerPickDraggerBase() {
    EndToolPrompt();
    m_hover.reset();
    m_layerCache.reset();
}

bool CLayerPickDraggerBase::StartFromEditor(const TQZDraggerStartArgs& args) {
    if (!args.param) {
        return false;
    }
    m_toolId = args.toolId;
    return Start(args.param->database, args.param->view, args.param->helperView, args.param->model,
                 args.param->snapManager);
}

bool CLayerPickDraggerBase::Start(OdDbDatabasePtr database, OdGsViewPtr view, OdGsViewPtr helperView,
                                  OdGsModelPtr model, IQZSnapManagerPtr snapManager) {
    Init(m_toolId, view, helperView, snapManager);
    m_database = database;
    m_model = model;
    ShowToolPrompt(Prompt());
    ShowCursor(Cross());
    if (m_snapManager) {
        m_snapManager->PushInactiveSnapContext(this);
    }
    ICadViewWndBase* wnd = ViewWnd();
    m_layerCache = wnd ? wnd->GetLayerCacheMge() : nullptr;
    return m_layerCache != nullptr;
}

void CLayerPickDraggerBase::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    if (m_done || !m_snapManager) {
        return;
    }
    const OdGePoint3d p = m_snapManager->GetCursorWorldPoint(m_view);
    if (m_hover) {
        m_hover.reset();
        RefreshBackgroundGrid();
        handled = 1;
    }
    if (HasWindow()) {
        MoveWindow(p);
        RefreshBackgroundGrid();
        handled = 1;
        return;
    }
    m_hover = m_snapManager->PickEntitiesInAperture(m_view, m_view, nullptr, p, kPickTopEntity, nullptr);
    if (m_hover) {
        m_hover->SetHighlight(1);
        RefreshBackgroundGrid();
        handled = 1;
        ChangeCursor(Select());
    } else {
        ChangeCursor(Cross());
    }
}

OdDbEntityPtr CLayerPickDraggerBase::TakeHover() {
    OdDbEntityPtr entity = m_hover ? m_hover->entity : OdDbEntityPtr();
    m_hover.reset();
    ChangeCursor(Cross());
    return entity;
}

void CLayerPickDraggerBase::Cancel(int& handled) {
    ChangeCursor(Cross());
    handled = 1;
}

// ---- set current ----

const wchar_t* CSetCurLayerDragger::Prompt() const {
    return L"选择将使其图层成为当前图层的图形、Esc或右键退出";
}

void CSetCurLayerDragger::OnLButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    if (!m_hover) {
        return;  // a click on empty space does nothing
    }
    OdDbEntityPtr entity = TakeHover();
    if (entity) {
        m_done = 1;
        const OdDbObjectId layer = entity->layerId();
        ICadViewWndBase* wnd = ViewWnd();
        if (m_layerCache->IsLayerFrozen(layer)) {
            if (wnd) {
                wnd->ShowMessageBox(L"设置当前图层失败",
                                    L"所选图型的图层不能置为当前图层，此图层已被冻结，请先解冻后再设置。", false);
            }
        } else if (m_layerCache->SetCurrentLayer(layer)) {
            if (wnd) {
                wnd->ShowOperateHintBox(L"所选图型的图层已被置为当前图层", 0);
            }
        } else if (wnd) {
            wnd->ShowMessageBox(L"设置当前图层失败", L"所选图型的图层置为当前图层失败！", false);
        }
    }
    handled = 1;
}

// ---- hide ----

void CHideLayerDraggerBase::MoveWindow(const OdGePoint3d& p) {
    m_window->MoveTo(p);
}

void CHideLayerDraggerBase::Report(int ok) {
    ICadViewWndBase* wnd = ViewWnd();
    if (!wnd) {
        return;
    }
    if (ok) {
        wnd->ShowOperateHintBox(SuccessText(), 0);
    } else {
        wnd->ShowMessageBox(L"隐藏图层失败", FailureText(), false);
    }
}

void CHideLayerDraggerBase::OnLButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    handled = 1;
    if (m_window) {
        m_done = 1;
        std::shared_ptr<TWindowPickContext> window = std::move(m_window);
        const OdGePoint3d a = window->firstCorner;
        const OdGePoint3d b = window->movingCorner;
        window.reset();
        const std::vector<OdDbObjectId> layers =
            LayersOfEntities(SelectEntitiesInWindow(m_view.get(), a, b, false, nullptr));
        if (!layers.empty()) {
            Report(ApplyList(layers));
        }
        RefreshBackgroundGrid();
        return;
    }
    if (!m_hover) {
        const OdGePoint3d p = m_snapManager ? m_snapManager->GetSnapPoint(m_view, nullptr) : OdGePoint3d();
        m_window = std::make_shared<TWindowPickContext>(m_snapManager, m_helperView, m_model, p);
        return;
    }
    if (OdDbEntityPtr entity = TakeHover()) {
        m_done = 1;
        Report(ApplyOne(entity->layerId()));
    }
}

void CHideLayerDraggerBase::Cancel(int& handled) {
    m_window.reset();
    CLayerPickDraggerBase::Cancel(handled);
}

const wchar_t* CHideSelLayerDragger::Prompt() const {
    return L"点击左键或拉框选择图形，隐藏其所在的图层、Esc或右键退出";
}

int CHideSelLayerDragger::ApplyOne(const OdDbObjectId& layer) {
    return m_layerCache->SetLayerOff(layer, 1);
}

int CHideSelLayerDragger::ApplyList(const std::vector<OdDbObjectId>& layers) {
    return m_layerCache->SetLayersOff(layers);
}

const wchar_t* CHideOtherLayerDragger::Prompt() const {
    return L"点击左键或拉框选择图形，除其所在图层外的其它图层都将被隐藏、Esc或右键退出";
}

int CHideOtherLayerDragger::ApplyOne(const OdDbObjectId& layer) {
    return m_layerCache->TurnOffOtherLayer(layer);
}

int CHideOtherLayerDragger::ApplyList(const std::vector<OdDbObjectId>& layers) {
    return m_layerCache->TurnOffOtherLayers(layers);
}
