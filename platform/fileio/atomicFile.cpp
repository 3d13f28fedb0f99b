#include "platform/fileio/atomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

int createTemporaryBeside(const std::string& targetPath, std::string& tmpName)
{
    tmpName.clear();
    if (targetPath.empty()) {
        return -1;
    }
    const size_t slash = targetPath.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : targetPath.substr(0, slash));
    const std::string base = slash == std::string::npos ? targetPath : targetPath.substr(slash + 1);
    std::string pattern = folder + "/." + base + ".tmpXXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = ::mkstemp(buf.data());
    if (fd >= 0) {
        tmpName = buf.data();
        ::fchmod(fd, 0644);
    }
    return fd;
}

atomicFileWriter::atomicFileWriter(const std::string& targetPath) : target(targetPath)
{
    fd = createTemporaryBeside(target, tmpName);
}

atomicFileWriter::~atomicFileWriter()
{
    if (fd >= 0) {
        ::close(fd);
        ::unlink(tmpName.c_str());
    }
}

bool atomicFileWriter::write(const void* data, size_t size)
{
    if (fd < 0 || failed) {
        return false;
    }
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            failed = true;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool atomicFileWriter::commit()
{
    if (fd < 0) {
        return false;
    }
    bool ok = !failed && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    fd = -1;
    if (ok && std::rename(tmpName.c_str(), target.c_str()) == 0) {
        return true;
    }
    ::unlink(tmpName.c_str());
    return false;
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size)
{
    atomicFileWriter out(path);
    return out.isOpen() && out.write(data, size) && out.commit();
}
