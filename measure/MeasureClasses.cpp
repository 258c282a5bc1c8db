#include "measure/MeasureClasses.h"

#include "measure/MeasureDimensions.h"
#include "measure/MeasureLengthDragger.h"

void RegisterMeasureClasses() {
    CMeasureLengthDragger::rxInit();
    CMeasureAngularDragger::rxInit();
    InstallMeasureHooks();
}

void UnregisterMeasureClasses() {
    CMeasureLengthDragger::rxUninit();
    CMeasureAngularDragger::rxUninit();
}
