#pragma once
// One triangle of the texture mesh grid: three point indices and the flag that
// says it covers the character. Held by value and copied freely; saved as a
// data node of type "meshGridTri" with "indices" and "active".

#include "EngineCore/animation/json/dataExSerialize.h"

#include <cstdint>

class meshGridTri : public dataExSerialize::dataNode {
public:
    // (-1, -1, -1), inactive: the state a triangle is read into
    meshGridTri() = default;
    meshGridTri(int32_t a, int32_t b, int32_t c, bool activeIn = false) : indices{a, b, c}, active(activeIn) {}
    ~meshGridTri() override = default;
    // Copies the corners, the flag and the node's name and type; the JSON
    // value is rebuilt at every save and is not copied.
    meshGridTri(const meshGridTri& other);
    meshGridTri& operator=(const meshGridTri& other);

    bool sameCorners(const meshGridTri& other) const
    {
        return indices[0] == other.indices[0] && indices[1] == other.indices[1] && indices[2] == other.indices[2];
    }

    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    // Reads "indices" (the first three elements) and "active".
    void dataRead(rapidjson::Document& doc, const rapidjson::Value& value) override;

    int32_t indices[3] = {-1, -1, -1}; // into the owning grid's points, in triangle order
    bool active = false;
};
