#pragma once
// Wu's variance-minimising colour quantiser: reduces an RGBA image to at most a
// requested number of representative colours by greedy orthogonal bipartition
// of RGB space driven by cumulative colour moments, then maps any colour to the
// index of its representative.
//
// Colours are binned at 7 bits per channel: cell (R / 2 + 1, G / 2 + 1, B / 2 + 1)
// of a 129 x 129 x 129 grid whose index 0 on every axis is a border of zeros.
// The axes are red, green and blue in that order everywhere: histogram, boxes,
// labels and look-ups.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ColorQuant {

// Representative colours of one run: 4 bytes each in the order blue, green,
// red, 255.
class QuantResult {
public:
    explicit QuantResult(int colorCount);
    virtual ~QuantResult() = default;

    int getColorCount() const { return static_cast<int>(colors.size() / 4); }
    const unsigned char* getData() const { return colors.data(); }
    unsigned char* getData() { return colors.data(); }

private:
    std::vector<unsigned char> colors;
};

class WuColorQuant {
public:
    // Cells per axis including the zero border.
    static constexpr int kSide = 129;
    static constexpr size_t kCells = static_cast<size_t>(kSide) * kSide * kSide;

    // Allocates and zero-fills the moment and label arrays (about 88 MB); a
    // quantiser is meant to be kept and reused across runs.
    WuColorQuant();
    virtual ~WuColorQuant();
    WuColorQuant(const WuColorQuant&) = delete;
    WuColorQuant& operator=(const WuColorQuant&) = delete;

    // pixels: RGBA, 4 bytes a pixel, byteCount = 4 x pixel count; every pixel
    // counts whatever its alpha. colorCount is clamped to 1..256 (labels are
    // bytes). Replaces the previous result; the quantiser owns the one returned.
    QuantResult* buildPalette(const unsigned char* pixels, size_t byteCount, int colorCount);

    // Colour of a representative; an index outside the result gives the
    // colour of index 0; nothing is written before the first run.
    void getPaletteColor(int index, unsigned char& red, unsigned char& green, unsigned char& blue) const;

    // Index of the representative whose box holds the colour's cell; -1
    // before the first run.
    int getPaletteIndex(unsigned char red, unsigned char green, unsigned char blue) const;

    QuantResult* getResult() const { return result.get(); }

private:
    struct box {
        int r0, r1, g0, g1, b0, b1; // half-open (r0, r1] and so on
        int volume;
    };
    enum axis { axisRed, axisGreen, axisBlue };

    static size_t cellIndex(int r, int g, int b)
    {
        return static_cast<size_t>(r) * (kSide * kSide) + static_cast<size_t>(g) * kSide + static_cast<size_t>(b);
    }

    void histogram(const unsigned char* pixels, size_t pixelCount);
    void cumulativeMoments();
    template <typename T> T boxSum(const T* moment, const box& c) const;
    template <typename T> T bottomSum(const T* moment, const box& c, axis dir) const;
    template <typename T> T topSum(const T* moment, const box& c, axis dir, int pos) const;
    double variance(const box& c) const;
    double bestCut(const box& c, axis dir, int first, int last, int& cut, uint64_t wholeR, uint64_t wholeG,
                   uint64_t wholeB, uint64_t wholeW) const;
    bool cutBox(box& set1, box& set2) const;
    void markLabel(const box& c, unsigned char label);

    std::unique_ptr<uint64_t[]> weight;
    std::unique_ptr<uint64_t[]> sumRed;
    std::unique_ptr<uint64_t[]> sumGreen;
    std::unique_ptr<uint64_t[]> sumBlue;
    std::unique_ptr<double[]> sumSquares;
    std::unique_ptr<unsigned char[]> label;
    std::unique_ptr<QuantResult> result;
};

} // namespace ColorQuant
