/*
 * Tests archiverDoc, which keeps versions of a document in one archive file. The file holds a
 * 4-byte magic number, a 4-byte little-endian length of the text, then one FastLZ level-2 block of
 * compact JSON: a base text under BASE_KEY and a CHANGES object of dated, checksummed changes. A
 * save opens the archive against the document on disk, rewrites the document, then calls
 * addChange, which records the new text and rewrites the archive. restoreChange reads the archive,
 * checks a change's checksum and writes the change into the document. appendChangeToFile adds a
 * change without parsing the archive and must yield the same decoded text as a full read followed
 * by addChange. Printed messages are checked through captured stdout.
 */
#include "EngineCore/animation/archiverDoc.h"
#include "EngineCore/animation/engineUtil.h"
#include "platform/codec/fastlzCodec.h"
#include "tests/support/jsonTestSupport.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include "EngineCore/animation/json/rapidjsonConfig.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <sys/resource.h>

using VersionArchiver::archiverDoc;

namespace {

// The dir member is declared first, so it is constructed before the two path strings that are
// built from it.
struct project {
    vxtest::TempDir dir;
    std::string archive = dir.file("archive.data");
    std::string doc = dir.file("character.json");
};

// One project save: open the archive against the document on disk, then
// record the newly written document.
bool save(project& p, const std::string& newText, int limit = 15, std::time_t now = 0)
{
    archiverDoc a;
    a.setChangeLimit(limit);
    // A zero time leaves the archiver's own clock in place, so only tests that pass a time get
    // predictable change keys and dates.
    if (now != 0) a.setClock([now] { return now; });
    // openArchive must run before the document is rewritten, because it captures the text then on
    // disk. In the first test that text is {"v":1}, which becomes the base of the new archive.
    a.openArchive(p.archive, p.doc);
    vxtest::writeFile(p.doc, newText);
    return a.addChange(p.doc, p.archive);
}

std::vector<uint8_t> fileBytes(const std::string& path)
{
    return vxtest::readBytes(path);
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& b)
{
    vxtest::writeFile(path, std::string(b.begin(), b.end()));
}

int32_t int32At(const std::vector<uint8_t>& b, size_t at)
{
    // Assembles four bytes least significant first. For example, the header bytes 54,0,0,0 give
    // 54.
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}

// The archive file decoded by the codec alone, as another reader would.
std::string decodeArchiveText(const std::string& path)
{
    std::vector<uint8_t> b = fileBytes(path);
    // The buffer is sized from the length word and filled with 0x7f. If the decode comes up short,
    // the leftover bytes stay non-zero and cannot pass for the trailing NUL.
    std::string out(size_t(int32At(b, 4)), '\x7f');
    size_t written = 0;
    // The block starts after the 8-byte header. Both the status and the written count must match,
    // or the archive would not be readable by a plain FastLZ reader.
    EXPECT_EQ(fastlzDecompress(b.data() + 8, b.size() - 8, &out[0], out.size(), written), fastlzStatus::ok);
    EXPECT_EQ(written, out.size());
    return out;
}

std::string randomText(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string s(n, ' ');
    // The 90 characters run from '!' to 'z' and include the quote and backslash that JSON escapes.
    // Uniform draws make the text close to incompressible.
    for (auto& c : s) c = char('!' + rng() % 90);
    return s;
}

} // namespace

TEST(archiverDoc, FirstSaveCreatesBaseAndOneChange)
{
    project p;
    vxtest::writeFile(p.doc, "{\"v\":1}");
    vxtest::StdoutCapture out;
    ASSERT_TRUE(save(p, "{\"v\":2}"));
    std::string printed = out.text();
    EXPECT_NE(printed.find("archiverDoc::setNewBaseData() - Created new archive file at: " + p.archive),
              std::string::npos);
    EXPECT_NE(printed.find("archiverDoc::addChange() - Added change: "), std::string::npos);

    archiverDoc b;
    ASSERT_TRUE(b.readFile(p.archive));
    EXPECT_EQ(b.getBaseData(), "{\"v\":1}");
    ASSERT_EQ(b.getChangeDates().size(), 1u);
    EXPECT_EQ(b.getChangeData(0), "{\"v\":2}");
    // An index past the last change gives an empty string instead of failing.
    EXPECT_EQ(b.getChangeData(1), "");
}

