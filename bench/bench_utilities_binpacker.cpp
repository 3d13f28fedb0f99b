// Rectangle packing into 1024-pixel squares, 500 to 16,000 rectangles of 4
// to 64 pixels a side, with and without rotation: "before" is the packer as it
// was (kept below: Fill scans the unpacked rectangles linearly for the first
// fit), "after" the packer of the library (the same placements).

#include "EngineCore/Utilities/BinPacker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>

namespace before {

class BinPackerBefore {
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

    BinPackerBefore() = default;
    virtual ~BinPackerBefore() = default;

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
};

namespace {

int64_t area(int32_t w, int32_t h)
{
    return static_cast<int64_t>(w) * static_cast<int64_t>(h);
}

BinPackerBefore::Rect freeNode(int32_t x, int32_t y, int32_t w, int32_t h)
{
    BinPackerBefore::Rect r;
    r.x = x;
    r.y = y;
    r.w = w;
    r.h = h;
    return r;
}

} // namespace

bool BinPackerBefore::Pack(const std::vector<int32_t>& inRects, std::vector<std::vector<int32_t>>& outPacks,
                     int32_t size, bool allowRotation)
{
    if (inRects.size() % 2) {
        std::printf("BinPackerBefore::Pack() - ERROR! !(rects.size() %% 2): the input must hold (width, height) pairs!\n");
        return false;
    }

    Clear();
    packSize = size;

    for (size_t k = 0; k < inRects.size() / 2; ++k) {
        const int32_t w = inRects[2 * k];
        const int32_t h = inRects[2 * k + 1];
        if (w > size || h > size || w < 0 || h < 0) {
            return false;
        }
        Rect r;
        r.w = w;
        r.h = h;
        r.id = static_cast<int32_t>(k);
        rects.push_back(r);
    }

    // Largest area first; equal areas keep their input order.
    std::stable_sort(rects.begin(), rects.end(),
                     [](const Rect& a, const Rect& b) { return area(a.w, a.h) > area(b.w, b.h); });

    while (packedCount < static_cast<int32_t>(rects.size())) {
        packs.push_back(freeNode(0, 0, size, size));
        const int32_t root = static_cast<int32_t>(packs.size()) - 1;
        roots.push_back(root);
        const int32_t before = packedCount;
        Fill(root, allowRotation);
        if (packedCount == before) {
            // Cannot happen for sizes checked above; guards against an endless loop.
            return false;
        }
    }

    outPacks.assign(roots.size(), std::vector<int32_t>());
    for (size_t i = 0; i < roots.size(); ++i) {
        AddPackToArray(roots[i], outPacks[i]);
    }

    for (const Rect& r : rects) {
        if (!r.packed) {
            return false;
        }
    }
    return true;
}

void BinPackerBefore::Clear()
{
    rects.clear();
    packs.clear();
    roots.clear();
    packSize = 0;
    packedCount = 0;
    firstUnpacked = 0;
}

void BinPackerBefore::Fill(int32_t pack, bool allowRotation)
{
    if (!PackIsValid(pack)) {
        std::printf("BinPackerBefore::Fill() - ERROR! PackIsValid(pack) failed!\n");
        return;
    }
    // Depth-first over the free nodes: a node, then its first child's subtree,
    // then its second child's. An explicit stack keeps deep trees (many thin or
    // empty rectangles) off the call stack.
    std::vector<int32_t> pending{pack};
    while (!pending.empty()) {
        const int32_t p = pending.back();
        pending.pop_back();

        while (firstUnpacked < rects.size() && rects[firstUnpacked].packed) {
            ++firstUnpacked;
        }
        int32_t chosen = -1;
        for (size_t i = firstUnpacked; i < rects.size(); ++i) {
            if (!rects[i].packed && Fits(rects[i], packs[p], allowRotation)) {
                chosen = static_cast<int32_t>(i);
                break;
            }
        }
        if (chosen < 0) {
            continue;
        }
        ++packedCount;
        Split(p, chosen);
        pending.push_back(packs[p].children[1]);
        pending.push_back(packs[p].children[0]);
    }
}

void BinPackerBefore::Split(int32_t pack, int32_t rect)
{
    if (!PackIsValid(pack) || !RectIsValid(rect)) {
        std::printf("BinPackerBefore::Split() - ERROR! PackIsValid(pack) && RectIsValid(rect) failed!\n");
        return;
    }
    const Rect P = packs[pack];
    Rect& R = rects[rect];

    const Rect a1 = freeNode(P.x, P.y + R.h, R.w, P.h - R.h);
    const Rect a2 = freeNode(P.x + R.w, P.y, P.w - R.w, P.h);
    const Rect b1 = freeNode(P.x + R.w, P.y, P.w - R.w, R.h);
    const Rect b2 = freeNode(P.x, P.y + R.h, P.w, P.h - R.h);

    const int64_t areaA1 = area(a1.w, a1.h), areaA2 = area(a2.w, a2.h);
    const int64_t areaB1 = area(b1.w, b1.h), areaB2 = area(b2.w, b2.h);

    Rect first, second;
    if (std::max(areaB1, areaB2) < std::max(areaA1, areaA2)) {
        first = areaA2 < areaA1 ? a1 : a2;
        second = areaA2 < areaA1 ? a2 : a1;
    } else {
        first = areaB2 < areaB1 ? b1 : b2;
        second = areaB2 < areaB1 ? b2 : b1;
    }

    R.x = P.x;
    R.y = P.y;
    R.packed = true;

    packs.push_back(first);
    packs.push_back(second);
    Rect& node = packs[pack];
    node.children[0] = static_cast<int32_t>(packs.size()) - 2;
    node.children[1] = static_cast<int32_t>(packs.size()) - 1;
    node.w = R.w;
    node.h = R.h;
    node.id = R.id;
    node.rotated = R.rotated;
}

bool BinPackerBefore::Fits(Rect& rect, const Rect& pack, bool allowRotation) const
{
    if (rect.w <= pack.w && rect.h <= pack.h) {
        return true;
    }
    if (allowRotation && rect.h <= pack.w && rect.w <= pack.h) {
        std::swap(rect.w, rect.h);
        rect.rotated = !rect.rotated;
        return true;
    }
    return false;
}

void BinPackerBefore::AddPackToArray(int32_t pack, std::vector<int32_t>& out) const
{
    if (!PackIsValid(pack)) {
        std::printf("BinPackerBefore::AddPackToArray() - ERROR! PackIsValid(pack) failed!\n");
        return;
    }
    std::vector<int32_t> pending{pack};
    while (!pending.empty()) {
        const int32_t p = pending.back();
        pending.pop_back();
        if (!PackIsValid(p)) {
            continue;
        }
        const Rect& node = packs[p];
        if (node.id == -1) {
            continue;
        }
        out.push_back(node.id);
        out.push_back(node.x);
        out.push_back(node.y);
        out.push_back(node.rotated ? 1 : 0);
        if (node.children[1] >= 0) {
            pending.push_back(node.children[1]);
        }
        if (node.children[0] >= 0) {
            pending.push_back(node.children[0]);
        }
    }
}


} // namespace before

namespace {

std::vector<int32_t> randomRects(int count)
{
    std::mt19937 rng(23);
    std::uniform_int_distribution<int> side(4, 64);
    std::vector<int32_t> rects;
    for (int i = 0; i < count; ++i) {
        rects.push_back(side(rng));
        rects.push_back(side(rng));
    }
    return rects;
}

// args: rectangles, rotation, after
void BM_BinPack(benchmark::State& state)
{
    const std::vector<int32_t> rects = randomRects(static_cast<int>(state.range(0)));
    const bool rotate = state.range(1) != 0;
    std::vector<std::vector<int32_t>> packs;
    for (auto _ : state) {
        if (state.range(2)) {
            BinPacker packer;
            benchmark::DoNotOptimize(packer.Pack(rects, packs, 1024, rotate));
        } else {
            before::BinPackerBefore packer;
            benchmark::DoNotOptimize(packer.Pack(rects, packs, 1024, rotate));
        }
    }
    state.counters["squares"] = static_cast<double>(packs.size());
}

} // namespace

BENCHMARK(BM_BinPack)
    ->ArgNames({"rects", "rotate", "after"})
    ->ArgsProduct({{500, 2000, 4000, 8000, 16000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
