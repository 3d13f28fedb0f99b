/*
 * Tests soundMotor and soundMotorManager. A motor holds a step track of keys from frame to sound
 * asset id, and each manager step plays the sound for the current frame through an asset lookup
 * and a player callback. cueTrack wires a fake lookup and a recording player to one motor, so
 * tests compare lists of (frame, path). Further tests cover whole-frame time, motor naming and
 * ownership, JSON save and read-back including repair of bad input, and one real playback through
 * the default audio device.
 */
#include "EngineCore/motors/bone/soundMotor.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/motors/bone/soundAssetLookup.h"
#include "platform/sound/soundPlayer.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>

namespace {

// Asset ids 1 to 9 name a file "/sounds/<id>.wav"; every other id none.
class fakeAssets : public soundAssetLookup {
public:
    // fullPath false gives only the bare name, e.g. 7.wav; the paths recorded below show that the
    // manager asks for the full path.
    std::string getSoundFile(int id, bool fullPath) const override
    {
        if (id < 1 || id > 9) {
            return std::string();
        }
        const std::string name = std::to_string(id) + ".wav";
        return fullPath ? "/sounds/" + name : name;
    }
};

// A manager with one motor whose plays are recorded as (frame, path).
struct cueTrack {
    fakeAssets assets;
    soundMotorManager manager;
    soundMotor* motor;
    std::vector<std::pair<int, std::string>> played;

    explicit cueTrack(std::initializer_list<std::pair<const int, int>> keys)
    {
        manager.setSoundAssetManager(&assets);
        // The player records the manager's time at the moment of the call, so each entry is the
        // frame being evaluated, and returns true as a successful play.
        manager.setSoundPlayer([this](const std::string& path) {
            played.emplace_back(manager.getTime(), path);
            return true;
        });
        motor = manager.addMotor(std::make_unique<soundMotor>());
        // Each initializer pair is (frame, asset id).
        for (const auto& key : keys) {
            motor->getSoundTrack()->setKeyValue(key.first, key.second);
        }
    }

    // Resets to first, then steps last - first + 1 times; each step evaluates the current frame
    // before time moves on, so every frame from first to last is evaluated once.
    void playFrom(int first, int last)
    {
        manager.resetToTime(float(first));
        manager.setTime(float(first));
        for (int f = first; f <= last; ++f) {
            manager.step();
        }
    }
};

using plays = std::vector<std::pair<int, std::string>>;

// A mono 16-bit PCM WAV of a quiet tone.
void writeToneWav(const std::string& path, float seconds)
{
    const uint32_t rate = 22050;
    // For 16-bit mono the byte rate is rate × 2 and the block align 2; for 0.3 s, frames is 6615,
    // the data chunk 13230 bytes and the RIFF size 36 + 13230 = 13266.
    const uint32_t frames = uint32_t(seconds * float(rate));
    std::string data;
    // Both helpers append bytes least significant first, the little-endian order WAV requires.
    auto put32 = [&data](uint32_t v) {
        for (int i = 0; i < 4; ++i) data.push_back(char((v >> (8 * i)) & 0xff));
    };
    auto put16 = [&data](uint16_t v) {
        data.push_back(char(v & 0xff));
        data.push_back(char(v >> 8));
    };
    data += "RIFF";
    put32(36 + frames * 2);
    data += "WAVEfmt ";
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    data += "data";
    put32(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        // Each sample advances the sine by 0.125 radians, with amplitude 3000, far below the
        // 16-bit limit of 32767.
        put16(uint16_t(int16_t(3000.f * std::sin(float(i) * 0.125f))));
    }
    ASSERT_TRUE(vxtest::writeFile(path, data));
}

} // namespace

TEST(soundMotor, NewMotorHasAStepTrackTaggedAsSound)
{
    soundMotor motor;
    EXPECT_EQ(motor.getTypeName(), "soundMotor");
    EXPECT_EQ(motor.getName(), "");
    ASSERT_NE(motor.getSoundTrack(), nullptr);
    // The token and frame start at -1 and -2000, the same values that resetPlayback restores
    // below.
    EXPECT_EQ(motor.getSoundTrack()->kindTag, 1125);
    EXPECT_EQ(motor.getCurrentToken(), -1);
    EXPECT_EQ(motor.getLastFrame(), -2000);
    EXPECT_EQ(motor.getLastPlayedToken(), -1);
}

TEST(soundMotor, EachKeyPlaysItsSoundAtItsFrame)
{
    cueTrack track({{3, 7}, {10, 2}});
    track.playFrom(0, 15);
    // From frame 0 each key's sound plays once, at the key's frame, and the frames between keys
    // stay silent.
    EXPECT_EQ(track.played, (plays{{3, "/sounds/7.wav"}, {10, "/sounds/2.wav"}}));
}

