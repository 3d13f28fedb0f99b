/*
 * Converts the runtime character JSON (mesh, skeleton, animation, and optional UV swap items and
 * anchor points) into one FlatBuffers buffer and writes it to a file. exportFlatBinary parses the
 * JSON, checks that the three required sections are present, and passes them to flatConverter. The
 * converter walks each section bottom-up: it builds strings and child vectors before the table
 * that refers to them. Wrong member kinds throw badInput, and strings and vectors are checked by
 * ensureRoom before they are built. A conversion therefore either finishes whole or stops with a
 * printed reason, and the file is written only after Finish succeeds.
 */
#include "EngineCore/export/flatBinaryExport.h"

#include "EngineCore/animation/json/jsonParse.h"
#include "EngineCore/export/runtimeJsonInput.h"
#include "platform/fileio/atomicFile.h"

#include "runtimeCharacterFlat_generated.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

using flatbuffers::FlatBufferBuilder;
using flatbuffers::Offset;
using flatbuffers::String;
using flatbuffers::Vector;
using rapidjson::Value;
using runtimeJsonInput::findMember;

// A member of the wrong kind: the conversion stops and nothing is written.
struct badInput {
    // Printed after the JSON path by exportFlatBinary, for example "region head is not an object".
    std::string reason;
};

// FlatBuffers offsets are 32-bit; the builder stops well before 2 GiB so no
// input, however it is shaped, can make an offset wrap.
constexpr size_t kMaxFlatBytes = size_t(1) << 30;

// Holds only a reference to the builder, so the caller owns it, must keep it alive during
// conversion, and must call Finish on the offset that convert returns.
class flatConverter {
public:
    explicit flatConverter(FlatBufferBuilder& builderIn) : fbb(builderIn) {}

    // Every child offset is made before CreateRootData runs because the builder cannot build
    // another object while a table is open. The optional sections are read from the root object,
    // not from mesh.
    Offset<RootData> convert(const Value& root, const Value& mesh, const Value& skeleton, const Value& animation)
    {
        const Offset<MeshData> meshData = convertMesh(object(mesh, "mesh"));
        const Offset<SkeletonData> skeletonData = convertSkeleton(object(skeleton, "skeleton"));
        const Offset<AnimationData> animationData = convertAnimation(object(animation, "animation"));
        // An offset of 0 leaves the field out of the root table, so a reader sees no swap items
        // when the JSON has none.
        Offset<UVSwapItemsData> swapItems = 0;
        if (const Value* items = findMember(root, "uv_swap_items")) {
            swapItems = convertSwapItems(object(*items, "uv_swap_items"));
        }
        Offset<AnchorPointsData> anchors = 0;
        if (const Value* holder = findMember(root, "anchor_points_items")) {
            anchors = convertAnchors(object(*holder, "anchor_points_items"));
        }
        return CreateRootData(fbb, meshData, skeletonData, animationData, swapItems, anchors);
    }

private:
    // Returns the same value so a call can check and use it in one expression. The label names
    // where the bad value sits.
    static const Value& object(const Value& v, const std::string& what)
    {
        if (!v.IsObject()) throw badInput{what + " is not an object"};
        return v;
    }

    // Uses the stored length rather than a terminator, so a key keeps all of its bytes.
    static std::string keyText(const Value& key) { return std::string(key.GetString(), key.GetStringLength()); }

    // GetSize is the byte count built so far and more is an estimate of the next addition. With
    // kMaxFlatBytes at 2^30 the message reads "1024 MiB".
    void ensureRoom(size_t more)
    {
        if (fbb.GetSize() + more > kMaxFlatBytes) {
            throw badInput{"the flat binary would pass " + std::to_string(kMaxFlatBytes >> 20) + " MiB"};
        }
    }

    Offset<String> name(const Value& key)
    {
        // The extra 16 bytes allow for the length prefix, terminator and padding around the string
        // bytes.
        ensureRoom(key.GetStringLength() + 16);
        return fbb.CreateString(key.GetString(), key.GetStringLength());
    }

    // An absent member leaves the field out (it reads as an empty or null
    // vector); a present one must be an array of numbers.
    Offset<Vector<float>> floats(const Value& parent, const char* key)
    {
        const Value* v = findMember(parent, key);
        // Offset 0 marks the field as absent in the table that is built next.
        return v ? floatArray(*v, key) : 0;
    }

    Offset<Vector<float>> floatArray(const Value& v, const std::string& what)
    {
        if (!v.IsArray()) throw badInput{what + " is not an array"};
        const auto array = v.GetArray();
        // For example, 1000 numbers reserve 4000 + 16 bytes before the vector is made.
        ensureRoom(size_t(array.Size()) * sizeof(float) + 16);
        float* out = nullptr;
        // The vector's space is reserved first and then filled in place. A non-number found midway
        // throws, and the builder is never finished, so the half-filled vector is never written.
        const Offset<Vector<float>> made = fbb.CreateUninitializedVector(array.Size(), &out);
        for (const Value& number : array) {
            if (!number.IsNumber()) throw badInput{what + " holds something other than numbers"};
            flatbuffers::WriteScalar(out++, dataExSerialize::jsonFloat(number));
        }
        return made;
    }

