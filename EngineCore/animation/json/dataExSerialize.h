#pragma once
// The JSON data-node layer: every saved engine object is a dataNode that writes
// its members into its own JSON object and reads them back; a baseNode is one
// whole JSON file. Members are encoded only through the typed writers and
// readers below, so the same kind of value always has the same JSON form.

#include "EngineCore/animation/json/rapidjsonConfig.h"

#include <box2d/b2_math.h>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace dataExSerialize {

// ---- Data nodes -------------------------------------------------------------

class dataNode {
public:
    dataNode() = default;
    virtual ~dataNode() = default;
    // Persisted records are held by value and copied freely: a copy takes the
    // name and type; its JSON value starts empty (it is rebuilt at every save).
    dataNode(const dataNode& other) : name(other.name), type(other.type) {}
    dataNode& operator=(const dataNode& other)
    {
        name = other.name;
        type = other.type;
        jsonValue.SetNull();
        return *this;
    }

    // Sets the node's name and type and prepares its child nodes (through
    // prepareNodeWrite). A class that does not override it is a programming
    // error: the base prints "ERROR! dataNode::dataPrepareWrite() not
    // overwritten!" and aborts.
    virtual void dataPrepareWrite(rapidjson::Document& doc);
    // Writes the node's members into getJsonValue() with the typed writers.
    virtual void dataWrite(rapidjson::Document& doc) = 0;
    // Reads the node's members from a value; the base reads nothing.
    virtual void dataRead(rapidjson::Document& doc, const rapidjson::Value& value) {}

    void setName(const std::string& nameIn) { name = nameIn; }
    void setType(const std::string& typeIn) { type = typeIn; }
    const std::string& getName() const { return name; }
    const std::string& getType() const { return type; }
    // The node's own object. Its values live in the writing document's
    // allocator; writeNode moves it into the parent, leaving it null.
    rapidjson::Value& getJsonValue() { return jsonValue; }

protected:
    std::string name;
    std::string type;
    rapidjson::Value jsonValue;
};

// Resets the node's value to an empty object, runs its dataPrepareWrite, then
// adds "name" and "type" (in that order).
void prepareNodeWrite(dataNode* node, rapidjson::Document& doc);

// Runs node->dataRead and turns a RapidJSON precondition failure, or running
// out of memory, inside it into a printed error and false; true when the read
// ran through. The outermost call opens a readBudget for the whole read.
bool readNodeChecked(dataNode* node, rapidjson::Document& doc, const rapidjson::Value& value);

// What one read of a file (one outermost readNodeChecked, nested reads
// included) may build from sizes the file sets. Readers take from it before
// they allocate; outside a read nothing is bounded, since what a user builds
// by hand is already in memory.
class readBudget {
public:
    // Keyframe-table frames of all tracks together: 4M frames is an hour of
    // 60 fps animation on 19 properties, 32 MB of samples.
    static constexpr int64_t kFrameTableFrames = int64_t(1) << 22;

    readBudget();
    ~readBudget();
    readBudget(const readBudget&) = delete;
    readBudget& operator=(const readBudget&) = delete;

    // Takes n frames; false (nothing taken) when that would pass the budget.
    // Always true outside a read.
    static bool takeFrames(int64_t n);

    // A typed reader met a member of the wrong JSON kind: the outermost
    // read keeps the first one, so a reader that must not lose data (a
    // document whose next save would drop the member) can refuse.
    static void noteWrongKind(const char* reader, const std::string& key);
    // "<key> (<reader>)" of the first wrong-kind member noted while this
    // budget was the outermost one; empty when none.
    const std::string& wrongKind() const { return firstWrongKind; }

private:
    static readBudget* outermost();

    readBudget* outer;
    int64_t framesLeft = kFrameTableFrames;
    std::string firstWrongKind;
};

// ---- One JSON file -----------------------------------------------------------

class baseNode {
public:
    baseNode(int versionIn, const std::string& commentsIn);
    virtual ~baseNode() = default;
    baseNode(const baseNode&) = delete;
    baseNode& operator=(const baseNode&) = delete;

    // Registers (or replaces) the node written under a member name; not owned.
    void addNode(const std::string& memberName, dataNode* node);

    // Starts the document: either the kept source text (only the image file
    // name member is rewritten) or a fresh header; then removes the listed
    // members and prepares every registered node, in member-name order.
    virtual void prepareWrite(bool useSource, const std::vector<std::string>& namesToRemove);
    // The second half of prepareWrite on the document as it stands (a light
    // write): removes the listed members, then prepares every registered node.
    void prepareNodes(const std::vector<std::string>& namesToRemove);
    // dataWrite of every registered node in member-name order, each appended
    // under its member name. False when a node's write failed a JSON check
    // (that node is left out; the document should not be saved).
    virtual bool writeNodes();

    // Removes duplicate root members (the last written survives) and writes
    // the text through a temporary file; false, with the old file intact, when
    // the text cannot be made or the file cannot be written. writtenText,
    // when given, receives the text written.
    bool writeFile(const std::string& path, std::string* writtenText = nullptr);
    // Compact JSON text of the document; empty (with an error line) when the
    // document cannot be serialised.
    std::string getJsonString() const;

