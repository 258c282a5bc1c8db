// The view's commands for the tool bar, the selector bar and the menus: tool buttons, the layer
// commands and undo/redo. The layer edits themselves are the layer cache's; here is what each
// command asks, in which order, and what it tells the user.
#include <string>

#include "app/DebugLog.h"
#include "app/PathHelpers.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/runtime/OdError.h"
#include "kithost/CadLayerCacheMge.h"
#include "platform/core/Path.h"
#include "view/BusyCursor.h"
#include "view/CadEditor.h"
#include "view/CadView.h"
#include "view/MeasureHooks.h"

namespace {

// The kit records changes only while recording is on; the view keeps it as it found it between steps.
class TUndoRecording {
public:
    // The db must not be null: it is asked for its state right here, and the raw pointer is used
    // again in the destructor, so the database has to outlive this object.
    explicit TUndoRecording(OdDbDatabase* db) : m_db(db), m_wasDisabled(db->isUndoRecordingDisabled()) {
        // Recording that is already on is left alone, which also makes nesting harmless: an inner
        // instance finds it on and does not switch it off under the outer one.
        if (m_wasDisabled) {
            m_db->disableUndoRecording(false);
        }
    }
    // Being a destructor, this also runs when the edit throws or the function returns early.
    ~TUndoRecording() {
        if (m_wasDisabled) {
            m_db->disableUndoRecording(true);
        }
    }
    // A copy would switch recording off at its own end while the first object still relies on it.
    TUndoRecording(const TUndoRecording&) = delete;
    TUndoRecording& operator=(const TUndoRecording&) = delete;

private:
    OdDbDatabase* m_db;
    bool m_wasDisabled;
};

// For a layer named A, the prefix 图层 and some suffix this gives 图层“A” followed by the suffix; an
// empty name leaves an empty pair of quotes.
std::wstring Quoted(const wchar_t* before, const std::wstring& name, const wchar_t* after) {
    return std::wstring(before) + L"\u201C" + name + L"\u201D" + after;
}

}  // namespace

// Works as a switch: the id of the running tool stops it, any other id starts that tool. With 105
// running, 105 ends in FlushAndCancel and 106 goes on to StartTool.
void CCadView::ToolCommand(int toolId) {
    auto* editor = dynamic_cast<CCadEditor*>(m_editor.get());
    if (!editor) {
        return;
    }
    // Comes before the test below, so it happens whether the command then stops a tool or starts
    // one.
    CloseToolWindows(true);
    // Tool 1 is exempt from the switch: asking for it while it runs starts it again.
    if (editor->GetActiveToolId() == toolId && toolId != 1) {
        FlushAndCancel();
        return;
    }
    AdvanceOperationStamp();
    try {
        editor->StartTool(toolId);
    } catch (const OdError& e) {
        // The editor has already brought pan back; the error stays in the log.
        LogDebugLine(L"Start tool %d failed:%ls", toolId, e.description().c_str());
    }
}

// Differs from ToolCommand in its last step. StartMeasureTool advances the operation stamp and
// catches the kit's error itself, so neither is done here; for 102 it then opens the normal
// settings window in mode 1.
void CCadView::MeasureToolCommand(int toolId) {
    auto* editor = dynamic_cast<CCadEditor*>(m_editor.get());
    if (!editor) {
        return;
    }
    CloseToolWindows(true);
    // A second click on the running tool's button stops it; the pan tool starts again.
    if (editor->GetActiveToolId() == toolId && toolId != 1) {
        FlushAndCancel();
        return;
    }
    // Starting the tool also opens the settings window that belongs to it.
    StartMeasureTool(toolId);
}

void CCadView::SetCurrentLayer(const OdDbObjectId& id) {
    // Called for its effect on m_layerCache, which the next line tests and the rest of the method
    // uses.
    GetLayerCacheMge();
    if (!m_layerCache) {
        return;
    }
    // The record serves as an existence check: an id the cache does not know ends the command
    // without a message.
    auto record = m_layerCache->GetLayerData(id);
    if (!record) {
        return;
    }
    const std::wstring name = m_layerCache->GetLayerName(id);
    // A frozen layer cannot be the current one, so the thaw has to succeed before SetCurrentLayer
    // is tried. If the user declines, nothing has been changed yet.
    if (m_layerCache->IsLayerFrozen(id)) {
        if (!ShowConfirmBox(L"设置当前图层",
                            Quoted(L"图层", name, L"已被冻结，无法置为当前图层，是否自动解冻？"), true)) {
            return;
        }
        if (!m_layerCache->SetLayerFrozen(id, 0)) {
            ShowMessageBox(L"解冻失败", Quoted(L"图层", name, L"解冻失败!"), false);
            return;
        }
    }
    if (m_layerCache->SetCurrentLayer(id)) {
        ShowOperateHintBox(Quoted(L"图层", name, L"已被置为当前图层"), 0);
    } else {
        ShowMessageBox(L"设置当前图层失败", Quoted(L"图层", name, L"置为当前图层失败"), false);
    }
}

