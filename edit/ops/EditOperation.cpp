/*
 * Runs the editing tools that first let the user select entities and then ask for points or values
 * in a popup beside the cursor. CDEditOperation sends input to the selector while there is one and
 * otherwise to the open step; a tool's OnEntitiesSelected ends the selection and opens its first
 * step, and OnStepCommit carries it on. Before the drawing changes, a tool reads the popup's value
 * and the selected ids. Move, scale, rotate and mirror then select again, copy keeps its step
 * open, and delete works straight from the selector without a step.
 */
#include "edit/ops/EditOperation.h"

#include <cmath>

#include "app/DebugLog.h"
#include "edit/input/TransformHelpers.h"
#include "edit/ops/ClipboardWriter.h"
#include "edit/ops/EntityExplode.h"
#include "edit/ops/EntityTransform.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/ge/GePlane.h"
#include "platform/win/WinUser.h"
#include "view/CadViewWndBase.h"
#include "view/ViewOperateHint.h"
#include "view/tools/ClipboardDwgRecord.h"

ODRX_CONS_DEFINE_MEMBERS(CDEntityMove, CQZDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CDEntityCopy, CQZDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CDEntityDelete, CQZDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CDEntityScale, CQZDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CDEntityRotate, CQZDraggerBase)
ODRX_CONS_DEFINE_MEMBERS(CDEntityMirror, CQZDraggerBase)

namespace {

constexpr WPARAM kEnterKey = 13;

// The normal of the drawing's current user coordinate system (its X and Y directions as saved).
OdGeVector3d CurrentUcsNormal(OdDbDatabase* db) {
    // The Z axis is the answer when there is no database, when a variable is missing or does not
    // hold a point, and when the two directions are parallel or zero.
    if (db && db->hasSysVar(L"UCSXDIR") && db->hasSysVar(L"UCSYDIR")) {
        const OdDbFieldValue x = db->getSysVar(L"UCSXDIR");
        const OdDbFieldValue y = db->getSysVar(L"UCSYDIR");
        const auto* px = std::get_if<OdGePoint3d>(&x);
        const auto* py = std::get_if<OdGePoint3d>(&y);
        if (px && py) {
            // X (1, 0, 0) and Y (0, 1, 0) give (0, 0, 1); swapping the two would turn the normal
            // around.
            const OdGeVector3d n = px->asVector().crossProduct(py->asVector());
            if (!n.isZeroLength()) {
                return n.normal();
            }
        }
    }
    return OdGeVector3d::kZAxis;
}

}  // namespace

// ---- the step popup ----

CEditStepPopup::CEditStepPopup(std::unique_ptr<CInputHelperBase> helper) : m_helper(std::move(helper)) {}

// The native window is destroyed in the body, before the helper member itself goes away.
CEditStepPopup::~CEditStepPopup() {
    CDrawParamInputWndBase* wnd = Wnd();
    if (wnd && wnd->m_hWnd) {
        ::DestroyWindow(wnd->m_hWnd);
    }
}

void CEditStepPopup::Follow(POINT screen, const OdGePoint3d& point) {
    if (!m_helper) {
        return;
    }
    CDrawParamInputWndBase* wnd = Wnd();
    if (wnd && !wnd->IsShown()) {
        // Not shown (the cursor is outside the view): its value still follows the cursor, and so do the
        // copies the helper turns or scales by that value.
        wnd->UpdateAtCursor(screen, point);
    }
    // Runs after the hidden window's update, so the helper works with the value for this cursor
    // position and not the previous one.
    m_helper->OnMouseMove(screen, point);
}

// Takes in text still being edited before reading the result, so a click or Enter honours a typed
// value. Without a window the helper's current point counts, and without a helper the origin.
OdGePoint3d CEditStepPopup::Accept() {
    CDrawParamInputWndBase* wnd = Wnd();
    if (!wnd) {
        return m_helper ? m_helper->GetCurrentPoint() : OdGePoint3d(0, 0, 0);
    }
    wnd->AcceptCurrentEdit();
    return wnd->GetResultPoint();
}

void CEditStepPopup::HideWhenCursorLeaves() {
    if (CDrawParamInputWndBase* wnd = Wnd()) {
        wnd->HideWhenCursorLeaves();
    }
}

// ---- the frame ----

CDEditOperation::~CDEditOperation() {
    // The popup goes before the selection because its helper may have been built on that
    // selection. The selector must go too, since its callbacks point at this object.
    m_popup.reset();
    m_selection.reset();
    m_selector.release();
    EndToolPrompt();
}

