/*
 * Keeps a version archive of a document: a JSON object with the base text under BASE_KEY and a
 * CHANGES object whose members each hold CHANGE_DATA, DATE and CHECKSUM. On disk it is an 8-byte
 * little-endian header (the magic, then the decoded length including a final zero byte) followed
 * by one FastLZ level-2 block. readFile decodes and parses the file into the rapidjson document,
 * and addChange adds a member, removes the earliest when changeLimit is reached, and rewrites the
 * file. When the document has the two-member layout, the file is written from compressed pieces
 * cached per member, which removeChangeAt and addChange keep in step with CHANGES.
 * appendChangeToFile works without parsing: prepareAppend decodes and scans the file, and the
 * append splices new compressed bytes into the old block.
 */
#include "EngineCore/animation/archiverDoc.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/json/jsonParse.h"
#include "platform/codec/fastlzCodec.h"
#include "platform/fileio/atomicFile.h"


#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>
#include <sys/stat.h>

namespace VersionArchiver {

namespace {

// Writes the lowest byte first, so 0x12345678 becomes 78 56 34 12; a negative value keeps its
// two's-complement bits through the unsigned cast.
void putInt32(std::vector<uint8_t>& out, int32_t v)
{
    const uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) {
        out.push_back(uint8_t(u >> (8 * i)));
    }
}

// Reads the four bytes at p, which the caller must make sure exist. Each byte goes through uint8_t
// so that a negative char cannot spread set bits into the higher bytes.
int32_t getInt32(const char* p)
{
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) {
        u |= uint32_t(uint8_t(p[i])) << (8 * i);
    }
    return int32_t(u);
}


// A change member's value as addChange records it.
rapidjson::Value makeChange(const std::string& text, const std::string& date, uint32_t checksum,
                            rapidjson::Document::AllocatorType& a)
{
    // The strings are copied into the allocator. The checksum is written as an unsigned integer,
    // whose largest value, 4294967295, has ten digits, the most that skipScalar accepts.
    rapidjson::Value change(rapidjson::kObjectType);
    change.AddMember("CHANGE_DATA", rapidjson::Value(text.data(), rapidjson::SizeType(text.size()), a), a);
    change.AddMember("DATE", rapidjson::Value(date.data(), rapidjson::SizeType(date.size()), a), a);
    change.AddMember("CHECKSUM", rapidjson::Value(checksum), a);
    return change;
}

constexpr size_t npos = std::string::npos;

// The first position from i on that holds a quote, a backslash or a control
// character (text.size() when none does): the texts of an archive are long,
// sixteen bytes at a time.
size_t nextSpecial(const std::string& text, size_t i)
{
    const size_t n = text.size();
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control = _mm_set1_epi8(0x1f);
    // Only whole 16-byte windows are tested here; the bytes left over go to the byte loop below.
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        // The control test keeps bytes whose unsigned maximum with 0x1f is 0x1f, that is bytes up
        // to 0x1f. For 0x0a the maximum is 0x1f, a hit; for 0x41 it is 0x41, no hit. Bytes from
        // 0x80 up never count.
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                         _mm_cmpeq_epi8(_mm_max_epu8(v, control), control));
        const int mask = _mm_movemask_epi8(hit);
        // The lowest set bit of the mask is the earliest matching byte in the window.
        if (mask != 0) return i + size_t(__builtin_ctz(unsigned(mask)));
    }
#endif
    for (; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\' || c < 0x20) return i;
    }
    return n;
}

// Just past the JSON string at text[i], or npos when there is none or it is
// not written the way rapidjson's writer writes strings (its escapes only:
// \" \\ \b \f \n \r \t and \u00XX for the other control characters), so
// that a text kept as it is reads and writes back to the same bytes.
size_t skipString(const std::string& text, size_t i)
{
    const size_t n = text.size();
    if (i >= n || text[i] != '"') return npos;
    for (++i; i < n; ++i) {
        // Jumps over the ordinary bytes; from here on, the position holds a quote, a backslash or
        // a control character.
        i = nextSpecial(text, i);
        if (i >= n) return npos;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"') return i + 1;
        // A raw control character is not allowed inside a JSON string.
        if (c < 0x20) return npos;
        if (c != '\\') continue;
        if (++i >= n) return npos;
        const char e = text[i];
        if (e == 'u') {
            if (n - i < 5 || text.compare(i + 1, 2, "00") != 0 || (text[i + 3] != '0' && text[i + 3] != '1')) {
                return npos;
            }
            const char* hex = "0123456789ABCDEF";
            // Only uppercase hex digits are found. strchr also matches the string's own
            // terminator, so the NUL check turns away a zero byte in the text.
            const char* digit = std::strchr(hex, text[i + 4]);
            if (!digit || *digit == '\0') return npos;
            const int code = (text[i + 3] - '0') * 16 + int(digit - hex);
            if (code == 8 || code == 9 || code == 10 || code == 12 || code == 13) return npos;
            // This lands on the last hex digit; the loop's increment then moves past it.
            i += 4;
        } else if (e == '\0' || !std::strchr("\"\\bfnrt", e)) {
            return npos;
        }
    }
    // The text ended before a closing quote.
    return npos;
}

