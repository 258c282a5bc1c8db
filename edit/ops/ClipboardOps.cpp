#include "edit/ops/ClipboardOps.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/DebugLog.h"
#include "app/PathHelpers.h"
#include "app/StringHelpers.h"
#include "edit/input/PasteTextHook.h"
#include "edit/input/TransformHelpers.h"
#include "edit/ops/ClipboardWriter.h"
#include "edit/ops/EntityTransform.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbIdMapping.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbXref.h"
#include "kit/ge/GeExtents3d.h"
#include "platform/core/GlobalMemory.h"
#include "platform/win/WinUser.h"
#include "view/CadViewWndBase.h"
#include "view/SnapManager.h"
#include "view/tools/ClipboardDwgRecord.h"

ODRX_CONS_DEFINE_MEMBERS(CDEntityCopyToCB, CDEditOperation)
ODRX_CONS_DEFINE_MEMBERS(CDEntityCut, CDEntityCopyToCB)
ODRX_CONS_DEFINE_MEMBERS(CDEntityPaste, CDEditOperation)
ODRX_CONS_DEFINE_MEMBERS(CDDatabaseInsert, CDEntityPaste)

namespace {

const wchar_t kCopiedHint[] = L"图形已复制到剪切板，请点击‘粘贴(Ctrl+V)’按钮";
const wchar_t kCopyFailedHint[] = L"图形复制到剪切板失败";
const wchar_t kNothingToPaste[] = L"剪切板未发现有拷贝的图形";
const wchar_t kPastePrompt[] = L"粘贴：点击左键指定粘贴的位置，右键取消，ESC退出";
const wchar_t kPasteLabel[] = L"粘贴的位置:";
constexpr int kHintSuccess = 0;
constexpr int kHintWarning = 1;
constexpr int kHintError = 2;

// The clipboard's text: UTF-16 first, else 8-bit text in the system code page. Each block is read
// only within its own size.
std::wstring ReadClipboardText(HWND owner) {
    std::wstring text;
    if (!::OpenClipboard(owner)) {
        return text;
    }
    if (HANDLE h = ::GetClipboardData(CF_UNICODETEXT)) {
        const std::size_t size = ::GlobalSize(HGLOBAL(h));
        if (const auto* p = static_cast<const wchar_t*>(::GlobalLock(HGLOBAL(h)))) {
            const std::size_t n = size / sizeof(wchar_t);
            text.assign(p, std::find(p, p + n, L'\0'));
            ::GlobalUnlock(HGLOBAL(h));
        }
    } else if (HANDLE h8 = ::GetClipboardData(CF_TEXT)) {
        const std::size_t size = ::GlobalSize(HGLOBAL(h8));
        if (const auto* p = static_cast<const char*>(::GlobalLock(HGLOBAL(h8)))) {
            text = AnsiToWide(std::string(p, std::find(p, p + size, '\0')));
            ::GlobalUnlock(HGLOBAL(h8));
        }
    }
    ::CloseClipboard();
    return text;
}

OdGePoint3d ExtentsCentre(const OdGeExtents3d& e) {
    return OdGePoint3d((e.minPoint().x + e.maxPoint().x) / 2, (e.minPoint().y + e.maxPoint().y) / 2,
                       (e.minPoint().z + e.maxPoint().z) / 2);
}

}  // namespace

bool IsPastableDrawingFile(const std::wstring& path) {
    if (path.empty()) {
        return false;
    }
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(path), ec) && !ec;
}

// ---------------------------------------------------------------------------------------------------
// Copy to clipboard and cut

bool CDEntityCopyToCB::StartFromEditor(const TQZDraggerStartArgs& args) {
    Start(args.param, args.measureParam);
    return true;
}

void CDEntityCopyToCB::Start(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> measure) {
    StartOperation(isA() == CDEntityCut::desc() ? 135 : 134, std::move(param), std::move(measure),
                   GetDefaultSelectMode());
}

CDEditOperation::TSelectionSetup CDEntityCopyToCB::SelectionSetup() const {
    TSelectionSetup s;
    s.kind = 3;
    return s;
}

void CDEntityCopyToCB::OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) {
    // The right button finishes a selection (and so copies it); the editor then ends the tool.
    if (m_selector) {
        CDEntitySelectorPtr selector = m_selector;
        selector->OnRButtonDown(msg, wParam, lParam, handled);
    }
    handled = 0;
}

