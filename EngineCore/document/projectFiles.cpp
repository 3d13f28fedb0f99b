// Project folders: create, save, load and restore.
//
// A save never writes "character.qdf" in place: the document goes to
// "tmp.qdf" (through a temporary file, flushed to disk), is read back and
// parsed, and only then renamed over "character.qdf", so a save killed at
// any point leaves the previous or the new document whole. The change archive
// records the new document only after the rename.

#include "EngineCore/document/projectFiles.h"

#include "EngineCore/animation/archiverDoc.h"
#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/animation/json/jsonParse.h"
#include "EngineCore/document/GuideCanvas.h"
#include "EngineCore/document/documentState.h"
#include "EngineCore/game/soundAssetManager.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshTriangleSelectCriteria.h"
#include "EngineCore/motors/bone/soundMotor.h"
#include "platform/codec/fastlzCodec.h"
#include "platform/fileio/atomicFile.h"
#include "platform/image/appleImage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <iostream>
#include <memory>
#include <vector>

using dataExSerialize::baseNode;

namespace EngineAppUtilities {

namespace {

const char* const kDefaultClipName = "default";
const char* const kCharacterImageName = "character.png";
const char* const kBlankImageName = "vellix_blank_1_img.png";
constexpr int kBlankImageSide = 100;
constexpr int kNewGridResolution = 50;
// Alpha above which an image pixel makes its grid triangle part of a region.
constexpr uint8_t kRegionAlphaThreshold = 40;

projectSaveFaultHook& faultHook()
{
    static projectSaveFaultHook hook;
    return hook;
}

bool stepFails(projectSaveStep step, const std::string& path)
{
    return faultHook() && faultHook()(step, path);
}

std::vector<projectAlert>& pendingNotices()
{
    static std::vector<projectAlert> notices;
    return notices;
}

bool fail(const std::string& function, const std::string& reason, std::string* errorText)
{
    std::cout << "EngineAppUtilities::" << function << "() - ERROR! " << reason << std::endl;
    if (errorText) *errorText = reason;
    return false;
}

// Only regular files are opened from a project folder: a pipe would block
// the reader, a device (a link to /dev/zero) would never end.
bool isRegularFile(const std::string& path)
{
    uint64_t size = 0;
    return regularFileSize(path, size);
}

// The largest "archive.data" the format can hold: the header and the block
// of the longest text the reader accepts. Anything larger is refused by its
// size, before a byte of it is read.
bool archiveFileReadable(const std::string& archivePath)
{
    uint64_t size = 0;
    return regularFileSize(archivePath, size) &&
           size <= 8 + fastlzMaxCompressedSize(VersionArchiver::archiverDoc::maxArchiveLength);
}

// Removes the name whatever it is (a pipe is never opened).
void removeEntry(const std::string& path) { ::unlink(path.c_str()); }

bool entryExists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// A rename is on disk only once its folder is: without this a crash right
// after the save could bring back the old name.
void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool renameDurably(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) != 0) return false;
    syncFolder(folderOf(to));
    return true;
}

bool writeBlankImage(const std::string& path)
{
    const std::vector<unsigned char> pixels(size_t(kBlankImageSide) * kBlankImageSide * 4, 0);
    return writeApplePNG(path, pixels.data(), kBlankImageSide, kBlankImageSide);
}

// The files of the project folder, besides the document, that another folder
// needs to hold the same project. The image is carried only where the target
// has none (see saveProject).
std::vector<std::string> carriedFileNames()
{
    std::vector<std::string> names{"atlas.json", "atlas.png", "psd_layout_data.json", "guide_canvas.data"};
    for (const auto& entry : getSoundAssetManager()->getSounds()) {
        if (soundAssetManager::isPlainFileName(entry.second.fileName)) names.push_back(entry.second.fileName);
    }
    return names;
}

