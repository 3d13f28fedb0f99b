/*
 * Plays sound cues. On each manager step every motor's stepped "sound" track advances one frame,
 * and its setter stores the current asset id. play then asks the asset lookup for that id's file
 * and passes the path to the manager's player function. The manager owns its motors and keeps
 * their names unique, because names key the saved object. Reading back replaces all motors and
 * retags stepped tracks as sound tracks.
 */
#include "EngineCore/motors/bone/soundMotor.h"

#include "EngineCore/animation/channelJSON.h"
#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/motors/bone/namedMotorsJson.h"
#include "EngineCore/motors/bone/soundAssetLookup.h"
#include "platform/sound/soundPlayer.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

std::unique_ptr<fixedValueInterpolator> newSoundTrack()
{
    auto track = std::make_unique<fixedValueInterpolator>();
    // The kind tag and dt = 1 give one unit of t per frame; dataReadBack and step reapply these
    // values.
    track->kindTag = basicInterpolator::kSoundCueTag;
    track->dt = 1.f;
    return track;
}

int32_t toFrame(float value)
{
    // NaN and infinities become frame 0.
    if (!std::isfinite(value)) {
        return 0;
    }
    // the largest floats inside the int range
    return int32_t(std::max(-2147483520.f, std::min(2147483520.f, std::trunc(value))));
}

} // namespace

// ---- soundMotor ----------------------------------------------------------------------

soundMotor::soundMotor()
{
    setTypeName("soundMotor");
    setInterpolator("sound", newSoundTrack());
    // The setter truncates each interpolated value into currentToken.
    addSetter("sound", this, &soundMotor::setSound);
}

fixedValueInterpolator* soundMotor::getSoundTrack() const
{
    // The result is null when "sound" is absent or holds another kind of interpolator.
    return dynamic_cast<fixedValueInterpolator*>(getInterpolator("sound"));
}

void soundMotor::resetPlayback()
{
    currentToken = -1;
    // A lastFrame of -2000 lets the next play handle its frame unless that frame is -2000 itself.
    // A lastPlayedToken of -1 makes the next token count as new.
    lastFrame = -2000;
    lastPlayedToken = -1;
}

void soundMotor::play(soundMotorManager* manager)
{
    if (!manager || !manager->getSoundAssetManager()) {
        return;
    }
    const fixedValueInterpolator* track = getSoundTrack();
    if (!track || track->getKeyMap().empty()) {
        return;
    }
    const int32_t frame = manager->getTime();
    // This stops a second play within one frame, for example when the time step is 0.
    if (frame == lastFrame) {
        return;
    }
    lastFrame = frame;

    const int32_t token = currentToken;
    // A key repeating the sound played last plays it again at its own frame.
    const bool repeatedKey = token == lastPlayedToken && track->hasKey(frame);
    // For example, with keys of id 3 at frames 10 and 20, frame 10 plays, frames 11 to 19 return
    // here, and frame 20 holds a key and plays again.
    if (token == lastPlayedToken && !repeatedKey) {
        return;
    }
    const std::string path = manager->getSoundAssetManager()->getSoundFile(token, true);
    // The token counts as played even when its path is empty, so it is not looked up again until
    // the token changes or a key repeats it.
    lastPlayedToken = token;
    if (!path.empty()) {
        manager->playFile(path);
    }
}

void soundMotor::ensureSoundTrack()
{
    if (getSoundTrack()) {
        return;
    }
    // This is reached only when "sound" exists but the cast failed; a missing track is recreated
    // without a warning.
    if (getInterpolator("sound")) {
        std::cout << "soundMotor::dataReadBack() - Warning, sound is not a fixedValueInterpolator; it is replaced "
                     "by an empty one"
                  << std::endl;
    }
    setInterpolator("sound", newSoundTrack());
}

void soundMotor::dataPrepareWrite(rapidjson::Document& doc) { setType("soundMotor"); }

void soundMotor::dataWrite(rapidjson::Document& doc) { writeDataInterpolators(doc, jsonValue, *this); }

void soundMotor::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value)
{
    // Without "interpolators" the constructor's track stays as it is.
    if (!value.IsObject() || !value.HasMember("interpolators")) {
        return;
    }
    readDataInterpolators(doc, value, *this);
    // Every stepped track read back is retagged, not only "sound".
    for (auto& entry : interpolators) {
        if (auto* track = dynamic_cast<fixedValueInterpolator*>(entry.second.get())) {
            track->kindTag = basicInterpolator::kSoundCueTag;
            track->dt = 1.f;
        }
    }
    ensureSoundTrack();
}

