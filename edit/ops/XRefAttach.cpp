#include "edit/ops/XRefAttach.h"

#include <cmath>
#include <filesystem>

#include "app/DebugLog.h"
#include "app/PathHelpers.h"
#include "edit/input/TransformHelpers.h"
#include "edit/ops/ClipboardOps.h"
#include "edit/ops/EntityTransform.h"
#include "edit/select/EntitySelector.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbXref.h"
#include "kithost/KitViewHelpers.h"
#include "platform/win/WinUser.h"
#include "view/CadViewWndBase.h"
#include "view/SnapManager.h"
#include "view/tools/ToolPrompt.h"
#include "view/tools/ViewRecord.h"

ODRX_CONS_DEFINE_MEMBERS(CDDatabaseAddXRef, CQZDraggerBase)

namespace {

const wchar_t kPlacementPrompt[] = L"附着外部参照：点击左键指定插入点，右键或ESC退出";
const wchar_t kRotationPrompt[] = L"附着外部参照：指定旋转的角度，右键或ESC退出";
constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxSuffix = 9999;

OdSmartPtr<OdDbSymbolTable> BlockTable(OdDbDatabase* db) {
    return db ? OdDbSymbolTable::cast(db->getBlockTableId().openObject().get()) : OdSmartPtr<OdDbSymbolTable>();
}

std::wstring Suffixed(const std::wstring& name, int n) { return name + L"_" + std::to_wstring(n); }

// The definition's own extents, empty when it holds nothing with extents.
OdGeExtents3d BlockExtents(const OdDbObjectId& blockId) {
    OdGeExtents3d box;
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(blockId.openObject().get());
    if (!block) {
        return box;
    }
    for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
        OdDbEntityPtr ent = it->entity();
        OdGeExtents3d e;
        if (ent && ent->getGeomExtents(e) == eOk && e.isValidExtents()) {
            box.addExt(e);
        }
    }
    return box;
}

}  // namespace

CDDatabaseAddXRef::CDDatabaseAddXRef() = default;

CDDatabaseAddXRef::~CDDatabaseAddXRef() {
    m_placement.reset();
    m_rotation.reset();
    if (m_pending) {
        // Ended before its commit: nothing of this attachment stays.
        RemoveAttachedDefinition();
        m_pending.release();
    }
    if (m_snapManager) {
        m_snapManager->PopSnapContext(this);
    }
    HideToolPrompt(ViewWnd());
    if (ICadViewWndBase* wnd = ViewWnd()) {
        wnd->SetFocus();
    }
    if (m_onFinished) {
        std::function<void()> done = std::move(m_onFinished);
        done();
    }
}

bool CDDatabaseAddXRef::StartFromEditor(const TQZDraggerStartArgs& args) {
    return Start(args.param, args.measureParam, args.viewChanged, args.xrefParam, args.onDone);
}

bool CDDatabaseAddXRef::Start(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> measure,
                              CadViewChangedFn viewChanged, std::shared_ptr<TQZAddCadXRefParam> settings,
                              std::function<void()> onFinished) {
    m_onFinished = std::move(onFinished);
    InitWithParam(m_onFinished ? 163 : 162, param);
    m_drawParam = std::move(param);
    m_measureParam = std::move(measure);
    m_viewChanged = std::move(viewChanged);
    m_settings = std::move(settings);
    if (m_snapManager && m_drawParam) {
        TSnapSettings snap;
        m_snapManager->PushSnapContext(this, m_drawParam->view, m_drawParam->helperView, m_drawParam->model, &snap);
    }
    ShowCursor(CrossCursor());
    bool ok = false;
    try {
        ok = StartSteps();
    } catch (const OdError& e) {
        LogDebugLine(L"Add xref fail:%ls", e.description().c_str());
    } catch (...) {
        LogDebugLine(L"Add xref fail: Unknown exception is caught...");
    }
    if (!ok) {
        m_placement.reset();
        m_rotation.reset();
        RemoveAttachedDefinition();
        m_pending.release();
        ShowFailure();
    }
    return ok;
}