bool carryProjectFiles(const std::string& fromFolder, const std::string& toFolder, std::string* errorText)
{
    if (fromFolder.empty() || fromFolder == toFolder) return true;
    for (const std::string& name : carriedFileNames()) {
        const std::string from = fromFolder + "/" + name;
        const std::string to = toFolder + "/" + name;
        if (!isRegularFile(from)) continue;
        if (stepFails(projectSaveStep::carryFile, to) || !fileCopy(from, to)) {
            return fail("saveProject", "could not copy " + from + " to " + to, errorText);
        }
    }
    return true;
}

// What a save changes in the state before it knows whether it will succeed.
struct saveTarget {
    std::string projectFolder;
    std::string textureFolder;
    std::string textureFile;

    void capture()
    {
        projectFolder = state().projectFolder;
        if (meshGrid* grid = state().grid) {
            const std::string full = grid->getTextureFilename(true);
            textureFile = grid->getTextureFilename(false);
            // The full name is the file name alone when the grid has no folder.
            textureFolder = full.size() > textureFile.size() ? full.substr(0, full.size() - textureFile.size() - 1)
                                                             : std::string();
        }
    }
    void putBack() const
    {
        state().projectFolder = projectFolder;
        if (meshGrid* grid = state().grid) {
            grid->setTextureFolder(textureFolder);
            grid->setTextureFilename(textureFile);
        }
    }
};

// The change archive of the last save or creation, kept open between saves:
// reading it again would decompress and parse every change, and keeping it
// lets the archive compress only the new change. It is trusted only while
// its file is the one this process wrote last (every write makes a new file,
// so another writer shows as another inode or time).
struct archiveSession {
    std::string path;
    struct stat stamp {};
    std::unique_ptr<VersionArchiver::archiverDoc> archive;
};

archiveSession& session()
{
    static archiveSession s;
    return s;
}

// An archive as a read on another thread left it, with the stamp of the
// file it matches (null when the file could not be read).
struct readArchive {
    std::unique_ptr<VersionArchiver::archiverDoc> archive;
    struct stat stamp {};
};

// An opened project's archive, read and compressed on another thread while
// the animator works, so that the first save does not pay for it. The read
// also records the document when the archive's newest change is not it (a
// save killed between the rename of the document and its recording). Taken
// by the next save of the same archive when the file is still the one that
// was read; dropped otherwise. Reads open only regular files of a bounded
// size, so none of them can block.
struct archivePrefetch {
    std::string path;
    struct stat stamp {};
    // the document the read compares with the newest change
    struct stat documentStamp {};
    std::future<readArchive> archive;
    // Reads given up on (another project opened meanwhile), kept until they
    // end so that nothing waits for them; the last are waited for at exit.
    std::vector<std::pair<std::string, std::future<readArchive>>> abandoned;

    void abandon()
    {
        if (archive.valid()) abandoned.emplace_back(path, std::move(archive));
        path.clear();
        auto finished = [](const auto& read) {
            return read.second.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        };
        abandoned.erase(std::remove_if(abandoned.begin(), abandoned.end(), finished), abandoned.end());
    }
    // Waits for the reads given up on of the archive (all with an empty
    // path): one of them may still write the file.
    void settleAbandoned(const std::string& archivePath)
    {
        for (auto& read : abandoned) {
            if (archivePath.empty() || read.first == archivePath) read.second.wait();
        }
    }
};

