// The viewer's answers to the dialogs a drawing view asks for (the table size and text windows); installed once
// at start-up in place of the view's logged empty answers.
#pragma once

void InstallPanelDialogHost();