    Offset<Vector<int32_t>> ints(const Value& parent, const char* key)
    {
        const Value* v = findMember(parent, key);
        if (!v) return 0;
        if (!v->IsArray()) throw badInput{std::string(key) + " is not an array"};
        const auto array = v->GetArray();
        ensureRoom(size_t(array.Size()) * sizeof(int32_t) + 16);
        int32_t* out = nullptr;
        const Offset<Vector<int32_t>> made = fbb.CreateUninitializedVector(array.Size(), &out);
        for (const Value& number : array) {
            // IsInt rejects fractions such as 1.5 and whole numbers that do not fit 32 bits, such
            // as 3000000000.
            if (!number.IsInt()) throw badInput{std::string(key) + " holds something other than 32-bit integers"};
            flatbuffers::WriteScalar(out++, number.GetInt());
        }
        return made;
    }

    // Absent scalars take the schema default (and are left out of the table).
    static int32_t intMember(const Value& parent, const char* key)
    {
        int32_t value = 0;
        if (!runtimeJsonInput::readIntMember(parent, key, value)) {
            throw badInput{std::string(key) + " is not a 32-bit integer"};
        }
        return value;
    }

    static bool boolMember(const Value& parent, const char* key)
    {
        const Value* v = findMember(parent, key);
        // An absent flag reads as false, and the table gets the default.
        if (!v) return false;
        if (!v->IsBool()) throw badInput{std::string(key) + " is not a boolean"};
        return v->GetBool();
    }

    static float floatMember(const Value& parent, const char* key)
    {
        const Value* v = findMember(parent, key);
        // An absent number reads as 0.
        if (!v) return 0.f;
        if (!v->IsNumber()) throw badInput{std::string(key) + " is not a number"};
        return dataExSerialize::jsonFloat(*v);
    }

    template <class T>
    Offset<Vector<Offset<T>>> tables(const std::vector<Offset<T>>& list)
    {
        // One 4-byte offset per element plus 16 bytes of allowance, so a list of 10 tables
        // reserves 56 bytes.
        ensureRoom(list.size() * sizeof(uint32_t) + 16);
        return fbb.CreateVector(list);
    }

    Offset<MeshData> convertMesh(const Value& mesh)
    {
        std::vector<Offset<MeshRegionData>> regions;
        if (const Value* regionsValue = findMember(mesh, "regions")) {
            for (const auto& region : object(*regionsValue, "regions").GetObject()) {
                const Value& r = object(region.value, "region " + keyText(region.name));
                std::vector<Offset<MeshRegionBoneData>> weights;
                if (const Value* weightsValue = findMember(r, "weights")) {
                    for (const auto& bone : object(*weightsValue, "weights").GetObject()) {
                        // Extra room for the bone-weight table that follows the name and weights
                        // vector.
                        ensureRoom(64);
                        const Offset<String> boneName = name(bone.name);
                        const auto values = floatArray(bone.value, "weights of " + keyText(bone.name));
                        weights.push_back(CreateMeshRegionBoneData(fbb, boneName, values));
                    }
                }
                ensureRoom(64);
                const Offset<String> regionName = name(region.name);
                // The weight vector is closed before CreateMeshRegionData opens the region table.
                // The intMember calls in the arguments run before that call, so their throw leaves
                // no table half-built.
                const auto weightList = tables(weights);
                regions.push_back(CreateMeshRegionData(fbb, regionName, intMember(r, "start_pt_index"),
                                                       intMember(r, "end_pt_index"), intMember(r, "start_index"),
                                                       intMember(r, "end_index"), intMember(r, "id"), weightList));
            }
        }
        // Each of points, indices and uvs may be absent on its own, and the matching field is then
        // left out.
        const auto points = floats(mesh, "points");
        const auto indices = ints(mesh, "indices");
        const auto uvs = floats(mesh, "uvs");
        const auto regionList = tables(regions);
        return CreateMeshData(fbb, points, uvs, indices, regionList);
    }