archivePrefetch& prefetch()
{
    static archivePrefetch p;
    return p;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The archive holds a base and a list of changes; anything else read from
// the file is damage.
bool holdsArchive(const VersionArchiver::archiverDoc& archive)
{
    const rapidjson::Document& doc = archive.getDocument();
    if (!doc.IsObject()) return false;
    const auto base = doc.FindMember("BASE_KEY");
    const auto changes = doc.FindMember("CHANGES");
    return base != doc.MemberEnd() && base->value.IsString() && changes != doc.MemberEnd() &&
           changes->value.IsObject();
}

// The text of the newest change (empty when there is none).
std::string newestChange(const VersionArchiver::archiverDoc& archive)
{
    const rapidjson::Value& changes = archive.getDocument()["CHANGES"];
    if (changes.MemberCount() == 0) return {};
    const rapidjson::Value& last = (changes.MemberEnd() - 1)->value;
    if (!last.IsObject()) return {};
    const auto data = last.FindMember("CHANGE_DATA");
    return data != last.MemberEnd() && data->value.IsString()
               ? std::string(data->value.GetString(), data->value.GetStringLength())
               : std::string();
}

readArchive readAndRecordArchive(const std::string& archivePath, const std::string& documentPath,
                                 const struct stat& stamp, int changeLimit)
{
    readArchive read;
    auto archive = std::make_unique<VersionArchiver::archiverDoc>();
    archive->openArchive(archivePath, documentPath);
    // A damaged archive is left to the next save, which keeps it aside.
    if (!holdsArchive(*archive)) return read;
    read.stamp = stamp;
    const std::string& document = archive->getCurrentData();
    // The content decides: a document saved again unchanged needs no record.
    if (!document.empty() && document != newestChange(*archive)) {
        archive->setChangeLimit(changeLimit);
        if (!archive->addChange(documentPath, archivePath) || ::stat(archivePath.c_str(), &read.stamp) != 0) {
            return read;
        }
        std::cout << "EngineAppUtilities::loadProject() - Recorded " << documentPath
                  << ", which the change archive did not hold." << std::endl;
    } else {
        archive->preparePieces();
    }
    read.archive = std::move(archive);
    return read;
}

// Starts reading the folder's archive against its character document, unless
// that very file is being read already. A missing archive is left alone
// (opening one that does not exist writes it), and so is one that is not a
// regular file of a size the format can hold (the next save keeps it aside).
void prefetchArchive(const std::string& folder)
{
    archivePrefetch& next = prefetch();
    const std::string archivePath = getCharacterArchivePath(folder);
    const std::string documentPath = getCharacterFilePath(folder);
    struct stat now {};
    struct stat document {};
    if (::stat(archivePath.c_str(), &now) != 0 || !archiveFileReadable(archivePath) || !isRegularFile(documentPath) ||
        ::stat(documentPath.c_str(), &document) != 0) {
        next.abandon();
        return;
    }
    if (next.archive.valid() && next.path == archivePath && sameFile(now, next.stamp) &&
        sameFile(document, next.documentStamp)) {
        return;
    }
    // the archive this process wrote last is open already, and holds the
    // document unless a save of another process was killed before recording it
    archiveSession& open = session();
    if (open.archive && open.path == archivePath && sameFile(now, open.stamp)) {
        if (holdsArchive(*open.archive) && newestChange(*open.archive) == readFileToString(documentPath)) {
            next.abandon();
            return;
        }
        open = archiveSession();
    }
    // a read given up on may still be writing this archive
    next.abandon();
    next.settleAbandoned(archivePath);
    next.path = archivePath;
    next.stamp = now;
    next.documentStamp = document;
    next.archive = std::async(std::launch::async, [archivePath, documentPath, now, limit = getBackupLimit()] {
        return readAndRecordArchive(archivePath, documentPath, now, limit);
    });
}

// Waits until no read of the archive runs (every read when the path is
// empty): after this nothing but the caller writes the file.
void settleArchiveReads(const std::string& archivePath)
{
    archivePrefetch& reads = prefetch();
    if (reads.archive.valid() && (archivePath.empty() || reads.path == archivePath)) reads.archive.wait();
    reads.settleAbandoned(archivePath);
}

// The prefetched archive of the path, when its file has not changed since
// it was read (waiting for the read to end); null otherwise.
std::unique_ptr<VersionArchiver::archiverDoc> takePrefetchedArchive(const std::string& archivePath)
{
    archivePrefetch& ready = prefetch();
    settleArchiveReads(archivePath);
    if (!ready.archive.valid() || ready.path != archivePath) {
        ready.abandon();
        return nullptr;
    }
    readArchive read = ready.archive.get();
    ready.abandon();
    struct stat now {};
    if (!read.archive || ::stat(archivePath.c_str(), &now) != 0 || !sameFile(now, read.stamp)) return nullptr;
    session().stamp = read.stamp;
    return std::move(read.archive);
}

// A free name beside the archive for a damaged one kept aside:
// "archive.data.damaged", then "archive.data.damaged-2" and on.
std::string damagedArchiveName(const std::string& archivePath)
{
    std::string name = archivePath + ".damaged";
    for (int n = 2; entryExists(name); ++n) name = archivePath + ".damaged-" + std::to_string(n);
    return name;
}

// Renames a damaged archive out of the way, so that a new one can start,
// and tells the user where it went. False when it could not be moved.
bool keepDamagedArchiveAside(const std::string& archivePath)
{
    const std::string kept = damagedArchiveName(archivePath);
    if (std::rename(archivePath.c_str(), kept.c_str()) != 0) return false;
    const auto fileName = [](const std::string& path) { return path.substr(path.find_last_of('/') + 1); };
    std::cout << "EngineAppUtilities::saveProject() - ERROR! The change archive " << archivePath
              << " is damaged; kept as " << kept << ", a new archive starts." << std::endl;
    pendingNotices().push_back(
        {"The project's checkpoints could not be read",
         "\"" + fileName(archivePath) + "\" was damaged and has been kept as \"" + fileName(kept) +
             "\". A new checkpoint archive starts with this save; the earlier checkpoints are only in the kept file.",
         "OK"});
    return true;
}

// The archive at the path, opened against the document it starts from when
// it must be read or made. A damaged archive (unreadable, not a regular file
// or larger than the format can hold) is kept aside and a new one starts.
VersionArchiver::archiverDoc& openArchive(const std::string& archivePath, const std::string& baseDocument)
{
    archiveSession& open = session();
    std::unique_ptr<VersionArchiver::archiverDoc> prefetched = takePrefetchedArchive(archivePath);
    struct stat now {};
    const bool exists = ::stat(archivePath.c_str(), &now) == 0 || entryExists(archivePath);
    if (prefetched) {
        open.archive = std::move(prefetched);
        open.path = archivePath;
    } else if (!open.archive || open.path != archivePath || !exists || !sameFile(now, open.stamp)) {
        open.path = archivePath;
        open.archive = std::make_unique<VersionArchiver::archiverDoc>();
        const bool readable = !exists || archiveFileReadable(archivePath);
        if (readable) open.archive->openArchive(archivePath, baseDocument);
        if (exists && (!readable || !holdsArchive(*open.archive)) && keepDamagedArchiveAside(archivePath)) {
            open.archive = std::make_unique<VersionArchiver::archiverDoc>();
            open.archive->openArchive(archivePath, baseDocument);
        }
    }
    open.archive->setChangeLimit(getBackupLimit());
    return *open.archive;
}

// After a write of the session's archive: remembered when it worked,
// forgotten otherwise.
void noteArchiveWritten(bool written)
{
    archiveSession& open = session();
    if (!written || ::stat(open.path.c_str(), &open.stamp) != 0) open = archiveSession();
}

// Whether a save goes through the archive in memory: this process holds
// the file (the one it wrote last, or a finished read of it), or a read of
// it still runs (it may write the file: the save waits for it).
bool archiveHeld(const std::string& archivePath)
{
    struct stat now {};
    if (::stat(archivePath.c_str(), &now) != 0) return true;
    const archiveSession& open = session();
    if (open.archive && open.path == archivePath && sameFile(now, open.stamp)) return true;
    const auto running = [](const std::future<readArchive>& read) {
        return read.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    };
    const archivePrefetch& reads = prefetch();
    if (reads.archive.valid() && reads.path == archivePath && (running(reads.archive) || sameFile(now, reads.stamp))) {
        return true;
    }
    for (const auto& read : reads.abandoned) {
        if (read.first == archivePath && running(read.second)) return true;
    }
    return false;
}

// Records the document straight in an archive this process does not hold,
// read for it ahead by `direct`, without reading every earlier change (then
// reads it on another thread for the saves to come); reads it whole when
// the write fails.
bool recordInUnreadArchive(const std::string& folder, VersionArchiver::archiverDoc& direct,
                           const std::string& document, const std::string& archivePath)
{
    direct.setChangeLimit(getBackupLimit());
    if (archiveFileReadable(archivePath) && direct.appendChangeToFile(document, archivePath)) {
        session() = archiveSession();
        prefetchArchive(folder);
        return true;
    }
    const bool recorded = openArchive(archivePath, document).addChange(document, archivePath);
    noteArchiveWritten(recorded);
    return recorded;
}

// The written document as it must read back: the same bytes, parsing to an
// object.
bool documentReadsBack(const std::string& path, const std::string& expected)
{
    const std::string text = readFileToString(path);
    if (text.size() != expected.size() || text != expected) return false;
    rapidjson::Document parsed;
    std::string error;
    return dataExSerialize::parseJson(parsed, text, error) && parsed.IsObject();
}

} // namespace

