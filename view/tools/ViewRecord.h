// Keeping a changed view in the drawing: every command and tool that pans, zooms or turns a view
// writes the camera back into the viewport record the view shows, so a saved drawing opens as the
// user left it.
#pragma once

#include "kit/gs/GsView.h"

class OdDbDatabase;

// The database a view of a layout shows (through its device's context); null for other views.
OdDbDatabase* ViewDatabase(const OdGsView* view);

// Writes the view's camera into its viewport record: the active viewport record for model space,
// the layout's overall viewport for a paper layout. False when the view shows no drawing or the
// record cannot be opened for writing.
bool WriteViewToViewportRecord(OdGsView* view);
