#pragma once
// The frames printed, each on its own page of one job named after the drawing, through the print
// engine the viewer's print dialog uses. The engine lives while the printer is the current output; the
// number of copies lives here so that every new engine prints as many.
#include <memory>
#include <string>

#include "kit/db/DbDatabase.h"
#include "kit/render/GsLayoutHelper.h"
#include "output/CadPrinter.h"
#include "platform/core/WinTypes.h"
#include "viewrect/output/ViewRectOutput.h"

class CViewRectPrinter : public CViewRectOutput {
public:
    // Makes the engine of the printer (tests put one without a printer or plot settings in).
    using EngineMaker = std::function<std::shared_ptr<CCadPrinter>(OdDbDatabasePtr, OdGsLayoutHelperPtr)>;

    CViewRectPrinter(OdDbDatabasePtr database, OdGsLayoutHelperPtr device,
                     std::shared_ptr<CViewRectDiscernKernel> kernel, std::wstring drawingPath);
    ~CViewRectPrinter() override;

    std::wstring GetOutputName() const override { return L"打印"; }
    // A new engine every time, with this printer's copies.
    bool Activate() override;
    void Deactivate() override { m_pCadPrinter.reset(); }
    // The page as the printer would print it, fitted into the box with its proportions kept.
    VRPreviewImagePtr CreatePreview(const std::shared_ptr<TDViewRectInfo>& frame, int width, int height) override;
    // One job of one page per frame; no engine, printer, paper or plot settings is a failed run.
    void Output(std::atomic<int>* cancel, int* failed, std::vector<std::wstring>* files,
                VRProgressFn progress) override;

    const std::shared_ptr<CCadPrinter>& GetCadPrinter();
    void ShowPrinterProperties(HWND parent);
    int GetCopies() const { return m_copies; }
    // The print pane keeps this equal to the engine's copies.
    void SetCopies(int copies);

    static void SetEngineMakerForTesting(EngineMaker maker);

private:
    OdDbDatabasePtr m_pDatabase;
    OdGsLayoutHelperPtr m_pDevice;
    std::shared_ptr<CCadPrinter> m_pCadPrinter;
    int m_copies = 1;
};