std::string getCharacterFilePath(const std::string& folder) { return folder + "/character.qdf"; }
std::string getCharacterTmpWorkPath(const std::string& folder) { return folder + "/tmp.qdf"; }
std::string getCharacterArchivePath(const std::string& folder) { return folder + "/archive.data"; }
std::string getCharacterRestoreFilePath(const std::string& folder) { return folder + "/restore.qdf"; }
std::string getSoundListPath(const std::string& folder) { return folder + "/sounds.data"; }
std::string getGuideCanvasDataPath(const std::string& folder) { return folder + "/guide_canvas.data"; }

bool isProjectFolder(const std::string& folder) { return isRegularFile(getCharacterFilePath(folder)); }

std::vector<projectAlert> takeProjectNotices()
{
    std::vector<projectAlert> notices;
    notices.swap(pendingNotices());
    return notices;
}

void finishArchiveReads() { settleArchiveReads(std::string()); }

void setProjectSaveFaultHook(projectSaveFaultHook hook) { faultHook() = std::move(hook); }

// ---- Create ------------------------------------------------------------------------------

bool createProjectData(const std::string& folder, const std::string& imagePath, std::string* errorText)
{
    const std::string function = "createProjectData";
    // The files first: a folder that cannot take them leaves the open
    // document as it was.
    std::string source = imagePath;
    if (source.empty()) {
        source = folder + "/" + kBlankImageName;
        if (!writeBlankImage(source)) return fail(function, "could not write " + source, errorText);
    }
    const std::string imageTarget = folder + "/" + kCharacterImageName;
    if (!fileCopy(source, imageTarget)) {
        return fail(function, "could not copy the image " + source + " to " + imageTarget, errorText);
    }

    documentState& s = state();
    resetCharacterImageFilename();
    setProjectFolder(folder);

    auto grid = std::make_unique<meshGrid>(kNewGridResolution, kNewGridResolution);
    grid->setTextureFolder(folder);
    grid->setTextureFilename(kCharacterImageName);
    grid->loadImageSize(true);
    meshTriangleImageSelectCriteria criteria(imageTarget);
    criteria.setThresholds(0, 0, 0, kRegionAlphaThreshold);
    criteria.selectTriangles(*grid);
    grid->generateEntities();
    std::vector<meshGridEntity>& regions = grid->getEntities();
    for (size_t i = 0; i < regions.size(); ++i) regions[i].setName("TextureMesh" + intToString(int(i)));
    std::cout << "Number of entities: " << regions.size() << std::endl;

    resetDocumentContent();
    s.grid = grid.release();
    s.rig = new meshBoneComposition();
    resetMotorManagers();
    resetAnimClips();
    clearDocumentText();

    // The previous project's sounds are not this project's: its assets and
    // the cues that name them go.
    getSoundAssetManager()->clearSounds();
    getSoundAssetManager()->setProjectFolder(folder);
    dropOwned(s.soundManager);
    invalidateUndoBaseDocument();
    return true;
}

