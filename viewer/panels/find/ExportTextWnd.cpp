/*
 * Gathers the visible texts of a drawing's active layout, whole or inside a picked rectangle, and
 * shows them in a modal window that can copy them or save them to a file. Show creates the window
 * and RunModal stores the source, then schedules ExtractTexts to run once the modal loop is going.
 * Walk descends through blocks, dimensions and tables with the transforms accumulated so far,
 * while viewports are served from a list of model space texts built once per walk. Both paths
 * yield records in eye coordinates, which are sorted into reading order and joined into lines.
 * Layer visibility is shared through the m_hiddenLayers cache, which a viewport overrides for as
 * long as its own texts are tested.
 */
#include "viewer/panels/find/ExportTextWnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "app/DebugLog.h"
#include "app/InstallInfo.h"
#include "app/PathHelpers.h"
#include "app/StringHelpers.h"
#include "app/UsageEvents.h"
#include "app/windows/FileDialogs.h"
#include "app/windows/NormalMsgBox.h"
#include "app/windows/WindowShadow.h"
#include "kit/db/DbArcAlignedText.h"
#include "kit/db/DbAttribute.h"
#include "kit/db/DbAttributeDefinition.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbLayerTableRecord.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbRText.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTable.h"
#include "kit/db/DbText.h"
#include "kit/db/DbViewport.h"
#include "kit/ge/GeExtents3d.h"
#include "kit/runtime/OdError.h"
#include "output/ExportSuccessBox.h"
#include "platform/core/FileSystem.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XEdit.h"
#include "ui/core/SkinLoader.h"
#include "ui/services/UITask.h"
#include "viewer/panels/find/FindTextSearch.h"

