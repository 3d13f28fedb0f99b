/*
 * Base of every force field: its constructor binds the posX, posY and radius channels to their
 * setters, reset gives the field a fresh velocity grid, and advanceTo replays the channels from a
 * start frame before calling the subclass's run. Saving writes the unique id and the channels;
 * reading restores the name, the id and the channels.
 */
#include "EngineCore/motors/bone/forceFieldMotor.h"

#include "EngineCore/animation/channelJSON.h"
#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/motors/bone/forceFieldMotorManager.h"

#include <algorithm>
#include <cmath>

// ---- forceFieldMotor ---------------------------------------------------------------

forceFieldMotor::forceFieldMotor()
{
    setTypeName("forceFieldMotor");
    addSetter("posX", this, &forceFieldMotor::setPosX);
    addSetter("posY", this, &forceFieldMotor::setPosY);
    addSetter("radius", this, &forceFieldMotor::setRadiusValue);
}

void forceFieldMotor::reset() { solver = std::make_shared<fluidSolver::Solver>(kGridSize, kGridSize); }

void forceFieldMotor::advanceTo(float from, float to)
{
    if (manager) {
        manager->setTime(from);
    }
    resetAllToTime(from);
    // trunc drops the fraction, so from 10 to 12.5 gives span 2; a non-finite span gives n = -1,
    // which skips the updates.
    const float span = std::trunc(to - from);
    // a span beyond int range can only come from a corrupt frame number
    const int n = std::isfinite(span) ? int(std::max(-1e7f, std::min(span, 1e7f))) : -1;
    if (n >= 0) {
        // k <= n runs n + 1 updates: with span 2 the channels are updated three times after
        // resetAllToTime(from).
        for (int k = 0; k <= n; ++k) {
            updateInterpolators();
        }
    }
    if (manager) {
        // With from 10, n 2 and a time step of 1/24, the manager time becomes 10 + 2/24; with n =
        // -1 it becomes from minus one step.
        manager->setTime(from + float(n) * manager->getTimeStep());
    }
    run();
    lastAdvancedFrame = to;
}

void forceFieldMotor::dataPrepareWrite(rapidjson::Document& doc) { setType("forceFieldMotor"); }

void forceFieldMotor::dataWrite(rapidjson::Document& doc)
{
    dataExSerialize::writeInt(doc, jsonValue, "unique_id", uniqueId);
    writeDataInterpolators(doc, jsonValue, *this);
}

void forceFieldMotor::dataReadBack(rapidjson::Document& doc, const rapidjson::Value& value)
{
    setName(dataExSerialize::readString(value, "name"));
    uniqueId = dataExSerialize::readInt(value, "unique_id");
    readDataInterpolators(doc, value, *this);
}