bool createProject(const std::string& folder, const std::string& imagePath, std::string* errorText)
{
    if (!createProjectData(folder, imagePath, errorText)) return false;
    const std::string document = getCharacterFilePath(folder);
    const std::string archivePath = getCharacterArchivePath(folder);
    if (!saveProjectData(document, "None", errorText)) return false;
    setLastSavedCharacterFile(document);

    settleArchiveReads(archivePath);
    removeEntry(archivePath);
    VersionArchiver::archiverDoc& archive = openArchive(archivePath, document);
    const bool recorded = fileExists(archivePath) && archive.addChange(document, archivePath);
    noteArchiveWritten(recorded);
    if (!recorded) return fail("createProject", "could not write the change archive " + archivePath, errorText);
    clearUndoStacks();
    clearRedoStacks();
    setDocumentModified(false);
    return true;
}

// ---- Save --------------------------------------------------------------------------------

namespace {

// saveProjectData; written, when given, receives the document text as it
// was meant to reach the file.
bool writeProjectData(const std::string& documentPath, const std::string& comment, std::string* errorText,
                      std::string* written)
{
    const std::string function = "saveProjectData";
    const std::string folder = getProjectFolder();
    baseNode node(1, comment);
    // The kept parse of the document text saves parsing it at every save.
    const bool filled = getDocumentText().empty() ? writeDocument(node, false)
                                                  : writeDocumentOverParsedText(node, parsedDocumentText());
    if (!filled) return fail(function, "the document could not be written", errorText);
    if (stepFails(projectSaveStep::writeDocument, documentPath) || !node.writeFile(documentPath, written)) {
        return fail(function, "could not write " + documentPath, errorText);
    }
    const std::string soundList = getSoundListPath(folder);
    if (stepFails(projectSaveStep::writeSoundList, soundList) || !getSoundAssetManager()->writeSounds(soundList)) {
        return fail(function, "could not write " + soundList, errorText);
    }
    const std::string clipName = getCurrentClipName();
    if (GuideCanvas* canvas = getGuideCanvas(); canvas && !clipName.empty()) {
        const std::string strokes = getGuideCanvasDataPath(folder);
        // the canvas reads the file to keep the other clips' strokes
        if (entryExists(strokes) && !isRegularFile(strokes)) {
            return fail(function, "could not write " + strokes + ": it is not a regular file", errorText);
        }
        if (stepFails(projectSaveStep::writeGuideCanvas, strokes) || !canvas->saveToFile(strokes, clipName)) {
            return fail(function, "could not write " + strokes, errorText);
        }
    }
    return true;
}

// The save proper, once the state points at the target folder; replaced
// tells whether "character.qdf" now holds this document. "tmp.qdf" is
// removed by the caller whatever happens.
bool writeAndReplaceDocument(const std::string& folder, bool otherFolder, bool& replaced, std::string* errorText)
{
    const std::string function = "saveProject";
    const std::string target = getCharacterFilePath(folder);
    const std::string tmp = getCharacterTmpWorkPath(folder);
    const std::string archivePath = getCharacterArchivePath(folder);
    replaced = false;

    std::string expected;
    if (!writeProjectData(tmp, "None", errorText, &expected)) return false;
    if (stepFails(projectSaveStep::verifyDocument, tmp) || expected.empty() || !documentReadsBack(tmp, expected)) {
        return fail(function, tmp + " does not read back as the document written", errorText);
    }

    // The archive starts from the document about to be replaced (this save's
    // for a new archive); it is opened now because that document is gone
    // after the rename.
    if (otherFolder) {
        settleArchiveReads(archivePath);
        removeEntry(archivePath);
    }
    const std::string base = !otherFolder && isRegularFile(target) ? target : tmp;
    // An archive this process neither holds nor is reading (another
    // writer's) takes the change straight into its file, when it can.
    VersionArchiver::archiverDoc direct;
    const bool unread = !otherFolder && isRegularFile(archivePath) && !archiveHeld(archivePath) &&
                        archiveFileReadable(archivePath) && direct.prepareAppend(archivePath);
    VersionArchiver::archiverDoc* archive = unread ? nullptr : &openArchive(archivePath, base);

    if (stepFails(projectSaveStep::replaceDocument, target) || !renameDurably(tmp, target)) {
        return fail(function, "could not replace " + target, errorText);
    }
    replaced = true;
    bool recorded = false;
    if (!stepFails(projectSaveStep::recordChange, archivePath)) {
        recorded = archive ? archive->addChange(target, archivePath)
                           : recordInUnreadArchive(folder, direct, target, archivePath);
    }
    if (archive) noteArchiveWritten(recorded);
    if (!recorded) return fail(function, target + " was saved but could not be recorded in " + archivePath, errorText);
    return true;
}

} // namespace

