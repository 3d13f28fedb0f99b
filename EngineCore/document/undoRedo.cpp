// Undo and redo: every snapshot is a parsed character document, so undo and
// redo never parse a snapshot; only the merge of the other clips reads the
// document text, through its kept parse.

#include "EngineCore/animation/json/jsonParse.h"
#include "EngineCore/document/documentState.h"

#include "EngineCore/animation/json/dataExSerialize.h"

#include <algorithm>
#include <deque>
#include <iostream>

using dataExSerialize::baseNode;

namespace EngineAppUtilities {

namespace {

// A snapshot is its own members, plus (after a light checkpoint) the listed
// members of the base it was written over: the mesh grid, the rig and the
// other clips are shared with the base, never copied. Documents are shared
// and never changed while shared.
using sharedDocument = std::shared_ptr<rapidjson::Document>;
struct snapshotData {
    sharedDocument own;
    sharedDocument base;
    std::vector<std::string> fromBase;
};
using snapshot = std::unique_ptr<snapshotData>;
using snapshotStack = std::deque<snapshot>; // newest last

struct undoState {
    std::map<int, snapshotStack> undoStacks;
    std::map<int, snapshotStack> redoStacks;
    // Null when it may no longer hold the present grid, rig or other clips.
    sharedDocument baseDocument;
};

// The last document text parsed, kept for as long as the text stays the
// same: parsing it is the largest part of a full write. Never changed once
// made, so the base of light checkpoints may share it.
struct parsedDocumentTextCache {
    std::string text;
    sharedDocument parsed = std::make_shared<rapidjson::Document>();
    bool valid = false;
};

parsedDocumentTextCache& parseCache()
{
    static parsedDocumentTextCache cache;
    return cache;
}

undoState& undoData()
{
    static undoState data;
    return data;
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
        writeDocumentOverParsedText(node, parsedDocumentText());
    }
    // Built compactly (nothing removed from it), so it is taken whole.
    auto shot = std::make_unique<snapshotData>();
    shot->own = std::make_shared<rapidjson::Document>();
    shot->own->Swap(node.getDocument());
    return shot;
}

// The present document over the base (which must exist): only what is not
// the mesh grid, the rig or another clip is written.
snapshot writeLightSnapshot()
{
    undoState& data = undoData();
    baseNode node(1, getDocumentComment());
    auto shot = std::make_unique<snapshotData>();
    writeLightDocumentOverBase(node, *data.baseDocument, shot->fromBase);
    shot->own = std::make_shared<rapidjson::Document>();
    shot->own->Swap(node.getDocument());
    shot->base = data.baseDocument;
    return shot;
}

// The whole document of the snapshot, in the given (empty) document, but
// for the members about to be replaced (not copied from the base).
void assembleSnapshot(snapshot taken, rapidjson::Document& doc, const std::vector<std::string>& replaced)
{
    // A document the base still shares is read from a copy.
    if (taken->own.use_count() > 1) {
        doc.CopyFrom(*taken->own, doc.GetAllocator());
    } else {
        doc.Swap(*taken->own);
    }
    if (!taken->base || !doc.IsObject()) return;
    for (const std::string& key : taken->fromBase) {
        if (std::find(replaced.begin(), replaced.end(), key) != replaced.end()) continue;
        // What the light write wrote itself wins over the base's member.
        if (!doc.HasMember(key.c_str())) copyMemberIfPresent(*taken->base, doc, key, doc.GetAllocator());
    }
}

// Puts the document's members in the order the present document lists them
// (members it does not list follow, in their own order), so that undo then
// redo gives back the same bytes and not only the same content: a save
// afterwards then records no change that changes nothing.
void followMemberOrder(rapidjson::Document& doc, const rapidjson::Value& present)
{
    if (!doc.IsObject() || !present.IsObject()) return;
    std::map<std::string, size_t> rank;
    for (const auto& member : present.GetObject()) {
        rank.emplace(std::string(member.name.GetString(), member.name.GetStringLength()), rank.size());
    }
    std::vector<std::pair<size_t, rapidjson::Value::MemberIterator>> order;
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
        const auto found = rank.find(std::string(it->name.GetString(), it->name.GetStringLength()));
        order.emplace_back(found == rank.end() ? rank.size() : found->second, it);
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    rapidjson::Value sorted(rapidjson::kObjectType);
    // AddMember moves the name and value: nothing is copied.
    for (auto& entry : order) sorted.AddMember(entry.second->name, entry.second->value, doc.GetAllocator());
    static_cast<rapidjson::Value&>(doc) = sorted;
}

// The members of other clips that undo leaves at their present values.
const char* const keptClipPrefixes[] = {"BonesMotorManager.", "DeformMotorManager.", "UVMotorManager.",
                                        "WarpMotorManager.", "OpacityMotorManager."};

// Reads the snapshot back for the clip (the stack has taken it off already).
bool applySnapshot(snapshot taken, const std::string& clipName)
{
    documentState& s = state();
    const rapidjson::Document* present = nullptr;
    std::vector<std::string> keptFromPresent;
    if (!s.documentText.empty() && parsedDocumentText().IsObject()) {
        present = &parsedDocumentText();
        for (const meshAnimClip& clip : s.animClips) {
            if (clip.name == clipName) continue;
            for (const char* prefix : keptClipPrefixes) {
                const std::string key = prefix + clip.name;
                if (present->HasMember(key.c_str())) keptFromPresent.push_back(key);
            }
        }
    }
    baseNode node(1, s.documentComment);
    rapidjson::Document& doc = node.getDocument();
    assembleSnapshot(std::move(taken), doc, keptFromPresent);
    for (const std::string& key : keptFromPresent) copyMemberIfPresent(*present, doc, key, doc.GetAllocator());
    if (present) followMemberOrder(doc, *present);
    s.documentText = node.getJsonString();
    std::string error;
    const bool read = readDocument(node, clipName, &error);
    if (!read) std::cout << "EngineAppUtilities::undo() - ERROR! the snapshot could not be read: " << error << std::endl;
    // The new text was written from this document: no parse of it is needed.
    adoptParsedDocumentText(doc);
    // What was read is the whole present document: the base of the next
    // light checkpoints (the reader dropped the old one).
    if (read) renewUndoBaseFromDocumentText();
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
    if (light && data.baseDocument) {
        shot = writeLightSnapshot();
    } else {
        shot = writeFullSnapshot();
        // A light checkpoint renews the base here rather than trusting it: the
        // rig or the other clips may have changed since it was cached. A full
        // checkpoint comes before an edit of the grid or the rig.
        if (light) {
            data.baseDocument = shot->own;
        } else {
            data.baseDocument.reset();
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
    // The present state, written as a light checkpoint would be when the
    // base still holds the present grid, rig and other clips.
    data.redoStacks[mainMode].push_back(data.baseDocument ? writeLightSnapshot() : writeFullSnapshot());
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

void cacheUndoBaseDocument() { undoData().baseDocument = writeFullSnapshot()->own; }

void invalidateUndoBaseDocument() { undoData().baseDocument.reset(); }

const rapidjson::Document& parsedDocumentText()
{
    parsedDocumentTextCache& cache = parseCache();
    const std::string& text = state().documentText;
    if (!cache.valid || cache.text != text) {
        auto fresh = std::make_shared<rapidjson::Document>();
        std::string error;
        if (!dataExSerialize::parseJson(*fresh, text, error))
            fresh->SetNull();
        cache.parsed = fresh;
        cache.text = text;
        cache.valid = true;
    }
    return *cache.parsed;
}

void adoptParsedDocumentText(rapidjson::Document& parsed)
{
    parsedDocumentTextCache& cache = parseCache();
    auto taken = std::make_shared<rapidjson::Document>();
    taken->Swap(parsed);
    cache.parsed = taken;
    cache.text = state().documentText;
    cache.valid = true;
}

void renewUndoBaseFromDocumentText()
{
    const rapidjson::Document& parsed = parsedDocumentText();
    undoData().baseDocument = parsed.IsObject() ? parseCache().parsed : nullptr;
}

} // namespace EngineAppUtilities