bool CDDatabaseAddXRef::StartSteps() {
    OdDbDatabase* db = m_drawParam ? m_drawParam->database.get() : nullptr;
    if (!db || !m_settings) {
        return false;
    }
    m_definition = FindAttachedXRefBlock();
    if (!m_definition.isNull()) {
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(m_definition.openObject().get());
        if (!block) {
            return false;
        }
        if (block->xrefStatus() != OdDb::kXrfResolved) {
            odDbResolveXref(db, m_definition);
            block = OdDbBlockTableRecord::cast(m_definition.openObject().get());
            if (!block || block->xrefStatus() != OdDb::kXrfResolved) {
                return false;
            }
        }
    } else {
        m_definition = odDbAttachXref(db, OdString(MakeXRefBlockName().c_str()), OdString(m_settings->path.c_str()),
                                      m_settings->isAttachment == 0);
        if (m_definition.isNull()) {
            return false;
        }
        m_attachedHere = true;
        odDbResolveXref(db, m_definition);
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(m_definition.openObject().get());
        if (!block || block->xrefStatus() != OdDb::kXrfResolved) {
            return false;
        }
    }
    OdGeExtents3d extents = BlockExtents(m_definition);
    const OdGeScale3d scale(m_settings->scaleX, m_settings->scaleY, m_settings->scaleZ);
    if (extents.isValidExtents() && !(scale.sx == 1 && scale.sy == 1 && scale.sz == 1)) {
        OdGeMatrix3d s;
        s.setToScaling(scale);
        extents.transformBy(s);
    }
    const OdGePoint3d at = m_settings->insertPoint ? *m_settings->insertPoint : OdGePoint3d();
    if (m_settings->insertPoint) {
        CenterViewOnReference(extents, at);
    }
    ZoomToReference(extents);
    const double angle = m_settings->rotation ? *m_settings->rotation * kPi / 180.0 : 0.0;

    OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
    ref->setDatabaseDefaults(db);
    ref->setNormal(OdGeVector3d::kZAxis);
    ref->setRotation(angle);
    ref->setPosition(at);
    ref->setScaleFactors(scale);
    ref->setBlockTableRecord(m_definition);
    m_pending = ref;

    ICadViewWndBase* wnd = ViewWnd();
    if (!m_settings->insertPoint) {
        const POINT screen = wnd ? wnd->GetCursorScreenPos() : POINT{};
        const POINT client = wnd ? wnd->GetCursorClientPos() : POINT{};
        OdGePoint3d world = m_view ? DeviceToWorld(m_view.get(), OdGePoint3d(client.x, client.y, 0)) : OdGePoint3d();
        world.z = 0;
        // The lower-left corner of what the reference shows goes where the user clicks.
        const OdGePoint3d base = extents.isValidExtents() ? extents.minPoint() : OdGePoint3d();
        m_placement = std::make_unique<CCopyEntityHelper>(base, screen, world, L"插入点:", m_drawParam, m_pending);
        m_placement->OnMouseMove(screen, world);
        ShowToolPrompt(kPlacementPrompt);
        return true;
    }
    if (!m_settings->rotation) {
        StartRotation(m_snapManager ? m_snapManager->GetCursorWorldPoint(m_view) : OdGePoint3d());
        return true;
    }
    m_finished = 1;
    const bool committed = AppendXRefReference();
    if (!committed) {
        RemoveAttachedDefinition();
    }
    m_pending.release();
    return committed;
}

std::wstring CDDatabaseAddXRef::AbsolutePath(const std::wstring& stored) {
    if (stored.empty()) {
        return stored;
    }
    const std::filesystem::path p(stored);
    const bool windowsAbsolute = stored.size() > 1 && stored[1] == L':';
    if (p.is_absolute() || windowsAbsolute || stored[0] == L'\\') {
        return NormalizeLongPath(stored);
    }
    ICadViewWndBase* wnd = ViewWnd();
    const std::wstring folder = wnd ? GetDirectoryFromPath(wnd->GetFilePath(), true) : std::wstring();
    return NormalizeLongPath(folder + stored);
}

