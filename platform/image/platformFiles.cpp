/*
 * Finds files in the program's resources folder and creates folders. Every call to
 * getResourcePathString searches for the folder again through findResourceFolder. That search
 * takes VX_RESOURCE_DIR when it is set and not empty; otherwise it walks upward from the
 * executable's real path. createDirector builds a whole chain of folders and reports the outcome
 * on standard output.
 */
#include "platform/image/platformFiles.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

fs::path findResourceFolder()
{
    if (const char* dir = std::getenv("VX_RESOURCE_DIR")) {
        if (*dir) {
            return fs::path(dir);
        }
    }
    std::error_code ec;
    // /proc/self/exe is read as a link to get the executable's real path. When it cannot be read,
    // no folder is found and every look-up prints its warning.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return {};
    }
    for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
        fs::path candidate = dir / "resources";
        if (fs::is_directory(candidate, ec)) {
            return candidate;
        }
        // The parent of a root path is the root itself, so without this check the loop would never
        // end.
        if (dir == dir.root_path()) {
            break;
        }
    }
    return {};
}

} // namespace

std::string getResourcePathString(const std::string& name, const std::string& type)
{
    std::string fileName = type.empty() ? name : name + "." + type;
    fs::path folder = findResourceFolder();
    std::error_code ec;
    if (!name.empty() && !folder.empty()) {
        fs::path full = folder / fileName;
        if (fs::is_regular_file(full, ec)) {
            return full.string();
        }
    }
    std::cout << "getResourcePathString() - WARNING! No file found in resource! File is: " << name << std::endl;
    return std::string();
}

bool createDirector(const std::string& path)
{
    std::error_code ec;
    bool ok = !path.empty();
    if (ok && !fs::exists(path, ec)) {
        fs::create_directories(path, ec);
    }
    // Tested afterwards instead of trusting create_directories: a folder that already exists
    // counts as success, and a file at the path counts as failure.
    ok = ok && fs::is_directory(path, ec);
    if (!ok) {
        std::cout << "Error: Create folder failed " << path << std::endl;
        return false;
    }
    std::cout << "createDirector() - Created: " << path << std::endl;
    return true;
}
