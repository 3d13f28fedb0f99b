#pragma once
// Objects that expose attributes (dataHoldObject) and the data holder that moves
// values between such objects, an attribute holder and an attribute file.
//
// Attribute file: JSON, {"attributes": [{"name": text, "type": code, ...}, ...]}
// in holder order, where the type code is basicDataAttribute::getType and the
// value member depends on it: -2 "value" integer, -3 "value" number, -4 "value"
// text, -5 "cycleSteps", "startOffset", "startValue", "endValue", -6 "value"
// [x, y], -1 no value. An empty file holds no attributes.

#include "EngineCore/animation/basicDataAttribute.h"

#include <memory>
#include <string>
#include <vector>

class dataHoldObject {
public:
    dataHoldObject() = default;
    virtual ~dataHoldObject() = default;

    // object -> holder
    virtual void putAttributes(dataAttributeHolder* holder) {}
    // holder -> object
    virtual void getAttributes(dataAttributeHolder* holder) {}
    // copies values from another object, then puts them into the holder
    virtual void doCopyFromObject(dataHoldObject* source, dataAttributeHolder* holder) {}
    virtual int getKind() const { return 0; }

    void setCopySource(dataHoldObject* source) { copySource = source; }
    dataHoldObject* getCopySource() const { return copySource; }

    // prefix of the names of the object's attributes
    std::string name;

private:
    dataHoldObject* copySource = nullptr;
};

class dataHolder {
public:
    // values of updateDataStream's direction
    static constexpr int holderToObjects = 3;
    static constexpr int objectsToHolder = 2;

    dataHolder() = default;
    virtual ~dataHolder() = default;
    dataHolder(const dataHolder&) = delete;
    dataHolder& operator=(const dataHolder&) = delete;

    // Writes every object's attributes to the file (through a temporary file and
    // a rename). False, with an error line, when it cannot be written.
    bool writeData(const std::string& path);
    // Reads the file and gives its attributes to every object. False, with an
    // error line and no object changed, when the file cannot be read or parsed.
    bool readData(const std::string& path);
    // Starts a stream on a new holder: the file's values go into the objects and
    // every object's values into the holder; an unreadable file leaves the
    // objects' own values.
    void openDataStream(const std::string& path);
    // Writes the holder to the file and drops the holder; false when the file
    // cannot be written or no stream is open (the file is then left alone).
    bool closeDataStream(const std::string& path);
    void updateDataStream(int direction);
    void copyFromSources();

    dataAttributeHolder* getAttributeHolder() const { return attributeHolder.get(); }

    // not owned; filled by the owner directly
    std::vector<dataHoldObject*> objects;

    // The file form of a holder, and back. fromJson gives false for text that is
    // not an attribute file, with the reason (the JSON parser's, or what the
    // text lacks) in error when given; entries it cannot read are skipped.
    static std::string toJson(const dataAttributeHolder& holder);
    static bool fromJson(const std::string& text, dataAttributeHolder& holder, std::string* error = nullptr);

private:
    // false, printing readError + path, when the file cannot be opened; false,
    // printing a parse error, when its text is not an attribute file
    bool loadFile(const std::string& path, dataAttributeHolder& holder, const char* readError);

    std::unique_ptr<dataAttributeHolder> attributeHolder;
};
