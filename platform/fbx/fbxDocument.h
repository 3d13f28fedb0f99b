#pragma once
// A tree of FBX node records and its two serialisations: the binary format of
// version 7.4 (node records with 32-bit offsets, typed properties, arrays
// zlib-compressed above a size, the closing footer) and the ASCII format of the
// same version. Scene builders fill the tree; nothing here knows what a mesh or
// a bone is.

#include <cstdint>
#include <string>
#include <vector>

namespace fbx {

constexpr uint32_t kVersion = 7400;

// One typed property of a node record. The type letters are the format's own:
// Y int16, C bool, I int32, F float, D double, L int64, S string, R raw bytes,
// f d l i b arrays of float, double, int64, int32 and bool.
struct property {
    char type = 'I';
    int64_t i = 0;
    double d = 0.0;
    // S: the string; R: the raw bytes
    std::string s;
    // an object name: the binary form is name "\0\1" class, the ASCII form
    // class "::" name
    std::string className;
    bool isObjectName = false;
    std::vector<double> doubles;  // f, d
    std::vector<int64_t> ints;    // l, i, b

    static property int16(int16_t v);
    static property boolean(bool v);
    static property int32(int32_t v);
    static property int64(int64_t v);
    static property float32(float v);
    static property float64(double v);
    static property string(const std::string& v);
    static property objectName(const std::string& className, const std::string& name);
    static property raw(const std::string& bytes);
    static property floatArray(const std::vector<float>& v);
    static property doubleArray(const std::vector<double>& v);
    static property int32Array(const std::vector<int32_t>& v);
    static property int64Array(const std::vector<int64_t>& v);
};

class node {
public:
    node() = default;
    explicit node(std::string nodeName) : name(std::move(nodeName)) {}

    std::string name;
    std::vector<property> props;
    std::vector<node> children;
    // Written with a nested block even when it has no children, as objects
    // whose readers expect a scope are (an animation layer without settings).
    bool openBlock = false;

    // Appends a child and returns it (valid until the next child is added).
    node& add(const std::string& childName);
    node& add(node child);
    // Appends properties; returns this node for chaining.
    node& p(property value);
    template <typename... Rest>
    node& p(property value, Rest... rest)
    {
        p(std::move(value));
        return p(std::move(rest)...);
    }

    // The first child of that name, or null.
    const node* find(const std::string& childName) const;
    node* find(const std::string& childName);
};

// The "P" entry of a Properties70 block: name, type, label, flags, values.
node makeP(const std::string& propName, const std::string& type, const std::string& label, const std::string& flags,
           std::vector<property> values = {});

// Arrays with more than this many bytes are stored zlib-compressed.
constexpr size_t kCompressAbove = 128;

std::string encodeBinary(const std::vector<node>& topLevel, uint32_t version = kVersion);
std::string encodeAscii(const std::vector<node>& topLevel);

// Written to a temporary file and renamed; false (with a message) when the file
// cannot be written.
bool writeFile(const std::vector<node>& topLevel, const std::string& path, bool ascii, std::string& error);

} // namespace fbx
