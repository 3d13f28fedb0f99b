#pragma once
// Named, typed attributes through which objects expose their tunable values,
// and the holder that collects the attributes of several objects.

#include "EngineCore/animation/engineUtil.h"

#include <memory>
#include <string>
#include <vector>

class basicDataAttribute {
public:
    explicit basicDataAttribute(const std::string& nameIn = std::string()) : name(nameIn) {}
    virtual ~basicDataAttribute() = default;
    virtual int getType() const { return -1; }

    // unique within a holder: the holder replaces on a name clash
    std::string name;
};

class integerDataAttribute : public basicDataAttribute {
public:
    integerDataAttribute(const std::string& nameIn, int32_t valueIn) : basicDataAttribute(nameIn), value(valueIn) {}
    int getType() const override { return -2; }
    int32_t value;
};

class floatDataAttribute : public basicDataAttribute {
public:
    floatDataAttribute(const std::string& nameIn, float valueIn) : basicDataAttribute(nameIn), value(valueIn) {}
    int getType() const override { return -3; }
    float value;
};

class stringDataAttribute : public basicDataAttribute {
public:
    stringDataAttribute(const std::string& nameIn, const std::string& valueIn)
        : basicDataAttribute(nameIn), value(valueIn)
    {
    }
    int getType() const override { return -4; }
    std::string value;
};

// A value bouncing between a start and an end value in cycleSteps steps,
// beginning startOffset steps into the cycle.
class doubleValueCueAttribute : public basicDataAttribute {
public:
    doubleValueCueAttribute() = default;
    doubleValueCueAttribute(const std::string& nameIn, int32_t cycleStepsIn, int32_t startOffsetIn, float startIn,
                            float endIn);
    int getType() const override { return -5; }

    void setCycle(int32_t cycleStepsIn, int32_t startOffsetIn, float startIn, float endIn);
    void reset();
    void setRange(int32_t cycleStepsIn, float startIn, float endIn);
    float getValue();
    // the value before the step
    float stepValue();
    const singleBounceValue* getBounceValue() const { return bounce.get(); }

    float startValue = 0.f;
    float endValue = 0.f;
    int32_t cycleSteps = 0;
    int32_t startOffset = 0;

private:
    // (end - start) / cycle steps; 0 for a cycle of no steps, which holds the value
    float stepAmount() const;

    std::unique_ptr<singleBounceValue> bounce;
};

class point2DataAttribute : public basicDataAttribute {
public:
    point2DataAttribute(const std::string& nameIn, float xIn, float yIn) : basicDataAttribute(nameIn), x(xIn), y(yIn) {}
    int getType() const override { return -6; }
    float x;
    float y;
};

class dataAttributeHolder {
public:
    virtual ~dataAttributeHolder() = default;

    // Ownership passes to the holder. An attribute of the same name is deleted
    // and the new one takes its place in the list; otherwise it is appended.
    void addAttribute(basicDataAttribute* attribute);
    basicDataAttribute* findAttribute(const std::string& name) const;
    // Names in list order, or in ascending byte order when sorted is set.
    std::vector<std::string> getAttributeNames(bool sorted) const;
    const std::vector<std::unique_ptr<basicDataAttribute>>& getAttributes() const { return attributes; }

private:
    std::vector<std::unique_ptr<basicDataAttribute>> attributes;
};
