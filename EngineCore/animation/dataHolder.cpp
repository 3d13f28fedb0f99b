/*
 * Moves attribute values between registered dataHoldObjects, an attribute holder and a JSON
 * attribute file. toJson writes a holder out through a pretty writer, and fromJson reads one back
 * through readAttribute, one entry at a time. writeData and readData do one-shot transfers through
 * a local holder. openDataStream creates the member holder that updateDataStream, copyFromSources
 * and closeDataStream need. Those three print an error and do nothing until a stream is open, and
 * closeDataStream writes the holder out and ends the stream.
 */
#include "EngineCore/animation/dataHolder.h"

#include "EngineCore/animation/json/jsonParse.h"
#include <rapidjson/prettywriter.h>

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

using jsonWriter = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// Writes one attribute as a JSON object: name and numeric type code first, then the members of its
// concrete class, chosen by the first dynamic_cast that matches. An attribute matching no cast,
// such as a plain basicDataAttribute, gets only name and type.
void writeAttribute(jsonWriter& w, const basicDataAttribute& a)
{
    w.StartObject();
    w.Key("name");
    w.String(a.name.c_str(), rapidjson::SizeType(a.name.size()));
    w.Key("type");
    w.Int(a.getType());
    if (auto* i = dynamic_cast<const integerDataAttribute*>(&a)) {
        w.Key("value");
        w.Int(i->value);
    } else if (auto* f = dynamic_cast<const floatDataAttribute*>(&a)) {
        w.Key("value");
        // Floats are widened to double for the writer; readAttribute narrows them back through
        // jsonFloat.
        w.Double(double(f->value));
    } else if (auto* s = dynamic_cast<const stringDataAttribute*>(&a)) {
        w.Key("value");
        w.String(s->value.c_str(), rapidjson::SizeType(s->value.size()));
    } else if (auto* c = dynamic_cast<const doubleValueCueAttribute*>(&a)) {
        w.Key("cycleSteps");
        w.Int(c->cycleSteps);
        w.Key("startOffset");
        w.Int(c->startOffset);
        w.Key("startValue");
        w.Double(double(c->startValue));
        w.Key("endValue");
        w.Double(double(c->endValue));
    } else if (auto* p = dynamic_cast<const point2DataAttribute*>(&a)) {
        w.Key("value");
        // A point is written as the two-element array [x, y], the only form the reader's -6 case
        // accepts.
        w.StartArray();
        w.Double(double(p->x));
        w.Double(double(p->y));
        w.EndArray();
    }
    w.EndObject();
}

// Accepts both integral and floating JSON numbers, so a float field stored as 2 still reads; false
// when the key is absent.
bool isNumber(const rapidjson::Value& v, const char* key)
{
    auto it = v.FindMember(key);
    return it != v.MemberEnd() && it->value.IsNumber();
}

// Only integral JSON values pass: 3 passes, while 2.5 and "3" do not.
bool isInt(const rapidjson::Value& v, const char* key)
{
    auto it = v.FindMember(key);
    return it != v.MemberEnd() && it->value.IsInt();
}

// null when the entry does not describe an attribute of a known type
basicDataAttribute* readAttribute(const rapidjson::Value& e)
{
    // The IsObject check comes first because rapidjson member lookups are only valid on objects.
    if (!e.IsObject() || !e.HasMember("name") || !e["name"].IsString() || !isInt(e, "type")) {
        return nullptr;
    }
    const std::string name(e["name"].GetString(), e["name"].GetStringLength());
    // Each case requires the members toJson writes for that code. A required member that is
    // missing or of the wrong kind gives null, not an attribute with a default value. The caller
    // receives a newly allocated attribute.
    switch (e["type"].GetInt()) {
    case -1:
        return new basicDataAttribute(name);
    case -2:
        return isInt(e, "value") ? new integerDataAttribute(name, e["value"].GetInt()) : nullptr;
    case -3:
        return isNumber(e, "value") ? new floatDataAttribute(name, dataExSerialize::jsonFloat(e["value"])) : nullptr;
    case -4:
        if (!e.HasMember("value") || !e["value"].IsString()) {
            return nullptr;
        }
        return new stringDataAttribute(name, std::string(e["value"].GetString(), e["value"].GetStringLength()));
    case -5:
        if (!isInt(e, "cycleSteps") || !isInt(e, "startOffset") || !isNumber(e, "startValue") ||
            !isNumber(e, "endValue")) {
            return nullptr;
        }
        return new doubleValueCueAttribute(name, e["cycleSteps"].GetInt(), e["startOffset"].GetInt(),
                                           dataExSerialize::jsonFloat(e["startValue"]), dataExSerialize::jsonFloat(e["endValue"]));
    case -6: {
        // The array must hold exactly two numbers; [1], [1,2,3] and [1,"2"] are all rejected.
        if (!e.HasMember("value") || !e["value"].IsArray() || e["value"].Size() != 2 || !e["value"][0].IsNumber() ||
            !e["value"][1].IsNumber()) {
            return nullptr;
        }
        const auto& v = e["value"];
        return new point2DataAttribute(name, dataExSerialize::jsonFloat(v[0]), dataExSerialize::jsonFloat(v[1]));
    }
    default:
        return nullptr;
    }
}

} // namespace

