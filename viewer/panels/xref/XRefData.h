// The external references of a drawing as the reference manager lists them, and the drawing work
// behind its commands: re-pointing one reference and writing a copy with every reference bound.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/db/DbDatabase.h"

struct TCadXRefData {
    OdDbObjectId id;
    std::wstring name;
    std::int32_t status = 0;  // the kit's reference status, 0 to 5
    std::uint64_t fileSize = 0;
    bool isAttach = true;
    std::wstring path;  // as saved in the drawing
};
using CadXRefList = std::vector<std::shared_ptr<TCadXRefData>>;

// Every reference block of the drawing in block-table order. hostFilePath places relative paths.
CadXRefList CollectXRefData(OdDbDatabase* db, const std::wstring& hostFilePath);
// The size of the file a reference uses: its saved path (relative ones beside the host), else the
// file it was read from; 0 without one.
std::uint64_t XRefFileSize(const OdDbObjectId& id, const std::wstring& hostFilePath);

// Re-points one reference to file and reads it again, as one undo step of the drawing: a resolved
// reference is unloaded first, a relative saved path stays relative to the host's folder (when it can).
// reload runs the reading (the caller shows its wait window around it); it gets the work and must run it.
// The record is updated from the drawing afterwards (path, status, size). False when nothing was
// changed (no id, an erased block, a kit error, which is logged).
bool ChangeXRefPath(OdDbDatabase* db, TCadXRefData& record, const std::wstring& file,
                    const std::wstring& hostFilePath,
                    const std::function<void(const std::function<void()>& work)>& reload, bool* reloaded);

// Copies the drawing, loads and binds every reference of the copy and writes it as DWG 2018 to path
// (through a temporary file: a failed write leaves no part file and an existing file unchanged).
// -2 no copy could be made; -1 nothing written (no reference, none bound, the write failed, a kit
// error); n >= 0 written with n references that could not be bound. The drawing itself is unchanged.
int BindAllXRefsAndWrite(OdDbDatabase* db, const std::wstring& path);
// The plain copy when the drawing has no references: false (logged) when the write failed.
bool WriteDrawingCopy(OdDbDatabase* db, const std::wstring& path);
