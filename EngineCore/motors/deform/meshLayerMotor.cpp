/*
 * Each switch keeps its time and order in auto-serialised fields registered in its constructor.
 * The manager keeps shared pointers to the switches in a vector guarded by one mutex. Public
 * operations take the lock and then call private helpers (findAt, newName, makeSwitch) that expect
 * it already held, so the helpers must not lock again. The edits keep one switch per frame by
 * checking findAt before adding or moving. Block moves and pastes shift times through shiftedTime
 * in 64-bit arithmetic, so out-of-range results are refused rather than wrapped.
 */
#include "EngineCore/motors/deform/meshLayerMotor.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"

#include <algorithm>
#include <cstdio>
#include <limits>

using namespace dataExSerialize;

namespace {

// The type every switch made by the manager is saved under.
const char* const kSwitchType = "meshLayerMotor";

// The frame a block member lands on when the block's first time moves to
// target; false when it falls outside the int range (times read from a
// document may be anything).
bool shiftedTime(int32_t time, int32_t first, int32_t target, int32_t& out)
{
    // The subtraction is widened to 64 bits so it cannot overflow. For example, time 12, first 10
    // and target 30 give 32.
    const int64_t shifted = static_cast<int64_t>(time) - first + target;
    if (shifted < std::numeric_limits<int32_t>::min() || shifted > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(shifted);
    return true;
}

} // namespace

// ---- Switch ---------------------------------------------------------------------------

meshLayerMotor::meshLayerMotor()
{
    // The fields hold pointers to this switch's own members, which is why copying is deleted.
    addField(dataAutoNodeType("switch_time", &switchTime));
    addField(dataAutoNodeType("switch_order", &switchOrder));
}

meshLayerMotor::meshLayerMotor(int32_t time, const meshRenderBoneComposition& composition) : meshLayerMotor()
{
    switchTime = time;
    setOrderFromRegions(composition);
}

void meshLayerMotor::setOrderFromRegions(const meshRenderBoneComposition& composition)
{
    // Any previous order is replaced; a composition without regions gives an empty order.
    switchOrder.clear();
    for (const auto& region : composition.getRegions())
        switchOrder.push_back(region->getTagId());
}

void meshLayerMotor::setNodeName(const std::string& nameIn, const std::string& typeIn)
{
    setNodeNameAndType(nameIn, typeIn);
    setName(nameIn);
    setType(typeIn);
}

// ---- Manager --------------------------------------------------------------------------

meshLayerMotorManager::meshLayerMotorManager() { setName("default"); }

meshLayerMotorManager::~meshLayerMotorManager() = default;

std::vector<meshLayerMotorManager::switchPtr> meshLayerMotorManager::getSwitches() const
{
    std::lock_guard<std::mutex> lock(switchesLock);
    // The vector of shared pointers is copied under the lock, so callers can iterate it without
    // the lock while edits continue.
    return switches;
}

meshLayerMotorManager::switchPtr meshLayerMotorManager::findAt(int32_t time) const
{
    // This is a linear scan that returns the first match in list order. If times are duplicated
    // (which dataReadBack allows), later switches with that time are never found.
    for (const switchPtr& entry : switches) {
        if (entry->getSwitchTime() == time)
            return entry;
    }
    return nullptr;
}

std::string meshLayerMotorManager::newName(std::vector<std::string> names) const
{
    // The names are taken by value, so adding the listed names leaves the caller's vector
    // untouched.
    for (const switchPtr& entry : switches)
        names.push_back(entry->getName());
    return makeUniqueName("mesh_layer_order", names);
}

meshLayerMotorManager::switchPtr meshLayerMotorManager::makeSwitch(int32_t time, const std::vector<int32_t>& order,
                                                                   const std::vector<std::string>& alsoTaken) const
{
    auto made = std::make_shared<meshLayerMotor>();
    // The new switch is not listed yet, so callers making several unlisted switches pass the
    // earlier names in alsoTaken.
    made->setNodeName(newName(alsoTaken), kSwitchType);
    made->setSwitchTime(time);
    made->setSwitchOrder(order);
    return made;
}

std::string meshLayerMotorManager::getNewMotorName() const
{
    std::lock_guard<std::mutex> lock(switchesLock);
    return newName();
}

bool meshLayerMotorManager::addSwitch(int32_t time, const meshRenderBoneComposition& composition)
{
    std::lock_guard<std::mutex> lock(switchesLock);
    if (findAt(time))
        return false;
    switchPtr made = makeSwitch(time, {});
    made->setOrderFromRegions(composition);
    switches.push_back(made);
    return true;
}

meshLayerMotorManager::switchPtr meshLayerMotorManager::getSwitchAtTime(int32_t time) const
{
    std::lock_guard<std::mutex> lock(switchesLock);
    return findAt(time);
}

meshLayerMotorManager::switchPtr meshLayerMotorManager::getSwitchForTime(int32_t time) const
{
    std::lock_guard<std::mutex> lock(switchesLock);
    if (switches.empty())
        return nullptr;
    // The earliest switch also governs the frames before it.
    const switchPtr* inForce = nullptr;
    // Switches at 10, 20 and 5: time 15 picks 10, and time 3 finds none at or before it and falls
    // back to 5. The strict comparisons keep the first in list order among equal times.
    const switchPtr* earliest = nullptr;
    for (const switchPtr& entry : switches) {
        const int32_t t = entry->getSwitchTime();
        if (!earliest || t < (*earliest)->getSwitchTime())
            earliest = &entry;
        if (t <= time && (!inForce || t > (*inForce)->getSwitchTime()))
            inForce = &entry;
    }
    // earliest is non-null here because the list is not empty.
    return inForce ? *inForce : *earliest;
}

std::vector<int32_t> meshLayerMotorManager::getSortedSwitchTimes() const
{
    std::vector<int32_t> times;
    {
        std::lock_guard<std::mutex> lock(switchesLock);
        for (const switchPtr& entry : switches)
            times.push_back(entry->getSwitchTime());
    }
    // The times are copied under the lock and sorted after it is released.
    std::sort(times.begin(), times.end());
    return times;
}

bool meshLayerMotorManager::changeSwitchTime(int32_t fromTime, int32_t toTime)
{
    std::lock_guard<std::mutex> lock(switchesLock);
    switchPtr moving = findAt(fromTime);
    // This also refuses when fromTime equals toTime, since findAt(toTime) finds the moving switch
    // itself.
    if (!moving || findAt(toTime))
        return false;
    // Only the time changes; the switch keeps its place in the list.
    moving->setSwitchTime(toTime);
    return true;
}

void meshLayerMotorManager::copySwitchToTime(int32_t fromTime, int32_t toTime)
{
    std::lock_guard<std::mutex> lock(switchesLock);
    switchPtr source = findAt(fromTime);
    if (!source || findAt(toTime))
        return;
    switches.push_back(makeSwitch(toTime, source->getSwitchOrder()));
}

bool meshLayerMotorManager::moveSwitches(const std::vector<int32_t>& times, int32_t target)
{
    if (times.empty())
        return true;
    // The sorted copy gives the minimum and maximum and allows binary_search; duplicate times are
    // harmless.
    std::vector<int32_t> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const int32_t first = sorted.front();
    int32_t lastTarget = 0;
    // Only the last time needs checking, because every shifted time lies between target and
    // lastTarget.
    if (!shiftedTime(sorted.back(), first, target, lastTarget))
        return false;

    std::lock_guard<std::mutex> lock(switchesLock);
    for (const switchPtr& entry : switches) {
        const int32_t t = entry->getSwitchTime();
        // For example, moving 10 and 12 to target 20 spans 20 to 22, so an unlisted switch at 21
        // refuses the move. Given times without a switch are not obstacles.
        if (t >= target && t <= lastTarget && !std::binary_search(sorted.begin(), sorted.end(), t))
            return false;
    }
    // All switches are found before any moves, so a target that equals
    // another given time does not pick up a moved switch.
    std::vector<std::pair<switchPtr, int32_t>> moves;
    for (int32_t t : sorted) {
        int32_t landing = 0;
        switchPtr found = findAt(t);
        // Given times with no switch are skipped, but they still set the span. For example, with
        // times {10, 20}, a switch only at 20 and target 30, that switch lands on 40.
        if (found && shiftedTime(t, first, target, landing))  // in [target, lastTarget]: always shifts
            moves.emplace_back(found, landing);
    }
    for (auto& move : moves)
        move.first->setSwitchTime(move.second);
    return true;
}

std::vector<meshLayerMotorManager::switchPtr> meshLayerMotorManager::copySwitches(const std::set<int32_t>& times) const
{
    std::lock_guard<std::mutex> lock(switchesLock);
    std::vector<switchPtr> copies;
    std::vector<std::string> copyNames;  // the copies' names are distinct among themselves too
    for (const switchPtr& entry : switches) {
        if (times.count(entry->getSwitchTime()) == 0)
            continue;
        // Copies keep their original times; pasteSwitches shifts them later.
        copies.push_back(makeSwitch(entry->getSwitchTime(), entry->getSwitchOrder(), copyNames));
        // The new name is recorded so the next copy's name avoids it.
        copyNames.push_back(copies.back()->getName());
    }
    return copies;
}

bool meshLayerMotorManager::pasteSwitches(const std::vector<switchPtr>& pasted, int32_t target)
{
    if (pasted.empty())
        return true;
    std::set<int32_t> givenTimes;
    size_t given = 0;
    for (const switchPtr& entry : pasted) {
        // Null entries are skipped when counting and when adding.
        if (entry) {
            givenTimes.insert(entry->getSwitchTime());
            ++given;
        }
    }
    if (givenTimes.empty())
        return true;
    if (givenTimes.size() != given)
        return false;  // two of them would land on one frame
    // The set is ordered, so begin is the earliest time and rbegin the latest.
    const int32_t first = *givenTimes.begin();
    int32_t lastTarget = 0;
    if (!shiftedTime(*givenTimes.rbegin(), first, target, lastTarget))
        return false;
    std::set<int32_t> landings;
    for (int32_t t : givenTimes) {
        int32_t landing = 0;
        shiftedTime(t, first, target, landing);  // in [target, lastTarget]: always shifts
        landings.insert(landing);
    }

    std::lock_guard<std::mutex> lock(switchesLock);
    for (const switchPtr& entry : switches) {
        const int32_t t = entry->getSwitchTime();
        if (landings.count(t) != 0)
            return false;
        // Switches at given times are allowed in the span when nothing lands on them. For example,
        // pasting copies of 10 and 12 at target 11 lands on 11 and 13, so an existing switch at 12
        // does not block the paste.
        if (t >= target && t <= lastTarget && givenTimes.count(t) == 0)
            return false;
    }
    for (const switchPtr& entry : pasted) {
        int32_t landing = 0;
        if (entry && shiftedTime(entry->getSwitchTime(), first, target, landing))
            switches.push_back(makeSwitch(landing, entry->getSwitchOrder()));
    }
    return true;
}

void meshLayerMotorManager::removeSwitches(const std::set<int32_t>& times)
{
    std::lock_guard<std::mutex> lock(switchesLock);
    // Every switch whose time is in the set is removed, including duplicates.
    switches.erase(std::remove_if(switches.begin(), switches.end(),
                                  [&times](const switchPtr& entry) { return times.count(entry->getSwitchTime()) != 0; }),
                   switches.end());
}

void meshLayerMotorManager::clearSwitches()
{
    std::lock_guard<std::mutex> lock(switchesLock);
    switches.clear();
}

// ---- JSON ---------------------------------------------------------------------------

void meshLayerMotorManager::dataPrepareWrite(rapidjson::Document& doc)
{
    setType("meshLayerMotorManager");
    std::lock_guard<std::mutex> lock(switchesLock);
    for (const switchPtr& entry : switches)
        prepareNodeWrite(entry.get(), doc);
}

void meshLayerMotorManager::dataWrite(rapidjson::Document& doc)
{
    std::lock_guard<std::mutex> lock(switchesLock);
    rapidjson::Value all(rapidjson::kObjectType);
    for (const switchPtr& entry : switches)
        writeNode(doc, all, entry->getName(), entry.get());
    writeValue(doc, jsonValue, "motors", all);
}

void meshLayerMotorManager::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value)
{
    if (!value.IsObject())
        return;
    auto found = value.FindMember("motors");
    if (found == value.MemberEnd())
        return;
    // Parsing happens without the lock, and the result is swapped in at the end, so lookups are
    // not held up while reading.
    std::vector<switchPtr> read;
    if (found->value.IsObject()) {
        for (const auto& member : found->value.GetObject()) {
            auto made = std::make_shared<meshLayerMotor>();
            // The name comes from the member key, not from a stored "name".
            made->setNodeName(std::string(member.name.GetString(), member.name.GetStringLength()),
                              readString(member.value, "type"));
            // This fills the registered fields from the member.
            made->dataRead(doc, member.value);
            read.push_back(made);
        }
    } else {
        // The list is still replaced, with nothing, after this warning.
        std::printf("meshLayerMotorManager::dataReadBack() - Warning, motors has the wrong type!\n");
    }
    std::lock_guard<std::mutex> lock(switchesLock);
    switches = std::move(read);
}