void CDEditOperation::StartOperation(int toolId, std::shared_ptr<TQZDraggerDrawParam> param,
                                     std::shared_ptr<CMeasureNormalParamMge> measure, std::int32_t initialMode,
                                     std::vector<OdDbObjectId> layerFilter) {
    // Has to run before param is moved into m_drawParam below.
    InitWithParam(toolId, param);
    ICadViewWndBase* wnd = ViewWnd();
    // For tools 115 and 131 hidden markups are switched on first.
    if ((toolId == 115 || toolId == 131) && wnd && !wnd->AreMarkupsVisible()) {
        wnd->ShowMarkups(true, true);
    }
    m_drawParam = std::move(param);
    m_measureParam = std::move(measure);
    m_layerFilter = std::move(layerFilter);
    m_selectMode = initialMode;
    if (m_snapManager) {
        // Gives this operation a snap context from the start; the later switches pop this one
        // before pushing theirs.
        m_snapManager->PushInactiveSnapContext(this);
    }
    m_cursor = CrossCursor();
    if (wnd) {
        wnd->SetViewCursor(GetCursor());
    }
    // Comes last because it reads the draw parameters, layer filter and mode stored above. It
    // dereferences m_drawParam, so param must not be null.
    StartSelection();
}

// Builds a new selector from the tool's SelectionSetup. Called at the start and again after a
// commit or cancel, which is how a tool goes on to its next selection.
void CDEditOperation::StartSelection() {
    const TSelectionSetup setup = SelectionSetup();
    std::shared_ptr<TDEntitySelectorParam> param = TDEntitySelectorParam::From(*m_drawParam);
    param->operationKind = setup.kind;
    for (const OdDbObjectId& id : m_layerFilter) {
        param->layerFilter.push_back(id);
    }
    // Just one of the two callbacks is set: either the finished selection is delivered as a whole,
    // or entities are reported as they are added. Both capture this, so the selector must not
    // outlive the operation.
    if (setup.wantsFinished) {
        param->selectionFinished = [this](std::shared_ptr<CDSelectedEntities> s) { OnEntitiesSelected(std::move(s)); };
    } else {
        param->entitiesAdded = [this](const std::vector<OdDbObjectId>& ids) { OnEntitiesAdded(ids); };
    }
    param->saveMode = setup.saveMode;
    param->crossingWindow = setup.crossing;
    param->litSelection = setup.litSelection ? 1 : 0;
    // From here on input belongs to the selector; a step left marked open would take over again as
    // soon as the selector is released.
    m_inStep = false;
    m_selector = odrxCreateObjectAs<CDEntitySelector>(L"CDEntitySelector");
    m_selector->Start(param, m_selectMode, setup.offerSingle, setup.offerBlock);
}

void CDEditOperation::EndSelection() {
    if (m_selector) {
        // Remembers the mode the user ended in. The next selection resumes in it, and the tools
        // test it right after this call to decide whether a base point must be asked for.
        m_selectMode = m_selector->GetSelectMode();
        m_selector.release();  // the selector holds itself for the rest of the call that got here
    }
}

void CDEditOperation::PushActiveSnap() {
    if (!m_snapManager) {
        return;
    }
    const TSnapSettings settings{1, 0, 1, 0};
    // Pop before push keeps a single context for this operation, however often the tools switch
    // between active and inactive snapping.
    m_snapManager->PopSnapContext(this);
    m_snapManager->PushSnapContext(this, m_view, m_helperView, m_drawParam ? m_drawParam->model : OdGsModelPtr(),
                                   &settings);
}

void CDEditOperation::PushInactiveSnap() {
    if (m_snapManager) {
        m_snapManager->PopSnapContext(this);
        m_snapManager->PushInactiveSnapContext(this);
    }
}

void CDEditOperation::ShowHint(const std::wstring& text) {
    ICadViewWndBase* wnd = ViewWnd();
    if (CViewOperateHint* hint = wnd ? wnd->GetOperateHint() : nullptr) {
        hint->SetHintText(text);
    }
}

void CDEditOperation::HideHint() {
    ICadViewWndBase* wnd = ViewWnd();
    if (CViewOperateHint* hint = wnd ? wnd->GetOperateHint() : nullptr) {
        hint->SetVisible(false);
    }
}

