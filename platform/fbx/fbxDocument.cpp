/*
 * Builds an FBX tree of named nodes with typed properties and serializes it either as binary or as
 * ASCII text, then stores it through writeFileAtomically. Each property factory sets a one-letter
 * type code, and both encoders switch on that code. The binary encoder writes each node header
 * with zero placeholders and patches the property-list length and end offset once those bytes
 * exist. Arrays larger than kCompressAbove bytes are zlib-compressed when compress2 succeeds. The
 * ASCII writer opens a brace block under the same test that makes the binary writer emit a null
 * record, so both forms nest nodes alike.
 */
#include "platform/fbx/fbxDocument.h"

#include "platform/fileio/atomicFile.h"

#include <zlib.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace fbx {

namespace {

// Integer kinds carry their value in i and leave d at 0. Float kinds pass 0 for i and keep the
// value in d.
property scalar(char type, int64_t i, double d = 0.0)
{
    property p;
    p.type = type;
    p.i = i;
    p.d = d;
    return p;
}

} // namespace

property property::int16(int16_t v) { return scalar('Y', v); }
// Stored as 0 or 1; the binary encoder writes it as a single byte, and the ASCII encoder writes it
// as T or F.
property property::boolean(bool v) { return scalar('C', v ? 1 : 0); }
property property::int32(int32_t v) { return scalar('I', v); }
property property::int64(int64_t v) { return scalar('L', v); }
property property::float32(float v) { return scalar('F', 0, v); }
property property::float64(double v) { return scalar('D', 0, v); }

property property::string(const std::string& v)
{
    property p;
    p.type = 'S';
    p.s = v;
    return p;
}

// Class and name are kept apart. Binary output joins them as name, the bytes 0x00 0x01, then
// class; ASCII output joins them as class::name.
property property::objectName(const std::string& className, const std::string& name)
{
    property p;
    p.type = 'S';
    p.s = name;
    p.className = className;
    p.isObjectName = true;
    return p;
}

property property::raw(const std::string& bytes)
{
    property p;
    p.type = 'R';
    p.s = bytes;
    return p;
}

// Floats are widened into doubles here; putArray narrows them back to float when encoding the 'f'
// array.
property property::floatArray(const std::vector<float>& v)
{
    property p;
    p.type = 'f';
    p.doubles.assign(v.begin(), v.end());
    return p;
}

property property::doubleArray(const std::vector<double>& v)
{
    property p;
    p.type = 'd';
    p.doubles = v;
    return p;
}

// Values are widened to int64 in ints; putArray casts them back to int32 for 'i'.
property property::int32Array(const std::vector<int32_t>& v)
{
    property p;
    p.type = 'i';
    p.ints.assign(v.begin(), v.end());
    return p;
}

property property::int64Array(const std::vector<int64_t>& v)
{
    property p;
    p.type = 'l';
    p.ints = v;
    return p;
}

node& node::add(const std::string& childName)
{
    children.emplace_back(childName);
    return children.back();
}

node& node::add(node child)
{
    children.push_back(std::move(child));
    return children.back();
}

node& node::p(property value)
{
    props.push_back(std::move(value));
    return *this;
}

// Returns the first child with that name, or nullptr if there is none; later children with the
// same name are never found.
const node* node::find(const std::string& childName) const
{
    for (const node& c : children)
        if (c.name == childName)
            return &c;
    return nullptr;
}

node* node::find(const std::string& childName)
{
    for (node& c : children)
        if (c.name == childName)
            return &c;
    return nullptr;
}

// The four leading strings always come first, and the extra values follow in the order given.
node makeP(const std::string& propName, const std::string& type, const std::string& label, const std::string& flags,
           std::vector<property> values)
{
    node n("P");
    n.p(property::string(propName), property::string(type), property::string(label), property::string(flags));
    for (property& v : values)
        n.p(std::move(v));
    return n;
}

namespace {

// ---- binary ----

void put(std::string& out, const void* data, size_t n) { out.append(static_cast<const char*>(data), n); }

// Appends the host's in-memory bytes of v unchanged.
template <typename T> void putLE(std::string& out, T v)
{
    // every machine this builds for is little-endian, as the format is
    put(out, &v, sizeof v);
}

// Overwrites four bytes already written at offset at; the caller reserves them first.
void patch32(std::string& out, size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); }

