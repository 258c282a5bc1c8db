// The viewer's modal settings window: six pages chosen by a column of page buttons, editing one viewer
// settings record in place (the caller stores it on result 1). The file-monitor switch and the rules of
// the file-association guard are written to their own files the moment they change.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/PVConfigMgr.h"
#include "app/windows/ShellBox.h"
#include "controls/ColorComboBox.h"
#include "controls/XComboBox.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XStatic.h"

inline constexpr IID IID_CSettingWnd = np::MakeGuid("0C3872E2-24BD-4598-BAE5-E7BA8532B53F");
inline constexpr IID IID_CFileAssocAppOptRecord = np::MakeGuid("EDB66F6E-F1CA-4E57-8525-66AAFCD547E1");

using SettingCallback = std::function<void(std::shared_ptr<TPVSettingData>)>;

// One row of the guard's records: the record text, its status and a switch that blocks or allows.
class CFileAssocAppOptRecord : public CXDockPanel {
public:
    CFileAssocAppOptRecord();
    ~CFileAssocAppOptRecord() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    void Build(const std::wstring& recordText);
    UINT OnSwitchClick(int id, CXElement* sender, INT_PTR param);

    std::wstring AppId;
    XPtr<CXStatic> Status;
    XPtr<CXButton> Switch;

private:
    void ShowStatus(bool blocked);
    TXEventObserverObj<CFileAssocAppOptRecord> m_observer;
};

class CSettingWnd : public CShellBox {
public:
    CSettingWnd();
    ~CSettingWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    // A press anywhere in the window ends the typing in its value fields, as it does in any dialog.
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_SettingWnd_Cls"; }

    int ShowModal(HWND owner, std::shared_ptr<TPVSettingData> record, int page, SettingCallback callback);
    void LoadDataToControls();
    // The named control of the skin (no reference added), or null.
    CXFrame* Control(const std::wstring& name) const;
    CXComboBox* SaveVersionBox() const { return m_saveVersion.p; }
    CXComboBox* PrecisionBox() const { return m_precision.p; }
    CXComboBox* ScaleBox() const { return m_scale.p; }
    CColorComboBox* LineColorBox() const { return m_lineColor.p; }
    CColorComboBox* TextColorBox() const { return m_textColor.p; }
    int CurrentPage() const { return m_page; }
    // Shows a page as its button would (also the file-association page, whose button is hidden).
    void ShowPage(int page) { SelectPage(page); }

    struct TIntField {
        const wchar_t* area;
        const wchar_t* label;
        const wchar_t* edit;
        const wchar_t* dec;
        const wchar_t* add;
        int maximum;
        int TPVSettingData::*value;
    };
    struct TRealField {
        const wchar_t* area;
        const wchar_t* label;
        const wchar_t* edit;
        float TPVSettingData::*value;
    };

    // The text the scale box shows for a stored ratio (denominator first).
    static std::wstring ScaleText(int num, int den);

protected:
    void OnSkinLoaded() override;
    UINT OnBoxEvent(int id, CXElement* sender, INT_PTR param) override;

private:
    void SelectPage(int page);
    void SetChecked(const wchar_t* name, bool checked);
    bool IsChecked(const wchar_t* name) const;
    void ShowFieldText(const wchar_t* labelName, const wchar_t* editName, const wchar_t* text);
    void ShowIntField(const TIntField& f, int value);
    void ShowRealField(const TRealField& f, float value);
    void StartFieldEdit(const wchar_t* label, const wchar_t* edit);
    void CommitIntField(const TIntField& f);
    void CommitRealField(const TRealField& f);
    void OnCheckChanged(const std::wstring& name, CXElement* sender);
    void OnComboChanged(CXComboBox* box);
    void OnColorPicked(bool line, const OdCmColor& color);
    void SetBackupControlsEnabled(bool enabled);
    void FillGuardRecords();
    std::wstring NameOf(CXElement* sender) const;

    std::map<std::wstring, XPtr<CXFrame>> m_controls;
    std::shared_ptr<TPVSettingData> m_record;
    SettingCallback m_callback;
    XPtr<CXComboBox> m_saveVersion, m_precision, m_scale;
    XPtr<CColorComboBox> m_lineColor, m_textColor;
    XPtr<CXFrame> m_recordStack;
    int m_page = -1;
};

// Opens the settings window on a page (0 general ... 5 backups; other values the general page); 1 for
// OK, 2 for Cancel, the close button, Alt+F4 or the proportion-line button.
int ShowSettingWnd(HWND owner, std::shared_ptr<TPVSettingData> record, int page, SettingCallback callback);
