// Saving a drawing's database into a DWG or DXF file: the format and version by the request and the
// target's extension, and a write that never leaves a damaged target: the kit writes a temporary file
// in the target's folder, which becomes the target only once it is complete.
#pragma once

#include <functional>
#include <string>

#include "kit/db/Db.h"
#include "kit/db/DbDatabase.h"

// The save-type value that lets the target's extension choose the format.
inline constexpr int kSaveTypeByExtension = -1;
// The version-code value that keeps the version the drawing was read in.
inline constexpr int kKeepSourceVersion = OdDb::kVersionCodeAsTheFileWas;

inline constexpr const wchar_t* kSaveFailedText = L"保存文件失败，请更换保存目录然后重试。";
inline constexpr const wchar_t* kSaveFileBusyText = L"当前文件已被其它软件占用，请关闭后重试。";

struct TSaveJob {
    OdDbDatabasePtr database;
    std::wstring path;
    int saveType = kSaveTypeByExtension;  // 0 DWG, 1 DXF, 2 binary DXF, -1 by extension
    int version = kKeepSourceVersion;     // the program's DWG version code
    int failed = 0;
    std::wstring failureText;
};

// The kit version of one of the program's DWG version codes (33, 31, 29, 27, 25, 23, 21); false for a
// code the kit cannot write.
bool KitVersionOfCode(int code, OdDb::DwgVersion& version);
// The program's version code of a kit version (33 for the current one and unknown ones).
int CodeOfKitVersion(OdDb::DwgVersion version);
// The format the job writes: by the target's extension when it is ".dwg" or ".dxf" (any case; a DXF
// request keeps its binary or text form), else the request (by extension: DWG).
int ResolveSaveType(int saveType, const std::wstring& path, int sourceType);

// Runs the save on the calling thread; failed and failureText tell the outcome.
void RunSaveJob(TSaveJob& job);
// Replaceable file moves, for tests of the swap's failure paths.
void SetSaveJobMoveFile(std::function<bool(const std::wstring& from, const std::wstring& to)> move);
