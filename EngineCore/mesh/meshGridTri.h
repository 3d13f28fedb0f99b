#pragma once
// One triangle of the texture mesh grid: three point indices and the flag that
// says it covers the character.

#include <cstdint>

class meshGridTri {
public:
    // (-1, -1, -1), inactive: the state a triangle is read into
    meshGridTri() = default;
    meshGridTri(int32_t a, int32_t b, int32_t c, bool activeIn = false) : indices{a, b, c}, active(activeIn) {}
    virtual ~meshGridTri() = default;

    bool sameCorners(const meshGridTri& other) const
    {
        return indices[0] == other.indices[0] && indices[1] == other.indices[1] && indices[2] == other.indices[2];
    }

    int32_t indices[3] = {-1, -1, -1}; // into the owning grid's points, in triangle order
    bool active = false;
};
