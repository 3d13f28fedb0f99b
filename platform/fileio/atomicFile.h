#pragma once
// Whole-file writes that never leave a half-written or missing target: the
// data goes to a temporary file in the target's folder, is flushed, and is
// renamed over the target. A failed write leaves the old file as it was.
// The replaced file's permission bits carry over; a new file gets the ones
// the process's umask leaves of 0666.
//
// A target that is a symbolic link is written through: the file the link
// leads to is replaced (its temporary file lies in that file's folder) and
// the link stays. A target that exists and is not a regular file (a device,
// a pipe, a folder) is refused: renaming over it would replace the node.

#include <cstddef>
#include <string>

class atomicFileWriter {
public:
    explicit atomicFileWriter(const std::string& targetPath);
    // Discards the temporary file unless commit() succeeded.
    ~atomicFileWriter();
    atomicFileWriter(const atomicFileWriter&) = delete;
    atomicFileWriter& operator=(const atomicFileWriter&) = delete;

    bool isOpen() const { return fd >= 0; }
    bool write(const void* data, size_t size);
    // Flushes, closes and renames over the target; false (target untouched)
    // when any write or the rename failed.
    bool commit();
    // Why the writer could not open (empty while it is open).
    const std::string& errorText() const { return error; }

private:
    std::string target;
    std::string tmpName;
    std::string error;
    int fd = -1;
    bool failed = false;
};

// The file a write of path replaces: path itself, or the end of the chain of
// symbolic links it starts (which need not exist yet). False, with the reason,
// when that file exists and is not a regular file or the chain does not end.
bool resolveWriteTarget(const std::string& path, std::string& resolved, std::string* errorText = nullptr);

// Creates an empty file with a unique name beside the target, in the same
// folder so a rename onto the target stays on one file system. Its mode is
// the existing target's, or for a new file 0666 less the umask.
// Returns its open descriptor and sets tmpName, or -1 (tmpName empty).
int createTemporaryBeside(const std::string& targetPath, std::string& tmpName);

// True for a file name createTemporaryBeside makes: "." + the target's name
// + ".tmp" + eight hexadecimal digits.
bool isTemporaryBesideName(const std::string& fileName);

bool writeFileAtomically(const std::string& path, const void* data, size_t size);
inline bool writeFileAtomically(const std::string& path, const std::string& data)
{
    return writeFileAtomically(path, data.data(), data.size());
}