bool CDEntityCopyToCB::CopyToClipboard(const std::shared_ptr<CDSelectedEntities>& selection) {
    EndSelection();
    ICadViewWndBase* wnd = ViewWnd();
    const int copied = CopySelectionToClipboardAsDwg(m_drawParam ? m_drawParam->database : OdDbDatabasePtr(), selection,
                                                     wnd ? wnd->GetHwnd() : nullptr);
    return copied != 0;
}

void CDEntityCopyToCB::OnEntitiesSelected(std::shared_ptr<CDSelectedEntities> selection) {
    if (!selection || selection->IsEmpty()) {
        return;
    }
    const bool ok = CopyToClipboard(selection);
    if (ICadViewWndBase* wnd = ViewWnd()) {
        wnd->ShowOperateHintBox(ok ? kCopiedHint : kCopyFailedHint, ok ? kHintSuccess : kHintError);
    }
}

bool CDEntityCut::StartFromEditor(const TQZDraggerStartArgs& args) {
    Start(args.param, args.measureParam);
    return true;
}

CDEditOperation::TSelectionSetup CDEntityCut::SelectionSetup() const {
    TSelectionSetup s;
    s.kind = 4;
    return s;
}

void CDEntityCut::OnEntitiesSelected(std::shared_ptr<CDSelectedEntities> selection) {
    if (!selection || selection->IsEmpty()) {
        return;
    }
    const std::vector<OdDbObjectId> ids = selection->GetIds();
    ICadViewWndBase* wnd = ViewWnd();
    if (!CopyToClipboard(selection)) {
        if (wnd) {
            wnd->ShowOperateHintBox(kCopyFailedHint, kHintError);
        }
        return;
    }
    selection->Clear();
    // One undo step erases them all; an entity that cannot be opened for write stays.
    std::vector<OdDbObjectId> erased;
    OdDbDatabase* db = Database();
    const bool ok = RunRecordedChange(
        db,
        [&] {
            for (const OdDbObjectId& id : ids) {
                OdDbObjectPtr obj;
                try {
                    obj = id.openObject(OdDb::kForWrite);
                } catch (const OdError&) {
                    obj.release();
                }
                if (obj && obj->erase(true) == eOk) {
                    erased.push_back(id);
                }
            }
        },
        L"Cut entities exception:%s", L"Cut entities exception: Unknown exception is caught...");
    if (ok && !erased.empty() && wnd) {
        wnd->OnEntitiesChangedById(erased);
    }
    if (wnd) {
        wnd->ShowOperateHintBox(kCopiedHint, kHintSuccess);
    }
}

// ---------------------------------------------------------------------------------------------------
// Paste

CDEntityPaste::CDEntityPaste() = default;

CDEntityPaste::~CDEntityPaste() {
    m_helper.reset();
    RemovePreviewBlock();
    m_previewText.release();
    if (m_snapManager) {
        m_snapManager->PopSnapContext(this);
    }
    HideHint();
    FocusView();
}

bool CDEntityPaste::StartFromEditor(const TQZDraggerStartArgs& args) { return Start(args.param, args.measureParam); }

void CDEntityPaste::StartFrame(int toolId, std::shared_ptr<TQZDraggerDrawParam> param,
                               std::shared_ptr<CMeasureNormalParamMge> measure) {
    InitWithParam(toolId, param);
    m_drawParam = std::move(param);
    m_measureParam = std::move(measure);
    if (m_snapManager) {
        m_snapManager->PushInactiveSnapContext(this);
    }
    m_cursor = CrossCursor();
    if (ICadViewWndBase* wnd = ViewWnd()) {
        wnd->SetViewCursor(m_cursor);
    }
}

bool CDEntityPaste::Start(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> measure) {
    StartFrame(138, std::move(param), std::move(measure));
    m_path = GetClipboardDwgFilePath();
    if (!m_path.empty() && StartDrawing(kPreviewBlockName, false, kPasteLabel, kPastePrompt)) {
        return true;
    }
    if (m_path.empty() && StartText()) {
        return true;
    }
    if (ICadViewWndBase* wnd = ViewWnd()) {
        wnd->ShowOperateHintBox(kNothingToPaste, kHintWarning);
    }
    return false;
}

