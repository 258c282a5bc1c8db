// The kit classes of the selection tools and the edit operations, registered after the dragger
// framework (their parent) in a fixed order.
#pragma once

void RegisterSelectClasses();
void UnregisterSelectClasses();