namespace {

using SaveDialog = std::function<std::wstring(HWND owner, const std::wstring& folder, int* writable)>;

// Holds the replacement for the save dialog. While the function is empty it tests false, and
// ExportToFile falls back to the standard dialog.
SaveDialog& SaveDialogOverride() {
    static SaveDialog dialog;
    return dialog;
}

// The constructor puts the newest window here, and extraction compares the pointer with this, so
// an older window that is still alive yields no text once a newer one exists.
CExportTextWnd*& CurrentWindow() {
    static CExportTextWnd* current = nullptr;
    return current;
}

// The result applies inner first and outer second; a null outer counts as identity. With outer
// moving by (10, 0) and inner by (5, 0), the point (1, 0) ends at (16, 0). A new matrix is made on
// each call, so sibling blocks never change the one they were given.
std::shared_ptr<OdGeMatrix3d> Composed(const std::shared_ptr<OdGeMatrix3d>& outer,
                                       const OdGeMatrix3d& inner) {
    return std::make_shared<OdGeMatrix3d>(outer ? *outer * inner : inner);
}

// A record of the text with the entity's extents taken into eye coordinates; null without extents.
std::shared_ptr<TETResultTextInfo> Record(const std::wstring& text, const OdDbEntity* entity,
                                          const OdGeMatrix3d& eyeTransform) {
    OdGeExtents3d extents;
    if (entity->getGeomExtents(extents) != eOk || !extents.isValidExtents()) {
        return nullptr;
    }
    extents.transformBy(eyeTransform);
    auto record = std::make_shared<TETResultTextInfo>();
    record->text = text;
    // Depth is dropped because the sort compares only the top edge and the left edge.
    record->minPoint = OdGePoint2d(extents.minPoint().x, extents.minPoint().y);
    record->maxPoint = OdGePoint2d(extents.maxPoint().x, extents.maxPoint().y);
    return record;
}

// The text of a text entity of the walk, with the points its region test uses; false for others.
bool TextOf(const OdDbEntity* entity, std::wstring& text, OdGePoint3dArray& points) {
    if (const auto* single = OdDbText::cast(entity).get()) {
        text = single->textString().str();
        single->getBoundingPoints(points);
        return true;
    }
    if (const auto* multi = OdDbMText::cast(entity).get()) {
        text = multi->text().str();
        multi->getBoundingPoints(points);
        return true;
    }
    const auto* arc = OdDbArcAlignedText::cast(entity).get();
    const auto* remote = arc ? nullptr : RText::cast(entity).get();
    if (!arc && !remote) {
        return false;
    }
    // A remote text holding an expression is left out: it leaves the text empty.
    if (arc) {
        text = arc->textString().str();
    } else if (!remote->isStringExpression()) {
        text = remote->contents().str();
    }
    // The corners of the extents, whatever the call answers: the empty box fails every region test.
    OdGeExtents3d extents(OdGePoint3d(1e20, 1e20, 1e20), OdGePoint3d(-1e20, -1e20, -1e20));
    // Without a region these points are not tested at all; Record then asks for the extents again
    // and drops the entity if that fails.
    entity->getGeomExtents(extents);
    points.push_back(extents.minPoint());
    points.push_back(extents.maxPoint());
    return true;
}

// The block a table draws its cells from, and where it stands: the table's block reference part
// (block name, insertion point, scales, rotation in degrees). False for other entities or a table
// whose block is gone.
bool TableBlock(const OdDbEntity* entity, OdDbBlockTableRecordPtr& block, OdGeMatrix3d& toBlock) {
    const auto* table = OdDbTable::cast(entity).get();
    if (!table || !table->database()) {
        return false;
    }
    OdString name;
    OdGePoint3d at;
    // Scale and rotation start at neutral values, so a group that does not occur leaves the block
    // unscaled or unrotated.
    OdGeVector3d scale(1, 1, 1);
    double rotation = 0;
    bool inReferencePart = true;
    for (OdResBufPtr g = odDbTableGroups(table); g && inReferencePart; g = g->next()) {
        switch (g->restype()) {
            case 100:
                // Group 100 opens the data of a class. What follows the AcDbTable marker is the
                // table's own data, where the same group codes carry other meanings, so reading
                // further would overwrite the name, point and scales gathered so far.
                inReferencePart = g->getString() != L"AcDbTable";
                break;
            case 2:
                name = g->getString();
                break;
            case 10:
                at = g->getPoint3d();
                break;
            case 41:
                scale.x = g->getDouble();
                break;
            case 42:
                scale.y = g->getDouble();
                break;
            case 43:
                scale.z = g->getDouble();
                break;
            case 50:
                // acos(-1) is pi, so 90 degrees becomes about 1.5708 radians.
                rotation = g->getDouble() * std::acos(-1.0) / 180;
                break;
            default:
                break;
        }
    }
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(table->database()->getBlockTableId().openObject());
    block = name.isEmpty() || !blocks ? OdDbBlockTableRecordPtr()
                                      : OdDbBlockTableRecord::cast(blocks->getAt(name).openObject());
    if (!block) {
        return false;
    }
    OdGeMatrix3d scaling;
    // Gives an identity matrix whose diagonal is then replaced, since the three scales may differ.
    scaling.setToScaling(1);
    scaling(0, 0) = scale.x;
    scaling(1, 1) = scale.y;
    scaling(2, 2) = scale.z;
    // A point is scaled first, then turned, then moved. With scale 2, rotation 90 degrees and
    // insertion point (10, 0), the block point (1, 0) goes to (2, 0), then (0, 2), then (10, 2).
    // Another order would also scale or turn the insertion point.
    toBlock = OdGeMatrix3d::translation(at.asVector()) *
              OdGeMatrix3d::rotation(rotation, OdGeVector3d::kZAxis) * scaling;
    return true;
}

// Every visible attribute of a reference, in its order.
template <class F>
void ForEachVisibleAttribute(const OdDbBlockReference* reference, F&& take) {
    for (OdDbObjectIteratorPtr attributes = reference->attributeIterator(); !attributes->done();) {
        OdDbObjectPtr object = attributes->objectId().openObject();
        // The loop header has no step of its own; stepping here moves past objects that are
        // skipped as well.
        attributes->step();
        const auto* attribute = OdDbAttribute::cast(object).get();
        if (attribute && !attribute->isInvisible()) {
            take(attribute);
        }
    }
}

// The multi-line texts among the parts of a dimension without its block. A part that cannot be made
// ends the parts, logged; what was taken stays.
template <class F>
void ForEachExplodedMText(const OdDbDimension* dimension, F&& take) {
    // The callback runs inside the try too, so an exception thrown while a part is being taken
    // ends the loop in the same way as one from explode.
    try {
        OdRxObjectPtrArray parts;
        dimension->explode(parts);
        for (const OdRxObjectPtr& part : parts) {
            if (const auto* mtext = OdDbMText::cast(part).get()) {
                take(mtext);
            }
        }
    } catch (const OdError& e) {
        LogDebugLine(L"Search text error:%ls", e.description().c_str());
    } catch (...) {
        LogDebugLine(L"Search text error: Unknown exception is caught...");
    }
}

}  // namespace

CExportTextWnd::CExportTextWnd() : CShellBox(L"\\Viewer\\docframe\\exporttextwnd.xml", "ExportTextWnd") {
    CurrentWindow() = this;
}

CExportTextWnd::~CExportTextWnd() {
    // With a newer window registered, destroying an older one must leave the newer one's entry
    // alone.
    if (CurrentWindow() == this) {
        CurrentWindow() = nullptr;
    }
    m_edit = nullptr;
    BtnExport = nullptr;
    BtnCopy = nullptr;
    DpText = nullptr;
    BtnClose = nullptr;
}

// Null before the first window is made and again once the registered one is destroyed, even if an
// older window is still alive.
CExportTextWnd* CExportTextWnd::Current() {
    return CurrentWindow();
}

// Asked for its own id, the window answers with its CXElement pointer and adds a reference that
// the caller has to release. Other ids, and a null object, go to the base class.
HRESULT CExportTextWnd::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CExportTextWnd) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

