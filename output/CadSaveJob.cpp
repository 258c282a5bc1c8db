#include "output/CadSaveJob.h"

#include <algorithm>
#include <cwctype>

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

bool SamePath(const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(a.c_str(), b.c_str()) == 0 || np::ResolvePath(a) == np::ResolvePath(b);
}

// One pass of the save: the incremental save when attempt allows and the target is the drawing's own
// DWG, else the whole write through a temporary file in the target folder (named in temporary).
void RunSaveJobOnce(TSaveJob& job, int attempt, std::wstring& temporary) {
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
    // An existing file named in other letters is that file (names ignore case): the moves below must
    // replace it, not leave it beside a new one.
    const std::wstring target = PathFileExistsW(job.path.c_str()) ? np::WidePath(np::ResolvePath(job.path)) : job.path;
    const OdDb::DwgVersion source = job.database->originalFileVersion();
    if (attempt < 0 && sourceType == 0 && type == 0 && source != OdDb::kDHL_Unknown &&
        (job.version == kKeepSourceVersion || OdDb::versionOfCode(job.version) == source) &&
        SamePath(target, job.database->getFilename().c_str()) && PathFileExistsW(target.c_str())) {
        // A DWG over its own file in its own release: only the changes would need writing.
        job.database->saveIncremental(OdString(np::WidePath(np::ResolvePath(target))));
        return;
    }
    const std::wstring folder = GetDirectoryFromPath(target, true);
    const std::wstring extension = ExtensionOf(target);
    temporary = MakeUniqueFilePath(folder, extension);
    IgnoreInMonitor(temporary);
    const OdResult written = job.database->writeFile(OdString(np::WidePath(np::ResolvePath(temporary))),
                                                     type == 0 ? OdDb::kDwg : OdDb::kDxf, version);
    if (written != eOk) {
        throw OdError(written);
    }
    if (!PathFileExistsW(target.c_str())) {
        IgnoreInMonitor(target);
        if (!MoveFile()(temporary, target)) {
            DeleteFileW(temporary.c_str());
            job.failed = 1;
            job.failureText = kSaveFailedText;
        }
        return;
    }
    const std::wstring aside = MakeUniqueFilePath(folder, extension);
    IgnoreInMonitor(aside);
    if (!MoveFile()(target, aside)) {
        DeleteFileW(temporary.c_str());
        job.failed = 1;
        job.failureText = kSaveFailedText;
        return;
    }
    if (!MoveFile()(temporary, target)) {
        DeleteFileW(temporary.c_str());
        MoveFile()(aside, target);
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
    // Below 0 the changes alone may be saved into the drawing's own file; a refusal of the kit sets it
    // to 0 and the job starts again with a whole write, without a word to the user.
    int attempt = -1;
    for (;;) {
        std::wstring temporary;
        try {
            RunSaveJobOnce(job, attempt, temporary);
            return;
        } catch (const OdError& error) {
            if (!temporary.empty()) {
                DeleteFileW(temporary.c_str());
            }
            std::wstring upper = error.description().c_str();
            std::transform(upper.begin(), upper.end(), upper.begin(), [](wchar_t c) { return std::towupper(c); });
            if (attempt < 0 && error.code() == eCantSaveIncrementally &&
                upper.find(L"CAN'T SAVE INCREMENTALLY USING THE SPECIFIED PATH") != std::wstring::npos) {
                attempt = 0;
                continue;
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
        return;
    }
}