bool CDEntityPaste::StartDrawing(const wchar_t* blockName, bool baseAtLowerLeft, const wchar_t* label,
                                 const wchar_t* prompt) {
    OdDbDatabase* db = Database();
    if (!db) {
        return false;
    }
    // Only an existing regular file: a record naming a device or a pipe is not read.
    if (!IsPastableDrawingFile(m_path)) {
        LogDebugLine(L"Paste: the clipboard names no drawing file we can read");
        return false;
    }
    try {
        m_previewBlock = odDbAttachXref(db, blockName, OdString(m_path.c_str()), false);
    } catch (const OdError& e) {
        LogDebugLine(L"Paste: attaching the clipboard drawing failed:[%ls]", e.description().c_str());
        m_previewBlock = OdDbObjectId();
    }
    if (m_previewBlock.isNull()) {
        return false;
    }
    OdDbBlockTableRecordPtr block;
    if (odDbResolveXref(db, m_previewBlock) == eOk) {
        block = OdDbBlockTableRecord::cast(m_previewBlock.openObject().get());
    }
    if (!block || block->xrefStatus() != OdDb::kXrfResolved) {
        RemovePreviewBlock();
        return false;
    }
    OdGeExtents3d extents;
    for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
        OdDbEntityPtr ent = it->entity();
        OdGeExtents3d e;
        if (ent && ent->getGeomExtents(e) == eOk) {
            extents.addExt(e);
        }
    }
    OdGePoint3d base;
    if (extents.isValidExtents()) {
        base = baseAtLowerLeft ? extents.minPoint() : ExtentsCentre(extents);
    }
    OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
    ref->setDatabaseDefaults(db);
    ref->setNormal(OdGeVector3d::kZAxis);
    ref->setRotation(0);
    ref->setPosition(OdGePoint3d());
    ref->setScaleFactors(OdGeScale3d(1, 1, 1));
    ref->setBlockTableRecord(m_previewBlock);
    m_previewRef = ref;
    StartPlacement(base, m_previewRef, label, prompt);
    return true;
}

bool CDEntityPaste::StartText() {
    ICadViewWndBase* wnd = ViewWnd();
    const std::wstring text = ReadClipboardText(wnd ? wnd->GetHwnd() : nullptr);
    if (text.empty()) {
        return false;
    }
    m_previewText = MakePasteText(m_drawParam->database, wnd ? wnd->GetTextStyleCacheMge() : nullptr, m_measureParam,
                                  text);
    if (!m_previewText) {
        return false;
    }
    OdGeExtents3d extents;
    const OdGePoint3d base =
        m_previewText->getGeomExtents(extents) == eOk ? ExtentsCentre(extents) : OdGePoint3d();
    StartPlacement(base, m_previewText, kPasteLabel, kPastePrompt);
    return true;
}

void CDEntityPaste::StartPlacement(const OdGePoint3d& base, OdDbEntityPtr preview, const wchar_t* label,
                                   const wchar_t* prompt) {
    ICadViewWndBase* wnd = ViewWnd();
    const POINT screen = wnd ? wnd->GetCursorScreenPos() : POINT{};
    std::int32_t kind = 0;
    const OdGePoint3d at = m_snapManager ? m_snapManager->GetSnapPoint(m_view, &kind) : OdGePoint3d();
    m_helper = std::make_unique<CCopyEntityHelper>(base, screen, at, label, m_drawParam, std::move(preview));
    m_helper->OnMouseMove(screen, at);
    ShowHint(prompt);
}

void CDEntityPaste::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    if (!m_helper) {
        return;
    }
    ICadViewWndBase* wnd = ViewWnd();
    std::int32_t kind = 0;
    const OdGePoint3d at = m_snapManager ? m_snapManager->GetSnapPoint(m_view, &kind) : OdGePoint3d();
    m_helper->OnMouseMove(wnd ? wnd->GetCursorScreenPos() : POINT{}, at);
    handled = 1;
}

void CDEntityPaste::OnMouseLeave(UINT, WPARAM, LPARAM, int&) {
    if (m_helper && m_helper->GetPopup()) {
        m_helper->GetPopup()->HideWhenCursorLeaves();
    }
}