void CExportTextWnd::OnSkinLoaded() {
    BtnClose = FindControl(L"BtnClose");
    DpText = FindControl(L"dpText");
    BtnCopy = FindControl(L"btnCopy");
    BtnExport = FindControl(L"btnExport");
    Observe(BtnClose, kButtonClick);
    Observe(BtnCopy, kButtonClick);
    Observe(BtnExport, kButtonClick);
    // The edit is made in code and put inside the dpText panel. If the skin has no such panel,
    // m_edit stays null, EditText answers an empty string, and copying and exporting do nothing.
    if (DpText) {
        m_edit = XPtr<CXEdit>(new CXEdit());
        // ES_WANTRETURN lets Enter insert a line break in the edit instead of pressing a default
        // button.
        m_edit->Style = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;
        m_edit->SetDockType(kDockFill);
        m_edit->SetMarginType(0);
        m_edit->SetMargin(RECT{0, 0, 0, 0}, false);
        DpText->AddChild(static_cast<CXFrame*>(m_edit.p));
    }
}

// Only the close button ends the modal run here; copying and exporting leave the window open for
// further use. Events other than clicks from the three observed buttons are ignored.
UINT CExportTextWnd::OnBoxEvent(int id, CXElement* sender, INT_PTR) {
    if (id != kButtonClick || !sender) {
        return 0;
    }
    if (sender == static_cast<CXElement*>(BtnClose.p)) {
        Finish(kModalCancel);
    } else if (sender == static_cast<CXElement*>(BtnCopy.p)) {
        Copy();
    } else if (sender == static_cast<CXElement*>(BtnExport.p)) {
        ExportToFile();
    }
    return 0;
}

// Reads the control and not the extraction result, so changes the user typed into the edit are
// copied and exported too.
std::wstring CExportTextWnd::EditText() {
    return m_edit ? m_edit->GetText() : std::wstring();
}

void CExportTextWnd::Copy() {
    const std::wstring text = EditText();
    // With nothing to copy, the clipboard keeps its contents and no usage event is sent.
    if (text.empty()) {
        return;
    }
    ReportEvent(L"extract_text", L"none", L"");
    CopyTextToClipboard(text);
}

// Writes the text as UTF-8 with a byte order mark and uniform CR LF line ends. Carriage returns
// are removed first and one is put before each line feed afterwards, so mixed input comes out the
// same: "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc". A carriage return standing alone
// disappears. False means the target was not replaced.
bool WriteExportedText(const std::wstring& path, const std::wstring& text) {
    std::wstring plain;
    plain.reserve(text.size());
    for (wchar_t c : text) {
        if (c != L'\r') {
            plain += c;
        }
    }
    const std::string utf8 = WideToUtf8(plain);
    std::string bytes = "\xEF\xBB\xBF";
    // Leaves room for about one line break in 16 bytes plus the three bytes of the mark. This is
    // only an estimate; the string grows if there are more breaks.
    bytes.reserve(utf8.size() + utf8.size() / 16 + 3);
    // Going byte by byte cannot split a character, because every byte of a multi-byte UTF-8
    // sequence is 0x80 or higher and so never equals a line feed.
    for (char c : utf8) {
        if (c == '\n') {
            bytes += '\r';
        }
        bytes += c;
    }
    // Written beside the target and moved over it only when complete, so a failed write leaves an
    // earlier file as it was.
    const std::wstring temp =
        GetDirectoryFromPath(path, true) + L".np-text-" + MakeRandomGuidString() + L".tmp";
    HANDLE file =
        CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    // A short write counts as failure even when WriteFile reports success. A text too long for a
    // DWORD also ends here, since its shortened length can never match bytes.size().
    const bool complete =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    // The handle was opened without sharing, so it has to be closed before the file can be moved
    // or deleted.
    CloseHandle(file);
    // The temporary file lies in the target's folder, so the move is a rename on one volume;
    // without the copy flag a move to another volume would fail. On either failure the temporary
    // file is removed.
    if (!complete || !MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(temp.c_str());
        return false;
    }
    return true;
}