template <typename T, typename S> void putArray(std::string& out, char type, const std::vector<S>& values)
{
    // The whole array is serialized first, so it can be compressed as one buffer and its byte
    // length is known.
    std::string rawBytes;
    rawBytes.reserve(values.size() * sizeof(T));
    for (const S& v : values)
        putLE(rawBytes, static_cast<T>(v));
    out += type;
    putLE<uint32_t>(out, static_cast<uint32_t>(values.size()));
    // The header is type, element count, encoding flag and byte length. For example, 100 floats
    // give 400 raw bytes, compressed only when 400 exceeds kCompressAbove.
    if (rawBytes.size() > kCompressAbove) {
        uLongf packedSize = compressBound(static_cast<uLong>(rawBytes.size()));
        std::string packed(packedSize, '\0');
        if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize,
                      reinterpret_cast<const Bytef*>(rawBytes.data()), static_cast<uLong>(rawBytes.size()),
                      Z_DEFAULT_COMPRESSION) == Z_OK) {
            // Flag 1 marks zlib data, and the stored length is the packed size, not the raw size.
            putLE<uint32_t>(out, 1);
            putLE<uint32_t>(out, static_cast<uint32_t>(packedSize));
            put(out, packed.data(), packedSize);
            return;
        }
    }
    // Reached for small arrays and whenever compress2 fails; flag 0 is followed by the raw bytes.
    putLE<uint32_t>(out, 0);
    putLE<uint32_t>(out, static_cast<uint32_t>(rawBytes.size()));
    out += rawBytes;
}

void encodeProperty(std::string& out, const property& p)
{
    switch (p.type) {
    case 'Y':
        out += 'Y';
        putLE<int16_t>(out, static_cast<int16_t>(p.i));
        break;
    case 'C':
        out += 'C';
        putLE<uint8_t>(out, p.i ? 1 : 0);
        break;
    case 'I':
        out += 'I';
        putLE<int32_t>(out, static_cast<int32_t>(p.i));
        break;
    case 'L':
        out += 'L';
        putLE<int64_t>(out, p.i);
        break;
    case 'F':
        out += 'F';
        putLE<float>(out, static_cast<float>(p.d));
        break;
    case 'D':
        out += 'D';
        putLE<double>(out, p.d);
        break;
    case 'S':
    case 'R': {
        // 'S' and 'R' share one layout: type byte, 32-bit length, then the bytes with no
        // terminator.
        const std::string text = p.isObjectName ? p.s + std::string("\x00\x01", 2) + p.className : p.s;
        out += p.type;
        putLE<uint32_t>(out, static_cast<uint32_t>(text.size()));
        out += text;
        break;
    }
    case 'f':
        putArray<float>(out, 'f', p.doubles);
        break;
    case 'd':
        putArray<double>(out, 'd', p.doubles);
        break;
    case 'i':
        putArray<int32_t>(out, 'i', p.ints);
        break;
    case 'l':
        putArray<int64_t>(out, 'l', p.ints);
        break;
    case 'b':
        putArray<uint8_t>(out, 'b', p.ints);
        break;
    default:
        break;
    }
}

// Thirteen zero bytes, the size of a node header (three 32-bit fields plus a name-length byte),
// mark the end of a node list.
const char kNullRecord[13] = {0};

// The end-offset and property-length fields are written as zero and patched later, because their
// values are only known after the properties and children are encoded.
void encodeNode(std::string& out, const node& n)
{
    const size_t start = out.size();
    putLE<uint32_t>(out, 0); // end offset, patched below
    putLE<uint32_t>(out, static_cast<uint32_t>(n.props.size()));
    putLE<uint32_t>(out, 0); // property list length, patched below
    putLE<uint8_t>(out, static_cast<uint8_t>(n.name.size()));
    out += n.name;
    const size_t propStart = out.size();
    for (const property& p : n.props)
        encodeProperty(out, p);
    // The property-list length counts only the bytes from the first property to the last, not the
    // name or the header.
    patch32(out, start + 8, static_cast<uint32_t>(out.size() - propStart));
    for (const node& c : n.children)
        encodeNode(out, c);
    // A nested list ends with a null record; so does a node without
    // properties, as the format's own writer does.
    if (!n.children.empty() || n.props.empty() || n.openBlock)
        put(out, kNullRecord, sizeof kNullRecord);
    // The end offset is the absolute position in out, counted from the file header, where this
    // node's record ends.
    patch32(out, start, static_cast<uint32_t>(out.size()));
}

// ---- ASCII ----

std::string formatDouble(double v, bool single)
{
    char buf[40];
    // Nine and seventeen significant digits are enough for single and double values to read back
    // unchanged.
    std::snprintf(buf, sizeof buf, single ? "%.9g" : "%.17g", v);
    return buf;
}