void CDEditOperation::FocusView() {
    if (ICadViewWndBase* wnd = ViewWnd()) {
        wnd->SetFocus();
    }
}

POINT CDEditOperation::CursorScreen() const {
    ICadViewWndBase* wnd = ViewWnd();
    return wnd ? wnd->GetCursorScreenPos() : POINT{0, 0};
}

OdGePoint3d CDEditOperation::SnapPoint() const {
    return m_snapManager ? m_snapManager->GetSnapPoint(m_view, nullptr) : OdGePoint3d();
}

void CDEditOperation::NotifyChanged(const std::vector<OdDbObjectId>& ids) {
    if (ICadViewWndBase* wnd = ViewWnd()) {
        wnd->OnEntitiesChangedById(ids);
    }
}

void CDEditOperation::OpenStep(std::unique_ptr<CInputHelperBase> helper) {
    m_popup = std::make_unique<CEditStepPopup>(std::move(helper));
    m_inStep = true;
    // Places the popup and its preview at the cursor at once, without waiting for the first mouse
    // move.
    m_popup->Follow(CursorScreen(), SnapPoint());
}

std::shared_ptr<std::vector<OdDbObjectId>> CDEditOperation::SelectedIds() const {
    // A copy made for the helper, so resetting m_selection later does not change what it shows.
    // Without a selection the list is empty, not null.
    return std::make_shared<std::vector<OdDbObjectId>>(m_selection ? m_selection->GetIds()
                                                                    : std::vector<OdDbObjectId>());
}

void CDEditOperation::CloseStep() {
    m_popup.reset();
    m_inStep = false;
}

void CDEditOperation::OnStepMouseMove() {
    if (m_popup) {
        m_popup->Follow(CursorScreen(), SnapPoint());
    }
}

// Cancelling a step returns to selecting and does not end the tool. The popup is closed before the
// selection is dropped, and the new selector comes last, once the old state is gone.
void CDEditOperation::CancelStep() {
    PushInactiveSnap();
    CloseStep();
    m_selection.reset();
    HideHint();
    FocusView();
    StartSelection();
}

void CDEditOperation::OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) {
    if (m_selector) {
        // The selector's callback may call EndSelection during this call; the local pointer keeps
        // the object alive until it returns. The same holds in the other handlers that forward
        // input.
        CDEntitySelectorPtr selector = m_selector;
        selector->OnMouseMove(msg, wParam, lParam, handled);
    } else if (m_inStep) {
        OnStepMouseMove();
        handled = 1;
    }
}

void CDEditOperation::OnMouseLeave(UINT, WPARAM, LPARAM, int&) {
    if (!m_selector && m_popup) {
        m_popup->HideWhenCursorLeaves();
    }
}

void CDEditOperation::OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) {
    if (m_selector) {
        CDEntitySelectorPtr selector = m_selector;
        selector->OnLButtonDown(msg, wParam, lParam, handled);
    } else if (m_inStep) {
        // A step is committed when the button goes down. The release is not used, so letting go of
        // the click that finished a selection does not commit the new step.
        OnStepCommit();
        handled = 1;
    }
}

void CDEditOperation::OnLButtonUp(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) {
    if (m_selector) {
        CDEntitySelectorPtr selector = m_selector;
        selector->OnLButtonUp(msg, wParam, lParam, handled);
    }
}

void CDEditOperation::OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) {
    if (m_selector) {
        CDEntitySelectorPtr selector = m_selector;
        selector->OnRButtonDown(msg, wParam, lParam, handled);
    } else if (m_inStep) {
        CancelStep();
        handled = 1;
    }
}

void CDEditOperation::OnKeyDown(UINT, WPARAM key, LPARAM, int& handled) {
    // Enter commits only in a step; while the selector is active the key is not acted on here.
    if (!m_selector && m_inStep && key == kEnterKey) {
        OnStepCommit();
        handled = 1;
    }
}

// With a selector its own answer counts; without one the operation is busy exactly while a step is
// open.
int CDEditOperation::IsBusy() {
    if (m_selector) {
        return m_selector->IsBusy();
    }
    return m_inStep ? 1 : 0;
}

void CDEditOperation::Cancel(int& handled) {
    if (m_selector) {
        CDEntitySelectorPtr selector = m_selector;
        selector->Cancel(handled);
    } else if (m_inStep) {
        CancelStep();
        handled = 1;
    }
}

