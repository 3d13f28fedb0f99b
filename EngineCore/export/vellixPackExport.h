#pragma once
// The packed binary file ("_character_data.vellix_pack"): a character as
// ready-to-draw frames, one msgpack array:
//   0: ["base", "animation" once per clip]
//   1: [first, last element number of each clip block], blocks from element 5
//   2: triangle indices (integers)   3: rest points x, y (float 32)
//   4: UVs u, v (float 32)
//   then per clip: its name, and per sampled frame four elements: the frame
//   (float 32), posed points x, y, posed UVs u, v (or []), point colours
//   r, g, b, a 0-255 (or []).
// A clip from S to E is sampled at S, S + step, ... up to E, then once more
// at E (so E may appear twice). Integers take msgpack's shortest form, every
// float is a float 32.

#include <msgpack/pack.hpp>
#include <msgpack/sbuffer.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace VellixModule {
class VellixManager;
}

// A posable character as the packed file sees it: the runtime player with
// its character.
class vellixPackSource {
public:
    struct clip {
        std::string name;
        float startTime = 0.f;
        float endTime = 0.f;
    };

    virtual ~vellixPackSource() = default;
    virtual int32_t getNumPoints() const = 0;
    virtual int32_t getNumIndices() const = 0;
    virtual const int32_t* getIndices() const = 0;
    // Three floats per point (x, y, z).
    virtual const float* getRestPoints() const = 0;
    // Two floats per point; posing may change them (UV warps, swap items).
    virtual const float* getUVs() const = 0;
    // Three floats per point, as the last pose left them.
    virtual const float* getRenderPoints() const = 0;
    // Four bytes per point (R, G, B, A).
    virtual const uint8_t* getRenderColors() const = 0;
    // The clips in the player's clip-table order.
    virtual std::vector<clip> getClips() const = 0;
    virtual void setActiveAnimationName(const std::string& name) = 0;
    // Poses the active clip at exactly that frame.
    virtual void poseAtTime(float time) = 0;
};

// Loads the runtime JSON at jsonPath into the runtime player (the character
// and every clip it names) and writes the file at packPath from it. False,
// with the reason printed and nothing written, when the JSON or one of its
// clips cannot be loaded, or writeVellixPack fails.
bool exportVellixPack(const std::string& jsonPath, const std::string& packPath, bool writeUVs, bool writeColors,
                      int32_t frameStep);

// How many samples a clip gets with that step (a step below 1 counts as 1):
// start and end truncated to whole frames, the end sampled once more last.
int64_t vellixPackSampleCount(float startTime, float endTime, int32_t frameStep);

// Writes the whole file at path (replaced as a whole). Non-finite point
// coordinates are written as 0 with one warning line for the export. False,
// with the reason printed and nothing written, when the file would pass
// 1 GiB or cannot be written.
bool writeVellixPack(vellixPackSource& player, const std::string& path, bool writeUVs, bool writeColors,
                     int32_t frameStep);

// Poses the active clip at time and appends the sample's four elements.
// Returns how many non-finite point coordinates were written as 0.
int64_t writeVellixPackFrame(vellixPackSource& player, bool writeUVs, bool writeColors,
                             msgpack::packer<msgpack::sbuffer>& packer, float time);

// The same with the runtime player (its clip table and its character): a
// sample sets the run time, turns playing on and updates by 0.
bool writeVellixPack(VellixModule::VellixManager& player, const std::string& path, bool writeUVs, bool writeColors,
                     int32_t frameStep);
int64_t writeVellixPackFrame(VellixModule::VellixManager& player, bool writeUVs, bool writeColors,
                             msgpack::packer<msgpack::sbuffer>& packer, float time);
