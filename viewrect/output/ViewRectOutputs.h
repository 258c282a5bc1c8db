#pragma once
// Files the three outputs of the frames (print, PDF, images) with the recognition manager.
void RegisterViewRectOutputs();
