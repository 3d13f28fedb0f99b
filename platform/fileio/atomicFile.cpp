/*
 * Writes a whole file through a temporary sibling. resolveWriteTarget follows symbolic links to
 * the file that will be replaced, and createTemporaryBeside opens a uniquely named file in that
 * file's folder. atomicFileWriter then streams bytes into the temporary file, and commit fsyncs
 * it, closes it and renames it over the target. The writer's descriptor is its state: -1 means it
 * never opened or has finished, and the destructor removes the temporary file only while it is
 * still open.
 */
#include "platform/fileio/atomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <random>

namespace {

// Beyond this many links the chain is taken as a loop, as the kernel does.
constexpr int kMaxLinkHops = 40;

// The text before the last slash: "a/b" gives "a" and "/b" gives "/". A bare "b" gives ".", so a
// joined path stays relative to the working folder.
std::string folderOfPath(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

bool refuse(const std::string& reason, std::string* errorText)
{
    if (errorText) *errorText = reason;
    return false;
}

} // namespace

bool resolveWriteTarget(const std::string& path, std::string& resolved, std::string* errorText)
{
    resolved = path;
    // Each pass follows one link, so a chain that is still a link after 41 passes ends in the loop
    // error.
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st;
        // lstat rather than stat, so that a link is seen as a link and not as the file it names.
        if (::lstat(resolved.c_str(), &st) != 0) {
            // a new file (or one behind a dangling link): written where it is named
            return errno == ENOENT ? true : refuse(resolved + ": " + std::strerror(errno), errorText);
        }
        if (S_ISREG(st.st_mode)) return true;
        if (!S_ISLNK(st.st_mode)) return refuse(resolved + " is not a regular file", errorText);
        // A link's st_size is the length of its text, and some file systems report 0, in which
        // case 255 is used. The extra byte lets the check below catch a link that grew since
        // lstat: n equal to the buffer size means the text may be cut short.
        std::string link(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(resolved.c_str(), &link[0], link.size());
        if (n < 0 || size_t(n) >= link.size()) return refuse(resolved + ": the link cannot be read", errorText);
        link.resize(size_t(n));
        // A relative link is read from the link's own folder: the link "../x" at "/a/b/f" gives
        // "/a/b/../x".
        resolved = link.empty() || link[0] == '/' ? link : folderOfPath(resolved) + "/" + link;
    }
    return refuse(path + ": too many levels of symbolic links", errorText);
}

bool isTemporaryBesideName(const std::string& fileName)
{
    const size_t digits = 8;
    const std::string mark = ".tmp";
    // The shortest match has 14 characters: the dot, one name character, ".tmp" and eight digits.
    // Only lowercase hex digits are accepted, as %08x writes them.
    if (fileName.size() < 1 + 1 + mark.size() + digits || fileName[0] != '.') return false;
    const size_t markAt = fileName.size() - digits - mark.size();
    if (fileName.compare(markAt, mark.size(), mark) != 0) return false;
    for (size_t i = fileName.size() - digits; i < fileName.size(); ++i) {
        const char c = fileName[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

int createTemporaryBeside(const std::string& targetPath, std::string& tmpName)
{
    tmpName.clear();
    if (targetPath.empty()) {
        return -1;
    }
    const size_t slash = targetPath.find_last_of('/');
    const std::string folder = folderOfPath(targetPath);
    const std::string base = slash == std::string::npos ? targetPath : targetPath.substr(slash + 1);
    // Created with 0666 so that a new file gets the mode the umask gives it
    // (mkstemp would make it 0600); a replaced file's mode is copied below.
    std::random_device entropy;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof(suffix), "%08x", static_cast<unsigned>(entropy()));
        const std::string name = folder + "/." + base + ".tmp" + suffix;
        // With O_EXCL a name already taken fails with EEXIST, and the loop draws another suffix.
        // Any other error ends the search at once.
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            tmpName = name;
        } else if (errno != EEXIST) {
            return -1;
        }
    }
    struct stat existing;
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file-type bits
    // of st_mode.
    if (fd >= 0 && ::stat(targetPath.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        ::fchmod(fd, existing.st_mode & 07777);
    }
    return fd;
}

atomicFileWriter::atomicFileWriter(const std::string& targetPath)
{
    // On failure fd stays -1, so isOpen is false and write and commit both return false.
    if (!resolveWriteTarget(targetPath, target, &error)) {
        std::cout << "atomicFileWriter - ERROR! Not written: " << error << std::endl;
        return;
    }
    fd = createTemporaryBeside(target, tmpName);
    if (fd < 0) error = "no temporary file could be made beside " + target + ": " + std::strerror(errno);
}

atomicFileWriter::~atomicFileWriter()
{
    // Reached with fd open only when commit never ran. commit sets fd to -1, so a renamed file is
    // never unlinked here.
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
    // ::write may store fewer bytes than asked, so the loop resumes at the remainder. EINTR
    // retries without counting as a failure.
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // failed stays set, so later writes and commit refuse, and a file with a gap is never
            // renamed into place.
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
    // The data reaches the disk before the name points at it. close runs even after a failed write
    // or fsync, and its own error also counts.
    bool ok = !failed && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    // From here on the destructor will neither close the descriptor again nor unlink a renamed
    // file.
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