namespace {

// The edit returns nonzero for success, and that alone picks between the passing hint and the
// message box. A null cache ends the command silently, before the edit could use it.
template <class Fn>
void AllLayersCommand(CCadView* view, CCadLayerCacheMge* cache, Fn&& edit, const wchar_t* success,
                      const wchar_t* title, const wchar_t* failure) {
    if (!cache) {
        return;
    }
    OdDbDatabase* db = cache->database();
    int ok = 0;
    // The block ends before either message is shown, so the recording state is back to what it was
    // while the user reads it.
    if (db) {
        // One undo step for the whole command.
        TUndoRecording recording(db);
        // Needs recording switched on by the line above; one later Undo then takes back the change
        // to all layers together.
        db->startUndoRecord();
        ok = edit();
    } else {
        // Without a database there is nothing to record into, but the edit still runs and its
        // result is still reported.
        ok = edit();
    }
    if (ok) {
        view->ShowOperateHintBox(success, 0);
    } else {
        view->ShowMessageBox(title, failure, false);
    }
}

}  // namespace

void CCadView::DeleteAllMarkups() {
    if (!m_database) {
        return;
    }
    // The running tool is ended before the question is asked, so it stays ended even if the user
    // answers no.
    if (auto* editor = dynamic_cast<CCadEditor*>(m_editor.get())) {
        editor->FlushWheelZoom();
        editor->CancelTool();
    }
    if (!ShowConfirmBox(L"删除标记", L"是否删除所有标记？", false)) {
        return;
    }
    CallDeleteAllMeasureDimensions(m_database.get(), this);
    InvalidateModel(false);
    Invalidate(true);
}

// The lambda holds the raw cache pointer without checking it, as AllLayersCommand returns on null
// before calling it. The four commands below rely on the same check.
void CCadView::SetAllLayersOn() {
    auto* cache = GetLayerCacheMge().get();
    AllLayersCommand(
        this, cache, [cache] { return cache->SetAllLayersOn(); }, L"所有图层均已打开", L"打开失败",
        L"打开所有图层失败！");
}

void CCadView::LockAllLayers() {
    auto* cache = GetLayerCacheMge().get();
    AllLayersCommand(
        this, cache, [cache] { return cache->SetAllLayersLocked(1); }, L"所有图层均已锁定", L"锁定失败",
        L"锁定所有图层失败！");
}

void CCadView::UnlockAllLayers() {
    auto* cache = GetLayerCacheMge().get();
    AllLayersCommand(
        this, cache, [cache] { return cache->SetAllLayersLocked(0); }, L"所有图层均已解锁", L"解锁失败",
        L"解锁所有图层失败！");
}

// The current layer cannot be frozen, which is why the success text speaks of all layers except
// that one.
void CCadView::FreezeAllLayers() {
    auto* cache = GetLayerCacheMge().get();
    AllLayersCommand(
        this, cache, [cache] { return cache->SetAllLayersFrozen(1); }, L"除当前图层外所有图层均已冻结",
        L"冻结失败", L"冻结所有图层失败！");
}

void CCadView::ThawAllLayers() {
    auto* cache = GetLayerCacheMge().get();
    AllLayersCommand(
        this, cache, [cache] { return cache->SetAllLayersFrozen(0); }, L"所有图层均已解冻", L"解冻失败",
        L"解冻所有图层失败！");
}

namespace {

void UndoOrRedo(CCadView* view, OdDbDatabase* db, ICadViewEditor* editor, CCadLayerCacheMge* layers,
                bool redo) {
    if (!db || !editor) {
        return;
    }
    view->CloseMeasureCfgWindows();
    // Read before FlushAndCancel, because afterwards the editor no longer reports the tool that
    // was interrupted.
    const int running = editor->GetActiveToolId();
    view->FlushAndCancel();
    // With tool 105 running, the first Undo just cancels it and a second one reaches the drawing;
    // with tool 1 running, the first Undo already does.
    if (running >= 101 && running <= 168) {
        return;  // the command only ended the running tool
    }
    const wchar_t* what = redo ? L"Redo" : L"Undo";
    CBusyCursor busy;  // a step may bring back or take away a large part of the drawing
    try {
        {
            // The inner braces restore the recording state before the layer cache is reloaded and
            // the view redrawn.
            TUndoRecording recording(db);
            // With no step to take, the database is left alone, yet the reload and redraw below
            // still run.
            if (redo ? db->hasRedo() : db->hasUndo()) {
                redo ? db->redo() : db->undo();
            }
        }
        // The step may have added, removed or changed layers, so the cached records can no longer
        // be relied on.
        if (layers) {
            layers->ReloadLayerCache();
        }
        editor->InvalidateModel();
        view->InvalidateModel(false);
        view->Invalidate(true);
    } catch (const OdError& e) {
        LogDebugLine(L"%ls exception:%ls", what, e.description().c_str());
    } catch (...) {
        LogDebugLine(L"%ls exception: unknown", what);
    }
}

}  // namespace