void CExportTextWnd::ExportToFile() {
    const std::wstring text = EditText();
    if (text.empty()) {
        return;
    }
    std::wstring folder;
    if (m_database) {
        folder = GetDirectoryFromPath(m_database->getFilename().str(), true);
    }
    // A drawing without a file name, or one whose folder no longer exists, starts the dialog in
    // the documents folder.
    if (folder.empty() || !PathFileExistsW(folder.c_str())) {
        folder = GetDocumentsPath(nullptr);
    }
    // Starts at 1 so that an empty path alone reads as a cancelled dialog and ends quietly. Only a
    // dialog that sets it to 0 brings up the message about missing write permission.
    int writable = 1;
    const std::wstring path =
        SaveDialogOverride()
            ? SaveDialogOverride()(m_owner, folder, &writable)
            : ShowSaveFileDialog(m_owner, folder, L"导出文字", {L"txt"}, L"选择保存路径", true, &writable);
    if (path.empty()) {
        if (writable == 0) {
            ShowNormalMsgBox(m_owner, L"输出路径无权限", L"所选择的输出路径没有写入权限，请修改输出路径。",
                             1);
        }
        return;
    }
    if (!WriteExportedText(path, text)) {
        ShowNormalMsgBox(m_owner, L"保存失败", L"保存文件失败，请更换保存目录然后重试。", 1);
        return;
    }
    // Reported only after the file is in place, so cancelled and failed exports are not counted.
    ReportEvent(L"extract_text", L"none", L"");
    // The folder keeps its trailing separator: "C:\out\a.txt" gives "C:\out\". A path without a
    // separator gives an empty folder.
    const std::size_t cut = path.find_last_of(L"\\/");
    CExportSuccessBox::Show(m_owner, path, kExportOtherFile,
                            cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1), L"导出文字",
                            L"导出文字成功！", 1);
}

// A null region means the whole layout. RunModal calls this with the source before the modal loop
// and with nulls after it, which lets go of the database and the view.
void CExportTextWnd::SetSource(OdDbDatabasePtr database, OdGsViewPtr view,
                               std::shared_ptr<TExportTextSelectRect> region) {
    m_database = std::move(database);
    m_view = std::move(view);
    m_region = std::move(region);
}

bool CExportTextWnd::IsLayerHidden(const OdDbObjectId& layerId) {
    // The cache is asked before the layer itself, and this order carries the viewport freezes:
    // TViewportLayerFreezeScope writes 1 into the cache for a layer that may well be on.
    if (const auto it = m_hiddenLayers.find(layerId); it != m_hiddenLayers.end()) {
        return it->second != 0;
    }
    OdDbLayerTableRecordPtr layer = OdDbLayerTableRecord::cast(layerId.openObject());
    // A layer that cannot be read is taken as shown: its texts are on the screen too.
    const int hidden = layer && layer->isOff() ? 1 : 0;
    m_hiddenLayers[layerId] = hidden;
    return hidden != 0;
}

// True only if every point lies in the rectangle, so a text that is partly outside is left out.
// Points go through blockTransform, if there is one, and then worldToEye; depth is ignored. The
// edges count as inside and topLeft holds the larger y: with topLeft (0, 10) and bottomRight (20,
// 0), the point (20, 10) passes and (21, 5) fails. No points at all also means false.
bool CExportTextWnd::AllPointsInRegion(const TExportTextSelectRect& region, const OdGePoint3dArray& points,
                                       const std::shared_ptr<OdGeMatrix3d>& blockTransform) {
    if (points.empty()) {
        return false;
    }
    // The copy is intended: the caller's points stay in their own coordinates.
    for (OdGePoint3d p : points) {
        if (blockTransform) {
            p.transformBy(*blockTransform);
        }
        p.transformBy(region.worldToEye);
        if (p.x < region.topLeft.x || p.x > region.bottomRight.x || p.y < region.bottomRight.y ||
            p.y > region.topLeft.y) {
            return false;
        }
    }
    return true;
}

