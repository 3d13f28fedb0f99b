#pragma once
// A sound cue a game object can carry: which effect of the game sound manager
// to play, how often to skip it, whether it may overlap itself, and its gain
// and pitch.

class GameSoundComponent {
public:
    GameSoundComponent() = default;
    GameSoundComponent(int keyIn, int chanceIn, bool noOverlapIn, float gainIn, float pitchIn)
        : key(keyIn), chance(chanceIn), gain(gainIn), pitch(pitchIn), noOverlap(noOverlapIn)
    {
    }
    virtual ~GameSoundComponent() = default;

    // Plays on sources 0 to 27 of the game sound manager; the last two
    // sources of the pool are never used by cues.
    void play();

    // 0: no sound
    int key = 0;
    // percentage of plays skipped; 0 always plays, 100 never
    int chance = 0;
    float gain = 1.f;
    float pitch = 1.f;
    // not started while an earlier play of the key is in the playing list
    bool noOverlap = false;
};