TEST(archiverDoc, FileHoldsMagicLengthAndLevel2BlockOfCompactJson)
{
    project p;
    vxtest::writeFile(p.doc, "base");
    // The clock is fixed so that the change key, the DATE field and the checksum can all be
    // predicted exactly.
    ASSERT_TRUE(save(p, "first \"quoted\"", 15, 1765558826));

    std::vector<uint8_t> b = fileBytes(p.archive);
    ASSERT_GT(b.size(), 8u);
    EXPECT_EQ(int32At(b, 0), 54);
    EXPECT_EQ(fastlzBlockLevel(b.data() + 8, b.size() - 8), 2);

    std::string text = decodeArchiveText(p.archive);
    ASSERT_FALSE(text.empty());
    // The stored length counts a terminating NUL after the JSON. The next checks confirm that the
    // NUL is the only one and that the length word matches.
    EXPECT_EQ(text.back(), '\0');
    const std::string json = text.substr(0, text.size() - 1);
    EXPECT_EQ(size_t(int32At(b, 4)), json.size() + 1);
    EXPECT_EQ(json.find('\0'), std::string::npos);

    // dateText gives the 25-character asctime form ending in a newline. Inside the JSON that
    // newline appears as the escape \n in both the key and the DATE value.
    const std::string date = archiverDoc::dateText(1765558826);
    ASSERT_EQ(date.size(), 25u);
    EXPECT_EQ(date.back(), '\n');
    std::string dateJson = date.substr(0, 24) + "\\n";
    // Member order is fixed: BASE_KEY, then CHANGES; inside each change, CHANGE_DATA, DATE,
    // CHECKSUM. The checksum is the CRC-32 of the 14 unescaped bytes of the text.
    const std::string expected = "{\"BASE_KEY\":\"base\",\"CHANGES\":{\"Change_" + dateJson +
                                 "\":{\"CHANGE_DATA\":\"first \\\"quoted\\\"\",\"DATE\":\"" + dateJson +
                                 "\",\"CHECKSUM\":" + std::to_string(crc32Buffer("first \"quoted\"", 14)) + "}}}";
    EXPECT_EQ(json, expected);
}

TEST(archiverDoc, DateTextHasTheAsctimeForm)
{
    // Setting TZ to UTC makes the expected strings independent of the machine's zone. The setting
    // stays in force for the rest of the process.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(archiverDoc::dateText(1765558826), "Fri Dec 12 17:00:26 2025\n");
    // A one-digit day is padded with a space to width two, as asctime does.
    EXPECT_EQ(archiverDoc::dateText(1764669600), "Tue Dec  2 10:00:00 2025\n");
}

TEST(archiverDoc, SixteenthSaveWithLimit15EvictsTheOldest)
{
    project p;
    vxtest::writeFile(p.doc, "v0");
    // Clocks 1001 to 1015 give the 15 changes distinct keys, which exactly fills a limit of 15.
    for (int i = 1; i <= 15; ++i) ASSERT_TRUE(save(p, "v" + std::to_string(i), 15, 1000 + i));
    {
        archiverDoc a;
        ASSERT_TRUE(a.readFile(p.archive));
        ASSERT_EQ(a.getChangeDates().size(), 15u);
    }
    vxtest::StdoutCapture out;
    // The 16th save goes one over the limit, so the oldest change (v1) is dropped. That leaves v2
    // at index 0 and v16 at index 14, and the base stays v0.
    ASSERT_TRUE(save(p, "v16", 15, 2000));
    EXPECT_TRUE(out.contains("archiverDoc::addChange() - Change limit of: 15 exceeded! Removing earliest change."));

    archiverDoc a;
    ASSERT_TRUE(a.readFile(p.archive));
    ASSERT_EQ(a.getChangeDates().size(), 15u);
    EXPECT_EQ(a.getChangeData(0), "v2");
    EXPECT_EQ(a.getChangeData(14), "v16");
    EXPECT_EQ(a.getBaseData(), "v0");
}

TEST(archiverDoc, TwoChangesInOneSecondBothStayInOrder)
{
    project p;
    vxtest::writeFile(p.doc, "v0");
    ASSERT_TRUE(save(p, "first", 15, 5000));
    // The same clock gives both changes the same "Change_" key. The CHANGES object keeps the two
    // members with equal names, in insertion order, as the name comparison below shows.
    ASSERT_TRUE(save(p, "second", 15, 5000));

    archiverDoc a;
    ASSERT_TRUE(a.readFile(p.archive));
    std::vector<std::string> dates = a.getChangeDates();
    ASSERT_EQ(dates.size(), 2u);
    EXPECT_EQ(dates[0], dates[1]);
    EXPECT_EQ(a.getChangeData(0), "first");
    EXPECT_EQ(a.getChangeData(1), "second");
    const auto& changes = a.getDocument()["CHANGES"];
    EXPECT_STREQ(changes.MemberBegin()->name.GetString(), (changes.MemberBegin() + 1)->name.GetString());

    // removing the first keeps the second, not a swapped-in later one
    vxtest::writeFile(p.doc, "third");
    archiverDoc b;
    b.openArchive(p.archive, p.doc);
    ASSERT_TRUE(b.addChange(p.doc, p.archive));
    // At this point there are three changes, two of them sharing a key. Removing position 0 must
    // leave second and third in that order.
    b.removeChangeAt(0);
    EXPECT_EQ(b.getChangeData(0), "second");
    EXPECT_EQ(b.getChangeData(1), "third");
}

