// The printer properties dialog of DocumentPropertiesW with DM_IN_PROMPT, drawn by the platform in the
// program's look: the printer's papers in a list, orientation, copies, colour and, for a printer that
// prints both sides, one- or two-sided printing; OK and cancel. It runs
// modally over its owner ("PrinterProperties" to the modal hook); on a headless display without a
// modal hook nobody can answer and it is cancelled.
#pragma once

#include "platform/print/WinSpool.h"

namespace np::print {

// The dialog for the request; ok with the DEVMODE chosen (paper, orientation, copies, colour fields
// set), not ok when cancelled or closed.
TPrinterPropertiesAnswer RunPrinterPropertiesDialog(const TPrinterPropertiesRequest& request);

}  // namespace np::print