OdDbObjectId CDDatabaseAddXRef::FindAttachedXRefBlock() {
    OdSmartPtr<OdDbSymbolTable> table = BlockTable(m_drawParam ? m_drawParam->database.get() : nullptr);
    if (!table || !m_settings) {
        return OdDbObjectId();
    }
    const std::wstring wanted = AbsolutePath(m_settings->path);
    const bool overlay = m_settings->isAttachment == 0;
    for (int n = 0; n <= kMaxSuffix; ++n) {
        const std::wstring name = n == 0 ? m_settings->name : Suffixed(m_settings->name, n);
        const OdDbObjectId id = table->getAt(OdString(name.c_str()));
        if (id.isNull()) {
            break;
        }
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(id.openObject().get());
        if (!block || !block->isFromExternalReference() || block->isFromOverlayReference() != overlay) {
            continue;
        }
        const std::wstring stored = AbsolutePath(std::wstring(block->pathName().c_str()));
        if (IsPastableDrawingFile(stored) && IsSamePath(stored, wanted)) {
            return id;
        }
    }
    return OdDbObjectId();
}

std::wstring CDDatabaseAddXRef::MakeXRefBlockName() {
    const std::wstring name = m_settings ? m_settings->name : std::wstring();
    OdSmartPtr<OdDbSymbolTable> table = BlockTable(m_drawParam ? m_drawParam->database.get() : nullptr);
    if (!table || !table->has(OdString(name.c_str()))) {
        return name;
    }
    for (int n = 1; n <= kMaxSuffix; ++n) {
        const std::wstring candidate = Suffixed(name, n);
        if (!table->has(OdString(candidate.c_str()))) {
            return candidate;
        }
    }
    return name;
}

void CDDatabaseAddXRef::CenterViewOnReference(const OdGeExtents3d& extents, const OdGePoint3d& at) {
    if (!m_view) {
        return;
    }
    // The middle of the box the reference will cover once its origin stands at the insertion point.
    OdGePoint3d centre = at;
    if (extents.isValidExtents()) {
        centre = at + (extents.minPoint().asVector() + extents.maxPoint().asVector()) / 2;
    }
    const OdGeVector3d move = centre - m_view->target();
    const OdGeVector3d dir = (m_view->position() - m_view->target()).normal();
    const OdGeVector3d up = m_view->upVector();
    const OdGeVector3d x = up.crossProduct(dir).normal();
    m_view->dolly(OdGeVector3d(move.dotProduct(x), move.dotProduct(up), move.dotProduct(dir)));
    WriteViewToViewportRecord(m_view.get());
    if (m_viewChanged) {
        m_viewChanged(1);
    }
}

void CDDatabaseAddXRef::ZoomToReference(const OdGeExtents3d& extents) {
    if (!m_view || !extents.isValidExtents()) {
        return;
    }
    const double w = std::fabs(extents.maxPoint().x - extents.minPoint().x);
    const double h = std::fabs(extents.maxPoint().y - extents.minPoint().y);
    // A reference without width and height (a point, or nothing) gives no usable factor: leave the zoom.
    if (w <= 1e-10 && h <= 1e-10) {
        return;
    }
    const double g = w >= h ? m_view->fieldWidth() / (1.5 * w) : m_view->fieldHeight() / (1.5 * h);
    if (!std::isfinite(g) || g <= 0 || std::fabs(g - 1) <= 1e-10) {
        return;
    }
    m_view->zoom(g);
    WriteViewToViewportRecord(m_view.get());
    if (m_viewChanged) {
        m_viewChanged(0);
    }
}

void CDDatabaseAddXRef::StartRotation(const OdGePoint3d& cursorWorld) {
    ICadViewWndBase* wnd = ViewWnd();
    const POINT screen = wnd ? wnd->GetCursorScreenPos() : POINT{};
    const OdGePoint3d base = OdDbBlockReference::cast(m_pending.get())->position();
    TRubberBandOption options;
    options.showDashLine = 1;
    m_rotation = std::make_unique<CRotateEntityHelper>(base, screen, cursorWorld, L"指定旋转角度:", m_drawParam,
                                                       m_measureParam, options, m_pending);
    ShowToolPrompt(kRotationPrompt);
}

