// The user's preferences (kept in the document state and persisted in the
// settings store), the project log and the motor help table.

#include "EngineCore/document/documentState.h"

#include "EngineCore/game/settingsStore.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iostream>

namespace EngineAppUtilities {

namespace {

// Keys are indexed in step with the state's colour arrays, one key per channel in array order, by
// both loadPreferences and savePreferences; reordering a key list swaps channels on the next load.
const char* const clearColorKeys[4] = {"GL_CLEAR_R", "GL_CLEAR_G", "GL_CLEAR_B", "GL_CLEAR_A"};
const char* const ghostPrevKeys[3] = {"GHOST_PREV_R", "GHOST_PREV_G", "GHOST_PREV_B"};
const char* const ghostNextKeys[3] = {"GHOST_NEXT_R", "GHOST_NEXT_G", "GHOST_NEXT_B"};
// The last opened folder is stored on its own key, and setRecentOpenFile flushes it at once rather
// than with the other preferences.
const char* const recentOpenFileKey = "APPLE_RECENT_OPEN_FILE";
// The frame-rate choices "60fps" ... "10fps".
const int playbackSpeedCount = 6;

// A stored NaN or infinity counts as missing, so a damaged entry gives the default instead of
// reaching a colour or the bone size; for example a NaN under GL_CLEAR_R yields the default red.
float readFloatOr(settingsStore& store, const char* key, float fallback)
{
    const std::optional<float> stored = store.readFloat(key);
    return stored && std::isfinite(*stored) ? *stored : fallback;
}

// Any stored int passes here; the range checks belong to the setters and to loadPreferences.
int readIntOr(settingsStore& store, const char* key, int fallback)
{
    return store.readInt(key).value_or(fallback);
}

// The one open project log and the folder it writes to, which getProjectLogger compares to decide
// whether to reuse the logger.
struct projectLog {
    std::shared_ptr<spdlog::logger> logger;
    std::string folder;
};

projectLog& theProjectLog()
{
    // A function-local static, built on first use and shared by every call.
    static projectLog log;
    return log;
}

} // namespace

// Copies the values into the front of the array, so the list must not be longer than N; a shorter
// list leaves the rest unchanged.
template <size_t N>
void copyChannels(float (&to)[N], std::initializer_list<float> from)
{
    std::copy(from.begin(), from.end(), to);
}

void getClearColor(float& red, float& green, float& blue, float& alpha)
{
    const float* c = state().clearColor;
    red = c[0], green = c[1], blue = c[2], alpha = c[3];
}

void setClearColor(float red, float green, float blue, float alpha)
{
    copyChannels(state().clearColor, {red, green, blue, alpha});
}

void getGhostPrevColor(float& red, float& green, float& blue)
{
    const float* c = state().ghostPrevColor;
    red = c[0], green = c[1], blue = c[2];
}

void setGhostPrevColor(float red, float green, float blue) { copyChannels(state().ghostPrevColor, {red, green, blue}); }

void getGhostNextColor(float& red, float& green, float& blue)
{
    const float* c = state().ghostNextColor;
    red = c[0], green = c[1], blue = c[2];
}

void setGhostNextColor(float red, float green, float blue) { copyChannels(state().ghostNextColor, {red, green, blue}); }

float getBoneSize() { return state().boneSize; }
void setBoneSize(float size) { state().boneSize = size; }
int getPlaybackSpeed() { return state().playbackSpeed; }
void setPlaybackSpeed(int speed) { state().playbackSpeed = speed; }
int getUndoStackLimit() { return state().undoStackLimit; }

// A limit below 1 is refused and the current limit stays; the false return lets loadPreferences
// fall back to the default.
bool setUndoStackLimit(int limit)
{
    if (limit < 1) return false;
    state().undoStackLimit = limit;
    return true;
}

int getBackupLimit() { return state().backupLimit; }

bool setBackupLimit(int limit)
{
    // Same rule as the undo limit: 0 or a negative count is refused.
    if (limit < 1) return false;
    state().backupLimit = limit;
    return true;
}

bool getFastRender() { return state().fastRender; }
void setFastRender(bool fast) { state().fastRender = fast; }
bool getAnimPreview() { return state().animPreview; }
void setAnimPreview(bool preview) { state().animPreview = preview; }

// Defaults come from a freshly constructed documentState, not from the current state, so a missing
// key resets that preference rather than keeping what was set before.
void loadPreferences(settingsStore& store)
{
    const documentState defaults;
    float clear[4];
    for (int i = 0; i < 4; ++i) clear[i] = readFloatOr(store, clearColorKeys[i], defaults.clearColor[i]);
    float prev[3];
    float next[3];
    for (int i = 0; i < 3; ++i) {
        prev[i] = readFloatOr(store, ghostPrevKeys[i], defaults.ghostPrevColor[i]);
        next[i] = readFloatOr(store, ghostNextKeys[i], defaults.ghostNextColor[i]);
    }
    setClearColor(clear[0], clear[1], clear[2], clear[3]);
    setGhostPrevColor(prev[0], prev[1], prev[2]);
    setGhostNextColor(next[0], next[1], next[2]);
    // A stored 0 or negative limit is refused by the setter, so the default is set instead; for
    // example UNDO_STACK_LIMIT of 0 gives defaults.undoStackLimit.
    if (!setUndoStackLimit(readIntOr(store, "UNDO_STACK_LIMIT", defaults.undoStackLimit))) {
        setUndoStackLimit(defaults.undoStackLimit);
    }
    if (!setBackupLimit(readIntOr(store, "BACKUP_LIMIT", defaults.backupLimit))) {
        setBackupLimit(defaults.backupLimit);
    }
    const float boneSize = readFloatOr(store, "BONE_SIZE", defaults.boneSize);
    // A zero or negative size falls back here; a non-finite one already fell back in readFloatOr.
    setBoneSize(boneSize > 0.f ? boneSize : defaults.boneSize);
    // An index outside the choices would select no frame rate.
    const int speed = readIntOr(store, "PLAYBACK_SPEED", defaults.playbackSpeed);
    // With six choices the valid indices are 0 to 5, so a stored 6 or -1 gives the default.
    setPlaybackSpeed(speed >= 0 && speed < playbackSpeedCount ? speed : defaults.playbackSpeed);
    setAnimPreview(store.readBool("ANIM_PREVIEW").value_or(defaults.animPreview));
}

// The overloads without a store go to the process-wide settings store.
void loadPreferences() { loadPreferences(processSettings()); }

// Writes the same keys loadPreferences reads, without calling synchronize on the store.
void savePreferences(settingsStore& store)
{
    const documentState& s = state();
    for (int i = 0; i < 4; ++i) store.writeFloat(clearColorKeys[i], s.clearColor[i]);
    for (int i = 0; i < 3; ++i) {
        store.writeFloat(ghostPrevKeys[i], s.ghostPrevColor[i]);
        store.writeFloat(ghostNextKeys[i], s.ghostNextColor[i]);
    }
    store.writeInt("UNDO_STACK_LIMIT", s.undoStackLimit);
    store.writeInt("BACKUP_LIMIT", s.backupLimit);
    store.writeFloat("BONE_SIZE", s.boneSize);
    store.writeInt("PLAYBACK_SPEED", s.playbackSpeed);
    store.writeBool("ANIM_PREVIEW", s.animPreview);
}

void savePreferences() { savePreferences(processSettings()); }

// A key never written reads as an empty string.
std::string getRecentOpenFile(settingsStore& store) { return store.readString(recentOpenFileKey).value_or(""); }
std::string getRecentOpenFile() { return getRecentOpenFile(processSettings()); }

void setRecentOpenFile(settingsStore& store, const std::string& folder)
{
    store.writeString(recentOpenFileKey, folder);
    // Flushed right away so the folder is kept even if the process ends before another write.
    store.synchronize();
}

void setRecentOpenFile(const std::string& folder) { setRecentOpenFile(processSettings(), folder); }

std::shared_ptr<spdlog::logger> getProjectLogger(const std::string& projectFolder)
{
    projectLog& log = theProjectLog();
    // A second request for the same folder returns the same logger; any other folder replaces it.
    if (log.logger && projectFolder == log.folder) return log.logger;

    const char* const loggerName = "VellixLogger";
    // The registry keeps loggers by name: the previous project's goes first,
    // or creating the new one would fail because the name is taken. Holders
    // of the old log keep it until they let go.
    spdlog::drop(loggerName);
    log.logger.reset();
    log.folder.clear();
    // Twenty mebibytes per file with one rotated backup, so the log holds at most two such files.
    const std::size_t maxFileBytes = 20u * 1024u * 1024u;
    try {
        log.logger = spdlog::rotating_logger_mt(loggerName, projectFolder + "/vellix_log.txt", maxFileBytes, 1);
    } catch (const spdlog::spdlog_ex& e) {
        // The old logger and folder are already cleared, so the next call tries to open the log
        // again and this caller gets null.
        std::cout << "EngineAppUtilities::getProjectLogger() - ERROR! cannot open the log in " << projectFolder
                  << " (" << e.what() << ")" << std::endl;
        return nullptr;
    }
    // The folder is recorded only once the logger exists, keeping the reuse check false after a
    // failure.
    log.folder = projectFolder;
    return log.logger;
}

std::string getMotorHelpPage(const std::string& motorType)
{
    // The table is built once, on the first call; a static local's initialiser runs only once even
    // when first calls race.
    static const std::map<std::string, std::string> pages = [] {
        const char* const bonePages[] = {"meshFKMotor",
                                         "meshIKMotor",
                                         "meshIKRotateMotor",
                                         "meshSmoothIKMotor",
                                         "meshSmoothIKRotateMotor",
                                         "meshRotateCycleMotor",
                                         "meshMoveBounceMotor",
                                         "meshBendPhysicsMotor",
                                         "meshSmoothBendPhysicsMotor",
                                         "meshPinRopePhysicsMotor"};
        const char* const deformPages[] = {"meshDeformBlinkMotor", "meshDeformCageMotor",
                                           "meshDeformControlPtsMotor", "meshDeformFlapMotor",
                                           "meshDeformPhysicsMotor"};
        const std::string site = "https://docs.vellix.app/motors/";
        std::map<std::string, std::string> table;
        // Each page address is the section for its motor kind followed by the motor type name.
        for (const char* name : bonePages) table[name] = site + "bone/" + name + ".html";
        for (const char* name : deformPages) table[name] = site + "deform/" + name + ".html";
        return table;
    }();
    auto it = pages.find(motorType);
    // An unknown motor type gives an empty string, not a page.
    return it == pages.end() ? std::string() : it->second;
}

} // namespace EngineAppUtilities
