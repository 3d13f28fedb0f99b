/*
 * Implements the motor-type descriptors. The base worker attaches a node only when the node's type
 * name equals its class name, and reads interpolators through an interpolatorManager cast. The
 * bone-motor descriptor reads the node name through a meshBonesMotor cast. The choice and
 * named-item descriptors each wrap a getter and setter pair around one field, which the edit panel
 * reads with getFields and writes back with setField. readChoiceMember checks a saved choice
 * against the same choice map when loading.
 */
#include "EngineCore/motors/bone/dataExchangeWorker.h"
#include "EngineCore/animation/json/dataExSerialize.h"

#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/motors/bone/dataExchangeNode.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"

#include <iostream>
#include <utility>

dataExchangeField::dataExchangeField(int32_t kindIn, const std::string& nameIn) : kind(kindIn), name(nameIn)
{
    clearValues();
}

void dataExchangeField::clearValues()
{
    flagValue = false;
    numberValue = 0.f;
    textValue.clear();
    choices.clear();
    chosenIndex = 0;
    intValue = minValue = maxValue = 0;
    hasBounds = false;
}

bool dataExchangeWorker::attachNode(dataExchangeNode* node)
{
    // The match is exact; a rejected node leaves any earlier attachment in place.
    if (!node || node->getTypeName() != className)
        return false;
    attachedNode = node;
    return true;
}

bool dataExchangeWorker::detachNode(const dataExchangeNode* node)
{
    // Any node other than the attached one is refused, so the registry can offer a node to every
    // descriptor.
    if (!node || attachedNode != node)
        return false;
    attachedNode = nullptr;
    return true;
}

std::vector<basicInterpolator*> dataExchangeWorker::getNodeInterpolators() const
{
    std::vector<basicInterpolator*> out;
    // A node that is not an interpolatorManager yields an empty list.
    auto* manager = dynamic_cast<interpolatorManager*>(attachedNode);
    if (!manager)
        return out;
    for (const std::string& name : manager->getInterpolatorNames()) {
        // A name without an interpolator is skipped, so the list can be shorter than the name
        // list.
        if (basicInterpolator* interp = manager->getInterpolator(name))
            out.push_back(interp);
    }
    return out;
}

std::string dataExchangeWorker::getProperty(const std::string& key) const
{
    auto it = properties.find(key);
    // An absent key and a key holding empty text both give an empty string.
    return it == properties.end() ? std::string() : it->second;
}

boneMotorDataWorker::boneMotorDataWorker(const std::string& classNameIn, const std::string& displayNameIn,
                                         const std::string& descriptionIn)
{
    setClassName(classNameIn);
    setDisplayName(displayNameIn);
    category = kBoneMotorCategory;
    description = descriptionIn;
}

std::string boneMotorDataWorker::getNodeName() const
{
    const auto* motor = dynamic_cast<const meshBonesMotor*>(attachedNode);
    // A node that is not a meshBonesMotor yields an empty name.
    return motor ? motor->getName() : std::string();
}

choiceFieldDataWorker::choiceFieldDataWorker(const std::string& classNameIn, const std::string& displayNameIn,
                                             const std::string& descriptionIn, const std::string& fieldNameIn,
                                             std::map<int32_t, std::string> choicesIn, getterFunction getterIn,
                                             setterFunction setterIn)
    : boneMotorDataWorker(classNameIn, displayNameIn, descriptionIn),
      fieldName(fieldNameIn),
      choices(std::move(choicesIn)),
      getter(std::move(getterIn)),
      setter(std::move(setterIn))
{
}

std::vector<dataExchangeField> choiceFieldDataWorker::getFields() const
{
    dataExchangeField field(dataExchangeField::kChoice, fieldName);
    field.choices = choices;
    // Without a getter the field keeps index 0 even when a motor is attached.
    if (attachedNode && getter)
        field.chosenIndex = getter(attachedNode);
    return {field};
}

bool choiceFieldDataWorker::setField(const dataExchangeField& field)
{
    if (!attachedNode || !getter || !setter || field.name != fieldName)
        return false;
    // Only an offered index reaches the motor: its mode drives the solver
    // and is saved with the project.
    if (choices.count(field.chosenIndex) == 0)
        return false;
    // Setting the value the motor already holds reports no change, so the caller does not treat
    // the motor as edited.
    if (getter(attachedNode) == field.chosenIndex)
        return false;
    setter(attachedNode, field.chosenIndex);
    return true;
}

int32_t readChoiceMember(const rapidjson::Value& value, const std::string& key,
                         const std::map<int32_t, std::string>& choices, int32_t fallback, const std::string& reader)
{
    const int32_t read = dataExSerialize::readInt(value, key);
    // For example, with choices {0, 1} a saved 3 prints the warning and returns fallback.
    if (choices.count(read) != 0) return read;
    std::cout << reader << " - Warning, " << key << " " << read << " is not one of its choices, using " << fallback
              << std::endl;
    return fallback;
}

namedItemFieldDataWorker::namedItemFieldDataWorker(const std::string& classNameIn,
                                                   const std::string& displayNameIn,
                                                   const std::string& descriptionIn,
                                                   const std::string& fieldNameIn, getterFunction getterIn,
                                                   setterFunction setterIn)
    : boneMotorDataWorker(classNameIn, displayNameIn, descriptionIn),
      fieldName(fieldNameIn),
      getter(std::move(getterIn)),
      setter(std::move(setterIn))
{
}

std::vector<dataExchangeField> namedItemFieldDataWorker::getFields() const
{
    dataExchangeField field(dataExchangeField::kNamedItem, fieldName);
    if (attachedNode && getter)
        field.textValue = getter(attachedNode);
    return {field};
}

bool namedItemFieldDataWorker::setField(const dataExchangeField& field)
{
    // Unlike the choice field, no getter is needed here; only the setter is called.
    if (!attachedNode || !setter || field.name != fieldName)
        return false;
    // The text is passed on without comparing, so this answers true even when the name is
    // unchanged.
    setter(attachedNode, field.textValue);
    return true;
}