std::string dataHolder::toJson(const dataAttributeHolder& holder)
{
    rapidjson::StringBuffer buffer;
    jsonWriter w(buffer);
    w.StartObject();
    w.Key("attributes");
    w.StartArray();
    for (const auto& a : holder.getAttributes()) {
        writeAttribute(w, *a);
    }
    w.EndArray();
    w.EndObject();
    // A trailing newline is appended; an empty holder gives an object whose "attributes" array is
    // empty.
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

bool dataHolder::fromJson(const std::string& text, dataAttributeHolder& holder, std::string* error)
{
    // files written before the format existed are empty
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        // Such text leaves the holder untouched and counts as success.
        return true;
    }
    rapidjson::Document doc;
    std::string parseError;
    // refusal stays null only when every check passes. A parse failure sets it to empty text so
    // that the error report picks the parser's own message instead of a fixed reason.
    const char* refusal = nullptr;
    if (!dataExSerialize::parseJson(doc, text, parseError)) {
        refusal = "";
    } else if (!doc.IsObject()) {
        refusal = "the text is not a JSON object";
    } else if (!doc.HasMember("attributes")) {
        refusal = "the text has no attributes member";
    } else if (!doc["attributes"].IsArray()) {
        refusal = "attributes is not an array";
    }
    if (refusal) {
        if (error) *error = *refusal ? std::string(refusal) : parseError;
        return false;
    }
    // Attributes are added to whatever the holder already holds, since it is not cleared. Entries
    // readAttribute rejects are dropped silently, so one bad entry does not stop the rest.
    for (const auto& e : doc["attributes"].GetArray()) {
        if (basicDataAttribute* a = readAttribute(e)) {
            holder.addAttribute(a);
        }
    }
    return true;
}

bool dataHolder::loadFile(const std::string& path, dataAttributeHolder& holder, const char* readError)
{
    std::ifstream in(path);
    if (!in.is_open()) {
        std::cout << readError << path << std::endl;
        return false;
    }
    std::ostringstream text;
    // The whole file is read into memory before parsing.
    text << in.rdbuf();
    std::string error;
    if (!fromJson(text.str(), holder, &error)) {
        std::cout << "dataHolder::readData() - Error! Not an attribute file: " << path << " (" << error << ")"
                  << std::endl;
        return false;
    }
    return true;
}

bool dataHolder::writeData(const std::string& path)
{
    // A fresh holder on each call means only what the objects put now is written, in the order
    // they put it.
    dataAttributeHolder holder;
    for (dataHoldObject* object : objects) {
        object->putAttributes(&holder);
    }
    if (!writeFileAtomically(path, toJson(holder))) {
        std::cout << "dataHolder::writeData() - Error! Could not write to file: " << path << std::endl;
        return false;
    }
    return true;
}

bool dataHolder::readData(const std::string& path)
{
    dataAttributeHolder holder;
    if (!loadFile(path, holder, "dataHolder::writeData() - Error! Could not read from file: ")) {
        return false;
    }
    for (dataHoldObject* object : objects) {
        object->getAttributes(&holder);
    }
    return true;
}

void dataHolder::openDataStream(const std::string& path)
{
    // Any previous stream holder is replaced before the file is opened, so a stream is open after
    // this call on every path.
    attributeHolder = std::make_unique<dataAttributeHolder>();
    dataAttributeHolder fromFile;
    if (!loadFile(path, fromFile, "dataHolder::openDataStream() - Warning! Could not read from file: ")) {
        std::cout << "dataHolder::openDataStream() - Reverting to default values." << std::endl;
        for (dataHoldObject* object : objects) {
            object->putAttributes(attributeHolder.get());
        }
        return;
    }
    // With no objects the stream holder stays empty, and a later closeDataStream writes a file
    // with no attributes.
    if (objects.empty()) {
        std::cout << "dataHolder::openDataStream() - Warning! No data_objects in dataHolder for streaming!"
                  << std::endl;
        return;
    }
    // Every object loads from the file before any object puts its values. The stream holder
    // receives only what the objects put, never the file holder's entries directly.
    for (dataHoldObject* object : objects) {
        object->getAttributes(&fromFile);
    }
    for (dataHoldObject* object : objects) {
        object->putAttributes(attributeHolder.get());
    }
}

bool dataHolder::closeDataStream(const std::string& path)
{
    // without an open stream there is nothing to write; the file keeps its values
    if (!attributeHolder) {
        std::cout << "dataHolder::updateDataStream() - Error! No attribute_holder defined!" << std::endl;
        return false;
    }
    bool ok = true;
    if (!writeFileAtomically(path, toJson(*attributeHolder))) {
        std::cout << "dataHolder::writeData() - Error! Could not write to file: " << path << std::endl;
        ok = false;
    }
    // The holder is dropped even when the write failed, so later stream calls report that no
    // holder is defined.
    attributeHolder.reset();
    return ok;
}

void dataHolder::updateDataStream(int direction)
{
    if (!attributeHolder) {
        std::cout << "dataHolder::updateDataStream() - Error! No attribute_holder defined!" << std::endl;
        return;
    }
    for (dataHoldObject* object : objects) {
        // Any other direction value prints the error once per object and changes nothing.
        if (direction == holderToObjects) {
            object->getAttributes(attributeHolder.get());
        } else if (direction == objectsToHolder) {
            object->putAttributes(attributeHolder.get());
        } else {
            std::cout << "dataHolder::updateDataStream() - Error! Invalid data direction!" << std::endl;
        }
    }
}

void dataHolder::copyFromSources()
{
    if (!attributeHolder) {
        std::cout << "dataHolder::updateDataStream() - Error! No attribute_holder defined!" << std::endl;
        return;
    }
    for (dataHoldObject* object : objects) {
        // Objects without a copy source are skipped. Each object that has one copies from it and
        // puts the result into the stream holder.
        if (object->getCopySource()) {
            object->doCopyFromObject(object->getCopySource(), attributeHolder.get());
        }
    }
}
