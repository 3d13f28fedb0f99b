#include "platform/fileio/atomicFile.h"

#include "tests/support/testSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

mode_t linkMode(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

size_t entriesIn(const std::string& folder)
{
    size_t n = 0;
    for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it) ++n;
    return n;
}

} // namespace

// A write through a link replaces the file the link leads to, in that
// file's folder, and leaves the link a link; a chain and a dangling link
// are followed alike.
TEST(atomicFile, AWriteThroughALinkReplacesItsTargetAndKeepsTheLink)
{
    vxtest::TempDir dir;
    fs::create_directories(dir.file("real"));
    ASSERT_TRUE(vxtest::writeFile(dir.file("real/doc.txt"), "old"));
    fs::create_symlink("real/doc.txt", dir.file("near"));          // relative
    fs::create_symlink(dir.file("near"), dir.file("chain"));       // absolute, to a link
    fs::create_symlink("real/new.txt", dir.file("dangling"));      // nothing there yet

    const std::pair<const char*, const char*> cases[] = {
        {"near", "real/doc.txt"}, {"chain", "real/doc.txt"}, {"dangling", "real/new.txt"}};
    for (const auto& [link, file] : cases) {
        SCOPED_TRACE(link);
        const std::string text = std::string("through ") + link;
        ASSERT_TRUE(writeFileAtomically(dir.file(link), text));
        EXPECT_TRUE(S_ISLNK(linkMode(dir.file(link))));
        EXPECT_TRUE(S_ISREG(linkMode(dir.file(file))));
        EXPECT_EQ(vxtest::readFile(dir.file(file)), text);
    }
    // no temporary file left in either folder
    EXPECT_EQ(entriesIn(dir.path()), 4u);
    EXPECT_EQ(entriesIn(dir.file("real")), 2u);
}

// A target that is not a regular file is refused, with the reason, and stays
// what it was; so is a link to one and a loop of links.
TEST(atomicFile, ATargetThatIsNotARegularFileIsRefused)
{
    vxtest::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    fs::create_directories(dir.file("folder"));
    fs::create_symlink("/dev/null", dir.file("toDevice"));
    fs::create_symlink("loopB", dir.file("loopA"));
    fs::create_symlink("loopA", dir.file("loopB"));

    const char* const targets[] = {"pipe", "folder", "toDevice", "loopA"};
    for (const char* name : targets) {
        SCOPED_TRACE(name);
        const mode_t before = linkMode(dir.file(name));
        atomicFileWriter out(dir.file(name));
        EXPECT_FALSE(out.isOpen());
        EXPECT_FALSE(out.errorText().empty());
        EXPECT_FALSE(out.commit());
        EXPECT_FALSE(writeFileAtomically(dir.file(name), "data"));
        EXPECT_EQ(linkMode(dir.file(name)), before);
    }
    struct stat null {};
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    EXPECT_TRUE(S_ISCHR(null.st_mode));
    EXPECT_EQ(entriesIn(dir.path()), 5u);
}

TEST(atomicFile, TemporaryNamesAreRecognisedAndNothingElse)
{
    vxtest::TempDir dir;
    std::string tmpName;
    const int fd = createTemporaryBeside(dir.file("archive.data"), tmpName);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_TRUE(isTemporaryBesideName(fs::path(tmpName).filename().string())) << tmpName;
    const std::pair<const char*, bool> names[] = {
        {".tmp.qdf.tmp0123abcd", true}, {".x.tmpffffffff", true},   {"archive.data", false},
        {".archive.data", false},       {"a.tmp0123abcd", false},   {".a.tmp0123abc", false},
        {".a.tmp0123abcg", false},      {".a.tmp0123ABCD", false},  {".tmp01234567", false},
    };
    for (const auto& [name, expected] : names) EXPECT_EQ(isTemporaryBesideName(name), expected) << name;
}
