#pragma once
// The one way engine code reaches OpenGL: libepoxy resolves every entry point,
// so this header must come before any other GL or Qt header.
#include <epoxy/gl.h>
