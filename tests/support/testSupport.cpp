/*
 * Redirects standard output into an unlinked temporary file until stop restores it and reads the
 * file back, and makes and removes temporary folders; the file helpers read and write in binary
 * mode.
 */
#include "tests/support/testSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace vxtest {

StdoutCapture::StdoutCapture()
{
    // Flushing first keeps output printed before construction out of the capture.
    std::cout.flush();
    std::fflush(stdout);
    char name[] = "/tmp/vx_stdout_XXXXXX";
    tmpFd = mkstemp(name);
    if (tmpFd >= 0) {
        // Unlinked at once, the file vanishes when tmpFd is closed.
        unlink(name);
        savedFd = dup(STDOUT_FILENO);
        dup2(tmpFd, STDOUT_FILENO);
    }
}

StdoutCapture::~StdoutCapture()
{
    stop();
}

void StdoutCapture::stop()
{
    if (stopped) {
        return;
    }
    stopped = true;
    // Setup failed, so standard output was never redirected and nothing is captured.
    if (tmpFd < 0) {
        return;
    }
    // Buffered output must reach the file before the descriptor is swapped back.
    std::cout.flush();
    std::fflush(stdout);
    dup2(savedFd, STDOUT_FILENO);
    close(savedFd);
    off_t size = lseek(tmpFd, 0, SEEK_END);
    lseek(tmpFd, 0, SEEK_SET);
    if (size > 0) {
        captured.resize(static_cast<size_t>(size));
        ssize_t got = read(tmpFd, captured.data(), captured.size());
        // A failed read leaves the text empty; a short one trims it.
        captured.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    close(tmpFd);
}

std::string StdoutCapture::text()
{
    stop();
    return captured;
}

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "vx_test_XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    // On failure dir stays empty, and the destructor then removes nothing.
    if (mkdtemp(buf.data())) {
        dir = buf.data();
    }
}

TempDir::~TempDir()
{
    if (!dir.empty()) {
        std::error_code ec;
        // The error_code overload keeps removal failures from throwing out of the destructor.
        std::filesystem::remove_all(dir, ec);
    }
}

std::string TempDir::file(const std::string& name) const
{
    return dir + "/" + name;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool writeFile(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
    return static_cast<bool>(out);
}

std::vector<unsigned char> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace vxtest
