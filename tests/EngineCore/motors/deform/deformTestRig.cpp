/*
 * Gives the test wave motor its single "amount" track and adds the wave kind to the deform motor
 * table. The kind comes with a data worker whose MOTOR_EDIT property is "NO", so tests can install
 * the motor by its type name.
 */
#include "tests/EngineCore/motors/deform/deformTestRig.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"

#include <mutex>

namespace deformtest {

void waveMotor::makeInterpolators(float frame)
{
    // The track is a bezier interpolator keyed at the given frame with value 1, so a freshly built
    // wave motor pushes with an amount of 1.
    setInterpolator("amount", std::make_unique<bezierPathSplineInterpolator>(frame, 1.f));
}

void registerWaveMotorType()
{
    // The once_flag lets every test call this freely; the table gets the kind only on the first
    // call.
    static std::once_flag added;
    std::call_once(added, [] {
        meshBoneUtil::deformMotorType type;
        type.typeName = waveMotor::kTypeName;
        type.make = [] { return std::make_unique<waveMotor>(); };
        type.makeWorker = [] {
            return std::make_unique<deformMotorDataWorker>(waveMotor::kTypeName, "Wave Motor", "Test wave.",
                                                           std::map<std::string, std::string>{{"MOTOR_EDIT", "NO"}});
        };
        meshBoneUtil::addDeformMotorType(std::move(type));
    });
}

} // namespace deformtest
