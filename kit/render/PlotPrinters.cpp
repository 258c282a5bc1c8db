/*
 * Turns the spooler's printer list and each printer's papers into the plain records the plot
 * validator reads. The source holds no state, so each call asks again.
 */
#include "kit/render/PlotPrinters.h"

#include <vector>

#include "platform/print/WinSpool.h"

namespace {

class PrinterSource : public OdPlotDeviceSource {
public:
    std::vector<OdString> deviceNames() override {
        std::vector<OdString> out;
        DWORD needed = 0, count = 0;
        // With no buffer this call only reports in `needed` the bytes the list takes; zero leaves
        // the result empty.
        EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed, &count);
        std::vector<BYTE> buffer(needed);
        if (needed && EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, buffer.data(), needed,
                                    &needed, &count)) {
            // The names point into `buffer` as well, so they are copied out before it goes.
            const auto* infos = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
            for (DWORD i = 0; i < count; ++i)
                out.emplace_back(infos[i].pPrinterName);
        }
        return out;
    }
    std::vector<OdPlotMediaInfo> media(const OdString& device) override {
        std::vector<OdPlotMediaInfo> out;
        for (const np::print::TPrinterPaperInfo& p : np::print::PrinterPapers(device.c_str())) {
            OdPlotMediaInfo m;
            m.canonicalName = p.media.c_str();
            m.localeName = p.name.c_str();
            // Sizes and margins arrive in hundredths: 21000 becomes 210.0.
            m.width = p.width / 100.0;
            m.height = p.length / 100.0;
            m.left = p.left / 100.0;
            m.bottom = p.bottom / 100.0;
            m.right = p.right / 100.0;
            m.top = p.top / 100.0;
            out.push_back(m);
        }
        return out;
    }
};

}  // namespace

std::shared_ptr<OdPlotDeviceSource> odPlotPrinterSource() {
    return std::make_shared<PrinterSource>();
}
