// The attach-reference window: the picked drawing is read to make sure it opens, its stored preview and
// units shown; the user chooses attachment or overlay, scales, insertion point, rotation and whether
// the stored path is relative or full. OK hands the choice back as the attach tool's record.
#pragma once

#include <memory>
#include <string>

#include "app/windows/ShellBox.h"
#include "controls/QZEditEx.h"
#include "controls/XComboBox.h"
#include "ui/controls/XCheckBox.h"
#include "view/CadViewWndBase.h"
#include "view/tools/AddCadXRefParam.h"

class CQZGpBitmap;

inline constexpr IID IID_CAddCadXRefCfgWnd = np::MakeGuid("D84B3E20-5A17-4C9F-8E63-0B2F7C91A5D6");

class CAddCadXRefCfgWnd : public CShellBox {
public:
    CAddCadXRefCfgWnd();
    ~CAddCadXRefCfgWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_AddCadXRefCfgWnd_Cls"; }
    static CXElement* CreateInstance();

    // Asks the view for a drawing first: none picked gives null and shows no window; Cancel, close and
    // a drawing that cannot be read give null too.
    static std::shared_ptr<TQZAddCadXRefParam> Show(HWND owner, ICadViewWndBase* view);
    static CAddCadXRefCfgWnd* Current();

    int RunModal(HWND owner, ICadViewWndBase* view, const std::wstring& path);
    void SetDrawingFile(const std::wstring& path);
    void UpdatePathInfo();
    void ValidateDrawing(std::shared_ptr<std::wstring> path);
    void ToggleDetails();
    void ApplySameScale();
    void ApplyPositionOnView();
    void ApplyRotationOnView();
    std::shared_ptr<TQZAddCadXRefParam> MakeAttachParam();

    bool IsValidated() const { return m_validated != 0; }
    const std::wstring& ChosenFile() const { return m_file; }
    CXComboBox* NameBox() const { return m_nameBox.p; }
    CXComboBox* PathTypeBox() const { return m_pathType.p; }
    CQZEditEx* Field(const wchar_t* panelName) const;
    CXCheckBox* Check(const wchar_t* name) const;

protected:
    void OnSkinLoaded() override;
    UINT OnBoxEvent(int id, CXElement* sender, INT_PTR param) override;

private:
    XPtr<CQZEditEx> MakeField(const wchar_t* panel, int kind, double value, std::shared_ptr<double> minimum,
                              std::shared_ptr<double> maximum, int decimals);
    XPtr<CXComboBox> MakeCombo(const wchar_t* panel);
    void SetCheck(CXCheckBox* box, bool on);
    bool IsChecked(CXCheckBox* box) const;
    void OnOK();
    std::wstring SavedPath() const;

    ICadViewWndBase* m_view = nullptr;
    HWND m_owner = nullptr;
    SIZE m_natural{568, 446};
    std::wstring m_file;
    int m_validated = 0;
    double m_refUnitFactor = 1.0;
    double m_hostUnitFactor = 1.0;
    std::shared_ptr<CQZGpBitmap> m_preview;
    XPtr<CXFrame> m_btnClose, m_btnOK, m_btnCancel, m_btnShowPathInfo, m_btnOpenFileDlg, m_dpPreview, m_dpCadImage,
        m_stOpenDbHint, m_dpPathInfo, m_stRealPath, m_stSavedPath;
    XPtr<CXCheckBox> m_ckAttachment, m_ckOverlay, m_ckSameScale, m_ckSetPositionOnView, m_ckSetRotationOnView;
    XPtr<CXComboBox> m_nameBox, m_pathType;
    XPtr<CQZEditEx> m_scaleX, m_scaleY, m_scaleZ, m_positionX, m_positionY, m_positionZ, m_degree, m_blockUnit,
        m_blockScale;
    bool m_detailsShown = false;
};