TEST(archiverDoc, RestoreWritesTheChosenChange)
{
    project p;
    vxtest::writeFile(p.doc, "v0");
    ASSERT_TRUE(save(p, "v1"));
    ASSERT_TRUE(save(p, "v2"));
    archiverDoc a;
    vxtest::StdoutCapture out;
    // A fresh archiverDoc reads the archive itself, so restoreChange needs no prior readFile.
    // Position 0 holds v1.
    ASSERT_TRUE(a.restoreChange(0, p.archive, p.doc));
    EXPECT_TRUE(out.contains("archiveDoc::restoreChange() - Restored an archive to: " + p.doc));
    EXPECT_EQ(vxtest::readFile(p.doc), "v1");
}

TEST(archiverDoc, TamperedChangeFailsItsChecksumAndLeavesTheDocument)
{
    project p;
    vxtest::writeFile(p.doc, "v0");
    ASSERT_TRUE(save(p, "the saved text"));
    {
        // alter the stored text, keep its checksum
        archiverDoc a;
        ASSERT_TRUE(a.readFile(p.archive));
        // getDocument returns a const reference. The const is cast away only so the test can edit
        // the parsed JSON in place.
        rapidjson::Document& d = const_cast<rapidjson::Document&>(a.getDocument());
        // Only the CHANGE_DATA of the first change is replaced; its CHECKSUM still describes the
        // old text.
        d["CHANGES"].MemberBegin()->value["CHANGE_DATA"].SetString("the altered text", d.GetAllocator());
        ASSERT_TRUE(a.writeArchiveFile(p.archive));
    }
    vxtest::writeFile(p.doc, "current document");
    archiverDoc a;
    vxtest::StdoutCapture out;
    EXPECT_FALSE(a.restoreChange(0, p.archive, p.doc));
    EXPECT_TRUE(out.contains("archiverDoc::restoreChange() - ERROR! Invalid checksum!"));
    EXPECT_EQ(vxtest::readFile(p.doc), "current document");
}

TEST(archiverDoc, RestoreRefusesAPositionWithoutAChange)
{
    project p;
    vxtest::writeFile(p.doc, "v0");
    ASSERT_TRUE(save(p, "v1"));
    vxtest::writeFile(p.doc, "current document");
    // The positions tried are 1 (one past the only change), 7 (far past) and -1 (negative). Each
    // is refused and the document is left untouched.
    for (int position : {1, 7, -1}) {
        archiverDoc a;
        vxtest::StdoutCapture out;
        EXPECT_FALSE(a.restoreChange(position, p.archive, p.doc));
        EXPECT_TRUE(out.contains("archiverDoc::restoreChange() - ERROR! No change at position: " +
                                 std::to_string(position)));
        EXPECT_EQ(vxtest::readFile(p.doc), "current document");
    }
    archiverDoc a;
    vxtest::StdoutCapture out;
    // A missing archive file is refused with its own message.
    EXPECT_FALSE(a.restoreChange(0, p.dir.file("missing.data"), p.doc));
    EXPECT_TRUE(out.contains("archiverDoc::restoreChange() - ERROR! Cannot read from archive file: "));
}

TEST(archiverDoc, AddChangeNeedsCurrentDataAndAReadableDocument)
{
    project p;
    // no document yet: the base and the current data are empty
    archiverDoc a;
    a.openArchive(p.archive, p.doc);
    vxtest::StdoutCapture out;
    // With no document on disk, openArchive captured nothing, so addChange has no current data to
    // record and fails.
    EXPECT_FALSE(a.addChange(p.doc, p.archive));
    EXPECT_TRUE(out.contains("archiverDoc::addChange() - ERROR! current_data is empty!"));

    vxtest::writeFile(p.doc, "v0");
    archiverDoc b;
    b.openArchive(p.archive, p.doc);
    vxtest::StdoutCapture out2;
    // The document path named here does not exist. The failure must leave the text captured by
    // openArchive and add no change.
    EXPECT_FALSE(b.addChange(p.dir.file("gone.json"), p.archive));
    EXPECT_TRUE(out2.contains("archiverDoc::addChange() - ERROR! Cannot read document file: "));
    EXPECT_EQ(b.getCurrentData(), "v0");
    EXPECT_TRUE(b.getChangeDates().empty());
}

