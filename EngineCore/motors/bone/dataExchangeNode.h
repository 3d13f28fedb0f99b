#pragma once
// Second base of every motor (bone, deform, force field): the motor's class
// name, the key of the motor-type registry, of the property help and of the
// type tests of the conversions.

#include <string>

class dataExchangeNode {
public:
    dataExchangeNode() = default;
    virtual ~dataExchangeNode() = default;

    void setTypeName(const std::string& text) { typeName = text; }
    const std::string& getTypeName() const { return typeName; }
    void setTypeNote(const std::string& text) { typeNote = text; }
    const std::string& getTypeNote() const { return typeNote; }

private:
    std::string typeName;
    std::string typeNote;
};
