/*
 * Builds a doubleValueCueAttribute's singleBounceValue lazily and keeps the holder's owned
 * attributes in insertion order, one per name. setCycle, reset and getValue each create the bounce
 * if it is missing, so a freshly constructed attribute can be read or stepped at once. reset
 * places the bounce startOffset steps into the cycle.
 */
#include "EngineCore/animation/basicDataAttribute.h"

#include <algorithm>

doubleValueCueAttribute::doubleValueCueAttribute(const std::string& nameIn, int32_t cycleStepsIn,
                                                 int32_t startOffsetIn, float startIn, float endIn)
    : basicDataAttribute(nameIn), startValue(startIn), endValue(endIn), cycleSteps(cycleStepsIn),
      startOffset(startOffsetIn)
{
}

float doubleValueCueAttribute::stepAmount() const
{
    // Example: start 0, end 10 and 5 cycle steps give 2 per step; a cycle of 0 steps gives 0
    // instead of dividing by zero.
    return cycleSteps != 0 ? (endValue - startValue) / float(cycleSteps) : 0.f;
}

void doubleValueCueAttribute::setCycle(int32_t cycleStepsIn, int32_t startOffsetIn, float startIn, float endIn)
{
    cycleSteps = cycleStepsIn;
    startOffset = startOffsetIn;
    startValue = startIn;
    endValue = endIn;
    bounce = std::make_unique<singleBounceValue>(startValue, endValue, stepAmount());
    reset();
}

void doubleValueCueAttribute::reset()
{
    if (!bounce) {
        bounce = std::make_unique<singleBounceValue>(startValue, endValue, stepAmount());
    }
    const float step = bounce->stepSize;
    // An offset beyond the half cycle folds back from the end. With start 0, end 10, 5 steps (step
    // 2) and offset 7, current is 10 - 2*2 = 6; offset 3 gives 0 + 3*2 = 6 on the way out.
    if (cycleSteps < startOffset) {
        // past the end of the first half cycle: on the way back towards start
        bounce->setToEnd();
        bounce->current = endValue - float(startOffset - cycleSteps) * step;
    } else {
        bounce->reset();
        bounce->current = startValue + float(startOffset) * step;
    }
}

void doubleValueCueAttribute::setRange(int32_t cycleStepsIn, float startIn, float endIn)
{
    cycleSteps = cycleStepsIn;
    startValue = startIn;
    endValue = endIn;
    // The existing bounce keeps its position and changes only its range and step; without a
    // bounce, reset builds one at the offset.
    if (bounce) {
        bounce->setRange(startValue, endValue, stepAmount());
    } else {
        reset();
    }
}

float doubleValueCueAttribute::getValue()
{
    if (!bounce) {
        setCycle(cycleSteps, startOffset, startValue, endValue);
    }
    return bounce->getValue();
}

float doubleValueCueAttribute::stepValue()
{
    const float value = getValue();
    bounce->step();
    return value;
}

void dataAttributeHolder::addAttribute(basicDataAttribute* attribute)
{
    if (!attribute) {
        return;
    }
    std::unique_ptr<basicDataAttribute> owned(attribute);
    for (auto& held : attributes) {
        if (held->name == owned->name) {
            // Re-adding an attribute that is already held releases the extra owner so it is not
            // deleted. A different attribute of the same name deletes the old one and takes its
            // index.
            if (held.get() != attribute) {
                held = std::move(owned);
            } else {
                owned.release();
            }
            return;
        }
    }
    attributes.push_back(std::move(owned));
}

basicDataAttribute* dataAttributeHolder::findAttribute(const std::string& name) const
{
    for (const auto& held : attributes) {
        if (held->name == name) {
            return held.get();
        }
    }
    return nullptr;
}

std::vector<std::string> dataAttributeHolder::getAttributeNames(bool sorted) const
{
    std::vector<std::string> names;
    names.reserve(attributes.size());
    for (const auto& held : attributes) {
        names.push_back(held->name);
    }
    if (sorted) {
        std::sort(names.begin(), names.end());
    }
    return names;
}
