/*
 * Copies selected entities into a new drawing file and reports how many made it. The selector
 * delivers the picked entities to OnEntitiesSelected, which ends the selection and passes their
 * ids to SplitDrawing. That asks for an output path, lets WriteSplitDrawing clone and write, and
 * chooses its message by comparing the number copied with the number asked for. An empty path
 * means the user gave up, and nothing is written.
 */
#include "edit/ops/DatabaseSplit.h"

#include <string>

#include "app/DebugLog.h"
#include "app/FileMonitorCfgMgr.h"
#include "app/windows/FileDialogs.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbIdMapping.h"
#include "view/CadViewWndBase.h"

ODRX_CONS_DEFINE_MEMBERS(CDDatabaseSplit, CDEditOperation)

namespace {
const wchar_t kSplitTitle[] = L"拆分图纸";
constexpr int kSplitDwgVersionCode = 33;
}  // namespace

bool CDDatabaseSplit::StartFromEditor(const TQZDraggerStartArgs& args) {
    Start(args.param, args.measureParam);
    return true;
}

void CDDatabaseSplit::Start(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> measure) {
    // Selection starts in mode 0 and without a layer filter, unlike the tools that begin in the
    // configured default mode.
    StartOperation(136, std::move(param), std::move(measure), 0);
}

CDEditOperation::TSelectionSetup CDDatabaseSplit::SelectionSetup() const {
    TSelectionSetup s;
    s.kind = 5;
    s.saveMode = 0;
    s.offerSingle = 0;
    s.offerBlock = 1;
    s.crossing = 1;
    return s;
}

void CDDatabaseSplit::OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) {
    if (m_selector) {
        // The local pointer keeps the selector alive through the call, because finishing the
        // selection releases m_selector from inside it.
        CDEntitySelectorPtr selector = m_selector;
        selector->OnRButtonDown(msg, wParam, lParam, handled);
    }
    // Whatever the selector answered, the right click is passed on as not handled.
    handled = 0;
}

void CDDatabaseSplit::OnEntitiesSelected(std::shared_ptr<CDSelectedEntities> selection) {
    // Returning before EndSelection leaves the selector running, so an empty result lets the user
    // go on picking.
    if (!selection || selection->IsEmpty()) {
        return;
    }
    EndSelection();
    // The ids are copied out first because Clear empties the selection. No new selection is
    // started afterwards, so IsBusy then answers 0.
    const std::vector<OdDbObjectId> ids = selection->GetIds();
    selection->Clear();
    SplitDrawing(ids);
}

std::wstring CDDatabaseSplit::ProposedSplitName(const std::wstring& drawingPath) {
    // The folder is cut before the dot is sought, so a dot in a folder name does no harm:
    // "C:\a.b\plan" gives "plan". Only the last extension goes: "Floor.v2.dwg" gives "Floor.v2".
    const std::size_t slash = drawingPath.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? drawingPath : drawingPath.substr(slash + 1);
    const std::size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos) {
        name.erase(dot);
    }
    return name;
}

std::wstring CDDatabaseSplit::ChooseSplitOutputPath() {
    if (choosePath) {
        return choosePath();
    }
    ICadViewWndBase* wnd = ViewWnd();
    const std::wstring drawing = wnd ? wnd->GetFilePath() : std::wstring();
    const std::size_t slash = drawing.find_last_of(L"\\/");
    // Keeps the trailing separator; a path without any separator gives an empty folder.
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : drawing.substr(0, slash + 1);
    for (;;) {
        int writable = 1;
        const std::wstring path = ShowSaveFileDialog(wnd ? wnd->GetHwnd() : nullptr, folder, ProposedSplitName(drawing),
                                                     {L"dwg"}, L"选择图纸保存位置", true, &writable);
        // An empty path with writable still 1 is taken as a cancelled dialog and returned. An
        // empty path with writable 0 leads to the question whether to choose again.
        if (!path.empty() || writable) {
            return path;
        }
        if (!wnd || !wnd->ShowConfirmBox(L"输出路径无权限", L"所选择的输出路径没有写入权限，是否重新选择输出路径？", true)) {
            return std::wstring();
        }
    }
}

int CDDatabaseSplit::WriteSplitDrawing(const std::wstring& path, const std::vector<OdDbObjectId>& ids) {
    OdDbDatabase* db = Database();
    if (!db) {
        return 0;
    }
    int count = 0;
    try {
        OdDbDatabasePtr out = odDbCreateDatabase(true);
        // The new drawing takes over the source's metric or imperial setting, which a fresh
        // database would not know.
        out->setMEASUREMENT(db->getMEASUREMENT());
        for (const OdDbObjectId& id : ids) {
            try {
                OdDbIdMapping map;
                OdDbObjectIdArray one;
                one.push_back(id);
                // One entity per call, each with its own id map, so that an entity which cannot be
                // cloned is logged and skipped without losing the others.
                db->wblockCloneObjects(one, out->getModelSpaceId(), map, OdDb::kDrcReplace);
                ++count;
            } catch (const OdError& e) {
                LogDebugLine(L"Split database--Write file fail of database:%ls", e.description().c_str());
            } catch (...) {
                LogDebugLine(L"Split database--Write file fail of database: Unknown exception is caught...");
            }
        }
        // When nothing could be cloned no file is written, and a file already at that path stays
        // as it was.
        if (count > 0) {
            // Our own write must not look like someone else's change of the file.
            CFileMonitorCfgMgr::GetInstance()->AddIgnoredFile(path);
            const OdResult r =
                out->writeFile(OdString(path.c_str()), OdDb::kDwg, OdDb::versionOfCode(kSplitDwgVersionCode));
            if (r != eOk) {
                throw OdError(r);
            }
        }
    } catch (const OdError& e) {
        LogDebugLine(L"Split database--Write file fail of database:%ls", e.description().c_str());
        // A failed write discards the count, so the caller reports a complete failure even if all
        // the clones succeeded.
        count = 0;
    } catch (...) {
        LogDebugLine(L"Split database--Write file fail of database: Unknown exception is caught...");
        count = 0;
    }
    return count;
}

void CDDatabaseSplit::SplitDrawing(const std::vector<OdDbObjectId>& ids) {
    if (ids.empty()) {
        return;
    }
    const std::wstring path = ChooseSplitOutputPath();
    if (path.empty()) {
        return;
    }
    // With five ids and three copied, k is 3 and n is 5, and the message names two failures.
    // Without a view the file is still written, only the report is dropped.
    const int k = WriteSplitDrawing(path, ids);
    const int n = int(ids.size());
    ICadViewWndBase* wnd = ViewWnd();
    if (!wnd) {
        return;
    }
    if (k == n) {
        wnd->ShowExportSuccessBox(3, path, kSplitTitle, L"拆分图纸成功！", true);
    } else if (k > 0) {
        wnd->ShowExportSuccessBox(
            3, path, kSplitTitle,
            L"拆分图纸部分成功，图纸可能存在三方软件自有版权的自定义图形或者对象，有" + std::to_wstring(n - k) +
                L"个图形拆分失败",
            true);
    } else {
        wnd->ShowMessageBox(L"拆分失败", L"图纸拆分失败，该图纸可能存在三方软件自有版权的自定义图形或者对象。", false);
    }
}
