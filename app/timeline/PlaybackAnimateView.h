#pragma once
// What the transport bar needs from the animate view. The view plays on its
// own frames: while playback is on, each drawn frame advances the document's
// current frame by one (back to the range start when looping, otherwise
// staying at the range end), poses the character there and posts
// MAIN_NOTIFY_FRAME_CHANGE. The transport only switches playback on and off,
// moves the view to frames and asks for re-bakes.

#include <mutex>

class PlaybackAnimateView {
public:
    virtual ~PlaybackAnimateView() = default;

    virtual void setShouldPlayback(bool play) = 0;
    virtual void setShouldRepeatPlayback(bool repeat) = 0;
    // Poses the character at the frame (nothing before the character exists).
    virtual void updateToTime(float frame) = 0;
    // Re-poses the character; the view takes its own draw lock.
    virtual void safeUpdateRenderPose() = 0;
    // 100 bone ... 110 bone record.
    virtual int getRigMode() const = 0;
    // Held for each drawn frame, and by the bake worker for a whole bake.
    virtual std::timed_mutex* getDrawLock() = 0;
    // Refreshes the selected motor's gizmos at the current frame; the caller
    // holds the draw lock.
    virtual void doMotorSelectionChange() = 0;
    // The next drawn frame re-bakes the caches over the playback range.
    virtual void setRecomputeCache(bool recompute) = 0;
};