std::string quoted(const std::string& s)
{
    // Quotes inside the string become &quot;, and CR or LF become spaces, so each value stays on
    // one line.
    std::string out = "\"";
    for (char c : s) {
        if (c == '"')
            out += "&quot;";
        else if (c == '\n' || c == '\r')
            out += ' ';
        else
            out += c;
    }
    return out + "\"";
}

// Standard base64 with '=' padding: a trailing single byte gives two characters plus "==", and two
// trailing bytes give three characters plus "=".
std::string base64(const std::string& bytes)
{
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    if (i < bytes.size()) {
        uint32_t v = uint8_t(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= uint8_t(bytes[i + 1]) << 8;
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? table[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

void asciiArray(std::string& out, const property& p, const std::string& indent)
{
    const size_t count = (p.type == 'f' || p.type == 'd') ? p.doubles.size() : p.ints.size();
    // The header is *count, then the values comma-separated on a single line after "a: ", then the
    // closing brace at the node's indent.
    out += "*" + std::to_string(count) + " {\n" + indent + "\ta: ";
    for (size_t k = 0; k < count; ++k) {
        if (k)
            out += ',';
        if (p.type == 'f' || p.type == 'd')
            out += formatDouble(p.doubles[k], p.type == 'f');
        else
            out += std::to_string(p.ints[k]);
    }
    out += "\n" + indent + "}";
}

void encodeAsciiNode(std::string& out, const node& n, const std::string& indent)
{
    out += indent + n.name + ": ";
    for (size_t k = 0; k < n.props.size(); ++k) {
        const property& p = n.props[k];
        if (k)
            out += ", ";
        switch (p.type) {
        case 'Y':
        case 'I':
        case 'L':
            out += std::to_string(p.i);
            break;
        case 'C':
            out += p.i ? "T" : "F";
            break;
        case 'F':
        case 'D':
            out += formatDouble(p.d, p.type == 'F');
            break;
        case 'S':
            out += quoted(p.isObjectName ? p.className + "::" + p.s : p.s);
            break;
        case 'R':
            out += quoted(base64(p.s));
            break;
        default:
            asciiArray(out, p, indent);
            break;
        }
    }
    // Same test as the null record in encodeNode: a node with children, with no properties, or
    // flagged openBlock gets a brace block, even if that block is empty.
    if (!n.children.empty() || n.props.empty() || n.openBlock) {
        out += " {\n";
        for (const node& c : n.children)
            encodeAsciiNode(out, c, indent + "\t");
        out += indent + "}\n";
    } else {
        out += "\n";
    }
}

} // namespace

std::string encodeBinary(const std::vector<node>& topLevel, uint32_t version)
{
    std::string out;
    // A 20-byte magic plus 0x00 0x1A 0x00 and a 32-bit version make a 27-byte header before the
    // first node.
    out.append("Kaydara FBX Binary  ", 20);
    out += '\0';
    out += '\x1A';
    out += '\0';
    putLE<uint32_t>(out, version);
    for (const node& n : topLevel)
        encodeNode(out, n);
    // This null record ends the top-level node list; the footer follows it.
    put(out, kNullRecord, sizeof kNullRecord);

    static const unsigned char footerId[16] = {0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66,
                                               0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e};
    static const unsigned char footerMagic[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                                  0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};
    put(out, footerId, 16);
    putLE<uint32_t>(out, 0);
    // the version that follows sits on a 16-byte boundary
    size_t pad = ((out.size() + 15) & ~size_t(15)) - out.size();
    if (pad == 0)
        pad = 16;
    out.append(pad, '\0');
    putLE<uint32_t>(out, version);
    out.append(120, '\0');
    put(out, footerMagic, 16);
    return out;
}

std::string encodeAscii(const std::vector<node>& topLevel)
{
    // The lines starting with ';' are comments in the ASCII form.
    std::string out = "; FBX 7.4.0 project file\n; ----------------------------------------------------\n\n";
    for (const node& n : topLevel)
        encodeAsciiNode(out, n, "");
    return out;
}

// error is set only when the write fails and is otherwise left untouched. ascii picks the text
// encoder, and binary output uses encodeBinary's version argument as the header declares it.
bool writeFile(const std::vector<node>& topLevel, const std::string& path, bool ascii, std::string& error)
{
    const std::string bytes = ascii ? encodeAscii(topLevel) : encodeBinary(topLevel);
    if (!writeFileAtomically(path, bytes)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace fbx
