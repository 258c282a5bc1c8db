/*
 * Puts a set of entities on the clipboard as a drawing and finds such a drawing again.
 * CopySelectionToClipboardAsDwg measures the entities, has them written to a temporary DWG with
 * their lower-left corner at the origin, builds a fixed-size record holding that file's path, and
 * hands the record to the clipboard. The order matters: the record only names the file, so the
 * file must be complete before the record is offered. GetClipboardDwgFilePath goes the other way,
 * from the record on the clipboard to a path, for both the narrow and the UTF-16 form.
 */
#include "edit/ops/ClipboardWriter.h"

#include <cstring>

#include "app/DebugLog.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCodePages.h"
#include "kit/db/DbEntity.h"
#include "kit/db/DbHostAppServices.h"
#include "kit/ge/GeExtents3d.h"
#include "platform/core/CodePage.h"
#include "platform/core/FileSystem.h"
#include "platform/core/GlobalMemory.h"
#include "platform/win/WinUser.h"
#include "ui/core/StartupTables.h"
#include "view/tools/ClipboardDwgRecord.h"

namespace {

constexpr std::size_t kPathFieldBytes = 520;
// 255 units take 510 bytes, so a path starting at 0 or 520 ends at least ten zero bytes before the
// next field; those zeros are its terminator.
constexpr std::size_t kMaxPathChars = 255;
constexpr std::size_t kSourceOffset = 520;
constexpr std::size_t kSignatureOffset = 1040;
constexpr std::size_t kFlagOffset = 1048;
// Three doubles take 24 bytes, 1056 to 1079, which leaves the second flag at 1084 untouched.
constexpr std::size_t kPointOffset = 1056;
constexpr std::size_t kSecondFlagOffset = 1084;
// The DWG code page of the short records' narrow paths.
constexpr int kShortRecordCodePage = 46;

// Writes no terminator of its own: the caller must pass a zeroed record and a maxUnits that leaves
// room in the field. Text that does not fit is cut without an error.
void PutUtf16(TClipboardDwgRecordBytes& r, std::size_t offset, const std::wstring& text, std::size_t maxUnits) {
    std::u16string units;
    for (wchar_t ch : text) {
        const char32_t c = char32_t(ch);
        std::u16string one;
        if (c > 0xFFFF) {
            // Splits a character above 0xFFFF into two units. For 0x1F600 the remainder is 0xF600:
            // its upper bits give 0xD83D and its lower ten bits 0xDE00.
            one = {char16_t(0xD800 + ((c - 0x10000) >> 10)), char16_t(0xDC00 + ((c - 0x10000) & 0x3FF))};
        } else {
            one = {char16_t(c)};
        }
        if (units.size() + one.size() > maxUnits) {
            break;  // never half a pair
        }
        units += one;
    }
    // The low byte goes first whatever the machine's own byte order: 0xD83D is stored as 3D D8.
    for (std::size_t i = 0; i < units.size(); ++i) {
        r[offset + 2 * i] = std::uint8_t(units[i] & 0xFF);
        r[offset + 2 * i + 1] = std::uint8_t(units[i] >> 8);
    }
}

void PutInt(TClipboardDwgRecordBytes& r, std::size_t offset, std::int32_t v) {
    std::memcpy(r.data() + offset, &v, sizeof v);
}

bool RemoveFile(const std::wstring& path) {
    return !path.empty() && ::DeleteFileW(path.c_str());
}

// The lower-left corner of the entities' combined extents; (0, 0, 0) when none has extents.
OdGePoint3d LowerLeftCorner(const std::vector<OdDbObjectId>& ids, OdDbObjectIdArray& all) {
    // Also fills all with the ids, including those without extents, so an entity that cannot be
    // measured is still copied.
    OdGePoint3d corner(0, 0, 0);
    bool first = true;
    for (const OdDbObjectId& id : ids) {
        all.push_back(id);
        OdDbEntityPtr e = OdDbEntity::cast(id.openObject().get());
        OdGeExtents3d ext;
        if (!e || e->getGeomExtents(ext) != eOk || !ext.isValidExtents()) {
            continue;
        }
        // The first measured entity supplies all three coordinates, later ones lower only x and y.
        // Minimum points (5, 2, 1) and (3, 4, 0) give (3, 2, 1).
        if (first) {
            corner = ext.minPoint();
            first = false;
        } else {
            corner.x = std::min(corner.x, ext.minPoint().x);
            corner.y = std::min(corner.y, ext.minPoint().y);
        }
    }
    return corner;
}

// Writes the entities into a new drawing at path, the corner moved to the origin; false (logged) on
// a kit error.
bool WriteTemporaryDrawing(OdDbDatabase* db, const OdDbObjectIdArray& ids, const OdGePoint3d& corner,
                           const std::wstring& path) {
    try {
        // The entities are cloned into a separate database, so the move below never touches the
        // open drawing.
        OdDbDatabasePtr out = db->wblock(ids, OdGePoint3d::kOrigin);
        if (!out) {
            throw OdError(eNullObjectPointer);
        }
        if (!corner.isEqualTo(OdGePoint3d::kOrigin)) {
            OdDbBlockTableRecordPtr space =
                OdDbBlockTableRecord::cast(out->getActiveLayoutBTRId().openObject(OdDb::kForWrite).get());
            if (!space) {
                throw OdError(eNotThatKindOfClass);
            }
            // A corner at (3, 2, 1) gives the translation (-3, -2, -1), which brings that corner
            // to the origin.
            const OdGeMatrix3d move = OdGeMatrix3d::translation(OdGePoint3d::kOrigin - corner);
            for (OdDbObjectIteratorPtr it = space->newIterator(); !it->done(); it->step()) {
                OdDbEntityPtr e = OdDbEntity::cast(it->objectId().openObject(OdDb::kForWrite).get());
                if (e) {
                    e->transformBy(move);
                }
            }
        }
        // writeFile reports failure by its result; turning that into an OdError sends it through
        // the same log line as the other failures.
        const OdResult r = out->writeFile(OdString(path.c_str()), OdDb::kDwg, OdDb::versionOfCode(33));
        if (r != eOk) {
            throw OdError(r);
        }
        return true;
    } catch (const OdError& e) {
        LogDebugLine(L"Clone entity to file error:[%s]", e.description().c_str());
    } catch (...) {
        LogDebugLine(L"Clone entity to file error: Unknown exception is caught...");
    }
    return false;
}

// Until SetClipboardData succeeds the memory block belongs to this function, so each failing exit
// frees it. After success the system owns it and it must not be freed or written here.
bool PutOnClipboard(const TClipboardDwgRecordBytes& record, HWND owner) {
    const UINT format = np::ui::AutoCadClipboardFormats()[7];
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, kClipboardRecordSize);
    if (!block) {
        return false;
    }
    void* p = ::GlobalLock(block);
    if (!p) {
        ::GlobalFree(block);
        return false;
    }
    std::memcpy(p, record.data(), record.size());
    ::GlobalUnlock(block);
    if (!format || !::OpenClipboard(owner)) {
        ::GlobalFree(block);
        return false;
    }
    // EmptyClipboard has to come first: it drops the previous contents and makes owner the
    // clipboard's owner.
    const bool ok = ::EmptyClipboard() && ::SetClipboardData(format, block) != nullptr;
    if (!ok) {
        ::GlobalFree(block);  // the clipboard did not take it
    }
    // Closed whether or not the data was taken, because no other program can open the clipboard
    // while it is held.
    const bool closed = ::CloseClipboard();
    return ok && closed;
}

}  // namespace

