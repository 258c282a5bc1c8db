// Tables the view hands to the table-insert tool: read from a spreadsheet file (placed one table
// millimetre to one screen millimetre) or laid out in the rows-and-columns window (at its own size).
#pragma once

#include <string>

class CCadEditor;
class ICadViewWndBase;

// The placement modes of the table-insert tool.
inline constexpr int kTableFromSpreadsheet = 0;
inline constexpr int kTableAtOwnSize = 1;

// Reads the spreadsheet and starts the tool with its table; a file that gives no table is told in the
// view's message box. True when the tool was started.
bool InsertTableFromSpreadsheet(ICadViewWndBase* view, CCadEditor* editor, const std::wstring& path);

// The open dialog's filter of the spreadsheet files.
extern const wchar_t kSpreadsheetFilter[];