    // Reads the whole file and parses it (see readFromString). A missing file
    // clears the source text and the document and returns false.
    bool readFile(const std::string& path);
    // Parses the text into the document, keeps it as the source text and reads
    // the header. Text that is not JSON prints the parse error with its offset
    // (text nested over 1000 levels deep is refused the same way) and leaves
    // everything as it was; empty text leaves an empty document. True when the
    // text parsed.
    bool readFromString(const std::string& text);
    void readHeader();

    rapidjson::Document& getDocument() { return document; }
    const std::string& getSourceText() const { return sourceText; }
    void setSourceText(const std::string& text) { sourceText = text; }
    int getVersion() const { return version; }
    const std::string& getComments() const { return comments; }
    void setComments(const std::string& text) { comments = text; }
    const std::string& getImageBaseFilename() const { return imageBaseFilename; }
    void setImageBaseFilename(const std::string& text) { imageBaseFilename = text; }
    // "BaseNode Members:" then every root member name, one a line.
    void printMembers() const;

private:
    void writeHeader();
    void clearDocument();

    rapidjson::Document document;
    int version;
    std::string comments;
    std::string imageBaseFilename = "character.png";
    std::map<std::string, dataNode*> registeredNodes;
    std::string sourceText;
};

// ---- Typed writers ------------------------------------------------------------
// Each removes the first existing member of the key from the target object and
// appends a new one (copying the key); the document supplies the allocator.
// A target that is not an object is refused with an error line. Non-finite
// floats cannot be represented in JSON and are written as 0.0 with a warning.

void writeInt(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key, int32_t data);
void writeFloat(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key, float data);
void writeBool(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key, bool data);
void writeString(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key, const std::string& data);
void writeIntArray(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key,
                   const std::vector<int32_t>& data);
void writeFloatArray(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key,
                     const std::vector<float>& data);
void writeStringArray(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key,
                      const std::vector<std::string>& data);
// An object of the map's entries in key order.
void writeStringMap(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key,
                    const std::map<std::string, std::string>& data);
void writeb2Vec2(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key, const b2Vec2& data);
// Flat [x0, y0, x1, y1, ...].
void writeb2Vec2Array(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key,
                      const std::vector<b2Vec2>& data);
void writeGlmVec2(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key, const glm::vec2& data);
void writeGlmVec2Array(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key,
                       const std::vector<glm::vec2>& data);
void writeGlmVec3(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key, const glm::vec3& data);
// [x, y] only: the 4-vectors stored this way are 2D points (x, y, 0, 1).
void writeGlmVec4(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key, const glm::vec4& data);
// 16 numbers in memory order (column by column).
void writeMat4(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key, const glm::mat4& data);
// A ready JSON value (built with the document's allocator) moved in under the
// key; data is left null.
void writeValue(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key, rapidjson::Value& data);
// The node's object after its dataWrite, moved in (the node's value is left
// null). A node whose value was never prepared is prepared first.
void writeNode(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key, dataNode* node);
void writeNodeArray(rapidjson::Document& doc, rapidjson::Value& target, const std::string& key,
                    const std::vector<dataNode*>& nodes);

// ---- Typed readers --------------------------------------------------------------
// An absent member (or a source that is not an object) prints
// "<reader>() - Warning, <key> not found!" and gives the default; a member of
// the wrong JSON kind prints "<reader>() - Warning, <key> has the wrong type!"
// and gives the default as well (and is noted on the active readBudget).

int32_t readInt(const rapidjson::Value& source, const std::string& key);
float readFloat(const rapidjson::Value& source, const std::string& key);
bool readBool(const rapidjson::Value& source, const std::string& key);
std::string readString(const rapidjson::Value& source, const std::string& key);
std::vector<int32_t> readIntArray(const rapidjson::Value& source, const std::string& key);
std::vector<float> readFloatArray(const rapidjson::Value& source, const std::string& key);
std::vector<std::string> readStringArray(const rapidjson::Value& source, const std::string& key);
std::map<std::string, std::string> readStringMap(const rapidjson::Value& source, const std::string& key);
// Elements 0 and 1 (and 2); further elements are ignored, missing ones stay 0.
b2Vec2 readb2Vec2(const rapidjson::Value& source, const std::string& key);
// Pairs of a flat array; an odd last element is ignored.
std::vector<b2Vec2> readb2Vec2Array(const rapidjson::Value& source, const std::string& key);
glm::vec2 readGlmVec2(const rapidjson::Value& source, const std::string& key);
std::vector<glm::vec2> readGlmVec2Array(const rapidjson::Value& source, const std::string& key);
glm::vec3 readGlmVec3(const rapidjson::Value& source, const std::string& key);
// (x, y, 0, 1) from the two numbers writeGlmVec4 writes; (0, 0, 0, 0) when absent.
glm::vec4 readGlmVec4(const rapidjson::Value& source, const std::string& key);
// Exactly 16 numbers in memory order; any other count gives the identity
// without a warning.
glm::mat4 readMat4(const rapidjson::Value& source, const std::string& key);

} // namespace dataExSerialize