// The side window is closed first, hence also when the command goes on to do no more than end a
// running tool.
void CCadView::Undo() {
    CloseSideWindow(ECadSideWindow::XRefManager);
    UndoOrRedo(this, m_database.get(), m_editor.get(), GetLayerCacheMge().get(), false);
}

void CCadView::Redo() {
    CloseSideWindow(ECadSideWindow::XRefManager);
    UndoOrRedo(this, m_database.get(), m_editor.get(), GetLayerCacheMge().get(), true);
}

// Markups live on the program's measure layers: their visibility is those layers' state.
bool CCadView::AreMarkupsVisible() {
    // Answers true when every measure layer is on, unlocked, thawed and not hidden; an empty list
    // also gives true. A missing database or cache gives false.
    if (!m_database || !GetLayerCacheMge()) {
        return false;
    }
    std::vector<OdDbObjectId> ids;
    // Asking for the ids can create measure layers that are missing, so this query may itself
    // change the drawing. OnLayerCacheEvent avoids it for that reason until it knows the layer is
    // a measure layer.
    m_layerCache->GetMeasureLayerIds(ids);
    for (const OdDbObjectId& id : ids) {
        if (id.isNull()) {
            return false;
        }
        try {
            OdDbLayerTableRecordPtr layer = OdDbLayerTableRecord::cast(id.openObject(OdDb::kForRead).get());
            // One failing layer decides for all: with three layers of which one is locked, the
            // answer is false although the other two can be seen.
            if (layer.isNull() || layer->isOff() || layer->isLocked() || layer->isFrozen() ||
                layer->isHidden()) {
                return false;
            }
        } catch (const OdError&) {
            return false;
        }
    }
    return true;
}

namespace {

// Edits every listed measure layer as one undo step inside a transaction; false when the kit refused
// (the transaction is rolled back then).
template <class Fn>
bool EditMeasureLayers(OdDbDatabase* db, const std::vector<OdDbObjectId>& ids, const wchar_t* logPrefix,
                       Fn&& edit) {
    // Declared outside the try, so recording stays on until a rollback and the logging are over.
    TUndoRecording recording(db);
    try {
        db->startUndoRecord();
        db->startTransaction();
        // The inner try begins after startTransaction, so the abort runs only for a transaction
        // that was opened; the rethrow hands the error to the outer handlers for the log.
        try {
            for (const OdDbObjectId& id : ids) {
                if (id.isNull()) {
                    continue;
                }
                OdDbLayerTableRecordPtr layer;
                // Caught here so that it does not reach the rollback: if one of three layers
                // cannot be opened, the other two are still edited and the result is true.
                try {
                    layer = OdDbLayerTableRecord::cast(id.openObject(OdDb::kForWrite).get());
                } catch (const OdError&) {
                    continue;  // a layer that cannot be opened is skipped
                }
                if (!layer.isNull()) {
                    // An exception from the edit, unlike one from opening, undoes the changes to
                    // all layers of this call.
                    edit(layer.get());
                }
            }
        } catch (...) {
            db->abortTransaction();
            throw;
        }
        db->endTransaction();
        // Means that the transaction was kept, not that a layer changed: an empty or fully skipped
        // list also ends here.
        return true;
    } catch (const OdError& e) {
        LogDebugLine(L"%ls:%ls", logPrefix, e.description().c_str());
    } catch (...) {
        LogDebugLine(L"%ls: unknown", logPrefix);
    }
    return false;
}

// A kept edit counts one change and refreshes the cached records; the picture is redrawn either way.
void FinishMarkupEdit(CCadView* view, ICadViewEditor* editor, CCadLayerCacheMge* cache,
                      const std::vector<OdDbObjectId>& ids, bool edited) {
    if (edited) {
        // The empty list reports a change without naming entities, since layer records were edited
        // and not the markups on them.
        std::vector<OdDbEntityPtr> none;
        view->OnEntitiesChanged(none);
        for (const OdDbObjectId& id : ids) {
            if (cache) {
                cache->RefreshLayerData(id);
            }
        }
    }
    view->InvalidateModel(false);
    if (editor) {
        editor->InvalidateModel();
    }
    view->Invalidate(true);
}

}  // namespace