// Just past the string, literal or number at text[i]; npos for anything else
// (a change holds no nested object or array). Numbers are taken only as the
// writer writes a checksum: an unsigned integer of at most ten digits.
size_t skipScalar(const std::string& text, size_t i)
{
    if (i >= text.size()) return npos;
    if (text[i] == '"') return skipString(text, i);
    for (const char* literal : {"true", "false", "null"}) {
        // The literals are matched as prefixes; the caller's next check, a comma or a brace,
        // rejects anything that runs on after them.
        if (text.compare(i, std::strlen(literal), literal) == 0) return i + std::strlen(literal);
    }
    size_t end = i;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    const size_t digits = end - i;
    // There is no sign, fraction or exponent, and a leading zero is allowed only for 0 itself. So
    // 0 and 4294967295 pass, while 01, -1 and 12345678901 do not.
    return digits == 0 || digits > 10 || (digits > 1 && text[i] == '0') ? npos : end;
}

// Where the changes lie in an archive's compact JSON text.
struct archiveLayout {
    size_t headEnd = 0;               // just past {"BASE_KEY":...,"CHANGES":{
    std::vector<size_t> memberStarts; // each change member's name
    size_t changesEnd = 0;            // the } closing CHANGES
    size_t datedChanges = 0;          // changes with a DATE string, as getChangeDates counts them
};

// i moves only when the text matches; on a mismatch it is left where it was.
bool expect(const std::string& text, size_t& i, const char* what)
{
    const size_t length = std::strlen(what);
    if (text.compare(i, length, what) != 0) return false;
    i += length;
    return true;
}

// The layout of exactly {"BASE_KEY":"...","CHANGES":{"name":{"key":scalar,...},...}}
// with no white space: what this class and rapidjson's compact writer make.
bool scanLayout(const std::string& text, archiveLayout& layout)
{
    size_t i = 0;
    // The base value must be a string written the way skipString accepts.
    if (!expect(text, i, "{\"BASE_KEY\":") || (i = skipString(text, i)) == npos ||
        !expect(text, i, ",\"CHANGES\":{")) {
        return false;
    }
    layout.headEnd = i;
    while (i < text.size() && text[i] != '}') {
        // Members after the first need a comma, which is skipped before the member's start is
        // recorded, so memberStarts[k] points at the name's opening quote.
        if (!layout.memberStarts.empty() && !expect(text, i, ",")) return false;
        layout.memberStarts.push_back(i);
        if ((i = skipString(text, i)) == npos || !expect(text, i, ":{")) return false;
        // Only the first DATE counts, as a member look-up finds it.
        bool dated = false, dateSeen = false;
        while (i < text.size() && text[i] != '}') {
            // Only the first key follows the ":{" directly; every later key follows a scalar's
            // last character and so needs a comma.
            if (text[i - 1] != '{' && !expect(text, i, ",")) return false;
            const size_t key = i;
            if ((i = skipString(text, i)) == npos || !expect(text, i, ":")) return false;
            // A quoted DATE key and its colon take 7 characters, 6 for the quoted key and 1 for
            // the colon, so i - key == 7 picks out exactly that key.
            const bool isDate = !dateSeen && i - key == 7 && text.compare(key, 6, "\"DATE\"") == 0;
            const size_t value = i;
            if ((i = skipScalar(text, i)) == npos) return false;
            // A change counts as dated only when its first DATE value is a string, the same test
            // that getChangeDates applies through FindMember and IsString.
            dated = dated || (isDate && text[value] == '"');
            dateSeen = dateSeen || isDate;
        }
        if (!expect(text, i, "}")) return false;
        layout.datedChanges += dated ? 1 : 0;
    }
    layout.changesEnd = i;
    // The text must end with exactly "}}" and nothing after it.
    return expect(text, i, "}}") && i == text.size();
}

// The text as a level-2 block that can follow other blocks (its level marker
// cleared) unless it comes first.
std::vector<uint8_t> compressFollowing(const std::string& text, bool first)
{
    // FastLZ keeps the level in the top three bits of the first byte; & 31 keeps only the low
    // five. Only the block that starts the file keeps its level.
    std::vector<uint8_t> block = fastlzCompress(2, text.data(), text.size());
    if (!first && !block.empty()) block[0] &= 31;
    return block;
}
} // namespace

// The decoded state of one archive file as prepareAppend read it: its path, its stat stamp, its
// raw bytes, the text without the final zero, and that text's layout.
struct archiverDoc::appendSource {
    std::string path;
    struct stat stamp {};
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
    std::string plain;
    archiveLayout layout;
};

archiverDoc::archiverDoc() = default;
archiverDoc::~archiverDoc() = default;