bool saveProjectData(const std::string& documentPath, const std::string& comment, std::string* errorText)
{
    return writeProjectData(documentPath, comment, errorText, nullptr);
}

bool saveProject(const std::string& folder, std::string* errorText)
{
    documentState& s = state();
    if (!s.modified) {
        std::cout << "MainWindowController::saveProjectFromPath() - Nothing changed so not saving." << std::endl;
        return true;
    }
    const std::string target = getCharacterFilePath(folder);
    const bool otherFolder = s.lastSavedCharacterFile != target;

    saveTarget previous;
    previous.capture();
    if (otherFolder && !carryProjectFiles(s.projectFolder, folder, errorText)) return false;

    s.projectFolder = folder;
    const std::string image = getCharacterImagePath().first;
    // A texture that is gone cannot be carried; the document is still saved.
    // Only a file of the old folder is carried: the name comes from a file.
    if (s.grid && !isRegularFile(image) && soundAssetManager::isPlainFileName(s.grid->getTextureFilename(false)) &&
        isRegularFile(s.grid->getTextureFilename(true))) {
        const std::string texture = s.grid->getTextureFilename(true);
        if (stepFails(projectSaveStep::carryFile, image) || !fileCopy(texture, image)) {
            previous.putBack();
            return fail("saveProject", "could not copy the character image " + texture + " to " + image, errorText);
        }
    }
    if (s.grid) {
        s.grid->setTextureFilename(s.characterImageFilename);
        s.grid->setTextureFolder(folder);
    }

    bool replaced = false;
    const bool saved = writeAndReplaceDocument(folder, otherFolder, replaced, errorText);
    std::remove(getCharacterTmpWorkPath(folder).c_str());
    if (!replaced) {
        // The document still belongs where it was last saved.
        previous.putBack();
        return false;
    }
    // "character.qdf" of the folder holds this document: the folder is the
    // project's, even when the archive could not record it.
    setLastSavedCharacterFile(target);
    getSoundAssetManager()->setProjectFolder(folder);
    if (saved) s.modified = false;
    return saved;
}