TEST(soundMotor, AKeyRepeatingTheLastSoundPlaysItAtItsOwnFrame)
{
    cueTrack track({{3, 7}, {10, 7}});
    track.playFrom(0, 15);
    // Reaching a key triggers the play, not a change of id, so equal ids at 3 and 10 both play.
    EXPECT_EQ(track.played, (plays{{3, "/sounds/7.wav"}, {10, "/sounds/7.wav"}}));
    // and a repeat right after the first key too
    cueTrack adjacent({{4, 5}, {5, 5}, {6, 5}});
    adjacent.playFrom(0, 8);
    // Keys on consecutive frames each trigger, even straight after the same sound played.
    EXPECT_EQ(adjacent.played, (plays{{4, "/sounds/5.wav"}, {5, "/sounds/5.wav"}, {6, "/sounds/5.wav"}}));
}

TEST(soundMotor, SteppingTwiceAtOneFramePlaysOnce)
{
    cueTrack track({{3, 7}});
    track.manager.resetToTime(3.f);
    track.manager.setTime(3.f);
    track.manager.step();
    track.manager.setTime(3.f);
    // The second step at frame 3 plays nothing: the motor keeps the frame it last handled.
    track.manager.step();
    EXPECT_EQ(track.played, (plays{{3, "/sounds/7.wav"}}));
}

TEST(soundMotor, PlaybackStartingInsideAKeyedStretchPlaysItsSound)
{
    cueTrack track({{3, 7}, {10, 2}});
    track.playFrom(5, 12);
    // Starting at 5, inside the stretch held by the key at 3, sound 7 plays at once at frame 5
    // instead of waiting for the next key.
    EXPECT_EQ(track.played, (plays{{5, "/sounds/7.wav"}, {10, "/sounds/2.wav"}}));

    // jumping (without a reset) to a frame of another sound plays that one
    cueTrack jump({{3, 7}, {10, 2}});
    jump.playFrom(0, 4);
    jump.manager.setTime(12.f);
    // After frames 0 to 4, time moves to 12 and the motor alone is reset there, so the first step
    // plays id 2, held since the key at 10.
    jump.motor->resetAllToTime(12.f);
    jump.manager.step();
    EXPECT_EQ(jump.played, (plays{{3, "/sounds/7.wav"}, {12, "/sounds/2.wav"}}));
}

TEST(soundMotor, NothingPlaysWithoutAssetsKeysOrAFile)
{
    cueTrack noAssets({{3, 7}});
    // Without a lookup no path can be found, so the key at 3 plays nothing.
    noAssets.manager.setSoundAssetManager(nullptr);
    noAssets.playFrom(0, 5);
    EXPECT_TRUE(noAssets.played.empty());

    cueTrack noKeys({});
    noKeys.playFrom(0, 5);
    EXPECT_TRUE(noKeys.played.empty());
    // With no keys the last frame keeps its initial -2000.
    EXPECT_EQ(noKeys.motor->getLastFrame(), -2000);

    cueTrack unknownAsset({{2, 42}, {4, 1}});
    unknownAsset.playFrom(0, 5);
    // Id 42 has no file, so frame 2 is silent, and playing resumes with id 1 at frame 4.
    EXPECT_EQ(unknownAsset.played, (plays{{4, "/sounds/1.wav"}}));
}

TEST(soundMotor, ResetClearsThePlaybackStateSoTheSoundPlaysAgain)
{
    cueTrack track({{3, 7}});
    track.playFrom(0, 5);
    EXPECT_EQ(track.motor->getLastPlayedToken(), 7);
    // resetPlayback puts the motor's token and frame back to their initial values, so replaying 0
    // to 5 plays the key at 3 a second time.
    track.manager.resetPlayback(track.motor);
    EXPECT_EQ(track.motor->getLastPlayedToken(), -1);
    EXPECT_EQ(track.motor->getLastFrame(), -2000);
    track.playFrom(0, 5);
    EXPECT_EQ(track.played.size(), 2u);
}

TEST(soundMotorManager, TimeIsAWholeFrame)
{
    soundMotorManager manager;
    EXPECT_EQ(manager.getName(), "default");
    EXPECT_EQ(manager.getTimeStep(), 1);
    manager.setTime(12.9f);
    // setTime truncates toward zero: 12.9 gives 12 and -3.7 gives -3; NaN gives 0, and 1e20 stays
    // a large positive frame.
    EXPECT_EQ(manager.getTime(), 12);
    manager.setTime(-3.7f);
    EXPECT_EQ(manager.getTime(), -3);
    manager.setTime(NAN);
    EXPECT_EQ(manager.getTime(), 0);
    manager.setTime(1e20f);
    EXPECT_GT(manager.getTime(), 2000000000);
    manager.setTimeStep(2.5f);
    manager.setTime(4.f);
    manager.step();
    // With a 2.5 step from 4, the time after one step is the whole frame 6.
    EXPECT_EQ(manager.getTime(), 6);
}

