#pragma once
// The flat binary file ("_character_data.bytes"): the runtime character file
// converted member by member into a FlatBuffers buffer (schema
// runtimeCharacterFlat.fbs, root RootData, no file identifier), so game
// engines can read it in place. It is made from the JSON text just written,
// so it holds exactly the numbers of that text (four-decimal rounding
// included), each narrowed to a 32-bit float.

#include <string>

// Converts the runtime JSON at jsonPath and writes the buffer to flatPath
// (replaced as a whole, never left half-written). On success prints
// "Serialized Flat Binary File to: <path> with file size of: <n> bytes." and
// returns true. A JSON without "mesh", "skeleton" or "animation" prints
// "Error: Invalid Input Vellix JSON!" on standard error; an unreadable file,
// a member of the wrong kind, or a file that cannot be written prints its
// reason there; each returns false and writes nothing.
bool exportFlatBinary(const std::string& jsonPath, const std::string& flatPath);