    Offset<SkeletonData> convertSkeleton(const Value& skeleton)
    {
        std::vector<Offset<SkeletonBoneData>> bones;
        // Bones are stored in the order the JSON object lists them. Each bone's id is required to
        // be an integer by intMember.
        for (const auto& bone : skeleton.GetObject()) {
            const Value& b = object(bone.value, "bone " + keyText(bone.name));
            ensureRoom(64);
            const Offset<String> boneName = name(bone.name);
            const auto restParentMat = floats(b, "restParentMat");
            const auto start = floats(b, "localRestStartPt");
            const auto end = floats(b, "localRestEndPt");
            const auto children = ints(b, "children");
            bones.push_back(
                CreateSkeletonBoneData(fbb, boneName, intMember(b, "id"), restParentMat, start, end, children));
        }
        return CreateSkeletonData(fbb, tables(bones));
    }

    // One frame track: the track object's members are frames keyed by frame
    // number, each an object of entries keyed by bone or region name.
    template <class FrameT, class EntryT, class MakeEntry, class MakeFrame>
    Offset<Vector<Offset<FrameT>>> frames(const Value& clip, const char* track, MakeEntry makeEntry,
                                          MakeFrame makeFrame)
    {
        // An absent track still yields a present, empty frame vector, not a missing field.
        std::vector<Offset<FrameT>> list;
        const Value* trackValue = findMember(clip, track);
        if (!trackValue) return tables(list);
        // The frame number comes from frameKeyToInt applied to the key's text and length.
        for (const auto& frame : object(*trackValue, track).GetObject()) {
            std::vector<Offset<EntryT>> entries;
            for (const auto& entry : object(frame.value, std::string(track) + " frame").GetObject()) {
                const Value& entryValue = object(entry.value, std::string(track) + " entry");
                // Room for the entry name and the entry table that makeEntry builds after its own
                // vectors.
                ensureRoom(128);
                const Offset<String> entryName = name(entry.name);
                entries.push_back(makeEntry(entryName, entryValue));
            }
            ensureRoom(64);
            const auto entryList = tables(entries);
            // Frames keep the JSON object's member order.
            list.push_back(makeFrame(entryList, runtimeJsonInput::frameKeyToInt(frame.name.GetString(),
                                                                                frame.name.GetStringLength())));
        }
        return tables(list);
    }

    Offset<AnimationClipData> convertClip(const Value& clipKey, const Value& clip)
    {
        // The four tracks are built one after another. Each frames() call finishes its vectors and
        // tables, and its track table is made before the next track starts, so no two objects are
        // open at once.
        const auto boneFrames = frames<BonesFrameData, BoneFrameData>(
            clip, "bones",
            [&](Offset<String> entryName, const Value& e) {
                const auto start = floats(e, "start_pt");
                const auto end = floats(e, "end_pt");
                return CreateBoneFrameData(fbb, entryName, start, end);
            },
            [&](auto entries, int32_t f) { return CreateBonesFrameData(fbb, entries, f); });
        // The track table wraps the frame vector as its only field.
        const auto bones = CreateBonesTrackData(fbb, boneFrames);

        const auto meshFrames = frames<MeshesFrameData, MeshFrameData>(
            clip, "meshes",
            [&](Offset<String> entryName, const Value& e) {
                const auto local = floats(e, "local_displacements");
                const auto post = floats(e, "post_displacements");
                return CreateMeshFrameData(fbb, entryName, boolMember(e, "use_dq"),
                                           boolMember(e, "use_local_displacements"),
                                           boolMember(e, "use_post_displacements"), local, post);
            },
            [&](auto entries, int32_t f) { return CreateMeshesFrameData(fbb, entries, f); });
        const auto meshes = CreateMeshesTrackData(fbb, meshFrames);

        const auto swapFrames = frames<UVSwapsFrameData, UVSwapFrameData>(
            clip, "uv_swaps",
            [&](Offset<String> entryName, const Value& e) {
                const auto local = floats(e, "local_offset");
                const auto global = floats(e, "global_offset");
                const auto scale = floats(e, "scale");
                return CreateUVSwapFrameData(fbb, entryName, local, global, scale, boolMember(e, "enabled"));
            },
            [&](auto entries, int32_t f) { return CreateUVSwapsFrameData(fbb, entries, f); });
        const auto swaps = CreateUVSwapsTrackData(fbb, swapFrames);

        const auto opacityFrames = frames<OpacitiesFrameData, OpacityFrameData>(
            clip, "mesh_opacities",
            [&](Offset<String> entryName, const Value& e) {
                return CreateOpacityFrameData(fbb, entryName, floatMember(e, "opacity"));
            },
            [&](auto entries, int32_t f) { return CreateOpacitiesFrameData(fbb, entries, f); });
        const auto opacities = CreateOpacitiesTrackData(fbb, opacityFrames);

        ensureRoom(64);
        // The clip name is made last, just before the clip table that stores it, after all four
        // track tables are complete.
        const Offset<String> clipName = name(clipKey);
        return CreateAnimationClipData(fbb, clipName, bones, meshes, swaps, opacities);
    }

