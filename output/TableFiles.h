// Tables to and from spreadsheet files: .xlsx and .xls are read (the active sheet), .xlsx is written,
// either as a new workbook or as a sheet added to an existing one. A write never leaves a damaged
// target: the workbook is made beside it and replaces it only once complete.
#pragma once

#include <memory>
#include <string>

#include "output/TableModel.h"

// The largest part of a workbook package that is unpacked, and the most cells a sheet's used range
// may span; larger files are refused.
inline constexpr std::uint64_t kSpreadsheetPartLimit = 64ull << 20;
inline constexpr std::uint64_t kSpreadsheetCellLimit = 1048576;
// The most characters a sheet cell holds; a longer text is cut.
inline constexpr size_t kSpreadsheetCellTextLimit = 32767;

// False when nothing was written; the target is then as it was.
bool SaveTableToXlsx(const std::shared_ptr<TQZTable>& table, const TExportExcelParam& request);
// The reader by the extension ("xls", any case, reads the older format); empty for a missing file.
std::shared_ptr<TQZTable> LoadTableFromExcelFile(const std::wstring& path);
// Empty when the file cannot be read or its sheet is empty.
std::shared_ptr<TQZTable> LoadTableFromXlsx(const std::wstring& path);
std::shared_ptr<TQZTable> LoadTableFromXls(const std::wstring& path);
