#pragma once
// Whole-file writes that never leave a half-written or missing target: the
// data goes to a temporary file in the target's folder, is flushed, and is
// renamed over the target. A failed write leaves the old file as it was.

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

private:
    std::string target;
    std::string tmpName;
    int fd = -1;
    bool failed = false;
};

// Creates an empty file (mode 0644) with a unique name beside the target, in
// the same folder so a rename onto the target stays on one file system.
// Returns its open descriptor and sets tmpName, or -1 (tmpName empty).
int createTemporaryBeside(const std::string& targetPath, std::string& tmpName);

bool writeFileAtomically(const std::string& path, const void* data, size_t size);
inline bool writeFileAtomically(const std::string& path, const std::string& data)
{
    return writeFileAtomically(path, data.data(), data.size());
}
