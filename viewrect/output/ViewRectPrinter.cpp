/*
 * Prints recognised frames and previews them as pages through a print engine that is built on
 * demand. Activate builds the engine and Deactivate drops it, while preview, output and
 * GetCadPrinter build one themselves when none is there. Both preview and output turn frames into
 * plot windows with the same mapper, so the page shown and the page printed cover the same area.
 * The copies setting sits outside the engine and is written into each new one.
 */
#include "viewrect/output/ViewRectPrinter.h"

#include <array>

#include "app/DebugLog.h"
#include "app/windows/NormalMsgBox.h"
#include "output/CadPrintGpBitmap.h"
#include "viewrect/kernel/ViewRectDiscernKernel.h"

namespace {

// A static inside the function is constructed on first use, and one maker serves all printers;
// while it is empty, Activate builds the real engine.
CViewRectPrinter::EngineMaker& Maker() {
    static CViewRectPrinter::EngineMaker maker;
    return maker;
}

}  // namespace

void CViewRectPrinter::SetEngineMakerForTesting(EngineMaker maker) {
    Maker() = std::move(maker);
}

CViewRectPrinter::CViewRectPrinter(OdDbDatabasePtr database, OdGsLayoutHelperPtr device,
                                   std::shared_ptr<CViewRectDiscernKernel> kernel, std::wstring drawingPath)
    : CViewRectOutput(std::move(kernel), std::move(drawingPath)),
      m_pDatabase(std::move(database)),
      m_pDevice(std::move(device)) {}

CViewRectPrinter::~CViewRectPrinter() {
    m_pCadPrinter.reset();
}

bool CViewRectPrinter::Activate() {
    m_pCadPrinter = Maker() ? Maker()(m_pDatabase, m_pDevice) : std::make_shared<CCadPrinter>(m_pDatabase, m_pDevice);
    if (m_pCadPrinter && m_copies > 0 && m_copies != m_pCadPrinter->copies) {
        m_pCadPrinter->copies = m_copies;
    }
    return static_cast<bool>(m_pCadPrinter);
}

const std::shared_ptr<CCadPrinter>& CViewRectPrinter::GetCadPrinter() {
    if (!m_pCadPrinter) {
        Activate();
    }
    return m_pCadPrinter;
}

void CViewRectPrinter::SetCopies(int copies) {
    // Stored even when no engine exists, so the next Activate can apply it; zero or less is stored
    // but not passed to an engine.
    m_copies = copies;
    if (m_pCadPrinter && copies > 0) {
        m_pCadPrinter->copies = copies;
    }
}

void CViewRectPrinter::ShowPrinterProperties(HWND parent) {
    if (!m_pCadPrinter) {
        return;
    }
    if (m_pCadPrinter->ShowPrinterProperties(parent)) {
        NotifyParamChanged();
        return;
    }
    ShowNormalMsgBox(parent, L"打开属性窗失败",
                     L"打开此打印机的属性窗失败，请打开操作系统控制面板检查此打印机设备是否正常。", 1);
}

VRPreviewImagePtr CViewRectPrinter::CreatePreview(const std::shared_ptr<TDViewRectInfo>& frame, int width,
                                                  int height) {
    if (!m_pCadPrinter) {
        Activate();
    }
    if (!m_pCadPrinter || !frame || width <= 0 || height <= 0) {
        return {};
    }
    OdGsDCRectDouble rect;
    if (!CVRFrameMapper(m_pDevice.get(), m_pDatabase.get()).ToPlotWindow(*frame, rect)) {
        return {};
    }
    if (m_pCadPrinter->Validator()) {
        // The window is set before the plot type switches to it, so the type does not take effect
        // with an earlier frame's window.
        m_pCadPrinter->SetPlotWindow(rect.m_min.x, rect.m_min.y, rect.m_max.x, rect.m_max.y);
        m_pCadPrinter->SetPlotType(OdDbPlotSettings::kWindow);
    }
    const std::pair<int, int> paper = m_pCadPrinter->GetPaperSizeOfPixel();
    if (paper.first <= 0 || paper.second <= 0) {
        return {};
    }
    // Starts from the width and falls back to the height when the page would be too tall. Paper of
    // 2100 x 2970 in a 400 x 300 box: 400 / 2100 = 0.190 gives a height of 565, so 300 / 2970 =
    // 0.101 is used.
    double scale = static_cast<double>(width) / paper.first;
    if (static_cast<int>(paper.second * scale) > height) {
        scale = static_cast<double>(height) / paper.second;
    }
    // The scale goes over as a whole number of hundred-thousandths: 0.10101 becomes 10101.
    return m_pCadPrinter->MakePrintData(static_cast<int>(scale * 100000));
}

void CViewRectPrinter::Output(std::atomic<int>* cancel, int* failed, std::vector<std::wstring>*,
                              VRProgressFn progress) {
    const int count = m_pKernel ? static_cast<int>(m_pKernel->GetViewRectCount()) : 0;
    // Tested before the engine, so an empty list is no failure even where no printer exists.
    if (count == 0) {
        return;
    }
    if (!m_pCadPrinter) {
        Activate();
    }
    // The engine prints nothing and reports nothing without these: that is no finished print.
    if (!m_pCadPrinter || m_pCadPrinter->CurrentDevice().empty() || m_pCadPrinter->CurrentMedia().empty() ||
        !m_pCadPrinter->Validator()) {
        LogDebugLine(L"ViewRect print: no printer, paper or plot settings");
        *failed = 1;
        return;
    }
    const CVRFrameMapper mapper(m_pDevice.get(), m_pDatabase.get());
    if (!mapper.IsValid()) {
        *failed = 1;
        return;
    }
    // All windows are gathered first because the engine takes them in one call, which makes them
    // pages of a single job.
    std::vector<std::array<double, 4>> rects;
    for (int i = 0; i < count; ++i) {
        const std::shared_ptr<TDViewRectInfo> frame = m_pKernel->GetViewRectInfo(static_cast<unsigned>(i));
        OdGsDCRectDouble rect;
        if (frame && mapper.ToPlotWindow(*frame, rect)) {
            rects.push_back({rect.m_min.x, rect.m_min.y, rect.m_max.x, rect.m_max.y});
        }
    }
    m_pCadPrinter->PrintMoreRect(GetBaseName(), rects, cancel, failed, std::move(progress));
}
