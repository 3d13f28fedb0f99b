/*
 * Typed helpers that put values into, and take values out of, JSON objects owned by a RapidJSON
 * document. Every writer first checks that its target is an object, then replaces the key's first
 * member by appending the new value, with NaN and infinity stored as 0. Vectors and matrices are
 * written as flat number arrays. Readers look up a member and check its kind; when it is missing
 * or of the wrong kind they warn and return zero, empty or identity defaults. A wrong kind is also
 * reported to the live readBudget, and failed checks throw jsonError for the callers to catch.
 */
#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/animation/json/jsonParse.h"

#include <cmath>
#include <iostream>
#include <sstream>

namespace dataExSerialize {

// Logs the failed expression with its file and line, then throws jsonError with the same text; it
// never returns.
[[noreturn]] void jsonAssertFailed(const char* expression, const char* file, int line)
{
    std::ostringstream text;
    text << "ERROR! JSON check failed: " << expression << " (" << file << ":" << line << ")";
    std::cout << text.str() << std::endl;
    throw jsonError(text.str());
}

namespace {

using Value = rapidjson::Value;

Value makeString(rapidjson::Document& doc, const std::string& text)
{
    // Copies the text into the document's allocator so the value does not depend on the string
    // staying alive.
    return Value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), doc.GetAllocator());
}

// JSON has no NaN or infinity; RapidJSON's writer would stop half-way through
// the document on one, so such a value is stored as 0.
double finiteOrZero(float v, const char* writer, const std::string& key)
{
    // A NaN or an infinity becomes 0.0 after a warning; 1.5f becomes 1.5.
    if (std::isfinite(v)) {
        return static_cast<double>(v);
    }
    std::cout << writer << "() - Warning, " << key << " is not a finite number, written as 0.0!" << std::endl;
    return 0.0;
}

bool checkTarget(const Value& target, const char* writer, const std::string& key)
{
    // On false the calling writer does nothing beyond this error message.
    if (target.IsObject()) {
        return true;
    }
    std::cout << writer << "() - ERROR! target of " << key << " is not an object!" << std::endl;
    return false;
}

// Replaces the first member of the key, appending the new one at the end;
// the other members keep their order.
void putMember(rapidjson::Document& doc, Value& target, const std::string& key, Value& data)
{
    // The name is copied, and EraseMember keeps the order of the other members; with [a, b, c],
    // putting b gives [a, c, b]. AddMember moves data in, leaving the caller's value null.
    Value name = makeString(doc, key);
    auto it = target.FindMember(name);
    if (it != target.MemberEnd()) {
        target.EraseMember(it);
    }
    target.AddMember(name, data, doc.GetAllocator());
}

// The member of the key, or null after the reader's warning.
const Value* findMember(const Value& source, const std::string& key, const char* reader)
{
    if (source.IsObject()) {
        // StringRef points at the key without copying it, which is enough for a look-up.
        Value name(rapidjson::StringRef(key.c_str(), static_cast<rapidjson::SizeType>(key.size())));
        auto it = source.FindMember(name);
        if (it != source.MemberEnd()) {
            return &it->value;
        }
    }
    // A source that is not an object gets the same not-found warning.
    std::cout << reader << "() - Warning, " << key << " not found!" << std::endl;
    return nullptr;
}

void wrongKind(const char* reader, const std::string& key)
{
    std::cout << reader << "() - Warning, " << key << " has the wrong type!" << std::endl;
    readBudget::noteWrongKind(reader, key);
}

// A numeric array member read whole or not at all.
template <typename T, typename Check, typename Get>
bool readNumberList(const Value& source, const std::string& key, const char* reader, Check check, Get get,
                    std::vector<T>& out)
{
    const Value* v = findMember(source, key, reader);
    if (!v) {
        return false;
    }
    if (!v->IsArray()) {
        wrongKind(reader, key);
        return false;
    }
    // The whole array is checked while it is copied; one bad element, as in [1, 2, "x"], drops
    // every element already taken and leaves out empty.
    out.reserve(v->Size());
    for (const Value& e : v->GetArray()) {
        if (!check(e)) {
            wrongKind(reader, key);
            out.clear();
            return false;
        }
        out.push_back(get(e));
    }
    return true;
}

