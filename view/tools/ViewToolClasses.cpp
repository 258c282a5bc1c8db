/*
 * Registers the view tools' classes with the kit's runtime and removes them again, through two
 * lists that name the same classes in the same order. A tool added to one list must be added to
 * the other as well, or its class stays registered after the removal and the next registration
 * stops at it.
 */
#include "view/tools/ViewToolClasses.h"

#include "view/tools/LayerPickTools.h"
#include "view/tools/PanDragger.h"
#include "view/tools/ProportionLineDragger.h"
#include "view/tools/RotateViewDragger.h"
#include "view/tools/SelWindowRectDragger.h"
#include "view/tools/ZoomWindowDragger.h"

// The select-shape tool registers itself with the edit tools; the others in their fixed order.
void RegisterViewToolClasses() {
    CPanDragger::rxInit();
    CZoomWindowDragger::rxInit();
    CSelWindowRectDragger::rxInit();
    CProportionLineDragger::rxInit();
    CSetCurLayerDragger::rxInit();
    CHideSelLayerDragger::rxInit();
    CHideOtherLayerDragger::rxInit();
    CRotateViewDragger::rxInit();
}

void UnregisterViewToolClasses() {
    CPanDragger::rxUninit();
    CZoomWindowDragger::rxUninit();
    CSelWindowRectDragger::rxUninit();
    CProportionLineDragger::rxUninit();
    CSetCurLayerDragger::rxUninit();
    CHideSelLayerDragger::rxUninit();
    CHideOtherLayerDragger::rxUninit();
    CRotateViewDragger::rxUninit();
}