// Collects the texts of one block and calls itself for the blocks inside it. eyeTransform takes
// this block's coordinates to the eye and places the records; blockTransform takes them to the
// outermost space for the region test and is extended only when a region is given. Both must be
// extended by the same inner matrix, or texts would be tested in one place and sorted by another.
// modelTexts is passed by reference, so all viewports met at any depth share one list.
void CExportTextWnd::Walk(const TExportTextSelectRect* region, const OdDbBlockTableRecord* block,
                          ETResultList& results, std::shared_ptr<ETModelTexts>& modelTexts,
                          const OdGeMatrix3d& eyeTransform,
                          const std::shared_ptr<OdGeMatrix3d>& blockTransform) {
    if (!block) {
        return;
    }
    auto inRegion = [&](const OdGePoint3dArray& points) {
        return !region || AllPointsInRegion(*region, points, blockTransform);
    };
    auto append = [&](const std::wstring& text, const OdDbEntity* entity) {
        // Texts without valid extents yield no record and are left out, since they have no
        // position to sort by.
        if (auto record = Record(text, entity, eyeTransform)) {
            results.push_back(std::move(record));
        }
    };
    for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
        OdDbEntityPtr entity = it->entity();
        // An attribute definition is itself a kind of text entity, so it has to be skipped before
        // TextOf; otherwise the template would be listed alongside the attribute values of the
        // references.
        if (!entity || OdDbAttributeDefinition::cast(entity).get()) {
            continue;
        }
        std::wstring text;
        OdGePoint3dArray points;
        if (TextOf(entity.get(), text, points)) {
            if (entity->layerId().isNull() || IsLayerHidden(entity->layerId()) || !inRegion(points) ||
                text.empty()) {
                continue;
            }
            append(text, entity.get());
            continue;
        }
        if (const auto* dimension = OdDbDimension::cast(entity).get()) {
            // A hidden container hides everything in it, so the walk does not go inside. The texts
            // within are then tested against their own layers by the nested call.
            if (dimension->layerId().isNull() || IsLayerHidden(dimension->layerId())) {
                continue;
            }
            OdDbBlockTableRecordPtr dimBlock =
                OdDbBlockTableRecord::cast(dimension->dimBlockId().openObject());
            // The block already holds the dimension's drawn text. Exploding is only the substitute
            // for a missing block; doing both would list the text twice.
            if (dimBlock) {
                const OdGeMatrix3d inner = dimension->dimBlockTransform();
                Walk(region, dimBlock.get(), results, modelTexts, eyeTransform * inner,
                     region ? Composed(blockTransform, inner) : blockTransform);
                continue;
            }
            // A dimension without its block: the texts of its parts.
            ForEachExplodedMText(dimension, [&](const OdDbMText* mtext) {
                const std::wstring plain = mtext->text().str();
                OdGePoint3dArray corners;
                mtext->getBoundingPoints(corners);
                if (!plain.empty() && inRegion(corners)) {
                    append(plain, mtext);
                }
            });
            continue;
        }
        OdDbBlockTableRecordPtr tableBlock;
        OdGeMatrix3d toTableBlock;
        // Tables have to be tried before block references, because a table is also a kind of block
        // reference. One whose block cannot be found goes on to the reference branch below.
        if (TableBlock(entity.get(), tableBlock, toTableBlock)) {
            // A table is walked as the reference of its block.
            if (!entity->layerId().isNull() && !IsLayerHidden(entity->layerId())) {
                Walk(region, tableBlock.get(), results, modelTexts, eyeTransform * toTableBlock,
                     region ? Composed(blockTransform, toTableBlock) : blockTransform);
            }
            continue;
        }
        if (const auto* reference = OdDbBlockReference::cast(entity).get()) {
            if (reference->blockTableRecord().isNull() || reference->layerId().isNull() ||
                IsLayerHidden(reference->layerId())) {
                continue;
            }
            OdDbBlockTableRecordPtr inner =
                OdDbBlockTableRecord::cast(reference->blockTableRecord().openObject());
            if (!inner) {
                continue;
            }
            // Attributes show and hide with their reference, whatever their own layer.
            ForEachVisibleAttribute(reference, [&](const OdDbAttribute* attribute) {
                const std::wstring value = AttributeShownText(*attribute);
                OdGePoint3dArray corners;
                // Attributes are placed in the space that holds the reference, not in the
                // referenced block. They are therefore tested and recorded with this level's
                // transforms, before toBlock is applied for the nested walk.
                AttributeShownBox(*attribute, corners);
                if (!value.empty() && inRegion(corners)) {
                    append(value, attribute);
                }
            });
            const OdGeMatrix3d toBlock = reference->blockTransform();
            Walk(region, inner.get(), results, modelTexts, eyeTransform * toBlock,
                 region ? Composed(blockTransform, toBlock) : blockTransform);
            continue;
        }
        if (const auto* viewport = OdDbViewport::cast(entity).get()) {
            CollectViewportTexts(viewport, results, modelTexts, eyeTransform, region);
        }
    }
}

// Marks the viewport's frozen layers as hidden in the cache and notes how to undo it. With a cache
// of A=0 and B=1 and frozen layers A, B and C, the cache becomes A=1, B=1, C=1; afterwards A
// returns to 0, B stays 1 and C is removed. The cache is held by reference and must outlive this
// object.
TViewportLayerFreezeScope::TViewportLayerFreezeScope(const OdDbViewport* viewport,
                                                     std::map<OdDbObjectId, int>& cache)
    : m_cache(cache) {
    for (const OdDbObjectId& id : viewport->frozenLayers()) {
        const auto it = m_cache.find(id);
        if (it == m_cache.end()) {
            m_cache[id] = 1;
            // Remembered apart from the changed ones, because the layer's own state has not been
            // read yet: it must be erased later, not set to 0, so that IsLayerHidden looks it up
            // afresh.
            m_addedIds.push_back(id);
        } else if (it->second == 0) {
            it->second = 1;
            m_changedIds.push_back(id);
        }
    }
}

// Runs on an exception as well, so one viewport's freezes never reach the next viewport or the
// paper texts. Entries that IsLayerHidden added in the meantime stay, as they come from the layers
// themselves.
TViewportLayerFreezeScope::~TViewportLayerFreezeScope() {
    for (const OdDbObjectId& id : m_addedIds) {
        m_cache.erase(id);
    }
    for (const OdDbObjectId& id : m_changedIds) {
        m_cache[id] = 0;
    }
}

