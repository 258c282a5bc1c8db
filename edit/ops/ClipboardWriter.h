// The selection on the clipboard as a drawing: the entities go into a temporary DWG file and a fixed
// record naming that file is put on the clipboard, where other CAD programs (and our paste) find it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "edit/select/SelectedEntities.h"
#include "kit/db/DbDatabase.h"
#include "platform/core/WinTypes.h"

inline constexpr std::size_t kClipboardRecordSize = 1120;
using TClipboardDwgRecordBytes = std::array<std::uint8_t, kClipboardRecordSize>;

// The record this program writes: the temporary drawing's path, the source drawing's path (each UTF-16
// with its terminator, at most 255 characters), "R15", the two integers 1 and the point (0, 0, 0).
TClipboardDwgRecordBytes BuildClipboardDwgRecord(const std::wstring& tempPath, const std::wstring& sourcePath);

// The temporary drawing's name for a unique temporary file: only its ".tmp" extension becomes ".dwg".
std::wstring DwgNameOfTempFile(const std::wstring& tempFile);

// 1 when the record was put on the clipboard; 0 when the selection is empty, or the drawing, the
// record or the clipboard could not be written (no temporary drawing is left then). owner: the window
// that owns the clipboard's contents.
int CopySelectionToClipboardAsDwg(OdDbDatabasePtr database, std::shared_ptr<CDSelectedEntities> selection,
                                  HWND owner = nullptr);

// The temporary drawing named by the record on the clipboard; empty when there is none.
std::wstring GetClipboardDwgFilePath();
