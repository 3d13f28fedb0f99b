#pragma once
// Binds an object's animatable properties to interpolators: one owned
// interpolator per property name and, under the same names, the setters
// through which stepped values reach the object. Both tables are ordered by
// name, so stepping, listing and saving always go in the same order.

#include "EngineCore/animation/basicInterpolator.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class interpolatorManager {
public:
    using setterFunction = std::function<void(basicInterpolator*)>;
    using interpolatorTable = std::map<std::string, std::unique_ptr<basicInterpolator>>;
    using setterTable = std::map<std::string, setterFunction>;

    interpolatorManager() = default;
    virtual ~interpolatorManager() = default;
    interpolatorManager(const interpolatorManager&) = delete;
    interpolatorManager& operator=(const interpolatorManager&) = delete;

    // Called once per interpolator at the end of updateInterpolators.
    virtual void onInterpolatorUpdated(basicInterpolator* interp, const std::string& name) {}

    // Takes ownership; an interpolator already stored under the name is
    // deleted first (storing the same object again changes nothing).
    void setInterpolator(const std::string& name, basicInterpolator* interp);
    void setInterpolator(const std::string& name, std::unique_ptr<basicInterpolator> interp);
    // Deletes the named interpolator (its setter stays); 0 when there was none.
    size_t removeInterpolator(const std::string& name);
    basicInterpolator* getInterpolator(const std::string& name) const;
    // The named interpolator's last stepped value, 0 when the name has none.
    float getInterpolatorValue(const std::string& name) const;
    // The setter names; the interpolator names when there are no setters.
    std::vector<std::string> getInterpolatorNames() const;

    // Registers the setter of a property (replacing an earlier one).
    void addSetter(const std::string& name, setterFunction setter);
    template <typename Owner>
    void addSetter(const std::string& name, Owner* owner, void (Owner::*method)(basicInterpolator*))
    {
        addSetter(name, [owner, method](basicInterpolator* interp) { (owner->*method)(interp); });
    }

    // reset, then setTime(time), on every interpolator; for keyframe tracks
    // the time is a frame number.
    void resetAllToTime(float time);
    // Sets t of every interpolator directly, without reset.
    void setAllTimes(float time);
    // Steps every interpolator, then calls every setter that has an
    // interpolator, then onInterpolatorUpdated for every interpolator.
    void updateInterpolators();
    // Deletes every interpolator and empties both tables.
    void clearInterpolators();

    interpolatorTable& getInterpolators() { return interpolators; }
    const interpolatorTable& getInterpolators() const { return interpolators; }
    const setterTable& getSetters() const { return setters; }

protected:
    interpolatorTable interpolators;
    setterTable setters;
};
