// The kit started as the compare process starts it, and the shared large drawing (a million lines, a
// hundred thousand texts) written once as a DWG for the compare benchmarks.
#pragma once

#include <filesystem>
#include <string>

#include "edit/QZSimpleSnapMge.h"
#include "kit/testdata/LargeDrawing.h"
#include "kithost/ODAContext.h"
#include "kithost/QZAuditInfo.h"
#include "kithost/QZDbHostAppServices.h"

inline void StartKitForCompareBenchmark() {
    CODAContext::Initialize(CODAContext::GetInstance());
    CQZDbHostAppServices::rxInit();
    CQZGiContextForDbDatabase::rxInit();
    CQZSimpleSnapMge::rxInit();
}

inline std::filesystem::path WriteLargeDrawingForCompare(const std::string& name) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    OdDbDatabasePtr db = odGenerateLargeDrawing();
    db->writeFile(OdString(path.wstring().c_str()), OdDb::kDwg, OdDb::vAC32);
    return path;
}
