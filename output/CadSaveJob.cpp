#include "output/CadSaveJob.h"

#include "app/FileMonitorCfgMgr.h"
#include "app/PathHelpers.h"
#include "kit/runtime/OdError.h"
#include "kithost/KitDebugLog.h"
#include "platform/core/CrtString.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Path.h"

namespace {

std::function<bool(const std::wstring&, const std::wstring&)>& MoveFile() {
    static std::function<bool(const std::wstring&, const std::wstring&)> move = [](const std::wstring& from,
                                                                                   const std::wstring& to) {
        return MoveFileExW(from.c_str(), to.c_str(), 0) != FALSE;
    };
    return move;
}

std::wstring ExtensionOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) {
        return {};
    }
    return path.substr(dot + 1);
}

int SourceTypeOf(const OdDbDatabase& db) {
    return _wcsicmp(ExtensionOf(db.getFilename().c_str()).c_str(), L"dxf") == 0 ? 1 : 0;
}

void IgnoreInMonitor(const std::wstring& path) {
    CFileMonitorCfgMgr::GetInstance()->AddIgnoredFile(path);
}

}  // namespace

bool KitVersionOfCode(int code, OdDb::DwgVersion& version) {
    // The kit's one map of the dialogs' version codes, shared by every saver.
    version = OdDb::versionOfCode(code);
    return version != OdDb::kDHL_Unknown;
}

int CodeOfKitVersion(OdDb::DwgVersion version) {
    const int code = OdDb::codeOfVersion(version);
    return code != 0 ? code : 33;
}

int ResolveSaveType(int saveType, const std::wstring& path, int sourceType) {
    // A file holds what its name says: a ".dxf" or ".dwg" the user typed wins over the type left chosen
    // in the dialog's list (a DWG named ".dxf" is refused by every other program).
    const std::wstring extension = ExtensionOf(path);
    if (_wcsicmp(extension.c_str(), L"dxf") == 0) {
        if (saveType == 1 || saveType == 2) {
            return saveType;
        }
        return saveType == kSaveTypeByExtension && sourceType == 2 ? 2 : 1;
    }
    if (_wcsicmp(extension.c_str(), L"dwg") == 0 || saveType == kSaveTypeByExtension) {
        return 0;
    }
    return saveType;
}

void SetSaveJobMoveFile(std::function<bool(const std::wstring&, const std::wstring&)> move) {
    MoveFile() = move ? std::move(move) : [](const std::wstring& from, const std::wstring& to) {
        return MoveFileExW(from.c_str(), to.c_str(), 0) != FALSE;
    };
}

void RunSaveJob(TSaveJob& job) {
    job.failed = 0;
    job.failureText.clear();
    std::wstring temporary;
    try {
        if (!job.database) {
            throw OdError(eNullObjectPointer);
        }
        const int sourceType = SourceTypeOf(*job.database);
        const int type = ResolveSaveType(job.saveType, job.path, sourceType);
        // "As the file was" resolves in the kit's one map too, against the version the drawing was read in.
        const OdDb::DwgVersion version = OdDb::versionOfCode(job.version, job.database->originalFileVersion());
        if (version == OdDb::kDHL_Unknown) {
            throw OdError(eNotImplementedYet);
        }
        // The kit has no incremental save: every save is a full write.
        const std::wstring folder = GetDirectoryFromPath(job.path, true);
        const std::wstring extension = ExtensionOf(job.path);
        temporary = MakeUniqueFilePath(folder, extension);
        IgnoreInMonitor(temporary);
        const OdResult written = job.database->writeFile(OdString::fromUtf8(np::ResolvePath(temporary)),
                                                         type == 0 ? OdDb::kDwg : OdDb::kDxf, version);
        if (written != eOk) {
            throw OdError(written);
        }
        if (!PathFileExistsW(job.path.c_str())) {
            IgnoreInMonitor(job.path);
            if (!MoveFile()(temporary, job.path)) {
                DeleteFileW(temporary.c_str());
                job.failed = 1;
                job.failureText = kSaveFailedText;
            }
            return;
        }
        const std::wstring aside = MakeUniqueFilePath(folder, extension);
        IgnoreInMonitor(aside);
        if (!MoveFile()(job.path, aside)) {
            DeleteFileW(temporary.c_str());
            job.failed = 1;
            job.failureText = kSaveFailedText;
            return;
        }
        if (!MoveFile()(temporary, job.path)) {
            DeleteFileW(temporary.c_str());
            MoveFile()(aside, job.path);
            job.failed = 1;
            job.failureText = kSaveFailedText;
            return;
        }
        // The old file may be read-only (a drawing copied from a CD or another user): the delete
        // must not leave its copy behind under a made-up name.
        SetFileAttributesW(aside.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!DeleteFileW(aside.c_str())) {
            LogDebug(L"Save cad file: the old copy %s could not be removed", aside.c_str());
        }
    } catch (const OdError& error) {
        if (!temporary.empty()) {
            DeleteFileW(temporary.c_str());
        }
        LogDebug(L"Save cad file fail:%s", error.description().c_str());
        const OdResult code = error.code();
        job.failed = 1;
        job.failureText = code == eFileWriteError || code == eCantOpenFile || code == eFileAccessErr
                              ? kSaveFileBusyText
                              : kSaveFailedText;
    } catch (...) {
        if (!temporary.empty()) {
            DeleteFileW(temporary.c_str());
        }
        LogDebug(L"Save cad file fail: Unknown exception is caught...");
        job.failed = 1;
        job.failureText = kSaveFailedText;
    }
}
