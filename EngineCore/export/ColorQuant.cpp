/*
 * Reduces an RGBA image to a small palette by Wu's method. histogram() bins each pixel into the
 * moment arrays, and cumulativeMoments() turns them in place into prefix sums, so boxSum,
 * bottomSum and topSum can get any box's totals from corner look-ups. buildPalette() then
 * repeatedly splits the box of largest variance at the cut that bestCut and cutBox choose. The
 * final boxes go into the shared label grid, and their mean colours go into result, which
 * getPaletteColor and getPaletteIndex read afterwards. Every run clears all arrays first, because
 * the prefix-sum pass overwrites the raw counts.
 */
#include "EngineCore/export/ColorQuant.h"

#include <algorithm>
#include <cstring>

namespace ColorQuant {

namespace {

// Byte values 254 and 255 both land on this top index: 255 / 2 + 1 = 128.
constexpr int kMaxAxis = WuColorQuant::kSide - 1; // 128 cells per axis after the border

} // namespace

// A negative count gives an empty result; each colour starts as four zero bytes, so colour bytes
// that buildPalette does not fill stay zero.
QuantResult::QuantResult(int colorCount) : colors(static_cast<size_t>(std::max(colorCount, 0)) * 4, 0) {}

WuColorQuant::WuColorQuant()
    : weight(new uint64_t[kCells]()),
      sumRed(new uint64_t[kCells]()),
      sumGreen(new uint64_t[kCells]()),
      sumBlue(new uint64_t[kCells]()),
      sumSquares(new double[kCells]()),
      label(new unsigned char[kCells]())
{
}

WuColorQuant::~WuColorQuant() = default;

void WuColorQuant::histogram(const unsigned char* pixels, size_t pixelCount)
{
    // The alpha byte p[3] is skipped. Example: pixel (200, 13, 255) goes to cell (101, 7, 128),
    // since 200 / 2 + 1 = 101 and 13 / 2 + 1 = 7 with integer division.
    for (size_t i = 0; i < pixelCount; ++i) {
        const unsigned char* p = pixels + i * 4;
        const unsigned r = p[0];
        const unsigned g = p[1];
        const unsigned b = p[2];
        const size_t cell = cellIndex(static_cast<int>(r / 2 + 1), static_cast<int>(g / 2 + 1),
                                      static_cast<int>(b / 2 + 1));
        weight[cell] += 1;
        sumRed[cell] += r;
        sumGreen[cell] += g;
        sumBlue[cell] += b;
        sumSquares[cell] += static_cast<double>(r * r + g * g + b * b);
    }
}

// In place: entry (r, g, b) becomes the sum over 1..r x 1..g x 1..b, built from
// a running line sum along blue and an area sum per blue column.
void WuColorQuant::cumulativeMoments()
{
    uint64_t areaW[kSide], areaR[kSide], areaG[kSide], areaB[kSide];
    double areaS[kSide];
    // The loops start at 1, so the zero border at index 0 is never written and serves as the empty
    // prefix; at r = 1 the read of (r - 1, g, b) reads that border.
    for (int r = 1; r <= kMaxAxis; ++r) {
        std::fill(areaW, areaW + kSide, 0);
        std::fill(areaR, areaR + kSide, 0);
        std::fill(areaG, areaG + kSide, 0);
        std::fill(areaB, areaB + kSide, 0);
        std::fill(areaS, areaS + kSide, 0.0);
        for (int g = 1; g <= kMaxAxis; ++g) {
            uint64_t lineW = 0, lineR = 0, lineG = 0, lineB = 0;
            double lineS = 0.0;
            for (int b = 1; b <= kMaxAxis; ++b) {
                const size_t here = cellIndex(r, g, b);
                const size_t below = here - static_cast<size_t>(kSide) * kSide; // (r - 1, g, b)
                lineW += weight[here];
                lineR += sumRed[here];
                lineG += sumGreen[here];
                lineB += sumBlue[here];
                lineS += sumSquares[here];
                areaW[b] += lineW;
                areaR[b] += lineR;
                areaG[b] += lineG;
                areaB[b] += lineB;
                areaS[b] += lineS;
                weight[here] = weight[below] + areaW[b];
                sumRed[here] = sumRed[below] + areaR[b];
                sumGreen[here] = sumGreen[below] + areaG[b];
                sumBlue[here] = sumBlue[below] + areaB[b];
                sumSquares[here] = sumSquares[below] + areaS[b];
            }
        }
    }
}

// Unsigned sums may wrap in the intermediate terms; the box total is never
// negative, so the wrapped arithmetic gives it exactly.
template <typename T> T WuColorQuant::boxSum(const T* m, const box& c) const
{
    // With the half-open bounds (r0, r1], the eight corner terms are inclusion-exclusion over the
    // prefix sums. Example: for the whole grid, (0, 128] on every axis, only the corner (128, 128,
    // 128) lies off the border, so the box total is the image total.
    return m[cellIndex(c.r1, c.g1, c.b1)] - m[cellIndex(c.r1, c.g1, c.b0)] - m[cellIndex(c.r1, c.g0, c.b1)] +
           m[cellIndex(c.r1, c.g0, c.b0)] - m[cellIndex(c.r0, c.g1, c.b1)] + m[cellIndex(c.r0, c.g1, c.b0)] +
           m[cellIndex(c.r0, c.g0, c.b1)] - m[cellIndex(c.r0, c.g0, c.b0)];
}

// The part of a box sum taken at the box's lower bound along dir (negated):
// the sum over (lower, p] is topSum(p) + bottomSum.
template <typename T> T WuColorQuant::bottomSum(const T* m, const box& c, axis dir) const
{
    switch (dir) {
    case axisRed:
        return -m[cellIndex(c.r0, c.g1, c.b1)] + m[cellIndex(c.r0, c.g1, c.b0)] + m[cellIndex(c.r0, c.g0, c.b1)] -
               m[cellIndex(c.r0, c.g0, c.b0)];
    case axisGreen:
        return -m[cellIndex(c.r1, c.g0, c.b1)] + m[cellIndex(c.r1, c.g0, c.b0)] + m[cellIndex(c.r0, c.g0, c.b1)] -
               m[cellIndex(c.r0, c.g0, c.b0)];
    case axisBlue:
    default:
        return -m[cellIndex(c.r1, c.g1, c.b0)] + m[cellIndex(c.r1, c.g0, c.b0)] + m[cellIndex(c.r0, c.g1, c.b0)] -
               m[cellIndex(c.r0, c.g0, c.b0)];
    }
}

// These are the four corner terms at position pos along dir, with the box's other bounds; at pos
// equal to the box's upper bound along dir, topSum plus bottomSum is the whole boxSum.
template <typename T> T WuColorQuant::topSum(const T* m, const box& c, axis dir, int pos) const
{
    switch (dir) {
    case axisRed:
        return m[cellIndex(pos, c.g1, c.b1)] - m[cellIndex(pos, c.g1, c.b0)] - m[cellIndex(pos, c.g0, c.b1)] +
               m[cellIndex(pos, c.g0, c.b0)];
    case axisGreen:
        return m[cellIndex(c.r1, pos, c.b1)] - m[cellIndex(c.r1, pos, c.b0)] - m[cellIndex(c.r0, pos, c.b1)] +
               m[cellIndex(c.r0, pos, c.b0)];
    case axisBlue:
    default:
        return m[cellIndex(c.r1, c.g1, pos)] - m[cellIndex(c.r1, c.g0, pos)] - m[cellIndex(c.r0, c.g1, pos)] +
               m[cellIndex(c.r0, c.g0, pos)];
    }
}

// Sum of squared distances of the box's pixels from their mean colour: the total of squares minus
// the squared channel sums divided by the pixel count.
double WuColorQuant::variance(const box& c) const
{
    const double r = static_cast<double>(boxSum(sumRed.get(), c));
    const double g = static_cast<double>(boxSum(sumGreen.get(), c));
    const double b = static_cast<double>(boxSum(sumBlue.get(), c));
    const double w = static_cast<double>(boxSum(weight.get(), c));
    return boxSum(sumSquares.get(), c) - (r * r + g * g + b * b) / w;
}

// Positions first .. last - 1; a part of weight 0 is no cut. The first
// position with the strictly largest score wins; cut stays -1 without one.
double WuColorQuant::bestCut(const box& c, axis dir, int first, int last, int& cut, uint64_t wholeR,
                             uint64_t wholeG, uint64_t wholeB, uint64_t wholeW) const
{
    const uint64_t baseR = bottomSum(sumRed.get(), c, dir);
    const uint64_t baseG = bottomSum(sumGreen.get(), c, dir);
    const uint64_t baseB = bottomSum(sumBlue.get(), c, dir);
    const uint64_t baseW = bottomSum(weight.get(), c, dir);
    double best = 0.0;
    cut = -1;
    for (int p = first; p < last; ++p) {
        const uint64_t lowR = baseR + topSum(sumRed.get(), c, dir, p);
        const uint64_t lowG = baseG + topSum(sumGreen.get(), c, dir, p);
        const uint64_t lowB = baseB + topSum(sumBlue.get(), c, dir, p);
        const uint64_t lowW = baseW + topSum(weight.get(), c, dir, p);
        if (lowW == 0) {
            continue;
        }
        const uint64_t highW = wholeW - lowW;
        if (highW == 0) {
            continue;
        }
        const double lr = static_cast<double>(lowR), lg = static_cast<double>(lowG), lb = static_cast<double>(lowB);
        const double hr = static_cast<double>(wholeR - lowR), hg = static_cast<double>(wholeG - lowG),
                     hb = static_cast<double>(wholeB - lowB);
        // The within-part squared distances of the two halves add up to the box's sum of squares
        // minus this score, so the largest score gives the split that leaves the least variance.
        const double score = (lr * lr + lg * lg + lb * lb) / static_cast<double>(lowW) +
                             (hr * hr + hg * hg + hb * hb) / static_cast<double>(highW);
        // best starts at 0, so only a positive score can set cut.
        if (score > best) {
            best = score;
            cut = p;
        }
    }
    return best;
}

bool WuColorQuant::cutBox(box& set1, box& set2) const
{
    const uint64_t wholeR = boxSum(sumRed.get(), set1);
    const uint64_t wholeG = boxSum(sumGreen.get(), set1);
    const uint64_t wholeB = boxSum(sumBlue.get(), set1);
    const uint64_t wholeW = boxSum(weight.get(), set1);
    int cutR = -1, cutG = -1, cutB = -1;
    const double maxR = bestCut(set1, axisRed, set1.r0 + 1, set1.r1, cutR, wholeR, wholeG, wholeB, wholeW);
    const double maxG = bestCut(set1, axisGreen, set1.g0 + 1, set1.g1, cutG, wholeR, wholeG, wholeB, wholeW);
    const double maxB = bestCut(set1, axisBlue, set1.b0 + 1, set1.b1, cutB, wholeR, wholeG, wholeB, wholeW);

    axis dir;
    // Red wins ties. Green or blue is chosen only with a score above red's, which is at least 0,
    // so those branches always have a cut; only the red branch can find none, and only when all
    // three scores are 0.
    if (maxR >= maxG && maxR >= maxB) {
        dir = axisRed;
        if (cutR < 0) {
            return false;
        }
    } else if (maxG >= maxB) {
        dir = axisGreen;
    } else {
        dir = axisBlue;
    }

    // set2 takes the upper part and set1 shrinks to the lower; the cut becomes set1's new upper
    // bound and set2's exclusive lower one. Example: red (0, 128] cut at 64 gives set1 (0, 64] and
    // set2 (64, 128].
    set2.r1 = set1.r1;
    set2.g1 = set1.g1;
    set2.b1 = set1.b1;
    switch (dir) {
    case axisRed:
        set2.r0 = set1.r1 = cutR;
        set2.g0 = set1.g0;
        set2.b0 = set1.b0;
        break;
    case axisGreen:
        set2.g0 = set1.g1 = cutG;
        set2.r0 = set1.r0;
        set2.b0 = set1.b0;
        break;
    case axisBlue:
        set2.b0 = set1.b1 = cutB;
        set2.r0 = set1.r0;
        set2.g0 = set1.g0;
        break;
    }
    set1.volume = (set1.r1 - set1.r0) * (set1.g1 - set1.g0) * (set1.b1 - set1.b0);
    set2.volume = (set2.r1 - set2.r0) * (set2.g1 - set2.g0) * (set2.b1 - set2.b0);
    return true;
}

void WuColorQuant::markLabel(const box& c, unsigned char value)
{
    for (int r = c.r0 + 1; r <= c.r1; ++r) {
        for (int g = c.g0 + 1; g <= c.g1; ++g) {
            // One memset per (r, g) row covers the b1 - b0 cells from b0 + 1. The boxes of one run
            // split the grid without overlap, so each cell gets the label of the one box that
            // holds it.
            std::memset(label.get() + cellIndex(r, g, c.b0 + 1), value, static_cast<size_t>(c.b1 - c.b0));
        }
    }
}

QuantResult* WuColorQuant::buildPalette(const unsigned char* pixels, size_t byteCount, int colorCount)
{
    colorCount = std::clamp(colorCount, 1, 256);
    // Cleared on every run: cumulativeMoments works in place, so counts from an earlier run would
    // otherwise be added on top.
    std::memset(weight.get(), 0, kCells * sizeof(uint64_t));
    std::memset(sumRed.get(), 0, kCells * sizeof(uint64_t));
    std::memset(sumGreen.get(), 0, kCells * sizeof(uint64_t));
    std::memset(sumBlue.get(), 0, kCells * sizeof(uint64_t));
    std::fill(sumSquares.get(), sumSquares.get() + kCells, 0.0);
    std::memset(label.get(), 0, kCells);

    // With null pixels the histogram stays empty, so no cut has weight on both sides. The first
    // cut fails, i drops back to 0, and the loop ends with one colour of zero BGR and alpha 255.
    if (pixels) {
        histogram(pixels, byteCount / 4);
    }
    cumulativeMoments();

    std::vector<box> boxes(static_cast<size_t>(colorCount));
    std::vector<double> vv(static_cast<size_t>(colorCount), 0.0);
    boxes[0] = {0, kMaxAxis, 0, kMaxAxis, 0, kMaxAxis, kMaxAxis * kMaxAxis * kMaxAxis};
    int next = 0;
    int made = colorCount;
    for (int i = 1; i < colorCount; ++i) {
        if (cutBox(boxes[static_cast<size_t>(next)], boxes[static_cast<size_t>(i)])) {
            const box& a = boxes[static_cast<size_t>(next)];
            const box& b = boxes[static_cast<size_t>(i)];
            vv[static_cast<size_t>(next)] = a.volume > 1 ? variance(a) : 0.0;
            vv[static_cast<size_t>(i)] = b.volume > 1 ? variance(b) : 0.0;
        } else {
            vv[static_cast<size_t>(next)] = 0.0;
            // A box that cannot be cut gets variance 0, so it is never picked again, and the
            // decrement makes the next pass fill slot i from another box.
            --i; // box i was not made; try again
        }
        next = 0;
        double largest = vv[0];
        for (int k = 1; k <= i; ++k) {
            if (vv[static_cast<size_t>(k)] > largest) {
                largest = vv[static_cast<size_t>(k)];
                next = k;
            }
        }
        // No box is left with positive variance, so the loop stops early with i + 1 boxes; after a
        // failed cut this excludes the slot that was never filled.
        if (largest <= 0.0) {
            made = i + 1;
            break;
        }
    }

    result = std::make_unique<QuantResult>(made);
    unsigned char* out = result->getData();
    for (int k = 0; k < made; ++k) {
        const box& c = boxes[static_cast<size_t>(k)];
        markLabel(c, static_cast<unsigned char>(k));
        const uint64_t w = boxSum(weight.get(), c);
        unsigned char* e = out + static_cast<size_t>(k) * 4;
        if (w > 0) {
            // Mean channel values, truncated by integer division and stored blue first. Example:
            // two pixels of red 10 and 13 in one box give 23 / 2 = 11.
            e[0] = static_cast<unsigned char>(boxSum(sumBlue.get(), c) / w);
            e[1] = static_cast<unsigned char>(boxSum(sumGreen.get(), c) / w);
            e[2] = static_cast<unsigned char>(boxSum(sumRed.get(), c) / w);
        }
        e[3] = 255;
    }
    return result.get();
}

void WuColorQuant::getPaletteColor(int index, unsigned char& red, unsigned char& green, unsigned char& blue) const
{
    if (!result || result->getColorCount() == 0) {
        return;
    }
    if (index < 0 || index >= result->getColorCount()) {
        index = 0;
    }
    const unsigned char* e = result->getData() + static_cast<size_t>(index) * 4;
    blue = e[0];
    green = e[1];
    red = e[2];
}

int WuColorQuant::getPaletteIndex(unsigned char red, unsigned char green, unsigned char blue) const
{
    if (!result) {
        return -1;
    }
    // Uses the same binning as histogram, so any colour, even one absent from the image, maps to
    // the label of the box that covers its cell.
    return label[cellIndex(red / 2 + 1, green / 2 + 1, blue / 2 + 1)];
}

} // namespace ColorQuant