HCURSOR CDEditOperation::GetCursor() {
    return m_selector ? m_selector->GetCursor() : m_cursor;
}

// ---- move ----

bool CDEntityMove::StartFromEditor(const TQZDraggerStartArgs& args) {
    Start(args.toolId, args.param, args.measureParam, args.layerIds);
    return true;
}

void CDEntityMove::Start(int toolId, std::shared_ptr<TQZDraggerDrawParam> param,
                         std::shared_ptr<CMeasureNormalParamMge> measure, std::vector<OdDbObjectId> layerFilter) {
    StartOperation(toolId, std::move(param), std::move(measure), GetDefaultSelectMode(), std::move(layerFilter));
}

CDEditOperation::TSelectionSetup CDEntityMove::SelectionSetup() const {
    TSelectionSetup s;
    // Block selection is offered for tool 130 alone; other tool ids using this class do without
    // it.
    s.offerBlock = GetToolId() == 130 ? 1 : 0;
    return s;
}

void CDEntityMove::OnEntitiesSelected(std::shared_ptr<CDSelectedEntities> selection) {
    if (!selection || selection->IsEmpty()) {
        return;
    }
    PushActiveSnap();
    // Must precede the test of m_selectMode, which it updates from the selector.
    EndSelection();
    m_selection = selection;
    // In mode 1 the centre of the entities' extents serves as the base point, so the user goes
    // straight to choosing the target.
    if (m_selectMode == 1) {
        EnterTargetStep(GetEntitiesExtentsCenter(m_view.get(), selection->GetIds()));
        return;
    }
    m_targetStep = false;
    OpenStep(std::make_unique<CCoordinateSelHelper>(CursorScreen(), SnapPoint(), ViewWnd(), L"指定基点:", m_drawParam));
    ShowHint(L"移动：点击左键指定或输入移动的基点，右键取消，ESC退出");
}

void CDEntityMove::EnterTargetStep(const OdGePoint3d& base) {
    m_base = base;
    m_targetStep = true;
    // The selection's copies follow the cursor from the base point until the click.
    OpenStep(std::make_unique<CCoordinateOffsetCalcHelper>(base, CursorScreen(), SnapPoint(), L"基点的位移:",
                                                           m_drawParam, m_measureParam, m_selection, 0));
    ShowHint(L"移动：点击左键指定移动的目标位置，右键取消，ESC退出");
}

// Called once per click or Enter: the first call turns the popup's point into the base and opens
// the target step, the second moves the entities.
void CDEntityMove::OnStepCommit() {
    if (!m_targetStep) {
        const OdGePoint3d base = m_popup ? m_popup->Accept() : OdGePoint3d(0, 0, 0);
        CloseStep();
        EnterTargetStep(base);
        return;
    }
    PushInactiveSnap();
    // The target is read from the popup and the ids from the selection before both are dropped
    // below.
    const OdGePoint3d target = m_popup ? m_popup->Accept() : m_base;
    const std::vector<OdDbObjectId> ids = m_selection ? m_selection->GetIds() : std::vector<OdDbObjectId>();
    CloseStep();
    m_selection.reset();
    m_targetStep = false;
    // A target equal to the base changes nothing, so no transformation is run and the view is not
    // notified. Base (10, 5, 0) and target (14, 2, 0) move the entities by (4, -3, 0).
    if (!target.isEqualTo(m_base)) {
        if (TransformEntities(Database(), ids, OdGeMatrix3d::translation(target - m_base))) {
            NotifyChanged(ids);
        }
    }
    HideHint();
    FocusView();
    StartSelection();
}

void CDEntityMove::CancelStep() {
    // Without this the flag would outlive the cancelled step; the base version knows nothing of
    // it.
    m_targetStep = false;
    CDEditOperation::CancelStep();
}

// ---- copy ----

bool CDEntityCopy::StartFromEditor(const TQZDraggerStartArgs& args) {
    Start(args.param, args.measureParam);
    return true;
}

void CDEntityCopy::Start(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> measure) {
    StartOperation(133, std::move(param), std::move(measure), GetDefaultSelectMode());
}

CDEditOperation::TSelectionSetup CDEntityCopy::SelectionSetup() const {
    TSelectionSetup s;
    s.kind = 3;
    return s;
}