bool isNumber(const Value& e) { return e.IsNumber(); }
float getFloat(const Value& e) { return jsonFloat(e); }

// The first n elements of a number array into out (missing ones untouched);
// false after the warning when the member is not an array of numbers.
bool readFixedNumbers(const Value& source, const std::string& key, const char* reader, float* out, unsigned n,
                      bool& present)
{
    const Value* v = findMember(source, key, reader);
    // Recorded before any kind check, so it tells whether the member exists at all.
    present = v != nullptr;
    if (!v) {
        return false;
    }
    if (!v->IsArray()) {
        wrongKind(reader, key);
        return false;
    }
    // Extra elements are ignored, and a short array fills only the first slots; with n of 3 and
    // [4, 5], out[2] keeps its value.
    const unsigned count = v->Size() < n ? v->Size() : n;
    // Every element is checked before any is copied, so a failure leaves out untouched.
    for (unsigned i = 0; i < count; ++i) {
        if (!(*v)[i].IsNumber()) {
            wrongKind(reader, key);
            return false;
        }
    }
    for (unsigned i = 0; i < count; ++i) {
        out[i] = getFloat((*v)[i]);
    }
    return true;
}

} // namespace

// ---- Writers --------------------------------------------------------------------

void writeInt(rapidjson::Document& doc, Value& target, const std::string& key, int32_t data)
{
    // Like each writer below: a non-object target makes this a no-op, and an existing member of
    // the key is replaced.
    if (!checkTarget(target, "writeInt", key)) return;
    Value v(data);
    putMember(doc, target, key, v);
}

void writeFloat(rapidjson::Document& doc, Value& target, const std::string& key, float data)
{
    if (!checkTarget(target, "writeFloat", key)) return;
    // A non-finite value is stored as 0.0.
    Value v(finiteOrZero(data, "writeFloat", key));
    putMember(doc, target, key, v);
}

void writeBool(rapidjson::Document& doc, Value& target, const std::string& key, bool data)
{
    if (!checkTarget(target, "writeBool", key)) return;
    Value v(data);
    putMember(doc, target, key, v);
}

void writeString(rapidjson::Document& doc, Value& target, const std::string& key, const std::string& data)
{
    if (!checkTarget(target, "writeString", key)) return;
    Value v = makeString(doc, data);
    putMember(doc, target, key, v);
}

void writeIntArray(rapidjson::Document& doc, Value& target, const std::string& key, const std::vector<int32_t>& data)
{
    if (!checkTarget(target, "writeIntArray", key)) return;
    Value v(rapidjson::kArrayType);
    v.Reserve(static_cast<rapidjson::SizeType>(data.size()), doc.GetAllocator());
    for (int32_t i : data) v.PushBack(i, doc.GetAllocator());
    putMember(doc, target, key, v);
}

void writeFloatArray(rapidjson::Document& doc, Value& target, const std::string& key, const std::vector<float>& data)
{
    if (!checkTarget(target, "writeFloatArray", key)) return;
    Value v(rapidjson::kArrayType);
    v.Reserve(static_cast<rapidjson::SizeType>(data.size()), doc.GetAllocator());
    for (float f : data) v.PushBack(finiteOrZero(f, "writeFloatArray", key), doc.GetAllocator());
    putMember(doc, target, key, v);
}

void writeStringArray(rapidjson::Document& doc, Value& target, const std::string& key,
                      const std::vector<std::string>& data)
{
    if (!checkTarget(target, "writeStringArray", key)) return;
    Value v(rapidjson::kArrayType);
    v.Reserve(static_cast<rapidjson::SizeType>(data.size()), doc.GetAllocator());
    // Each string is copied into the document's allocator.
    for (const std::string& s : data) v.PushBack(makeString(doc, s), doc.GetAllocator());
    putMember(doc, target, key, v);
}

