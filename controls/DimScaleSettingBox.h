// The small modal box that turns a length picked in the drawing into the measure scale: the user types
// the true length of the picked line and OK writes the ratio of the two lengths into the settings record.
#pragma once

#include <memory>

#include "app/PVConfigMgr.h"
#include "app/windows/ShellBox.h"

inline constexpr IID IID_CDimScaleSettingBox = np::MakeGuid("77B215C0-FDC9-4B43-95A4-7D35793F203E");

class CDimScaleSettingBox : public CShellBox {
public:
    CDimScaleSettingBox();
    ~CDimScaleSettingBox() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    // A press anywhere in the window ends the typing in its value fields, as it does in any dialog.
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_DimScaleSettingBox_Cls"; }

    // 1 for OK (the record then holds the new scale), 2 for Cancel, close or Alt+F4 (record untouched).
    // A picked length that is no positive number is refused with a message before the box shows.
    static int Show(HWND owner, std::shared_ptr<TPVSettingData> record, double pickedLength);
    int ShowModal(HWND owner, std::shared_ptr<TPVSettingData> record, double pickedLength);

    // The stored pair (numerator, denominator) for the two lengths; false when the ratio does not fit.
    static bool ScalePair(double picked, double entered, int& num, int& den);

    double PickedLength = 0;
    double EnteredLength = 0;

protected:
    void OnSkinLoaded() override;
    UINT OnBoxEvent(int id, CXElement* sender, INT_PTR param) override;

private:
    void ShowValue();
    void CommitEdit();

    std::shared_ptr<TPVSettingData> m_record;
    XPtr<CXFrame> m_close, m_ok, m_cancel, m_area, m_label, m_edit;
};