void CDEntityPaste::OnLButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    if (m_helper) {
        Commit();
        handled = 1;
    }
}

void CDEntityPaste::OnLButtonUp(UINT, WPARAM, LPARAM, int&) {}

void CDEntityPaste::OnRButtonDown(UINT, WPARAM, LPARAM, int& handled) { handled = 0; }

void CDEntityPaste::OnKeyDown(UINT, WPARAM key, LPARAM, int& handled) {
    if (m_helper && key == VK_RETURN) {
        Commit();
        handled = 1;
    }
}

int CDEntityPaste::IsBusy() { return m_helper ? 1 : 0; }

void CDEntityPaste::Cancel(int& handled) {
    PushInactiveSnap();
    m_helper.reset();
    HideHint();
    FocusView();
    handled = 1;
}

void RemoveTemporaryReferenceBlock(OdDbDatabase* db, const OdDbObjectId& block) {
    if (!db || block.isNull()) {
        return;
    }
    try {
        odDbUnloadXref(db, block);
        odDbDetachXref(db, block);
    } catch (const OdError& e) {
        LogDebugLine(L"Removing a temporary reference failed:[%ls]", e.description().c_str());
    }
}

void CDEntityPaste::RemovePreviewBlock() {
    m_previewRef.release();
    RemoveTemporaryReferenceBlock(Database(), m_previewBlock);
    m_previewBlock = OdDbObjectId();
}

void CDEntityPaste::Commit() {
    PushInactiveSnap();
    m_helper->ApplyTypedPoint();
    const OdGePoint3d base = m_helper->GetBase();
    const OdGePoint3d target =
        m_helper->GetPopup() ? m_helper->ResultPoint(m_helper->GetCurrentPoint()) : m_helper->GetCurrentPoint();
    m_helper.reset();
    if (m_previewRef) {
        RemovePreviewBlock();
        PlaceDrawing(base, target);
    } else if (m_previewText) {
        // The helper moved the text itself: it stands where it goes.
        AddPastedText();
    }
    HideHint();
    FocusView();
    m_finished = 1;
}

void CDEntityPaste::PlaceDrawing(const OdGePoint3d& base, const OdGePoint3d& target) {
    OdDbDatabase* db = Database();
    if (!db || !IsPastableDrawingFile(m_path)) {
        return;
    }
    OdDbDatabasePtr source = odDbCreateDatabase(false);
    if (source->readFile(OdString(m_path.c_str())) != eOk) {
        return;
    }
    const OdGeMatrix3d move = OdGeMatrix3d::translation(target - base);
    const bool ok = RunRecordedChange(
        db,
        [&] {
            OdDbObjectIdArray ids;
            OdDbBlockTableRecordPtr space = OdDbBlockTableRecord::cast(source->getModelSpaceId().safeOpenObject().get());
            for (OdDbObjectIteratorPtr it = space->newIterator(); !it->done(); it->step()) {
                ids.push_back(it->objectId());
            }
            OdDbIdMapping map;
            source->wblockCloneObjects(ids, db->getModelSpaceId(), map, OdDb::kDrcIgnore);
            for (const OdDbObjectId& id : ids) {
                const OdDbObjectId made = map.lookup(id);
                if (OdDbEntityPtr ent = OdDbEntity::cast(made.isNull() ? nullptr : made.openObject(OdDb::kForWrite).get())) {
                    ent->transformBy(move);
                }
            }
        },
        L"Paste entities exception:%s", L"Paste entities exception: Unknown exception is caught...");
    if (ok) {
        if (ICadViewWndBase* wnd = ViewWnd()) {
            std::vector<OdDbEntityPtr> none;
            wnd->OnEntitiesChanged(none);
        }
    }
}

