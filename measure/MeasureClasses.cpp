#include "measure/MeasureClasses.h"

#include "measure/MeasureDimensions.h"
#include "measure/MeasureLengthDragger.h"
#include "measure/MeasureRadiusDragger.h"

void RegisterMeasureClasses() {
    CMeasureLengthDragger::rxInit();
    CMeasureAngularDragger::rxInit();
    CMeasureRadiusDragger::rxInit();
    InstallMeasureHooks();
}

void UnregisterMeasureClasses() {
    CMeasureLengthDragger::rxUninit();
    CMeasureAngularDragger::rxUninit();
    CMeasureRadiusDragger::rxUninit();
}
