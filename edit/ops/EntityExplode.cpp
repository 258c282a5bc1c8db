#include "edit/ops/EntityExplode.h"

#include "app/DebugLog.h"
#include "edit/ops/EntityTransform.h"
#include "edit/select/EntitySelector.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbEntity.h"
#include "view/CadViewWndBase.h"

ODRX_CONS_DEFINE_MEMBERS(CDEntityExplode, CQZDraggerBase)

namespace {

// The classes as the kit registers them: explodable, then those that are not (tested before the third
// group, so a text stays whole), then explodable again.
const wchar_t* const kExplodableFirst[] = {L"AcDbBlockReference", L"AcDbPolyline", L"AcDbDimension",
                                          L"AcDbTable",          L"AcDb3dPolyline", L"AcDbLeader",
                                          L"AcDbHatch",          L"AcDbMLeader",  L"AcDbMline",
                                          L"AcDbMText",          L"AcDb2dPolyline", L"AcDbOle2Frame"};
const wchar_t* const kNotExplodable[] = {L"AcDbArc",    L"AcDbCircle", L"AcDbEllipse",
                                         L"AcDbLine",   L"AcDbRay",    L"AcDbSpline",
                                         L"AcDbPoint",  L"AcDbSolid",  L"AcDbText"};
const wchar_t* const kExplodableLast[] = {
    L"AcDb3dSolid",        L"AcDbBody",          L"AcDbArcAlignedText",  L"AcDbHelix",
    L"AcDbSubDMesh",       L"AcDbRegion",        L"AcDbSurface",         L"AcDbExtrudedSurface",
    L"AcDbLoftedSurface",  L"AcDbPlaneSurface",  L"AcDbRevolvedSurface", L"RText",
    L"AcDbRasterImage",    L"AcDbWipeout",       L"AcDbPolyFaceMesh",    L"AcDbPolygonMesh",
    L"AcDbMPolygon"};

template <std::size_t N>
bool OfAny(const OdDbEntity* e, const wchar_t* const (&names)[N]) {
    for (const wchar_t* name : names) {
        OdRxClass* cls = odrxGetClass(name);
        if (cls && e->isKindOf(cls)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool IsExplodableEntity(const OdDbEntity* entity) {
    if (!entity) {
        return false;
    }
    if (OfAny(entity, kExplodableFirst)) {
        return true;
    }
    if (OfAny(entity, kNotExplodable)) {
        return false;
    }
    return OfAny(entity, kExplodableLast);
}

CDEntityExplode::~CDEntityExplode() {
    EndToolPrompt();
    m_window.reset();
    m_hover.reset();
}

bool CDEntityExplode::StartFromEditor(const TQZDraggerStartArgs& args) {
    Start(args.param);
    return true;
}

void CDEntityExplode::Start(std::shared_ptr<TQZDraggerDrawParam> param) {
    InitWithParam(141, param);
    m_drawParam = std::move(param);
    ShowToolPrompt(L"点击左键或拉框选择需打散的图形、Esc或右键退出");
    ShowCursor(CrossCursor());
    if (m_snapManager) {
        m_snapManager->PushInactiveSnapContext(this);
    }
}

void CDEntityExplode::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    if (!m_snapManager) {
        return;
    }
    const OdGePoint3d p = m_snapManager->GetCursorWorldPoint(m_view);
    if (m_hover) {
        m_hover.reset();
        RefreshBackgroundGrid();
        handled = 1;
    }
    if (m_window) {
        m_window->MoveTo(p);
        handled = 1;
        return;
    }
    std::shared_ptr<TPickedEntity> picked =
        m_snapManager->PickEntitiesInAperture(m_view, m_view, nullptr, p, kPickTopEntity, nullptr);
    if (picked && IsExplodableEntity(picked->entity.get())) {
        m_hover = picked;
        m_hover->SetHighlight(1);
        handled = 1;
        ChangeCursor(SelectCursor());
    } else {
        ChangeCursor(CrossCursor());
    }
}

void CDEntityExplode::OnLButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    handled = 1;
    if (m_window) {
        std::shared_ptr<TWindowPickContext> window = std::move(m_window);
        const OdGePoint3d a = window->firstCorner;
        const OdGePoint3d b = window->movingCorner;
        window.reset();
        std::vector<OdDbObjectId> ids;
        for (const OdDbObjectId& id : SelectEntitiesInWindow(m_view.get(), a, b, false, nullptr)) {
            OdDbEntityPtr e = OpenEntityLogged(id);
            if (e && IsExplodableEntity(e.get())) {
                ids.push_back(id);
            }
        }
        if (!ids.empty()) {
            ExplodeEntities(ids);
        }
        return;
    }
    if (m_hover && m_hover->entity) {
        const OdDbObjectId id = m_hover->entity->objectId();
        m_hover.reset();
        ChangeCursor(CrossCursor());
        ExplodeEntities({id});
        return;
    }
    const OdGePoint3d p = m_snapManager ? m_snapManager->GetSnapPoint(m_view, nullptr) : OdGePoint3d();
    m_window = std::make_shared<TWindowPickContext>(m_snapManager, m_helperView,
                                                    m_drawParam ? m_drawParam->model : OdGsModelPtr(), p);
}

void CDEntityExplode::Cancel(int& handled) {
    m_window.reset();
    ChangeCursor(CrossCursor());
    handled = 1;
}

int CDEntityExplode::ExplodeEntities(const std::vector<OdDbObjectId>& ids) {
    OdDbDatabase* db = m_drawParam ? m_drawParam->database.get() : nullptr;
    int exploded = 0;
    std::vector<OdDbObjectId> changed;
    const bool committed = RunRecordedChange(
        db,
        [&] {
            for (const OdDbObjectId& id : ids) {
                OdDbEntityPtr entity = OdDbEntity::cast(id.openObject(OdDb::kForWrite).get());
                if (!entity) {
                    continue;
                }
                OdDbBlockTableRecordPtr owner =
                    OdDbBlockTableRecord::cast(entity->ownerId().openObject(OdDb::kForWrite).get());
                if (!owner) {
                    continue;
                }
                OdRxObjectPtrArray parts;
                if (entity->explode(parts) != eOk || parts.empty()) {
                    continue;
                }
                for (const OdRxObjectPtr& part : parts) {
                    if (OdDbEntityPtr piece = OdDbEntity::cast(part.get())) {
                        changed.push_back(owner->appendOdDbEntity(piece.get()));
                    }
                }
                entity->erase();
                changed.push_back(id);
                ++exploded;
            }
        },
        L"Explode entities exception:%s", L"Explode entities exception: Unknown exception is caught...");
    // A rolled-back change explodes nothing, whatever was counted before the error.
    if (!committed) {
        exploded = 0;
    }
    ICadViewWndBase* wnd = ViewWnd();
    if (!wnd) {
        return exploded;
    }
    if (exploded > 0) {
        // The drawing changed like after any edit: the view counts it and it is saved as modified.
        wnd->OnEntitiesChangedById(changed);
    }
    const int n = int(ids.size());
    if (exploded == n) {
        wnd->ShowOperateHintBox(L"所有选择的图型已打散", 0);
    } else if (exploded > 0) {
        wchar_t text[128];
        std::swprintf(text, 128, L"[%d]个图型已打散，[%d]个图型打散失败", exploded, n - exploded);
        wnd->ShowOperateHintBox(text, 1);
    } else {
        wnd->ShowMessageBox(L"打散失败", L"所有图型都打散失败！", false);
    }
    return exploded;
}
