#pragma once
// What a module host view asks of the widget module it hosts. The modules are
// built after the views, so a host knows its module only through these
// interfaces: the module library implements them and registers a factory per
// host (ModuleHostFactories).
#include "platform/gl/glHeaders.h"

#include "app/glviews/AppSideUtil.h"

#include <glm/glm.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class meshBone;
class meshTriPackage;
class renderGeneralTrianglesEntity;

namespace AppSideUtil {
class boneMotorClassController;
} // namespace AppSideUtil

class HostedModule {
public:
    virtual ~HostedModule() = default;

    // Set-up, with the host's context current.
    virtual void setDefaultFramebuffer(GLuint framebuffer) = 0;
    virtual void initGL(int width, int height, bool supersample) = 0;
    virtual void setAspectOverride(float aspect) = 0;

    // The module's frame (scene, then widgets) and the scene pass alone.
    virtual void render(int width, int height, float timeStep) = 0;
    virtual void draw(int width, int height, bool toOffscreen, float time) = 0;

    // The widget screen: view pixels with y growing downwards, GLFW key
    // codes. Each answers whether a widget took the event; false without a
    // screen.
    virtual bool hasWidgetScreen() = 0;
    virtual bool screenCursorPos(double x, double y) = 0;
    virtual bool screenMouseButton(int button, int action, int modifiers) = 0;
    virtual bool screenScroll(double x, double y) = 0;
    virtual bool screenKey(int key, int scancode, int action, int modifiers) = 0;
    virtual bool screenChar(unsigned int codepoint) = 0;

    // Input no widget took.
    virtual void mouseDown(const glm::vec2& point, bool right) = 0;
    virtual void mouseDragged(const glm::vec2& point) = 0;
    virtual void rightMouseDragged(const glm::vec2& delta) = 0;
    virtual void mouseUp(const glm::vec2& point) = 0;
    virtual void scrollWheel(int delta) = 0;
    virtual void setAdditive(bool flag) = 0;
    virtual glm::vec2 viewToWorldPoint(const glm::vec2& point, float viewWidth, float viewHeight) const = 0;

    // An idle module is not drawn: the host draws a frame only after
    // requestRedraw (its own events and requests call it) or while the module
    // says it still changes (an animation, a fade, a pending message).
    virtual void requestRedraw() = 0;
    virtual bool needsRedraw() = 0;
    // Called by the host right before each drawn frame; a request made while
    // the frame draws asks for the next one.
    virtual void beginFrame() = 0;
};

// The animation layout module, as its host drives it.
class AnimLayoutModuleInterface {
public:
    virtual ~AnimLayoutModuleInterface() = default;
    virtual void setMotorClassController(AppSideUtil::boneMotorClassController* controller) = 0;
    virtual AppSideUtil::boneMotorClassController* getMotorClassController() const = 0;
    virtual void buildMotorClassTree() = 0;
    virtual void buildBoneTree() = 0;
    virtual void refreshTrees() = 0;
    virtual void selectNodeByName(const std::string& motorName) = 0;
    virtual void markSelectedBones(const std::vector<meshBone*>& bones) = 0;
    // kind 1: motor class, 2: motor; empty when none is selected.
    virtual std::string getSelectedName(int kind) const = 0;
    // 0 motor class view, 1 renaming a motor there, 2 bone hierarchy view,
    // 3 renaming a bone, 4 renaming a motor from the bone view.
    virtual int getViewMode() const = 0;
};

// The rig template module's requests to the application.
class CRigTemplateCallbacks {
public:
    virtual ~CRigTemplateCallbacks() = default;
    virtual void webBrowse() = 0;
    virtual void fileLoad() = 0;
    virtual void fileExport() = 0;
    virtual void fileImport() = 0;
};

// The rig template module, as its host drives it.
class RigTemplateModuleInterface {
public:
    virtual ~RigTemplateModuleInterface() = default;
    virtual void setTemplateCallbacks(std::shared_ptr<CRigTemplateCallbacks> callbacks) = 0;
    virtual void setTriPackages(const std::vector<AppSideUtil::triPacketData>& packets) = 0;
    virtual void setReloadTexture(bool flag) = 0;
    virtual void setRootBone(meshBone* bone) = 0;
    virtual bool loadTemplate(const std::string& path) = 0;
    virtual bool saveTemplate(const std::string& path) = 0;
    // The import template's root bone and, per template bone name, the names
    // of the regions its body part was given.
    virtual meshBone* getImportRootBone() const = 0;
    virtual std::map<std::string, std::vector<std::string>> getImportWeightNames() const = 0;
};

// The layer-order module, as its host drives it.
class LayerOrderModuleInterface {
public:
    virtual ~LayerOrderModuleInterface() = default;
    // Rebuilds the switch boxes from the clip, taking the module's own lock
    // when asked to.
    virtual void reloadData(bool takeLock) = 0;
};

// The module each host creates on its first drawn frame, registered by the
// module library under the host's class name; a host without one draws
// nothing but its clear colour.
namespace ModuleHostFactories {
using Factory = std::function<std::unique_ptr<HostedModule>()>;
void registerFactory(const std::string& hostClassName, Factory factory);
void unregisterFactory(const std::string& hostClassName);
Factory factoryFor(const std::string& hostClassName);
} // namespace ModuleHostFactories