void CDEntityCopy::OnEntitiesSelected(std::shared_ptr<CDSelectedEntities> selection) {
    if (!selection || selection->IsEmpty()) {
        return;
    }
    PushActiveSnap();
    EndSelection();
    m_selection = selection;
    // The copy also goes to the clipboard for a later paste; a failed write is the writer's to log.
    ICadViewWndBase* view = ViewWnd();
    CopySelectionToClipboardAsDwg(m_drawParam->database, selection, view ? view->GetHwnd() : nullptr);
    // Copy takes the centre as its base in all selection modes, so a single click places the copy.
    m_base = GetEntitiesExtentsCenter(m_view.get(), selection->GetIds());
    OpenStep(std::make_unique<CCopyEntityHelper>(m_base, CursorScreen(), SnapPoint(), L"粘贴的位置:", m_drawParam,
                                                 SelectedIds()));
    ShowHint(L"复制：点击左键指定粘贴的位置，右键取消，ESC退出");
}

// Leaves popup, selection and step open, so further clicks place more copies, each measured from
// the same base, until the user cancels.
void CDEntityCopy::OnStepCommit() {
    PushInactiveSnap();
    // Lets the helper take over a typed position before Accept reads the popup's point.
    if (auto* helper = m_popup ? m_popup->HelperAs<CCopyEntityHelper>() : nullptr) {
        helper->ApplyTypedPoint();
    }
    const OdGePoint3d target = m_popup ? m_popup->Accept() : OdGePoint3d(0, 0, 0);
    const std::vector<OdDbObjectId> ids = m_selection ? m_selection->GetIds() : std::vector<OdDbObjectId>();
    const bool moved = !target.isEqualTo(m_base);
    const OdGeMatrix3d matrix = OdGeMatrix3d::translation(target - m_base);
    OdDbDatabase* db = Database();
    std::vector<OdDbObjectId> made;
    // With base (10, 10, 0) and target (30, 15, 0) the clones are shifted by (20, 5, 0). A target
    // on the base passes no matrix, and the clones are still made, on top of the originals.
    const bool ok = RunRecordedChange(
        db, [&] { made = CloneIntoCurrentSpace(db, ids, moved ? &matrix : nullptr); },
        L"Copy entities exception:%s", L"Copy entities exception: Unknown exception is caught...");
    if (ok && !made.empty()) {
        NotifyChanged(made);
    }
}

void CDEntityCopy::CancelStep() {
    PushInactiveSnap();
    CloseStep();
    m_selection.reset();
    HideHint();
    StartSelection();
}

// ---- delete ----

bool CDEntityDelete::StartFromEditor(const TQZDraggerStartArgs& args) {
    Start(args.param, args.measureParam);
    return true;
}

void CDEntityDelete::Start(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> measure) {
    // Delete offers no single shape: a configured single-shape mode starts free.
    const int mode = GetDefaultSelectMode();
    StartOperation(132, std::move(param), std::move(measure), mode == 1 ? 0 : mode);
}

CDEditOperation::TSelectionSetup CDEntityDelete::SelectionSetup() const {
    TSelectionSetup s;
    s.kind = 2;
    s.offerSingle = 0;
    // StartSelection then connects entitiesAdded, so picks arrive in OnEntitiesAdded while the
    // selector keeps running.
    s.wantsFinished = false;
    s.litSelection = false;  // what is picked is erased at once
    return s;
}

void CDEntityDelete::OnEntitiesAdded(const std::vector<OdDbObjectId>& ids) {
    if (m_selector) {
        if (std::shared_ptr<CDSelectedEntities> selection = m_selector->GetSelection()) {
            // Emptied before the erase, so the selection no longer refers to entities that are
            // about to go. The selector is not ended, and the next pick deletes again.
            selection->Clear();
        }
    }
    const bool ok = RunRecordedChange(
        Database(),
        [&] { EraseEntities(ids); },
        L"Delete entities exception:%s", L"Delete entities exception: Unknown exception is caught...");
    if (ok) {
        if (ICadViewWndBase* wnd = ViewWnd()) {
            // The ids belong to entities just erased, so the view is told of the change with an
            // empty list.
            std::vector<OdDbEntityPtr> none;
            wnd->OnEntitiesChanged(none);
        }
    }
}

// ---- scale, rotate, mirror ----

bool CDEntityTransformOp::StartFromEditor(const TQZDraggerStartArgs& args) {
    StartOperation(args.toolId, args.param, args.measureParam, GetDefaultSelectMode());
    return true;
}

CDEditOperation::TSelectionSetup CDEntityTransformOp::SelectionSetup() const {
    return TSelectionSetup{};
}

