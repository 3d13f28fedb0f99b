// Undo and redo: every snapshot is a parsed character document, so undo and
// redo never parse a snapshot; only the merge of the other clips parses the
// document text once.

#include "EngineCore/animation/json/jsonParse.h"
#include "EngineCore/document/documentState.h"

#include "EngineCore/animation/json/dataExSerialize.h"

#include <deque>
#include <iostream>

using dataExSerialize::baseNode;

namespace EngineAppUtilities {

namespace {

using snapshot = std::unique_ptr<rapidjson::Document>;
using snapshotStack = std::deque<snapshot>; // newest last

struct undoState {
    std::map<int, snapshotStack> undoStacks;
    std::map<int, snapshotStack> redoStacks;
    rapidjson::Document baseDocument;
    // The base may no longer hold the present grid, rig or other clips.
    bool baseStale = true;
};

// The last document text parsed, kept for as long as the text stays the
// same: parsing it is the largest part of a full write.
struct parsedDocumentText {
    std::string text;
    rapidjson::Document parsed;
    bool valid = false;
};

} // namespace

const rapidjson::Document& parseOfDocumentText()
{
    static parsedDocumentText cache;
    const std::string& text = state().documentText;
    if (!cache.valid || cache.text != text) {
        cache.parsed.SetNull();
        rapidjson::Document fresh;
        std::string error;
        if (!dataExSerialize::parseJson(fresh, text, error))
            fresh.SetNull();
        cache.parsed.Swap(fresh);
        cache.text = text;
        cache.valid = true;
    }
    return cache.parsed;
}

namespace {

undoState& undoData()
{
    static undoState data;
    return data;
}

snapshot copyOf(const rapidjson::Document& doc)
{
    auto copy = std::make_unique<rapidjson::Document>();
    copy->CopyFrom(doc, copy->GetAllocator());
    return copy;
}

// A full write of the present document. With a document text it starts
// from the kept parse of that text: a light checkpoint that finds the base
// stale, and undo, write in full without parsing.
snapshot writeFullSnapshot()
{
    baseNode node(1, getDocumentComment());
    if (state().documentText.empty()) {
        writeDocument(node, false);
    } else {
        writeDocumentOverParsedText(node, parseOfDocumentText());
    }
    // Built compactly (nothing removed from it), so it is taken whole.
    auto shot = std::make_unique<rapidjson::Document>();
    shot->Swap(node.getDocument());
    return shot;
}

// The members of other clips that undo leaves at their present values.
const char* const keptClipPrefixes[] = {"BonesMotorManager.", "DeformMotorManager.", "UVMotorManager.",
                                        "WarpMotorManager.", "OpacityMotorManager."};

// Reads the snapshot back for the clip (the stack has taken it off already).
bool applySnapshot(snapshot taken, const std::string& clipName)
{
    documentState& s = state();
    baseNode node(1, s.documentComment);
    node.getDocument().Swap(*taken);
    rapidjson::Document& doc = node.getDocument();

    if (!s.documentText.empty() && doc.IsObject()) {
        const rapidjson::Document& present = parseOfDocumentText();
        if (present.IsObject()) {
            for (const meshAnimClip& clip : s.animClips) {
                if (clip.name == clipName) continue;
                for (const char* prefix : keptClipPrefixes) {
                    copyMemberIfPresent(present, doc, prefix + clip.name, doc.GetAllocator());
                }
            }
        }
    }
    s.documentText = node.getJsonString();
    std::string error;
    const bool read = readDocument(node, clipName, &error);
    if (!read) std::cout << "EngineAppUtilities::undo() - ERROR! the snapshot could not be read: " << error << std::endl;
    // The regions belong to the replaced rig; the reader clears the rest.
    s.selectedRegions.clear();
    s.selectedBones.clear();
    s.selectedBoneMotor = nullptr;
    s.selectedWarpMotor = nullptr;
    s.selectedGuideMotor = nullptr;
    s.selectedForceField = nullptr;
    s.selectedPathMotor = nullptr;
    // What was saved is no longer what the document holds.
    s.modified = true;
    undoData().baseStale = true;
    return read;
}

void pushUndo(int mainMode, snapshot shot)
{
    undoState& data = undoData();
    snapshotStack& stack = data.undoStacks[mainMode];
    stack.push_back(std::move(shot));
    const size_t limit = static_cast<size_t>(std::max(state().undoStackLimit, 0));
    if (stack.size() > limit) {
        stack.pop_front();
        data.redoStacks[mainMode].clear();
    }
}

} // namespace

void addUndoCheckpoint(int mainMode, bool light, bool clearRedo)
{
    documentState& s = state();
    undoState& data = undoData();
    s.modified = true;

    snapshot shot;
    if (light && !data.baseStale) {
        baseNode node(1, s.documentComment);
        node.getDocument().CopyFrom(data.baseDocument, node.getDocument().GetAllocator());
        writeDocument(node, true);
        shot = copyOf(node.getDocument());
    } else {
        shot = writeFullSnapshot();
        if (light) {
            // Renewed here rather than trusted: the rig or the other clips may
            // have changed since it was cached.
            data.baseDocument.CopyFrom(*shot, data.baseDocument.GetAllocator());
            data.baseStale = false;
        } else {
            // A full checkpoint comes before an edit of the grid or the rig.
            data.baseStale = true;
        }
    }
    pushUndo(mainMode, std::move(shot));
    if (clearRedo) clearRedoStacks();
}

bool undo(int mainMode, const std::string& clipName)
{
    undoState& data = undoData();
    auto it = data.undoStacks.find(mainMode);
    if (it == data.undoStacks.end() || it->second.empty()) return false;
    data.redoStacks[mainMode].push_back(writeFullSnapshot());
    snapshot taken = std::move(it->second.back());
    it->second.pop_back();
    return applySnapshot(std::move(taken), clipName);
}

bool redo(int mainMode, const std::string& clipName)
{
    undoState& data = undoData();
    auto it = data.redoStacks.find(mainMode);
    if (it == data.redoStacks.end() || it->second.empty()) return false;
    addUndoCheckpoint(mainMode, false, false);
    snapshot taken = std::move(it->second.back());
    it->second.pop_back();
    return applySnapshot(std::move(taken), clipName);
}

bool canUndo(int mainMode) { return getUndoStackSize(mainMode) > 0; }
bool canRedo(int mainMode) { return getRedoStackSize(mainMode) > 0; }

size_t getUndoStackSize(int mainMode)
{
    auto it = undoData().undoStacks.find(mainMode);
    return it == undoData().undoStacks.end() ? 0 : it->second.size();
}

size_t getRedoStackSize(int mainMode)
{
    auto it = undoData().redoStacks.find(mainMode);
    return it == undoData().redoStacks.end() ? 0 : it->second.size();
}

void dropLastUndoCheckpoint(int mainMode)
{
    auto it = undoData().undoStacks.find(mainMode);
    if (it != undoData().undoStacks.end() && !it->second.empty()) it->second.pop_back();
}

void clearUndoStacks() { undoData().undoStacks.clear(); }
void clearRedoStacks() { undoData().redoStacks.clear(); }
void clearUndoStack(int mainMode) { undoData().undoStacks.erase(mainMode); }
void clearRedoStack(int mainMode) { undoData().redoStacks.erase(mainMode); }

void cacheUndoBaseDocument()
{
    undoState& data = undoData();
    snapshot shot = writeFullSnapshot();
    data.baseDocument.Swap(*shot);
    data.baseStale = false;
}

void invalidateUndoBaseDocument() { undoData().baseStale = true; }

} // namespace EngineAppUtilities