// ---- Load --------------------------------------------------------------------------------

bool loadProjectData(const std::string& documentPath, std::string& clipName, std::string* errorText)
{
    const std::string function = "loadProjectData";
    documentState& s = state();
    baseNode node(1, "");
    if (!isRegularFile(documentPath) || !node.readFile(documentPath) || !node.getDocument().IsObject()) {
        return fail(function, documentPath + " is not a readable character document", errorText);
    }
    rapidjson::Document& doc = node.getDocument();

    documentWideMembers wide;
    wide.clips = s.animClips;
    wide.poseCaptures = s.poseCaptures;
    wide.animCaptures = s.animCaptures;
    wide.anchors = s.anchors;
    if (!readDocumentWideMembers(doc, wide, errorText)) return false;
    if (wide.clips.empty()) wide.clips.emplace_back(kDefaultClipName, s.playbackStart, s.playbackEnd);
    bool found = false;
    for (const meshAnimClip& clip : wide.clips) found = found || clip.name == clipName;
    if (!found) clipName = wide.clips.front().name;

    // The only step that can refuse the document: it changes nothing unless
    // the whole document was read.
    if (!readDocument(node, clipName, errorText)) return false;

    s.animClips = std::move(wide.clips);
    s.poseCaptures = wide.poseCaptures;
    s.animCaptures = wide.animCaptures;
    s.anchors = wide.anchors;
    // A sound list or strokes file that is not a regular file is not read.
    const std::string soundList = getSoundListPath(s.projectFolder);
    loadSoundAssets(isRegularFile(soundList) ? soundList : std::string());
    s.documentText = node.getSourceText();
    invalidateUndoBaseDocument();
    const std::string strokes = getGuideCanvasDataPath(s.projectFolder);
    if (GuideCanvas* canvas = getGuideCanvas(); canvas && (isRegularFile(strokes) || !entryExists(strokes))) {
        canvas->loadFromFile(strokes, clipName);
    }
    return true;
}

