#pragma once
// The change archive of a project: the character document as it was when the
// archive was created (the base) and up to a limit of later versions (the
// changes), each with its date and CRC-32, in one compressed file.
//
// File layout of "archive.data" (little-endian):
//   0  int32  magic, always 54
//   4  int32  length of the JSON text + 1 (its terminating zero is compressed too)
//   8  ...    one FastLZ level-2 block of the JSON text and its zero
// JSON (compact, members in this order):
//   {"BASE_KEY": text, "CHANGES": {"Change_<date>": {"CHANGE_DATA": text,
//    "DATE": "<asctime text>\n", "CHECKSUM": crc32}, ...}}  (oldest change first;
//   two changes within one second share their member name and both stay)

#include "EngineCore/animation/json/rapidjsonConfig.h"

#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VersionArchiver {

class archiverDoc {
public:
    static constexpr int32_t archiveMagic = 54;
    // CRC-32 covers at most this many leading bytes of a change's text
    static constexpr size_t checksumSpan = 2097152;
    // Hard cap on the stored length an archive may claim: beyond it the file is
    // taken as damaged rather than sizing an allocation from it.
    static constexpr size_t maxArchiveLength = size_t(1) << 30;

    archiverDoc();
    virtual ~archiverDoc();
    archiverDoc(const archiverDoc&) = delete;
    archiverDoc& operator=(const archiverDoc&) = delete;

    void setChangeLimit(int32_t n) { changeLimit = n; }
    int32_t getChangeLimit() const { return changeLimit; }

    void openArchive(const std::string& archivePath, const std::string& documentPath);
    // False when the archive file could not be written.
    bool setNewBaseData(const std::string& documentPath, const std::string& archivePath);
    bool readFile(const std::string& archivePath);
    // Why the last readFile or readAllBytes refused the file ("the archive
    // file is missing", the JSON parser's reason, ...); empty after a read
    // that succeeded.
    const std::string& getReadError() const { return readError; }
    // The JSON text of the archive file (without its terminating zero); empty
    // when the file is missing, too short, of another magic, claims an
    // impossible length or holds a damaged block.
    std::string readAllBytes(const std::string& archivePath);
    // Written through a temporary file and a rename: a failed write leaves the
    // old archive whole and returns false.
    bool writeArchiveFile(const std::string& archivePath);
    // True when the change was recorded and the archive written.
    bool addChange(const std::string& documentPath, const std::string& archivePath);
    // addChange straight into the archive file, for an archive this object
    // has not read: the file's block is decoded once to find the changes
    // (the oldest goes at the limit) and written again from its own
    // compressed pieces, re-compressing only the text around the cuts and the
    // new change, without building a document of every change. Takes only the
    // compact layout this class writes in a level-2 block; anything else, and
    // a failed write, returns false with the file as it was (the caller then
    // reads the archive whole). This object's document is left alone.
    bool appendChangeToFile(const std::string& documentPath, const std::string& archivePath);
    // The read half of appendChangeToFile, done ahead (while the document a
    // new archive would start from is still there): false when the file
    // cannot be taken that way. The append reads the file again when it has
    // changed since.
    bool prepareAppend(const std::string& archivePath);
    bool restoreChange(int position, const std::string& archivePath, const std::string& documentPath);
    std::vector<std::string> getChangeDates() const;
    std::string getChangeData(int position) const;
    void removeChangeAt(int position);
    void removeArchiveFile(const std::string& path);
    static uint32_t computeChecksum(const std::string& text);

    // Compresses every piece of the archive's text that a write would
    // compress, without writing: done ahead (on another thread, before the
    // archive is shared), it leaves the next write only the new change.
    void preparePieces();

    const rapidjson::Document& getDocument() const { return document; }
    const std::string& getBaseData() const { return baseData; }
    const std::string& getCurrentData() const { return currentData; }
    // The source of "now" for change dates (the system clock by default).
    void setClock(std::function<std::time_t()> source) { clock = std::move(source); }
    // The asctime form of a local time, line end included: "Sat Dec 12 17:00:26 2026\n".
    static std::string dateText(std::time_t t);

private:
    // The archive text in pieces, each compressed on its own into a FastLZ
    // block: the head ({"BASE_KEY":...,"CHANGES":{), every change member,
    // the commas between them and the tail (}} and the terminating zero).
    // Blocks of consecutive pieces join into one block of the whole text, so a
    // write compresses only the pieces it has not compressed before. The
    // change blocks follow the changes by position: addChange and
    // removeChangeAt keep them in step, anything else that replaces the
    // document drops them.
    bool hasPieceLayout() const;
    bool writePieces(const std::string& archivePath);
    void compressPieces();
    void dropPieces();
    void compactDocument();

    const rapidjson::Value* changeAt(int position) const;
    size_t estimatedTextSize() const;
    rapidjson::Value* changesObject();
    const rapidjson::Value* changesObject() const;

    rapidjson::Document document;
    std::string baseData;
    std::string currentData;
    int32_t changeLimit = 15;
    std::function<std::time_t()> clock;
    // set by readFile when its call replaced the document with the file's content
    bool documentFromFile = false;
    std::string readError;
    // Prints "archiverDoc::<where> ERROR! <reason>" and keeps the reason in
    // readError.
    void refuseRead(const char* where, const std::string& reason);
    struct compressedPiece {
        std::vector<uint8_t> block; // empty: not compressed yet
        size_t plainLength = 0;
    };
    compressedPiece headPiece;
    std::deque<compressedPiece> changePieces;
    bool piecesInStep = false;
    // the file prepareAppend read
    struct appendSource;
    std::unique_ptr<appendSource> appendRead;
};

} // namespace VersionArchiver
