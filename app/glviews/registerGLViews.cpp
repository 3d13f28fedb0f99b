/*
 * Registers the four OpenGL views with the shell's view factories under their class names.
 */
#include "app/glviews/registerGLViews.h"

#include "app/glviews/AddRegionRenderView.h"
#include "app/glviews/BoneRenderView.h"
#include "app/glviews/RigRenderView.h"
#include "app/glviews/TextureGridRenderView.h"
#include "app/shell/ShellViewFactories.h"

void registerGLViews() {
    // Each factory makes a new view on every call and does not use the controller argument.
    ShellViewFactories::registerFactory("TextureGridRenderView",
                                        [](MainWindowController&) { return new TextureGridRenderView; });
    ShellViewFactories::registerFactory("BoneRenderView", [](MainWindowController&) { return new BoneRenderView; });
    ShellViewFactories::registerFactory("RigRenderView", [](MainWindowController&) { return new RigRenderView; });
    ShellViewFactories::registerFactory("AddRegionRenderView",
                                        [](MainWindowController&) { return new AddRegionRenderView; });
}