void writeStringMap(rapidjson::Document& doc, Value& target, const std::string& key,
                    const std::map<std::string, std::string>& data)
{
    if (!checkTarget(target, "writeStringMap", key)) return;
    Value v(rapidjson::kObjectType);
    // std::map iterates in key order, so the object's members come out sorted and with no repeated
    // names.
    for (const auto& entry : data) {
        v.AddMember(makeString(doc, entry.first), makeString(doc, entry.second), doc.GetAllocator());
    }
    putMember(doc, target, key, v);
}

namespace {
template <typename It>
void writeFloats(rapidjson::Document& doc, Value& target, const std::string& key, const char* writer, It begin,
                 It end)
{
    // end - begin needs random-access iterators, such as pointers or vector iterators.
    if (!checkTarget(target, writer, key)) return;
    Value v(rapidjson::kArrayType);
    v.Reserve(static_cast<rapidjson::SizeType>(end - begin), doc.GetAllocator());
    for (It it = begin; it != end; ++it) v.PushBack(finiteOrZero(*it, writer, key), doc.GetAllocator());
    putMember(doc, target, key, v);
}
} // namespace

void writeb2Vec2(rapidjson::Document& doc, Value& target, const std::string& key, const b2Vec2& data)
{
    // Stored as the array [x, y].
    const float xy[2] = {data.x, data.y};
    writeFloats(doc, target, key, "writeb2Vec2", xy, xy + 2);
}

void writeb2Vec2Array(rapidjson::Document& doc, Value& target, const std::string& key,
                      const std::vector<b2Vec2>& data)
{
    std::vector<float> flat;
    // Flattened to [x0, y0, x1, y1, ...]; readb2Vec2Array pairs the numbers back up.
    flat.reserve(data.size() * 2);
    for (const b2Vec2& p : data) {
        flat.push_back(p.x);
        flat.push_back(p.y);
    }
    writeFloats(doc, target, key, "writeb2Vec2Array", flat.begin(), flat.end());
}

void writeGlmVec2(rapidjson::Document& doc, Value& target, const std::string& key, const glm::vec2& data)
{
    const float xy[2] = {data.x, data.y};
    writeFloats(doc, target, key, "writeGlmVec2", xy, xy + 2);
}

void writeGlmVec2Array(rapidjson::Document& doc, Value& target, const std::string& key,
                       const std::vector<glm::vec2>& data)
{
    std::vector<float> flat;
    flat.reserve(data.size() * 2);
    for (const glm::vec2& p : data) {
        flat.push_back(p.x);
        flat.push_back(p.y);
    }
    writeFloats(doc, target, key, "writeGlmVec2Array", flat.begin(), flat.end());
}

void writeGlmVec3(rapidjson::Document& doc, Value& target, const std::string& key, const glm::vec3& data)
{
    const float xyz[3] = {data.x, data.y, data.z};
    writeFloats(doc, target, key, "writeGlmVec3", xyz, xyz + 3);
}

void writeGlmVec4(rapidjson::Document& doc, Value& target, const std::string& key, const glm::vec4& data)
{
    const float xy[2] = {data.x, data.y};
    writeFloats(doc, target, key, "writeGlmVec4", xy, xy + 2);
}

void writeMat4(rapidjson::Document& doc, Value& target, const std::string& key, const glm::mat4& data)
{
    float m[16];
    // Column-major: column c, row r goes to index c*4+r, so column 1, row 2 lands at index 6;
    // readMat4 undoes this.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) m[c * 4 + r] = data[c][r];
    writeFloats(doc, target, key, "writeMat4", m, m + 16);
}

void writeValue(rapidjson::Document& doc, Value& target, const std::string& key, Value& data)
{
    if (!checkTarget(target, "writeValue", key)) return;
    // The member takes over data, leaving the caller's value null.
    putMember(doc, target, key, data);
}

