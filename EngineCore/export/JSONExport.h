#pragma once
// The runtime JSON: one compact file with the character's mesh, skeleton and
// every clip's baked animation, for game engines and for the runtime player.
// The flat and packed binary files are made by reading this file back.
//
// File (one object, members in this order):
//   "mesh": {"points": [x*s, y*s, ...], "uvs": [u, v, ...], "indices": [...],
//            "regions": {name: {"start_pt_index", "end_pt_index", "start_index",
//                               "end_index" (all inclusive), "id",
//                               "weights": {bone: [one weight per region point]}}}}
//   "skeleton": {bone name: {"name", "id", "restParentMat" (16 numbers, column
//                after column, unscaled), "localRestStartPt": [x*s, y*s],
//                "localRestEndPt": [x*s, y*s], "children": [child ids]}},
//                bones depth first from the root, each before its children
//   "animation": {clip: {"bones", "meshes", "uv_swaps", "mesh_opacities"}},
//                each of the four keyed by frame text for every frame of the
//                clip's range, start to end inclusive:
//       "bones": {bone: {"start_pt": [x*s, y*s], "end_pt": [x*s, y*s]}}
//       "meshes": {region: {"use_dq", "use_local_displacements",
//                  "use_post_displacements", then "local_displacements" and
//                  "post_displacements" ([x*s, y*s, ...]) only when flagged}}
//       "uv_swaps": {region: {"local_offset", "global_offset", "scale",
//                    "enabled" (both scale components > 0)}}
//       "mesh_opacities": {region: {"opacity" (0 to 100)}}
//   "uv_swap_items": {region (byte-wise ascending): [{"local_offset",
//                     "global_offset", "scale", "tag"}]}
//   "anchor_points_items": {"AnchorPoints": [{"point", "anim_clip_name"}]}
// s is the position scale; it never touches UVs, matrices, swap values,
// anchors or opacities. No whitespace anywhere. Numbers are the 32-bit float
// values printed with "%.4f", or at full precision as RapidJSON prints a
// double (shortest text that reads back to the same double, zero as 0.0).

#include "EngineCore/animation/json/rapidjsonConfig.h"
#include "EngineCore/export/meshBoneExportPacket.h"
#include "EngineCore/motors/deform/meshUVAtlasPacket.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class anchorPointHolder;
class meshRenderBoneComposition;

// Called now and then during a long write with the fraction done (0 to 1).
// Returning false cancels: the writer stops and reports the cancel.
using exportProgressCallback = std::function<bool(float fractionDone)>;

// Writes the runtime JSON at outputPath through a temporary file renamed over
// it, so a failed or cancelled write leaves any earlier file as it was.
// indices: indexCount entries (three per triangle); restPoints: three floats
// per point (z unused); uvs: two floats per point. With counterClockwise every
// triangle (a, b, c) is written as (a, c, b).
// False, with an error line and the reason in errorText, when the input does
// not hold together (missing buffers, two regions or two clips of one name:
// their keys would clash), the file cannot be written, or progress cancels.
bool writeCharacterExportJSON(const std::vector<meshBoneExportPacket>& packets,
                              meshRenderBoneComposition& composition, int32_t indexCount, int32_t pointCount,
                              const uint32_t* indices, const float* restPoints, float scale, const float* uvs,
                              const std::string& outputPath, bool fullPrecision, const meshUVSwapItemTable& swapItems,
                              const anchorPointHolder& anchors, bool counterClockwise,
                              const exportProgressCallback& progress = nullptr, std::string* errorText = nullptr);

// The same text into `out` instead of a file (replacing its content).
bool buildCharacterExportJSONText(const std::vector<meshBoneExportPacket>& packets,
                                  meshRenderBoneComposition& composition, int32_t indexCount, int32_t pointCount,
                                  const uint32_t* indices, const float* restPoints, float scale, const float* uvs,
                                  bool fullPrecision, const meshUVSwapItemTable& swapItems,
                                  const anchorPointHolder& anchors, bool counterClockwise, std::string& out,
                                  const exportProgressCallback& progress = nullptr, std::string* errorText = nullptr);

namespace JSONExport {

// Room a number printer below needs: "%.4f" of the largest double is 309
// digits, a sign, a point and four decimals (a float needs at most 46).
constexpr size_t maxNumberChars = 320;

// value printed as by printf("%.4f") at out; returns the end. Non-finite
// values, which JSON cannot hold, are printed as 0.0000.
char* printFixed4(char* out, double value);
// value printed as RapidJSON's writer prints a double; returns the end.
// Non-finite values are printed as 0.0.
char* printFullPrecision(char* out, double value);

} // namespace JSONExport

// A RapidJSON writer that prints every floating-point number with "%.4f";
// everything else is printed as by the standard writer. Used to print a
// document in the runtime JSON's four-decimal form.
template <class OutputStream>
class lowPrecisionJsonWriter : public rapidjson::Writer<OutputStream> {
public:
    using base = rapidjson::Writer<OutputStream>;
    explicit lowPrecisionJsonWriter(OutputStream& os) : base(os) {}

    bool Double(double d)
    {
        this->Prefix(rapidjson::kNumberType);
        return this->EndValue(appendLowDouble(d));
    }

    // The number with "%.4f" straight into the output.
    bool appendLowDouble(double d)
    {
        char buffer[JSONExport::maxNumberChars];
        const char* end = JSONExport::printFixed4(buffer, d);
        for (const char* p = buffer; p != end; ++p)
            this->os_->Put(*p);
        return end > buffer;
    }
};

// Appends d, printed with "%.4f", to the writer's output as a JSON value.
template <class OutputStream>
bool WriteLowDouble(lowPrecisionJsonWriter<OutputStream>& writer, double d)
{
    return writer.Double(d);
}

namespace JSONExport {

// The finished value goes under key into the document's root object (which
// becomes an object when it is not one); the key text is copied.
void addToRoot(rapidjson::Document& doc, const std::string& key, rapidjson::Value& value);
// The same into any object value of the document.
void addToObject(rapidjson::Document& doc, rapidjson::Value& object, const std::string& key,
                 rapidjson::Value& value);

} // namespace JSONExport