// The list holds the text's own layer and those of the containers around it, so one hidden layer
// anywhere in the nesting is enough.
bool CExportTextWnd::IsAnyLayerHidden(const TETModelTextInfo& modelText) {
    for (const OdDbObjectId& id : modelText.layerIds) {
        if (IsLayerHidden(id)) {
            return true;
        }
    }
    return false;
}

bool CExportTextWnd::ModelTextInRegion(const TExportTextSelectRect& region,
                                       const TETModelTextInfo& modelText) {
    // The points were already taken to model space when the text was collected, so no block
    // transform is passed.
    return AllPointsInRegion(region, modelText.points, nullptr);
}

// Mirrors the descent of Walk but tests neither layers nor region, because the answer differs from
// viewport to viewport. Each record instead keeps its layer chain and its points in model
// coordinates, to be judged later against each viewport.
void CExportTextWnd::CollectBlockTexts(const OdDbBlockTableRecord* block,
                                       const std::shared_ptr<OdGeMatrix3d>& blockTransform,
                                       std::vector<OdDbObjectId> layerIds, ETModelTexts& out) {
    if (!block) {
        return;
    }
    auto add = [&](const std::wstring& text, std::vector<OdDbObjectId> layers, OdGePoint3dArray points) {
        if (text.empty()) {
            return;
        }
        if (blockTransform) {
            for (OdGePoint3d& p : points) {
                p.transformBy(*blockTransform);
            }
        }
        auto record = std::make_shared<TETModelTextInfo>();
        record->text = text;
        record->layerIds = std::move(layers);
        record->points = std::move(points);
        out.push_back(std::move(record));
    };
    // Works on a copy, so neighbouring entities do not see each other's layers. A text on layer C
    // in a reference on B, itself in a reference on A, gets the chain A, B, C.
    auto with = [&layerIds](const OdDbObjectId& id) {
        std::vector<OdDbObjectId> chain = layerIds;
        chain.push_back(id);
        return chain;
    };
    for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
        OdDbEntityPtr entity = it->entity();
        if (!entity || OdDbAttributeDefinition::cast(entity).get()) {
            continue;
        }
        std::wstring text;
        OdGePoint3dArray points;
        if (TextOf(entity.get(), text, points)) {
            add(text, with(entity->layerId()), std::move(points));
            continue;
        }
        if (const auto* dimension = OdDbDimension::cast(entity).get()) {
            const std::vector<OdDbObjectId> chain = with(dimension->layerId());
            OdDbBlockTableRecordPtr dimBlock =
                OdDbBlockTableRecord::cast(dimension->dimBlockId().openObject());
            if (dimBlock) {
                CollectBlockTexts(dimBlock.get(), Composed(blockTransform, dimension->dimBlockTransform()),
                                  chain, out);
                continue;
            }
            ForEachExplodedMText(dimension, [&](const OdDbMText* mtext) {
                OdGePoint3dArray corners;
                mtext->getBoundingPoints(corners);
                add(mtext->text().str(), chain, std::move(corners));
            });
            continue;
        }
        OdDbBlockTableRecordPtr tableBlock;
        OdGeMatrix3d toTableBlock;
        if (TableBlock(entity.get(), tableBlock, toTableBlock)) {
            CollectBlockTexts(tableBlock.get(), Composed(blockTransform, toTableBlock),
                              with(entity->layerId()), out);
            continue;
        }
        if (const auto* reference = OdDbBlockReference::cast(entity).get()) {
            const std::vector<OdDbObjectId> chain = with(reference->layerId());
            ForEachVisibleAttribute(reference, [&](const OdDbAttribute* attribute) {
                OdGePoint3dArray corners;
                AttributeShownBox(*attribute, corners);
                // The chain ends at the reference's layer; the attribute's own layer is left out,
                // as in Walk.
                add(AttributeShownText(*attribute), chain, std::move(corners));
            });
            OdDbBlockTableRecordPtr inner =
                OdDbBlockTableRecord::cast(reference->blockTableRecord().openObject());
            if (inner) {
                CollectBlockTexts(inner.get(), Composed(blockTransform, reference->blockTransform()), chain,
                                  out);
            }
        }
    }
}

std::shared_ptr<ETModelTexts> CExportTextWnd::CollectModelSpaceTexts(OdDbDatabase* database) {
    OdDbBlockTableRecordPtr model = database
                                        ? OdDbBlockTableRecord::cast(database->getModelSpaceId().openObject())
                                        : OdDbBlockTableRecordPtr();
    if (!model) {
        return nullptr;
    }
    auto texts = std::make_shared<ETModelTexts>();
    // Starts with no transform and an empty chain: the points of top-level texts are already in
    // model coordinates.
    CollectBlockTexts(model.get(), nullptr, {}, *texts);
    return texts;
}