// Scale, rotate and mirror share these two steps, a base point and then a value. Mode 1 skips the
// first by taking the extents' centre.
void CDEntityTransformOp::OnEntitiesSelected(std::shared_ptr<CDSelectedEntities> selection) {
    if (!selection || selection->IsEmpty()) {
        return;
    }
    if (SnapsInValueStep()) {
        PushActiveSnap();
    }
    EndSelection();
    m_selection = selection;
    if (m_selectMode == 1) {
        m_base = GetEntitiesExtentsCenter(m_view.get(), selection->GetIds());
        m_valueStep = true;
        EnterValueStep();
        return;
    }
    // A tool that does not snap in its value step gets active snapping just for the point step.
    // The decision waits for EndSelection because in mode 1 there is no point step.
    if (!SnapsInValueStep()) {
        PushActiveSnap();
    }
    m_valueStep = false;
    OpenStep(std::make_unique<CCoordinateSelHelper>(CursorScreen(), SnapPoint(), ViewWnd(), PointLabel(), m_drawParam));
    ShowHint(PointPrompt());
}

void CDEntityTransformOp::OnStepCommit() {
    if (!m_valueStep) {
        m_base = m_popup ? m_popup->Accept() : OdGePoint3d(0, 0, 0);
        CloseStep();
        // The point is taken, so snapping is switched off unless the value step needs it too.
        if (!SnapsInValueStep()) {
            PushInactiveSnap();
        }
        m_valueStep = true;
        EnterValueStep();
        return;
    }
    if (SnapsInValueStep()) {
        PushInactiveSnap();
    }
    const std::vector<OdDbObjectId> ids = m_selection ? m_selection->GetIds() : std::vector<OdDbObjectId>();
    // Commit reads the value from the popup, so it must run before CloseStep. The tools' versions
    // close the step themselves before changing the drawing, which makes the call below a harmless
    // repeat.
    Commit(ids);
    CloseStep();
    m_selection.reset();
    m_valueStep = false;
    HideHint();
    FocusView();
    StartSelection();
}

void CDEntityTransformOp::CancelStep() {
    // Worked out before m_valueStep is cleared, as it depends on it. The point step snaps in all
    // three tools; the value step only where SnapsInValueStep says so.
    const bool snapping = !m_valueStep || SnapsInValueStep();
    m_valueStep = false;
    // Here the inactive context is already in place, so this path does the base version's work
    // without pushing it again.
    if (!snapping) {
        CloseStep();
        m_selection.reset();
        HideHint();
        FocusView();
        StartSelection();
        return;
    }
    CDEditOperation::CancelStep();
}

const wchar_t* CDEntityScale::PointPrompt() const {
    return L"缩放：点击左键指定或输入缩放的基点，右键取消，ESC退出";
}

void CDEntityScale::EnterValueStep() {
    double width = 0, height = 0;
    // The size of the selection goes to the helper along with the base; without a selection it is
    // measured from an empty list.
    GetEntitiesExtentsSize(m_view.get(), m_selection ? m_selection->GetIds() : std::vector<OdDbObjectId>(), width,
                           height);
    OpenStep(std::make_unique<CScaleEntityHelper>(m_base, CursorScreen(), SnapPoint(), m_drawParam, width, height,
                                                  SelectedIds()));
    ShowHint(L"缩放：指定缩放倍数，右键取消，ESC退出");
}

void CDEntityScale::Commit(const std::vector<OdDbObjectId>& ids) {
    double ratio = 1;
    if (m_popup) {
        // Called for its effect, taking in a typed factor; the point it returns is of no use here.
        m_popup->Accept();
        if (auto* wnd = m_popup->As<CDPIScaleRatioWnd>()) {
            ratio = wnd->GetFactor();
        }
    }
    // Zero, near zero and negative factors count as 1, which means no change: both 0 and -2 leave
    // the entities as they are.
    if (ratio < 0 || std::fabs(ratio) <= 1e-10) {
        ratio = 1;
    }
    // Closes the popup before the entities change; the base class has already copied their ids.
    CloseStep();
    // Factor 2 about (10, 10, 0) moves the point (12, 11, 0) to (14, 12, 0); the base itself stays
    // put.
    if (std::fabs(ratio - 1) > 1e-10 && TransformEntities(Database(), ids, OdGeMatrix3d::scaling(ratio, m_base))) {
        NotifyChanged(ids);
    }
}