void writeNode(rapidjson::Document& doc, Value& target, const std::string& key, dataNode* node)
{
    if (!node || !checkTarget(target, "writeNode", key)) return;
    // A node whose value was moved away by an earlier write is prepared again first.
    if (!node->getJsonValue().IsObject()) {
        prepareNodeWrite(node, doc);
    }
    node->dataWrite(doc);
    // The node's value is moved into target and left null.
    putMember(doc, target, key, node->getJsonValue());
}

void writeNodeArray(rapidjson::Document& doc, Value& target, const std::string& key,
                    const std::vector<dataNode*>& nodes)
{
    if (!checkTarget(target, "writeNodeArray", key)) return;
    Value v(rapidjson::kArrayType);
    v.Reserve(static_cast<rapidjson::SizeType>(nodes.size()), doc.GetAllocator());
    for (dataNode* node : nodes) {
        // Null entries are skipped, so the array can be shorter than nodes.
        if (!node) continue;
        if (!node->getJsonValue().IsObject()) {
            prepareNodeWrite(node, doc);
        }
        node->dataWrite(doc);
        // Each node's value is moved into the array, leaving it null.
        v.PushBack(node->getJsonValue(), doc.GetAllocator());
    }
    putMember(doc, target, key, v);
}

// ---- Readers --------------------------------------------------------------------

int32_t readInt(const Value& source, const std::string& key)
{
    const Value* v = findMember(source, key, "readInt");
    if (!v) return 0;
    // IsInt fails for numbers such as 2.5 or values beyond 32 bits, and these read as 0 after the
    // warning.
    if (!v->IsInt()) {
        wrongKind("readInt", key);
        return 0;
    }
    return v->GetInt();
}

float readFloat(const Value& source, const std::string& key)
{
    const Value* v = findMember(source, key, "readFloat");
    if (!v) return 0.f;
    // Integers are accepted too and pass through getFloat like doubles.
    if (!v->IsNumber()) {
        wrongKind("readFloat", key);
        return 0.f;
    }
    return getFloat(*v);
}

bool readBool(const Value& source, const std::string& key)
{
    const Value* v = findMember(source, key, "readBool");
    if (!v) return false;
    if (!v->IsBool()) {
        wrongKind("readBool", key);
        return false;
    }
    return v->GetBool();
}

std::string readString(const Value& source, const std::string& key)
{
    const Value* v = findMember(source, key, "readString");
    if (!v) return std::string();
    if (!v->IsString()) {
        wrongKind("readString", key);
        return std::string();
    }
    return std::string(v->GetString(), v->GetStringLength());
}

std::vector<int32_t> readIntArray(const Value& source, const std::string& key)
{
    std::vector<int32_t> out;
    // The helper's result is not needed: on any failure out stays empty.
    readNumberList(
        source, key, "readIntArray", [](const Value& e) { return e.IsInt(); },
        [](const Value& e) { return static_cast<int32_t>(e.GetInt()); }, out);
    return out;
}

std::vector<float> readFloatArray(const Value& source, const std::string& key)
{
    std::vector<float> out;
    readNumberList(source, key, "readFloatArray", isNumber, getFloat, out);
    return out;
}

std::vector<std::string> readStringArray(const Value& source, const std::string& key)
{
    std::vector<std::string> out;
    // Shares the list helper, with a string check and a string copy in place of numbers.
    readNumberList(
        source, key, "readStringArray", [](const Value& e) { return e.IsString(); },
        [](const Value& e) { return std::string(e.GetString(), e.GetStringLength()); }, out);
    return out;
}