TEST(soundMotorManager, MotorsAreNamedOwnedAndHandedBack)
{
    soundMotorManager manager;
    // getUniqueName only reports the next free sound_motor_N name and does not reserve it, so it
    // stays _0 until a motor takes that name.
    EXPECT_EQ(manager.getUniqueName(), "sound_motor_0");
    soundMotor* first = manager.addMotor(std::make_unique<soundMotor>());
    EXPECT_EQ(first->getName(), "sound_motor_0") << "an unnamed motor is named";
    EXPECT_EQ(manager.getUniqueName(), "sound_motor_1");
    EXPECT_EQ(manager.findMotor("sound_motor_0"), first);
    EXPECT_EQ(manager.findMotor("other"), nullptr);
    // removeMotor hands ownership back as a unique_ptr; removing a motor that is no longer held
    // returns nullptr.
    std::unique_ptr<soundMotor> taken = manager.removeMotor(first);
    EXPECT_EQ(taken.get(), first);
    EXPECT_TRUE(manager.getMotors().empty());
    EXPECT_EQ(manager.removeMotor(first), nullptr);
    // The returned motor can be added again; clearMotors then drops every motor.
    manager.addMotor(std::move(taken));
    manager.clearMotors();
    EXPECT_TRUE(manager.getMotors().empty());
}

TEST(soundMotorManager, SavedFormAndReadBack)
{
    soundMotorManager manager;
    manager.setName("soundMotorManager.default");
    soundMotor* motor = manager.addMotor(std::make_unique<soundMotor>());
    motor->getSoundTrack()->setKeyValue(10, 2);
    // Keys are set out of order; the saved times come out sorted, 3 then 10, with their values
    // alongside.
    motor->getSoundTrack()->setKeyValue(3, 7);

    rapidjson::Document doc;
    doc.SetObject();
    dataExSerialize::writeNode(doc, doc, "m", &manager);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    // Only the motors member is compared as text, and each motor is keyed there by its name.
    doc["m"]["motors"].Accept(writer);
    EXPECT_EQ(std::string(buffer.GetString()),
              R"({"sound_motor_0":{"name":"sound_motor_0","type":"soundMotor","interpolators":{"sound":)"
              R"({"times":[3,10],"values":[7,2],"type":"fixedValueInterpolator"}}}})");
    EXPECT_EQ(std::string(doc["m"]["type"].GetString()), "soundMotorManager");

    soundMotorManager reread;
    // The reader starts with two motors, and after the read only the one motor from the document
    // remains, so reading replaces rather than appends.
    reread.addMotor(std::make_unique<soundMotor>());
    reread.addMotor(std::make_unique<soundMotor>());
    reread.dataReadBack(doc, doc["m"]);
    ASSERT_EQ(reread.getMotors().size(), 1u);
    fixedValueInterpolator* track = reread.getMotors()[0]->getSoundTrack();
    ASSERT_NE(track, nullptr);
    // The read track carries the same kind tag as a new motor's track and the same key map.
    EXPECT_EQ(track->kindTag, 1125);
    EXPECT_EQ(track->getKeyMap(), (std::map<int32_t, int32_t>{{3, 7}, {10, 2}}));

    // the read track plays like the written one
    fakeAssets assets;
    plays played;
    reread.setSoundAssetManager(&assets);
    reread.setSoundPlayer([&](const std::string& path) {
        played.emplace_back(reread.getTime(), path);
        return true;
    });
    // Stepping frames 0 to 11 on the read manager plays the same two sounds at the same frames as
    // the written keys.
    reread.resetToTime(0.f);
    reread.setTime(0.f);
    for (int f = 0; f <= 11; ++f) {
        reread.step();
    }
    EXPECT_EQ(played, (plays{{3, "/sounds/7.wav"}, {10, "/sounds/2.wav"}}));
}

