// The kit classes of the measure tools, registered when the viewer starts (after the markup tools,
// whose list holds the measure tools' base) and removed first at its end. A class already registered
// stops the registration with the kit's error 314; a class not registered stops the removal with 255.
#pragma once

void RegisterMeasureClasses();
void UnregisterMeasureClasses();