void CExportTextWnd::CollectViewportTexts(const OdDbViewport* viewport, ETResultList& results,
                                          std::shared_ptr<ETModelTexts>& modelTexts,
                                          const OdGeMatrix3d& eyeTransform,
                                          const TExportTextSelectRect* pickedRegion) {
    // A nonzero TILEMODE means the model tab is active, where no paper viewports are shown.
    if (!m_database || m_database->getTILEMODE() || !m_view || !viewport->isOn()) {
        return;
    }
    // The layout's own viewport stands for the paper sheet, which the active view already shows.
    OdGsClientViewInfo info;
    m_view->clientViewInfo(info);
    if (info.viewportObjectId == viewport->objectId()) {
        return;
    }
    // The viewport's frame on the paper.
    const OdGePoint3d centre = viewport->centerPoint();
    // With centre (100, 50), width 40 and height 20, the frame covers x from 80 to 120 and y from
    // 40 to 60 in paper units.
    double minX = centre.x - viewport->width() / 2, maxX = centre.x + viewport->width() / 2;
    double minY = centre.y - viewport->height() / 2, maxY = centre.y + viewport->height() / 2;
    if (pickedRegion) {
        // The picked window on the paper; a frame that only touches it shows nothing of it.
        const OdGeMatrix3d eyeToPaper = pickedRegion->worldToEye.inverse();
        OdGePoint3d a = pickedRegion->topLeft, b = pickedRegion->bottomRight;
        a.transformBy(eyeToPaper);
        b.transformBy(eyeToPaper);
        // Under a turned view the two corners can change sides on the way back to the paper, so
        // the smaller and larger values are sorted out again.
        const double pMinX = std::min(a.x, b.x), pMaxX = std::max(a.x, b.x);
        const double pMinY = std::min(a.y, b.y), pMaxY = std::max(a.y, b.y);
        if (minX >= pMaxX || pMinX >= maxX || minY >= pMaxY || pMinY >= maxY) {
            return;
        }
        // Leaves the part common to frame and picked window: a frame from x 80 to 120 and a window
        // from 110 to 200 leave 110 to 120.
        minX = std::max(minX, pMinX);
        maxX = std::min(maxX, pMaxX);
        minY = std::max(minY, pMinY);
        maxY = std::min(maxY, pMaxY);
    }
    // Collected when the first viewport needs it and reused by later ones of the same walk, so a
    // layout without visible viewports never pays for reading model space.
    if (!modelTexts) {
        modelTexts = CollectModelSpaceTexts(m_database.get());
    }
    if (!modelTexts) {
        return;
    }
    // Model points are tested where the viewport puts them on the paper.
    TExportTextSelectRect shown;
    // The field carries model to paper here, which makes AllPointsInRegion compare model points
    // with the frame given in paper units.
    shown.worldToEye = viewport->modelToPaper();
    shown.topLeft = OdGePoint3d(minX, maxY, 0);
    shown.bottomRight = OdGePoint3d(maxX, minY, 0);
    // Model to paper to eye, so these records share one coordinate system with the paper texts and
    // can be sorted together with them.
    const OdGeMatrix3d modelToEye = eyeTransform * shown.worldToEye;
    // Has to stay alive for the whole loop, because IsAnyLayerHidden reads the cache it has
    // altered.
    TViewportLayerFreezeScope frozen(viewport, m_hiddenLayers);
    for (const std::shared_ptr<TETModelTextInfo>& text : *modelTexts) {
        if (!ModelTextInRegion(shown, *text) || IsAnyLayerHidden(*text)) {
            continue;
        }
        auto record = std::make_shared<TETResultTextInfo>();
        record->text = text->text;
        OdGeExtents3d box;
        // Every point is transformed before the box is formed, so the box also fits when the
        // viewport turns the model. There is at least one point, as ModelTextInRegion refuses an
        // empty list.
        for (OdGePoint3d p : text->points) {
            p.transformBy(modelToEye);
            box.addPoint(p);
        }
        record->minPoint = OdGePoint2d(box.minPoint().x, box.minPoint().y);
        record->maxPoint = OdGePoint2d(box.maxPoint().x, box.maxPoint().y);
        results.push_back(std::move(record));
    }
}

void CExportTextWnd::CollectLayoutTexts(const OdDbBlockTableRecord* block, ETResultList& results,
                                        OdGeMatrix3d eyeTransform) {
    // Fresh for each call, so model texts never carry over from one extraction to the next.
    std::shared_ptr<ETModelTexts> modelTexts;
    Walk(nullptr, block, results, modelTexts, eyeTransform, nullptr);
}

void CExportTextWnd::CollectRegionTexts(const TExportTextSelectRect& region,
                                        const OdDbBlockTableRecord* block, ETResultList& results,
                                        OdGeMatrix3d eyeTransform,
                                        std::shared_ptr<OdGeMatrix3d> blockTransform) {
    std::shared_ptr<ETModelTexts> modelTexts;
    Walk(&region, block, results, modelTexts, eyeTransform, blockTransform);
}

