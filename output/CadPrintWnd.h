// The print dialog of a drawing view: every choice goes straight into the shared print engine, whose
// page is previewed beside the choices. It ends to print (1), to recognise frames (-1) or with
// nothing (2: closed, or a print window to be picked, which the pick callback has taken over).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/windows/ShellBox.h"
#include "output/CadPrinter.h"

class CXComboBox;
class CXCheckBox;
class CXEdit;
class CXStatic;

class CCadPrintWnd : public CShellBox {
public:
    using PickWindowArea = std::function<void(std::shared_ptr<CCadPrinter>)>;

    CCadPrintWnd();
    ~CCadPrintWnd() override;

    const wchar_t* GetWndClassName() override { return L"QZQJ_CadPrintWnd_Cls"; }

    static int ShowModal(HWND owner, std::shared_ptr<CCadPrinter> printer, PickWindowArea onPickWindowArea);
    static CCadPrintWnd* Current();

    // Renders the page again into the preview (only for the current dialog).
    void RefreshPreview();
    const std::shared_ptr<CCadPrintGpBitmap>& Preview() const { return m_preview; }
    // How many previews were rendered (each refresh renders one).
    int PreviewCount() const { return m_previewCount; }

    std::shared_ptr<CCadPrinter> printer;
    PickWindowArea onPickWindowArea;
    XPtr<CXComboBox> printerBox, paperBox, areaBox, unitBox;

protected:
    void OnSkinLoaded() override;
    UINT OnBoxEvent(int id, CXElement* sender, INT_PTR param) override;

private:
    int RunModal(HWND owner);
    XPtr<CXFrame> Control(const wchar_t* name) { return FindControl(name); }
    CXCheckBox* Check(const wchar_t* name);
    void SetChecked(const wchar_t* name, bool checked);
    void ShowCopies();
    void ShowCustomScale(int millimeters, double numerator, double denominator);
    void ShowPreview(std::shared_ptr<CCadPrintGpBitmap> preview);
    void ShowHint(const wchar_t* text);
    void OnCheckChanged(const std::wstring& name, bool checked);
    void OnComboChanged(CXComboBox* box);
    void CommitCopies();
    void CommitScale(bool numerator);
    double FieldValue(const wchar_t* editName) const;
    void PickWindow();
    XPtr<CXComboBox> MakeCombo(const wchar_t* host, const std::vector<std::wstring>& items);

    std::shared_ptr<CCadPrintGpBitmap> m_preview;
    std::wstring m_checkedColorBox;
    int m_previewCount = 0;
};

// The failure box of the printer's properties; replaceable for tests.
void SetPrintPropertiesFailureBox(std::function<void(HWND owner)> box);
// The margin window the dialog opens; replaceable for tests (null restores the real one).
void SetPrintMarginWindowForTesting(
    std::function<std::shared_ptr<CRectDB>(HWND, const CRectDB&, const CRectDB&)> window);