// ---- soundMotorManager --------------------------------------------------------------------

soundMotorManager::soundMotorManager() : playSound([](const std::string& path) { return playSoundFile(path); })
{
    setName("default");
}

soundMotorManager::~soundMotorManager() = default;

void soundMotorManager::setTime(float frame) { time = toFrame(frame); }

void soundMotorManager::setTimeStep(float step) { timeStep = toFrame(step); }

// This is also false when no player function is set.
bool soundMotorManager::playFile(const std::string& path) const { return playSound && playSound(path); }

soundMotor* soundMotorManager::addMotor(std::unique_ptr<soundMotor> motor)
{
    if (!motor) {
        return nullptr;
    }
    // Motors are saved keyed by name: an empty or taken name would make two
    // motors one member of the saved object.
    if (motor->getName().empty() || findMotor(motor->getName())) {
        // getUniqueName looks only at the motors already held, so the new motor cannot clash with
        // them.
        const std::string unique = getUniqueName();
        if (!motor->getName().empty()) {
            std::cout << "soundMotorManager::addMotor() - Motor name " << motor->getName() << " is taken, renamed to "
                      << unique << std::endl;
        }
        motor->setName(unique);
    }
    motors.push_back(std::move(motor));
    // The pointer stays valid while the motor is held, because the vector moves the unique_ptr and
    // not the motor.
    return motors.back().get();
}

std::unique_ptr<soundMotor> soundMotorManager::removeMotor(soundMotor* motor)
{
    auto it = std::find_if(motors.begin(), motors.end(),
                           [motor](const std::unique_ptr<soundMotor>& held) { return held.get() == motor; });
    if (it == motors.end()) {
        return nullptr;
    }
    // The motor is moved out before erase; otherwise erase would delete it.
    std::unique_ptr<soundMotor> taken = std::move(*it);
    motors.erase(it);
    return taken;
}

void soundMotorManager::clearMotors() { motors.clear(); }

soundMotor* soundMotorManager::findMotor(const std::string& motorName) const
{
    for (const auto& motor : motors) {
        if (motor->getName() == motorName) {
            return motor.get();
        }
    }
    return nullptr;
}

std::string soundMotorManager::getUniqueName() const
{
    std::vector<std::string> names;
    for (const auto& motor : motors) {
        names.push_back(motor->getName());
    }
    return makeUniqueName("sound_motor_", names);
}

void soundMotorManager::resetToTime(float frame)
{
    for (const auto& motor : motors) {
        // The interpolators rewind to the frame first, then the playback state clears, so the new
        // frame counts as fresh.
        motor->resetAllToTime(frame);
        motor->resetPlayback();
    }
}

void soundMotorManager::resetPlayback(soundMotor* motor)
{
    if (motor) {
        motor->resetPlayback();
    }
}

void soundMotorManager::step()
{
    for (const auto& motor : motors) {
        if (fixedValueInterpolator* track = motor->getSoundTrack()) {
            // dt is set again every step, so the track advances exactly one unit per frame.
            track->dt = 1.f;
        }
        motor->updateInterpolators();
        motor->play(this);
    }
    // Time advances only after all motors have played, so every motor sees the same frame within a
    // step.
    time += timeStep;
}

void soundMotorManager::dataPrepareWrite(rapidjson::Document& doc)
{
    setType("soundMotorManager");
    namedMotorsJson::prepareWrite(motors, doc);
}

void soundMotorManager::dataWrite(rapidjson::Document& doc)
{
    namedMotorsJson::write(doc, jsonValue, motors);
}

void soundMotorManager::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value)
{
    auto readMotor = [this, &doc](const std::string& key, const rapidjson::Value& member) {
        const std::string type = dataExSerialize::readString(member, "type");
        // A motor of any other type is skipped.
        if (type != "soundMotor") {
            std::cout << "soundMotorManager::dataReadBack() - Warning, skipping a motor of type "
                      << type << std::endl;
            return;
        }
        auto motor = std::make_unique<soundMotor>();
        motor->dataReadBack(doc, member);
        // the member key is the motor's name (a repeated key gets a new one)
        motor->setName(key);
        addMotor(std::move(motor));
    };
    // clear runs only when "motors" exists, so a document without it keeps the current motors.
    namedMotorsJson::read(value, "soundMotorManager", [this] { clearMotors(); }, readMotor);
}
