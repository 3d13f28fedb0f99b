#pragma once
// Guillotine rectangle packer: places rectangles into square packs of one side,
// opening as many squares as needed. Every placement cuts the free node it lands
// in into the placed rectangle and two free children, so each square is a tree
// in which every used node has two children.

#include <cstddef>
#include <cstdint>
#include <vector>

class BinPacker {
public:
    // An input rectangle or a node of a square's tree.
    struct Rect {
        int32_t x = 0;
        int32_t y = 0;
        int32_t w = 0;
        int32_t h = 0;
        // input pair index; -1 for a free node
        int32_t id = -1;
        // the two free nodes cut from this node; -1 when none
        int32_t children[2] = {-1, -1};
        bool rotated = false;
        bool packed = false;
    };

    BinPacker() = default;
    virtual ~BinPacker() = default;

    // rects holds (width, height) pairs. On success packs gets one vector per
    // square, in opening order, of (id, x, y, rotated 1/0) per placed rectangle in
    // pre-order of that square's tree. False, with packs untouched, when a
    // rectangle is larger than the square in either direction, has a negative
    // side, or the input is not whole pairs.
    bool Pack(const std::vector<int32_t>& rects, std::vector<std::vector<int32_t>>& packs, int32_t packSize,
              bool allowRotation);
    void Clear();

    void Fill(int32_t pack, bool allowRotation);
    void Split(int32_t pack, int32_t rect);
    bool Fits(Rect& rect, const Rect& pack, bool allowRotation) const;
    void AddPackToArray(int32_t pack, std::vector<int32_t>& out) const;

    bool PackIsValid(int32_t index) const { return index >= 0 && index < static_cast<int32_t>(packs.size()); }
    bool RectIsValid(int32_t index) const { return index >= 0 && index < static_cast<int32_t>(rects.size()); }

    int32_t getPackSize() const { return packSize; }
    int32_t getPackedCount() const { return packedCount; }
    const std::vector<Rect>& getRects() const { return rects; }
    const std::vector<Rect>& getPacks() const { return packs; }
    const std::vector<int32_t>& getRoots() const { return roots; }

private:
    int32_t packSize = 0;
    int32_t packedCount = 0;
    std::vector<Rect> rects;
    std::vector<Rect> packs;
    std::vector<int32_t> roots;
    // every input rectangle before this sorted position is packed; the scans of
    // Fill start here, which gives the same choice as a scan from the start
    size_t firstUnpacked = 0;

    // Fill's search structure: a tree over the sorted rectangles whose nodes
    // hold the least short side and the least long side among their unpacked
    // rectangles (width and height when rotation is off), so that the first
    // rectangle fitting a free node is found by skipping every subtree that
    // cannot hold one, in the order of the scan it replaces.
    void buildFitTree(bool allowRotation);
    void markPackedInFitTree(size_t index);
    int32_t findFirstFit(const Rect& node) const;
    std::vector<int32_t> fitMinShort;
    std::vector<int32_t> fitMinLong;
    size_t fitLeaves = 0;
    size_t fitTreeCount = 0;
    bool fitTreeRotation = false;
    bool fitTreeBuilt = false;
};

// One Pack on a fresh packer: the packing function the texture atlas takes
// (TextureAtlas::Container::setPacker(binPackRects)).
bool binPackRects(const std::vector<int32_t>& rects, std::vector<std::vector<int32_t>>& packs, int32_t packSize,
                  bool allowRotation);
