#pragma once
// Hands the OpenGL views' constructors to the main window's table of views
// (ShellViewFactories); the program calls it before the main window is made.

void registerGLViews();
