#pragma once
// The two animation clipboards of the document state, apart from the system
// pasteboard: the motor-value clipboard (every property value of one motor at
// one frame, pasted back as keys) and the knot clipboard (keys and curve
// handles copied from the key pane, each tagged with the motor and property
// it came from). Both live for the whole process and are not saved.
//
// Main thread only; callers hold the animate view's draw lock or request a
// re-bake afterwards, as for every edit of motor keys.

#include <map>
#include <string>
#include <vector>

class basicInterpolator;
class interpolatorManager;

// One selected or copied point of a channel. The key pane builds them row by
// row in frame order: key, handle, handle, key, ... for a curve (a curve's
// last key has no handles after it), one record per key for a stepped track.
struct globalKnotCopyData {
    float value = 0.f;  // the key's (or the handle's) value
    float time = 0.f;   // the key's (or the handle's) frame
    std::string holderName;   // the motor's name
    std::string channelName;  // the property's name
    std::string typeName;     // the holder's type as the key pane shows it
    bool isKey = true;
    // -1 for a key; 1 or 2 for the first or second handle after its key.
    int handleIndex = -1;
    // A handle's key frame (unused for a key).
    float keyTime = 0.f;
};

namespace EngineAppUtilities {

// ---- Motor-value clipboard -----------------------------------------------------

// Empties the clipboard, then copies the values at the frame of kind 0: the
// selected bone motor, kind 1: the first selected region's deform motor (any
// other kind, or no such motor: nothing). Returns the clipboard's size.
int copySelectedMotorValues(int kind, int frame);
// Stores each property's value at time (a frame) under its name, replacing an
// earlier value of that name; prints the clipboard's size.
void fillGlobalCopyMotorValues(interpolatorManager* motor, float time);
// Picks the motor as the copy does and pastes into it at the frame, after an
// undo checkpoint of main mode 2. Returns pasteGlobalCopyMotorValues' count;
// 0 with no motor, or when the motor has none of the copied properties (then
// no checkpoint is recorded: nothing would change).
int pasteSelectedMotorValues(int kind, int frame);
// Keys every copied property the motor has at time: a curve gets the value,
// a stepped track the value truncated at the frame truncated. Returns the
// number of copied names among the motor's properties (channels of other
// kinds are counted but left alone).
int pasteGlobalCopyMotorValues(interpolatorManager* motor, float time);
const std::map<std::string, float>& getCopiedMotorValues();
void clearCopiedMotorValues();

// ---- Knot clipboard ----------------------------------------------------------------

const std::vector<globalKnotCopyData>& getCopiedKnots();
void clearCopiedKnots();
void setCopiedKnots(const std::vector<globalKnotCopyData>& records);

// The name a channel holder goes by: bone, deform, sprite-swap, opacity and
// force-field motors have one; any other holder an empty one.
std::string getKnotHolderName(const interpolatorManager* motor);
// The channel the record names: the first listed motor of the holder name
// with a property of the channel name; null when there is none.
basicInterpolator* findKnotInterpolator(const std::vector<interpolatorManager*>& motors,
                                        const globalKnotCopyData& record);
// Pastes the knot clipboard so that its earliest point lands on the frame
// (clamped to the playback range); every point keeps its distance to it and
// every handle its distance to its key. One copied channel pasted onto one
// selected target record goes into the target's channel; otherwise each
// record goes back into its own channel. With recordUndo, one undo
// checkpoint of main mode 2 comes first. False, with nothing changed and no
// checkpoint, when the clipboard is empty or no key would land in a channel.
bool pasteGlobalKnotsAtTime(int frame, const std::vector<interpolatorManager*>& motors,
                            const std::vector<globalKnotCopyData>& targets, bool recordUndo);

// ---- Removing keys --------------------------------------------------------------------

// Every curve key at a whole frame of [start, end] of every bone, deform and
// opacity motor of the current clip (meshBoneUtil::removeKeysInRange);
// stepped tracks keep their keys. The caller records the undo checkpoint.
void removeKnotsInRange(float start, float end);

} // namespace EngineAppUtilities
