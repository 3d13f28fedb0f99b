#pragma once
// Hands the parts view's constructor to the main window (ShellViewFactories).
void registerPanelViews();