std::string archiverDoc::dateText(std::time_t t)
{
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // tm_wday % 7 and tm_mon % 12 keep the table indices in range. The result has a three-letter
    // day and month, the day of the month padded to width 3, a two-digit time and the year, and
    // ends in a newline that becomes part of every change name and DATE.
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    // the fixed English form of asctime, whatever the locale
    std::snprintf(buf, sizeof(buf), "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", days[tm.tm_wday % 7],
                  months[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 1900 + tm.tm_year);
    return buf;
}

uint32_t archiverDoc::computeChecksum(const std::string& text)
{
    // Only the first checksumSpan bytes are hashed, so texts that differ only after that point
    // share a checksum.
    return crc32Buffer(text.data(), text.size() < checksumSpan ? text.size() : checksumSpan);
}

void archiverDoc::openArchive(const std::string& archivePath, const std::string& documentPath)
{
    // With no archive file, one is created from the document; otherwise the archive is read. In
    // both cases the current text is the document file's content.
    if (!fileExists(archivePath)) {
        setNewBaseData(documentPath, archivePath);
        return;
    }
    readFile(archivePath);
    currentData = readFileToString(documentPath);
}

bool archiverDoc::setNewBaseData(const std::string& documentPath, const std::string& archivePath)
{
    const std::string text = readFileToString(documentPath);
    // Base and current text are both the document, and the cached pieces are dropped because the
    // document is being replaced.
    baseData = text;
    currentData = text;
    dropPieces();
    document.SetObject();
    auto& a = document.GetAllocator();
    // BASE_KEY is added before CHANGES, the order hasPieceLayout needs, so the first write goes
    // out in pieces.
    document.AddMember("BASE_KEY", rapidjson::Value(text.data(), rapidjson::SizeType(text.size()), a), a);
    document.AddMember("CHANGES", rapidjson::Value(rapidjson::kObjectType), a);
    // When the write fails, the in-memory base, current text and document have already been
    // replaced.
    if (!writeArchiveFile(archivePath)) {
        return false;
    }
    std::cout << "archiverDoc::setNewBaseData() - Created new archive file at: " << archivePath << std::endl;
    return true;
}

void archiverDoc::refuseRead(const char* where, const std::string& reason)
{
    readError = reason;
    std::cout << "archiverDoc::" << where << " ERROR! " << reason << std::endl;
}

bool archiverDoc::readFile(const std::string& archivePath)
{
    // This is cleared first, so every early return marks the document as not loaded from this
    // file; restoreChange relies on it.
    documentFromFile = false;
    readError.clear();
    if (!fileExists(archivePath)) {
        readError = "the archive file is missing: " + archivePath;
        return false;
    }
    const std::string text = readAllBytes(archivePath);
    if (text.empty()) {
        // readAllBytes sets readError when the data is damaged; a missing, empty or zero-length
        // file gives this general message instead.
        if (readError.empty()) readError = "the archive file holds no changes: " + archivePath;
        return false;
    }
    rapidjson::Document parsed;
    std::string error;
    if (!dataExSerialize::parseJson(parsed, text, error)) {
        refuseRead("readFile() -", "Archive file " + archivePath + " is not readable JSON: " + error);
        return false;
    }
    if (!parsed.IsObject()) {
        refuseRead("readFile() -", "Archive file does not hold a JSON object: " + archivePath);
        return false;
    }
    // The old document and its pieces are replaced only once the new text has parsed into an
    // object; the pieces were built from the old document.
    dropPieces();
    document.Swap(parsed);
    // This is set before the BASE_KEY check, so a file with changes but no usable base still
    // counts as read for callers that test documentFromFile. baseData then keeps its earlier
    // value.
    documentFromFile = true;
    auto base = document.FindMember("BASE_KEY");
    if (base == document.MemberEnd() || !base->value.IsString()) {
        readError = "the archive file holds no base document: " + archivePath;
        return false;
    }
    baseData.assign(base->value.GetString(), base->value.GetStringLength());
    std::cout << "archiverDoc::readFile() - Loaded archive file at: " << archivePath << std::endl;
    return true;
}

std::string archiverDoc::readAllBytes(const std::string& archivePath)
{
    readError.clear();
    size_t size = 0;
    std::unique_ptr<char[]> bytes = readFileBytes(archivePath, size);
    // A missing or empty file returns empty text without setting readError.
    if (!bytes || size == 0) {
        return {};
    }
    if (size < 8) {
        refuseRead("readAllBytes:", "Archive file is too short!");
        return {};
    }
    if (getInt32(bytes.get()) != archiveMagic) {
        refuseRead("readAllBytes:", "Magic Key DOES NOT MATCH!");
        return {};
    }
    const int32_t stored = getInt32(bytes.get() + 4);
    // A zero or negative stored length also returns empty text silently.
    if (stored <= 0) {
        return {};
    }
    // The block cannot decode to more than the codec's ratio allows, so a larger
    // claim is damage; the cap keeps a crafted file from sizing a huge buffer.
    const size_t length = size_t(stored);
    const size_t blockSize = size - 8;
    if (length > fastlzMaxDecompressedSize(blockSize) || length > maxArchiveLength) {
        refuseRead("readAllBytes:", "Stored length " + std::to_string(stored) + " does not fit the archive file!");
        return {};
    }
    std::string text;
    text.resize(length);
    size_t written = 0;
    fastlzStatus st = fastlzDecompress(bytes.get() + 8, blockSize, &text[0], length, written);
    // The writers end the text with a zero byte counted in the stored length. A text abcd is
    // stored with length 5, decodes to abcd followed by a zero, and is returned as abcd.
    if (st != fastlzStatus::ok || written != length || text[length - 1] != '\0') {
        refuseRead("readAllBytes:", "Compressed data is damaged!");
        return {};
    }
    text.resize(length - 1);
    return text;
}

size_t archiverDoc::estimatedTextSize() const
{
    // 1024 bytes for the frame plus the base, then 256 per change plus its CHANGE_DATA, plus an
    // eighth. A base of 8000 with two 4000-byte changes gives 17536 + 2192 = 19728.
    size_t total = 1024 + baseData.size();
    if (const rapidjson::Value* changes = changesObject()) {
        for (auto it = changes->MemberBegin(); it != changes->MemberEnd(); ++it) {
            total += 256;
            if (it->value.IsObject() && it->value.HasMember("CHANGE_DATA") && it->value["CHANGE_DATA"].IsString()) {
                total += it->value["CHANGE_DATA"].GetStringLength();
            }
        }
    }
    // escaped quotes and line ends make the text somewhat longer than its strings
    return total + total / 8;
}

namespace {

// The text as a FastLZ level-2 block; every block but the first of a file
// loses its level marker, which leaves its first instruction a plain
// literal run, so the blocks of consecutive pieces form one block.
void compressPiece(const rapidjson::StringBuffer& text, bool first, std::vector<uint8_t>& block, size_t& plain)
{
    // Same as compressFollowing, but from a StringBuffer; it also reports the plain length that
    // writePieces adds up for the header.
    block = fastlzCompress(2, text.GetString(), text.GetSize());
    if (!first && !block.empty()) block[0] &= 31;
    plain = text.GetSize();
}

bool isName(const rapidjson::Value& name, const char* text)
{
    const size_t length = std::strlen(text);
    // The lengths must match, so a longer name that starts with the same text does not count.
    return name.IsString() && name.GetStringLength() == length && std::memcmp(name.GetString(), text, length) == 0;
}

void putText(rapidjson::StringBuffer& buffer, const char* text)
{
    // Puts the characters raw, without escaping; used only for JSON punctuation.
    for (; *text; ++text) buffer.Put(*text);
}

} // namespace

void archiverDoc::dropPieces()
{
    // The head and change pieces are emptied and marked out of step, so the next compressPieces
    // rebuilds all of them.
    headPiece = compressedPiece();
    changePieces.clear();
    piecesInStep = false;
}

void archiverDoc::compactDocument()
{
    // The strings of removed changes stay in the document's memory pool until
    // the document is rebuilt: a long session of saves would otherwise hold
    // every change it ever recorded. The content is the same, so the pieces
    // stay valid.
    if (document.GetAllocator().Size() <= 3 * estimatedTextSize()) return;
    // The rebuild happens when the pool exceeds three times the estimate, 59184 bytes for an
    // estimate of 19728. CopyFrom makes a deep copy into a fresh pool, and after the swap the old
    // pool goes with fresh.
    rapidjson::Document fresh;
    fresh.CopyFrom(document, fresh.GetAllocator());
    document.Swap(fresh);
}

bool archiverDoc::hasPieceLayout() const
{
    // Exactly two members in the order BASE_KEY then CHANGES. A file read with the members
    // reversed, or with extra members, fails this test and is written whole.
    if (!document.IsObject() || document.MemberCount() != 2) return false;
    const auto base = document.MemberBegin();
    const auto changes = base + 1;
    return isName(base->name, "BASE_KEY") && base->value.IsString() && isName(changes->name, "CHANGES") &&
           changes->value.IsObject();
}

void archiverDoc::preparePieces()
{
    // Compresses any missing pieces ahead of the next write, but only when the layout lets
    // compressPieces work on the first two members.
    if (hasPieceLayout()) compressPieces();
}

void archiverDoc::compressPieces()
{
    const auto base = document.MemberBegin();
    const auto changes = base + 1;
    const rapidjson::SizeType count = changes->value.MemberCount();
    // A count that no longer matches CHANGES means the pieces cannot be paired with members by
    // position, so all of them are rebuilt.
    if (!piecesInStep || changePieces.size() != count) {
        dropPieces();
        changePieces.resize(count);
        piecesInStep = true;
    }
    // An empty block marks a piece still to be compressed; the head depends only on the base, so
    // it is compressed once until the pieces are dropped.
    if (headPiece.block.empty()) {
        rapidjson::StringBuffer text;
        text.Put('{');
        // Each rapidjson Writer writes a single value, so the key and the value each get their own
        // writer on the same buffer. The head reads {"BASE_KEY":<base>,"CHANGES":{, the prefix
        // scanLayout expects.
        rapidjson::Writer<rapidjson::StringBuffer> key(text);
        key.String("BASE_KEY");
        text.Put(':');
        rapidjson::Writer<rapidjson::StringBuffer> value(text);
        base->value.Accept(value);
        putText(text, ",\"CHANGES\":{");
        compressPiece(text, true, headPiece.block, headPiece.plainLength);
    }
    for (rapidjson::SizeType i = 0; i < count; ++i) {
        compressedPiece& piece = changePieces[i];
        // Only pieces left empty, such as the one addChange adds for a new member, are compressed;
        // pieces[i] belongs to the i-th member of CHANGES.
        if (!piece.block.empty()) continue;
        const auto& member = *(changes->value.MemberBegin() + i);
        rapidjson::StringBuffer text;
        rapidjson::Writer<rapidjson::StringBuffer> key(text);
        member.name.Accept(key);
        text.Put(':');
        rapidjson::Writer<rapidjson::StringBuffer> value(text);
        member.value.Accept(value);
        compressPiece(text, false, piece.block, piece.plainLength);
    }
}

bool archiverDoc::writePieces(const std::string& archivePath)
{
    // Every piece is compressed on its own, so no back-reference crosses a piece boundary, and the
    // head block followed by the marker-less blocks decodes as one stream.
    compressPieces();
    const rapidjson::SizeType count = rapidjson::SizeType(changePieces.size());
    rapidjson::StringBuffer commaText;
    commaText.Put(',');
    std::vector<uint8_t> comma;
    size_t commaLength = 0;
    compressPiece(commaText, false, comma, commaLength);
    rapidjson::StringBuffer tailText;
    putText(tailText, "}}");
    tailText.Put('\0'); // the terminating zero is compressed with the text
    std::vector<uint8_t> tail;
    size_t tailLength = 0;
    compressPiece(tailText, false, tail, tailLength);

    size_t plainLength = headPiece.plainLength + tailLength;
    // A comma goes before every change except the first. With a 100-byte head, changes of 40 and
    // 50 bytes, a 1-byte comma and a 3-byte tail, the total is 100 + 40 + 1 + 50 + 3 = 194.
    for (rapidjson::SizeType i = 0; i < count; ++i) plainLength += changePieces[i].plainLength + (i ? commaLength : 0);
    // The length has to fit the signed 32-bit header field.
    if (plainLength > size_t(std::numeric_limits<int32_t>::max())) {
        std::cout << "archiverDoc::writeArchiveFile() - ERROR! Archive too large to write: " << archivePath
                  << std::endl;
        return false;
    }
    std::vector<uint8_t> header;
    putInt32(header, archiveMagic);
    putInt32(header, int32_t(plainLength));
    atomicFileWriter out(archivePath);
    bool written = out.isOpen() && out.write(header.data(), header.size()) &&
                   out.write(headPiece.block.data(), headPiece.block.size());
    for (rapidjson::SizeType i = 0; written && i < count; ++i) {
        written = (i == 0 || out.write(comma.data(), comma.size())) &&
                  out.write(changePieces[i].block.data(), changePieces[i].block.size());
    }
    // The file is committed only after every write has succeeded.
    written = written && out.write(tail.data(), tail.size()) && out.commit();
    if (!written) {
        std::cout << "archiverDoc::writeArchiveFile() - ERROR! Could not write archive file: " << archivePath
                  << std::endl;
    }
    return written;
}

bool archiverDoc::writeArchiveFile(const std::string& archivePath)
{
    // Only the layout this class makes is written in pieces; anything else
    // read from a file is written whole.
    if (hasPieceLayout()) return writePieces(archivePath);
    // sized up front: growing a buffer of tens of megabytes copies it many times
    rapidjson::StringBuffer buffer(nullptr, estimatedTextSize());
    // This whole-document path handles any JSON object that was read, in whatever member order it
    // has.
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    const size_t textLength = buffer.GetSize();
    if (textLength + 1 > size_t(std::numeric_limits<int32_t>::max())) {
        std::cout << "archiverDoc::writeArchiveFile() - ERROR! Archive too large to write: " << archivePath
                  << std::endl;
        return false;
    }
    // GetString ends the text with its zero, which is compressed with it
    const char* text = buffer.GetString();
    const size_t plainLength = textLength + 1;

    // The output buffer is sized for the codec's worst case, plus 8 bytes for the header.
    const size_t capacity = fastlzMaxCompressedSize(plainLength);
    std::unique_ptr<uint8_t[]> out(new uint8_t[8 + capacity]);
    std::vector<uint8_t> header;
    putInt32(header, archiveMagic);
    putInt32(header, int32_t(plainLength));
    std::copy(header.begin(), header.end(), out.get());
    size_t blockSize = 0;
    if (!fastlzCompress(2, text, plainLength, out.get() + 8, capacity, blockSize) ||
        !writeFileAtomically(archivePath, out.get(), 8 + blockSize)) {
        std::cout << "archiverDoc::writeArchiveFile() - ERROR! Could not write archive file: " << archivePath
                  << std::endl;
        return false;
    }
    return true;
}

rapidjson::Value* archiverDoc::changesObject()
{
    if (!document.IsObject()) {
        return nullptr;
    }
    // Null when the document is not an object or has no CHANGES object.
    auto it = document.FindMember("CHANGES");
    return it != document.MemberEnd() && it->value.IsObject() ? &it->value : nullptr;
}

const rapidjson::Value* archiverDoc::changesObject() const
{
    // Shares the look-up with the non-const version and hands back a const pointer.
    return const_cast<archiverDoc*>(this)->changesObject();
}

const rapidjson::Value* archiverDoc::changeAt(int position) const
{
    const rapidjson::Value* changes = changesObject();
    // Positions follow member order. A negative or too-large position, or a change that is not an
    // object, gives null.
    if (!changes || position < 0 || rapidjson::SizeType(position) >= changes->MemberCount()) {
        return nullptr;
    }
    const rapidjson::Value& change = (changes->MemberBegin() + position)->value;
    return change.IsObject() ? &change : nullptr;
}

std::vector<std::string> archiverDoc::getChangeDates() const
{
    std::vector<std::string> dates;
    const rapidjson::Value* changes = changesObject();
    if (!changes) {
        return dates;
    }
    // Changes without a string DATE are skipped, so the list can be shorter than CHANGES: members
    // dated, undated, dated give two dates.
    for (auto it = changes->MemberBegin(); it != changes->MemberEnd(); ++it) {
        if (!it->value.IsObject()) {
            continue;
        }
        auto date = it->value.FindMember("DATE");
        if (date != it->value.MemberEnd() && date->value.IsString()) {
            dates.emplace_back(date->value.GetString(), date->value.GetStringLength());
        }
    }
    return dates;
}

std::string archiverDoc::getChangeData(int position) const
{
    const rapidjson::Value* change = changeAt(position);
    if (!change) {
        return {};
    }
    // An absent or non-string CHANGE_DATA gives empty text.
    auto data = change->FindMember("CHANGE_DATA");
    if (data == change->MemberEnd() || !data->value.IsString()) {
        return {};
    }
    return std::string(data->value.GetString(), data->value.GetStringLength());
}

void archiverDoc::removeChangeAt(int position)
{
    rapidjson::Value* changes = changesObject();
    if (!changes || position < 0 || rapidjson::SizeType(position) >= changes->MemberCount()) {
        return;
    }
    // EraseMember keeps the order of the others (RemoveMember would not)
    changes->EraseMember(changes->MemberBegin() + position);
    // The piece at the same index is erased so pieces stay paired with members; pieces out of step
    // are dropped and rebuilt later.
    if (piecesInStep && size_t(position) < changePieces.size()) {
        changePieces.erase(changePieces.begin() + position);
    } else {
        dropPieces();
    }
}

void archiverDoc::removeArchiveFile(const std::string& path)
{
    if (fileExists(path)) {
        std::remove(path.c_str());
    }
}

bool archiverDoc::addChange(const std::string& documentPath, const std::string& archivePath)
{
    // An empty current text means no archive or base has been set up, so no change is recorded.
    if (currentData.empty()) {
        std::cout << "archiverDoc::addChange() - ERROR! current_data is empty!" << std::endl;
        return false;
    }
    const std::string text = readFileToString(documentPath);
    if (text.empty()) {
        // an empty change could never be restored; the last good text stays current
        std::cout << "archiverDoc::addChange() - ERROR! Cannot read document file: " << documentPath << std::endl;
        return false;
    }
    const std::vector<std::string> dates = getChangeDates();
    // Only one change is removed per call, always member 0, whether or not it has a date. With a
    // limit of 3 and three dated changes, the first is removed and the new one brings the count
    // back to 3.
    if (!dates.empty() && int64_t(dates.size()) >= int64_t(changeLimit)) {
        removeChangeAt(0);
        std::cout << "archiverDoc::addChange() - Change limit of: " << changeLimit
                  << " exceeded! Removing earliest change." << std::endl;
    }
    // An injected clock, when set, supplies the time instead of the system clock.
    const std::string date = dateText(clock ? clock() : std::time(nullptr));
    const uint32_t checksum = computeChecksum(text);

    bool written = false;
    rapidjson::Value* changes = changesObject();
    if (!changes) {
        std::cout << "archiverDoc::addChange() - ERROR! Cannot write change because root change obj not found!"
                  << std::endl;
    } else {
        auto& a = document.GetAllocator();
        const std::string name = "Change_" + date;
        // Two changes in the same second get the same name; AddMember appends without checking for
        // duplicates, so both members are kept.
        changes->AddMember(rapidjson::Value(name.data(), rapidjson::SizeType(name.size()), a),
                           makeChange(text, date, checksum, a), a);
        // The new member is last, so an empty piece at the end lets compressPieces compress only
        // that member.
        if (piecesInStep) changePieces.emplace_back();
        compactDocument();
        written = writeArchiveFile(archivePath);
        if (written) {
            std::cout << "archiverDoc::addChange() - Added change: " << date << " to file: " << archivePath
                      << " with checksum: " << checksum << std::endl;
        }
    }
    // The current text advances whenever the document was read, even when the change could not be
    // stored or written.
    currentData = text;
    return written;
}

bool archiverDoc::prepareAppend(const std::string& archivePath)
{
    // Any older cache is dropped first, so a failure leaves none behind.
    appendRead.reset();
    auto read = std::make_unique<appendSource>();
    read->path = archivePath;
    // The stat stamp is what appendChangeToFile later compares against to tell whether the file
    // has changed since it was read.
    if (::stat(archivePath.c_str(), &read->stamp) != 0) return false;
    read->bytes = readFileBytes(archivePath, read->size);
    const size_t size = read->size;
    // The file must hold a header and at least one block byte.
    if (!read->bytes || size <= 8 || getInt32(read->bytes.get()) != archiveMagic) return false;
    const char* block = read->bytes.get() + 8;
    const size_t blockSize = size - 8;
    const int32_t stored = getInt32(read->bytes.get() + 4);
    // The splice relies on level-2 distances, so only level-2 blocks are taken; the length limits
    // match readAllBytes.
    if (fastlzBlockLevel(block, blockSize) != 2 || stored <= 0 ||
        size_t(stored) > fastlzMaxDecompressedSize(blockSize) || size_t(stored) > maxArchiveLength) {
        return false;
    }
    std::string& plain = read->plain;
    plain.assign(size_t(stored), '\0');
    size_t decoded = 0;
    if (fastlzDecompress(block, blockSize, &plain[0], plain.size(), decoded) != fastlzStatus::ok ||
        decoded != plain.size() || plain.back() != '\0') {
        return false;
    }
    plain.pop_back();
    // Only the compact layout that scanLayout accepts can be spliced.
    if (!scanLayout(plain, read->layout)) return false;
    appendRead = std::move(read);
    return true;
}

bool archiverDoc::appendChangeToFile(const std::string& documentPath, const std::string& archivePath)
{
    const std::string text = readFileToString(documentPath);
    struct stat now {};
    // The cache is used only for the same path with the same device, inode, size and nanosecond
    // modification time; anything else reads the file again.
    const bool current = appendRead && appendRead->path == archivePath && ::stat(archivePath.c_str(), &now) == 0 &&
                         now.st_dev == appendRead->stamp.st_dev && now.st_ino == appendRead->stamp.st_ino &&
                         now.st_size == appendRead->stamp.st_size &&
                         now.st_mtim.tv_sec == appendRead->stamp.st_mtim.tv_sec &&
                         now.st_mtim.tv_nsec == appendRead->stamp.st_mtim.tv_nsec;
    if (text.empty() || (!current && !prepareAppend(archivePath))) return false;
    // The cache is moved out and used up, so appendRead is empty after every call that gets this
    // far; the next append reads the rewritten file again.
    const std::unique_ptr<appendSource> read = std::move(appendRead);
    const char* block = read->bytes.get() + 8;
    const size_t blockSize = read->size - 8;
    const std::string& plain = read->plain;
    const archiveLayout& layout = read->layout;

    // The kept text: [0, headKept) and the changes [changesFrom, changesTo).
    const size_t count = layout.memberStarts.size();
    // The same limit rule as addChange, counted by the first string DATE of each change.
    const bool evict = layout.datedChanges > 0 && int64_t(layout.datedChanges) >= int64_t(changeLimit);
    // On eviction the head is kept only up to just after "CHANGES":{, and the changes resume at
    // the second member, which drops the first member and its comma. Without eviction the whole
    // text before the closing brace is the head and the kept change range is empty.
    const size_t headKept = evict ? layout.headEnd : layout.changesEnd;
    const size_t changesFrom = evict && count > 1 ? layout.memberStarts[1] : layout.changesEnd;
    const size_t changesTo = layout.changesEnd;
    // A comma is needed before the new member only when a kept change is before it: 3 members with
    // eviction need one, 1 member with eviction or 0 members need none.
    const bool separated = evict ? count > 1 : count > 0;

    const std::string date = dateText(clock ? clock() : std::time(nullptr));
    const uint32_t checksum = computeChecksum(text);
    std::string added = separated ? "," : "";
    {
        rapidjson::Document scratch;
        const std::string name = "Change_" + date;
        rapidjson::StringBuffer member;
        rapidjson::Writer<rapidjson::StringBuffer> key(member);
        key.String(name.data(), rapidjson::SizeType(name.size()));
        member.Put(':');
        rapidjson::Writer<rapidjson::StringBuffer> value(member);
        makeChange(text, date, checksum, scratch.GetAllocator()).Accept(value);
        added.append(member.GetString(), member.GetSize());
    }
    // added is the optional comma, the new member and "}}" with its zero, 3 bytes for the closing
    // part.
    added.append("}}", 3); // with the terminating zero, compressed too

    // Cuts at instruction starts. Old instructions before the first cut read
    // only the text before it; those from the middle cut on reach back at most
    // the level-2 distance, so past that far into the kept changes they read
    // only kept text and keep their distances.
    const size_t reach = changesFrom + fastlzLevel2MaxDistance;
    // The old instructions between the cuts are kept only when the kept changes run past the
    // reach.
    const bool reuseMiddle = reach < changesTo;
    const size_t offsets[3] = {headKept, reach, changesTo};
    fastlzSpan spans[3];
    // spans[k] is used as the old instruction span at offsets[k]. The old block bytes before
    // spans[0].blockStart are copied unchanged and are taken to decode to plain[0,
    // spans[0].outputStart).
    if (fastlzFindSpans(block, blockSize, offsets, reuseMiddle ? 3 : 1, spans) != fastlzStatus::ok) return false;
    const fastlzSpan& head = spans[0];
    // There must be untouched old instructions between the span at the reach and the span at the
    // end of CHANGES.
    const bool middle = reuseMiddle && spans[1].outputEnd < spans[2].outputStart;

    // firstText re-encodes from where the cut instruction's output begins, then either the kept
    // changes up to the middle span's end, or all the kept changes plus the new member.
    std::string firstText = plain.substr(head.outputStart, headKept - head.outputStart);
    if (middle) {
        firstText.append(plain, changesFrom, spans[1].outputEnd - changesFrom);
    } else {
        firstText.append(plain, changesFrom, changesTo - changesFrom);
        firstText += added;
    }
    // The header length is kept head + kept changes + added: 120 + (900 - 300) + 250 = 970.
    const size_t plainLength = headKept + (changesTo - changesFrom) + added.size();
    if (plainLength > size_t(std::numeric_limits<int32_t>::max())) return false;
    // The first new block keeps its level marker only when nothing of the old block comes before
    // it.
    const std::vector<uint8_t> first = compressFollowing(firstText, head.blockStart == 0);
    std::vector<uint8_t> last;
    // The last block re-encodes the kept text from the span at the end of CHANGES, followed by the
    // new member.
    if (middle) last = compressFollowing(plain.substr(spans[2].outputStart, changesTo - spans[2].outputStart) + added, false);

    std::vector<uint8_t> header;
    putInt32(header, archiveMagic);
    putInt32(header, int32_t(plainLength));
    atomicFileWriter out(archivePath);
    // Order of the output: header, the old bytes before the cut, the new first block, then with a
    // middle the old bytes between the two spans and the new last block.
    bool written = out.isOpen() && out.write(header.data(), header.size()) && out.write(block, head.blockStart) &&
                   out.write(first.data(), first.size());
    if (middle) {
        written = written && out.write(block + spans[1].blockEnd, spans[2].blockStart - spans[1].blockEnd) &&
                  out.write(last.data(), last.size());
    }
    written = written && out.commit();
    if (!written) {
        std::cout << "archiverDoc::appendChangeToFile() - ERROR! Could not write archive file: " << archivePath
                  << std::endl;
        return false;
    }
    // The current text changes only after a successful write. The in-memory document and its
    // pieces are not touched here.
    currentData = text;
    std::cout << "archiverDoc::appendChangeToFile() - Added change: " << date << " to file: " << archivePath
              << " with checksum: " << checksum << std::endl;
    return true;
}

bool archiverDoc::restoreChange(int position, const std::string& archivePath, const std::string& documentPath)
{
    if (!fileExists(archivePath)) {
        std::cout << "archiverDoc::restoreChange() - ERROR! Cannot read from archive file: " << archivePath
                  << std::endl;
        return false;
    }
    // The result of readFile is not used; documentFromFile tells whether this file's content was
    // actually loaded.
    readFile(archivePath);
    // only this file's content counts: a failed read leaves an older content behind
    if (!documentFromFile || !changesObject()) {
        std::cout << "archiverDoc::restoreChange() - INVALID KEY! Cannot read from archive file: " << archivePath
                  << std::endl;
        return false;
    }
    const rapidjson::Value* change = changeAt(position);
    const std::string text = getChangeData(position);
    if (!change || text.empty()) {
        // an absent change reads as empty text with checksum 0, which is also the
        // CRC-32 of empty text: without this check it would empty the document
        std::cout << "archiverDoc::restoreChange() - ERROR! No change at position: " << position << std::endl;
        return false;
    }
    auto stored = change->FindMember("CHECKSUM");
    // A missing or non-unsigned CHECKSUM reads as 0.
    const uint32_t checksum = stored != change->MemberEnd() && stored->value.IsUint() ? stored->value.GetUint() : 0;
    // The stored checksum is compared with the CRC of the first checksumSpan bytes of the restored
    // text, the same span addChange hashed.
    if (checksum != computeChecksum(text)) {
        std::cout << "archiverDoc::restoreChange() - ERROR! Invalid checksum! " << archivePath << std::endl;
        return false;
    }
    // The document is written in one atomic step, so the document file is either replaced whole or
    // left as it was.
    if (!writeFileAtomically(documentPath, text)) {
        std::cout << "archiverDoc::restoreChange() - ERROR! Could not write document file: " << documentPath
                  << std::endl;
        return false;
    }
    std::cout << "archiveDoc::restoreChange() - Restored an archive to: " << documentPath << std::endl;
    return true;
}

} // namespace VersionArchiver
