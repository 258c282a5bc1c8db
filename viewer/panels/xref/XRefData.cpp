#include "viewer/panels/xref/XRefData.h"

#include "app/DebugLog.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbXref.h"
#include "kit/runtime/OdError.h"
#include "kithost/KitFileOutput.h"
#include "platform/core/FileSystem.h"
#include "viewer/panels/xref/XRefHelpers.h"

namespace {

void LogStep(const wchar_t* step, const OdError* error) {
    if (error) {
        LogDebugLine(L"%s:%s", step, error->description().c_str());
    } else {
        LogDebugLine(L"%s: Unknown exception is caught...", step);
    }
}

std::uint64_t SizeOf(const std::wstring& file) {
    if (file.empty()) {
        return 0;
    }
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return 0;
    }
    LARGE_INTEGER size{};
    const BOOL ok = GetFileSizeEx(handle, &size);
    CloseHandle(handle);
    return ok && size.QuadPart > 0 ? std::uint64_t(size.QuadPart) : 0;
}

bool IsFile(const std::wstring& file) {
    if (file.empty()) {
        return false;
    }
    const DWORD attributes = GetFileAttributesW(file.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<OdDbObjectId> XRefBlockIds(OdDbDatabase* db) {
    std::vector<OdDbObjectId> ids;
    OdDbSymbolTablePtr blocks = OdDbSymbolTable::cast(db->getBlockTableId().safeOpenObject());
    for (OdDbSymbolTableIteratorPtr it = blocks->newIterator(); !it->done(); it->step()) {
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(it->getRecordId().safeOpenObject());
        if (block && block->isFromExternalReference()) {
            ids.push_back(it->getRecordId());
        }
    }
    return ids;
}

void WriteDwg(OdDbDatabase* db, const std::wstring& path) {
    WriteFileReplacing(path, [db](const std::wstring& temp) {
        const OdResult result = db->writeFile(OdString(temp.c_str()), OdDb::kDwg, OdDb::versionOfCode(33));
        if (result != eOk) {
            throw OdError(result);
        }
    });
}

}  // namespace

std::uint64_t XRefFileSize(const OdDbObjectId& id, const std::wstring& hostFilePath) {
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(id.openObject());
    if (!block) {
        return 0;
    }
    const std::wstring candidate = XRefCandidateFile(hostFilePath, block->pathName().str());
    if (IsFile(candidate)) {
        return SizeOf(candidate);
    }
    if (block->xrefStatus() == OdDb::kXrfResolved && IsFile(block->xrefFoundPath().str())) {
        return SizeOf(block->xrefFoundPath().str());
    }
    return 0;
}

CadXRefList CollectXRefData(OdDbDatabase* db, const std::wstring& hostFilePath) {
    CadXRefList list;
    if (!db) {
        return list;
    }
    for (const OdDbObjectId& id : XRefBlockIds(db)) {
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(id.openObject());
        auto record = std::make_shared<TCadXRefData>();
        record->id = id;
        record->name = block->getName().str();
        record->status = block->xrefStatus();
        record->isAttach = !block->isFromOverlayReference();
        record->path = block->pathName().str();
        block.release();
        record->fileSize = XRefFileSize(id, hostFilePath);
        list.push_back(record);
    }
    return list;
}

bool ChangeXRefPath(OdDbDatabase* db, TCadXRefData& record, const std::wstring& file,
                    const std::wstring& hostFilePath,
                    const std::function<void(const std::function<void()>& work)>& reload, bool* reloaded) {
    if (reloaded) {
        *reloaded = false;
    }
    if (!db || record.id.isNull() || record.id.isErased() || file.empty()) {
        return false;
    }
    bool changed = false;
    db->disableUndoRecording(false);
    db->startUndoRecord();
    try {
        OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(record.id.safeOpenObject(OdDb::kForWrite));
        if (!block->isFromExternalReference()) {
            throw OdError(eInvalidInput);
        }
        if (block->xrefStatus() == OdDb::kXrfResolved) {
            odDbUnloadXref(db, record.id);
        }
        std::wstring stored = file;
        if (IsRelativeXRefPath(block->pathName().str())) {
            stored = StoredXRefPath(hostFilePath, file, true);
        }
        block->setPathName(OdString(stored.c_str()));
        block.release();
        changed = true;
        OdResult loaded = eNotApplicable;
        const std::function<void()> work = [&] {
            try {
                loaded = odDbResolveXref(db, record.id);
            } catch (const OdError& error) {
                LogStep(L"Reload xref error", &error);
            }
        };
        if (reload) {
            reload(work);
        } else {
            work();
        }
        if (reloaded) {
            *reloaded = loaded == eOk;
        }
    } catch (const OdError& error) {
        LogStep(L"Change xref path error", &error);
    } catch (...) {
        LogStep(L"Change xref path error", nullptr);
    }
    db->disableUndoRecording(true);
    if (!changed) {
        return false;
    }
    // The row shows the reference as the drawing now has it, whatever the reload did.
    if (OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(record.id.openObject())) {
        record.path = block->pathName().str();
        record.status = block->xrefStatus();
    }
    record.fileSize = XRefFileSize(record.id, hostFilePath);
    return true;
}

int BindAllXRefsAndWrite(OdDbDatabase* db, const std::wstring& path) {
    int result = -1;
    OdDbDatabasePtr copy;
    try {
        copy = db ? db->wblock() : OdDbDatabasePtr();
        if (copy) {
            copy->setFilename(db->getFilename());
        }
    } catch (const OdError& error) {
        LogStep(L"Bind all xref and save error--clone database", &error);
        copy.release();
    } catch (...) {
        LogStep(L"Bind all xref and save error--clone database", nullptr);
        copy.release();
    }
    if (!copy) {
        return -2;
    }
    try {
        const std::vector<OdDbObjectId> ids = XRefBlockIds(copy);
        int bound = 0;
        for (const OdDbObjectId& id : ids) {
            OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(id.openObject());
            if (block && !block->isFromExternalReference()) {
                ++bound;  // a nested reference, bound with the one that holds it
                continue;
            }
            const bool resolved = block && block->xrefStatus() == OdDb::kXrfResolved;
            block.release();
            if ((resolved || odDbResolveXref(copy, id) == eOk) && odDbBindXref(copy, id) == eOk) {
                ++bound;
            }
        }
        if (bound == 0) {
            return -1;
        }
        try {
            WriteDwg(copy, path);
            result = int(ids.size()) - bound;
        } catch (const OdError& error) {
            LogDebugLine(L"Bind all xref and save error--write file:[%s]", error.description().c_str());
        } catch (...) {
            LogDebugLine(L"Bind all xref and save error--write file: Unknown exception is caught...");
        }
    } catch (const OdError& error) {
        LogDebugLine(L"Bind all xref and save error:[%s]", error.description().c_str());
        result = -1;
    } catch (...) {
        LogDebugLine(L"Bind all xref and save error: Unknown exception is caught...");
        result = -1;
    }
    return result;
}

bool WriteDrawingCopy(OdDbDatabase* db, const std::wstring& path) {
    if (!db) {
        return false;
    }
    try {
        WriteDwg(db, path);
        return true;
    } catch (const OdError& error) {
        LogDebugLine(L"Bind all xref and save error--write file:[%s]", error.description().c_str());
    } catch (...) {
        LogDebugLine(L"Bind all xref and save error--write file: Unknown exception is caught...");
    }
    return false;
}