std::map<std::string, std::string> readStringMap(const Value& source, const std::string& key)
{
    std::map<std::string, std::string> out;
    const Value* v = findMember(source, key, "readStringMap");
    if (!v) return out;
    if (!v->IsObject()) {
        wrongKind("readStringMap", key);
        return out;
    }
    for (const auto& m : v->GetObject()) {
        // A single member whose value is not a string empties the whole map.
        if (!m.name.IsString() || !m.value.IsString()) {
            wrongKind("readStringMap", key);
            out.clear();
            return out;
        }
        // the first of duplicate names wins, as a member look-up would
        out.emplace(std::string(m.name.GetString(), m.name.GetStringLength()),
                    std::string(m.value.GetString(), m.value.GetStringLength()));
    }
    return out;
}

b2Vec2 readb2Vec2(const Value& source, const std::string& key)
{
    float xy[2] = {0.f, 0.f};
    bool present = false;
    // A missing or wrong-kind member gives (0, 0); a short array keeps zeros, so [7] gives (7, 0).
    if (!readFixedNumbers(source, key, "readb2Vec2", xy, 2, present)) return b2Vec2(0.f, 0.f);
    return b2Vec2(xy[0], xy[1]);
}

std::vector<b2Vec2> readb2Vec2Array(const Value& source, const std::string& key)
{
    std::vector<float> flat;
    std::vector<b2Vec2> out;
    if (!readNumberList(source, key, "readb2Vec2Array", isNumber, getFloat, flat)) return out;
    out.reserve(flat.size() / 2);
    // An odd count drops the last number: [1, 2, 3] gives the single point (1, 2).
    for (size_t i = 0; i + 1 < flat.size(); i += 2) out.emplace_back(flat[i], flat[i + 1]);
    return out;
}

glm::vec2 readGlmVec2(const Value& source, const std::string& key)
{
    float xy[2] = {0.f, 0.f};
    bool present = false;
    if (!readFixedNumbers(source, key, "readGlmVec2", xy, 2, present)) return glm::vec2(0.f);
    return glm::vec2(xy[0], xy[1]);
}

std::vector<glm::vec2> readGlmVec2Array(const Value& source, const std::string& key)
{
    std::vector<float> flat;
    std::vector<glm::vec2> out;
    if (!readNumberList(source, key, "readGlmVec2Array", isNumber, getFloat, flat)) return out;
    out.reserve(flat.size() / 2);
    for (size_t i = 0; i + 1 < flat.size(); i += 2) out.emplace_back(flat[i], flat[i + 1]);
    return out;
}

glm::vec3 readGlmVec3(const Value& source, const std::string& key)
{
    float xyz[3] = {0.f, 0.f, 0.f};
    bool present = false;
    // A short array keeps zeros in the components it lacks.
    if (!readFixedNumbers(source, key, "readGlmVec3", xyz, 3, present)) return glm::vec3(0.f);
    return glm::vec3(xyz[0], xyz[1], xyz[2]);
}

glm::vec4 readGlmVec4(const Value& source, const std::string& key)
{
    float xy[2] = {0.f, 0.f};
    bool present = false;
    // Only the first two numbers are read; z and w come out as 0 and 1.
    if (!readFixedNumbers(source, key, "readGlmVec4", xy, 2, present)) return glm::vec4(0.f);
    return glm::vec4(xy[0], xy[1], 0.f, 1.f);
}

glm::mat4 readMat4(const Value& source, const std::string& key)
{
    // The fallback for every failure case below is the identity matrix.
    const glm::mat4 identity(1.f);
    const Value* v = findMember(source, key, "readMat4");
    if (!v) return identity;
    if (!v->IsArray()) {
        wrongKind("readMat4", key);
        return identity;
    }
    // Any length other than 16 gives identity, with no warning printed.
    if (v->Size() != 16) {
        return identity;
    }
    glm::mat4 m(1.f);
    for (unsigned i = 0; i < 16; ++i) {
        const Value& e = (*v)[i];
        if (!e.IsNumber()) {
            wrongKind("readMat4", key);
            return identity;
        }
        // Index i fills column i/4, row i%4, so i of 6 goes to column 1, row 2, matching
        // writeMat4's layout.
        m[i / 4][i % 4] = getFloat(e);
    }
    return m;
}

} // namespace dataExSerialize