bool CDDatabaseAddXRef::AppendXRefReference() {
    OdDbDatabase* db = m_drawParam ? m_drawParam->database.get() : nullptr;
    if (!db || !m_pending) {
        return false;
    }
    OdDbObjectId made;
    const bool ok = RunRecordedChange(
        db,
        [&] {
            OdDbBlockTableRecordPtr space =
                OdDbBlockTableRecord::cast(CurrentSpaceId(db).safeOpenObject(OdDb::kForWrite).get());
            if (!space) {
                throw OdError(eNotThatKindOfClass);
            }
            made = space->appendOdDbEntity(m_pending);
        },
        L"Add xref exception:%s", L"Add xref exception: Unknown exception is caught...");
    if (ok && !made.isNull()) {
        if (ICadViewWndBase* wnd = ViewWnd()) {
            wnd->OnEntitiesChangedById({made});
        }
    }
    return ok && !made.isNull();
}

void CDDatabaseAddXRef::RemoveAttachedDefinition() {
    if (!m_attachedHere) {
        return;
    }
    RemoveTemporaryReferenceBlock(m_drawParam ? m_drawParam->database.get() : nullptr, m_definition);
    m_definition = OdDbObjectId();
    m_attachedHere = false;
}

void CDDatabaseAddXRef::ShowFailure() {
    if (ICadViewWndBase* wnd = ViewWnd()) {
        wnd->ShowMessageBox(L"附着外部参照失败", L"附着外部参照失败！", true);
    }
}

void CDDatabaseAddXRef::CommitClick() {
    m_finished = 1;
    if (AppendXRefReference()) {
        // The reference belongs to the drawing now; the definition stays with it.
        m_attachedHere = false;
        m_pending.release();
        return;
    }
    m_pending.release();
    RemoveAttachedDefinition();
    ShowFailure();
}

void CDDatabaseAddXRef::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    if (!m_placement && !m_rotation) {
        return;
    }
    ICadViewWndBase* wnd = ViewWnd();
    const POINT screen = wnd ? wnd->GetCursorScreenPos() : POINT{};
    std::int32_t kind = 0;
    const OdGePoint3d at = m_snapManager ? m_snapManager->GetSnapPoint(m_view, &kind) : OdGePoint3d();
    if (m_placement) {
        m_placement->OnMouseMove(screen, at);
    } else {
        m_rotation->OnMouseMove(screen, at);
    }
    handled = 1;
}

void CDDatabaseAddXRef::OnMouseLeave(UINT, WPARAM, LPARAM, int&) {
    CInputHelperBase* helper = m_placement ? static_cast<CInputHelperBase*>(m_placement.get()) : m_rotation.get();
    if (helper && helper->GetPopup()) {
        helper->GetPopup()->HideWhenCursorLeaves();
    }
}

void CDDatabaseAddXRef::OnLButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    if (m_placement) {
        m_placement->ApplyTypedPoint();
        m_placement.reset();
        handled = 1;
        if (!m_pending) {
            return;
        }
        if (!m_settings->rotation) {
            std::int32_t kind = 0;
            StartRotation(m_snapManager ? m_snapManager->GetSnapPoint(m_view, &kind) : OdGePoint3d());
            return;
        }
        CommitClick();
        return;
    }
    if (m_rotation) {
        m_rotation->ApplyTypedAngle();
        m_rotation.reset();
        handled = 1;
        if (m_pending) {
            CommitClick();
        }
    }
}

void CDDatabaseAddXRef::OnKeyDown(UINT msg, WPARAM key, LPARAM lParam, int& handled) {
    if ((m_placement || m_rotation) && key == VK_RETURN) {
        OnLButtonDown(msg, 0, lParam, handled);
        handled = 1;
    }
}

void CDDatabaseAddXRef::Cancel(int& handled) {
    if (!m_placement && !m_rotation) {
        handled = 0;
        return;
    }
    if (m_snapManager) {
        m_snapManager->PopSnapContext(this);
        m_snapManager->PushInactiveSnapContext(this);
    }
    m_placement.reset();
    m_rotation.reset();
    HideToolPrompt(ViewWnd());
    if (ICadViewWndBase* wnd = ViewWnd()) {
        wnd->SetFocus();
    }
    handled = 1;
}
