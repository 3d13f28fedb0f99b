/*
 * Packs the (width, height) pairs given to Pack into size-by-size squares, largest area first,
 * opening a new square only when the earlier ones can take nothing more. Pack sorts the
 * rectangles, then opens one square at a time and calls Fill on its root. Fill walks that square's
 * free nodes depth-first and asks findFirstFit for the first unpacked rectangle that fits each
 * node. Split then places that rectangle at the node's corner and hangs two new free nodes under
 * it. The rectangles, the node array packs (every square's tree, linked by index) and the fit tree
 * are shared state that Clear resets at the start of each Pack; AddPackToArray reads each tree
 * back out.
 */
#include "EngineCore/Utilities/BinPacker.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

// The product is taken in 64 bits so that two sides near INT32_MAX do not overflow.
int64_t area(int32_t w, int32_t h)
{
    return static_cast<int64_t>(w) * static_cast<int64_t>(h);
}

BinPacker::Rect freeNode(int32_t x, int32_t y, int32_t w, int32_t h)
{
    BinPacker::Rect r;
    r.x = x;
    r.y = y;
    r.w = w;
    r.h = h;
    return r;
}

} // namespace

bool BinPacker::Pack(const std::vector<int32_t>& inRects, std::vector<std::vector<int32_t>>& outPacks,
                     int32_t size, bool allowRotation)
{
    if (inRects.size() % 2) {
        std::printf("BinPacker::Pack() - ERROR! !(rects.size() %% 2): the input must hold (width, height) pairs!\n");
        return false;
    }

    // Clear runs only after the pair check, so an odd-length input leaves the previous packing in
    // place, while a rectangle rejected below returns with the state already cleared.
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
        // id keeps the pair index, so placements can be matched to the input after the sort
        // reorders rects.
        r.id = static_cast<int32_t>(k);
        rects.push_back(r);
    }

    // Largest area first; equal areas keep their input order.
    std::stable_sort(rects.begin(), rects.end(),
                     [](const Rect& a, const Rect& b) { return area(a.w, a.h) > area(b.w, b.h); });

    // Each placement adds two free nodes, each square a root.
    packs.reserve(2 * rects.size() + 16);
    while (packedCount < static_cast<int32_t>(rects.size())) {
        // Each square starts as one free node covering all of it. After Fill, no free node of the
        // square fits any rectangle still unpacked, since that set only shrinks.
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

void BinPacker::Clear()
{
    rects.clear();
    packs.clear();
    roots.clear();
    packSize = 0;
    packedCount = 0;
    firstUnpacked = 0;
    fitMinShort.clear();
    fitMinLong.clear();
    fitLeaves = 0;
    fitTreeCount = 0;
    fitTreeBuilt = false;
}

// Rotation allowed, a rectangle fits a node either way round exactly when its
// short side fits the node's short side and its long side the long side.
void BinPacker::buildFitTree(bool allowRotation)
{
    // Leaves are padded to a power of two: 3 rectangles give fitLeaves 4 and arrays of 8, with
    // node 1 the root, leaves at 4..7 and leaf 7 empty.
    fitLeaves = 1;
    while (fitLeaves < rects.size()) {
        fitLeaves *= 2;
    }
    // INT32_MAX marks a leaf with nothing to offer: an unused padding slot or a packed rectangle.
    fitMinShort.assign(2 * fitLeaves, INT32_MAX);
    fitMinLong.assign(2 * fitLeaves, INT32_MAX);
    for (size_t i = 0; i < rects.size(); ++i) {
        const Rect& r = rects[i];
        if (r.packed) {
            continue;
        }
        // Without rotation the arrays hold plain width and height, so the same short/long test
        // checks w <= node.w and h <= node.h.
        fitMinShort[fitLeaves + i] = allowRotation ? std::min(r.w, r.h) : r.w;
        fitMinLong[fitLeaves + i] = allowRotation ? std::max(r.w, r.h) : r.h;
    }
    // Internal nodes are filled bottom-up, each holding the minimum of its two children; the
    // size_t loop stops after node 1 because n >= 1 fails at 0.
    for (size_t n = fitLeaves - 1; n >= 1; --n) {
        fitMinShort[n] = std::min(fitMinShort[2 * n], fitMinShort[2 * n + 1]);
        fitMinLong[n] = std::min(fitMinLong[2 * n], fitMinLong[2 * n + 1]);
    }
    fitTreeCount = rects.size();
    fitTreeRotation = allowRotation;
    fitTreeBuilt = true;
}

void BinPacker::markPackedInFitTree(size_t index)
{
    // Only the leaf and its ancestors change, one step per level; the loop ends when n halves to 0
    // past the root.
    size_t n = fitLeaves + index;
    fitMinShort[n] = INT32_MAX;
    fitMinLong[n] = INT32_MAX;
    for (n /= 2; n >= 1; n /= 2) {
        fitMinShort[n] = std::min(fitMinShort[2 * n], fitMinShort[2 * n + 1]);
        fitMinLong[n] = std::min(fitMinLong[2 * n], fitMinLong[2 * n + 1]);
    }
}

// The first unpacked rectangle, in sorted order, that fits the node; -1 when none.
int32_t BinPacker::findFirstFit(const Rect& node) const
{
    const int32_t shortSide = fitTreeRotation ? std::min(node.w, node.h) : node.w;
    const int32_t longSide = fitTreeRotation ? std::max(node.w, node.h) : node.h;
    // Subtree minima give a necessary condition: when the least short or least long side below n
    // is too big, nothing there fits. At a leaf the test is exact.
    auto mayFit = [&](size_t n) { return fitMinShort[n] <= shortSide && fitMinLong[n] <= longSide; };
    if (!mayFit(1)) {
        return -1;
    }
    // Depth first, first child first; a leaf that passes the test fits.
    size_t stack[64];
    int depth = 0;
    stack[depth++] = 1;
    while (depth > 0) {
        const size_t n = stack[--depth];
        if (n >= fitLeaves) {
            return static_cast<int32_t>(n - fitLeaves);
        }
        // The second child is pushed first, so the first child is popped first and the earliest
        // fit in sorted order is found.
        if (mayFit(2 * n + 1)) {
            stack[depth++] = 2 * n + 1;
        }
        if (mayFit(2 * n)) {
            stack[depth++] = 2 * n;
        }
    }
    return -1;
}

void BinPacker::Fill(int32_t pack, bool allowRotation)
{
    if (!PackIsValid(pack)) {
        std::printf("BinPacker::Fill() - ERROR! PackIsValid(pack) failed!\n");
        return;
    }
    // Pack's Clear resets fitTreeBuilt, so the first root of each Pack rebuilds the tree; later
    // roots reuse it with packed leaves already marked.
    if (!fitTreeBuilt || fitTreeCount != rects.size() || fitTreeRotation != allowRotation) {
        buildFitTree(allowRotation);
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
        const int32_t chosen = findFirstFit(packs[p]);
        // A node nothing fits stays a free leaf (id -1) and is not revisited.
        if (chosen < 0) {
            continue;
        }
        // Turns the rectangle when only the turned one fits.
        Fits(rects[chosen], packs[p], allowRotation);
        // Marking before the next search keeps findFirstFit from choosing the same rectangle
        // again.
        markPackedInFitTree(static_cast<size_t>(chosen));
        ++packedCount;
        Split(p, chosen);
        // The second child is pushed first so the first child's subtree is filled first, the same
        // pre-order that AddPackToArray emits.
        pending.push_back(packs[p].children[1]);
        pending.push_back(packs[p].children[0]);
    }
}

void BinPacker::Split(int32_t pack, int32_t rect)
{
    if (!PackIsValid(pack) || !RectIsValid(rect)) {
        std::printf("BinPacker::Split() - ERROR! PackIsValid(pack) && RectIsValid(rect) failed!\n");
        return;
    }
    // P is a copy because the push_backs below may move packs; node is taken by reference only
    // after them.
    const Rect P = packs[pack];
    Rect& R = rects[rect];

    // Two guillotine cuts of the space beside R at P's corner: A cuts vertically (a1 below R and
    // as wide as R, a2 right of R at full height), B horizontally (b1 right of R and as tall as R,
    // b2 below R at full width).
    const Rect a1 = freeNode(P.x, P.y + R.h, R.w, P.h - R.h);
    const Rect a2 = freeNode(P.x + R.w, P.y, P.w - R.w, P.h);
    const Rect b1 = freeNode(P.x + R.w, P.y, P.w - R.w, R.h);
    const Rect b2 = freeNode(P.x, P.y + R.h, P.w, P.h - R.h);

    const int64_t areaA1 = area(a1.w, a1.h), areaA2 = area(a2.w, a2.h);
    const int64_t areaB1 = area(b1.w, b1.h), areaB2 = area(b2.w, b2.h);

    Rect first, second;
    // The cut whose larger piece is larger wins, B on a tie, and that larger piece becomes
    // children[0]. Example: P 100x100, R 60x30: A gives 4200 and 4000, B gives 1200 and 7000, so B
    // is used with b2 (0,30,100,70) first and b1 (60,0,40,30) second.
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
    // The node itself becomes the placed rectangle: x and y stay, size, id and rotation become
    // R's, and the free space lives on only in its two children.
    Rect& node = packs[pack];
    node.children[0] = static_cast<int32_t>(packs.size()) - 2;
    node.children[1] = static_cast<int32_t>(packs.size()) - 1;
    node.w = R.w;
    node.h = R.h;
    node.id = R.id;
    node.rotated = R.rotated;
}

bool BinPacker::Fits(Rect& rect, const Rect& pack, bool allowRotation) const
{
    if (rect.w <= pack.w && rect.h <= pack.h) {
        return true;
    }
    if (allowRotation && rect.h <= pack.w && rect.w <= pack.h) {
        // The rectangle itself is changed: w and h swap and rotated flips, so Split sees the
        // turned size.
        std::swap(rect.w, rect.h);
        rect.rotated = !rect.rotated;
        return true;
    }
    return false;
}

void BinPacker::AddPackToArray(int32_t pack, std::vector<int32_t>& out) const
{
    if (!PackIsValid(pack)) {
        std::printf("BinPacker::AddPackToArray() - ERROR! PackIsValid(pack) failed!\n");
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
        // Free nodes are skipped; they have no children, since only Split sets children, on the
        // node it fills.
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

bool binPackRects(const std::vector<int32_t>& rects, std::vector<std::vector<int32_t>>& packs, int32_t packSize,
                  bool allowRotation)
{
    // A fresh packer each call, so no state carries over between calls.
    BinPacker packer;
    return packer.Pack(rects, packs, packSize, allowRotation);
}
