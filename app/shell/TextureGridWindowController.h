#pragma once
// The texture grid window: a second mesh view of 512 x 512 points in a
// scrolling window of its own. The view comes from the view factory of the
// main window's mesh view (none while nothing is registered there).

#include "platform/ui/windowController.h"

class MeshViewInterface;

class TextureGridWindowController : public WindowController {
public:
    TextureGridWindowController() : WindowController("TextureGridWindowController") {}
    // Null until the window is loaded, or when no mesh view can be made.
    MeshViewInterface* getRenderView() const { return renderView_; }
    // Stores the size and makes it the window's maximum.
    void setMaxWindowSize(float width, float height);
    void resizeRenderView(float width, float height);
    float maxWindowWidth() const { return max_window_width; }
    float maxWindowHeight() const { return max_window_height; }

protected:
    QWidget* loadWindow() override;

private:
    float max_window_width = 512.f;
    float max_window_height = 512.f;
    MeshViewInterface* renderView_ = nullptr;
};
