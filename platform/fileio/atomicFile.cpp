#include "platform/fileio/atomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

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
    // Created with 0666 so that a new file gets the mode the umask gives it
    // (mkstemp would make it 0600); a replaced file's mode is copied below.
    std::random_device entropy;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof(suffix), "%08x", static_cast<unsigned>(entropy()));
        const std::string name = folder + "/." + base + ".tmp" + suffix;
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            tmpName = name;
        } else if (errno != EEXIST) {
            return -1;
        }
    }
    struct stat existing;
    if (fd >= 0 && ::stat(targetPath.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        ::fchmod(fd, existing.st_mode & 07777);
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
