#pragma once
// Shifting and retiming the keys selected in the key pane. Both work on a
// copy of the pane's selection records (globalKnotCopyData), grouped by the
// channel each names, and move the keys and curve handles of every channel
// together, or refuse the whole edit.
//
// A selected key may move up to, but never onto or past, a key of its channel
// that is not selected, nor below frame 0; keys that are not selected never
// move and are never lost. A refused edit prints one line per refusing
// channel and changes nothing, undo stacks included; an accepted one records
// one undo checkpoint of main mode 2 first.
//
// Main thread only; callers hold the animate view's draw lock or request a
// re-bake afterwards.

#include "EngineCore/document/keyClipboards.h"

#include <utility>
#include <vector>

class basicInterpolator;
class bezierPathSplineInterpolator;
class fixedValueInterpolator;
class interpolatorManager;

namespace EngineAppUtilities {

// Moves every selected key and handle by offset frames. Records whose
// channel is not among the motors are skipped. True when the keys moved.
bool shiftGlobalKnots(int offset, const std::vector<interpolatorManager*>& motors,
                      const std::vector<globalKnotCopyData>& records);
// Scales the selection's times by factor (kept to [0.1, 100]) about its
// first key frame, or its last with fromEnd. Keys land on whole frames at
// least one frame apart. Refused when a key record's channel is not found.
bool retimeGlobalKnots(const std::vector<interpolatorManager*>& motors,
                       const std::vector<globalKnotCopyData>& records, bool fromEnd, float factor);

// The (min, max) printed when a channel refuses: the playback range, narrowed
// for a curve to the points next to the selection's first and last key, for
// a stepped track to the selection's first and last key frame.
std::pair<float, float> getKnotMoveLimits(basicInterpolator* channel, const std::vector<globalKnotCopyData>& records);
// The largest key frame strictly below frame (before) or the smallest
// strictly above it. None below: -1.1754944e-38, so frame 0 is still
// allowed; none above: 3.4028235e38.
float findNearestKnotTime(const bezierPathSplineInterpolator* curve, bool before, float frame);
float findNearestKeyTime(const fixedValueInterpolator* track, bool before, float frame);

} // namespace EngineAppUtilities
