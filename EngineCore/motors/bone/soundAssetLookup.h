#pragma once
// What a sound motor needs of the project's sound assets: the file of an asset
// id. The asset manager itself lives with the game runtime, above the motors;
// it implements this so the motors can reach it without depending on it.

#include <string>

class soundAssetLookup {
public:
    virtual ~soundAssetLookup() = default;
    // The file name stored for the id, empty when no asset has it; with
    // fullPath, the file's path in the project folder, empty when no readable
    // file is there.
    virtual std::string getSoundFile(int id, bool fullPath) const = 0;
};
