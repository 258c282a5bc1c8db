#pragma once
// The print settings of the frame page: printer, paper, orientation, margins, colour, copies, scale,
// lineweights and print mode, each applied at once to the print output's engine (whose setters keep
// them in the viewer configuration) or to the output itself.
#include <memory>
#include <string>

#include "output/CadPrinter.h"
#include "viewrect/ui/PVRPane.h"
#include "viewrect/ui/PVRPaneControls.h"

class CViewRectPrinter;

class CPVRPrintPane : public CPVRPane {
public:
    explicit CPVRPrintPane(IPVRPaneHost* host);
    ~CPVRPrintPane() override;

    bool Bind(CXElement* paneFrame, IEventObserver* observer) override;
    bool OnEvent(int id, CXElement* sender, INT_PTR param) override;
    void Fill(const std::shared_ptr<CViewRectOutput>& output) override;
    // A new engine starts with no margins: it gets those shown, and the copies shown.
    void Reapply(const std::shared_ptr<CViewRectOutput>& output) override;

    // The value boxes' displays: label and edit get the text, the edit is hidden.
    void ShowTopMargin(double value);
    void ShowBottomMargin(double value);
    void ShowLeftMargin(double value);
    void ShowRightMargin(double value);
    void ShowPrintCount(int count);
    void ShowCustomScale(bool millimetres, double numerator, double denominator);
    bool IsCustomScaleUnitMm() const;
    // The edit's whole number; an empty field or one of 0 counts as 1, so no scale of 0 is ever set.
    double GetScaleNumerator() const;
    double GetScaleDenominator() const;

    CXComboBox* PrinterBox() const { return m_printerBox.p; }
    CXComboBox* PaperBox() const { return m_paperBox.p; }
    CXComboBox* UnitBox() const { return m_unitBox.p; }
    CXFrame* Root() const { return m_root; }
    // The margins the pane shows (millimetres).
    const CRectDB& ShownMargins() const { return m_shownMargins; }

private:
    enum EMargin { kTop, kBottom, kLeft, kRight, kMarginCount };

    // The print output (given, or the manager's, made when missing) and its engine, made when it has none.
    struct TTarget {
        std::shared_ptr<CViewRectPrinter> printer;
        std::shared_ptr<CCadPrinter> engine;
    };
    TTarget Target(const std::shared_ptr<CViewRectOutput>& given = nullptr) const;
    static double& MarginOf(CRectDB& margins, int which);
    void ShowMargin(int which, double value);
    void Relayout();

    bool OnButton(CXElement* sender);
    bool OnToggled(CXElement* sender);
    bool OnValueBox(int id, CXElement* sender, INT_PTR param);
    bool OnCombo(CXElement* sender);
    void StepMargin(int which, double step);
    void CommitMargin(int which, CPVRValueBox::EAction action);
    void CommitCopies();
    void CommitScale(bool numerator);
    void StepCopies(int step);
    void ShowScaleBoxes(bool fitToPaper);

    IPVRPaneHost* m_host;
    CXFrame* m_root = nullptr;
    XPtr<CXComboBox> m_printerBox, m_paperBox, m_unitBox;
    CPVRRadioGroup m_orientation, m_color, m_lineweights, m_printMode;
    XPtr<CXCheckBox> m_fitToPaper;
    CPVRValueBox m_margins[kMarginCount];
    CPVRValueBox m_copies, m_numerator, m_denominator;
    XPtr<CXFrame> m_btnDecMargin[kMarginCount], m_btnAddMargin[kMarginCount];
    XPtr<CXFrame> m_btnPrinterAttrib, m_btnUsePrinterMargin, m_btnDecCopies, m_btnAddCopies;
    XPtr<CXFrame> m_scaleCustom;
    CRectDB m_shownMargins;
    int m_shownCopies = 1;
    bool m_filled = false;
};
