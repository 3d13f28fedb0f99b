#pragma once
// Hands the dialog library's utility window controllers to the shell's
// registration table (UtilityWindowFactories), before the application
// delegate loads its utility windows.
void registerDialogWindows();
