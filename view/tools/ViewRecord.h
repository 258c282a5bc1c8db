// Keeping a changed view in the drawing: every command and tool that pans, zooms or turns a view
// writes the camera back into the viewport record the view shows, so a saved drawing opens as the
// user left it.
#pragma once

#include "kit/gs/GsView.h"

class OdDbDatabase;

// The database a view of a layout shows (through its device's context); null for other views.
OdDbDatabase* ViewDatabase(const OdGsView* view);

// Writes the view's camera into the record it stands for: its tiled viewport record of model space,
// or the layout's own viewport of a paper layout. False when the view stands for no record or the
// record cannot be opened for writing.
bool WriteViewToViewportRecord(OdGsView* view);
