#pragma once
// The immediate-mode windows an OpenGL view hosts over its scene (the rig
// view's image overlay), as the view drives them. The window library is built
// after the views, so a view knows its host only through this interface: the
// module library registers the maker (registerImmediateWindowHosts) and a
// view without one hosts no windows.

#include <functional>
#include <memory>
#include <string>

class renderManager;
class shaderProgram;

class ImmediateWindowHost {
public:
    virtual ~ImmediateWindowHost() = default;
    // Windows held; a host without any draws nothing and starts no frame.
    virtual int clientCount() const = 0;
    // One frame after the view's scene, with the view's GL context current
    // and its draw lock held: view size in points, the mouse in view points
    // with the origin at the top left, whether exactly the left button is down.
    virtual void frame(float width, float height, float mouseX, float mouseY, bool leftDown) = 0;
    // A typed character for the windows' text fields.
    virtual void addInputCharacter(unsigned int character) = 0;

    // The rig image overlay ("rig overlay"): made once over the view's render
    // manager and plain program (under the view's draw lock), then shown or hidden.
    virtual bool hasRigOverlay() const = 0;
    virtual void createRigOverlay(renderManager* renders, shaderProgram* program) = 0;
    virtual void showRigOverlay(bool show) = 0;
    // True once after "Set Overlay Image..." was pressed: the view then asks
    // for a PNG (on the main thread, outside its lock) and hands it over.
    virtual bool takeSetImageRequest() = 0;
    virtual void setOverlayImageFilename(const std::string& path) = 0;
};

namespace ImmediateWindowHosts {
using Factory = std::function<std::unique_ptr<ImmediateWindowHost>()>;
void registerFactory(Factory factory);
// A new host (the view's GL context current), or null when none is registered.
std::unique_ptr<ImmediateWindowHost> create();
} // namespace ImmediateWindowHosts