// Moves the records into reading order, leaving input empty: the higher top edge first and, for
// equal tops, the smaller left edge. Tops 10, 10 and 12 with left edges 5, 2 and 9 come out as the
// third, the second, the first. Tops are compared exactly, so 10.0 and 10.001 are different rows.
// Full ties keep their input order. Each pick scans the rest, so the time grows with the square of
// the count.
void CExportTextWnd::SortTextsByPosition(ETResultList& input, ETResultList& output) {
    while (!input.empty()) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < input.size(); ++i) {
            const TETResultTextInfo& a = *input[i];
            const TETResultTextInfo& b = *input[best];
            if (a.maxPoint.y > b.maxPoint.y ||
                (a.maxPoint.y == b.maxPoint.y && a.minPoint.x < b.minPoint.x)) {
                best = i;
            }
        }
        output.push_back(std::move(input[best]));
        input.erase(input.begin() + static_cast<std::ptrdiff_t>(best));
    }
}

std::wstring CExportTextWnd::ExtractedText() {
    if (CurrentWindow() != this || !m_database || !m_view) {
        return std::wstring();
    }
    ETResultList results;
    // A drawing the walk cannot read ends the walk; what was found stays.
    try {
        OdDbBlockTableRecordPtr layout =
            OdDbBlockTableRecord::cast(m_database->getActiveLayoutBTRId().openObject());
        if (!layout) {
            return std::wstring();
        }
        const OdGeMatrix3d eye = m_view->viewingMatrix();
        if (m_region) {
            CollectRegionTexts(*m_region, layout.get(), results, eye, nullptr);
        } else {
            CollectLayoutTexts(layout.get(), results, eye);
        }
    } catch (const OdError& e) {
        LogDebugLine(L"Search text error:%ls", e.description().c_str());
    } catch (...) {
        LogDebugLine(L"Search text error: Unknown exception is caught...");
    }
    ETResultList sorted;
    SortTextsByPosition(results, sorted);
    std::wstring joined;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0) {
            // A Windows edit control starts a new line only at the CR LF pair.
            joined += L"\r\n";
        }
        joined += sorted[i]->text;
    }
    return joined;
}

void CExportTextWnd::ExtractTexts() {
    // A call that arrives after RunModal has cleared the source ends here and leaves the edit as
    // it is.
    if (CurrentWindow() != this || !m_database) {
        return;
    }
    const std::wstring text = ExtractedText();
    if (m_edit) {
        m_edit->SetText(text);
    }
}

int CExportTextWnd::RunModal(HWND owner, OdDbDatabasePtr database, OdGsViewPtr view,
                             std::shared_ptr<TExportTextSelectRect> region) {
    // Without a skin or window handle nothing is shown; a window that was created anyway is
    // destroyed before cancel is returned.
    if (!HasSkin() || !m_hWnd) {
        LogDebugLine(L"export text window: skin not loaded, not shown");
        if (m_hWnd) {
            ::DestroyWindow(m_hWnd);
        }
        return kModalCancel;
    }
    m_owner = owner;
    SetSource(std::move(database), std::move(view), std::move(region));
    XPtr<CExportTextWnd> self(this);
    // Scheduled before DoModal, which does not return until the window is finished. The task holds
    // its own reference, so the object still exists if the window is closed before the task runs.
    SetUITimeout(10, [self] { self->ExtractTexts(); });
    LayOutAndRepaint();
    PlaceOverOwner();
    const int result = DoModal(owner, owner ? TRUE : FALSE, SW_SHOWNORMAL);
    SetSource(nullptr, nullptr, nullptr);
    return result;
}

// Returns only when the window has been closed. The local pointer keeps the object alive until
// then, and the same parent serves as owner for both creation and the modal run.
void CExportTextWnd::Show(HWND owner, OdDbDatabasePtr database, OdGsViewPtr view,
                          std::shared_ptr<TExportTextSelectRect> region) {
    RegisterExportTextWnd();
    XPtr<CExportTextWnd> wnd(new CExportTextWnd());
    ApplyWindowShadow(wnd.p);
    const RECT r = wnd->GetInitialRect();
    HWND parent = BoxOwner(owner);
    wnd->Create(parent, &r, nullptr, WS_POPUP, WS_EX_TOOLWINDOW);
    wnd->RunModal(parent, std::move(database), std::move(view), std::move(region));
}

// An empty function brings the standard dialog back. A replacement returns an empty path to
// cancel, and also sets *writable to 0 if the permission message should appear.
void SetExportTextSaveDialog(
    std::function<std::wstring(HWND owner, const std::wstring& folder, int* writable)> dialog) {
    SaveDialogOverride() = std::move(dialog);
}

// The static's initializer does the registering, so it happens once however often Show calls this.
void RegisterExportTextWnd() {
    static const bool registered = [] {
        RegisterElementClass("CExportTextWnd",
                             []() -> CXElement* { return static_cast<CXElement*>(new CExportTextWnd()); });
        return true;
    }();
    (void)registered;
}
