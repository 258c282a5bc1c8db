#include "view/tools/ViewToolClasses.h"

#include "view/tools/PanDragger.h"
#include "view/tools/ProportionLineDragger.h"
#include "view/tools/RotateViewDragger.h"
#include "view/tools/SelWindowRectDragger.h"
#include "view/tools/ZoomWindowDragger.h"

// The layer pickers and the select-shape tool take their places before the view rotation as they
// are written.
void RegisterViewToolClasses() {
    CPanDragger::rxInit();
    CZoomWindowDragger::rxInit();
    CSelWindowRectDragger::rxInit();
    CProportionLineDragger::rxInit();
    CRotateViewDragger::rxInit();
}

void UnregisterViewToolClasses() {
    CPanDragger::rxUninit();
    CZoomWindowDragger::rxUninit();
    CSelWindowRectDragger::rxUninit();
    CProportionLineDragger::rxUninit();
    CRotateViewDragger::rxUninit();
}