TEST(archiverDoc, DamagedArchivesReadAsNoArchiveAndAreNotOverwritten)
{
    project p;
    vxtest::writeFile(p.doc, "v0");
    ASSERT_TRUE(save(p, "v1"));
    const std::vector<uint8_t> good = fileBytes(p.archive);

    // Returns a copy of the intact file with a little-endian 32-bit value written at the given
    // offset.
    auto withInt32 = [&](size_t at, int32_t v) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(uint32_t(v) >> (8 * i));
        return b;
    };
    struct damage {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // Dropping the last three bytes leaves the header intact but cuts the block short.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() - 3);
    // The length 255 times the block size plus one is refused before decoding; for a 30-byte
    // block, anything over 7650 does not fit. A length one short of the true one gets past that
    // check but fails the decode. Five bytes are not enough for the 8-byte header.
    std::vector<damage> cases = {
        {"wrong magic", withInt32(0, 55), "archiverDoc::readAllBytes: ERROR! Magic Key DOES NOT MATCH!"},
        {"gigabyte length", withInt32(4, 0x7fffffff), "does not fit the archive file!"},
        {"length beyond the block's reach", withInt32(4, int32_t(255 * (good.size() - 8) + 1)),
         "does not fit the archive file!"},
        {"length one short", withInt32(4, int32At(good, 4) - 1), "Compressed data is damaged!"},
        {"truncated block", truncated, "Compressed data is damaged!"},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 5), "Archive file is too short!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(p.archive, c.bytes);
        archiverDoc a;
        vxtest::StdoutCapture out;
        EXPECT_FALSE(a.readFile(p.archive));
        EXPECT_TRUE(out.contains(c.message)) << out.text();
        // A failed read leaves the document null rather than half filled.
        EXPECT_TRUE(a.getDocument().IsNull());

        // a save against the damaged archive records nothing and keeps the file
        archiverDoc s;
        s.openArchive(p.archive, p.doc);
        vxtest::writeFile(p.doc, "v2");
        // A save against a damaged archive must fail without rewriting the file. Restore fails
        // too, and the document keeps the v2 that the save wrote.
        EXPECT_FALSE(s.addChange(p.doc, p.archive));
        EXPECT_TRUE(fileBytes(p.archive) == c.bytes);
        EXPECT_FALSE(archiverDoc().restoreChange(0, p.archive, p.doc));
        EXPECT_EQ(vxtest::readFile(p.doc), "v2");
    }
    // a negative or zero length reads as empty without a message of its own
    writeBytes(p.archive, withInt32(4, -5));
    // Lengths of zero or below make readAllBytes return an empty string without printing a message
    // of their own.
    EXPECT_EQ(archiverDoc().readAllBytes(p.archive), "");
    writeBytes(p.archive, withInt32(4, 0));
    EXPECT_EQ(archiverDoc().readAllBytes(p.archive), "");
}

TEST(archiverDoc, ReadFailureKeepsTheEarlierContent)
{
    project p;
    vxtest::writeFile(p.doc, "v0");
    ASSERT_TRUE(save(p, "v1"));
    archiverDoc a;
    ASSERT_TRUE(a.readFile(p.archive));
    std::string other = p.dir.file("other.data");
    // This file has the right magic and claims 10 bytes, but its 2-byte block cannot decode to
    // them.
    writeBytes(other, {54, 0, 0, 0, 10, 0, 0, 0, 0x40, 0});
    vxtest::StdoutCapture out;
    EXPECT_FALSE(a.readFile(other));
    // The failed read of the second file keeps the content from the earlier successful read.
    EXPECT_EQ(a.getChangeData(0), "v1");
    // restore only trusts the file it was given
    EXPECT_FALSE(a.restoreChange(0, other, p.doc));
    EXPECT_EQ(vxtest::readFile(p.doc), "v1");
}

TEST(archiverDoc, ChecksumCoversTheFirstTwoMebibytes)
{
    std::string big = randomText(archiverDoc::checksumSpan + 100, 1);
    std::string changedTail = big;
    // The tail byte is always changed: it is set to whichever of 'a' and 'b' it is not.
    changedTail.back() = big.back() == 'a' ? 'b' : 'a';
    EXPECT_EQ(archiverDoc::computeChecksum(big), archiverDoc::computeChecksum(changedTail));
    // The checksum is a plain CRC-32 of at most checksumSpan bytes, so bytes past the span do not
    // affect it.
    EXPECT_EQ(archiverDoc::computeChecksum(big), crc32Buffer(big.data(), archiverDoc::checksumSpan));
    EXPECT_EQ(archiverDoc::computeChecksum(""), 0u);
    // 0xCBF43926 is the standard CRC-32 check value for the string "123456789". The empty string
    // gives 0.
    EXPECT_EQ(archiverDoc::computeChecksum("123456789"), 0xCBF43926u);
}

