#include "view/tools/ViewToolClasses.h"

#include "view/tools/LayerPickTools.h"
#include "view/tools/PanDragger.h"
#include "view/tools/ZoomWindowDragger.h"

// The region pick, proportion line, layer pickers and view rotation follow the zoom-window tool in
// this list as they are written; the select-shape tool registers itself with the edit tools.
void RegisterViewToolClasses() {
    CPanDragger::rxInit();
    CZoomWindowDragger::rxInit();
    CSetCurLayerDragger::rxInit();
    CHideSelLayerDragger::rxInit();
    CHideOtherLayerDragger::rxInit();
}

void UnregisterViewToolClasses() {
    CPanDragger::rxUninit();
    CZoomWindowDragger::rxUninit();
    CSetCurLayerDragger::rxUninit();
    CHideSelLayerDragger::rxUninit();
    CHideOtherLayerDragger::rxUninit();
}
