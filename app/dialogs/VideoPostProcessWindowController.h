#pragma once
// The video post-processing window: one OpenGL view that shows the animated
// character through the video module's filters and records it. Showing the
// window switches the document's video super-sampling off, hands the view the
// animate view's draw lock and character and starts its drawing; hiding it
// stops the drawing.
#include "platform/ui/windowController.h"

class VideoPostProcessRenderView;

class VideoPostProcessWindowController : public WindowController {
public:
    VideoPostProcessWindowController();

    // Null until the window is built.
    VideoPostProcessRenderView* renderView() const { return renderView_; }

protected:
    QWidget* loadWindow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowShown();

    VideoPostProcessRenderView* renderView_ = nullptr;
};