void CDEntityPaste::AddPastedText() {
    OdDbDatabase* db = Database();
    OdDbEntityPtr text = m_previewText;
    m_previewText.release();
    if (!db || !text) {
        return;
    }
    OdDbObjectId made;
    const bool ok = RunRecordedChange(
        db,
        [&] {
            OdDbBlockTableRecordPtr space = OdDbBlockTableRecord::cast(CurrentSpaceId(db).safeOpenObject(OdDb::kForWrite).get());
            if (space) {
                made = space->appendOdDbEntity(text);
            }
        },
        L"Add entity error:name:AcDbText[%s]", L"Add entity error:name:AcDbText: Unknown exception is caught...");
    if (ok && !made.isNull()) {
        if (ICadViewWndBase* wnd = ViewWnd()) {
            wnd->OnEntitiesChangedById({made});
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Insert

bool CDDatabaseInsert::StartFromEditor(const TQZDraggerStartArgs& args) { return Start(args.param, args.measureParam); }

bool CDDatabaseInsert::Start(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> measure,
                             std::wstring file) {
    StartFrame(137, std::move(param), std::move(measure));
    ICadViewWndBase* wnd = ViewWnd();
    m_path = !file.empty() ? std::move(file) : (wnd ? wnd->BrowseCadFiles() : std::wstring());
    if (m_path.empty()) {
        return false;
    }
    if (StartDrawing(kPreviewBlockName, true, L"插入的位置:", L"插入图块：点击左键指定插入的位置，右键取消，ESC退出")) {
        return true;
    }
    if (wnd) {
        wnd->ShowMessageBox(L"插入图块失败", L"打开待插入图纸失败！", false);
    }
    return false;
}

std::wstring CDDatabaseInsert::MakeInsertBlockName(OdDbDatabase* db) {
    std::wstring name = L"QZIBlk-" + CreateGuidString();
    OdSmartPtr<OdDbSymbolTable> table =
        db ? OdDbSymbolTable::cast(db->getBlockTableId().openObject().get()) : OdSmartPtr<OdDbSymbolTable>();
    if (!table || !table->has(OdString(name.c_str()))) {
        return name;
    }
    name += L"-0";
    for (int i = 0, digit = 98; i < 99 && table->has(OdString(name.c_str())); ++i, --digit) {
        name += wchar_t(L'0' + ((digit % 10) + 10) % 10);
    }
    return name;
}

bool CDDatabaseInsert::InsertDrawingAt(const OdGePoint3d& base, const OdGePoint3d& target) {
    OdDbDatabase* db = Database();
    if (!db || !IsPastableDrawingFile(m_path)) {
        return false;
    }
    OdDbDatabasePtr source = odDbCreateDatabase(false);
    if (source->readFile(OdString(m_path.c_str())) != eOk) {
        return false;
    }
    const std::wstring name = MakeInsertBlockName(db);
    OdDbObjectId made;
    const bool ok = RunRecordedChange(
        db,
        [&] {
            OdDbBlockTableRecordPtr space =
                OdDbBlockTableRecord::cast(CurrentSpaceId(db).safeOpenObject(OdDb::kForWrite).get());
            if (!space) {
                throw OdError(eNotThatKindOfClass);
            }
            const OdDbObjectId block = db->insert(OdString(name.c_str()), source.get(), true);
            OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
            ref->setDatabaseDefaults(db);
            ref->setNormal(OdGeVector3d::kZAxis);
            ref->setRotation(0);
            ref->setPosition(OdGePoint3d() + (target - base));
            ref->setScaleFactors(OdGeScale3d(1, 1, 1));
            ref->setBlockTableRecord(block);
            made = space->appendOdDbEntity(ref);
        },
        L"Paste entities exception:%s", L"Paste entities exception: Unknown exception is caught...");
    if (ok && !made.isNull()) {
        if (ICadViewWndBase* wnd = ViewWnd()) {
            wnd->OnEntitiesChangedById({made});
        }
    }
    return ok && !made.isNull();
}

void CDDatabaseInsert::PlaceDrawing(const OdGePoint3d& base, const OdGePoint3d& target) {
    if (!InsertDrawingAt(base, target)) {
        if (ICadViewWndBase* wnd = ViewWnd()) {
            wnd->ShowMessageBox(L"插入图块失败", L"插入图块失败！", false);
        }
    }
}

void RegisterClipboardOpClasses() {
    CDEntityCopyToCB::rxInit();
    CDEntityCut::rxInit();
    CDEntityPaste::rxInit();
    CDDatabaseInsert::rxInit();
}

void UnregisterClipboardOpClasses() {
    CDDatabaseInsert::rxUninit();
    CDEntityPaste::rxUninit();
    CDEntityCut::rxUninit();
    CDEntityCopyToCB::rxUninit();
}
