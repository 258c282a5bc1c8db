// Registration of the view tools' kit classes, right after the dragger framework's own classes.
#pragma once

// Registers the view tools written so far in their fixed order; a class already registered stops
// it with the kit's already-registered error.
void RegisterViewToolClasses();
// Removes them in the same order; a class not registered stops it with the kit's error 255.
void UnregisterViewToolClasses();