// A write that fails midway (here: the process may not grow a file past 64 KiB,
// as when the disk is full) leaves the old archive and the document whole.
TEST(archiverDoc, FailedWritesLeaveOldFilesWholeAndAreReported)
{
    project p;
    vxtest::writeFile(p.doc, "v0");
    ASSERT_TRUE(save(p, "v1"));
    const std::vector<uint8_t> before = fileBytes(p.archive);

    // an incompressible 200 KB change, stored while writes are unlimited
    project q;
    vxtest::writeFile(q.doc, "small");
    // The 200 KB change for project q is stored while writes are still unlimited, so restoring it
    // later must write 200 KB into q.doc.
    ASSERT_TRUE(save(q, randomText(200000, 2)));
    vxtest::writeFile(q.doc, "small");

    struct rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, going past RLIMIT_FSIZE makes the write fail with an error instead of
    // killing the test process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    archiverDoc a;
    a.openArchive(p.archive, p.doc);
    // An incompressible 200000-byte document makes the new archive larger than 64 KiB, so writing
    // it must fail partway.
    vxtest::writeFile(p.doc, randomText(200000, 3));
    bool added = true;
    bool restored = true;
    std::string printed;
    {
        vxtest::StdoutCapture out;
        added = a.addChange(p.doc, p.archive);
        restored = archiverDoc().restoreChange(0, q.archive, q.doc);
        printed = out.text();
    }
    // The limit and the signal handler are put back before any assertion, so later tests write
    // without the limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(added);
    EXPECT_NE(printed.find("archiverDoc::writeArchiveFile() - ERROR! Could not write archive file: " + p.archive),
              std::string::npos);
    // The failed archive write left the earlier archive byte for byte as it was.
    EXPECT_TRUE(fileBytes(p.archive) == before);
    EXPECT_FALSE(restored);
    EXPECT_NE(printed.find("archiverDoc::restoreChange() - ERROR! Could not write document file: " + q.doc),
              std::string::npos);
    // The failed restore left q.doc with its old text.
    EXPECT_EQ(vxtest::readFile(q.doc), "small");
}

TEST(archiverDoc, RemoveArchiveFileDeletesIt)
{
    project p;
    vxtest::writeFile(p.doc, "v0");
    ASSERT_TRUE(save(p, "v1"));
    archiverDoc a;
    a.removeArchiveFile(p.archive);
    EXPECT_FALSE(fileExists(p.archive));
    // Removing a file that is already gone is called again only to show that it does not stop the
    // test.
    a.removeArchiveFile(p.archive);
}

TEST(archiverDoc, RandomlyDamagedArchivesNeverCrashTheReader)
{
    project p;
    vxtest::writeFile(p.doc, "{\"base\": true}");
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(save(p, "{\"version\": " + std::to_string(i) + "}"));
    const std::vector<uint8_t> good = fileBytes(p.archive);
    std::mt19937 rng(77);
    for (int trial = 0; trial < 500; ++trial) {
        std::vector<uint8_t> b = good;
        // Each trial overwrites one to four bytes at random positions with random values. Every
        // fifth trial also truncates the file to a random length, possibly zero.
        const int flips = 1 + int(rng() % 4);
        for (int k = 0; k < flips; ++k) b[rng() % b.size()] = uint8_t(rng());
        if (trial % 5 == 0) b.resize(rng() % b.size());
        writeBytes(p.archive, b);
        vxtest::StdoutCapture quiet;
        archiverDoc a;
        if (a.readFile(p.archive)) {
            // whatever was read is a JSON object with a text base
            EXPECT_TRUE(a.getDocument().IsObject());
        }
        // The getters are called on whatever state the failed or successful read left, including a
        // null document.
        a.getChangeDates();
        a.getChangeData(0);
    }
}

namespace {

// An intact archive file (magic, length, one block) holding the text.
void writeArchiveText(const std::string& path, std::string json)
{
    // The NUL is part of the stored text and counted in the length word, as the archiver writes
    // it.
    json.push_back('\0');
    std::vector<uint8_t> bytes(8);
    const int32_t length = int32_t(json.size());
    for (int i = 0; i < 4; ++i) {
        bytes[i] = uint8_t(uint32_t(archiverDoc::archiveMagic) >> (8 * i));
        bytes[4 + i] = uint8_t(uint32_t(length) >> (8 * i));
    }
    // Level 2 is the block level the archiver itself writes, so only the JSON inside can make the
    // read fail.
    const std::vector<uint8_t> block = fastlzCompress(2, json.data(), json.size());
    bytes.insert(bytes.end(), block.begin(), block.end());
    writeBytes(path, bytes);
}

} // namespace

TEST(archiverDoc, HostileJsonInAnIntactBlockReadsAsNoArchive)
{
    project p;
    for (const auto& [what, text] : vxtest::hostileJsonTexts()) {
        SCOPED_TRACE(what);
        // Each hostile text from the support list is placed as the BASE_KEY value inside an
        // otherwise well-formed object.
        writeArchiveText(p.archive, "{\"BASE_KEY\":" + text + "}");
        archiverDoc a;
        vxtest::StdoutCapture out;
        EXPECT_FALSE(a.readFile(p.archive));
        EXPECT_FALSE(a.getReadError().empty());
    }
}

