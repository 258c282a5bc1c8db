// The shape count records window: the records of one drawing view with their totals, deleted one by
// one or all at once, and exported as a table into the drawing (placed with the view's table tool
// after the window closed) or to a spreadsheet file. Modal over the main window.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/windows/ShellBox.h"
#include "output/TableModel.h"
#include "ui/controls/XScrollFrame.h"
#include "viewer/panels/find/FindShapeRecList.h"

class ICadViewEditor;

inline constexpr IID IID_CFindShapeRecWnd = np::MakeGuid("8F2A4D60-C913-4B7E-A05D-31E7C9B2F684");

// The spreadsheet settings the export asks for; tests answer it without the window.
using FindShapeExcelAsk = std::function<std::shared_ptr<TExportExcelParam>(HWND owner, const std::wstring& drawing,
                                                                           const std::wstring& name)>;
void SetFindShapeExcelAsk(FindShapeExcelAsk ask);

// Writes the table as the request says without touching the target before the new workbook is
// complete: a new workbook is made beside the target and replaces it, else a sheet is added.
bool WriteShapeRecordWorkbook(const std::shared_ptr<TQZTable>& table, const TExportExcelParam& request);

class CFindShapeRecWnd : public CShellBox {
public:
    CFindShapeRecWnd();
    ~CFindShapeRecWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_FindShapeRecWnd_Cls"; }
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    // 1 after either export, 2 when closed.
    static int ShowModal(HWND owner, ICadViewWndBase* view, std::shared_ptr<ICadViewEditor> editor,
                         TFindShapeRecordsPtr records);
    static CFindShapeRecWnd* Current();

    int RunModal(HWND owner, ICadViewWndBase* view, std::shared_ptr<ICadViewEditor> editor,
                 TFindShapeRecordsPtr records);
    void Refresh();
    void OnKeyDown(WPARAM key);
    void SelectRecord(int index, bool scroll);
    void DeleteRecord(int index);
    void ClearRecords();
    void ExportToDrawing();
    void ExportToSpreadsheet();

    int SelectedIndex() const { return m_selected; }
    CFShapeRecList* List() const { return m_list.p; }
    CXScrollFrame* ScrollFrame() const { return m_scroll.p; }
    std::wstring KindsLabel() const;
    std::wstring CountLabel() const;
    CXFrame* ClearButton() const { return m_btnClearRec.p; }

protected:
    void OnSkinLoaded() override;
    UINT OnBoxEvent(int id, CXElement* sender, INT_PTR param) override;

private:
    void OnListItemEvent(int index, FSRListItemEventType event);
    void ShowNoRecordsMessage();
    void ScrollTo(int index);
    int Count() const { return m_records ? int(m_records->size()) : 0; }

    XPtr<CXFrame> m_btnClose, m_btnExportCadTable, m_btnExportExcel, m_dpList, m_stTotal, m_stCount, m_btnClearRec;
    XPtr<CXScrollFrame> m_scroll;
    XPtr<CFShapeRecList> m_list;
    HWND m_owner = nullptr;
    ICadViewWndBase* m_view = nullptr;
    std::shared_ptr<ICadViewEditor> m_editor;
    TFindShapeRecordsPtr m_records;
    int m_selected = -1;
};

void RegisterFindShapeRecClasses();
