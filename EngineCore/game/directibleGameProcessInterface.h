#pragma once
// A named process object placed relative to a parent, with named float
// properties driven by interpolators. A subclass registers one setter per
// property in its constructor; each update steps every interpolator and then
// hands it to the setter of the same name, so a value set now shows in the
// subclass's field during the next update.

#include "EngineCore/game/basicGameProcessInterface.h"

#include <glm/vec2.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class basicInterpolator;

class directibleGameProcessInterface : public basicGameProcessInterface {
public:
    using propertySetter = std::function<void(basicInterpolator*)>;

    explicit directibleGameProcessInterface(const std::string& nameIn);
    ~directibleGameProcessInterface() override;

    // Steps every interpolator, then calls every setter that has one.
    void update() override;

    virtual void setVisible(bool flag) { visible = flag; }
    // The scripting layer passes values to script objects through this hook.
    virtual void receiveScriptValue(unsigned int) {}
    // true: to the end of the render list; false: to its start.
    virtual void bringToFront(bool) {}
    virtual void directibleHook1() {}
    virtual void directibleHook2() {}

    // Takes the interpolator over; one already under the name is released.
    void setPropertyInterpolator(const std::string& propertyName, basicInterpolator* interpolator);
    void setPropertyValue(const std::string& propertyName, float value);
    // 0 for a name without an interpolator.
    float getPropertyValue(const std::string& propertyName) const;
    basicInterpolator* getPropertyInterpolator(const std::string& propertyName) const;
    // Count removed (0 or 1); the setter stays.
    size_t removeProperty(const std::string& propertyName);
    void resetProperties();
    std::vector<std::string> getPropertyNames() const;

    // Parent chains must be free of cycles; not checked.
    void setParent(directibleGameProcessInterface* parentIn);
    // The parent while the game still holds it under its id and it is not
    // dead; otherwise the link is cleared and null returned.
    directibleGameProcessInterface* getValidParent();
    // Follows the stored parent without checking it (see getValidParent).
    glm::vec2 getWorldPosition() const;

    std::unordered_map<std::string, std::unique_ptr<basicInterpolator>> propertyInterpolators;
    std::unordered_map<std::string, propertySetter> propertySetters;
    directibleGameProcessInterface* parent = nullptr;  // not owned
    int32_t parentId = -1;
    glm::vec2 position{0.f, 0.f};
    std::string name;
    bool visible = true;

protected:
    // A setter that copies the interpolator's current value into field.
    void addFloatProperty(const std::string& propertyName, float* field);
};