const wchar_t* CDEntityRotate::PointPrompt() const {
    return L"旋转：点击左键指定或输入旋转的基点，右键取消，ESC退出";
}

void CDEntityRotate::EnterValueStep() {
    TRubberBandOption band;
    band.showDashLine = 1;
    band.showLength = 0;
    OpenStep(std::make_unique<CRotateEntityHelper>(m_base, CursorScreen(), SnapPoint(), L"指定旋转角度:", m_drawParam,
                                                   m_measureParam, band, SelectedIds()));
    ShowHint(L"旋转：指定旋转的角度，右键取消，ESC退出");
}

void CDEntityRotate::Commit(const std::vector<OdDbObjectId>& ids) {
    double angle = 0;
    OdGeVector3d axis = OdGeVector3d::kZAxis;
    if (m_popup) {
        // The helper takes over a typed angle first, then Accept settles the window, and only then
        // are angle and axis read.
        if (auto* helper = m_popup->HelperAs<CRotateEntityHelper>()) {
            helper->ApplyTypedAngle();
        }
        m_popup->Accept();
        if (auto* wnd = m_popup->As<CDPIAngleWnd>()) {
            angle = wnd->GetAngleRadians();
            axis = wnd->GetRotationAxis();
        }
    }
    CloseStep();
    // Without a popup or an angle window the angle stays 0, and the entities are not touched. The
    // angle is in radians: about the Z axis through the origin, pi/2 takes (1, 0, 0) to (0, 1, 0).
    if (std::fabs(angle) > 1e-10 && TransformEntities(Database(), ids, OdGeMatrix3d::rotation(angle, axis, m_base))) {
        NotifyChanged(ids);
    }
}

const wchar_t* CDEntityMirror::PointPrompt() const {
    return L"镜像：点击左键指定或输入镜像线第一点，右键取消，ESC退出";
}

void CDEntityMirror::EnterValueStep() {
    TRubberBandOption band;
    band.showDashLine = 1;
    // The first point of the mirror line is the base, so this step asks for the second and
    // previews the mirrored entities against it.
    OpenStep(std::make_unique<CMirrorEntityHelper>(m_base, CursorScreen(), SnapPoint(), L"第一点的位移:", L"指定第二点",
                                                   m_drawParam, m_measureParam, band, SelectedIds()));
    ShowHint(L"镜像：指定镜像线第二点，右键取消，ESC退出");
}

void CDEntityMirror::Commit(const std::vector<OdDbObjectId>& ids) {
    const OdGePoint3d second = m_popup ? m_popup->Accept() : OdGePoint3d(0, 0, 0);
    CloseStep();
    // Two equal points define no mirror line, so the commit ends without a change.
    if (second.isEqualTo(m_base)) {
        return;
    }
    OdDbDatabase* db = Database();
    const OdGeVector3d normal = CurrentUcsNormal(db);
    const OdGeVector3d along = second - m_base;
    // The mirror plane holds the line and stands upright on the user coordinate system. For a line
    // from (0, 0, 0) to (0, 5, 0) with normal Z it is the plane x = 0, and (3, 1, 0) goes to (-3,
    // 1, 0).
    const OdGePlane plane(m_base, along, normal.isZeroLength() ? OdGeVector3d::kZAxis : normal);
    auto made = std::make_shared<std::vector<OdDbObjectId>>();
    // Unlike the other transformations this one passes a list to be filled, and the view is told
    // of the ids in it, not of the selected ones.
    if (TransformEntities(db, ids, OdGeMatrix3d::mirroring(plane), made)) {
        NotifyChanged(*made);
    }
}

// Registers the concrete tools, among them the explode tool implemented elsewhere. A tool added
// here needs its counterpart in the function below.
void RegisterEditOperationClasses() {
    CDEntityMove::rxInit();
    CDEntityDelete::rxInit();
    CDEntityCopy::rxInit();
    CDEntityScale::rxInit();
    CDEntityRotate::rxInit();
    CDEntityExplode::rxInit();
    CDEntityMirror::rxInit();
}

// Removes the classes in the reverse order of their registration.
void UnregisterEditOperationClasses() {
    CDEntityMirror::rxUninit();
    CDEntityExplode::rxUninit();
    CDEntityRotate::rxUninit();
    CDEntityScale::rxUninit();
    CDEntityCopy::rxUninit();
    CDEntityDelete::rxUninit();
    CDEntityMove::rxUninit();
}
