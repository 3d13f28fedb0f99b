/*
 * Keeps a root JSON document for a set of named data nodes, and writes that document to a file or
 * reads it back. A save calls prepareWrite, then writeNodes, then writeFile. prepareWrite starts
 * from the loaded source text or from a fresh header and gets every registered node ready.
 * writeNodes appends each node's value to the root. writeFile removes members that appear twice
 * under one name, then serialises the document. A thread-local chain of readBudget objects lets
 * nested node reads share one frame allowance and one record of the first wrong-kind member.
 */
#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/animation/json/jsonParse.h"

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <iostream>

namespace dataExSerialize {

namespace {

// Serialises a value; false when RapidJSON refuses it (a NaN put in by hand,
// a failed library check).
bool serialise(const rapidjson::Value& value, rapidjson::StringBuffer& buffer)
{
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    // A jsonError thrown by a check during the walk also ends in false; the buffer may then hold
    // partial text, which callers discard.
    try {
        return value.Accept(writer);
    } catch (const jsonError&) {
        return false;
    }
}

} // namespace

// ---- dataNode ---------------------------------------------------------------------

void dataNode::dataPrepareWrite(rapidjson::Document& doc)
{
    // The base version must never run: each node type supplies its own, and reaching this one ends
    // the process after the message.
    std::cout << "ERROR! dataNode::dataPrepareWrite() not overwritten!" << std::endl;
    std::abort();
}

// Turns the node's value into an empty object, lets the node fill it through its own
// dataPrepareWrite hook, then stamps name and type; a null node is ignored.
void prepareNodeWrite(dataNode* node, rapidjson::Document& doc)
{
    if (!node) return;
    // Resetting drops whatever the last save left behind; after writeNodes has moved the value
    // into the root it is null here.
    node->getJsonValue().SetObject();
    node->dataPrepareWrite(doc);
    // Written after the hook so they replace any name or type member the node set itself.
    writeString(doc, node->getJsonValue(), "name", node->getName());
    writeString(doc, node->getJsonValue(), "type", node->getType());
}

namespace {
// Innermost live budget of this thread; each budget links to the one that was active when it was
// made, forming a stack.
thread_local readBudget* activeBudget = nullptr;
} // namespace

// Pushes itself on construction and pops on destruction, so budgets must end in reverse order of
// creation, as scoped objects do.
readBudget::readBudget() : outer(activeBudget)
{
    activeBudget = this;
}

readBudget::~readBudget()
{
    activeBudget = outer;
}

readBudget* readBudget::outermost()
{
    // Walks the links to the first budget of the chain; null when none is live.
    readBudget* budget = activeBudget;
    while (budget && budget->outer) budget = budget->outer;
    return budget;
}

void readBudget::noteWrongKind(const char* reader, const std::string& key)
{
    readBudget* budget = outermost();
    // Only the first wrong-kind member is kept, as "key (reader)", and only in the outermost
    // budget; with no budget live nothing is recorded.
    if (budget && budget->firstWrongKind.empty()) budget->firstWrongKind = key + " (" + reader + ")";
}

bool readBudget::takeFrames(int64_t n)
{
    // a nested budget shares the outermost one's allowance
    readBudget* budget = outermost();
    // With no live budget there is no limit.
    if (!budget) return true;
    // A negative or too large request is refused without taking anything; with 10 frames left, 12
    // fails and leaves 10, while 4 leaves 6.
    if (n < 0 || n > budget->framesLeft) return false;
    budget->framesLeft -= n;
    return true;
}

bool readNodeChecked(dataNode* node, rapidjson::Document& doc, const rapidjson::Value& value)
{
    if (!node) return false;
    // Lives for the whole read so every nested read draws on it; inside another budget it defers
    // to the outer one.
    readBudget budget;
    // Only these three exceptions become false; any other passes through to the caller.
    try {
        node->dataRead(doc, value);
    } catch (const jsonError&) {
        std::cout << "ERROR! readNodeChecked() - reading " << node->getType() << " " << node->getName()
                  << " failed a JSON check" << std::endl;
        return false;
    } catch (const std::bad_alloc&) {
        std::cout << "ERROR! readNodeChecked() - reading " << node->getType() << " " << node->getName()
                  << " ran out of memory" << std::endl;
        return false;
    } catch (const std::length_error&) {
        std::cout << "ERROR! readNodeChecked() - reading " << node->getType() << " " << node->getName()
                  << " ran out of memory" << std::endl;
        return false;
    }
    return true;
}

// ---- baseNode ---------------------------------------------------------------------

baseNode::baseNode(int versionIn, const std::string& commentsIn) : version(versionIn), comments(commentsIn)
{
    // The root starts as an empty object so the writers accept it as a target.
    document.SetObject();
}

void baseNode::addNode(const std::string& memberName, dataNode* node)
{
    // A second registration under the same member name replaces the first.
    registeredNodes[memberName] = node;
}

void baseNode::clearDocument()
{
    // A fresh document also drops the old allocator's memory.
    rapidjson::Document fresh;
    fresh.SetObject();
    // The old contents end up in fresh and are freed with it when the function returns.
    document.Swap(fresh);
}

void baseNode::writeHeader()
{
    // Each writer replaces an existing member of its key, so repeated headers leave one copy of
    // each.
    writeString(document, document, "name", "root");
    writeString(document, document, "type", "root");
    writeString(document, document, "comments", comments);
    writeInt(document, document, "version", version);
    writeString(document, document, "character_img_base_filename", imageBaseFilename);
}

void baseNode::prepareWrite(bool useSource, const std::vector<std::string>& namesToRemove)
{
    clearDocument();
    bool fromSource = false;
    // The source text is used only when asked for and non-empty; a parse that yields an array or
    // scalar counts as a failure.
    if (useSource && !sourceText.empty()) {
        rapidjson::Document parsed;
        std::string error;
        if (parseJson(parsed, sourceText, error) && parsed.IsObject()) {
            document.Swap(parsed);
            // Only the image filename is refreshed; the source's comments and version are kept as
            // they were.
            writeString(document, document, "character_img_base_filename", imageBaseFilename);
            fromSource = true;
        } else {
            std::cout << "baseNode::prepareWrite() - ERROR! source text is not a JSON object, "
                         "writing a fresh document"
                      << std::endl;
        }
    }
    if (!fromSource) {
        writeHeader();
    }
    prepareNodes(namesToRemove);
}

void baseNode::prepareNodes(const std::vector<std::string>& namesToRemove)
{
    if (!document.IsObject()) {
        clearDocument();
    }
    // FindMember finds only the first member of a name, so later copies with that name stay.
    for (const std::string& name : namesToRemove) {
        auto it = document.FindMember(name);
        if (it != document.MemberEnd()) {
            document.EraseMember(it);
        }
    }
    // Every registered node gets a fresh object value before any node writes into it.
    for (auto& entry : registeredNodes) {
        prepareNodeWrite(entry.second, document);
    }
}

bool baseNode::writeNodes()
{
    // One failing node makes the result false but does not stop the others from being written.
    bool ok = true;
    for (auto& entry : registeredNodes) {
        if (!entry.second) continue;
        dataNode* node = entry.second;
        try {
            // A node whose value was moved into the root by an earlier save is prepared again.
            if (!node->getJsonValue().IsObject()) {
                prepareNodeWrite(node, document);
            }
            node->dataWrite(document);
            // Appended without removing a same-named member of the source
            // text: writeFile settles such duplicates in favour of this one.
            rapidjson::Value key(entry.first.c_str(), static_cast<rapidjson::SizeType>(entry.first.size()),
                                 document.GetAllocator());
            // AddMember moves the node's value into the root, leaving the node's own value null.
            document.AddMember(key, node->getJsonValue(), document.GetAllocator());
        } catch (const jsonError&) {
            std::cout << "ERROR! baseNode::writeNodes() - writing " << entry.first << " failed a JSON check"
                      << std::endl;
            ok = false;
        }
    }
    return ok;
}

bool baseNode::writeFile(const std::string& path, std::string* writtenText)
{
    if (document.IsObject()) {
        // Counts how often each member name occurs in the root.
        std::map<std::string, int> counts;
        for (const auto& m : document.GetObject()) {
            ++counts[std::string(m.name.GetString(), m.name.GetStringLength())];
        }
        bool removed = false;
        for (auto& entry : counts) {
            const std::string& name = entry.first;
            // With members [a1, b, a2, c, a3], the first pass removes a2 and a3 takes its slot,
            // giving [a1, b, a3, c]; the second removes a1 and c takes its slot, giving [c, b,
            // a3].
            for (int n = entry.second; n > 1; --n) {
                std::cout << "baseNode::Removing Duplicate: " << name << std::endl;
                // The copy before the last goes and the document's last member
                // takes its place. The last copy (appended by this save) is
                // never the one removed, and if it was the member moved it
                // stays behind every earlier copy.
                rapidjson::Value::MemberIterator previous = document.MemberEnd();
                rapidjson::Value::MemberIterator last = document.MemberEnd();
                for (auto m = document.MemberBegin(); m != document.MemberEnd(); ++m) {
                    if (m->name.GetStringLength() == name.size() &&
                        name.compare(0, name.size(), m->name.GetString(), m->name.GetStringLength()) == 0) {
                        previous = last;
                        last = m;
                    }
                }
                // RemoveMember moves the root's last member into the freed slot instead of
                // shifting the rest, so member order changes.
                document.RemoveMember(previous);
                removed = true;
            }
        }
        if (removed) {
            std::cout << "baseNode::WARNING! JSON File has duplicate/corrupted nodes. Such nodes have been removed. "
                         "Saving data workers..."
                      << std::endl;
            for (const auto& m : document.GetObject()) {
                std::cout << std::string(m.name.GetString(), m.name.GetStringLength()) << std::endl;
            }
            std::cout << "-------------------" << std::endl;
        }
    }

    rapidjson::StringBuffer buffer;
    // On failure nothing is written and any existing file at the path stays as it was.
    if (!serialise(document, buffer)) {
        std::cout << "baseNode::writeFile() - ERROR! document could not be serialised, " << path
                  << " was not written" << std::endl;
        return false;
    }
    if (!writeFileAtomically(path, buffer.GetString(), buffer.GetSize())) {
        std::cout << "baseNode::writeFile() - ERROR! could not write " << path << std::endl;
        return false;
    }
    // The written text is handed back only after a successful write.
    if (writtenText) writtenText->assign(buffer.GetString(), buffer.GetSize());
    return true;
}

std::string baseNode::getJsonString() const
{
    rapidjson::StringBuffer buffer;
    // An empty string is returned on failure.
    if (!serialise(document, buffer)) {
        std::cout << "baseNode::getJsonString() - ERROR! document could not be serialised" << std::endl;
        return std::string();
    }
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool baseNode::readFile(const std::string& path)
{
    // A missing file also drops the source text and the document.
    if (!fileExists(path)) {
        std::cout << "baseNode::readFile() - ERROR! could not read " << path << std::endl;
        sourceText.clear();
        clearDocument();
        return false;
    }
    // A file that reads to empty text is handled by readFromString's empty-text case.
    return readFromString(readFileToString(path));
}

bool baseNode::readFromString(const std::string& text)
{
    // Empty text empties both the source text and the document and reports failure.
    if (text.empty()) {
        sourceText.clear();
        clearDocument();
        return false;
    }
    rapidjson::Document parsed;
    std::string error;
    // On a parse error the document, the source text and the header fields keep their earlier
    // values.
    if (!parseJson(parsed, text, error)) {
        std::cout << "baseNode::readFromString() - ERROR! " << error << std::endl;
        return false;
    }
    document.Swap(parsed);
    // Kept so that prepareWrite can start a later save from this text.
    sourceText = text;
    readHeader();
    return true;
}

void baseNode::readHeader()
{
    // A missing or wrong-kind member gives an empty string or 0, after a warning.
    comments = readString(document, "comments");
    imageBaseFilename = readString(document, "character_img_base_filename");
    version = readInt(document, "version");
}

void baseNode::printMembers() const
{
    std::cout << "BaseNode Members:" << std::endl;
    // The heading is printed even when the root is not an object.
    if (!document.IsObject()) return;
    for (const auto& m : document.GetObject()) {
        std::cout << std::string(m.name.GetString(), m.name.GetStringLength()) << std::endl;
    }
}

} // namespace dataExSerialize