void CCadView::ShowMarkups(bool showHint, bool notify) {
    if (!m_database) {
        return;
    }
    std::vector<OdDbObjectId> ids;
    if (GetLayerCacheMge()) {
        // Fetched before EditMeasureLayers opens its undo step, so layers created by this call do
        // not fall inside that step.
        m_layerCache->GetMeasureLayerIds(ids);
    }
    const bool edited = EditMeasureLayers(m_database.get(), ids, L"Measure layer editable exception",
                                          [](OdDbLayerTableRecord* layer) {
                                              // All four states are cleared because
                                              // AreMarkupsVisible requires all four. Each is
                                              // tested first, so a layer that is already as wanted
                                              // gets no write.
                                              if (layer->isOff()) {
                                                  layer->setIsOff(false);
                                              }
                                              if (layer->isLocked()) {
                                                  layer->setIsLocked(false);
                                              }
                                              if (layer->isFrozen()) {
                                                  layer->setIsFrozen(false);
                                              }
                                              if (layer->isHidden()) {
                                                  layer->setIsHidden(false);
                                              }
                                          });
    FinishMarkupEdit(this, m_editor.get(), m_layerCache.get(), ids, edited);
    // A rolled-back edit leaves the markups as they were: the document hears what the drawing holds
    // and the user is told nothing was switched on.
    const bool visible = AreMarkupsVisible();
    // Both conditions count. If a layer was skipped and is still locked, edited is true but
    // visible is false, and the event says hidden.
    if (notify && m_viewEvent) {
        m_viewEvent(edited && visible ? kDocViewMarkupsShown : kDocViewMarkupsHidden);
    }
    if (showHint && edited && visible) {
        ShowOperateHintBox(L"当前标记被隐藏，已自动打开显示", 0);
    }
}

void CCadView::HideMarkups(bool notify) {
    if (!m_database || !GetLayerCacheMge()) {
        return;
    }
    // Tool 112 deletes dimensions, so it is stopped before the layers they lie on are switched
    // off.
    if (m_editor && m_editor->GetActiveToolId() == 112) {
        FlushAndCancel();
        ShowOperateHintBox(L"隐藏标注内容会终止正在删除标注的过程", 1);
    }
    std::vector<OdDbObjectId> ids;
    m_layerCache->GetMeasureLayerIds(ids);
    const bool edited = EditMeasureLayers(m_database.get(), ids, L"Hide measure layer exception",
                                          [](OdDbLayerTableRecord* layer) {
                                              // Hiding touches just the off state; lock, freeze
                                              // and hidden flags stay as they are. One layer off
                                              // is enough for AreMarkupsVisible to answer false.
                                              if (!layer->isOff()) {
                                                  layer->setIsOff(true);
                                              }
                                          });
    FinishMarkupEdit(this, m_editor.get(), m_layerCache.get(), ids, edited);
    if (notify && m_viewEvent) {
        // The state is read back from the drawing, so after a rolled-back edit the event still
        // says shown if the markups were visible before.
        m_viewEvent(AreMarkupsVisible() ? kDocViewMarkupsShown : kDocViewMarkupsHidden);
    }
}

// Returns the path of a newly written DWG, or an empty string on failure. The file is not deleted
// here, so it is left to the caller.
std::wstring CCadView::SaveTempCopy() {
    if (!m_database) {
        return {};
    }
    // Filled by the device when there is one; otherwise both stay 0 and are passed on like that to
    // RedrawAfterCameraSwap.
    int before = 0, after = 0;
    if (m_device) {
        m_device->SaveCamera(&before);
    }
    std::wstring path;
    try {
        path = MakeUniqueFilePath(GetTempDirPath(), L"dwg");
        const OdResult written =
            m_database->writeFile(OdString(np::WidePath(np::ResolvePath(path))), OdDb::kDwg, OdDb::vAC32);
        // A returned error code is turned into an exception, so it shares the log line and the
        // clearing of the path with errors that the kit throws.
        if (written != eOk) {
            throw OdError(written);
        }
    } catch (const OdError& e) {
        LogDebugLine(L"Save cad file fail:%ls", e.description().c_str());
        // The path was set before the write began; without clearing it the caller would take a
        // failed copy for a good one.
        path.clear();
    } catch (...) {
        LogDebugLine(L"Save cad file fail: Unknown exception is caught...");
        path.clear();
    }
    // Placed after the handlers, which swallow every exception, so the camera is restored after a
    // failed write too.
    if (m_device) {
        m_device->RestoreCamera(&after);
    }
    RedrawAfterCameraSwap(before, after);
    return path;
}
