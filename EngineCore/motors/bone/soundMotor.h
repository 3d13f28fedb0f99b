#pragma once
// Sound cues on the timeline. A soundMotor holds one stepped track, "sound",
// whose key values are sound asset ids; while the animation plays, the motor
// plays an asset once when playback reaches its key. soundMotorManager holds
// the sound motors of a clip, steps them once per drawn frame and reaches the
// project's sound files through a soundAssetLookup (the sound asset manager,
// which lives above the motors).
//
// Frames here are whole numbers: the manager's time and step are ints and the
// track advances one unit of t per frame (dt = 1). Asset ids start at 1, so
// the track's value 0 before its first key plays nothing.
//
// Playback state (currentToken, lastFrame, lastPlayedToken) is transient:
// resetToTime clears it whenever the animation is recomputed; it is never
// saved.

#include "EngineCore/animation/fixedValueInterpolator.h"
#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/motors/bone/dataExchangeNode.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class soundAssetLookup;
class soundMotorManager;

class soundMotor : public interpolatorManager, public dataExchangeNode, public dataExSerialize::dataNode {
public:
    // Creates the "sound" track (kind tag 1125, one frame per unit of t).
    soundMotor();
    ~soundMotor() override = default;

    using dataExSerialize::dataNode::getName;
    using dataExSerialize::dataNode::setName;

    // Plays the asset of the current key when playback reaches a frame whose
    // sound differs from the last one played, or that holds a key repeating
    // it. At most once per manager frame; nothing without an asset lookup or
    // keys.
    virtual void play(soundMotorManager* manager);

    void dataPrepareWrite(rapidjson::Document& doc) override;
    // "interpolators": the "sound" track (and any other Bezier or stepped one).
    void dataWrite(rapidjson::Document& doc) override;
    // Reads the channels (stepped ones tagged as sound tracks); a "sound" that
    // is missing or not stepped is recreated empty. Name and playback state
    // are not read.
    virtual void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value);

    // The "sound" track, null only if something replaced it with another kind.
    fixedValueInterpolator* getSoundTrack() const;
    // currentToken, lastFrame and lastPlayedToken back to their start values.
    void resetPlayback();

    int32_t getCurrentToken() const { return currentToken; }
    int32_t getLastFrame() const { return lastFrame; }
    int32_t getLastPlayedToken() const { return lastPlayedToken; }

private:
    void setSound(basicInterpolator* interp) { currentToken = int32_t(interp->getValue()); }
    void ensureSoundTrack();

    // asset id of the latest key at or before the track's time
    int32_t currentToken = -1;
    // manager frame last handled by play
    int32_t lastFrame = -2000;
    int32_t lastPlayedToken = -1;
};

class soundMotorManager : public dataExSerialize::dataNode {
public:
    // Plays a sound file once and returns at once; playSoundFile by default.
    using soundPlayFunction = std::function<bool(const std::string& path)>;

    soundMotorManager();
    ~soundMotorManager() override;
    soundMotorManager(const soundMotorManager&) = delete;
    soundMotorManager& operator=(const soundMotorManager&) = delete;

    using dataExSerialize::dataNode::getName;
    using dataExSerialize::dataNode::setName;

    // Frame numbers are stored truncated to int (a non-finite or out-of-range
    // value is clamped).
    void setTime(float frame);
    void setTimeStep(float step);
    int32_t getTime() const { return time; }
    int32_t getTimeStep() const { return timeStep; }

    // Not owned; null plays nothing.
    void setSoundAssetManager(soundAssetLookup* assets) { soundAssets = assets; }
    soundAssetLookup* getSoundAssetManager() const { return soundAssets; }
    void setSoundPlayer(soundPlayFunction player) { playSound = std::move(player); }
    // Plays through the player; false when it could not.
    bool playFile(const std::string& path) const;

    const std::vector<std::unique_ptr<soundMotor>>& getMotors() const { return motors; }
    // Appends; the manager owns the motor. A motor without a name, or with
    // one another motor has, is named getUniqueName() (a taken name is
    // reported), since motors are saved keyed by name.
    soundMotor* addMotor(std::unique_ptr<soundMotor> motor);
    // Takes the motor out of the list without deleting it: ownership goes
    // back to the caller (null when not held).
    std::unique_ptr<soundMotor> removeMotor(soundMotor* motor);
    void clearMotors();
    soundMotor* findMotor(const std::string& motorName) const;
    // "sound_motor_" followed by the smallest number from 0 that no motor uses.
    std::string getUniqueName() const;

    // Every motor's interpolators reset to the frame, its playback state cleared.
    void resetToTime(float frame);
    void resetPlayback(soundMotor* motor);

    // Every motor: its track one frame on, then play; then time += time step.
    virtual void step();

    void dataPrepareWrite(rapidjson::Document& doc) override;
    // "motors": one member per motor keyed by its name (empty for the
    // application's unnamed motor).
    void dataWrite(rapidjson::Document& doc) override;
    // With "motors": replaces every motor by the stored "soundMotor" members
    // (others are skipped with a warning); without it nothing changes.
    virtual void dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value);

private:
    int32_t time = 0;
    int32_t timeStep = 1;
    std::vector<std::unique_ptr<soundMotor>> motors;
    soundAssetLookup* soundAssets = nullptr;
    soundPlayFunction playSound;
};
