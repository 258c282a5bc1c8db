// The start-up registration of this folder's classes: the snap manager in the kit's class registry,
// the input windows in the skin's class factory. The viewer's start-up calls it once; a second call
// is the kit's error 314.
#pragma once

void RegisterEditClasses();
void UnregisterEditClasses();
