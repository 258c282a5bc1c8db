#include "view/TableInsert.h"

#include "output/TableFiles.h"
#include "view/CadEditor.h"
#include "view/CadViewWndBase.h"

const wchar_t kSpreadsheetFilter[] =
    L"所有支持的表格文件(*.xlsx;*.xls)\0*.xlsx;*.xls\0XLSX文件(*.xlsx)\0*.xlsx\0XLS文件(*.xls)\0*.xls\0\0";

bool InsertTableFromSpreadsheet(ICadViewWndBase* view, CCadEditor* editor, const std::wstring& path) {
    std::shared_ptr<TQZTable> table = LoadTableFromExcelFile(path);
    if (!table) {
        if (view) {
            view->ShowMessageBox(L"读取表格文件失败", L"此表格文件已损坏或内容格式不支持。", true);
        }
        return false;
    }
    if (!editor) {
        return false;
    }
    editor->StartInsertTable({table}, kTableFromSpreadsheet, nullptr);
    return true;
}
