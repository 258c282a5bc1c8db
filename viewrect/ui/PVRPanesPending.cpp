// Stand-ins for the settings panes until their own files join: the page works without a pane (the
// tab still switches, there is nothing to fill).
#include "viewrect/ui/PVRPane.h"

std::unique_ptr<CPVRPane> CreatePrintPane(IPVRPaneHost*) {
    return nullptr;
}

std::unique_ptr<CPVRPane> CreateExportPane(IPVRPaneHost*, ViewRectOutputType) {
    return nullptr;
}
