#pragma once
// Resource look-up and folder creation.

#include <string>

// Full path of <name>.<type> (or <name> when type is empty) in the program's
// resources folder. The folder is the environment variable VX_RESOURCE_DIR
// when set, else the first "resources" folder found beside the executable or
// in one of its parent folders. Prints
// "getResourcePathString() - WARNING! No file found in resource! File is: <name>"
// and returns an empty text when the file is not there.
std::string getResourcePathString(const std::string& name, const std::string& type);

// Creates the folder and every missing parent. Prints
// "createDirector() - Created: <path>" and returns true when the folder exists
// afterwards; prints "Error: Create folder failed <path>" and returns false
// otherwise (for example when a file is in the way).
bool createDirector(const std::string& path);
