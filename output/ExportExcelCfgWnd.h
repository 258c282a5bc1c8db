// Where an exported table goes: a new workbook or a new sheet of an existing one, at which path, and
// whether the file opens afterwards.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/windows/ShellBox.h"
#include "output/TableModel.h"

class CXCheckBox;
class CXEdit;
class CXStatic;

inline constexpr IID IID_CExportExcelCfgWnd = np::MakeGuid("FBD8D9D9-A4AD-43A2-A193-593CA233B47E");

class CExportExcelCfgWnd : public CShellBox {
public:
    CExportExcelCfgWnd();
    ~CExportExcelCfgWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZQJ_ExportExcelCfgWnd_Cls"; }

    // The user's choice; empty when cancelled. nameWord names the export in the proposed file name
    // ("<title>_<word>结果.xlsx").
    static std::shared_ptr<TExportExcelParam> ShowModal(HWND owner, const std::wstring& drawingPath,
                                                        const std::wstring& nameWord);
    // The proposed target: beside the drawing, or in the documents folder when that folder is not
    // writable.
    static std::wstring DefaultPath(const std::wstring& drawingPath, const std::wstring& nameWord);

    int RunModal(HWND owner, const std::wstring& drawingPath, const std::wstring& nameWord);
    void OnOK();
    void OnSavePathEdited();
    void OnBrowseSavePath();
    void BeginPathEdit();
    const std::wstring& CurrentPath() const { return m_currentPath; }
    bool NewFileChosen() const;
    bool AutoOpenChosen() const;

    XPtr<CXFrame> BtnClose, BtnOK, BtnCancel, DpSavePath, BtnSavePath;
    XPtr<CXCheckBox> CkNewFile, CkExistedFile, CkAutoOpenFile;
    XPtr<CXStatic> StSavePath;
    XPtr<CXEdit> EdSavePath;

protected:
    void OnSkinLoaded() override;
    UINT OnBoxEvent(int id, CXElement* sender, INT_PTR param) override;

private:
    // The two options act as a radio pair: the clicked one stays checked.
    void OnOptionClicked(CXCheckBox* clicked, CXCheckBox* other);
    void ShowPath();

    std::wstring m_drawingPath;
    std::wstring m_defaultPath;
    std::wstring m_currentPath;
};

// The save dialog the window browses with (proposed path, overwrite prompt, out: 0 when the folder
// picked is not writable) → the chosen path, empty when none. Tests put a stand-in here; null restores
// the program's dialog.
void SetExportExcelSaveDialog(
    std::function<std::wstring(HWND owner, const std::wstring& proposed, bool askOverwrite, int* writable)>
        dialog);
