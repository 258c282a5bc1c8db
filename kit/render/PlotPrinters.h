#pragma once
// The plot devices of the validator from the platform's printers (the CUPS queues and the built-in PDF
// printer): their names in the spooler's order and their papers with margins. The program installs it
// (odDbSetPlotDeviceSource) at start-up; what never plots never links the spooler.
#include <memory>

#include "kit/db/DbPlotSettingsValidator.h"

std::shared_ptr<OdPlotDeviceSource> odPlotPrinterSource();