    Offset<AnimationData> convertAnimation(const Value& animation)
    {
        std::vector<Offset<AnimationClipData>> clips;
        for (const auto& clip : animation.GetObject()) {
            // The clip's JSON key becomes its name, and an error reads like "clip walk is not an
            // object".
            clips.push_back(convertClip(clip.name, object(clip.value, "clip " + keyText(clip.name))));
        }
        return CreateAnimationData(fbb, tables(clips));
    }

    Offset<UVSwapItemsData> convertSwapItems(const Value& table)
    {
        std::vector<Offset<UVSwapItemRegionData>> regions;
        for (const auto& region : table.GetObject()) {
            // Each member is keyed by region name and holds an array of swap items for that
            // region.
            if (!region.value.IsArray()) throw badInput{"uv_swap_items of " + keyText(region.name) + " is not an array"};
            std::vector<Offset<UVSwapItemData>> items;
            for (const Value& item : region.value.GetArray()) {
                const Value& i = object(item, "a swap item");
                ensureRoom(64);
                const auto local = floats(i, "local_offset");
                const auto global = floats(i, "global_offset");
                const auto scale = floats(i, "scale");
                // The tag must be a 32-bit integer.
                items.push_back(CreateUVSwapItemData(fbb, local, global, scale, intMember(i, "tag")));
            }
            ensureRoom(64);
            const Offset<String> regionName = name(region.name);
            const auto itemList = tables(items);
            regions.push_back(CreateUVSwapItemRegionData(fbb, regionName, itemList));
        }
        return CreateUVSwapItemsData(fbb, tables(regions));
    }

    Offset<AnchorPointsData> convertAnchors(const Value& holder)
    {
        std::vector<Offset<AnchorPointData>> points;
        // If AnchorPoints is absent, the holder still produces a table with an empty point list.
        if (const Value* list = findMember(holder, "AnchorPoints")) {
            if (!list->IsArray()) throw badInput{"AnchorPoints is not an array"};
            for (const Value& entry : list->GetArray()) {
                const Value& a = object(entry, "an anchor point");
                ensureRoom(64);
                const auto point = floats(a, "point");
                // The clip name is optional: offset 0 leaves it out of the anchor table.
                Offset<String> clipName = 0;
                if (const Value* text = findMember(a, "anim_clip_name")) {
                    if (!text->IsString()) throw badInput{"anim_clip_name is not a string"};
                    clipName = name(*text);
                }
                points.push_back(CreateAnchorPointData(fbb, point, clipName));
            }
        }
        return CreateAnchorPointsData(fbb, tables(points));
    }

    // Shared by every conversion step. All offsets it returns belong to this one builder.
    FlatBufferBuilder& fbb;
};

} // namespace

// Returns false, with a message on standard error, when the JSON cannot be read, a required
// section is missing, conversion throws, or the write fails. Otherwise it returns true.
bool exportFlatBinary(const std::string& jsonPath, const std::string& flatPath)
{
    rapidjson::Document doc;
    std::string error;
    if (!runtimeJsonInput::readRuntimeJson(jsonPath, doc, error)) {
        std::cerr << "exportFlatBinary() - Error, " << error << std::endl;
        return false;
    }
    const Value* mesh = findMember(doc, "mesh");
    const Value* skeleton = findMember(doc, "skeleton");
    const Value* animation = findMember(doc, "animation");
    // Only mesh, skeleton and animation are required. uv_swap_items and anchor_points_items are
    // looked up later on the whole document.
    if (!mesh || !skeleton || !animation) {
        std::cerr << "Error: Invalid Input Vellix JSON!" << std::endl;
        return false;
    }

    // 1024 is only the starting capacity; the builder grows as tables are added, up to the
    // ensureRoom limit.
    FlatBufferBuilder fbb(1024);
    try {
        flatConverter converter(fbb);
        // Finish appends the root offset, which makes GetBufferPointer and GetSize describe the
        // finished buffer.
        fbb.Finish(converter.convert(doc, *mesh, *skeleton, *animation));
    } catch (const badInput& bad) {
        std::cerr << "exportFlatBinary() - Error, " << jsonPath << ": " << bad.reason << std::endl;
        return false;
    } catch (const std::bad_alloc&) {
        std::cerr << "exportFlatBinary() - Error, " << jsonPath << " needs more memory than there is" << std::endl;
        return false;
    }

    // Reached only after a complete buffer exists, so a failed conversion never writes flatPath.
    if (!writeFileAtomically(flatPath, fbb.GetBufferPointer(), fbb.GetSize())) {
        std::cerr << "exportFlatBinary() - Error, cannot write " << flatPath << std::endl;
        return false;
    }
    // The reported size is the finished buffer's byte count, which is what was written.
    std::cout << "Serialized Flat Binary File to: " << flatPath << " with file size of: " << fbb.GetSize()
              << " bytes." << std::endl;
    return true;
}
