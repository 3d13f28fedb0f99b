#pragma once
// Motor-type descriptors: one per motor type a user can install. A descriptor
// names the type for the user (display name, category, one-line description),
// carries editor flags, and edits the motor-specific options of one attached
// motor at a time (the motor edit panel attaches, reads the fields, writes
// changed ones back).
//
// Categories: "boneMotor", "deformMotor", "forceFieldMotor", "warpMotor".
// Editor flags (properties): "MOTOR_EDIT" ("YES" or "NO"), "MOTOR_EDIT_COMPUTE" ("NO").

#include "EngineCore/animation/json/rapidjsonConfig.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class basicInterpolator;
class dataExchangeNode;

// One option of a motor, by value.
class dataExchangeField {
public:
    static constexpr int32_t kFlag = 0;
    static constexpr int32_t kInteger = 1;  // the post filters' parameters
    static constexpr int32_t kNumber = 2;
    static constexpr int32_t kNamedItem = 3;  // a capture animation name, a path name
    static constexpr int32_t kChoice = 4;

    dataExchangeField() = default;
    // Kind and name, every value cleared.
    dataExchangeField(int32_t kindIn, const std::string& nameIn);
    // flag false, number 0, empty text, no choices, index 0, integer 0 without bounds.
    void clearValues();

    int32_t kind = kFlag;
    std::string name;  // the option's label and identity
    bool flagValue = false;
    float numberValue = 0.f;
    std::string textValue;
    std::map<int32_t, std::string> choices;  // choice index -> label
    int32_t chosenIndex = 0;
    int32_t intValue = 0;
    int32_t minValue = 0;
    int32_t maxValue = 0;
    // minValue and maxValue are set
    bool hasBounds = false;
};

class dataExchangeWorker {
public:
    static constexpr const char* kBoneMotorCategory = "boneMotor";
    static constexpr const char* kDeformMotorCategory = "deformMotor";
    static constexpr const char* kForceFieldMotorCategory = "forceFieldMotor";
    static constexpr const char* kWarpMotorCategory = "warpMotor";

    dataExchangeWorker() = default;
    virtual ~dataExchangeWorker() = default;
    dataExchangeWorker(const dataExchangeWorker&) = delete;
    dataExchangeWorker& operator=(const dataExchangeWorker&) = delete;

    // The attached motor's options with their current values; none in the base.
    virtual std::vector<dataExchangeField> getFields() const { return {}; }
    // Applies one option to the attached motor; true when the motor changed.
    virtual bool setField(const dataExchangeField& field) { return false; }
    // The attached motor's name; empty in the base.
    virtual std::string getNodeName() const { return std::string(); }

    // Attaches a motor whose type name equals the class name; false (and the
    // attachment unchanged) for none or another type.
    bool attachNode(dataExchangeNode* node);
    // Lets go of the node when it is the attached one (a motor about to be
    // deleted); true when it was.
    bool detachNode(const dataExchangeNode* node);
    dataExchangeNode* getAttachedNode() const { return attachedNode; }
    // The attached motor's interpolators in the order of its property names;
    // empty with nothing attached or a node that has none.
    std::vector<basicInterpolator*> getNodeInterpolators() const;

    void setClassName(const std::string& text) { className = text; }
    const std::string& getClassName() const { return className; }
    void setDisplayName(const std::string& text) { displayName = text; }
    const std::string& getDisplayName() const { return displayName; }
    const std::string& getCategory() const { return category; }
    const std::string& getDescription() const { return description; }
    const std::map<std::string, std::string>& getProperties() const { return properties; }
    // The flag's value, or empty when the descriptor has no such flag.
    std::string getProperty(const std::string& key) const;

protected:
    dataExchangeNode* attachedNode = nullptr;  // not owned
    std::string className;
    std::string displayName;
    std::string category;
    std::string description;
    std::map<std::string, std::string> properties;
};

// Descriptor of a bone-motor type: the attached node is a meshBonesMotor and
// the node name is the motor's name.
class boneMotorDataWorker : public dataExchangeWorker {
public:
    // Fills class name, display name, description and the "boneMotor" category.
    boneMotorDataWorker(const std::string& classNameIn, const std::string& displayNameIn,
                        const std::string& descriptionIn);
    std::string getNodeName() const override;
};

// A bone-motor descriptor with one choice option (kind 4), read and written
// through the attached motor. A family whose class holds the option derives
// from it and hands in the two accessors.
class choiceFieldDataWorker : public boneMotorDataWorker {
public:
    using getterFunction = std::function<int32_t(dataExchangeNode*)>;
    using setterFunction = std::function<void(dataExchangeNode*, int32_t)>;

    choiceFieldDataWorker(const std::string& classNameIn, const std::string& displayNameIn,
                          const std::string& descriptionIn, const std::string& fieldNameIn,
                          std::map<int32_t, std::string> choicesIn, getterFunction getterIn,
                          setterFunction setterIn);
    // One field: the choices, chosen = the motor's value (0 with nothing attached).
    std::vector<dataExchangeField> getFields() const override;
    // A field of this name whose index is one of the choices and differs
    // from the motor's value sets it: true. Another name, an index not
    // offered, the same index, or nothing attached: false.
    bool setField(const dataExchangeField& field) override;

private:
    std::string fieldName;
    std::map<int32_t, std::string> choices;
    getterFunction getter;
    setterFunction setter;
};

// Reads a motor's saved choice option (an int member) against the choices its
// descriptor offers: an absent member reads as readInt does (0, with its
// warning); a value that is not a choice prints "<reader> - Warning, <key>
// <value> is not one of its choices, using <fallback>" and gives fallback.
int32_t readChoiceMember(const rapidjson::Value& value, const std::string& key,
                         const std::map<int32_t, std::string>& choices, int32_t fallback, const std::string& reader);

// A bone-motor descriptor with one named-item option (kind 3): the text is a
// name the motor refers to (a capture animation, a path).
class namedItemFieldDataWorker : public boneMotorDataWorker {
public:
    using getterFunction = std::function<std::string(dataExchangeNode*)>;
    using setterFunction = std::function<void(dataExchangeNode*, const std::string&)>;

    namedItemFieldDataWorker(const std::string& classNameIn, const std::string& displayNameIn,
                             const std::string& descriptionIn, const std::string& fieldNameIn,
                             getterFunction getterIn, setterFunction setterIn);
    // One field whose text is the motor's current name (empty with nothing attached).
    std::vector<dataExchangeField> getFields() const override;
    // A field of this name hands its text to the setter and answers true,
    // even when nothing changed; another name (or nothing attached): false.
    bool setField(const dataExchangeField& field) override;

private:
    std::string fieldName;
    getterFunction getter;
    setterFunction setter;
};