namespace {

// Files the writers of a save left behind when the process was killed: the
// atomic writer's hidden temporary files and "tmp.qdf". Nothing else writes
// them while the project is not being saved.
void removeStaleTemporaryFiles(const std::string& folder)
{
    settleArchiveReads(getCharacterArchivePath(folder));
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (!isTemporaryBesideName(name) && name != "tmp.qdf") continue;
        struct stat st;
        const std::string path = folder + "/" + name;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) stale.push_back(path);
    }
    ::closedir(listing);
    for (const std::string& path : stale) {
        if (::unlink(path.c_str()) == 0) {
            std::cout << "EngineAppUtilities::loadProject() - Removed " << path << ", left by an interrupted save."
                      << std::endl;
        }
    }
}

} // namespace

bool loadProject(const std::string& folder, bool useRestore, std::string& clipName, std::string* errorText)
{
    if (!isProjectFolder(folder)) {
        return fail("loadProject", "Could not find valid character.qdf in folder.", errorText);
    }
    removeStaleTemporaryFiles(folder);
    documentState& s = state();
    const std::string previousFolder = s.projectFolder;
    s.projectFolder = folder;
    const std::string document = useRestore ? getCharacterRestoreFilePath(folder) : getCharacterFilePath(folder);
    if (!loadProjectData(document, clipName, errorText)) {
        s.projectFolder = previousFolder;
        return false;
    }
    setCurrentClip(clipName);
    setLastSavedCharacterFile(getCharacterFilePath(folder));
    clearUndoStacks();
    clearRedoStacks();
    // A restored checkpoint is not what "character.qdf" holds: only a save
    // makes it so.
    s.modified = useRestore;
    prefetchArchive(folder);
    return true;
}

// ---- Restore -----------------------------------------------------------------------------

bool restoreProjectChange(const std::string& archivePath, int index, const projectAlertHandler& alert,
                          std::string* errorText)
{
    const std::string& lastSaved = getLastSavedCharacterFile();
    if (!isRegularFile(lastSaved)) {
        std::cout << "MainWindowController::restoreProject() - ERROR! " << lastSaved << " not found. Cannot restore!"
                  << std::endl;
        if (errorText) *errorText = lastSaved + " not found. Cannot restore!";
        return false;
    }
    VersionArchiver::archiverDoc archive;
    settleArchiveReads(archivePath);
    if (!archiveFileReadable(archivePath) ||
        !archive.restoreChange(index, archivePath, getCharacterRestoreFilePath(getProjectFolder()))) {
        const projectAlert message{"Unable to restore to Checkpoint",
                                   "Could not restore to the checkpoint, archive corrupted.", "OK"};
        if (errorText) *errorText = message.informativeText;
        if (alert) alert(message);
        return false;
    }
    return true;
}

bool restoreProject(const std::string& archivePath, int index, const projectAlertHandler& alert,
                    std::string* errorText)
{
    if (!restoreProjectChange(archivePath, index, alert, errorText)) return false;
    std::string clipName = kDefaultClipName;
    std::string error;
    if (!loadProject(getProjectFolder(), true, clipName, &error)) {
        const projectAlert message{"Unable to restore to Checkpoint",
                                   "Could not restore to the checkpoint: " + error, "OK"};
        if (errorText) *errorText = message.informativeText;
        if (alert) alert(message);
        return false;
    }
    return true;
}

} // namespace EngineAppUtilities
