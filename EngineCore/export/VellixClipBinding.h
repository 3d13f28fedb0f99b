#pragma once
// A clip's cache records bound to one character's bones and regions, so that
// posing reads them by position instead of looking every name up in the
// composition's maps each frame.
//
// Binding takes each cache's first frame as the layout (record k names the
// bone or region it binds to) and marks the frames whose records carry the
// same names in the same order, which is every frame of a file the writer
// made. Reads of frames that are not marked, or of caches not wholly
// filled, fall back to the cache's own name-keyed read; both give the same
// values. Bind again after changing a clip's cache tables.

#include "EngineCore/mesh/meshMaps.h"

#include <cstdint>
#include <string>
#include <vector>

class meshRenderBoneComposition;

namespace VellixModule {

class VellixAnimation;

class VellixClipBinding {
public:
    void bind(VellixAnimation& clip, meshRenderBoneComposition& composition);

    // The cache reads of posing, each as the matching cache manager's
    // retrieveValuesAtTime over the composition's maps.
    void readBones(VellixAnimation& clip, meshBoneMap& bonesMap, float time) const;
    void readDisplacements(VellixAnimation& clip, meshRegionMap& regionsMap, float time) const;
    void readUvWarps(VellixAnimation& clip, meshRegionMap& regionsMap, float time) const;
    void readOpacities(VellixAnimation& clip, meshRegionMap& regionsMap, float time) const;

    template <class Target>
    struct table {
        std::vector<Target*> targets;  // per layout record; null where nothing has its name
        std::vector<uint8_t> aligned;  // per frame slot: the records follow the layout
        // The cache was wholly filled when bound (taken once: asking the
        // cache counts its frames whenever they are not all ready).
        bool ready = false;
    };

private:
    table<meshBone> bones;
    table<meshRenderRegion> displacements;
    table<meshRenderRegion> uvWarps;
    table<meshRenderRegion> opacities;
};

} // namespace VellixModule
