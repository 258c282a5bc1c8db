/*
 * Registers the measure tool classes with the runtime class system and takes them out again. Both
 * directions walk one table of function pairs, so a tool added there is covered by both, and the
 * measure hooks are installed once the table has been registered.
 */
#include "measure/MeasureClasses.h"

#include "measure/MeasureDimensions.h"
#include "measure/MeasureLengthDragger.h"
#include "measure/MeasurePathDragger.h"
#include "measure/MeasurePickDraggers.h"
#include "measure/MeasureRadiusDragger.h"

namespace {

// One tool's pair of static functions. Both must come from the same class, since nothing checks
// that they match.
struct TMeasureClass {
    void (*registerClass)();
    void (*unregisterClass)();
};

// In the order of their tool ids.
const TMeasureClass kClasses[] = {
    {&CMeasureLengthDragger::rxInit, &CMeasureLengthDragger::rxUninit},
    {&CMeasureRadiusDragger::rxInit, &CMeasureRadiusDragger::rxUninit},
    {&CMeasureArcLengthDragger::rxInit, &CMeasureArcLengthDragger::rxUninit},
    {&CMeasureAngularDragger::rxInit, &CMeasureAngularDragger::rxUninit},
    {&CMeasureCircleDragger::rxInit, &CMeasureCircleDragger::rxUninit},
    {&CMeasureHatchDragger::rxInit, &CMeasureHatchDragger::rxUninit},
    {&CMeasureCoordinateDragger::rxInit, &CMeasureCoordinateDragger::rxUninit},
    {&CMeasureAreaDragger::rxInit, &CMeasureAreaDragger::rxUninit},
    {&CMeasurePerimeterDragger::rxInit, &CMeasurePerimeterDragger::rxUninit},
    {&CAutoMeasureDragger::rxInit, &CAutoMeasureDragger::rxUninit},
    {&CDeleteMeasureDragger::rxInit, &CDeleteMeasureDragger::rxUninit},
    {&CMeasurePolylineDragger::rxInit, &CMeasurePolylineDragger::rxUninit},
};

}  // namespace

void RegisterMeasureClasses() {
    for (const TMeasureClass& c : kClasses) {
        c.registerClass();
    }
    // Runs last, when every class in the table is already registered.
    InstallMeasureHooks();
}

void UnregisterMeasureClasses() {
    for (const TMeasureClass& c : kClasses) {
        c.unregisterClass();
    }
}
