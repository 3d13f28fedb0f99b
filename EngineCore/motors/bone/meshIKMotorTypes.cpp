// The IK family's entries in the motor-type table: IK, smooth IK, IK rotate,
// leg and smooth IK rotate motors, with their bone-count rules, options and
// starting channels. A fresh motor's target is the last bone's rest tip, so it
// starts out holding its chain in the rest pose.

#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshIKMotor.h"
#include "EngineCore/motors/bone/meshIKRotateMotor.h"
#include "EngineCore/motors/bone/meshLegMotor.h"
#include "EngineCore/motors/bone/meshSmoothIKMotor.h"

namespace {

const char* const kAtLeastTwoBones = "You need at least 2 bones to install this motor!";
const char* const kThreeBones = "You need 3 bones to install this motor!";

template <typename Motor>
std::function<std::unique_ptr<meshBonesMotor>()> maker()
{
    return [] { return std::unique_ptr<meshBonesMotor>(new Motor()); };
}

// "Valid IK Angles" = 1 (Positive).
void setPositiveAngles(meshBonesMotor* motor)
{
    if (auto* ik = dynamic_cast<meshIKMotor*>(motor))
        ik->setValidIKAngles(meshIKMotor::kAnglesPositive);
}

std::vector<meshBoneUtil::boneMotorChannel> targetChannels()
{
    return {meshBoneUtil::lastBoneRestEndChannel("targetX", 0),
            meshBoneUtil::lastBoneRestEndChannel("targetY", 1)};
}

std::vector<meshBoneUtil::boneMotorChannel> rotateChannels()
{
    using meshBoneUtil::constantChannel;
    std::vector<meshBoneUtil::boneMotorChannel> channels = targetChannels();
    for (auto& channel :
         {constantChannel("speed", 2.f), constantChannel("phase", 0.f), constantChannel("scaleLeft", 1.f),
          constantChannel("scaleRight", 1.f), constantChannel("scaleTop", 1.f), constantChannel("scaleBottom", 1.f),
          constantChannel("width", 1.f), constantChannel("height", 1.f)})
        channels.push_back(channel);
    return channels;
}

// A motor of at least two bones starting with the given channels.
template <typename Motor>
meshBoneUtil::boneMotorType chainType(const char* typeName, std::vector<meshBoneUtil::boneMotorChannel> channels)
{
    meshBoneUtil::boneMotorType type;
    type.typeName = typeName;
    type.make = maker<Motor>();
    type.minBones = 2;
    type.shortChainMessage = kAtLeastTwoBones;
    type.channels = std::move(channels);
    return type;
}

} // namespace

void registerIKMotorTypes(meshBoneUtil::boneMotorTypeTable& table)
{
    using meshBoneUtil::boneMotorType;
    using meshBoneUtil::constantChannel;

    boneMotorType ik = chainType<meshIKMotor>("meshIKMotor", targetChannels());
    ik.setOption = setPositiveAngles;
    table.add(ik);

    boneMotorType smooth = chainType<meshSmoothIKMotor>("meshSmoothIKMotor", targetChannels());
    smooth.setOption = setPositiveAngles;
    smooth.channels.push_back(constantChannel("bendRatio", 0.5f));
    table.add(smooth);

    // The rotate motors keep their constructed mode, Positive.
    table.add(chainType<meshIKRotateMotor>("meshIKRotateMotor", rotateChannels()));

    boneMotorType leg;
    leg.typeName = "meshLegMotor";
    leg.make = maker<meshLegMotor>();
    leg.exactBones = 3;
    leg.shortChainMessage = kThreeBones;
    leg.channels = rotateChannels();
    for (auto& channel :
         {constantChannel("liftTime", 50.f), constantChannel("liftSpeed", 10.f), constantChannel("landTime", 10.f),
          constantChannel("landSpeed", 10.f), constantChannel("liftAngle", -70.f), constantChannel("landAngle", 10.f),
          constantChannel("footPhase", 30.f), constantChannel("smartGroundActive", 1.f),
          constantChannel("smartGroundY", -1.f), constantChannel("smartFootScale", 2.f)})
        leg.channels.push_back(channel);
    table.add(leg);

    boneMotorType smoothRotate = chainType<meshSmoothIKRotateMotor>("meshSmoothIKRotateMotor", rotateChannels());
    smoothRotate.channels.push_back(constantChannel("bendRatio", 0.5f));
    table.add(smoothRotate);
}
