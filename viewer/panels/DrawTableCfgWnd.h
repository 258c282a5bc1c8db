// The table size window: columns, column width, rows, row height and an optional title of a new table.
// OK builds the table (empty cells, a merged title row on top when a title is given); cancel builds
// nothing.
#pragma once

#include <memory>

#include "app/windows/ShellBox.h"
#include "controls/QZEditEx.h"
#include "output/TableModel.h"

class CMeasureNormalParamMge;

inline constexpr IID IID_CDrawTableCfgWnd = np::MakeGuid("8E3D1B74-2A5C-4F90-B6D3-1C7E9A0F4B25");

class CDrawTableCfgWnd : public CShellBox {
public:
    CDrawTableCfgWnd();
    ~CDrawTableCfgWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_DrawTableCfgWnd_Cls"; }

    // The new table after OK; empty after cancel, close or Alt+F4.
    static std::shared_ptr<TQZTable> Show(HWND host, std::shared_ptr<CMeasureNormalParamMge> hub);
    int RunModal(HWND owner, const std::shared_ptr<CMeasureNormalParamMge>& hub);
    std::shared_ptr<TQZTable> BuildTable();

    enum Field { kColumnCount, kColumnWidth, kRowCount, kRowHeight, kTitle, kFieldCount };
    CQZEditEx* GetField(Field field) const { return m_fields[field].p; }
    double GetSizeUnit() const { return m_unit; }

protected:
    void OnSkinLoaded() override;
    UINT OnBoxEvent(int id, CXElement* sender, INT_PTR param) override;

private:
    double m_unit = 1.0;
    XPtr<CXFrame> m_close, m_ok, m_cancel;
    XPtr<CXFrame> m_panels[kFieldCount];
    XPtr<CQZEditEx> m_fields[kFieldCount];
};
