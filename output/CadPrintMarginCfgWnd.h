// The margin window of the print dialog: the four user margins in millimetres, with the printer's own
// unprintable margins offered as a starting point. No upper limit, no check against the paper.
#pragma once

#include <memory>

#include "app/windows/ShellBox.h"
#include "output/CadPrinter.h"

class CXEdit;
class CXStatic;

class CCadPrintMarginCfgWnd : public CShellBox {
public:
    CCadPrintMarginCfgWnd();
    ~CCadPrintMarginCfgWnd() override = default;

    const wchar_t* GetWndClassName() override { return L"QZQJ_CadPrintMarginCfgWnd_Cls"; }

    // The confirmed margins after OK, else null.
    static std::shared_ptr<CRectDB> ShowModal(HWND owner, const CRectDB& current, const CRectDB& printer);

    CRectDB margins;
    CRectDB printerMargins;

protected:
    void OnSkinLoaded() override;
    UINT OnBoxEvent(int id, CXElement* sender, INT_PTR param) override;

private:
    struct TField {
        XPtr<CXFrame> frame;
        XPtr<CXStatic> label;
        XPtr<CXEdit> edit;
    };
    void ShowMargins(const CRectDB& values);
    static double CRectDB::*Member(int index);
    TField m_fields[4];
    XPtr<CXFrame> m_ok, m_cancel, m_close, m_usePrinter;
};