// A refused archive says why, in the printed line and in getReadError.
TEST(archiverDoc, RefusalsNameTheReason)
{
    project p;
    const struct {
        const char* what;
        std::string text;
        const char* reason;
    } cases[] = {
        {"two million levels deep", std::string(2000000, '[') + std::string(2000000, ']'),
         "JSON nested deeper than 1000 levels"},
        {"infinite number", "{\"BASE_KEY\":\"v\",\"x\":-2e308}", "number out of range at offset 20: -2e308"},
        {"cut short", "{\"BASE_KEY\":\"v\"", "JSON parse error: "},
        {"array", "[\"BASE_KEY\"]", "does not hold a JSON object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeArchiveText(p.archive, c.text);
        archiverDoc a;
        vxtest::StdoutCapture out;
        EXPECT_FALSE(a.readFile(p.archive));
        EXPECT_NE(a.getReadError().find(c.reason), std::string::npos) << a.getReadError();
        EXPECT_TRUE(out.contains(std::string("archiverDoc::readFile() - ERROR! ")));
        EXPECT_TRUE(out.contains(c.reason)) << out.text();
    }

    // An object without BASE_KEY parses but is refused as having no base document.
    writeArchiveText(p.archive, "{\"CHANGES\":{}}");
    archiverDoc a;
    EXPECT_FALSE(a.readFile(p.archive));
    EXPECT_NE(a.getReadError().find("no base document"), std::string::npos) << a.getReadError();
    EXPECT_FALSE(a.readFile(p.dir.file("none.data")));
    EXPECT_NE(a.getReadError().find("missing"), std::string::npos) << a.getReadError();
    writeArchiveText(p.archive, "{\"BASE_KEY\":\"v\"}");
    // A successful read clears the error left by the earlier failed reads.
    EXPECT_TRUE(a.readFile(p.archive));
    EXPECT_EQ(a.getReadError(), "");
}

// One archive kept open over many saves compresses only each new change; the
// file must still decode, with any FastLZ reader, to the whole text.
TEST(archiverDoc, AnArchiveKeptOpenOverManySavesWritesTheWholeText)
{
    project p;
    vxtest::writeFile(p.doc, "{\"version\":0}");
    archiverDoc a;
    // A limit of 4 means most of the 40 saves also evict a change.
    a.setChangeLimit(4);
    a.openArchive(p.archive, p.doc);
    for (int i = 1; i <= 40; ++i) {
        // texts long enough to hold matches, each unlike the one before
        std::string text = "{\"version\":" + std::to_string(i) + ",\"track\":[";
        // Each text holds 2000 numbers below 1000, about 8 KB in all. The term i * 31 shifts every
        // number from one save to the next.
        for (int k = 0; k < 2000; ++k) text += std::to_string((k * 7919 + i * 31) % 1000) + ",";
        text += "0],\"quote\":\"\\\"\"}";
        vxtest::writeFile(p.doc, text);
        vxtest::StdoutCapture quiet;
        ASSERT_TRUE(a.addChange(p.doc, p.archive));
        // After every save, the codec alone must decode the file to the compact JSON of the
        // in-memory document plus a NUL.
        ASSERT_TRUE(decodeArchiveText(p.archive) == vxtest::compactJson(a.getDocument()) + std::string(1, '\0')) << "save " << i;
    }
    archiverDoc reread;
    vxtest::StdoutCapture quiet;
    ASSERT_TRUE(reread.readFile(p.archive));
    EXPECT_EQ(reread.getChangeDates().size(), 4u);
    EXPECT_EQ(reread.getBaseData(), "{\"version\":0}");
    EXPECT_NE(reread.getChangeData(3).find("\"version\":40,"), std::string::npos);
}

namespace {

// Text of about `n` bytes that repeats itself, slightly changed, at distances
// from 20 to 60 kB: a compressed block of it holds near and far matches.
std::string repetitiveText(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string out;
    // The chunk length, between 20000 and 59999 characters, comes from rng; the chunk's content
    // comes from the seed.
    const std::string chunk = randomText(20000 + rng() % 40000, seed);
    while (out.size() < n) {
        std::string copy = chunk;
        // Twenty characters of each copy are changed, so repeats match closely but not fully.
        for (int k = 0; k < 20; ++k) copy[rng() % copy.size()] = char('!' + rng() % 90);
        out += copy;
    }
    out.resize(n);
    return out;
}

// An archive of a base and `changes` changes written in one block, as another
// writer of the format would (no piece boundaries to go by).
void writeOneBlockArchive(const std::string& path, const std::vector<std::string>& texts)
{
    rapidjson::Document doc(rapidjson::kObjectType);
    auto& a = doc.GetAllocator();
    doc.AddMember("BASE_KEY", rapidjson::Value(texts[0].c_str(), a), a);
    rapidjson::Value list(rapidjson::kObjectType);
    for (size_t i = 1; i < texts.size(); ++i) {
        rapidjson::Value change(rapidjson::kObjectType);
        change.AddMember("CHANGE_DATA", rapidjson::Value(texts[i].c_str(), a), a);
        // The dates are two seconds apart, so every change key is distinct.
        const std::string date = archiverDoc::dateText(std::time_t(1700000000 + 2 * i));
        change.AddMember("DATE", rapidjson::Value(date.c_str(), a), a);
        change.AddMember("CHECKSUM", archiverDoc::computeChecksum(texts[i]), a);
        list.AddMember(rapidjson::Value(("Change_" + date).c_str(), a), change, a);
    }
    doc.AddMember("CHANGES", list, a);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    doc.Accept(writer);
    // GetSize excludes the NUL that GetString ends with; adding one stores it, as the archiver
    // does.
    const std::vector<uint8_t> block = fastlzCompress(2, buffer.GetString(), buffer.GetSize() + 1);
    std::vector<uint8_t> file(8, 0);
    // The two header words are copied in host byte order.
    const int32_t words[2] = {archiverDoc::archiveMagic, int32_t(buffer.GetSize() + 1)};
    std::memcpy(file.data(), words, 8);
    file.insert(file.end(), block.begin(), block.end());
    writeBytes(path, file);
}

} // namespace

TEST(archiverDoc, AppendingToAnUnreadArchiveWritesWhatReadingItWholeWrites)
{
    // Change sizes below and above the farthest match, archives written in
    // one block or piece by piece, below, at and past the limit (one change
    // evicted), and the limit of one.
    struct appendCase {
        size_t changeSize;
        int changes;
        int limit;
        bool oneBlock;
    };
    const appendCase cases[] = {
        {300, 0, 15, true},      {300, 3, 15, true},      {300, 15, 15, true},   {300, 1, 1, true},
        {200000, 4, 15, true},   {200000, 5, 5, true},    {200000, 2, 1, true},  {200000, 6, 5, false},
        {90000, 3, 3, false},    {200000, 1, 15, false},
    };
    // A fixed clock gives the whole-read path and the append path the same key and date for the
    // new change.
    const std::time_t now = 1800000000;
    for (const appendCase& c : cases) {
        const std::string what = std::to_string(c.changeSize) + " bytes, " + std::to_string(c.changes) +
                                 " changes, limit " + std::to_string(c.limit) + (c.oneBlock ? ", one block" : ", pieces");
        project whole, direct;
        std::vector<std::string> texts;
        for (int i = 0; i <= c.changes; ++i) texts.push_back(repetitiveText(c.changeSize, uint32_t(7 + i)));
        if (c.oneBlock) {
            writeOneBlockArchive(whole.archive, texts);
        } else {
            vxtest::writeFile(whole.doc, texts[0]);
            // Pieces are saved with a limit of 100, so no change is evicted while the archive is
            // built. Their times come before now.
            for (int i = 1; i <= c.changes; ++i) ASSERT_TRUE(save(whole, texts[i], 100, now - 100 + i)) << what;
        }
        // Both projects start from the same archive bytes and the same new document.
        writeBytes(direct.archive, fileBytes(whole.archive));
        // The new text is 17 bytes longer than the earlier changes and is drawn from a seed none
        // of them used.
        const std::string next = repetitiveText(c.changeSize + 17, 99);
        vxtest::writeFile(whole.doc, next);
        vxtest::writeFile(direct.doc, next);

        archiverDoc reader;
        reader.setChangeLimit(c.limit);
        reader.setClock([now] { return now; });
        reader.openArchive(whole.archive, whole.doc);
        ASSERT_TRUE(reader.addChange(whole.doc, whole.archive)) << what;

        archiverDoc appender;
        appender.setChangeLimit(c.limit);
        appender.setClock([now] { return now; });
        ASSERT_TRUE(appender.appendChangeToFile(direct.doc, direct.archive)) << what;
        // The append works on the file alone, so getDocument stays null afterwards.
        EXPECT_TRUE(appender.getDocument().IsNull()) << what << ": the document stays unread";

        const std::string expected = decodeArchiveText(whole.archive);
        // The decoded texts must be equal; the compressed bytes may differ.
        ASSERT_EQ(decodeArchiveText(direct.archive), expected) << what;
        std::vector<uint8_t> bytes = fileBytes(direct.archive);
        EXPECT_EQ(fastlzBlockLevel(bytes.data() + 8, bytes.size() - 8), 2) << what;

        // The appended archive reads back, and its newest change restores.
        archiverDoc check;
        ASSERT_TRUE(check.readFile(direct.archive)) << what;
        const size_t dates = check.getChangeDates().size();
        // A save evicts at most one change. For example, 6 changes with a limit of 5 become 7, one
        // is evicted and 6 remain, while 3 changes with a limit of 15 become 4.
        EXPECT_EQ(dates, size_t(c.changes >= c.limit ? c.changes : c.changes + 1)) << what;
        // The last index holds the newest change, which must restore to exactly the appended text.
        ASSERT_TRUE(check.restoreChange(int(dates) - 1, direct.archive, direct.doc)) << what;
        EXPECT_EQ(vxtest::readFile(direct.doc), next) << what;
    }
}

TEST(archiverDoc, AppendingLeavesArchivesOfAnotherShapeToTheWholeRead)
{
    // Each of these is refused by the direct append, and the file is left
    // byte for byte as it was.
    const std::string text = "{\"a\":1}";
    // Builds an intact header and a level-2 block around the given JSON and its NUL.
    auto compact = [](const std::string& json) {
        std::vector<uint8_t> block = fastlzCompress(2, json.c_str(), json.size() + 1);
        std::vector<uint8_t> file(8, 0);
        const int32_t words[2] = {archiverDoc::archiveMagic, int32_t(json.size() + 1)};
        std::memcpy(file.data(), words, 8);
        file.insert(file.end(), block.begin(), block.end());
        return file;
    };
    std::vector<uint8_t> level1 = compact("{\"BASE_KEY\":\"x\",\"CHANGES\":{}}");
    // The header from compact is kept, since its length fits the same text. The level-2 block is
    // replaced with a level-1 block of that text.
    level1.resize(8);
    const std::string levelOneText = "{\"BASE_KEY\":\"x\",\"CHANGES\":{}}";
    const std::vector<uint8_t> levelOneBlock = fastlzCompress(1, levelOneText.c_str(), levelOneText.size() + 1);
    level1.insert(level1.end(), levelOneBlock.begin(), levelOneBlock.end());
    std::vector<uint8_t> damaged = compact("{\"BASE_KEY\":\"x\",\"CHANGES\":{}}");
    // Flipping bits in the last block byte leaves the header valid and damages only the block.
    damaged.back() ^= 0x55;
    const std::pair<const char*, std::vector<uint8_t>> files[] = {
        {"white space", compact("{\"BASE_KEY\":\"x\", \"CHANGES\":{}}")},
        {"members in another order", compact("{\"CHANGES\":{},\"BASE_KEY\":\"x\"}")},
        {"a third member", compact("{\"BASE_KEY\":\"x\",\"CHANGES\":{},\"MORE\":1}")},
        {"a change that is not an object", compact("{\"BASE_KEY\":\"x\",\"CHANGES\":{\"c\":3}}")},
        {"a nested array", compact("{\"BASE_KEY\":\"x\",\"CHANGES\":{\"c\":{\"DATE\":[1]}}}")},
        {"a bad escape", compact("{\"BASE_KEY\":\"x\\q\",\"CHANGES\":{}}")},
        {"an escape the writer does not write", compact("{\"BASE_KEY\":\"\\u0041\",\"CHANGES\":{}}")},
        {"a number the writer does not write",
         compact("{\"BASE_KEY\":\"x\",\"CHANGES\":{\"c\":{\"DATE\":\"d\",\"CHECKSUM\":1e3}}}")},
        {"text after the end", compact("{\"BASE_KEY\":\"x\",\"CHANGES\":{}}x")},
        {"a level-1 block", level1},
        {"a damaged block", damaged},
        {"a short file", std::vector<uint8_t>(6, 54)},
    };
    for (const auto& f : files) {
        project p;
        vxtest::writeFile(p.doc, text);
        writeBytes(p.archive, f.second);
        archiverDoc a;
        EXPECT_FALSE(a.appendChangeToFile(p.doc, p.archive)) << f.first;
        // Each of these files is refused by the append and left unchanged.
        EXPECT_EQ(fileBytes(p.archive), f.second) << f.first;
    }
}

TEST(archiverDoc, AnAppendPreparedAheadReadsTheFileAgainWhenAnotherWriterReplacedIt)
{
    project whole, direct;
    const std::time_t now = 1800000000;
    writeOneBlockArchive(direct.archive, {"base", "one"});
    archiverDoc appender;
    appender.setClock([now] { return now; });
    // prepareAppend is run against the first file before it is replaced.
    ASSERT_TRUE(appender.prepareAppend(direct.archive));
    // another writer's archive, with one change more, replaces the file
    std::remove(direct.archive.c_str());
    writeOneBlockArchive(direct.archive, {"base", "one", "two"});
    writeBytes(whole.archive, fileBytes(direct.archive));
    vxtest::writeFile(direct.doc, "three");
    vxtest::writeFile(whole.doc, "three");
    ASSERT_TRUE(appender.appendChangeToFile(direct.doc, direct.archive));

    archiverDoc reader;
    reader.setClock([now] { return now; });
    reader.openArchive(whole.archive, whole.doc);
    ASSERT_TRUE(reader.addChange(whole.doc, whole.archive));
    // The append must use the replacing file; the result equals a full read and addChange of that
    // file.
    EXPECT_EQ(decodeArchiveText(direct.archive), decodeArchiveText(whole.archive));
}
