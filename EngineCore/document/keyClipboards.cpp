/*
 * Keeps two process-wide animation clipboards as function-local statics, with the routines that
 * fill and paste them. The motor-value clipboard maps property names to values sampled from one
 * motor at one frame, and pasting turns each matching name back into a key. The knot clipboard
 * holds key and handle records. Pasting it shifts them so the earliest lands on a clamped frame,
 * writes every key before any handle, and then has each touched curve fix its handles. Both paste
 * paths first check that something would change, and only then record an undo checkpoint. Key
 * removal walks every motor of the bone, deform and opacity managers.
 */
#include "EngineCore/document/keyClipboards.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/fixedValueInterpolator.h"
#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneKeys.h"
#include "EngineCore/motors/bone/forceFieldMotor.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/deform/meshDeformMotor.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"
#include "EngineCore/motors/deform/meshOpacityMotor.h"
#include "EngineCore/motors/deform/meshUVSwapMotor.h"

#include <algorithm>
#include <iostream>
#include <set>

namespace EngineAppUtilities {

namespace {

// A function-local static is built on first use, so the clipboard exists whatever order files are
// initialised in; it outlives every document load.
std::map<std::string, float>& motorValueClipboard()
{
    static std::map<std::string, float> values;
    return values;
}

std::vector<globalKnotCopyData>& knotClipboard()
{
    static std::vector<globalKnotCopyData> records;
    return records;
}

// Kind 0 or 1 picks one of the two selection getters; any other kind gives null, which the copy
// and paste entry points treat as nothing to do.
interpolatorManager* motorOfKind(int kind)
{
    if (kind == 0)
        return getSelectedBoneMotor();
    if (kind == 1)
        return getSelectedRegionDeformMotor();
    return nullptr;
}

// Joined holder and channel names, used only to count how many distinct channels the clipboard
// holds.
std::string channelKey(const globalKnotCopyData& record)
{
    return record.holderName + "/" + record.channelName;
}

// A key into whichever kind of channel it is: stepped tracks hold whole
// frames and whole values.
void setKey(basicInterpolator* channel, float frame, float value)
{
    // The stepped branch truncates both numbers toward zero: frame 12.7 with value -3.9 becomes
    // key 12 with value -3. A channel of neither kind is left untouched.
    if (auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(channel))
        curve->setKeyValue(frame, value);
    else if (auto* track = dynamic_cast<fixedValueInterpolator*>(channel))
        track->setKeyValue(static_cast<int32_t>(frame), static_cast<int32_t>(value));
}

// Decides whether a paste destination can take keys at all; a null channel gives false, since
// dynamic_cast of null is null.
bool isKeyedKind(const basicInterpolator* channel)
{
    return dynamic_cast<const bezierPathSplineInterpolator*>(channel) ||
           dynamic_cast<const fixedValueInterpolator*>(channel);
}

} // namespace

// ---- Motor-value clipboard -----------------------------------------------------

int copySelectedMotorValues(int kind, int frame)
{
    // Cleared first, so a kind with no motor leaves the clipboard empty and the call returns 0.
    motorValueClipboard().clear();
    if (interpolatorManager* motor = motorOfKind(kind))
        fillGlobalCopyMotorValues(motor, static_cast<float>(frame));
    return static_cast<int>(motorValueClipboard().size());
}

void fillGlobalCopyMotorValues(interpolatorManager* motor, float time)
{
    if (!motor)
        return;
    std::map<std::string, float>& values = motorValueClipboard();
    for (const std::string& name : motor->getInterpolatorNames()) {
        const basicInterpolator* channel = motor->getInterpolator(name);
        // Null channels are skipped. The frame is multiplied by the channel's own dt before
        // sampling.
        if (channel)
            values[name] = channel->getValueAt(time * channel->dt);
    }
    std::cout << "EngineAppUtilities::fillGlobalCopyMotorValues() - Now has: " << values.size()
              << " copied values." << std::endl;
}

namespace {

// Counts how many copied names the motor has, so pasteSelectedMotorValues can skip the checkpoint
// when the paste would change nothing.
int countCopiedNamesIn(const interpolatorManager* motor)
{
    int count = 0;
    for (const std::string& name : motor->getInterpolatorNames())
        count += static_cast<int>(motorValueClipboard().count(name));
    return count;
}

} // namespace

int pasteSelectedMotorValues(int kind, int frame)
{
    interpolatorManager* motor = motorOfKind(kind);
    if (!motor || countCopiedNamesIn(motor) == 0)
        return 0;
    // The checkpoint comes before the paste, so undoing restores the keys as they were.
    addUndoCheckpoint(2, true, true);
    return pasteGlobalCopyMotorValues(motor, static_cast<float>(frame));
}

int pasteGlobalCopyMotorValues(interpolatorManager* motor, float time)
{
    if (!motor)
        return 0;
    const std::map<std::string, float>& values = motorValueClipboard();
    int found = 0;
    for (const std::string& name : motor->getInterpolatorNames()) {
        auto it = values.find(name);
        // Names the motor has but the clipboard lacks are skipped. found still counts channels
        // that setKey ignores.
        if (it == values.end())
            continue;
        ++found;
        basicInterpolator* channel = motor->getInterpolator(name);
        setKey(channel, time, it->second);
        // Only a curve needs its frame table rebuilt after a new key, so that evaluation sees the
        // key.
        if (auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(channel))
            curve->rebuildFrameTable();
    }
    return found;
}

const std::map<std::string, float>& getCopiedMotorValues() { return motorValueClipboard(); }
void clearCopiedMotorValues() { motorValueClipboard().clear(); }

// ---- Knot clipboard ----------------------------------------------------------------

const std::vector<globalKnotCopyData>& getCopiedKnots() { return knotClipboard(); }
void clearCopiedKnots() { knotClipboard().clear(); }
void setCopiedKnots(const std::vector<globalKnotCopyData>& records) { knotClipboard() = records; }

std::string getKnotHolderName(const interpolatorManager* motor)
{
    if (auto* bone = dynamic_cast<const meshBonesMotor*>(motor))
        return bone->getName();
    if (auto* deform = dynamic_cast<const meshDeformMotor*>(motor))
        return deform->getName();
    if (auto* swap = dynamic_cast<const meshUVSwapMotor*>(motor))
        return swap->getName();
    if (auto* opacity = dynamic_cast<const meshOpacityMotor*>(motor))
        return opacity->getName();
    if (auto* field = dynamic_cast<const forceFieldMotor*>(motor))
        return field->getName();
    return std::string();
}

basicInterpolator* findKnotInterpolator(const std::vector<interpolatorManager*>& motors,
                                        const globalKnotCopyData& record)
{
    for (interpolatorManager* motor : motors) {
        // Null motors, and motors whose holder name differs, are passed over. The first motor that
        // matches on both names wins.
        if (!motor || getKnotHolderName(motor) != record.holderName)
            continue;
        // The channel names are the setter names, or the interpolator names
        // when there are no setters (getInterpolatorNames): looked up in place
        // rather than copied per record.
        const bool named = motor->getSetters().empty() ? motor->getInterpolators().count(record.channelName) != 0
                                                       : motor->getSetters().count(record.channelName) != 0;
        if (named)
            return motor->getInterpolator(record.channelName);
    }
    return nullptr;
}

bool pasteGlobalKnotsAtTime(int frame, const std::vector<interpolatorManager*>& motors,
                            const std::vector<globalKnotCopyData>& targets, bool recordUndo)
{
    // Works on a snapshot of the clipboard taken at entry.
    const std::vector<globalKnotCopyData> records = knotClipboard();
    if (records.empty())
        return false;
    const std::pair<int, int> range = getPlaybackRange();
    // The frame is clamped into the playback range: with range 0..280, frame 300 becomes 280 and
    // frame -5 becomes 0.
    const float targetFrame = static_cast<float>(std::min(std::max(frame, range.first), range.second));

    std::set<std::string> copiedChannels;
    // baseTime is the earliest record time, and every point lands at time - baseTime +
    // targetFrame: records at 10 and 14 pasted at 50 go to 50 and 54.
    float baseTime = records.front().time;
    for (const globalKnotCopyData& record : records) {
        copiedChannels.insert(channelKey(record));
        baseTime = std::min(baseTime, record.time);
    }
    basicInterpolator* redirected = nullptr;
    // Redirection needs exactly one target and exactly one distinct copied channel; otherwise
    // targets are ignored and each record returns to its own channel.
    const bool redirect = targets.size() == 1 && copiedChannels.size() == 1;
    if (redirect)
        redirected = findKnotInterpolator(motors, targets.front());

    // Where each record goes: a key needs its own channel even when it is
    // redirected; a handle only the channel it is written into.
    std::vector<basicInterpolator*> destinations(records.size(), nullptr);
    bool anyKey = false;
    for (size_t i = 0; i < records.size(); ++i) {
        basicInterpolator* own = findKnotInterpolator(motors, records[i]);
        if (records[i].isKey && !own)
            continue;
        basicInterpolator* destination = redirect ? redirected : own;
        // A null destination, or one of another channel kind, takes nothing.
        if (!isKeyedKind(destination))
            continue;
        destinations[i] = destination;
        // Only keys set anyKey, so a clipboard of handles alone never pastes.
        anyKey = anyKey || records[i].isKey;
    }
    // A paste that would change nothing leaves the undo stacks and the
    // modified flag alone.
    if (!anyKey)
        return false;
    if (recordUndo)
        addUndoCheckpoint(2, true, true);

    // Every key first: a key added later inside a segment re-centres that
    // segment's handles, which would undo handles written before it.
    for (size_t i = 0; i < records.size(); ++i) {
        if (destinations[i] && records[i].isKey)
            setKey(destinations[i], records[i].time - baseTime + targetFrame, records[i].value);
    }
    std::vector<basicInterpolator*> written;
    std::set<basicInterpolator*> seen;
    // Per channel, the record of the last key pasted into it: a handle
    // belongs to that key or is skipped.
    std::map<basicInterpolator*, size_t> lastKey;
    for (size_t i = 0; i < records.size(); ++i) {
        if (!destinations[i])
            continue;
        // written lists each destination once, in first-use order, for the final fixHandles pass.
        if (seen.insert(destinations[i]).second)
            written.push_back(destinations[i]);
        const globalKnotCopyData& record = records[i];
        if (record.isKey) {
            lastKey[destinations[i]] = i;
            continue;
        }
        auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(destinations[i]);
        auto key = lastKey.find(destinations[i]);
        // A handle is written only when the last key pasted into its channel is its own key,
        // matched by time; stepped tracks take no handles.
        if (!curve || key == lastKey.end() || records[key->second].time != record.keyTime)
            continue;
        const float keyFrame = record.keyTime - baseTime + targetFrame;
        const int keyIndex = curve->getKeyPointIndexAtFrame(keyFrame);
        const int pointCount = static_cast<int>(curve->getPoints().size());
        // keyIndex < pointCount - 3 keeps keyIndex + 2 inside the points. With 7 points (keys at
        // 0, 3, 6), key 6 fails because it is a curve's last key and has no handles after it.
        if (keyIndex < 0 || keyIndex >= pointCount - 3 || record.handleIndex < 1 || record.handleIndex > 2)
            continue;
        glm::vec2& point = curve->getPoints()[static_cast<size_t>(keyIndex + record.handleIndex)];
        // The handle keeps its offset from the key as the key now stands: a handle copied at 12
        // for a key at 10 becomes 52 when the key is at 50.
        point.x = record.time - record.keyTime + curve->getPoint(keyIndex).x;
        point.y = record.value;
    }
    for (basicInterpolator* channel : written) {
        auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(channel);
        // Four points are one full segment; fewer leave no handles to fix.
        if (curve && curve->getPoints().size() >= 4)
            curve->fixHandles(); // rebuilds the frame table
    }
    return true;
}

// ---- Removing keys --------------------------------------------------------------------

namespace {

// The manager type only needs getMotors yielding owners whose get() gives the motor; a null
// manager does nothing.
template <class Manager>
void removeKeysOfEveryMotor(Manager* manager, float start, float end)
{
    if (!manager)
        return;
    for (const auto& motor : manager->getMotors())
        meshBoneUtil::removeKeysInRange(motor.get(), start, end);
}

} // namespace

// Only bone, deform and opacity motors are cleared; managers that are null are skipped.
void removeKnotsInRange(float start, float end)
{
    removeKeysOfEveryMotor(getBonesMotorManager(), start, end);
    removeKeysOfEveryMotor(getDeformMotorManager(), start, end);
    removeKeysOfEveryMotor(getOpacityMotorManager(), start, end);
}

} // namespace EngineAppUtilities