TEST(soundMotorManager, MotorsKeepDistinctNamesThroughSaveAndLoad)
{
    soundMotorManager manager;
    auto named = [](const std::string& name) {
        auto motor = std::make_unique<soundMotor>();
        motor->setName(name);
        return motor;
    };
    manager.addMotor(named("steps"));
    manager.addMotor(named("voice"));
    manager.addMotor(std::make_unique<soundMotor>());
    manager.addMotor(std::make_unique<soundMotor>());
    {
        vxtest::StdoutCapture out;
        // The duplicate name is replaced by the next free generated name, sound_motor_2, because
        // the two unnamed motors already took _0 and _1, and a message goes to stdout.
        manager.addMotor(named("steps"));
        EXPECT_TRUE(out.contains("soundMotorManager::addMotor() - Motor name steps is taken, renamed to sound_motor_2"));
    }
    ASSERT_EQ(manager.getMotors().size(), 5u);

    // save, load, save: five motors each time, the same names
    rapidjson::Document doc;
    doc.SetObject();
    dataExSerialize::writeNode(doc, doc, "m", &manager);
    // Each of the five motors is written as its own member.
    EXPECT_EQ(doc["m"]["motors"].MemberCount(), 5u);
    soundMotorManager reread;
    reread.dataReadBack(doc, doc["m"]);
    ASSERT_EQ(reread.getMotors().size(), 5u);
    for (const char* name : {"steps", "voice", "sound_motor_0", "sound_motor_1", "sound_motor_2"}) {
        EXPECT_NE(reread.findMotor(name), nullptr) << name;
    }
    rapidjson::Document again;
    again.SetObject();
    dataExSerialize::writeNode(again, again, "m", &reread);
    // Writing the read manager again still gives five members, so the names survive the round
    // trip.
    EXPECT_EQ(again["m"]["motors"].MemberCount(), 5u);
}

TEST(soundMotorManager, ReadingSkipsOtherTypesAndRepairsTheSoundTrack)
{
    rapidjson::Document doc;
    // Motor a has another type, b has a sound track of the wrong interpolator type, and c has no
    // interpolators at all.
    doc.Parse(R"({"m":{"motors":{"a":{"type":"meshFKMotor"},)"
              R"("b":{"type":"soundMotor","interpolators":{"sound":)"
              R"({"times":[0],"values":[1],"type":"bezierPathSplineInterpolator"}}},)"
              R"("c":{"type":"soundMotor"}}},"none":{}})");
    ASSERT_FALSE(doc.HasParseError());
    soundMotorManager manager;
    manager.addMotor(std::make_unique<soundMotor>());
    // A node with no motors leaves the existing motor in place.
    manager.dataReadBack(doc, doc["none"]);
    EXPECT_EQ(manager.getMotors().size(), 1u);

    vxtest::StdoutCapture out;
    manager.dataReadBack(doc, doc["m"]);
    const std::string printed = out.text();
    EXPECT_NE(printed.find("soundMotorManager::dataReadBack() - Warning, skipping a motor of type meshFKMotor"),
              std::string::npos);
    EXPECT_NE(printed.find("soundMotor::dataReadBack() - Warning, sound is not a fixedValueInterpolator"),
              std::string::npos);
    // The read keeps b and c in place of the existing motor, and both end up with an empty
    // fixedValueInterpolator sound track.
    ASSERT_EQ(manager.getMotors().size(), 2u);
    for (const auto& motor : manager.getMotors()) {
        ASSERT_NE(motor->getSoundTrack(), nullptr);
        EXPECT_TRUE(motor->getSoundTrack()->getKeyMap().empty());
    }
}

TEST(soundMotorManager, ACueReachesTheAudioDevice)
{
    vxtest::TempDir dir;
    const std::string wav = dir.file("cue.wav");
    writeToneWav(wav, 0.3f);
    // ALSOFT_DRIVERS set to null selects OpenAL Soft's silent backend, which is expected to open,
    // so in that case a missing device fails the test instead of skipping it.
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    if (!defaultSoundPlayer().hasDevice()) {
        ASSERT_FALSE(drivers && std::string(drivers) == "null") << "the silent backend must open";
        GTEST_SKIP() << "no audio device";
    }

    // an asset lookup that answers with the real file
    struct oneFile : soundAssetLookup {
        std::string path;
        // Only id 4 resolves, to the written tone file.
        std::string getSoundFile(int id, bool fullPath) const override { return id == 4 ? path : std::string(); }
    } assets;
    assets.path = wav;
    soundMotorManager manager;
    manager.setSoundAssetManager(&assets);
    soundMotor* motor = manager.addMotor(std::make_unique<soundMotor>());
    motor->getSoundTrack()->setKeyValue(1, 4);
    // Waiting for idle first keeps any sound still playing from earlier out of the counts below.
    ASSERT_TRUE(defaultSoundPlayer().waitUntilIdle(10000));
    manager.resetToTime(0.f);
    manager.setTime(0.f);
    manager.step();
    // The key is at frame 1: the first step evaluates frame 0 and starts nothing, and the second
    // evaluates frame 1 and starts the tone.
    EXPECT_EQ(defaultSoundPlayer().playingCount(), 0);
    manager.step();
    EXPECT_GE(defaultSoundPlayer().playingCount(), 1);
    EXPECT_TRUE(defaultSoundPlayer().waitUntilIdle(10000));
}
