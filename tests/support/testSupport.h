#pragma once
// What every test program shares: capturing the engine's printed lines,
// temporary folders, small file helpers.

#include <string>
#include <vector>

namespace vxtest {

// Captures everything written to standard output (C stdio and std::cout alike,
// since the engine reports errors as printed lines) between construction and
// text() or destruction.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Stops capturing (once) and returns what was printed.
    std::string text();
    // True when the captured text contains the given line fragment.
    bool contains(const std::string& fragment) { return text().find(fragment) != std::string::npos; }

private:
    void stop();
    int savedFd = -1;
    int tmpFd = -1;
    bool stopped = false;
    std::string captured;
};

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return dir; }
    // path() + "/" + name
    std::string file(const std::string& name) const;

private:
    std::string dir;
};

std::string readFile(const std::string& path);
bool writeFile(const std::string& path, const std::string& data);
std::vector<unsigned char> readBytes(const std::string& path);

} // namespace vxtest