TClipboardDwgRecordBytes BuildClipboardDwgRecord(const std::wstring& tempPath, const std::wstring& sourcePath) {
    // The zero fill is part of the format: it supplies the string terminators and the bytes
    // between the fields.
    TClipboardDwgRecordBytes r{};
    PutUtf16(r, 0, tempPath, kMaxPathChars);
    PutUtf16(r, kSourceOffset, sourcePath, kMaxPathChars);
    PutUtf16(r, kSignatureOffset, L"R15", 3);
    PutInt(r, kFlagOffset, 1);
    const double zero[3] = {0, 0, 0};
    std::memcpy(r.data() + kPointOffset, zero, sizeof zero);
    PutInt(r, kSecondFlagOffset, 1);
    return r;
}

// "C:\T\a1.tmp" becomes "C:\T\a1.dwg". The comparison is case-sensitive, so "a1.TMP" becomes
// "a1.TMP.dwg".
std::wstring DwgNameOfTempFile(const std::wstring& tempFile) {
    const std::wstring ext = L".tmp";
    if (tempFile.size() >= ext.size() && tempFile.compare(tempFile.size() - ext.size(), ext.size(), ext) == 0) {
        return tempFile.substr(0, tempFile.size() - ext.size()) + L".dwg";
    }
    return tempFile + L".dwg";
}

