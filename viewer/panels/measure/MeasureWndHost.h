// Installs the measure windows behind the view's window host (the measure, region and circle settings
// windows and the result box; other kinds go to the host installed before) and registers their classes.
// The viewer's start-up calls it.
#pragma once

void InstallMeasureWndHost();