int CopySelectionToClipboardAsDwg(OdDbDatabasePtr database, std::shared_ptr<CDSelectedEntities> selection,
                                  HWND owner) {
    if (!database || !selection || selection->IsEmpty()) {
        return 0;
    }
    OdDbObjectIdArray ids;
    const OdGePoint3d corner = LowerLeftCorner(selection->GetIds(), ids);

    // A drawing made without the program's services falls back to the kit's own temporary folder.
    OdDbHostAppServices* services = database->appServices();
    // Declared outside the branch so that the fallback object outlives the raw services pointer
    // taken from it.
    OdSmartPtr<OdDbHostAppServices> fallback;
    if (!services) {
        fallback = OdSmartPtr<OdDbHostAppServices>(new OdDbHostAppServices());
        services = fallback.get();
    }
    const std::wstring folder(services->getTempPath().c_str());
    wchar_t tempFile[MAX_PATH + 1] = {};
    // With 0 as its number argument the call picks a unique name and creates that file.
    if (folder.empty() || !::GetTempFileNameW(folder.c_str(), L"", 0, tempFile)) {
        LogDebugLine(L"Clone entity to file error:[no temporary file]");
        return 0;
    }
    const std::wstring path = DwgNameOfTempFile(tempFile);
    // A record holds at most 255 characters of the path: a longer one would name another file.
    if (path.size() > kMaxPathChars) {
        LogDebugLine(L"Clone entity to file error:[temporary path too long]");
        return 0;
    }
    // A failed write can leave a partial drawing behind, so the path is deleted before giving up.
    if (!WriteTemporaryDrawing(database.get(), ids, corner, path)) {
        RemoveFile(path);
        return 0;
    }
    const TClipboardDwgRecordBytes record =
        BuildClipboardDwgRecord(path, std::wstring(database->getFilename().c_str()));
    if (!PutOnClipboard(record, owner)) {
        RemoveFile(path);
        return 0;
    }
    // On success the temporary drawing stays on disk, since a later paste opens it through the
    // path in the record.
    return 1;
}

std::wstring GetClipboardDwgFilePath() {
    std::shared_ptr<TClipboardDwgRecord> record = ReadClipboardDwgRecord();
    if (!record) {
        return std::wstring();
    }
    if (record->IsShortForm()) {
        const std::string narrow = record->ShortFormPath();
        if (narrow.empty()) {
            return std::wstring();
        }
        const UINT codePage = kit::codePageOfDwgNumber(kShortRecordCodePage);
        // The first call only measures. A result of 0 or less skips the conversion and yields an
        // empty path, the same answer as for no record.
        const int n = ::MultiByteToWideChar(codePage, 0, narrow.data(), int(narrow.size()), nullptr, 0);
        std::wstring wide(std::size_t(std::max(n, 0)), L'\0');
        if (n > 0) {
            ::MultiByteToWideChar(codePage, 0, narrow.data(), int(narrow.size()), wide.data(), n);
        }
        return wide;
    }
    // Characters beyond the first plane arrive as two UTF-16 units and make one character here.
    return np::WideFromUtf16(record->LongFormPath());
}
